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

// Every match of `re` in `subject`, in order; none when the expression is invalid.
QList<TextRange> matchRanges(const QRegularExpression& re, const QString& subject);

} // namespace text
