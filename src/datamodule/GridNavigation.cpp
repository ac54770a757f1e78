/*
 * Turns typed text and header names into grid positions and column reorderings. The row box text
 * becomes a 0-based row or a refusal text. A column whose name the expression finds is searched
 * forwards or backwards with one wrap. The reorderings are lists of (from, to) moves, built by
 * replaying each move on a copy with QList::move, so each pair holds positions as they stand after
 * the earlier moves.
 */
#include "GridNavigation.h"

#include <QCollator>

#include <algorithm>

#include "text/RegexSearch.h"

namespace GridNavigation {

RowTarget GoToRow(const QString& text, int recordCount, const QLocale& locale)
{
    RowTarget t;
    bool ok = false;
    // Trimmed, so " 12 " parses; a qlonglong beyond int range gets the range message, not the
    // parse one.
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok) {
        t.status = QStringLiteral("Incorrect row number");
        return t;
    }
    if (n < 1 || n > recordCount) {
        t.status = QStringLiteral("Row number is out of range (1 - %1)").arg(locale.toString(recordCount));
        return t;
    }
    // Example: "5" with 10 records gives row 4.
    t.row = int(n - 1);
    return t;
}

int NextColumn(const QStringList& names, int current, const QRegularExpression& matcher)
{
    const int n = int(names.size());
    int start = current + 1;
    // A current of -1 or the last column starts the first pass at column 0.
    if (start >= n || start < 0)
        start = 0;
    // The second pass runs from 0 to the end, so it also reaches `current` itself: the current
    // column is returned when it is the only match.
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = start; k < n; ++k) {
            if (text::hasMatch(matcher, names[k]))
                return k;
        }
        start = 0;
    }
    return -1;
}

int PrevColumn(const QStringList& names, int current, const QRegularExpression& matcher)
{
    const int n = int(names.size());
    int start = current - 1;
    if (start < 0 || start >= n)
        start = n - 1;
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = start; k >= 0; --k) {
            if (text::hasMatch(matcher, names[k]))
                return k;
        }
        // The wrap pass starts at the last column and reaches `current` too.
        start = n - 1;
    }
    return -1;
}

namespace {

// Applies a move to a list the way a header moves a section.
template <typename T>
void applyMove(QList<T>& list, int from, int to)
{
    list.move(from, to);
}

} // namespace

QList<QPair<int, int>> AlphabeticalMoves(const QStringList& names)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QStringList sorted = names;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    // std::unique drops only exact adjacent copies; names differing in case stay separate entries.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QStringList current = names;
    QList<QPair<int, int>> moves;
    // For each sorted name in turn, its first copy at or after v is pulled to v. Example:
    // ["c","a","b"] gives (1,0) then (2,1).
    for (int v = 0; v < sorted.size() && v < current.size(); ++v) {
        for (int i = v; i < current.size(); ++i) {
            if (current[i] == sorted[v]) {
                if (i != v) {
                    moves.append({i, v});
                    applyMove(current, i, v);
                }
                break;
            }
        }
    }
    return moves;
}

QList<QPair<int, int>> CreationMoves(const QList<int>& creation)
{
    QList<int> current = creation;
    QList<QPair<int, int>> moves;
    // The same pull per creation index. Example: [2,0,1] gives (1,0), leaving [0,2,1], then (2,1).
    for (int v = 0; v < current.size(); ++v) {
        for (int i = v; i < current.size(); ++i) {
            if (current[i] == v) {
                if (i != v) {
                    moves.append({i, v});
                    applyMove(current, i, v);
                }
                break;
            }
        }
    }
    return moves;
}

} // namespace GridNavigation
