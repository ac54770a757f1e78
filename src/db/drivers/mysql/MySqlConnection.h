#pragma once

#include <QStringDecoder>
#include <QStringEncoder>

#include <atomic>
#include <functional>
#include <mutex>

#include "MySqlDialect.h"
#include "db/CommandWatchdog.h"
#include "db/Connection.h"

typedef struct st_mysql MYSQL;
typedef struct st_mysql_res MYSQL_RES;

namespace db {

// MySQL and MariaDB through libmariadb.
//
// Parameters: Server, Port, Database, User_Name, Password, CharacterSet (utf8mb4 by default;
// text in another character set is converted on this side), LoginTimeout (seconds; the
// connection's login time-out wins when set), ApplicationName, Socket (a Unix socket path),
// and for TLS: TLSCA, TLSCert, TLSKey (file paths), TLS (Boolean: encrypt without those files)
// and TLSVerifyServerCert (Boolean: check the server's certificate and name). Any of them makes
// a server without TLS an error rather than a plain connection.
//
// A text may hold several statements; every result set streams into the sink's table row by
// row (mysql_use_result). "?" parameters are put into the text as escaped literals. Warnings
// and notes of the last statement are read with SHOW WARNINGS and go to the sink as messages.
// cancel() and the command time-out interrupt the server with KILL QUERY on a second
// connection; LOCAL INFILE is off.
class MySqlConnection : public Connection {
public:
    explicit MySqlConnection(ConnectionParams params, QString driverId = QStringLiteral("MySQL"));
    ~MySqlConnection() override;

    void cancel() override;
    QString clientVersion() const override;
    QString serverVersion() const override { return m_serverVersion; }
    std::optional<QString> encryption() const override;
    const Dialect& dialect() const override { return m_dialect; }
    QString currentCatalog() const override;
    Result<MemTablePtr> metadata(const MetaRequest& request) override;
    // The server's status after the last command (SERVER_STATUS_IN_TRANS).
    bool sessionInTransaction() override;
    // False for a table whose storage engine has no transactions (information_schema.ENGINES);
    // the database is the schema or else the catalog given, else the current one.
    bool tableRollsBack(const QString& catalog, const QString& schema, const QString& name) override;

    MYSQL* handle() const { return m_mysql; }

    // Runs one statement for the layer's own use ("?" parameters as text values): messages
    // dropped, every row (values as text, NULL as a null QString) to `onRow`.
    Result<> queryRows(const QString& sql, const QStringList& params,
                    const std::function<void(const QStringList&)>& onRow);

protected:
    // Bytes of a script that are not UTF-8 reach the server unchanged, as with the kind's own client.
    bool passesRawBytes() const override { return true; }
    Result<> doOpen() override;
    void doClose() override;
    Result<> doExecute(const QString& sql, const QVariantList* params, ResultSink& sink) override;

private:
    struct Endpoint { // what a second connection needs to reach the same server
        QByteArray host, user, password, socket;
        QByteArray tlsCa, tlsCert, tlsKey; // empty: not given
        bool tls = false, tlsVerify = false;
        unsigned int port = 0;
        unsigned long threadId = 0;
        int fd = -1; // the connection's own socket, cut when the server ignores a kill
    };

    QByteArray encode(const QString& text) const;
    QString decode(const char* data, qsizetype length) const;
    QByteArray escape(const QByteArray& raw) const;
    Error lastError() const;
    bool connectionLost() const;
    // Reads one result set into a new table of `sink`; false when fetching failed.
    bool streamResult(MYSQL_RES* res, ResultSink& sink, bool discard);
    void reportWarnings(ResultSink& sink, const QList<unsigned int>& counts);
    void killRunningQuery();
    void cutConnection();

    MYSQL* m_mysql = nullptr;
    MySqlDialect m_dialect;
    QString m_serverVersion;
    bool m_utf8 = true;
    mutable QStringDecoder m_decoder;
    mutable QStringEncoder m_encoder;

    std::mutex m_endpointMutex;
    Endpoint m_endpoint;
    std::atomic<bool> m_executing{false};
    CommandWatchdog m_killTimer; // KILL QUERY on a second connection, then the connection cut
};

} // namespace db
