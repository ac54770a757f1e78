#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>

namespace text {

// A run of characters: `start` and `length` in UTF-16 units.
struct TextRange {
    qsizetype start = 0;
    qsizetype length = 0;
    bool operator==(const TextRange&) const = default;
};

// Every non-empty match of `re` in `subject`, in order; nothing when `re` is invalid.
QList<TextRange> matchRanges(const QRegularExpression& re, const QString& subject);

} // namespace text
