#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Sorting a result by clicks on its column headers. The sort order is the result copy's
// order: entries "Name:A" (ascending) or "Name:D" (descending) joined by ";", the first entry the
// primary key; the columns mirror it with a direction mark and a 0-based place.
namespace GridSort {

// Same order as the columns' TSortDirection.
enum Direction { None, Asc, Desc };

struct ClickResult {
    QString spec;               // the new sort order
    Direction direction = None; // the clicked column's new mark
    int index = 0;              // the clicked column's new place in the sort order
    bool clearOthers = false;   // every other column loses its mark (a plain click)
};

// A click on the header of the column showing field `name`, whose mark is `current` and place
// `currentIndex`. A plain click sorts by that column alone, ascending first, then alternating.
// A Ctrl+click adds an unsorted column at the end of the sort order ascending, and turns a
// sorted one's entry between ascending and descending in place.
ClickResult HeaderClick(const QString& spec, const QString& name, Direction current,
                        int currentIndex, bool ctrl);

// The entries of a sort order, empty ones dropped.
QStringList Entries(const QString& spec);

// An SQL ORDER BY list for a sort order over the SQL names `quotedName(field)` returns for a
// field name (empty: the field is unknown and the list cannot be built), with `tieBreaker`
// appended as the last key. Empty when the sort order is.
QString OrderByList(const QString& spec, const std::function<QString(const QString&)>& quotedName,
                    const QString& tieBreaker);

} // namespace GridSort
