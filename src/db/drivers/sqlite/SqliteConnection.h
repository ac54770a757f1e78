#pragma once

#include <atomic>

#include "SqliteDialect.h"
#include "db/Connection.h"

struct sqlite3;
struct sqlite3_stmt;

namespace db {

// SQLite through the system library. Parameters: Database (file path, ":memory:" or a "file:"
// URI), OpenMode ("ReadWrite" by default: a missing file is an error; "CreateUTF8"/"Create"
// creates it; "ReadOnly"), BusyTimeout (ms, default 10000), LockingMode ("Normal"/"Exclusive"),
// ForeignKeys ("On" by default). Every connection gets the program's SQL functions.
class SqliteConnection : public Connection {
public:
    explicit SqliteConnection(ConnectionParams params, QString driverId = QStringLiteral("SQLite"));
    ~SqliteConnection() override;

    void cancel() override;
    QString clientVersion() const override;
    QString serverVersion() const override;
    const Dialect& dialect() const override { return m_dialect; }
    QString currentCatalog() const override { return QStringLiteral("MAIN"); }
    Result<MemTablePtr> metadata(const MetaRequest& request) override;
    // Outside autocommit mode (sqlite3_get_autocommit), whoever began the transaction.
    bool sessionInTransaction() override;

    // The native handle, for code that needs SQLite's own API (functions, virtual tables).
    sqlite3* handle() const { return m_db; }

    // Maps a declared column type to a field description (type, size, precision, scale).
    static void mapDeclaredType(const QString& declared, FieldDef& field);

protected:
    // Bytes of a script that are not UTF-8 reach the server unchanged, as with the kind's own client.
    bool passesRawBytes() const override { return true; }
    // One prepared single-row INSERT, bound straight from the table's storage for every row.
    Result<> doInsertRows(const QString& quotedTable, const QStringList& quotedColumns,
                       const MemTable& source, const QList<int>& sourceColumns, int firstRecNo,
                       int count) override;
    Result<> doOpen() override;
    void doClose() override;
    Result<> doExecute(const QString& sql, const QVariantList* params, ResultSink& sink) override;

private:
    Error lastError(int rc) const;
    Result<> runStatement(sqlite3_stmt* stmt, ResultSink& sink);
    Result<> bindParams(sqlite3_stmt* stmt, const QVariantList& params);
    // Binds `value` to parameter `index` (1-based) as bindParams does.
    int bindValue(sqlite3_stmt* stmt, int index, const QVariant& value);
    // Binds cell (row, col) of `source` to parameter `index` as bindValue would bind its value.
    int bindCell(sqlite3_stmt* stmt, int index, const MemTable& source, int row, int col);
    // Runs a query for metadata; rows come back through `onRow`.
    Result<> metaQuery(const QString& sql, const QStringList& args,
                    const std::function<void(sqlite3_stmt*)>& onRow);
    static int progressHandler(void* self);

    friend class SqliteMetadata;

    sqlite3* m_db = nullptr;
    SqliteDialect m_dialect;
    // Set while a command runs, so the progress handler can check its sink and deadline.
    ResultSink* m_activeSink = nullptr;
    qint64 m_deadlineMs = 0;
    std::atomic<bool> m_timedOut{false};
};

} // namespace db
