/*
 * Builds the regular expressions used for searching. PreparePattern() turns search text into a
 * pattern, searchExpression() adds the search options, and compileRegex() adds the line-end and
 * Unicode settings every expression gets. hasMatch() and findRegEx() test a subject against the
 * result.
 */
#include "RegexSearch.h"

namespace text {

QRegularExpression compileRegex(const QString& pattern, QRegularExpression::PatternOptions options)
{
    // (*ANY) makes CR, LF, CRLF, NEL, LS and PS all count as line ends. UCP gives "\b", "\w" and
    // case folding their Unicode meaning, so whole-word search works beyond ASCII.
    return QRegularExpression(QStringLiteral("(*ANY)") + pattern,
                              options | QRegularExpression::UseUnicodePropertiesOption);
}

QString PreparePattern(const QString& AStr, bool ARegEx, bool AWholeWord)
{
    if (ARegEx)
        return AStr;
    QString pattern;
    // Splitting on CR LF and joining with the escaped sequence "\r\n" turns "a", CR LF, "b" into
    // escape("a") + \r\n + escape("b").
    const QStringList parts = AStr.split(QStringLiteral("\r\n"));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            pattern += QStringLiteral("\\r\\n");
        pattern += QRegularExpression::escape(parts[i]);
    }
    if (AWholeWord)
        pattern = QStringLiteral("\\b") + pattern + QStringLiteral("\\b");
    return pattern;
}

QRegularExpression searchExpression(const QString& search, bool caseSensitive, bool isRegex,
                                    bool wholeWord)
{
    const QString pattern = PreparePattern(search, isRegex, wholeWord);
    QRegularExpression::PatternOptions options =
        QRegularExpression::MultilineOption | QRegularExpression::DotMatchesEverythingOption;
    if (!caseSensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    return compileRegex(pattern, options);
}

bool hasMatch(const QRegularExpression& re, const QString& subject)
{
    // An invalid expression counts as no match instead of being run.
    if (!re.isValid())
        return false;
    return re.match(subject).hasMatch();
}

bool findRegEx(const QString& search, const QString& subject, bool caseSensitive, bool isRegex,
               bool wholeWord)
{
    return hasMatch(searchExpression(search, caseSensitive, isRegex, wholeWord), subject);
}

} // namespace text
