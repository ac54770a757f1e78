#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringView>

namespace text {

// `s` as literal text inside a LIKE pattern whose escape character is "\": "\", "%" and "_" are
// escaped.
QString likeEscaped(const QString& s);

// A SQL LIKE pattern matched in memory, as SQLite matches it by default: "%" any run of
// characters, "_" one character, the escape character makes the next one literal, letters compared
// ignoring case.
class LikePattern {
public:
    LikePattern() = default;
    LikePattern(const QString& pattern, QChar escape);

    bool matches(QStringView value) const;

private:
    QRegularExpression m_re;
};

} // namespace text
