#include "ErrorText.h"

namespace {
QString& errorLogPath()
{
    static QString path;
    return path;
}

std::function<void(const QString&)>& errorLogObserver()
{
    static std::function<void(const QString&)> observer;
    return observer;
}
} // namespace

QString NormalizeErrorText(const QString& text)
{
    // Every line a script run prints passes here: most hold no tag at all.
    if (!text.contains(QLatin1Char('[')))
        return text;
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
    if (errorLogObserver())
        errorLogObserver()(text);
}

void SetErrorLogObserver(std::function<void(const QString&)> observer)
{
    errorLogObserver() = std::move(observer);
}

void SetErrorLogPath(const QString& path)
{
    errorLogPath() = path;
}

QString ErrorLogPath()
{
    return errorLogPath();
}
