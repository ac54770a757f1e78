#pragma once

#include <QList>
#include <QLocale>
#include <QPair>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Go to row, go to column and column re-ordering of the result grid, without widgets.
namespace GridNavigation {

struct RowTarget {
    int row = -1;   // 0-based grid row; -1 when the text does not name one
    QString status; // the status text for a refusal
};
// The row the text of the row box names: "Incorrect row number" unless it is an integer,
// "Row number is out of range (1 - n)" (n with thousands separators) outside 1..recordCount.
RowTarget GoToRow(const QString& text, int recordCount, const QLocale& locale = QLocale());

// The next column (display position) after `current` whose name `matcher` finds, from the start
// again once; -1 when none does.
int NextColumn(const QStringList& names, int current, const QRegularExpression& matcher);
// The same backwards: from `current` - 1 down, then once from the last column.
int PrevColumn(const QStringList& names, int current, const QRegularExpression& matcher);

// Moves (from display position, to display position), applied in order, that put the columns
// named `names` (display order) into alphabetical order (case-insensitive, by the locale).
QList<QPair<int, int>> AlphabeticalMoves(const QStringList& names);
// Moves that put the columns back into their order of creation (`creation`: each display
// position's creation index).
QList<QPair<int, int>> CreationMoves(const QList<int>& creation);

} // namespace GridNavigation
