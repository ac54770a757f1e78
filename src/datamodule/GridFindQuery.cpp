#include "GridFindQuery.h"

#include <algorithm>

#include "GridSort.h"
#include "LocalDataset.h"
#include "db/LocalSql.h"
#include "db/Query.h"

QString GridFindQuery::Sql(const QString& tableName, const QList<int>& fields, const QString& orderBy,
                           Switches switches)
{
    // Each cell text is followed by a line break rather than a blank, so that a pattern anchored
    // with ^ and $ (multi-line) flags the record whose cell it matches. RecordText builds the
    // text in one pass, each cell as the grid shows it.
    QStringList numbers;
    for (int f : fields)
        numbers << QString::number(f);
    const QString joined = fields.isEmpty() ? QStringLiteral("''")
                                            : QStringLiteral("RecordText(%1, rowid, char(10), %2)")
                                                  .arg(SqlTextLiteral(tableName), numbers.join(QStringLiteral(", ")));
    const auto flag = [](bool on) { return on ? QStringLiteral("-1") : QStringLiteral("0"); };
    const QString id = orderBy.isEmpty() ? QStringLiteral("rowid + 1")
                                         : QStringLiteral("row_number() OVER (ORDER BY %1)").arg(orderBy);
    return QStringLiteral("SELECT %1 AS Id, DoFindRegEx(?, %2, %3, %4, %5) AS IsMatch FROM %6")
        .arg(id, joined, flag(switches.caseSensitive), flag(switches.regex), flag(switches.wholeWord),
             QuotedSqlName(tableName));
}

db::Result<> GridFindQuery::Open(LocalDataset& dataset, const QList<int>& fields,
                                 const QString& searchText, Switches switches)
{
    Close();
    db::Result<db::Connection*> connection = dataset.connection();
    if (!connection.ok())
        return connection.error();
    const db::MemTablePtr& table = dataset.table();
    if (!table)
        return db::Error::make(QStringLiteral("No dataset"));
    const QStringList names = dataset.quotedColumnNames();
    // Binary values show no text, so a search never finds them.
    QList<int> columns;
    for (int f : fields) {
        if (f >= 0 && f < names.size() && !db::isBinaryType(table->field(f).type) &&
            db::storageKindOf(table->field(f).type) != db::StorageKind::Bytes)
            columns << f;
    }
    // The copy's order: its sort with the record index as the last key, which is how the copy
    // itself orders records with equal keys.
    const QString orderBy = GridSort::OrderByList(
        table->sortSpec(),
        [&](const QString& field) {
            const int i = table->fieldIndex(field);
            return i >= 0 && i < names.size() ? names[i] : QString();
        },
        QStringLiteral("rowid"));
    if (orderBy.isEmpty() && !table->sortSpec().isEmpty())
        return db::Error::make(QStringLiteral("Unknown field in the sort order \"%1\"").arg(table->sortSpec()));
    db::Query q(connection.value());
    q.setSql(QStringLiteral("SELECT Id FROM (%1) WHERE IsMatch = 1")
                 .arg(Sql(dataset.name(), columns, orderBy, switches)));
    q.setParams({searchText});
    if (auto run = q.exec(); !run.ok())
        return run;
    if (const db::MemTablePtr& ids = q.table()) {
        m_ids.reserve(size_t(ids->rowCount()));
        for (int r = 0; r < ids->rowCount(); ++r)
            m_ids.push_back(int(ids->intValue(r, 0)));
    }
    std::sort(m_ids.begin(), m_ids.end());
    m_open = true;
    return {};
}

void GridFindQuery::Close()
{
    m_ids.clear();
    m_ids.shrink_to_fit();
    m_open = false;
}

int GridFindQuery::First() const
{
    return m_ids.empty() ? 0 : m_ids.front();
}

int GridFindQuery::Last() const
{
    return m_ids.empty() ? 0 : m_ids.back();
}

int GridFindQuery::After(int recNo) const
{
    const auto it = std::upper_bound(m_ids.begin(), m_ids.end(), recNo);
    return it == m_ids.end() ? 0 : *it;
}

int GridFindQuery::Before(int recNo) const
{
    const auto it = std::lower_bound(m_ids.begin(), m_ids.end(), recNo);
    return it == m_ids.begin() ? 0 : *(it - 1);
}
