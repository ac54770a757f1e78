/*
 * Moves a grid's find from cell to cell, forwards or backwards, using the find query to skip
 * records with no match. The query is opened through the OpenQuery callback on the first search
 * and reused while it stays open. Progress and results go to the ShowStatus callback. Search scans
 * the rest of the starting record cell by cell, then jumps straight to the next or previous
 * matching record the query reports, wrapping around once when asked.
 */
#include "GridFinder.h"

#include "GridFindQuery.h"
#include "db/FieldType.h"
#include "db/ValueText.h"
#include "text/RegexSearch.h"

GridFinder::GridFinder(GridFindQuery& query, OpenQuery open, ShowStatus status)
    : m_query(query), m_open(std::move(open)), m_status(std::move(status))
{
}

// Checks the field of the table's current record, so the caller must position the table first.
// Binary fields and byte values never match, as they show no text.
bool GridFinder::CellMatches(const db::MemTable& table, int field, const QRegularExpression& matcher)
{
    if (field < 0 || field >= table.fieldCount() || db::isBinaryType(table.field(field).type) ||
        table.recNo() < 1)
        return false;
    const int row = table.storedRow(table.recNo());
    if (db::storageKindOf(table.field(field).type) == db::StorageKind::Bytes ||
        (table.isKeptAside(row, field) && table.value(row, field).metaType().id() == QMetaType::QByteArray))
        return false;
    return text::hasMatch(matcher, db::ValueText::text(table, row, field));
}

db::Result<bool> GridFinder::EnsureQuery()
{
    if (m_query.IsOpen())
        return true;
    m_status(QStringLiteral("Searching all matches..."));
    if (auto opened = m_open(); !opened.ok())
        return opened.error();
    // No record matches at all, so the query is closed and the next search runs it again.
    // Returning false tells Search that "Not found" has already been shown.
    if (m_query.First() == 0) {
        m_status(QStringLiteral("Not found"));
        m_query.Close();
        return false;
    }
    return true;
}

db::Result<GridFinder::Outcome> GridFinder::FindNext(const Request& rq)
{
    return Search(rq, true);
}

db::Result<GridFinder::Outcome> GridFinder::FindPrev(const Request& rq)
{
    return Search(rq, false);
}

db::Result<GridFinder::Outcome> GridFinder::Search(const Request& rq, bool forward)
{
    const auto notFound = [this] {
        m_status(QStringLiteral("Not found"));
        return Outcome{};
    };
    db::MemTable& t = *rq.table;
    const int count = t.recordCount();
    const int cols = int(rq.fields.size());
    if (count == 0 || cols == 0)
        return notFound();
    const int step = forward ? 1 : -1;
    const int firstCol = forward ? 0 : cols - 1;
    const int wrapRec = forward ? 1 : count;
    // Start at the cell after (before) the current one, on the next (previous) record when the
    // current cell is the last (first) of its record.
    int rec = std::clamp(rq.row + 1, 1, count);
    // Going forward from the last column moves to column 0 of the next record. Going backward from
    // column 0 moves to the last column of the previous record, and backward from a column past
    // the end starts at the last column.
    int k = forward ? rq.col + 1 : std::min(rq.col, cols) - 1;
    if (forward ? k >= cols : k < 0) {
        k = firstCol;
        rec += step;
        if (rec < 1 || rec > count) {
            if (!rq.wrapAround)
                return notFound();
            rec = wrapRec;
        }
    }
    db::Result<bool> ready = EnsureQuery();
    if (!ready.ok())
        return ready.error();
    if (!ready.value())
        return Outcome{};
    m_status(forward ? QStringLiteral("Searching next match...") : QStringLiteral("Searching previous match..."));
    bool wrapped = false;
    for (;;) {
        t.setRecNo(rec);
        for (; k >= 0 && k < cols; k += step) {
            if (CellMatches(t, rq.fields[k], rq.matcher)) {
                m_status(QStringLiteral("Found"));
                return Outcome{true, {k, rec - 1}};
            }
        }
        // The find query knows the next (previous) record holding a match.
        const int id = forward ? m_query.After(rec) : m_query.Before(rec);
        if (id == 0) {
            if (!rq.wrapAround || wrapped)
                return notFound();
            rec = wrapRec;
            wrapped = true;
        } else {
            rec = id;
        }
        k = firstCol;
    }
}
