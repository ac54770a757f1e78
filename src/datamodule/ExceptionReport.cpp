/*
 * Joins the cleaned message, class name and hexadecimal address with CR LF; address 0xbeef gives
 * "Address: $BEEF".
 */
#include "ExceptionReport.h"

#include "ErrorText.h"

QString ExceptionReportText(const QString& message, const QString& className, quintptr address)
{
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("%1%2Class Name: %3%4Address: $%5")
        .arg(NormalizeErrorText(message), crlf, className, crlf,
             QString::number(quint64(address), 16).toUpper());
}
