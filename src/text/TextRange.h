#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>

namespace text {

// A range of a text: 0-based start and length.
struct TextRange {
    qsizetype start = 0;
    qsizetype length = 0;
    bool operator==(const TextRange&) const = default;
};

// Every non-empty match of `re` in `subject`, in order; none when the expression is invalid.
QList<TextRange> matchRanges(const QRegularExpression& re, const QString& subject);

// Every non-empty match of the search text in `AText`, built as searchExpression() does; an
// invalid pattern finds nothing.
QList<TextRange> DoFindRegEx(const QString& AStr, const QString& AText, bool ACaseSens,
                             bool ARegEx, bool AWholeWord);

} // namespace text
