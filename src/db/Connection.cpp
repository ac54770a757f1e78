/*
 * Implements the driver-independent half of a database connection: open() and close() wrap the
 * driver's doOpen() and doClose() with a keyring password read, an optional SSH tunnel whose local
 * end replaces Server and Port, and the connect and disconnect notifications. Commands go through
 * execute(), which refuses a closed connection or an unsendable text before calling doExecute(),
 * then adds a dead tunnel's failure and takes the password out of any error text. Bulk inserts and
 * the transaction commands are built on execute() with a sink that drops results. m_params is
 * shared state: open() may rewrite it, and leaveTunnel() restores the copy saved before the
 * tunnel.
 */
#include "Connection.h"

#include "text/TextCodec.h"

#include "SecretText.h"
#include "SshTunnelConfig.h"
#include "SshTunnels.h"
#include "SystemKeyring.h"

namespace db {

Connection::Connection(QString driverId, ConnectionParams params)
    : m_driverId(std::move(driverId)), m_params(std::move(params))
{}

Connection::~Connection() = default;

QString Connection::tag() const
{
    // Example: driver id "PG" gives "[PG]"; makeError() and the tunnel errors start their messages
    // with this.
    return QLatin1Char('[') + m_driverId + QLatin1Char(']');
}

Error Connection::makeError(const QString& text, int nativeCode, const QString& sqlState,
                            int layerCode) const
{
    QString message = text;
    // The tag is added only once, so a driver text that already starts with "[PG]" is not tagged
    // twice.
    if (!message.startsWith(tag()))
        message = tag() + QLatin1Char(' ') + message;
    return Error::make(message, nativeCode, sqlState, layerCode);
}

Result<> Connection::scrubbed(Result<> result, bool opening) const
{
    // Only a failed result is changed; the password comes from the current parameters, which after
    // a keyring read hold the keyring's value.
    if (!result.ok())
        result.error().message =
            ScrubSecret(result.error().message, m_params.value(QStringLiteral("Password")), !opening);
    return result;
}

Result<> Connection::open()
{
    // Opening an open connection does nothing and fires no notification.
    if (isOpen())
        return {};
    // beforeConnect runs even when the keyring read or the tunnel below then fails, so
    // afterConnect may not follow it.
    if (m_notifications.beforeConnect)
        m_notifications.beforeConnect();
    // A definition whose password is in the desktop keyring: read it for every open, so that a
    // password changed there counts from the next open on.
    if (SystemKeyring::isKeyringStore(m_params.value(SystemKeyring::storeKey()))) {
        const Result<QString> secret = SystemKeyring::lookup(m_params.value(QStringLiteral("ConnectionDef")));
        // A keyring failure returns its error as it is, before any tunnel is set up.
        if (!secret.ok())
            return secret.error();
        m_params.setValue(QStringLiteral("Password"), secret.value());
    }
    if (SshTunnelConfig::enabled(m_params)) {
        // Tunnel errors name the driver as well: "[PG][SSH] ...".
        const auto tagged = [this](Error e) {
            e.message = tag() + e.message;
            return e;
        };
        Result<SshTunnelConfig> config = SshTunnelConfig::fromParams(m_driverId, m_params);
        if (!config.ok())
            return tagged(config.error());
        // The SSH login counts against the connection's login time-out.
        const int timeout = m_loginTimeout > 0 ? m_loginTimeout : m_params.intValue(QStringLiteral("LoginTimeout"), 0);
        if (timeout > 0)
            config.value().timeoutSeconds = timeout;
        Result<std::shared_ptr<SshTunnel>> tunnel = SshTunnels::acquire(config.value());
        SshTunnel::HostKey offered;
        // The second acquire happens only when the first failed on an unknown host key, a question
        // is set and it answers true; the key is written to known hosts before the retry, and
        // every other failure falls through to the check below.
        if (!tunnel.ok() && m_hostKeyQuestion && SshTunnel::unknownHostKeyOf(tunnel.error(), &offered) &&
            m_hostKeyQuestion(config.value().host + QLatin1Char(':') + QString::number(config.value().port),
                              offered.type, offered.fingerprint)) {
            if (Result<> trusted = SshTunnel::trustHostKey(config.value(), offered.fingerprint); !trusted.ok())
                return tagged(trusted.error());
            tunnel = SshTunnels::acquire(config.value());
        }
        if (!tunnel.ok())
            return tagged(tunnel.error());
        m_tunnel = tunnel.value();
        // The parameters are saved before they are rewritten so that leaveTunnel() can restore the
        // definition's own Server, Port and tunnel key after close or a failed open.
        m_paramsBeforeTunnel = m_params;
        // The driver, and every second connection it makes from these parameters, goes to the
        // tunnel's local end.
        m_params.setValue(QStringLiteral("Server"), QStringLiteral("127.0.0.1"));
        m_params.setValue(QStringLiteral("Port"), QString::number(m_tunnel->localPort()));
        // With the tunnel key off, a connection made from these rewritten parameters does not open
        // a tunnel of its own.
        m_params.setValue(SshTunnelConfig::enabledKey(), QStringLiteral("False"));
    }
    if (auto e = doOpen(); !e.ok()) {
        // The tunnel's state is read before leaveTunnel() drops the tunnel, and the error is
        // scrubbed in opening mode.
        e = withTunnelState(std::move(e), m_tunnel);
        leaveTunnel();
        return scrubbed(std::move(e), true);
    }
    // The transaction flag is cleared on each successful open, as the new session starts outside
    // any transaction.
    m_open = true;
    m_inTransaction = false;
    if (m_notifications.afterConnect)
        m_notifications.afterConnect();
    return {};
}

void Connection::leaveTunnel()
{
    // Without a tunnel the parameters were never rewritten, so there is nothing to restore.
    if (!m_tunnel)
        return;
    m_params = m_paramsBeforeTunnel;
    m_paramsBeforeTunnel = {};
    m_tunnel.reset();
}

QString Connection::tunnelDescription() const
{
    return m_tunnel ? m_tunnel->description() : QString();
}

Result<> Connection::withTunnelState(Result<> result, const std::shared_ptr<SshTunnel>& tunnel)
{
    // The note is added only to an error and only when the tunnel has died.
    if (!result.ok() && tunnel && !tunnel->isAlive())
        result.error().message += QStringLiteral("\n[SSH] The tunnel ended: ") + tunnel->failure();
    return result;
}

void Connection::close()
{
    if (!isOpen())
        return;
    // doClose() runs before the tunnel is released, so the driver closes while the tunnel's local
    // end still exists.
    doClose();
    leaveTunnel();
    m_open = false;
    m_inTransaction = false;
    if (m_notifications.afterDisconnect)
        m_notifications.afterDisconnect();
}

Result<> Connection::execute(const QString& sql, ResultSink& sink)
{
    if (!isOpen())
        return makeError(QStringLiteral("Connection is not open"), 0, {}, Error::NotConnected);
    // These refusals return before doExecute(), so nothing reaches the server.
    if (auto e = checkSendable(sql); !e.ok())
        return e;
    // A driver that loses its server closes the connection, and the tunnel with it.
    const std::shared_ptr<SshTunnel> tunnel = m_tunnel;
    // The wrapping order is driver result, then tunnel note, then password scrub, so a password in
    // the tunnel's failure text is scrubbed as well.
    return scrubbed(withTunnelState(doExecute(sql, nullptr, sink), tunnel), false);
}

Result<> Connection::execute(const QString& sql, const QVariantList& params, ResultSink& sink)
{
    if (!isOpen())
        return makeError(QStringLiteral("Connection is not open"), 0, {}, Error::NotConnected);
    if (auto e = checkSendable(sql); !e.ok())
        return e;
    const std::shared_ptr<SshTunnel> tunnel = m_tunnel;
    return scrubbed(withTunnelState(doExecute(sql, &params, sink), tunnel), false);
}

Result<> Connection::checkNoNulCharacter(const QString& sql) const
{
    // Client libraries take the text up to a NUL character, or stop there: what follows it would
    // be skipped without a word.
    const qsizetype at = sql.indexOf(QChar(0));
    if (at < 0)
        return {};
    return makeError(QStringLiteral("The SQL text holds a NUL character (line %1 of the text); nothing was run")
                         .arg(1 + QStringView(sql).left(at).count(QLatin1Char('\n'))));
}

Result<> Connection::checkSendable(const QString& sql) const
{
    // The NUL check applies to every driver, including those that pass raw bytes.
    if (auto e = checkNoNulCharacter(sql); !e.ok())
        return e;
    if (passesRawBytes())
        return {};
    // A negative position means the text holds no escaped non-UTF-8 byte.
    const qsizetype at = text::firstEscapedByte(sql);
    if (at < 0)
        return {};
    return makeError(QStringLiteral("The SQL text holds bytes that are not UTF-8 (line %1 of the text), which this "
                                    "driver cannot send unchanged; nothing was run")
                         .arg(1 + QStringView(sql).left(at).count(QLatin1Char('\n'))));
}

namespace {
// A sink for commands whose results nobody reads.
class DiscardSink : public ResultSink {
public:
    MemTablePtr beginResultSet(const FieldDefs& fields) override
    {
        // The driver gets a fresh table to fill; the sink keeps no reference, so the rows are
        // dropped once the driver lets go of it.
        return std::make_shared<MemTable>(fields);
    }
    void statementDone(qint64) override {}
    void serverMessage(const QString&) override {}
};
} // namespace

Result<> Connection::insertRows(const QString& quotedTable, const QStringList& quotedColumns,
                             const MemTable& source, const QList<int>& sourceColumns,
                             int firstRecNo, int count)
{
    // Empty input succeeds before the open check, so a closed connection with nothing to insert is
    // no error.
    if (count <= 0 || quotedColumns.isEmpty())
        return {};
    if (!isOpen())
        return makeError(QStringLiteral("Connection is not open"), 0, {}, Error::NotConnected);
    // The driver's result is scrubbed like execute()'s, whichever path doInsertRows() takes.
    return scrubbed(doInsertRows(quotedTable, quotedColumns, source, sourceColumns, firstRecNo, count), false);
}

Result<> Connection::insertRowsByParameters(const QString& quotedTable,
                                         const QStringList& quotedColumns, const MemTable& source,
                                         const QList<int>& sourceColumns, int firstRecNo, int count)
{
    if (count <= 0 || quotedColumns.isEmpty())
        return {};
    // Rows per statement, kept under the usual limits on parameters per statement.
    const int perStatement = std::max(1, std::min(500, 30000 / int(quotedColumns.size())));
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                             .arg(quotedTable, quotedColumns.join(QStringLiteral(", ")));
    const QString oneRow =
        QLatin1Char('(') +
        QStringList(quotedColumns.size(), QStringLiteral("?")).join(QLatin1Char(',')) +
        QLatin1Char(')');
    // Holds the text of a full batch. Example: 1200 rows at 500 per statement build a text, reuse
    // it, then build a 200-row text that is not kept.
    QString fullSql;
    for (int done = 0; done < count;) {
        const int n = std::min(perStatement, count - done);
        QString sql;
        if (n == perStatement && !fullSql.isEmpty()) {
            sql = fullSql;
        } else {
            QStringList rows(n, oneRow);
            sql = head + rows.join(QLatin1Char(','));
            if (n == perStatement)
                fullSql = sql;
        }
        QVariantList params;
        // Values go row by row, each row's in sourceColumns order, one per "?" of that row's
        // group.
        params.reserve(n * sourceColumns.size());
        for (int r = 0; r < n; ++r) {
            // Record numbers are mapped through storedRow() before values are read.
            const int row = source.storedRow(firstRecNo + done + r);
            for (int c : sourceColumns)
                params << source.value(row, c);
        }
        DiscardSink sink;
        // The public execute() applies the open, NUL and encoding checks and the scrub to every
        // batch; the first failing batch ends the loop, and earlier batches stay written unless a
        // surrounding transaction is rolled back.
        if (auto e = execute(sql, params, sink); !e.ok())
            return e;
        done += n;
    }
    return {};
}

QString Connection::singleRowInsert(const QString& quotedTable, const QStringList& quotedColumns)
{
    // Example: table t with columns a and b gives "INSERT INTO t (a, b) VALUES (?, ?)".
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(quotedTable, quotedColumns.join(QStringLiteral(", ")),
             QStringList(quotedColumns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
}

Result<> Connection::startTransaction()
{
    DiscardSink sink;
    Result<> e = execute(QStringLiteral("BEGIN"), sink);
    // The flag is set only when BEGIN succeeded.
    if (e.ok())
        m_inTransaction = true;
    return e;
}

Result<> Connection::commit()
{
    DiscardSink sink;
    Result<> e = execute(QStringLiteral("COMMIT"), sink);
    if (e.ok())
        m_inTransaction = false;
    return e;
}

Result<> Connection::rollback()
{
    DiscardSink sink;
    Result<> e = execute(QStringLiteral("ROLLBACK"), sink);
    // Unlike commit(), the flag is cleared even when ROLLBACK fails.
    m_inTransaction = false;
    return e;
}

} // namespace db
