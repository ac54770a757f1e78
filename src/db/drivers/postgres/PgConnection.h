#pragma once

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "PgDialect.h"
#include "db/Connection.h"

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;
typedef struct pg_cancel PGcancel;

namespace db {

// PostgreSQL through libpq.
//
// Parameters: Server, Port, Database, User_Name, Password, ApplicationName, CharacterSet (the
// client encoding; text in another encoding than UTF8 is converted on this side), LoginTimeout
// (seconds; the connection's login time-out wins when set), and any libpq connection keyword
// (sslmode, options, target_session_attrs, ...) passed through as given.
//
// Commands run with the simple query protocol (several statements per text) or, with "?"
// parameters, as one parameterised statement. COPY ... FROM STDIN takes its data from the sink,
// COPY ... TO STDOUT gives it its rows. TCP keep-alives are on (keepalives_idle 20 s,
// keepalives_interval 10 s, keepalives_count 3, unless the definition sets them). Rows stream
// into the sink's table one at a time (single-row mode); NOTICE, WARNING and INFO messages go to
// the sink. cancel() sends a cancel request to the server from any thread; the command time-out
// does the same when it expires.
//
// Base table and column of result columns come from PQftable/PQftablecol; their names are
// looked up once per table and cached, for a table first seen by a command they are filled into
// the result's field descriptions before execute() returns.
class PgConnection : public Connection {
public:
    explicit PgConnection(ConnectionParams params, QString driverId = QStringLiteral("PG"));
    ~PgConnection() override;

    void cancel() override;
    QString clientVersion() const override;
    QString serverVersion() const override { return m_serverVersion; }
    std::optional<QString> encryption() const override;
    const Dialect& dialect() const override { return m_dialect; }
    QString currentCatalog() const override;
    Result<MemTablePtr> metadata(const MetaRequest& request) override;
    // libpq's transaction status: inside a transaction block, or one that failed and waits for
    // its ROLLBACK.
    bool sessionInTransaction() override;

    PGconn* handle() const { return m_conn; }

    // The server's version as libpq gives it (150004 for 15.4), 0 while closed.
    int serverVersionNumber() const { return m_serverVersionNumber; }

    // One row of an internal query (text values).
    class Row {
    public:
        Row(const PgConnection& c, const PGresult* r, int row) : m_c(c), m_r(r), m_row(row) {}
        bool isNull(int col) const;
        QString text(int col) const;
        int toInt(int col) const;
        bool toBool(int col) const;

    private:
        const PgConnection& m_c;
        const PGresult* m_r;
        int m_row;
    };
    // Runs one statement for the layer's own use ($1... parameters as text): no base-table
    // lookup, messages dropped. Every row goes to `onRow`.
    Result<> queryRows(const QString& sql, const QStringList& params,
                    const std::function<void(const Row&)>& onRow);

protected:
    // Bytes of a script that are not UTF-8 reach the server unchanged, as with the kind's own client.
    bool passesRawBytes() const override { return true; }
    // Bulk insert through COPY ... FROM STDIN.
    Result<> doInsertRows(const QString& quotedTable, const QStringList& quotedColumns,
                       const MemTable& source, const QList<int>& sourceColumns, int firstRecNo,
                       int count) override;
    Result<> doOpen() override;
    void doClose() override;
    Result<> doExecute(const QString& sql, const QVariantList* params, ResultSink& sink) override;
    Result<> executeCommand(const QString& sql, const QVariantList* params, ResultSink& sink);
    static bool standardStrings(PGconn* conn);

private:
    struct ColumnOrigin {
        MemTablePtr table;
        int column;
        unsigned int tableOid;
        int attnum;
    };
    struct TableInfo {
        QString schema, name;
        QHash<int, QString> columns; // attnum -> name
        QHash<int, bool> notNull, inKey, autoInc;
    };
    struct Running; // state of one command's results

    QByteArray encode(const QString& text) const;
    QString decode(const char* data, qsizetype length) const;
    void sendCancel();
    // Waits (briefly) until the cancel requests still on their way have reached the server, so
    // that none of them lands on the next command.
    void settleCancels();
    // Waits for the next result while polling for time-out, cancel and the sink's stop request.
    PGresult* nextResult(Running& run);
    // Whether the command should stop now (time-out, cancel, the sink's request); marks it.
    bool stopRequested(Running& run);
    // Sends the sink's data to a COPY ... FROM STDIN and ends it.
    void copyIn(Running& run);
    // Hands the rows of a COPY ... TO STDOUT to the sink; false when the sink takes none.
    bool copyOut(Running& run);
    Error resultError(const PGresult* r) const;
    Error connectionError(const QString& what) const;
    FieldDefs describeFields(const PGresult* r, std::vector<ColumnOrigin>& origins) const;
    void appendRows(Running& run, const PGresult* r);
    void applyOrigin(FieldDef& f, unsigned int tableOid, int attnum) const;
    // Looks up the tables and types of this command's result columns and completes their fields.
    void resolveOrigins();
    QByteArray paramText(const QVariant& v, int* format) const;
    static void noticeReceiver(void* self, const PGresult* r);

    PGconn* m_conn = nullptr;
    std::shared_ptr<PGcancel> m_cancel; // shared with cancel requests still under way
    mutable std::mutex m_cancelMutex;   // guards m_cancel against close() while cancel() runs
    struct CancelsInFlight {
        std::mutex mutex;
        std::condition_variable done;
        int count = 0;
    };
    // Shared with the threads sending cancel requests, which may outlive the connection.
    std::shared_ptr<CancelsInFlight> m_cancelsInFlight = std::make_shared<CancelsInFlight>();
    std::atomic<qint64> m_lastCancelSent{0}; // ms since epoch
    PgDialect m_dialect;
    QString m_serverVersion;
    int m_serverVersionNumber = 0;
    bool m_utf8 = true;
    mutable QStringDecoder m_decoder;
    mutable QStringEncoder m_encoder;

    std::atomic<bool> m_cancelRequested{false};
    std::atomic<bool> m_executing{false};
    bool m_timedOut = false;
    ResultSink* m_messageSink = nullptr;

    QHash<unsigned int, TableInfo> m_tableCache;
    std::vector<ColumnOrigin> m_pendingOrigins;
};

} // namespace db
