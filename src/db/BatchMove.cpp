#include "BatchMove.h"

#include <QSet>

#include "Query.h"

namespace db {

namespace {

class DiscardingSink : public ResultSink {
public:
    MemTablePtr beginResultSet(const FieldDefs& f) override { return std::make_shared<MemTable>(f); }
    void statementDone(qint64) override {}
    void serverMessage(const QString&) override {}
};

// Column names for the new table: the fields' names as the target kind stores them, made unique
// and non-empty.
QStringList columnNames(const Dialect& d, const FieldDefs& fields)
{
    QStringList names;
    QSet<QString> used;
    for (int i = 0; i < fields.size(); ++i) {
        QString n = d.storedName(fields[i].name.isEmpty() ? QStringLiteral("COLUMN%1").arg(i + 1)
                                                          : fields[i].name);
        QString unique = n;
        for (int k = 1; used.contains(unique.toLower()); ++k)
            unique = n + QLatin1Char('_') + QString::number(k);
        used.insert(unique.toLower());
        names << unique;
    }
    return names;
}

} // namespace

QStringList BatchMove::createStatements(const Dialect& d, const QString& table, const FieldDefs& fields,
                                        const QList<int>& primaryKey,
                                        const QList<QPair<bool, QList<int>>>& indexes)
{
    const QStringList names = columnNames(d, fields);
    const QString quotedTable = d.quoteIdentifier(d.storedName(table));
    QStringList cols;
    for (int i = 0; i < fields.size(); ++i) {
        QString col = d.quoteIdentifier(names[i]) + QLatin1Char(' ') + d.columnType(fields[i]);
        if (primaryKey.contains(i))
            col += QStringLiteral(" NOT NULL");
        cols << col;
    }
    if (!primaryKey.isEmpty()) {
        QStringList pk;
        for (int i : primaryKey)
            pk << d.quoteIdentifier(names[i]);
        cols << QStringLiteral("PRIMARY KEY (%1)").arg(pk.join(QStringLiteral(", ")));
    }
    QStringList out{QStringLiteral("CREATE TABLE %1 (%2)").arg(quotedTable, cols.join(QStringLiteral(", ")))};
    int n = 0;
    for (const auto& [unique, columns] : indexes) {
        QStringList ic;
        for (int i : columns)
            ic << d.quoteIdentifier(names[i]);
        out << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                   .arg(unique ? QStringLiteral("UNIQUE ") : QString(),
                        d.quoteIdentifier(d.storedName(QStringLiteral("%1_ix%2").arg(table).arg(++n))),
                        quotedTable,
                        ic.join(QStringLiteral(", ")));
    }
    return out;
}

void BatchMove::readKeys(const MemTable& data, QList<int>* primaryKey, QList<QPair<bool, QList<int>>>* indexes)
{
    // Only a result that comes from one base table has keys worth copying.
    QString table, schema;
    for (const FieldDef& f : data.fields()) {
        if (f.baseTable.isEmpty())
            return;
        if (table.isEmpty()) {
            table = f.baseTable;
            schema = f.baseSchema;
        } else if (table.compare(f.baseTable, Qt::CaseInsensitive) != 0) {
            return;
        }
    }
    if (table.isEmpty())
        return;
    auto fieldOf = [&](const QString& column) {
        for (int i = 0; i < data.fieldCount(); ++i)
            if (data.field(i).baseColumn.compare(column, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    auto columnsOf = [&](MetaKind kind, const QString& index, QList<int>* out) {
        MetaRequest r;
        r.kind = kind;
        r.schema = schema;
        r.object = table;
        r.subObject = index;
        const Result<MemTablePtr> found = m_source.metadata(r);
        if (!found.ok() || !found.value())
            return false;
        const MemTablePtr& cols = found.value();
        const int nameCol = cols->fieldIndex(QStringLiteral("COLUMN_NAME"));
        for (int row = 0; row < cols->rowCount(); ++row) {
            const int f = fieldOf(cols->value(row, nameCol).toString());
            if (f < 0)
                return false; // the key has a column the result does not carry
            out->append(f);
        }
        return !out->isEmpty();
    };
    QList<int> pk;
    if (columnsOf(MetaKind::PrimaryKeyFields, QString(), &pk))
        *primaryKey = pk;
    MetaRequest r;
    r.kind = MetaKind::Indexes;
    r.schema = schema;
    r.object = table;
    const Result<MemTablePtr> found = m_source.metadata(r);
    if (!found.ok() || !found.value())
        return;
    const MemTablePtr& list = found.value();
    const int nameCol = list->fieldIndex(QStringLiteral("INDEX_NAME"));
    const int typeCol = list->fieldIndex(QStringLiteral("INDEX_TYPE"));
    for (int row = 0; row < list->rowCount(); ++row) {
        const int kind = list->value(row, typeCol).toInt();
        if (kind == int(IndexKind::PrimaryKey))
            continue;
        QList<int> cols;
        if (columnsOf(MetaKind::IndexFields, list->value(row, nameCol).toString(), &cols) && cols != *primaryKey)
            indexes->append({kind == int(IndexKind::Unique), cols});
    }
}

Result<qint64> BatchMove::execute()
{
    if (const QString why = m_target.readOnlyReason(); !why.isEmpty())
        return Error::make(QStringLiteral("[BatchMove] No table can be copied into this database: %1").arg(why));
    Query q(&m_source);
    if (auto e = q.exec(m_sourceSql); !e.ok())
        return e.error();
    if (!q.table())
        return Error::make(QStringLiteral("[BatchMove] The source statement returned no rows to copy"));
    const MemTable& data = *q.table();

    QList<int> primaryKey;
    QList<QPair<bool, QList<int>>> indexes;
    if (m_copyKeys)
        readKeys(data, &primaryKey, &indexes);

    const Dialect& d = m_target.dialect();
    const QString targetTable = d.quoteIdentifier(d.storedName(m_targetTable));
    DiscardingSink sink;
    const QStringList create = createStatements(d, m_targetTable, data.fields(), primaryKey, indexes);
    if (auto e = m_target.execute(create.first(), sink); !e.ok())
        return e.error();
    auto dropTable = [&] {
        DiscardingSink s;
        (void)m_target.execute(QStringLiteral("DROP TABLE %1").arg(targetTable), s);
    };

    QStringList quotedColumns;
    QList<int> sourceColumns;
    const QStringList names = columnNames(d, data.fields());
    for (int i = 0; i < data.fieldCount(); ++i) {
        quotedColumns << d.quoteIdentifier(names[i]);
        sourceColumns << i;
    }
    const qint64 total = data.recordCount();
    const bool ownTransaction = !m_target.inTransaction();
    if (ownTransaction)
        if (auto e = m_target.startTransaction(); !e.ok()) {
            dropTable();
            return e.error();
        }
    qint64 done = 0;
    Result<> outcome;
    while (done < total) {
        const int n = static_cast<int>(std::min<qint64>(m_batchSize, total - done));
        outcome = m_target.insertRows(targetTable, quotedColumns, data, sourceColumns,
                                      static_cast<int>(done) + 1, n);
        if (!outcome.ok())
            break;
        done += n;
        if (m_progress && !m_progress(done, total)) {
            outcome = Error::make(QStringLiteral("[BatchMove] The copy was aborted"), 0, {}, Error::Cancelled);
            break;
        }
    }
    if (outcome.ok() && ownTransaction)
        outcome = m_target.commit();
    if (!outcome.ok()) {
        if (ownTransaction)
            (void)m_target.rollback();
        dropTable();
        return outcome.error();
    }
    // Indexes after the rows: faster, and a duplicate fails once instead of per row.
    for (int i = 1; i < create.size(); ++i)
        if (auto e = m_target.execute(create[i], sink); !e.ok()) {
            dropTable();
            return e.error();
        }
    return done;
}

} // namespace db
