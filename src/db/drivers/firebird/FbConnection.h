#pragma once

#include <QStringDecoder>
#include <QStringEncoder>

#include <atomic>
#include <mutex>

#include "FbDialect.h"
#include "db/CommandWatchdog.h"
#include "db/Connection.h"

namespace db {

// Firebird, InterBase and IBLite through libfbclient (the legacy ISC API).
//
// Parameters: Database (a file path or alias; without Server the database opens in-process,
// embedded), Server, Port, Protocol ("TCPIP" (the default with a Server) or "Local"), User_Name
// (SYSDBA when empty), Password, RoleName, CharacterSet (the connection's character set, UTF8
// by default; text in another set is converted on this side), LoginTimeout (seconds; the
// connection's login time-out wins), CreateDatabase (Yes: a database that does not exist is
// created, with PageSize, and ForcedWrites=No for asynchronous writes), SQL dialect 3.
//
// Every command runs in a transaction of its own (read committed, committed when the command
// succeeded), unless startTransaction() opened one, which then lasts until commit() or
// rollback(); COMMIT, ROLLBACK and SET TRANSACTION statements act on it. A text holding several
// statements is split (FbStatementSplitter) and run statement by statement, stopping at the
// first failure. "?" parameters are the server's own. cancel() and the command time-out call
// fb_cancel_operation from a watchdog thread; a server that ignores them for five seconds has the
// connection cut (fb_cancel_abort).
class FbConnection : public Connection {
public:
    explicit FbConnection(ConnectionParams params, QString driverId = QStringLiteral("FB"));
    ~FbConnection() override;

    void cancel() override;
    QString clientVersion() const override;
    QString serverVersion() const override { return m_serverVersion; }
    const Dialect& dialect() const override { return m_dialect; }
    QString currentCatalog() const override;
    Result<MemTablePtr> metadata(const MetaRequest& request) override;
    Result<> startTransaction() override;
    Result<> commit() override;
    Result<> rollback() override;

    // Runs one statement for the layer's own use (metadata): its rows into `*rows` (null when
    // it returned none). Obeys the command time-out and cancel().
    Result<> query(const QString& sql, const QVariantList& params, MemTablePtr* rows);

    // Handles for FbStatement: the attachment and the transaction of the running command.
    unsigned int* dbHandle() { return &m_db; }
    unsigned int* trHandle() { return &m_tr; }
    QByteArray encode(const QString& text) const;
    // Appends text of the connection's character set to the row being built.
    void appendText(MemTable& table, const char* data, qsizetype length) const;
    QString decode(const char* data, qsizetype length) const;
    // An error from a status vector (ISC_STATUS*), `what` when the vector says nothing.
    Error statusError(const void* status, const QString& what) const;

protected:
    // Bytes of a script that are not UTF-8 reach the server unchanged, as with isql; the server
    // takes or refuses them by the connection's character set.
    bool passesRawBytes() const override { return true; }
    Result<> doInsertRows(const QString& quotedTable, const QStringList& quotedColumns,
                       const MemTable& source, const QList<int>& sourceColumns, int firstRecNo,
                       int count) override;
    Result<> doOpen() override;
    void doClose() override;
    Result<> doExecute(const QString& sql, const QVariantList* params, ResultSink& sink) override;

private:
    // Runs one statement in the current transaction.
    Result<> runStatement(const QString& sql, const QVariantList* params, ResultSink& sink);
    Result<> beginWork(); // a transaction of its own when none is open
    Result<> finishWork(bool ok);
    Result<> startTransactionHandle();
    Result<> endTransaction(bool commitIt, bool retaining = false);
    // The error of a stopped command; `outcome` (what the command gave) lends its codes.
    Error stoppedError(const Result<>& outcome) const;
    void interrupt(bool abort);
    // Drops a cancel that arrived after the statement had ended.
    void clearPendingCancel();

    FbDialect m_dialect;
    unsigned int m_db = 0;
    unsigned int m_tr = 0;
    bool m_ownTransaction = false; // m_tr belongs to the running command
    QString m_serverVersion;
    bool m_utf8 = true;
    mutable QStringDecoder m_decoder;
    mutable QStringEncoder m_encoder;

    std::mutex m_dbMutex; // guards m_db against cancel() from another thread
    std::atomic<bool> m_executing{false};
    CommandWatchdog m_watchdog;
};

} // namespace db
