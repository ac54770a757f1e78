/*
 * Connects to a Firebird or InterBase server through its client library's C API and runs SQL on
 * it. doOpen() picks a text codec from the character set, builds a parameter block, attaches to or
 * creates the database and reads the server's version; doClose() rolls back and detaches. A
 * statement runs in the caller's transaction when startTransaction() or SET TRANSACTION opened
 * one, and otherwise in a transaction of its own begun by beginWork() and ended by finishWork().
 * doExecute(), query() and doInsertRows() arm the watchdog around their work; a cancel or timeout
 * makes it interrupt the server, and the connection is closed when the server does not answer.
 * m_dbMutex guards the database handle shared with interrupt().
 */
#include "FbConnection.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cstring>

#include <ibase.h>

#include "FbMetadata.h"
#include "FbStatement.h"
#include "FbStatementSplitter.h"
#include "text/TextCodec.h"

namespace db {

namespace {

// Seconds; used when neither loginTimeout() nor the LoginTimeout parameter is positive.
constexpr int kDefaultLoginTimeout = 15;

// Qt's name of a Firebird character set; empty for UTF-8.
QByteArray codecName(const QString& fbName)
{
    // UTF8, UNICODE_FSS, NONE and an empty name all read text as UTF-8. "WIN1251" gives
    // "windows-1251" (only 7-character WIN names), "ISO8859_1" gives "ISO-8859-1", "DOS866" gives
    // "IBM866"; any other name is passed on upper-cased for Qt to accept or refuse.
    const QString n = fbName.trimmed().toUpper();
    if (n.isEmpty() || n == QLatin1String("UTF8") || n == QLatin1String("UNICODE_FSS") ||
        n == QLatin1String("NONE"))
        return {};
    if (n.startsWith(QLatin1String("WIN")) && n.size() == 7)
        return QByteArray("windows-") + n.mid(3).toLatin1();
    if (n.startsWith(QLatin1String("ISO8859_")))
        return QByteArray("ISO-8859-") + n.mid(8).toLatin1();
    if (n.startsWith(QLatin1String("DOS")))
        return QByteArray("IBM") + n.mid(3).toLatin1();
    if (n == QLatin1String("KOI8R"))
        return "KOI8-R";
    if (n == QLatin1String("KOI8U"))
        return "KOI8-U";
    if (n == QLatin1String("ASCII"))
        return "US-ASCII";
    return n.toLatin1();
}

// The first dotted number in a version text, e.g. "XX-V1.2.3" gives "1.2.3"; a text without one is
// returned whole.
QString versionPart(const QString& text)
{
    static const QRegularExpression dotted(QStringLiteral("\\d+(\\.\\d+)+"));
    const QRegularExpressionMatch m = dotted.match(text);
    return m.hasMatch() ? m.captured(0) : text;
}

// A database parameter block.
class Dpb {
public:
    // The block opens with its version byte; each item then follows as a code, a length byte and
    // the value.
    Dpb() { m_bytes.push_back(char(isc_dpb_version1)); }
    void add(char code, const QByteArray& value)
    {
        m_bytes.push_back(code);
        // The length is one byte, so a text longer than 255 bytes is cut to its first 255.
        m_bytes.push_back(char(std::min<qsizetype>(value.size(), 255)));
        m_bytes.insert(m_bytes.end(), value.constData(), value.constData() + std::min<qsizetype>(value.size(), 255));
    }
    void add(char code, int value)
    {
        m_bytes.push_back(code);
        m_bytes.push_back(4);
        // Four bytes, least significant first; e.g. 300 gives 2C 01 00 00.
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(char((unsigned(value) >> (8 * i)) & 0xff));
    }
    const char* data() const { return m_bytes.data(); }
    // The client API takes the block's length as a short.
    short size() const { return short(m_bytes.size()); }

private:
    std::vector<char> m_bytes;
};

QString withoutLeadingComments(const QString& sql)
{
    static const QRegularExpression lead(QStringLiteral("^(\\s+|--[^\\n]*\\n?|/\\*.*?\\*/)*"),
                                         QRegularExpression::DotMatchesEverythingOption);
    QString s = sql;
    s.remove(lead);
    return s;
}

} // namespace

// The driver id "FB" selects the Firebird dialect and any other id InterBase. The watchdog's first
// callback raises a cancel on the running operation, its second aborts it.
FbConnection::FbConnection(ConnectionParams params, QString driverId)
    : Connection(std::move(driverId), std::move(params)),
      m_dialect(this->driverId() == QLatin1String("FB") ? FbDialect::Variant::Firebird
                                                        : FbDialect::Variant::InterBase),
      m_watchdog([this] { interrupt(false); }, [this] { interrupt(true); })
{}

FbConnection::~FbConnection()
{
    close();
}

QString FbConnection::clientVersion() const
{
    // The text reads like "LI-V6.3.11.33637 Firebird 3.0": its dotted number starts with the
    // old compatibility version; the product's own major and minor follow its name.
    char buf[256] = {0};
    isc_get_client_version(buf);
    const QString text = QString::fromLatin1(buf);
    const QString dotted = versionPart(text);
    static const QRegularExpression product(QStringLiteral("Firebird (\\d+)\\.(\\d+)"));
    const QRegularExpressionMatch m = product.match(text);
    const QStringList parts = dotted.split(QLatin1Char('.'));
    // Without "Firebird x.y" in the text, or with fewer than four dotted parts, the dotted number
    // is returned as it is; otherwise the example above gives "3.0.11.33637".
    if (!m.hasMatch() || parts.size() < 4)
        return dotted;
    return QStringLiteral("%1.%2.%3.%4").arg(m.captured(1), m.captured(2), parts[2], parts[3]);
}

QString FbConnection::currentCatalog() const
{
    return params().value(QStringLiteral("Database"));
}

// m_utf8 and the codecs are set in doOpen(), so text is encoded for the attachment's character set
// only once it is open.
QByteArray FbConnection::encode(const QString& text) const
{
    return m_utf8 ? text::encodeUtf8Escaped(text) : text::encodeEscaped(m_encoder, text);
}

QString FbConnection::decode(const char* data, qsizetype length) const
{
    // A negative length means data ends at a NUL byte.
    if (length < 0)
        length = qsizetype(qstrlen(data));
    return m_utf8 ? QString::fromUtf8(data, length) : QString(m_decoder.decode(QByteArrayView(data, length)));
}

void FbConnection::appendText(MemTable& table, const char* data, qsizetype length) const
{
    // UTF-8 bytes go into the table as they come; any other character set is decoded to a QString
    // first.
    if (m_utf8)
        table.addText(data, length);
    else
        table.addText(decode(data, length));
}

Error FbConnection::statusError(const void* statusVector, const QString& what) const
{
    const auto* status = static_cast<const ISC_STATUS*>(statusVector);
    // The vector is read only when it holds an error (status[0] == 1 and a nonzero code);
    // otherwise the error carries only what.
    if (!status || status[0] != 1 || status[1] == 0)
        return makeError(what);
    QStringList lines;
    char buf[1024];
    const ISC_STATUS* p = status;
    // fb_interpret moves p through the vector and gives one message per call.
    while (fb_interpret(buf, sizeof buf, &p))
        lines << QString::fromUtf8(buf);
    char state[6] = {0};
    fb_sqlstate(state, status);
    // A cancel on the server's side (isc_cancelled) is marked with the Error::Cancelled layer; any
    // other failure has layer 0.
    const int layer = status[1] == isc_cancelled ? int(Error::Cancelled) : 0;
    return makeError(lines.isEmpty() ? what : lines.join(QLatin1Char('\n')), int(status[1]),
                     QString::fromLatin1(state), layer);
}

// ---------------------------------------------------------------------------------------------
// open, close, cancel

Result<> FbConnection::doOpen()
{
    // Each parameter is trimmed; CharacterSet defaults to UTF8 and User_Name to SYSDBA.
    auto param = [&](const char* name) {
        return params().value(QLatin1String(name)).trimmed();
    };
    const QString charset = param("CharacterSet").isEmpty() ? QStringLiteral("UTF8") : param("CharacterSet");
    const QByteArray codec = codecName(charset);
    // m_utf8 chooses the text path of encode(), decode() and appendText(); codecs are built only
    // for other sets, and one Qt does not know fails before any connection is tried.
    m_utf8 = codec.isEmpty();
    if (!m_utf8) {
        m_decoder = QStringDecoder(codec.constData());
        m_encoder = QStringEncoder(codec.constData());
        if (!m_decoder.isValid() || !m_encoder.isValid())
            return makeError(QStringLiteral("Character set \"%1\" is not supported").arg(charset));
    }

    const QString database = param("Database");
    if (database.isEmpty())
        return makeError(QStringLiteral("The connection names no database (Database)"));
    const QString server = param("Server");
    const QString protocol = param("Protocol").toLower();
    // No server, or protocol "local", attaches by file path; otherwise the target is
    // "server[/port]:database", e.g. "host/3050:/data/x.fdb".
    const bool local = server.isEmpty() || protocol == QLatin1String("local");
    QString target = database;
    if (!local) {
        const QString port = param("Port");
        target = server + (port.isEmpty() ? QString() : QLatin1Char('/') + port) + QLatin1Char(':') + database;
    }
    const QByteArray name = target.toLocal8Bit();

    // The timeout falls back from loginTimeout() to the LoginTimeout parameter to 15 s, and goes
    // into the block only for a remote connection.
    int timeout = loginTimeout();
    if (timeout <= 0)
        timeout = params().intValue(QStringLiteral("LoginTimeout"), kDefaultLoginTimeout);
    if (timeout <= 0)
        timeout = kDefaultLoginTimeout;
    const QString user = param("User_Name").isEmpty() ? QStringLiteral("SYSDBA") : param("User_Name");
    Dpb dpb;
    dpb.add(isc_dpb_user_name, user.toUtf8());
    dpb.add(isc_dpb_password, params().value(QStringLiteral("Password")).toUtf8());
    // The character set is sent as the attachment's lc_ctype, and SQL dialect 3 (SQL_DIALECT_V6)
    // is always asked for.
    dpb.add(isc_dpb_lc_ctype, charset.toLatin1());
    dpb.add(isc_dpb_sql_dialect, SQL_DIALECT_V6);
    if (!local)
        dpb.add(isc_dpb_connect_timeout, timeout);
    if (!param("RoleName").isEmpty())
        dpb.add(isc_dpb_sql_role_name, param("RoleName").toUtf8());

    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    const bool create = params().boolValue(QStringLiteral("CreateDatabase"), false);
    // A database is created only when asked for, local and not yet existing; with CreateDatabase
    // on an existing file it is simply attached.
    if (create && local && !QFileInfo::exists(database)) {
        // Creation adds the database's default character set, a page size only when PageSize is
        // positive, and forced writes off only when ForcedWrites is false.
        Dpb cdpb = dpb;
        cdpb.add(isc_dpb_set_db_charset, charset.toLatin1());
        if (params().intValue(QStringLiteral("PageSize"), 0) > 0)
            cdpb.add(isc_dpb_page_size, params().intValue(QStringLiteral("PageSize"), 0));
        if (!params().boolValue(QStringLiteral("ForcedWrites"), true))
            cdpb.add(isc_dpb_force_write, 0);
        if (isc_create_database(status, 0, name.constData(), &db, cdpb.size(), cdpb.data(), 0))
            return statusError(status, QStringLiteral("The database could not be created"));
    } else if (isc_attach_database(status, 0, name.constData(), &db, dpb.size(), dpb.data())) {
        return statusError(status, QStringLiteral("Could not attach the database"));
    }

    // The server's version: Firebird's own item, InterBase's as the fallback.
    for (char item : {char(isc_info_firebird_version), char(isc_info_isc_version)}) {
        char items[] = {item, char(isc_info_end)};
        char buf[256] = {0};
        if (isc_database_info(status, &db, sizeof items, items, sizeof buf, buf) == 0 && buf[0] == item) {
            // item, length (2 bytes), count (1 byte), then length-prefixed texts
            const int length = (unsigned char)buf[4];
            // Only the first text of the reply is read, capped so it cannot run past the buffer.
            m_serverVersion = versionPart(QString::fromLatin1(buf + 5, std::min(length, int(sizeof buf) - 5)));
            break;
        }
    }
    // The handle is published under m_dbMutex because interrupt() and clearPendingCancel() read it
    // under the same lock.
    std::lock_guard lock(m_dbMutex);
    m_db = db;
    m_tr = 0;
    return {};
}

void FbConnection::doClose()
{
    ISC_STATUS_ARRAY status;
    // An open transaction is rolled back before detaching. The handle is taken out under the lock
    // and detached outside it, so an interrupt() arriving meanwhile sees 0 and does nothing.
    if (m_tr)
        isc_rollback_transaction(status, &m_tr);
    m_tr = 0;
    m_ownTransaction = false;
    isc_db_handle db;
    {
        std::lock_guard lock(m_dbMutex);
        db = m_db;
        m_db = 0;
    }
    if (db)
        isc_detach_database(status, &db);
}

// Called by the watchdog: abort false raises a cancel on the running operation, true aborts it. It
// works on a copy of the handle read under the lock, and does nothing once the connection is
// closed.
void FbConnection::interrupt(bool abort)
{
    std::lock_guard lock(m_dbMutex);
    if (!m_db)
        return;
    ISC_STATUS_ARRAY status;
    isc_db_handle db = m_db;
    fb_cancel_operation(status, &db, abort ? fb_cancel_abort : fb_cancel_raise);
}

// A cancel that reached the server after the statement had ended stays pending on the attachment
// and would cancel the next statement; disabling and enabling cancels drops it.
void FbConnection::clearPendingCancel()
{
    // Takes the same lock as interrupt(), so the two cannot overlap.
    std::lock_guard lock(m_dbMutex);
    if (!m_db)
        return;
    ISC_STATUS_ARRAY status;
    isc_db_handle db = m_db;
    fb_cancel_operation(status, &db, fb_cancel_disable);
    fb_cancel_operation(status, &db, fb_cancel_enable);
}

void FbConnection::cancel()
{
    // Does nothing unless a command runs; the stop request is what the statement loops and fetch
    // callbacks below check.
    if (m_executing)
        m_watchdog.requestStop();
}

// Replaces the outcome with a cancel error, keeping the native code and SQLSTATE when the outcome
// was an error; the text tells an abort (grace in whole seconds), a timeout and a plain cancel
// apart.
Error FbConnection::stoppedError(const Result<>& outcome) const
{
    const Error cause = outcome.ok() ? Error{} : outcome.error();
    if (m_watchdog.aborted())
        return makeError(QStringLiteral("The server did not answer the cancel request within %1 s; "
                                        "the connection was closed")
                             .arg(m_watchdog.graceMs() / 1000),
                         cause.nativeCode, cause.sqlState, Error::Cancelled);
    return makeError(m_watchdog.timedOut() ? QStringLiteral("Command timed out after %1 s").arg(commandTimeout())
                                           : QStringLiteral("Command cancelled"),
                     cause.nativeCode, cause.sqlState, Error::Cancelled);
}

// ---------------------------------------------------------------------------------------------
// transactions

Result<> FbConnection::startTransactionHandle()
{
    // Read committed with record versions, writable, waiting on locks, on the one database handle.
    static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                               isc_tpb_rec_version, isc_tpb_wait};
    ISC_STATUS_ARRAY status;
    m_tr = 0;
    if (isc_start_transaction(status, &m_tr, 1, &m_db, sizeof tpb, tpb))
        return statusError(status, QStringLiteral("A transaction could not be started"));
    return {};
}

// Without a handle this does nothing. A retaining commit or rollback keeps m_tr valid, so it is
// cleared only when not retaining.
Result<> FbConnection::endTransaction(bool commitIt, bool retaining)
{
    if (!m_tr)
        return {};
    ISC_STATUS_ARRAY status;
    ISC_STATUS rc;
    if (commitIt)
        rc = retaining ? isc_commit_retaining(status, &m_tr) : isc_commit_transaction(status, &m_tr);
    else
        rc = retaining ? isc_rollback_retaining(status, &m_tr) : isc_rollback_transaction(status, &m_tr);
    if (rc)
        return statusError(status, commitIt ? QStringLiteral("The commit failed")
                                            : QStringLiteral("The rollback failed"));
    if (!retaining)
        m_tr = 0;
    return {};
}

// Inside the caller's transaction, or with a handle already open, nothing is started; otherwise
// the new transaction is marked as owned so finishWork() ends it.
Result<> FbConnection::beginWork()
{
    if (m_inTransaction || m_tr)
        return {};
    if (auto e = startTransactionHandle(); !e.ok())
        return e;
    m_ownTransaction = true;
    return {};
}

Result<> FbConnection::finishWork(bool ok)
{
    // Only a transaction beginWork() started is ended here. A failed commit is followed by a
    // rollback, which clears the handle, while the commit's error is what is returned.
    if (!m_ownTransaction)
        return {};
    m_ownTransaction = false;
    Result<> e = endTransaction(ok);
    if (!e.ok() && ok)
        (void)endTransaction(false); // the commit's error is the one to report
    return e;
}

// m_inTransaction makes beginWork() and finishWork() leave the caller's transaction alone until
// commit() or rollback().
Result<> FbConnection::startTransaction()
{
    if (!m_db)
        return makeError(QStringLiteral("Connection is not open"), 0, {}, Error::NotConnected);
    if (m_inTransaction)
        return makeError(QStringLiteral("A transaction is already active"));
    if (auto e = startTransactionHandle(); !e.ok())
        return e;
    m_inTransaction = true;
    return {};
}

Result<> FbConnection::commit()
{
    if (!m_db)
        return makeError(QStringLiteral("Connection is not open"), 0, {}, Error::NotConnected);
    if (auto e = endTransaction(true); !e.ok())
        return e; // still in the transaction: the caller may roll back
    m_inTransaction = false;
    return {};
}

Result<> FbConnection::rollback()
{
    if (!m_db)
        return makeError(QStringLiteral("Connection is not open"), 0, {}, Error::NotConnected);
    // The handle and the flag are cleared even when the rollback fails, so the connection never
    // stays in a transaction it cannot end.
    const Result<> e = endTransaction(false);
    m_tr = 0;
    m_inTransaction = false;
    return e;
}

// ---------------------------------------------------------------------------------------------
// executing

Result<> FbConnection::runStatement(const QString& sql, const QVariantList* params, ResultSink& sink)
{
    // SET TRANSACTION runs at once with a zero handle, which the call fills with the new
    // transaction; from then on it counts as the caller's transaction.
    static const QRegularExpression setTransaction(QStringLiteral("^SET\\s+TRANSACTION\\b"),
                                                   QRegularExpression::CaseInsensitiveOption);
    if (setTransaction.match(withoutLeadingComments(sql)).hasMatch()) {
        if (m_inTransaction)
            return makeError(QStringLiteral("A transaction is already active; commit or roll it back first"));
        ISC_STATUS_ARRAY status;
        m_tr = 0;
        const QByteArray text = encode(sql);
        if (isc_dsql_execute_immediate(status, &m_db, &m_tr, 0, text.constData(), SQL_DIALECT_V6, nullptr))
            return statusError(status, QStringLiteral("The transaction could not be started"));
        m_inTransaction = true;
        sink.statementDone(0);
        return {};
    }

    // Every other statement runs in the open transaction or in one of its own.
    if (auto e = beginWork(); !e.ok())
        return e;
    int type = 0;
    Result<> e;
    {
        FbStatement st(*this);
        e = st.prepare(sql);
        // The type is read after preparing; COMMIT and ROLLBACK are not executed as statements but
        // handled below on the transaction handle.
        type = st.type();
        if (e.ok() && type != isc_info_sql_stmt_commit && type != isc_info_sql_stmt_rollback) {
            if (params)
                e = st.bind(*params);
            if (e.ok())
                e = st.execute();
            if (e.ok() && st.returnsRows()) {
                MemTablePtr table = sink.beginResultSet(st.fields());
                // The callback returns true to stop: on a stop already requested, or when the sink
                // refuses more rows or asks to stop, which also requests a stop so doExecute()
                // reports a cancel.
                e = st.fetchAll(*table, [&] {
                    if (m_watchdog.stopRequested())
                        return true;
                    if (!sink.rowsFetched(*table) || sink.shouldStop()) {
                        m_watchdog.requestStop();
                        return true;
                    }
                    return false;
                });
                // Called even when fetching failed, so the sink always gets back the table it
                // began.
                sink.endResultSet(table);
            } else if (e.ok()) {
                sink.statementDone(st.rowsAffected());
            }
        }
    }
    if (e.ok() && (type == isc_info_sql_stmt_commit || type == isc_info_sql_stmt_rollback)) {
        // COMMIT and ROLLBACK end the open transaction (RETAIN keeps it going).
        const bool commitIt = type == isc_info_sql_stmt_commit;
        static const QRegularExpression retain(QStringLiteral("\\bRETAIN\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
        // Inside an owned transaction the statement ends it through finishWork(); otherwise RETAIN
        // in the text decides, e.g. "COMMIT RETAIN" keeps both m_tr and m_inTransaction.
        if (m_ownTransaction) {
            e = finishWork(commitIt);
        } else {
            const bool retaining = retain.match(sql).hasMatch();
            e = endTransaction(commitIt, retaining);
            if (e.ok() && !retaining)
                m_inTransaction = false;
        }
        if (e.ok())
            sink.statementDone(0);
        return e;
    }
    // The statement's own error wins over an error from ending the transaction.
    const Result<> end = finishWork(e.ok());
    return !e.ok() ? e : end;
}

Result<> FbConnection::doExecute(const QString& sql, const QVariantList* params, ResultSink& sink)
{
    if (!m_db)
        return makeError(QStringLiteral("Connection is not open"), 0, {}, Error::NotConnected);
    // With parameters the text is one statement; otherwise it is split and run in order, stopping
    // at the first error or stop request.
    const QStringList statements = params ? QStringList{sql} : FbStatementSplitter::split(sql);
    m_executing = true;
    m_watchdog.start(commandTimeout());
    Result<> first;
    for (const QString& s : statements) {
        if (m_watchdog.stopRequested())
            break;
        first = runStatement(s, params, sink);
        if (!first.ok())
            break;
    }
    // A stop turns the outcome into a cancel error; an abort closes the connection, while a plain
    // stop clears a cancel that may still be pending on the server.
    m_watchdog.finish();
    m_executing = false;
    const bool stopped = m_watchdog.stopRequested();
    const bool aborted = m_watchdog.aborted();
    if (stopped)
        first = stoppedError(first);
    if (aborted)
        close();
    else if (stopped)
        clearPendingCancel();
    return first;
}

// Runs one parameterised statement into a fresh table in *rows (reset to null first), stopping
// only on the watchdog; the end of the owned transaction is reported only when the statement
// itself succeeded.
Result<> FbConnection::query(const QString& sql, const QVariantList& params, MemTablePtr* rows)
{
    rows->reset();
    if (!m_db)
        return makeError(QStringLiteral("Connection is not open"), 0, {}, Error::NotConnected);
    m_executing = true;
    m_watchdog.start(commandTimeout());
    Result<> e = beginWork();
    if (e.ok()) {
        FbStatement st(*this);
        e = st.prepare(sql);
        if (e.ok())
            e = st.bind(params);
        if (e.ok())
            e = st.execute();
        if (e.ok() && st.returnsRows()) {
            *rows = std::make_shared<MemTable>(st.fields());
            e = st.fetchAll(**rows, [&] { return m_watchdog.stopRequested(); });
            (*rows)->finishAppend();
        }
        // The cursor is closed before finishWork() ends the transaction it belongs to.
        st.closeCursor();
    }
    const Result<> end = finishWork(e.ok());
    if (e.ok())
        e = end;
    m_watchdog.finish();
    m_executing = false;
    if (m_watchdog.stopRequested())
        e = stoppedError(e);
    if (m_watchdog.aborted())
        close();
    return e;
}

// The INSERT is prepared once and executed per row, all in one transaction that the first failure
// rolls back when beginWork() started it.
Result<> FbConnection::doInsertRows(const QString& quotedTable, const QStringList& quotedColumns,
                                 const MemTable& source, const QList<int>& sourceColumns, int firstRecNo,
                                 int count)
{
    // One prepared INSERT run per row (Firebird 3 has no multi-row VALUES).
    const QString sql = singleRowInsert(quotedTable, quotedColumns);
    m_executing = true;
    m_watchdog.start(commandTimeout());
    Result<> e = beginWork();
    if (e.ok()) {
        FbStatement st(*this);
        e = st.prepare(sql);
        for (int r = 0; e.ok() && r < count; ++r) {
            if (m_watchdog.stopRequested())
                break;
            // firstRecNo + r is mapped to its stored row, and only the listed source columns are
            // bound, in their given order.
            const int row = source.storedRow(firstRecNo + r);
            QVariantList values;
            values.reserve(sourceColumns.size());
            for (int c : sourceColumns)
                values << source.value(row, c);
            e = st.bind(values);
            if (e.ok())
                e = st.execute();
        }
    }
    const Result<> end = finishWork(e.ok());
    if (e.ok())
        e = end;
    m_watchdog.finish();
    m_executing = false;
    if (m_watchdog.stopRequested())
        e = stoppedError(e);
    if (m_watchdog.aborted())
        close();
    return e;
}

// Reads through FbMetadata on this connection, without the watchdog or the transaction helpers
// above.
Result<MemTablePtr> FbConnection::metadata(const MetaRequest& request)
{
    FbMetadata reader(*this);
    return reader.read(request);
}

} // namespace db
