#include "FormatCommand.h"

#include <QFile>
#include <QIODevice>

#include "text/SqlFormatter.h"
#include "text/TextCodec.h"

namespace {

qreal fixedWidthColumns(const QString& line)
{
    qsizetype col = 0;
    for (QChar c : line)
        col = c == u'\t' ? (col / 4 + 1) * 4 : col + 1;
    return qreal(col);
}

} // namespace

int RunFormatCommand(const CommandLine& cl, QTextStream& out, QTextStream& err, QIODevice& in)
{
    int width = 100;
    if (!cl.formatWidth.isEmpty()) {
        bool ok = false;
        width = cl.formatWidth.toInt(&ok);
        if (!ok || width <= 0) {
            err << QStringLiteral("The width \"%1\" is not a positive number.").arg(cl.formatWidth)
                << Qt::endl;
            return 0;
        }
    }
    QByteArray bytes;
    if (cl.formatFile.isEmpty()) {
        bytes = in.readAll();
    } else {
        QFile file(cl.formatFile);
        if (!file.open(QIODevice::ReadOnly)) {
            err << QStringLiteral("Cannot read the file \"%1\": %2")
                       .arg(cl.formatFile, file.errorString())
                << Qt::endl;
            return 0;
        }
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            err << QStringLiteral("Cannot read the file \"%1\": %2")
                       .arg(cl.formatFile, file.errorString())
                << Qt::endl;
            return 0;
        }
    }
    const QString sql = text::decodeFileText(bytes);
    QString formatted = text::FormatSQLText(sql, {}, fixedWidthColumns, width);
    if (!sql.contains(u'\r'))
        formatted.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out << formatted;
    out.flush();
    return 1;
}
