#pragma once

#include <QString>

#include <functional>

#include "Connection.h"
#include "Result.h"

namespace db {

// Copies the result of a query on one connection into a new table of another connection, which
// may be of another kind: the table is created with the target's column types, the source
// table's primary key and indexes when the source can tell them, then filled in batches inside
// one transaction. A failure or an abort (from the progress callback) removes the new table.
class BatchMove {
public:
    // Called after each batch with the rows written so far; returning false aborts the move.
    using Progress = std::function<bool(qint64 rowsDone, qint64 rowsTotal)>;

    BatchMove(Connection& source, Connection& target) : m_source(source), m_target(target) {}

    void setSourceSql(const QString& sql) { m_sourceSql = sql; }
    // The new table's name as the target should see it (quoted by the target's dialect).
    void setTargetTable(const QString& name) { m_targetTable = name; }
    void setBatchSize(int rows) { m_batchSize = std::max(1, rows); }
    void setProgress(Progress p) { m_progress = std::move(p); }
    // Copy the primary key and indexes of the source table when they can be read (default on).
    void setCopyKeys(bool on) { m_copyKeys = on; }

    // The number of rows moved.
    Result<qint64> execute();

    // The CREATE TABLE and CREATE INDEX statements for `fields` on `target` (without running
    // them). `primaryKey` and `indexes` hold field indexes; an index is (unique, columns).
    static QStringList createStatements(const Dialect& target, const QString& table, const FieldDefs& fields,
                                        const QList<int>& primaryKey,
                                        const QList<QPair<bool, QList<int>>>& indexes);

private:
    void readKeys(const MemTable& data, QList<int>* primaryKey, QList<QPair<bool, QList<int>>>* indexes);

    Connection& m_source;
    Connection& m_target;
    QString m_sourceSql;
    QString m_targetTable;
    int m_batchSize = 10000;
    bool m_copyKeys = true;
    Progress m_progress;
};

} // namespace db
