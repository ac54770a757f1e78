#pragma once

#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "ConnectionParams.h"
#include "Dialect.h"
#include "Error.h"
#include "Result.h"
#include "MemTable.h"
#include "MetaKind.h"
#include "ResultSink.h"

namespace db {

class SshTunnel;

// One connection to a database through one driver. Every operation except cancel() runs on the
// thread that owns the connection at that moment (a connection may be handed between threads
// while idle). cancel() may be called from any thread and interrupts the running command on the
// server.
//
// Parameters use definition keys: DriverID, Server, Port, Database, User_Name, Password, plus
// any driver-specific key, passed through untouched.
class Connection {
public:
    struct Notifications {
        std::function<void()> beforeConnect; // on the opening thread, before the attempt
        std::function<void()> afterConnect;  // after a successful open
        std::function<void()> afterDisconnect;
    };

    Connection(QString driverId, ConnectionParams params);
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The driver id this connection was created for ("SQLite", "PG", "MSSQL", ...).
    const QString& driverId() const { return m_driverId; }
    // "[SQLite]" and so on: the tag every error message of this driver starts with.
    virtual QString tag() const;

    const ConnectionParams& params() const { return m_params; }
    // Changing parameters takes effect at the next open().
    void setParams(ConnectionParams params) { m_params = std::move(params); }
    ConnectionParams& params() { return m_params; }

    // Error texts of open(), execute() and insertRows() never hold the connection's password.
    // With "PasswordStore=SystemKeyring" the password of definition "ConnectionDef" is read from
    // the desktop keyring first (SystemKeyring).
    Result<> open();
    void close();
    bool isOpen() const { return m_open.load(); }

    // Runs a command text, which may hold several statements when the dialect allows it. Every
    // result set and row count goes to `sink` in order; the returned error is the first failure
    // (results before it were already delivered). Bytes of a script that are not UTF-8 (the
    // escapes of text::EscapingUtf8Decoder) go to the server unchanged where the driver sends
    // bytes (passesRawBytes()); elsewhere such a text fails and nothing is run.
    Result<> execute(const QString& sql, ResultSink& sink);
    // Runs one statement with positional "?" parameters (values as MemTable::value() gives them;
    // an invalid QVariant is NULL).
    Result<> execute(const QString& sql, const QVariantList& params, ResultSink& sink);

    // Interrupts the running command, if any; safe from any thread.
    virtual void cancel() = 0;

    // Seconds a command may run before it is cancelled; 0 = no limit.
    void setCommandTimeout(int seconds) { m_commandTimeout = seconds; }
    int commandTimeout() const { return m_commandTimeout; }
    // Seconds an open() may take; 0 = the driver's default.
    void setLoginTimeout(int seconds) { m_loginTimeout = seconds; }
    int loginTimeout() const { return m_loginTimeout; }

    virtual QString clientVersion() const = 0;
    virtual QString serverVersion() const = 0;
    // How the open connection's link to the server is protected: the protocol and cipher
    // ("TLSv1.3, TLS_AES_256_GCM_SHA384") when it is encrypted, empty text when it is not,
    // nothing when the driver cannot tell.
    virtual std::optional<QString> encryption() const { return std::nullopt; }
    virtual const Dialect& dialect() const = 0;
    // The database the connection is using now (the catalog of metadata requests).
    virtual QString currentCatalog() const { return m_params.value(QStringLiteral("Database")); }

    // Why this open connection cannot change its database, naming the limit ("the ... driver
    // opens ... read-only"); empty when it can. Savers and copies into the database refuse with
    // it instead of failing on the driver's word.
    virtual QString readOnlyReason() const { return {}; }

    // A metadata request; see MetaKind.h for the columns of each kind.
    virtual Result<MemTablePtr> metadata(const MetaRequest& request) = 0;

    // Inserts records [firstRecNo, firstRecNo + count) of `source` (columns `sourceColumns`) into
    // `quotedTable` (columns `quotedColumns`, already quoted), through the driver's bulk path
    // (doInsertRows). Nothing to insert is no error; a closed connection is.
    Result<> insertRows(const QString& quotedTable, const QStringList& quotedColumns,
                     const MemTable& source, const QList<int>& sourceColumns, int firstRecNo,
                     int count);
    // The general path: multi-row INSERT statements with parameters, one value per parameter.
    Result<> insertRowsByParameters(const QString& quotedTable, const QStringList& quotedColumns,
                                 const MemTable& source, const QList<int>& sourceColumns,
                                 int firstRecNo, int count);

    virtual Result<> startTransaction();
    virtual Result<> commit();
    virtual Result<> rollback();
    // A transaction startTransaction() (or, where the driver keeps its own, a statement) opened
    // and that is not over yet.
    bool inTransaction() const { return m_inTransaction; }
    // Whether the session is inside a transaction now: the one above, or one the session's own
    // statements opened (BEGIN, START TRANSACTION, autocommit switched off, ...), as the server or
    // the client library tells; drivers that cannot tell give inTransaction(). Work of the layer
    // found inside such a transaction stays inside it and leaves its end to its owner.
    virtual bool sessionInTransaction() { return m_inTransaction; }
    // Whether a rollback takes back what is written to table `name` (catalog and schema as a
    // result's fields name them, either may be empty): false for a storage engine without
    // transactions (MyISAM, Aria, MEMORY, ...). True when the driver cannot tell.
    virtual bool tableRollsBack(const QString& /*catalog*/, const QString& /*schema*/, const QString& /*name*/)
    {
        return true;
    }

    void setNotifications(Notifications n) { m_notifications = std::move(n); }

    // The SSH tunnel the open connection goes through ("SSH to host:port, key SHA256:..."); empty
    // when it goes directly. With "SSHTunnel=True" open() reaches the server through a tunnel
    // (SshTunnelConfig, SshTunnels) and the driver sees Server and Port of the tunnel's local end
    // until close(); the tunnel's errors start with the driver's tag and "[SSH]".
    QString tunnelDescription() const;
    // Asked (on the opening thread) when the SSH server of the tunnel offers a host key the
    // known-hosts file does not have: `server` is "host:port"; true trusts the key, which is then
    // added to the file and the open goes on. Without a question such a key is refused.
    using HostKeyQuestion = std::function<bool(const QString& server, const QString& keyType,
                                               const QString& fingerprint)>;
    void setHostKeyQuestion(HostKeyQuestion question) { m_hostKeyQuestion = std::move(question); }

protected:
    virtual Result<> doOpen() = 0;
    virtual void doClose() = 0;
    virtual Result<> doExecute(const QString& sql, const QVariantList* params, ResultSink& sink) = 0;
    // Fails for a command text holding a NUL character.
    Result<> checkNoNulCharacter(const QString& sql) const;
    Result<> checkSendable(const QString& sql) const;
    // Whether the driver sends a statement's text as bytes in which the escapes of bytes that
    // are not UTF-8 become those bytes again (text::encodeEscaped()).
    virtual bool passesRawBytes() const { return false; }
    // Builds an error whose message starts with tag().
    Error makeError(const QString& text, int nativeCode = 0, const QString& sqlState = {},
                    int layerCode = 0) const;
    // "INSERT INTO table (columns) VALUES (?, ...)" with one "?" per column, for bulk paths that
    // prepare one row's statement and run it for every row.
    static QString singleRowInsert(const QString& quotedTable, const QStringList& quotedColumns);
    // The insertRows of a driver, called with at least one record and one column on an open
    // connection; the general path unless the driver has a faster one.
    virtual Result<> doInsertRows(const QString& quotedTable, const QStringList& quotedColumns,
                               const MemTable& source, const QList<int>& sourceColumns,
                               int firstRecNo, int count)
    {
        return insertRowsByParameters(quotedTable, quotedColumns, source, sourceColumns, firstRecNo,
                                      count);
    }

    bool m_inTransaction = false;

private:
    // `result` with the password of the parameters taken out of its error text (ScrubSecret;
    // while `opening` also any connection-string password): a driver may quote its connection
    // string in an error.
    Result<> scrubbed(Result<> result, bool opening) const;

    // Puts the definition's own Server and Port back after the tunnel's were used.
    void leaveTunnel();
    // `result` with the tunnel's end added when the tunnel is why it failed.
    static Result<> withTunnelState(Result<> result, const std::shared_ptr<SshTunnel>& tunnel);

    QString m_driverId;
    ConnectionParams m_params;
    std::shared_ptr<SshTunnel> m_tunnel;
    ConnectionParams m_paramsBeforeTunnel;
    HostKeyQuestion m_hostKeyQuestion;
    std::atomic<bool> m_open{false};
    int m_commandTimeout = 0;
    int m_loginTimeout = 0;
    Notifications m_notifications;
};

using ConnectionPtr = std::unique_ptr<Connection>;

} // namespace db
