/*
 * Runs a MySQL or MariaDB session through the MariaDB client library. doOpen() sets up the client
 * handle from connection parameters (character set, login timeout, TLS, TCP keep-alive) and stores
 * a copy of the endpoint under a mutex. The kill timer's callbacks read that copy under the same
 * mutex, either to send KILL QUERY over a second connection or to shut the socket down.
 * doExecute() streams each result set of a text that may hold several statements into a
 * ResultSink. queryRows() buffers the rows of internal queries as strings. Both turn timeouts,
 * cancels and lost connections into errors, and close the session after a lost connection or an
 * unanswered cancel.
 */
#include "MySqlConnection.h"

#include <QDateTime>

#include <mutex>

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "MySqlMetadata.h"
#include "MySqlPlaceholders.h"
#include "MySqlTypeMap.h"
#include "db/TextValueReader.h"
#include "text/TextCodec.h"

namespace db {

namespace {

// Seconds allowed for the login when neither the caller nor the LoginTimeout parameter gives a
// positive value.
constexpr unsigned int kDefaultLoginTimeout = 15;
// Connect and read timeout, in seconds, of the side connection that sends KILL QUERY.
constexpr unsigned int kKillConnectTimeout = 5;
// Servers' codes for a statement that was interrupted (KILL QUERY, max_statement_time,
// max_execution_time).
constexpr unsigned int kInterruptedCodes[] = {ER_QUERY_INTERRUPTED, 1969, 3024};

void initLibrary()
{
    // mysql_library_init must run before the first mysql_init; call_once keeps it to a single run
    // even when several opens start at once.
    static std::once_flag once;
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

// Qt's name of a MySQL character set; empty for UTF-8.
QByteArray codecName(const QString& mysqlName)
{
    // Names are compared trimmed and in lower case. For example, " UTF8MB4 " gives empty (UTF-8),
    // "latin1" gives windows-1252, and any other name is passed on for Qt to look up.
    const QString n = mysqlName.trimmed().toLower();
    if (n.isEmpty() || n == QLatin1String("utf8") || n == QLatin1String("utf8mb4") ||
        n == QLatin1String("utf8mb3"))
        return {};
    if (n == QLatin1String("latin1"))
        return "windows-1252"; // MySQL's latin1 is cp1252
    if (n == QLatin1String("ascii"))
        return "US-ASCII";
    // These sets map to a name no codec has, so doOpen() reports them as not supported.
    if (n == QLatin1String("ucs2") || n == QLatin1String("utf16") || n == QLatin1String("utf32"))
        return "unsupported";
    return n.toLatin1();
}

// TLS of a connection: any of the CA, certificate or key, or `enforce`, makes the connection
// refuse to go on without it; `verify` checks the server's certificate against the CA and its
// name against the host.
void applyTls(MYSQL* m, const QByteArray& ca, const QByteArray& cert, const QByteArray& key, bool enforce,
              bool verify)
{
    const my_bool yes = 1;
    if (!ca.isEmpty())
        mysql_optionsv(m, MYSQL_OPT_SSL_CA, ca.constData());
    if (!cert.isEmpty())
        mysql_optionsv(m, MYSQL_OPT_SSL_CERT, cert.constData());
    if (!key.isEmpty())
        mysql_optionsv(m, MYSQL_OPT_SSL_KEY, key.constData());
    if (enforce || verify || !ca.isEmpty() || !cert.isEmpty() || !key.isEmpty())
        mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &yes);
    if (verify)
        mysql_optionsv(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &yes);
}

// TCP keep-alives, so that a dead server or network is noticed within a minute, also while a
// command waits for its answer (probes after 20 s of silence, every 10 s, 3 unanswered ones end
// the connection). Nothing happens on a local socket.
void enableKeepAlive(int fd)
{
    const int on = 1, idle = 20, interval = 10, count = 3;
    // The probe timings matter only once SO_KEEPALIVE is on, so they are skipped if it cannot be
    // set.
    if (setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0)
        return;
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

QString versionText(unsigned long v)
{
    if (v == 0)
        return {};
    // The server version comes as major*10000 + minor*100 + patch; e.g. 100611 gives
    // 10000611/10000 = 10, 1006 % 100 = 6 and 11, so "10.6.11".
    return QStringLiteral("%1.%2.%3").arg(v / 10000).arg((v / 100) % 100).arg(v % 100);
}

} // namespace

// The kill timer is given killRunningQuery() and cutConnection() as its two actions. doExecute()
// later asks it whether a stop was requested, timed out or aborted.
MySqlConnection::MySqlConnection(ConnectionParams params, QString driverId)
    : Connection(std::move(driverId), std::move(params)),
      m_killTimer([this] { killRunningQuery(); }, [this] { cutConnection(); })
{}

MySqlConnection::~MySqlConnection()
{
    close();
}

QString MySqlConnection::clientVersion() const
{
    return QString::fromLatin1(mysql_get_client_info());
}

std::optional<QString> MySqlConnection::encryption() const
{
    if (!m_mysql)
        return std::nullopt;
    const char* cipher = mysql_get_ssl_cipher(m_mysql);
    // A null cipher means the session is not encrypted, shown as an empty string; std::nullopt
    // means there is no session at all.
    if (!cipher)
        return QString();
    const char* version = nullptr;
    // Without a TLS version only the cipher is shown; otherwise the text is the version, a comma,
    // then the cipher.
    if (mariadb_get_infov(m_mysql, MARIADB_CONNECTION_TLS_VERSION, &version) != 0 || !version)
        return QString::fromLatin1(cipher);
    return QStringLiteral("%1, %2").arg(QString::fromLatin1(version), QString::fromLatin1(cipher));
}

QString MySqlConnection::currentCatalog() const
{
    if (m_mysql) {
        const char* schema = nullptr;
        // The schema the client reports is preferred. The Database parameter is used when no
        // session is open or no schema is reported.
        if (mariadb_get_infov(m_mysql, MARIADB_CONNECTION_SCHEMA, &schema) == 0 && schema)
            return decode(schema, -1);
    }
    return params().value(QStringLiteral("Database"));
}

QByteArray MySqlConnection::encode(const QString& text) const
{
    // Text is sent in the session's character set: UTF-8, or the codec chosen in doOpen().
    return m_utf8 ? text::encodeUtf8Escaped(text) : text::encodeEscaped(m_encoder, text);
}

QString MySqlConnection::decode(const char* data, qsizetype length) const
{
    // A negative length means the data is NUL-terminated.
    if (length < 0)
        length = qsizetype(qstrlen(data));
    return m_utf8 ? QString::fromUtf8(data, length)
                  : QString(m_decoder.decode(QByteArrayView(data, length)));
}

QByteArray MySqlConnection::escape(const QByteArray& raw) const
{
    // mysql_real_escape_string can at most double each byte and also writes a terminator, so 2n+1
    // bytes are enough. The result is then cut to the length it returns.
    QByteArray out(raw.size() * 2 + 1, Qt::Uninitialized);
    const unsigned long n =
        mysql_real_escape_string(m_mysql, out.data(), raw.constData(), raw.size());
    out.truncate(qsizetype(n));
    return out;
}

Error MySqlConnection::lastError() const
{
    const unsigned int code = mysql_errno(m_mysql);
    QString text = decode(mysql_error(m_mysql), -1);
    if (text.isEmpty())
        text = QStringLiteral("Unknown error");
    return makeError(text, int(code), QString::fromLatin1(mysql_sqlstate(m_mysql)));
}

bool MySqlConnection::connectionLost() const
{
    const unsigned int code = mysql_errno(m_mysql);
    // These codes mark a session that cannot run further commands; doExecute() and queryRows()
    // then close it.
    return code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST ||
           code == CR_SERVER_LOST_EXTENDED || code == ER_CONNECTION_KILLED;
}

// ---------------------------------------------------------------------------------------------
// open, close, cancel

Result<> MySqlConnection::doOpen()
{
    initLibrary();
    const QString charsetParam = params().value(QStringLiteral("CharacterSet")).trimmed();
    const QByteArray codec = codecName(charsetParam);
    // An empty codec name means UTF-8, so no Qt codec is set up and text is converted directly.
    m_utf8 = codec.isEmpty();
    if (!m_utf8) {
        m_decoder = QStringDecoder(codec.constData());
        m_encoder = QStringEncoder(codec.constData());
        if (!m_decoder.isValid() || !m_encoder.isValid())
            return makeError(
                QStringLiteral("Character set \"%1\" is not supported").arg(charsetParam));
    }

    MYSQL* m = mysql_init(nullptr);
    if (!m)
        return makeError(QStringLiteral("Out of memory while connecting"));
    // The caller's login timeout wins when it is positive. Otherwise the LoginTimeout parameter is
    // used, and a value of 0 falls back to 15 s.
    unsigned int timeout = loginTimeout() > 0
                               ? unsigned(loginTimeout())
                               : unsigned(params().intValue(QStringLiteral("LoginTimeout"),
                                                            int(kDefaultLoginTimeout)));
    if (timeout == 0)
        timeout = kDefaultLoginTimeout;
    mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    unsigned int off = 0;
    // LOAD DATA LOCAL is turned off, so the server cannot ask the client to send local files.
    mysql_optionsv(m, MYSQL_OPT_LOCAL_INFILE, &off);
    // A UTF-8 session always uses utf8mb4, even when the parameter said utf8 or utf8mb3, so
    // four-byte characters are kept.
    const QByteArray charset = m_utf8 ? QByteArray("utf8mb4") : charsetParam.toLatin1();
    mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, charset.constData());
    const QByteArray app =
        params().value(QStringLiteral("ApplicationName"), QStringLiteral("Skarvo")).toUtf8();
    // The application name is sent as the program_name connection attribute.
    mysql_optionsv(m, MYSQL_OPT_CONNECT_ATTR_ADD, "program_name", app.constData());

    auto param = [&](const char* name) {
        return params().value(QLatin1String(name)).trimmed();
    };
    // The endpoint keeps everything needed to open a second connection for KILL QUERY, and the
    // socket for cutConnection().
    Endpoint ep;
    ep.host = param("Server").toUtf8();
    ep.user = param("User_Name").toUtf8();
    ep.password = params().value(QStringLiteral("Password")).toUtf8();
    ep.socket = param("Socket").toUtf8();
    ep.port = unsigned(params().intValue(QStringLiteral("Port"), 0));
    // Certificate and key paths use the local 8-bit encoding, because the client opens them as
    // files.
    ep.tlsCa = param("TLSCA").toLocal8Bit();
    ep.tlsCert = param("TLSCert").toLocal8Bit();
    ep.tlsKey = param("TLSKey").toLocal8Bit();
    ep.tls = params().boolValue(QStringLiteral("TLS"), false);
    ep.tlsVerify = params().boolValue(QStringLiteral("TLSVerifyServerCert"), false);
    applyTls(m, ep.tlsCa, ep.tlsCert, ep.tlsKey, ep.tls, ep.tlsVerify);
    const QByteArray database = param("Database").toUtf8();
    // Empty values are passed as null, so the client applies its own defaults.
    auto orNull = [](const QByteArray& b) {
        return b.isEmpty() ? nullptr : b.constData();
    };

    // CLIENT_MULTI_STATEMENTS lets one text hold several statements. CLIENT_FOUND_ROWS makes
    // UPDATE report matched rows rather than changed rows.
    if (!mysql_real_connect(m, orNull(ep.host), orNull(ep.user), ep.password.constData(),
                            orNull(database), ep.port, orNull(ep.socket),
                            CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS | CLIENT_FOUND_ROWS)) {
        // The error text, code and state are copied before mysql_close frees the handle that holds
        // them.
        const QString text = QString::fromUtf8(mysql_error(m));
        const int code = int(mysql_errno(m));
        const QString state = QString::fromLatin1(mysql_sqlstate(m));
        mysql_close(m);
        return makeError(text, code, state);
    }
    m_serverVersion = versionText(mysql_get_server_version(m));
    // The thread id is what KILL QUERY names.
    ep.threadId = mysql_thread_id(m);
    my_socket fd = -1;
    // The socket is kept so cutConnection() can shut it down; keep-alive is set only on a valid
    // descriptor.
    if (mariadb_get_infov(m, MARIADB_CONNECTION_SOCKET, &fd) == 0) {
        ep.fd = int(fd);
        if (ep.fd >= 0)
            enableKeepAlive(ep.fd);
    }
    // How string literals are quoted depends on whether the server treats backslash as an escape,
    // so the dialect follows the server's status flag.
    m_dialect.setNoBackslashEscapes(m->server_status & SERVER_STATUS_NO_BACKSLASH_ESCAPES);
    {
        // The endpoint is written under the same mutex that killRunningQuery() and cutConnection()
        // lock to read it.
        std::lock_guard lock(m_endpointMutex);
        m_endpoint = ep;
    }
    // m_mysql is set last, so a failed open leaves the connection without a handle.
    m_mysql = m;
    return {};
}

void MySqlConnection::doClose()
{
    {
        std::lock_guard lock(m_endpointMutex);
        // Clearing the thread id and the socket first makes a late kill callback return without
        // killing or shutting anything.
        m_endpoint.threadId = 0;
        m_endpoint.fd = -1;
    }
    if (m_mysql)
        mysql_close(m_mysql);
    m_mysql = nullptr;
}

void MySqlConnection::cancel()
{
    // Only a running command is stopped; a cancel between commands does nothing.
    if (m_executing)
        m_killTimer.requestStop();
}

void MySqlConnection::killRunningQuery()
{
    // The endpoint is copied under the lock, and the lock is released before the slow network
    // work.
    Endpoint ep;
    {
        std::lock_guard lock(m_endpointMutex);
        ep = m_endpoint;
    }
    if (ep.threadId == 0)
        return;
    // KILL QUERY is sent from a separate session, since this one is waiting on the statement. It
    // uses the same host, user and TLS settings, with short connect and read timeouts.
    MYSQL* k = mysql_init(nullptr);
    if (!k)
        return;
    unsigned int timeout = kKillConnectTimeout;
    mysql_optionsv(k, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_optionsv(k, MYSQL_OPT_READ_TIMEOUT, &timeout);
    applyTls(k, ep.tlsCa, ep.tlsCert, ep.tlsKey, ep.tls, ep.tlsVerify);
    auto orNull = [](const QByteArray& b) {
        return b.isEmpty() ? nullptr : b.constData();
    };
    if (mysql_real_connect(k, orNull(ep.host), orNull(ep.user), ep.password.constData(), nullptr,
                           ep.port, orNull(ep.socket), 0)) {
        // KILL QUERY ends only the running statement; the session itself stays open.
        const QByteArray sql = "KILL QUERY " + QByteArray::number(qulonglong(ep.threadId));
        mysql_real_query(k, sql.constData(), sql.size());
    }
    // The side connection is closed whether or not the connect or the kill worked; failures here
    // are not reported.
    mysql_close(k);
}

void MySqlConnection::cutConnection()
{
    // Runs only while a command is executing, so the socket is still this connection's.
    std::lock_guard lock(m_endpointMutex);
    // shutdown() wakes the read that is waiting on this socket with an error, without closing the
    // descriptor the client still owns.
    if (m_endpoint.fd >= 0)
        ::shutdown(m_endpoint.fd, SHUT_RDWR);
}

// ---------------------------------------------------------------------------------------------
// executing

bool MySqlConnection::streamResult(MYSQL_RES* res, ResultSink& sink, bool discard)
{
    // Rows come from mysql_use_result and are read as they arrive. Every row must be fetched
    // before the next result, which is why a discarding pass still loops over them.
    const unsigned int cols = mysql_num_fields(res);
    const MYSQL_FIELD* columns = mysql_fetch_fields(res);
    MemTablePtr table;
    // One reader kind per column decides how each row's text is parsed into the table.
    std::vector<TextValueReader::Kind> readers(cols);
    if (!discard) {
        FieldDefs fields;
        fields.reserve(int(cols));
        QString firstTable;
        bool joined = false;
        for (unsigned int i = 0; i < cols; ++i) {
            const MYSQL_FIELD& c = columns[i];
            FieldDef f;
            f.name = decode(c.name, qsizetype(c.name_length));
            MySqlTypeMap::describe(c, f);
            readers[i] = MySqlTypeMap::readerOf(c, f);
            f.nullable = !(c.flags & NOT_NULL_FLAG);
            f.inPrimaryKey = c.flags & PRI_KEY_FLAG;
            f.autoIncrement = c.flags & AUTO_INCREMENT_FLAG;
            // Columns with an origin table and column can be traced back to their base column;
            // computed ones become read-only.
            if (c.org_table_length > 0 && c.org_name_length > 0) {
                f.baseCatalog = decode(c.db, qsizetype(c.db_length));
                f.baseTable = decode(c.org_table, qsizetype(c.org_table_length));
                f.baseColumn = decode(c.org_name, qsizetype(c.org_name_length));
                // The alias tells a table joined with itself apart.
                const QString key = f.baseCatalog + QLatin1Char('.') + f.baseTable +
                                    QLatin1Char(' ') + decode(c.table, qsizetype(c.table_length));
                // The key includes the alias, so `db.t a` and `db.t b` differ and a self-join
                // counts as joined.
                if (firstTable.isEmpty())
                    firstTable = key;
                else if (key != firstTable)
                    joined = true;
            } else {
                f.readOnly = true;
            }
            fields << f;
        }
        // Columns from more than one table cannot be updated through this result.
        if (joined)
            for (FieldDef& f : fields)
                f.readOnly = true;
        // The sink supplies the table the rows go into.
        table = sink.beginResultSet(fields);
    }

    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        // When discarding, rows are still fetched and then dropped, so the protocol stays in step.
        if (discard)
            continue;
        const unsigned long* lengths = mysql_fetch_lengths(res);
        MemTable& t = *table;
        t.beginRow();
        for (unsigned int i = 0; i < cols; ++i) {
            if (!row[i])
                t.addNull();
            else if (!m_utf8 && readers[i] == TextValueReader::Kind::Text)
                t.addText(decode(row[i], qsizetype(lengths[i])));
            else
                TextValueReader::append(t, readers[i], row[i], qsizetype(lengths[i]));
        }
        t.endRow();
        // The sink can refuse rows or ask to stop. Either one switches to discarding and asks the
        // kill timer to stop the statement.
        if (!sink.rowsFetched(t) || sink.shouldStop()) {
            // Rows already under way are read and dropped; the server stops at the kill.
            discard = true;
            m_killTimer.requestStop();
        }
    }
    if (table)
        sink.endResultSet(table);
    // mysql_fetch_row returns null both at the end and on error, so the error number tells the two
    // apart.
    return mysql_errno(m_mysql) == 0;
}

void MySqlConnection::reportWarnings(ResultSink& sink, const QList<unsigned int>& counts)
{
    // Every statement but the last gets only a count; SHOW WARNINGS lists only the last
    // statement's warnings. For example, counts {0, 2, 1} give "Statement 2 gave 2 warning(s)",
    // then the third statement's warnings in detail.
    for (int i = 0; i + 1 < counts.size(); ++i)
        if (counts[i] > 0)
            sink.serverMessage(
                QStringLiteral("Statement %1 gave %2 warning(s)").arg(i + 1).arg(counts[i]));
    if (counts.isEmpty() || counts.last() == 0)
        return;
    // Warnings that cannot be read are left out; the statements themselves succeeded.
    (void)queryRows(QStringLiteral("SHOW WARNINGS"), {}, [&](const QStringList& row) {
        // Each SHOW WARNINGS row is joined as level, code and message.
        if (row.size() >= 3)
            sink.serverMessage(row[0] + QLatin1Char(' ') + row[1] + QStringLiteral(": ") + row[2]);
    });
}

Result<> MySqlConnection::doExecute(const QString& sql, const QVariantList* params, ResultSink& sink)
{
    if (!m_mysql)
        return makeError(QStringLiteral("Connection is not open"), 0, {}, Error::NotConnected);
    // With parameters, the placeholders are replaced by encoded and escaped literals; without
    // them, the text is only encoded.
    const QByteArray text = params
                                ? MySqlPlaceholders::substitute(
                                      sql, *params, [this](const QString& s) { return encode(s); },
                                      [this](const QByteArray& b) { return escape(b); })
                                : encode(sql);

    // m_executing makes cancel() take effect, and the timer counts commandTimeout() from this
    // point.
    m_executing = true;
    m_killTimer.start(commandTimeout());
    Result<> first;
    QList<unsigned int> warnings;
    if (mysql_real_query(m_mysql, text.constData(), text.size()) != 0) {
        first = lastError();
    } else {
        for (;;) {
            // Once a stop was requested, the remaining result sets are drained without reaching
            // the sink.
            const bool discard = m_killTimer.stopRequested();
            if (MYSQL_RES* res = mysql_use_result(m_mysql)) {
                const bool ok = streamResult(res, sink, discard);
                if (!ok) {
                    first = lastError();
                    mysql_free_result(res);
                    break;
                }
                mysql_free_result(res);
            } else if (mysql_field_count(m_mysql) == 0) {
                if (!discard)
                    sink.statementDone(qint64(mysql_affected_rows(m_mysql)));
            } else {
                first = lastError();
                break;
            }
            // One warning count per statement, in order, for reportWarnings().
            warnings << mysql_warning_count(m_mysql);
            // mysql_next_result returns -1 when no results are left, 0 when another is ready, and
            // a positive value on an error in a later statement.
            const int next = mysql_next_result(m_mysql);
            if (next < 0)
                break;
            if (next > 0) {
                first = lastError();
                break;
            }
        }
    }
    // The timer is finished before its flags are read, so they no longer change.
    m_killTimer.finish();
    m_executing = false;

    // Whether the connection was lost is judged now, while mysql_errno still holds this command's
    // error.
    const bool lost = !first.ok() && connectionLost();
    const bool stopped = m_killTimer.stopRequested();
    bool interrupted = stopped;
    if (!first.ok())
        for (unsigned int code : kInterruptedCodes)
            if (first.error().nativeCode == int(code))
                interrupted = true;
    // A server interrupt code, or a stop request, becomes a Cancelled error. For example, a kill
    // after a 30 s timeout gives "Command timed out after 30 s" with the server code kept. A
    // max_execution_time interrupt without any stop request keeps the server's own message.
    if (interrupted && (!first.ok() || stopped)) {
        const int code = first.error().nativeCode;
        first =
            m_killTimer.timedOut()
                ? makeError(QStringLiteral("Command timed out after %1 s").arg(commandTimeout()),
                            code, {}, Error::Cancelled)
            : stopped ? makeError(QStringLiteral("Command cancelled"), code, {}, Error::Cancelled)
                      : makeError(first.error().message, code, first.error().sqlState, Error::Cancelled);
    }
    // When the server did not answer the kill within the grace time, the session is closed and
    // this error replaces any other; graceMs is shown in whole seconds, e.g. 5000 ms as 5.
    if (m_killTimer.aborted()) {
        close();
        return makeError(QStringLiteral("The server did not answer the cancel request within %1 s; "
                                        "the connection was closed")
                             .arg(m_killTimer.graceMs() / 1000),
                         first.error().nativeCode, {}, Error::Cancelled);
    }
    // The message says the connection was lost, and the session is closed.
    if (lost) {
        first.error().message += QStringLiteral("\nThe connection to the server was lost");
        close();
        return first;
    }
    // Warnings are reported only when every statement succeeded.
    if (first.ok())
        reportWarnings(sink, warnings);
    // Refreshed after every command, because a SET of sql_mode can turn NO_BACKSLASH_ESCAPES on or
    // off.
    m_dialect.setNoBackslashEscapes(m_mysql->server_status & SERVER_STATUS_NO_BACKSLASH_ESCAPES);
    return first;
}

Result<> MySqlConnection::queryRows(const QString& sql, const QStringList& params,
                                 const std::function<void(const QStringList&)>& onRow)
{
    if (!m_mysql)
        return makeError(QStringLiteral("Connection is not open"), 0, {}, Error::NotConnected);
    // String parameters go through the same placeholder substitution as doExecute(). Rows are
    // buffered with mysql_store_result and handed to onRow as decoded strings, with NULL as an
    // empty string.
    QVariantList values;
    for (const QString& p : params)
        values << p;
    const QByteArray text = MySqlPlaceholders::substitute(
        sql, values, [this](const QString& s) { return encode(s); },
        [this](const QByteArray& b) { return escape(b); });
    m_executing = true;
    m_killTimer.start(commandTimeout());
    Result<> e;
    if (mysql_real_query(m_mysql, text.constData(), text.size()) != 0) {
        e = lastError();
    } else {
        // Every result set is consumed even after an error, so the session is ready for the next
        // command.
        do {
            if (MYSQL_RES* res = mysql_store_result(m_mysql)) {
                const unsigned int cols = mysql_num_fields(res);
                while (MYSQL_ROW row = mysql_fetch_row(res)) {
                    const unsigned long* lengths = mysql_fetch_lengths(res);
                    QStringList values;
                    for (unsigned int i = 0; i < cols; ++i)
                        values << (row[i] ? decode(row[i], qsizetype(lengths[i])) : QString());
                    // After the first error, rows are still fetched but no longer passed on.
                    if (e.ok())
                        onRow(values);
                }
                mysql_free_result(res);
            } else if (mysql_field_count(m_mysql) != 0 && e.ok()) {
                e = lastError();
            }
        } while (mysql_next_result(m_mysql) == 0);
        // The loop also ends on an error in a later statement; the error number catches that case.
        if (e.ok() && mysql_errno(m_mysql))
            e = lastError();
    }
    m_killTimer.finish();
    m_executing = false;
    // Only a failed query is relabelled; a query that finished despite a stop keeps its result.
    if (!e.ok() && (m_killTimer.stopRequested() || m_killTimer.aborted()))
        e = makeError(m_killTimer.timedOut()
                          ? QStringLiteral("Command timed out after %1 s").arg(commandTimeout())
                          : QStringLiteral("Command cancelled"),
                      e.error().nativeCode, {}, Error::Cancelled);
    if ((!e.ok() && connectionLost()) || m_killTimer.aborted())
        close();
    return e;
}

bool MySqlConnection::sessionInTransaction()
{
    // Either the connection's own flag or the server's status flag counts, so a transaction begun
    // in the user's own SQL is also seen.
    return m_inTransaction || (m_mysql && (m_mysql->server_status & SERVER_STATUS_IN_TRANS));
}

bool MySqlConnection::tableRollsBack(const QString& catalog, const QString& schema, const QString& name)
{
    // The database can arrive as the schema or as the catalog; the current database is the
    // fallback.
    const QString database = !schema.isEmpty() ? schema : !catalog.isEmpty() ? catalog : currentCatalog();
    // Starts as true, so a table that is not found, or a lookup that fails, is treated as one that
    // rolls back.
    bool rollsBack = true;
    (void)queryRows(QStringLiteral("SELECT e.TRANSACTIONS FROM information_schema.TABLES t "
                                   "JOIN information_schema.ENGINES e ON e.ENGINE = t.ENGINE "
                                   "WHERE t.TABLE_SCHEMA = ? AND t.TABLE_NAME = ?"),
                    {database, name}, [&](const QStringList& row) {
                        // Only an engine reporting NO counts as not rolling back; YES, or NULL
                        // read as an empty string, leaves it true.
                        rollsBack = row.value(0).compare(QLatin1String("NO"), Qt::CaseInsensitive) != 0;
                    });
    return rollsBack;
}

Result<MemTablePtr> MySqlConnection::metadata(const MetaRequest& request)
{
    // MySqlMetadata runs its queries through this connection.
    MySqlMetadata reader(*this);
    return reader.read(request);
}

} // namespace db
