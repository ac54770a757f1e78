#include "SecretText.h"

#include <QRegularExpression>
#include <QUrl>

namespace db {

namespace {
const QString kMask = QStringLiteral("***");
} // namespace

QString ScrubSecret(const QString& text, const QString& password, bool passwordOnly)
{
    if (text.isEmpty())
        return text;
    QString out = text;
    if (password.size() >= 4) {
        out.replace(password, kMask);
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(password));
        if (encoded != password)
            out.replace(encoded, kMask, Qt::CaseInsensitive);
    }
    if (passwordOnly)
        return out;
    // A key of a connection string: the value in braces (with "}}" inside), in quotes, or up to
    // the next separator.
    static const QRegularExpression keyed(
        QStringLiteral("\\b((?:pwd|password|passwd|sslpassword)\\s*=\\s*)(\\{(?:[^}]|\\}\\})*\\}?|'[^']*'?|\"[^\"]*\"?|[^;\\s]+)"),
        QRegularExpression::CaseInsensitiveOption);
    out.replace(keyed, QStringLiteral("\\1") + kMask);
    static const QRegularExpression address(QStringLiteral("(://[^:/@\\s]*:)[^@/\\s]+@"));
    out.replace(address, QStringLiteral("\\1") + kMask + QLatin1Char('@'));
    return out;
}

} // namespace db
