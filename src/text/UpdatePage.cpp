/*
 * Compares the running version with the version sections of an HTML history page and collects the
 * change lists of the newer sections as plain text. Both version numbers are built by joining
 * digit strings, so the running number and the page numbers must be formed the same way for the
 * comparison in UpdateTextFromPage to hold.
 */
#include "UpdatePage.h"

#include <QRegularExpression>

namespace text {

namespace {
// Digits only, read as an integer: -1 for anything else (also for a number beyond int).
int digitsNumber(const QString& digits)
{
    bool ok = false;
    const int n = digits.toInt(&ok);
    return ok && !digits.isEmpty() ? n : -1;
}
} // namespace

int CurrentVersionNumber(const QString& versionString, int build)
{
    QString digits = versionString;
    digits.remove(QLatin1Char('.'));
    digits += QString::number(build);
    // isDigit also accepts digits of other scripts, so the code test limits them to ASCII. A
    // negative build adds a "-" and gives -1.
    for (const QChar c : std::as_const(digits))
        if (!c.isDigit() || c.unicode() > 127)
            return -1;
    return digitsNumber(digits);
}

std::optional<int> PageEntryNumber(const QString& heading)
{
    static const QRegularExpression version(QStringLiteral("v(\\d+)\\.(\\d+)\\sBuild\\s(\\d+)\\s"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = version.match(heading);
    if (!m.hasMatch())
        return std::nullopt;
    return digitsNumber(m.captured(1) + m.captured(2) + m.captured(3));
}

QString UpdateTextFromPage(const QString& page, int currentVersion)
{
    // The non-greedy parts pair each <h2> with the nearest following <ul>, and
    // DotMatchesEverything lets both span lines.
    static const QRegularExpression section(
        QStringLiteral("<\\s*h2[^>]*?>(.*?)</h2>.*?<ul>(.*?)</ul>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption |
            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression itemStart(QStringLiteral("<li>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression itemEnd(QStringLiteral("</li>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*?>"));
    const QString crlf = QStringLiteral("\r\n");

    QString result;
    int entry = -1;
    QRegularExpressionMatchIterator it = section.globalMatch(page);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString heading = m.captured(1);
        if (const std::optional<int> n = PageEntryNumber(heading))
            entry = *n;
        // Example: a current version of 105 with sections 127, 110 and 105 adds the first two and
        // stops at the third. A current version of -1 still stops as soon as entry is -1.
        if (currentVersion >= entry)
            break;
        QString list = m.captured(2);
        // Each <li> becomes a bullet and each </li> a line end before the other tags are stripped.
        // Tag removal has to come last, or the item markers would be lost.
        list.replace(itemStart, QStringLiteral("  \u2022 "));
        list.replace(itemEnd, crlf);
        list.remove(tag);
        result += heading + crlf + list + crlf;
    }
    return result;
}

} // namespace text
