#pragma once

#include <QMutex>

#include <atomic>

#include "MongoDialect.h"
#include "db/CommandWatchdog.h"
#include "db/Connection.h"

struct _mongoc_client_t;
struct _mongoc_uri_t;
struct _bson_t;
struct _bson_error_t;

namespace db {

class MongoTableBuilder;
struct MongoStatement;

// MongoDB through libmongoc. Parameters: Server, Port (27017), User_Name, Password, Database
// (the database statements run in; "test" when none) or URI, a connection string used as it
// stands (a Database parameter still picks the database when the URI names none). A statement is
// a command document in Extended JSON or a shell call (MongoShellParser). Reads drain their
// cursor with getMore; cancel and time-outs kill the running operation (found by the comment the
// driver tags every command with) from a second client, and close the cursor between batches.
class MongoConnection : public Connection {
public:
    explicit MongoConnection(ConnectionParams params, QString driverId = QStringLiteral("Mongo"));
    ~MongoConnection() override;

    void cancel() override;
    QString clientVersion() const override;
    QString serverVersion() const override { return m_serverVersion; }
    const Dialect& dialect() const override { return m_dialect; }
    QString currentCatalog() const override { return m_database; }
    QString readOnlyReason() const override;
    Result<MemTablePtr> metadata(const MetaRequest& request) override;

    // Runs one command document on `database` and gives its reply (which the caller destroys
    // with bson_destroy). Used by the metadata reader.
    Result<> runCommand(const QString& database, const _bson_t* command, _bson_t* reply);
    // Runs a command whose reply holds a cursor and passes every document to `onDocument`
    // (getMore until the cursor is exhausted or `onDocument` returns false).
    Result<> runCursorCommand(const QString& database, const _bson_t* command,
                              const std::function<bool(const _bson_t*)>& onDocument);

protected:
    Result<> doOpen() override;
    void doClose() override;
    Result<> doExecute(const QString& sql, const QVariantList* params, ResultSink& sink) override;

private:
    Result<> runStatement(const MongoStatement& st, ResultSink& sink);
    Error commandError(const _bson_error_t& error, const _bson_t* reply) const;
    Error stoppedError() const;
    bool stopping(const ResultSink* sink) const;
    void killRunningOperation();
    // Adds the cancel tag to a command.
    void tagCommand(_bson_t* command) const;

    _mongoc_client_t* m_client = nullptr;
    _mongoc_uri_t* m_uri = nullptr;
    QMutex m_uriMutex; // guards m_uri for cancel() from another thread
    QString m_database;
    QString m_serverVersion;
    QString m_comment; // tag of this connection's commands
    MongoDialect m_dialect;
    CommandWatchdog m_watchdog;
};

} // namespace db
