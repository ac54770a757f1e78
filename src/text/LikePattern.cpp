/*
 * Translates a SQL LIKE pattern into an anchored regular expression once, at construction, so
 * matches() is a single regex test. likeEscaped() produces literal text for patterns whose escape
 * character is a backslash.
 */
#include "LikePattern.h"

namespace text {

QString likeEscaped(const QString& s)
{
    QString out;
    out.reserve(s.size() + 4);
    for (const QChar c : s) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

LikePattern::LikePattern(const QString& pattern, QChar escape)
{
    QString re;
    re.reserve(pattern.size() * 2 + 8);
    // \A and \z make the pattern cover the whole value, so "a%" matches "abc" but not "xabc".
    re += QStringLiteral("\\A(?:");
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // An escape as the last character has nothing to make literal, so the final branch matches
        // it as itself.
        if (!escape.isNull() && c == escape && i + 1 < pattern.size()) {
            re += QRegularExpression::escape(QString(pattern.at(++i)));
        } else if (c == QLatin1Char('%')) {
            re += QStringLiteral(".*");
        } else if (c == QLatin1Char('_')) {
            re += QLatin1Char('.');
        } else {
            re += QRegularExpression::escape(QString(c));
        }
    }
    re += QStringLiteral(")\\z");
    m_re.setPattern(re);
    // Dot-matches-everything lets "%" and "_" also cover line breaks.
    m_re.setPatternOptions(QRegularExpression::CaseInsensitiveOption |
                           QRegularExpression::DotMatchesEverythingOption);
    m_re.optimize();
}

bool LikePattern::matches(QStringView value) const
{
    return m_re.match(value).hasMatch();
}

} // namespace text
