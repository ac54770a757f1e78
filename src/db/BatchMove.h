#pragma once

#include <QString>

#include <functional>

#include "Connection.h"
#include "Result.h"

namespace db {

// Copies the result of a query on one connection into a new table of another connection, which
// may be of another kind: the table is created with the target's column types (and the source
// table's primary key and indexes, see setSourceTable), then filled while the source is read:
// the rows stream from the source driver in blocks of the batch size, each block is written with
// the target's bulk path, all inside one transaction of the target. Memory stays at about one
// block whatever the size of the source. A failure or an abort (from the progress callback)
// removes the new table. Source and target must be different connection objects; when both open
// the same SQLite file, the rows are gathered first and written after the read (SQLite lets
// nobody commit to a file while it is being read).
class BatchMove {
public:
    // Called after each block written with the rows written so far, and about ten times a second
    // while the source is busy without delivering rows; returning false aborts the move (the
    // source command is cancelled).
    using Progress = std::function<bool(qint64 rowsDone)>;

    BatchMove(Connection& source, Connection& target) : m_source(source), m_target(target) {}

    void setSourceSql(const QString& sql) { m_sourceSql = sql; }
    // The source table (schema may be empty) whose primary key and indexes the new table gets,
    // read from the source's metadata before the rows; without one the new table has none.
    void setSourceTable(const QString& schema, const QString& table)
    {
        m_sourceSchema = schema;
        m_sourceTable = table;
    }
    // The new table's name as the target should see it (quoted by the target's dialect).
    void setTargetTable(const QString& name) { m_targetTable = name; }
    void setBatchSize(int rows) { m_batchSize = std::max(1, rows); }
    void setProgress(Progress p) { m_progress = std::move(p); }
    // Copy the primary key and indexes of the source table (default on).
    void setCopyKeys(bool on) { m_copyKeys = on; }
    // The new table holds a copy for the length of one statement: kinds that can keep such a
    // table out of the database's own objects do (see Dialect::scratchTableCreate). Default off.
    void setTemporaryTarget(bool on) { m_temporaryTarget = on; }

    // The number of rows moved.
    Result<qint64> execute();

    // The CREATE TABLE and CREATE INDEX statements for `fields` on `target` (without running
    // them). `primaryKey` and `indexes` hold field indexes; an index is (unique, columns).
    static QStringList createStatements(const Dialect& target, const QString& table, const FieldDefs& fields,
                                        const QList<int>& primaryKey,
                                        const QList<QPair<bool, QList<int>>>& indexes,
                                        bool temporary = false);

private:
    friend class BatchMoveSink;
    // The key columns of the source table by column name: the primary key's, and each other
    // index as (unique, columns).
    struct SourceKeys {
        QStringList primaryKey;
        QList<QPair<bool, QStringList>> indexes;
    };
    SourceKeys readKeys();

    Connection& m_source;
    Connection& m_target;
    QString m_sourceSql;
    QString m_sourceSchema;
    QString m_sourceTable;
    QString m_targetTable;
    int m_batchSize = 10000;
    bool m_copyKeys = true;
    bool m_temporaryTarget = false;
    Progress m_progress;
};

} // namespace db
