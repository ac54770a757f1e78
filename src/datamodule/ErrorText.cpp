#include "ErrorText.h"

namespace {
QString& errorLogPath()
{
    static QString path;
    return path;
}
} // namespace

QString NormalizeErrorText(const QString& text)
{
    QString result = text;
    result.remove(QStringLiteral("[FireDAC]"), Qt::CaseInsensitive);
    result.remove(QStringLiteral("[Phys]"), Qt::CaseInsensitive);
    return result;
}

QString AddErrorCode(int code)
{
    return QStringLiteral("\r\n[Error Code: %1]").arg(code);
}

void AddToErrorLogDebug(const QString& text)
{
    // The hook exists so every full error report passes one place; the log itself is not
    // written (nothing reads it).
    Q_UNUSED(text);
}

void SetErrorLogPath(const QString& path)
{
    errorLogPath() = path;
}

QString ErrorLogPath()
{
    return errorLogPath();
}
