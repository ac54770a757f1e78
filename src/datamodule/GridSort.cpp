/*
 * Rewrites the semicolon-separated sort order on header clicks and turns it into an ORDER BY list.
 * HeaderClick returns the new order together with the clicked column's mark and place;
 * replaceEntry flips one entry in place. OrderByList reads each entry's direction suffix and asks
 * the caller for the quoted SQL name.
 */
#include "GridSort.h"

namespace GridSort {

QStringList Entries(const QString& spec)
{
    // Example: "A:A;;B:D;" gives two entries.
    return spec.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

namespace {

// Replaces the first entry that reads `from` (ignoring case) by `to`. Whole entries are compared,
// so a column named "ID" never changes the entry of a column named "XID".
QString replaceEntry(const QString& spec, const QString& from, const QString& to)
{
    QStringList entries = Entries(spec);
    for (QString& e : entries) {
        if (e.compare(from, Qt::CaseInsensitive) == 0) {
            e = to;
            break;
        }
    }
    // Rejoining drops any empty entries the old order had.
    return entries.join(QLatin1Char(';'));
}

} // namespace

ClickResult HeaderClick(const QString& spec, const QString& name, Direction current,
                        int currentIndex, bool ctrl)
{
    ClickResult r;
    const QString asc = name + QStringLiteral(":A");
    const QString desc = name + QStringLiteral(":D");
    if (!ctrl) {
        r.clearOthers = true;
        r.index = 0;
        // A plain click on an unsorted or descending column gives ascending, on an ascending one
        // descending.
        if (current == Asc) {
            r.spec = desc;
            r.direction = Desc;
        } else {
            r.spec = asc;
            r.direction = Asc;
        }
        return r;
    }
    switch (current) {
    case None: {
        QString s = spec + QLatin1Char(';') + asc;
        // An empty order gives ";Name:A", and the leading separator is stripped.
        while (s.startsWith(QLatin1Char(';')))
            s.remove(0, 1);
        r.spec = s;
        r.direction = Asc;
        // Example: order "A:A" and name "ID" gives "A:A;ID:A" at place 1; an empty order gives
        // "ID:A" at place 0.
        r.index = int(s.count(QLatin1Char(';')));
        break;
    }
    case Asc:
        r.spec = replaceEntry(spec, asc, desc);
        r.direction = Desc;
        // The entry keeps its place in the order, so the index is unchanged.
        r.index = currentIndex;
        break;
    case Desc:
        r.spec = replaceEntry(spec, desc, asc);
        r.direction = Asc;
        r.index = currentIndex;
        break;
    }
    return r;
}

QString OrderByList(const QString& spec, const std::function<QString(const QString&)>& quotedName,
                    const QString& tieBreaker)
{
    QStringList keys;
    for (const QString& entry : Entries(spec)) {
        QString field = entry;
        QString direction = QStringLiteral(" ASC");
        // Suffixes match in either case; an entry with neither suffix is ascending, with the whole
        // entry as its field.
        if (entry.endsWith(QStringLiteral(":D"), Qt::CaseInsensitive)) {
            field.chop(2);
            direction = QStringLiteral(" DESC");
        } else if (entry.endsWith(QStringLiteral(":A"), Qt::CaseInsensitive)) {
            field.chop(2);
        }
        const QString q = quotedName(field);
        // One unknown field empties the whole list rather than giving a partial one.
        if (q.isEmpty())
            return {};
        keys << q + direction;
    }
    if (keys.isEmpty())
        return {};
    // The tie breaker is only added after at least one key.
    if (!tieBreaker.isEmpty())
        keys << tieBreaker;
    return keys.join(QStringLiteral(", "));
}

} // namespace GridSort
