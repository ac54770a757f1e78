/*
 * Copies a query's result from one connection into a newly created table on another. execute()
 * checks the target, then has readKeys collect the source table's key and index columns. It runs
 * the source statement into a BatchMoveSink, which creates the table on the first result set,
 * opens a target transaction when none is open, and inserts rows batch by batch. When both sides
 * share one SQLite file, the sink instead writes everything in finishDeferred after the read.
 * execute then commits, or rolls back and drops the table, and runs the index statements last.
 * columnNames is used by both createStatements and the sink, so that CREATE and INSERT name the
 * same columns.
 */
#include "BatchMove.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>


namespace db {

namespace {

// Sink for DDL statements whose results are of no interest.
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
        // An empty name becomes COLUMN plus the field's 1-based position; for example, the third
        // field gives COLUMN3.
        QString n = d.storedName(fields[i].name.isEmpty() ? QStringLiteral("COLUMN%1").arg(i + 1)
                                                          : fields[i].name);
        QString unique = n;
        // Uniqueness ignores case: if storedName keeps the names as given, fields "a", "A", "a"
        // become "a", "A_1", "a_2".
        for (int k = 1; used.contains(unique.toLower()); ++k)
            unique = n + QLatin1Char('_') + QString::number(k);
        used.insert(unique.toLower());
        names << unique;
    }
    return names;
}

// Whether both connections open the same SQLite database file.
bool sharesSqliteFile(const Connection& a, const Connection& b)
{
    auto fileOf = [](const Connection& c) {
        // Only SQLite connections have a file; any other kind yields an empty string and so never
        // counts as shared.
        if (c.driverId().compare(QLatin1String("SQLite"), Qt::CaseInsensitive) != 0)
            return QString();
        // canonicalFilePath resolves links and relative paths, and gives an empty string for a
        // file that does not exist.
        return QFileInfo(c.params().value(QStringLiteral("Database"))).canonicalFilePath();
    };
    const QString file = fileOf(a);
    // The empty test keeps two non-SQLite connections from comparing equal.
    return !file.isEmpty() && file == fileOf(b);
}

} // namespace

// The first statement is always CREATE TABLE, followed by one CREATE INDEX per index; the sink
// relies on that order.
QStringList BatchMove::createStatements(const Dialect& d, const QString& table, const FieldDefs& fields,
                                        const QList<int>& primaryKey,
                                        const QList<QPair<bool, QList<int>>>& indexes,
                                        bool temporary)
{
    const QStringList names = columnNames(d, fields);
    const QString quotedTable = d.quoteIdentifier(d.storedName(table));
    QStringList cols;
    for (int i = 0; i < fields.size(); ++i) {
        QString col = d.quoteIdentifier(names[i]) + QLatin1Char(' ') + d.columnType(fields[i]);
        // Key columns are declared NOT NULL along with the PRIMARY KEY clause.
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
    const QString head = temporary ? d.scratchTableCreate() : QStringLiteral("CREATE TABLE");
    QStringList out{QStringLiteral("%1 %2 (%3)").arg(head, quotedTable, cols.join(QStringLiteral(", ")))};
    int n = 0;
    for (const auto& [unique, columns] : indexes) {
        QStringList ic;
        for (int i : columns)
            ic << d.quoteIdentifier(names[i]);
        // Index names are the table name plus "_ix" and a running number, such as T_ix1 and T_ix2,
        // passed through storedName.
        out << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                   .arg(unique ? QStringLiteral("UNIQUE ") : QString(),
                        d.quoteIdentifier(d.storedName(QStringLiteral("%1_ix%2").arg(table).arg(++n))),
                        quotedTable,
                        ic.join(QStringLiteral(", ")));
    }
    return out;
}

BatchMove::SourceKeys BatchMove::readKeys()
{
    SourceKeys keys;
    // Returns no keys when key copying is off or no source table was set; a failed metadata lookup
    // also just leaves keys out instead of failing the move.
    if (!m_copyKeys || m_sourceTable.isEmpty())
        return keys;
    auto columnsOf = [&](MetaKind kind, const QString& index, QStringList* out) {
        MetaRequest r;
        r.kind = kind;
        r.schema = m_sourceSchema;
        r.object = m_sourceTable;
        r.subObject = index;
        const Result<MemTablePtr> found = m_source.metadata(r);
        if (!found.ok() || !found.value())
            return false;
        const MemTablePtr& cols = found.value();
        const int nameCol = cols->fieldIndex(QStringLiteral("COLUMN_NAME"));
        if (nameCol < 0)
            return false;
        for (int row = 0; row < cols->rowCount(); ++row)
            out->append(cols->value(row, nameCol).toString());
        // An empty column list counts as failure, so an index without columns is skipped.
        return !out->isEmpty();
    };
    (void)columnsOf(MetaKind::PrimaryKeyFields, QString(), &keys.primaryKey);
    MetaRequest r;
    r.kind = MetaKind::Indexes;
    r.schema = m_sourceSchema;
    r.object = m_sourceTable;
    const Result<MemTablePtr> found = m_source.metadata(r);
    if (!found.ok() || !found.value())
        return keys;
    const MemTablePtr& list = found.value();
    const int nameCol = list->fieldIndex(QStringLiteral("INDEX_NAME"));
    const int typeCol = list->fieldIndex(QStringLiteral("INDEX_TYPE"));
    if (nameCol < 0 || typeCol < 0)
        return keys;
    for (int row = 0; row < list->rowCount(); ++row) {
        const int kind = list->value(row, typeCol).toInt();
        // The primary key's own index is skipped, since the key was read above.
        if (kind == int(IndexKind::PrimaryKey))
            continue;
        QStringList cols;
        // An index whose columns equal the primary key's is dropped, because the key already
        // provides it.
        if (columnsOf(MetaKind::IndexFields, list->value(row, nameCol).toString(), &cols) &&
            cols != keys.primaryKey)
            keys.indexes.append({kind == int(IndexKind::Unique), cols});
    }
    return keys;
}

// Receives the source's rows and writes them to the target block by block. The target table is
// made when the first result set begins (later result sets are read and dropped). After a
// failure or an abort every further call asks the driver to stop.
class BatchMoveSink : public ResultSink {
public:
    // `deferWrites`: the target cannot be written while the source is read (one SQLite file: its
    // reader's lock keeps the writer from committing or spilling), so the rows are gathered and
    // written by finishDeferred() once the read is over.
    BatchMoveSink(BatchMove& move, BatchMove::SourceKeys keys, bool deferWrites)
        : m_move(move), m_keys(std::move(keys)), m_defer(deferWrites)
    {
        // Gives shouldStop's 100 ms test a starting point.
        m_lastProgress.start();
    }

    MemTablePtr beginResultSet(const FieldDefs& fields) override
    {
        auto table = std::make_shared<MemTable>(fields);
        // Only the first result set becomes the target; later ones still need a table to read
        // into.
        if (m_table)
            return table; // a later result set: its rows are dropped
        m_table = table;
        // In deferred mode the table is created in finishDeferred, after the source's read is
        // over.
        if (!m_defer)
            createTarget(fields);
        return table;
    }
    void endResultSet(const MemTablePtr& table) override
    {
        // Writes the rows left over after the last full batch.
        if (table == m_table && !m_defer)
            (void)flush();
    }
    // The deferred table and rows, written block by block.
    void finishDeferred()
    {
        // Does nothing outside deferred mode, when no result set arrived, or after a failure.
        if (!m_defer || !m_table || !m_failure.ok())
            return;
        createTarget(m_table->fields());
        const int total = m_table->rowCount();
        // insertRows counts rows from 1: 25000 rows with batch size 10000 are written as
        // (1,10000), (10001,10000) and (20001,5000).
        for (int first = 1; m_failure.ok() && first <= total; first += m_move.m_batchSize) {
            const int n = std::min(m_move.m_batchSize, total - first + 1);
            m_failure = m_move.m_target.insertRows(m_quotedTable, m_quotedColumns, *m_table, m_sourceColumns, first, n);
            if (m_failure.ok()) {
                m_done += n;
                (void)report();
            }
        }
        // Frees the gathered rows once they are written.
        m_table->clearRows();
    }
    void statementDone(qint64) override {}
    void serverMessage(const QString&) override {}
    bool shouldStop() const override
    {
        // Polled while the source is busy: the progress callback still gets its say.
        if (m_failure.ok() && m_lastProgress.elapsed() >= 100)
            m_self->report();
        return !m_failure.ok();
    }
    bool rowsFetched(MemTable& table) override
    {
        // Rows of later result sets are not written; clearing them at each batch size keeps them
        // from growing memory.
        if (&table != m_table.get()) {
            if (table.rowCount() >= m_move.m_batchSize)
                table.clearRows();
        } else if (!m_defer && table.rowCount() >= m_move.m_batchSize) {
            (void)flush();
        }
        // Returning false asks the driver to stop reading.
        return m_failure.ok();
    }

    bool started() const { return m_table != nullptr; }
    bool created() const { return m_created; }
    bool ownTransaction() const { return m_ownTransaction; }
    const Result<>& failure() const { return m_failure; }
    qint64 done() const { return m_done; }
    const QStringList& indexStatements() const { return m_indexStatements; }

private:
    void createTarget(const FieldDefs& fields)
    {
        Connection& target = m_move.m_target;
        const Dialect& d = target.dialect();
        // Matches a key column to a field by name or by base column, ignoring case.
        auto fieldOf = [&](const QString& column) {
            for (int i = 0; i < fields.size(); ++i)
                if (fields[i].name.compare(column, Qt::CaseInsensitive) == 0 ||
                    fields[i].baseColumn.compare(column, Qt::CaseInsensitive) == 0)
                    return i;
            return -1;
        };
        // A key with a column the result does not carry is left out.
        auto fieldsOf = [&](const QStringList& columns, QList<int>* out) {
            for (const QString& c : columns) {
                const int f = fieldOf(c);
                if (f < 0)
                    return false;
                out->append(f);
            }
            return !out->isEmpty();
        };
        QList<int> primaryKey;
        // fieldsOf may have appended part of the key before failing, hence the clear.
        if (!fieldsOf(m_keys.primaryKey, &primaryKey))
            primaryKey.clear();
        QList<QPair<bool, QList<int>>> indexes;
        for (const auto& [unique, columns] : std::as_const(m_keys.indexes)) {
            QList<int> cols;
            if (fieldsOf(columns, &cols))
                indexes.append({unique, cols});
        }
        const QStringList create =
            BatchMove::createStatements(d, m_move.m_targetTable, fields, primaryKey, indexes, m_move.m_temporaryTarget);
        // The index statements are kept for execute() to run after the rows are committed.
        m_indexStatements = create.mid(1);
        m_quotedTable = d.quoteIdentifier(d.storedName(m_move.m_targetTable));
        // The same names as createStatements, so the INSERT columns match the created table.
        const QStringList names = columnNames(d, fields);
        for (int i = 0; i < fields.size(); ++i) {
            m_quotedColumns << d.quoteIdentifier(names[i]);
            // Field i of the result goes into column i of the new table.
            m_sourceColumns << i;
        }
        DiscardingSink sink;
        if (m_failure = target.execute(create.first(), sink); !m_failure.ok())
            return;
        // Set only after CREATE TABLE succeeded, so execute() drops only a table this sink made.
        m_created = true;
        // A transaction the caller already opened is used as it is and not committed here.
        m_ownTransaction = !target.inTransaction();
        if (m_ownTransaction)
            m_failure = target.startTransaction();
    }

    // Writes every gathered row starting at row 1; the rows are cleared even when the insert
    // fails.
    bool flush()
    {
        if (!m_failure.ok())
            return false;
        const int n = m_table->rowCount();
        if (n > 0) {
            m_failure = m_move.m_target.insertRows(m_quotedTable, m_quotedColumns, *m_table, m_sourceColumns, 1, n);
            m_table->clearRows();
            if (!m_failure.ok())
                return false;
            m_done += n;
        }
        return report();
    }

    bool report()
    {
        m_lastProgress.restart();
        // A refusing callback records a Cancelled error, which makes rowsFetched and shouldStop
        // tell the driver to stop.
        if (m_move.m_progress && !m_move.m_progress(m_done))
            m_failure = Error::make(QStringLiteral("[BatchMove] The copy was aborted"), 0, {}, Error::Cancelled);
        return m_failure.ok();
    }

    BatchMove& m_move;
    BatchMoveSink* m_self = this; // shouldStop() is const; reporting is not
    BatchMove::SourceKeys m_keys;
    MemTablePtr m_table;
    QString m_quotedTable;
    QStringList m_quotedColumns;
    QList<int> m_sourceColumns;
    QStringList m_indexStatements;
    bool m_defer;
    bool m_created = false;
    bool m_ownTransaction = false;
    Result<> m_failure;
    qint64 m_done = 0;
    QElapsedTimer m_lastProgress;
};

Result<qint64> BatchMove::execute()
{
    if (const QString why = m_target.readOnlyReason(); !why.isEmpty())
        return Error::make(QStringLiteral("[BatchMove] No table can be copied into this database: %1").arg(why));
    if (&m_source == &m_target)
        return Error::make(QStringLiteral("[BatchMove] The source and the target must be different connections"));

    // The keys are read on the source connection before the source statement runs.
    BatchMoveSink sink(*this, readKeys(), sharesSqliteFile(m_source, m_target));
    const Result<> read = m_source.execute(m_sourceSql, sink);
    if (read.ok())
        sink.finishDeferred();
    // A write error or an abort in the sink is reported in place of the read error it may have
    // caused.
    Result<> outcome = !sink.failure().ok() ? sink.failure() : read;
    // No result set at all is an error; an empty result set still counts as started and copies
    // zero rows.
    if (outcome.ok() && !sink.started())
        return Error::make(QStringLiteral("[BatchMove] The source statement returned no rows to copy"));
    if (outcome.ok() && sink.ownTransaction())
        outcome = m_target.commit();
    DiscardingSink discard;
    const QString targetTable = m_target.dialect().quoteIdentifier(m_target.dialect().storedName(m_targetTable));
    auto dropTable = [&] {
        if (sink.created())
            (void)m_target.execute(QStringLiteral("DROP TABLE %1").arg(targetTable), discard);
    };
    if (!outcome.ok()) {
        // Errors from the rollback and the drop are ignored, so the original error is the one
        // returned.
        if (sink.ownTransaction() && m_target.inTransaction())
            (void)m_target.rollback();
        dropTable();
        return outcome.error();
    }
    // Indexes after the rows: faster, and a duplicate fails once instead of per row.
    for (const QString& statement : sink.indexStatements())
        if (auto e = m_target.execute(statement, discard); !e.ok()) {
            // A failing index statement, such as a unique index over duplicate values, removes the
            // whole new table.
            dropTable();
            return e.error();
        }
    return sink.done();
}

} // namespace db
