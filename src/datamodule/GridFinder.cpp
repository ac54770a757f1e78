#include "GridFinder.h"

#include "GridFindQuery.h"
#include "GridTexts.h"
#include "db/FieldType.h"
#include "text/RegexSearch.h"

GridFinder::GridFinder(GridFindQuery& query, OpenQuery open, ShowStatus status)
    : m_query(query), m_open(std::move(open)), m_status(std::move(status))
{
}

bool GridFinder::CellMatches(const db::MemTable& table, int field, const QRegularExpression& matcher)
{
    if (field < 0 || field >= table.fieldCount() || db::isBinaryType(table.field(field).type))
        return false;
    const QVariant v = table.fieldValue(field);
    if (v.metaType().id() == QMetaType::QByteArray)
        return false;
    return text::hasMatch(matcher, FieldValueText(v));
}

db::Result<bool> GridFinder::EnsureQuery()
{
    if (m_query.IsOpen())
        return true;
    m_status(QStringLiteral("Searching all matches..."));
    if (auto opened = m_open(); !opened.ok())
        return opened.error();
    if (m_query.First() == 0) {
        m_status(QStringLiteral("Not found"));
        m_query.Close();
        return false;
    }
    return true;
}

db::Result<GridFinder::Outcome> GridFinder::FindNext(const Request& rq)
{
    db::MemTable& t = *rq.table;
    const int count = t.recordCount();
    const int cols = int(rq.fields.size());
    if (count == 0 || cols == 0) {
        m_status(QStringLiteral("Not found"));
        return Outcome{};
    }
    int rec = std::clamp(rq.row + 1, 1, count);
    int k = rq.col + 1;
    if (k >= cols) {
        ++rec;
        if (rec > count) {
            if (!rq.wrapAround) {
                m_status(QStringLiteral("Not found"));
                return Outcome{};
            }
            rec = 1;
        }
        k = 0;
    }
    db::Result<bool> ready = EnsureQuery();
    if (!ready.ok())
        return ready.error();
    if (!ready.value())
        return Outcome{};
    m_status(QStringLiteral("Searching next match..."));
    bool wrapped = false;
    for (;;) {
        t.setRecNo(rec);
        for (; k < cols; ++k) {
            if (CellMatches(t, rq.fields[k], rq.matcher)) {
                m_status(QStringLiteral("Found"));
                return Outcome{true, {k, rec - 1}};
            }
        }
        const int id = m_query.After(rec);
        if (id == 0) {
            if (!rq.wrapAround || wrapped) {
                m_status(QStringLiteral("Not found"));
                return Outcome{};
            }
            rec = 1;
            wrapped = true;
        } else {
            rec = id;
        }
        k = 0;
    }
}

db::Result<GridFinder::Outcome> GridFinder::FindPrev(const Request& rq)
{
    db::MemTable& t = *rq.table;
    const int count = t.recordCount();
    const int cols = int(rq.fields.size());
    if (count == 0 || cols == 0) {
        m_status(QStringLiteral("Not found"));
        return Outcome{};
    }
    int rec = std::clamp(rq.row + 1, 1, count);
    int k = std::min(rq.col, cols) - 1;
    if (k < 0) {
        k = cols - 1;
        --rec;
        if (rec < 1) {
            if (!rq.wrapAround) {
                m_status(QStringLiteral("Not found"));
                return Outcome{};
            }
            rec = count;
        }
    }
    db::Result<bool> ready = EnsureQuery();
    if (!ready.ok())
        return ready.error();
    if (!ready.value())
        return Outcome{};
    m_status(QStringLiteral("Searching previous match..."));
    bool wrapped = false;
    for (;;) {
        t.setRecNo(rec);
        for (; k >= 0; --k) {
            if (CellMatches(t, rq.fields[k], rq.matcher)) {
                m_status(QStringLiteral("Found"));
                return Outcome{true, {k, rec - 1}};
            }
        }
        const int id = m_query.Before(rec);
        if (id == 0) {
            if (!rq.wrapAround || wrapped) {
                m_status(QStringLiteral("Not found"));
                return Outcome{};
            }
            rec = count;
            wrapped = true;
        } else {
            rec = id;
        }
        k = cols - 1;
    }
}
