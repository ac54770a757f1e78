/*
 * Runs an ODBC connection. It builds the connection string from the parameters, the dialect and
 * the installed drivers, then connects on a helper thread so that a silent server cannot hold the
 * caller past the login time-out. Statements, catalog calls and row inserts each run on a fresh
 * handle opened by beginStatement and closed by endStatement. That pair keeps the current handle
 * under m_stmtMutex for interrupt() and arms the watchdog, whose stop each caller turns into a
 * cancelled or timed-out error. Diagnostics split informational records into messages and the rest
 * into one error.
 */
#include "OdbcConnection.h"

#include <QRegularExpression>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <thread>

#include <sql.h>
#include <sqlext.h>

#include "OdbcConnectionString.h"
#include "OdbcEnvironment.h"
#include "OdbcFetcher.h"
#include "AccessDialect.h"
#include "MdbToolsMetadata.h"
#include "OdbcMetadata.h"
#include "db/drivers/firebird/FbDialect.h"
#include "db/drivers/mysql/MySqlDialect.h"
#include "db/drivers/postgres/PgDialect.h"
#include "db/drivers/sqlite/SqliteDialect.h"

namespace db {

namespace {

// The statement is a query that returns rows: its first word is SELECT (after blanks and
// comments) and it does not store them with SELECT ... INTO.
bool asksForRows(const QString& sql)
{
    qsizetype i = 0;
    const qsizetype n = sql.size();
    for (;;) {
        while (i < n && sql[i].isSpace())
            ++i;
        if (sql.mid(i, 2) == QLatin1String("--")) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    static const QRegularExpression select(QStringLiteral("^SELECT\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression into(QStringLiteral("\\bINTO\\b"), QRegularExpression::CaseInsensitiveOption);
    const QString rest = sql.mid(i);
    // INTO anywhere after the start counts, so "SELECT a INTO t FROM s" is read as not returning
    // rows. A leading word other than SELECT, such as WITH, also gives false.
    return select.match(rest).hasMatch() && !into.match(rest).hasMatch();
}

// In seconds; used when neither the connection nor its LoginTimeout parameter gives a positive
// value.
constexpr int kDefaultLoginTimeout = 15;
// How long past its login time-out a driver may take before the attempt is given up.
constexpr int kLoginGraceSeconds = 3;

// wide() and fromWide() reinterpret QString's UTF-16 buffer directly, which needs a 16-bit
// SQLWCHAR. The long indicators of bindParameters are passed as SQLLEN*, which needs equal sizes.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "UTF-16 SQLWCHAR expected");
static_assert(sizeof(SQLLEN) == sizeof(long), "SQLLEN is expected to be a long");

SQLWCHAR* wide(const QString& text)
{
    // Points into text's own buffer with const cast away. The pointer is valid only while text
    // lives unchanged, and the driver must only read through it.
    return reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(reinterpret_cast<const char16_t*>(text.utf16())));
}

QString fromWide(const SQLWCHAR* text, qsizetype chars)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), chars);
}

QString infoText(SQLHDBC dbc, SQLUSMALLINT info)
{
    SQLWCHAR buf[256];
    SQLSMALLINT bytes = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(dbc, info, buf, sizeof buf, &bytes)))
        return {};
    // bytes counts bytes of UTF-16, hence the halving. Clamping to 255 keeps a truncated answer
    // inside buf, and a failed call gives an empty string.
    return fromWide(buf, std::clamp<qsizetype>(bytes / 2, 0, qsizetype(std::size(buf)) - 1));
}

// Driver-manager and driver origins at the start of a message: "[FreeTDS][SQL Server]text".
QString withoutOrigins(QString text)
{
    // Strips every leading bracketed group and the blanks after them: "[FreeTDS][SQL Server]Login
    // failed" becomes "Login failed".
    static const QRegularExpression origins(QStringLiteral("^(\\[[^\\]]*\\])+\\s*"));
    text.remove(origins);
    return text.trimmed();
}

// psqlODBC joins the notices of one result with ";": one message each.
QStringList splitNotices(const QString& text)
{
    // Splits only at a ";" directly followed by a severity word and ": ". So "NOTICE: a;WARNING:
    // b" yields two entries, while other semicolons stay inside their message.
    static const QRegularExpression joint(QStringLiteral(";(?=(NOTICE|WARNING|INFO|DEBUG|LOG): )"));
    return text.split(joint);
}

bool isInformational(const QString& state)
{
    // SQLSTATE classes 00 and 01 are informational; every other class counts as an error in
    // diagnostics().
    return state.startsWith(QLatin1String("01")) || state.startsWith(QLatin1String("00"));
}

// States of our own doing that are not worth a message: data fetched in pieces, an option the
// driver adjusted, a fraction of a second dropped.
bool isNoise(const QString& state)
{
    return state == QLatin1String("01004") || state == QLatin1String("01S02") ||
           state == QLatin1String("01S07");
}

QString versionPart(const QString& text)
{
    // Returns the first dotted number, so "2.30.0 (beta)" gives "2.30.0". A text without one is
    // returned whole.
    static const QRegularExpression dotted(QStringLiteral("\\d+(\\.\\d+)+"));
    const QRegularExpressionMatch m = dotted.match(text);
    return m.hasMatch() ? m.captured(0) : text;
}

// The dialect of the database a generic ODBC driver reaches, for its SQL pieces.
std::unique_ptr<Dialect> sqlDialectOf(OdbcFamily family)
{
    // Families with their own dialect in this program get it, and Other gets none. The remaining
    // families index ids by their integer value and get the ODBC dialect of that id; index 0, and
    // any value past the array, give nullptr.
    switch (family) {
    case OdbcFamily::PostgreSQL:
        return std::make_unique<PgDialect>();
    case OdbcFamily::MySql:
        return std::make_unique<MySqlDialect>();
    case OdbcFamily::Sqlite:
        return std::make_unique<SqliteDialect>();
    case OdbcFamily::Firebird:
        return std::make_unique<FbDialect>(FbDialect::Variant::Firebird);
    case OdbcFamily::Other:
        return nullptr;
    default: {
        static const char* const ids[] = {"", "MSSQL", "Ora", "DB2", "Infx", "MSAcc", "TData", "ASA", "ADS"};
        const int i = int(family);
        return i > 0 && i < int(std::size(ids)) ? OdbcDialect::forDriverId(QLatin1String(ids[i])) : nullptr;
    }
    }
}

// The first word of a statement, after blanks and comments.
QString leadingWord(const QString& sql)
{
    qsizetype i = 0;
    const qsizetype n = sql.size();
    for (;;) {
        while (i < n && sql[i].isSpace())
            ++i;
        if (sql.mid(i, 2) == QLatin1String("--")) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    const qsizetype start = i;
    while (i < n && (sql[i].isLetter() || sql[i] == QLatin1Char('_')))
        ++i;
    return sql.mid(start, i - start);
}

} // namespace

// m_family is read from m_dialect, which is built from driverId(), so m_dialect has to be declared
// before m_family. The watchdog's callback is interrupt().
OdbcConnection::OdbcConnection(ConnectionParams params, QString driverId)
    : Connection(std::move(driverId), std::move(params)),
      m_dialect(OdbcDialect::forDriverId(this->driverId())),
      m_family(m_dialect->family()),
      m_watchdog([this] { interrupt(); })
{}

OdbcConnection::~OdbcConnection()
{
    close();
}

QString OdbcConnection::clientVersion() const
{
    // The driver's version is known only after a successful open. Before that, or after doClose
    // clears it, the version part of the driver manager's version is reported.
    if (!m_driverVersion.isEmpty())
        return m_driverVersion;
    return versionPart(OdbcEnvironment::driverManagerVersion());
}

QString OdbcConnection::currentCatalog() const
{
    // While connected, the driver is asked for its current catalog; the byte count is halved to
    // UTF-16 units and capped at 511. When disconnected, or when the driver gives no answer, the
    // Database parameter is returned.
    if (m_dbc) {
        SQLWCHAR buf[512];
        SQLINTEGER bytes = 0;
        if (SQL_SUCCEEDED(SQLGetConnectAttrW(m_dbc, SQL_ATTR_CURRENT_CATALOG, buf, sizeof buf, &bytes)) &&
            bytes > 0)
            return fromWide(buf, std::min<qsizetype>(bytes / 2, qsizetype(std::size(buf)) - 1));
    }
    return params().value(QStringLiteral("Database"));
}

// ---------------------------------------------------------------------------------------------
// diagnostics

OdbcConnection::Diagnostics OdbcConnection::diagnostics(short handleType, void* handle) const
{
    // Reads records 1, 2, … until SQLGetDiagRecW fails. Informational records become messages
    // unless they are noise or empty. The SQLSTATE and native code of the first error record are
    // kept, and error texts are joined by newlines, each distinct text once.
    Diagnostics d;
    QStringList errors;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {0};
        SQLINTEGER native = 0;
        SQLWCHAR text[4096];
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecW(handleType, handle, i, state, &native, text,
                                            SQLSMALLINT(std::size(text)), &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        const QString s = fromWide(state, 5);
        const QString message =
            fromWide(text, std::clamp<qsizetype>(length, 0, qsizetype(std::size(text)) - 1)).trimmed();
        if (isInformational(s)) {
            if (!isNoise(s) && !message.isEmpty())
                d.messages << splitNotices(withoutOrigins(message));
            continue;
        }
        if (errors.isEmpty()) {
            d.sqlState = s;
            d.nativeCode = int(native);
        }
        if (!errors.contains(message)) // drivers repeat themselves (FreeTDS)
            errors << message;
    }
    d.error = errors.join(QLatin1Char('\n'));
    return d;
}

Error OdbcConnection::errorFrom(const Diagnostics& d, const QString& fallback) const
{
    // A text that does not start with "[" gets a leading blank, so it reads as tag() followed by a
    // space. A driver text such as "[x]…" is joined directly.
    QString text = d.error.isEmpty() ? fallback : d.error;
    if (!text.startsWith(QLatin1Char('[')))
        text.prepend(QLatin1Char(' '));
    return Error::make(tag() + text, d.nativeCode, d.sqlState);
}

Error OdbcConnection::handleError(short handleType, void* handle, const QString& fallback) const
{
    return errorFrom(diagnostics(handleType, handle), fallback);
}

// ---------------------------------------------------------------------------------------------
// connection string

Result<> OdbcConnection::buildConnectionString(OdbcConnectionString* out, QString* driverName) const
{
    *out = OdbcConnectionString();
    // driverName stays empty when a data source is used; doOpen relies on that to skip the address
    // check.
    driverName->clear();
    const QString driver = params().value(QStringLiteral("ODBCDriver")).trimmed();
    const QString source = params().value(QStringLiteral("DataSource")).trimmed();
    const QString installedText = [] {
        const QStringList all = OdbcEnvironment::installedDrivers();
        return all.isEmpty() ? QStringLiteral("none") : all.join(QStringLiteral(", "));
    }();
    // True only for a specific driver id of a known family; only then may the dialect's patterns
    // pick a driver. The generic "ODBC" id never picks one.
    const bool kind = m_family != OdbcFamily::Other && driverId() != QLatin1String("ODBC");
    const QString product = m_dialect->productName();

    // Order of choice: DataSource first, then ODBCDriver, then a driver found by the dialect's
    // patterns, and otherwise failure. Every failure carries IM002 and DriverUnavailable.
    if (!source.isEmpty()) {
        if (!OdbcEnvironment::dataSources().contains(source, Qt::CaseInsensitive)) {
            const QStringList defined = OdbcEnvironment::dataSources();
            return makeError(QStringLiteral("The ODBC data source \"%1\" is not defined (defined: %2). "
                                            "Define it in odbc.ini, or name an installed ODBC "
                                            "driver with the ODBCDriver parameter instead")
                                 .arg(source, defined.isEmpty() ? QStringLiteral("none")
                                                                : defined.join(QStringLiteral(", "))),
                             0, QStringLiteral("IM002"), Error::DriverUnavailable);
        }
        out->set(QStringLiteral("DSN"), source);
    } else if (!driver.isEmpty()) {
        // A value containing "/" is taken as a library path and is not checked against the
        // installed list.
        const bool isPath = driver.contains(QLatin1Char('/'));
        if (!isPath && !OdbcEnvironment::installedDrivers().contains(driver, Qt::CaseInsensitive))
            return makeError(QStringLiteral("The ODBC driver \"%1\" is not installed (installed: %2). "
                                            "Install it, or name an installed ODBC driver with the "
                                            "ODBCDriver parameter of the connection or its driver "
                                            "definition")
                                 .arg(driver, installedText),
                             0, QStringLiteral("IM002"), Error::DriverUnavailable);
        out->set(QStringLiteral("DRIVER"), driver);
        *driverName = driver;
    } else if (kind) {
        const QStringList installed = OdbcEnvironment::installedDrivers();
        QString chosen;
        // Patterns are tried in the dialect's order, and the first one that matches any installed
        // name wins even if a later one matches more. The case-insensitive sort puts "ODBC Driver
        // 18 …" after "ODBC Driver 17 …", so 18 is taken.
        for (const QString& pattern : m_dialect->driverPatterns()) {
            const QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
            QStringList matches;
            for (const QString& name : installed)
                if (re.match(name).hasMatch())
                    matches << name;
            if (!matches.isEmpty()) {
                // Of several versions of one driver, the newest (the last in order).
                matches.sort(Qt::CaseInsensitive);
                chosen = matches.last();
                break;
            }
        }
        if (chosen.isEmpty())
            return makeError(QStringLiteral("No ODBC driver for %1 is installed (installed: %2). "
                                            "Install the vendor's ODBC driver, or name an installed "
                                            "one with the ODBCDriver parameter of the connection or "
                                            "its driver definition")
                                 .arg(product, installedText),
                             0, QStringLiteral("IM002"), Error::DriverUnavailable);
        out->set(QStringLiteral("DRIVER"), chosen);
        *driverName = chosen;
    } else {
        return makeError(QStringLiteral("The connection names no ODBC driver and no data source: set "
                                        "its ODBCDriver parameter (installed: %1) or its DataSource "
                                        "parameter")
                             .arg(installedText),
                         0, QStringLiteral("IM002"), Error::DriverUnavailable);
    }

    // The address follows DSN or DRIVER, and the dialect receives an empty driverName for a data
    // source. UID, PWD and the ODBCAdvanced text are added after the address, in that order.
    m_dialect->addAddress(params(), *driverName, *out);
    out->set(QStringLiteral("UID"), params().value(QStringLiteral("User_Name")).trimmed());
    // The password is the only value used untrimmed.
    out->set(QStringLiteral("PWD"), params().value(QStringLiteral("Password")));
    const QString advanced = params().value(QStringLiteral("ODBCAdvanced"));
    // A blank ODBCAdvanced is skipped; a malformed one fails the whole build with addText's
    // message.
    if (!advanced.trimmed().isEmpty())
        if (auto added = out->addText(advanced); !added.ok())
            return makeError(QStringLiteral("The ODBCAdvanced parameter is malformed: %1").arg(added.message()));
    return {};
}

// ---------------------------------------------------------------------------------------------
// open, close, cancel

Result<> OdbcConnection::doOpen()
{
    // Fails early with DriverUnavailable when the driver manager's environment handle is not
    // available.
    SQLHENV env = OdbcEnvironment::handle();
    if (!env)
        return makeError(QStringLiteral("The ODBC driver manager cannot be used"), 0, {},
                         Error::DriverUnavailable);
    OdbcConnectionString cs;
    QString driverName;
    if (auto e = buildConnectionString(&cs, &driverName); !e.ok())
        return e;
    // Address checks run only for a named driver.
    if (!driverName.isEmpty()) // a data source holds its address itself
        if (auto e = m_dialect->checkAddress(params(), driverName); !e.ok())
            return makeError(e.message());

    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)))
        return makeError(QStringLiteral("Out of memory while connecting"));
    // The timeout is the connection's loginTimeout() if positive, else the LoginTimeout parameter,
    // else 15. For example, 0 and a parameter of -5 both end at 15.
    int timeout = loginTimeout();
    if (timeout <= 0)
        timeout = params().intValue(QStringLiteral("LoginTimeout"), kDefaultLoginTimeout);
    if (timeout <= 0)
        timeout = kDefaultLoginTimeout;
    // The same number of seconds serves for the login and for later requests on the connection;
    // the return codes of these two calls are not checked.
    SQLSetConnectAttrW(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(timeout)), 0);
    SQLSetConnectAttrW(dbc, SQL_ATTR_CONNECTION_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(timeout)), 0);

    // The attempt runs on a thread of its own: a driver that ignores its login time-out (a
    // server that accepts the connection and never answers) cannot hold the caller beyond it.
    // An attempt given up frees its handle itself when the driver returns at last.
    struct Attempt {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool abandoned = false;
        SQLRETURN rc = SQL_ERROR;
    };
    auto attempt = std::make_shared<Attempt>();
    // The thread holds its own shared_ptr and a copy of the text, so both outlive this function if
    // it gives up. The handle is freed by whichever side learns last: the caller after a finished
    // attempt, the thread after an abandoned one.
    std::thread([attempt, dbc, text = cs.text()] {
        const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, wide(text), SQLSMALLINT(text.size()), nullptr,
                                               0, nullptr, SQL_DRIVER_NOPROMPT);
        std::lock_guard lock(attempt->mutex);
        attempt->rc = rc;
        attempt->finished = true;
        // Read under the same mutex as the caller sets it, so exactly one side frees dbc.
        if (attempt->abandoned) {
            if (SQL_SUCCEEDED(rc))
                SQLDisconnect(dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        }
        attempt->done.notify_all();
    }).detach();
    SQLRETURN rc;
    {
        std::unique_lock lock(attempt->mutex);
        // Waits timeout + 3 seconds, which is 18 s for the default of 15. The predicate also
        // covers a notify that came before the wait and spurious wakeups.
        if (!attempt->done.wait_for(lock, std::chrono::seconds(timeout + kLoginGraceSeconds),
                                    [&] { return attempt->finished; })) {
            // From here on the handle belongs to the thread, so this function must not touch dbc
            // again.
            attempt->abandoned = true;
            return makeError(QStringLiteral("The server did not answer within %1 s (the ODBC driver did "
                                            "not keep its login time-out)")
                                 .arg(timeout + kLoginGraceSeconds),
                             0, QStringLiteral("HYT00"));
        }
        rc = attempt->rc;
    }
    if (!SQL_SUCCEEDED(rc)) {
        // Diagnostics are read before the handle is freed, since they are kept on it.
        Diagnostics d = diagnostics(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        // IM003, or the text "Can't open lib", means the driver's library failed to load. The
        // message then names the driver or the DSN, and the error is marked DriverUnavailable like
        // a missing driver.
        if (d.sqlState == QLatin1String("IM003") || d.error.contains(QLatin1String("Can't open lib"))) {
            d.error += QStringLiteral("\nThe ODBC driver \"%1\" is registered but its library cannot be "
                                      "loaded; reinstall it or name another driver with the "
                                      "ODBCDriver parameter")
                           .arg(driverName.isEmpty() ? cs.value(QStringLiteral("DSN")) : driverName);
            Result<> e = errorFrom(d, {});
            e.error().layerCode = Error::DriverUnavailable;
            return e;
        }
        // The fallback shows the masked connection string, and it is used only when the driver
        // left no error record.
        return errorFrom(d, QStringLiteral("The ODBC driver refused the connection without saying why "
                                           "(connection string %1)")
                                .arg(cs.maskedText()));
    }

    m_driverName = infoText(dbc, SQL_DRIVER_NAME);
    m_driverVersion = versionPart(infoText(dbc, SQL_DRIVER_VER));
    m_dbmsName = infoText(dbc, SQL_DBMS_NAME);
    m_dbmsVersion = versionPart(infoText(dbc, SQL_DBMS_VER));
    m_searchEscape = infoText(dbc, SQL_SEARCH_PATTERN_ESCAPE);
    // A bitmask of the SQLGetData extensions the driver allows, handed to every fetcher; it stays
    // 0 if the call fails.
    SQLUINTEGER getData = 0;
    SQLGetInfoW(dbc, SQL_GETDATA_EXTENSIONS, &getData, sizeof getData, nullptr);
    m_getData = getData;
    // Fetch options follow the driver's reported name, falling back to the name used to connect,
    // and any CHARSET key of the connection string.
    m_fetchOptions = OdbcFetcher::OptionsFor(m_driverName.isEmpty() ? driverName : m_driverName,
                                             cs.value(QStringLiteral("CHARSET")));
    SQLUSMALLINT supported = SQL_FALSE;
    // bindParameters describes parameters only when the driver reports SQLDescribeParam.
    m_describeParams = SQL_SUCCEEDED(SQLGetFunctions(dbc, SQL_API_SQLDESCRIBEPARAM, &supported)) &&
                       supported == SQL_TRUE;
    // Both names are joined, so name checks such as isMdbTools see the configured name and the
    // reported one.
    m_driverNames = driverName + QLatin1Char(' ') + m_driverName;
    // The generic route to an Access file has the same driver limits as the kind.
    const AccessDialect access;
    // On the generic ODBC id with MDBTools, the Access dialect's read-only reason and SQL note
    // apply instead of the generic dialect's.
    const OdbcDialect& limits =
        driverId() == QLatin1String("ODBC") && AccessDialect::isMdbTools(m_driverNames)
            ? static_cast<const OdbcDialect&>(access)
            : *m_dialect;
    m_readOnlyReason = limits.readOnlyReason(m_driverNames);
    m_sqlSubsetNote = limits.sqlSubsetNote(m_driverNames);

    if (driverId() == QLatin1String("ODBC")) {
        // The generic route learns what it talks to (the dialect object itself stays the same,
        // so references to it outlive a reopen).
        m_family = odbcFamilyOfDbmsName(m_dbmsName);
        // Only the first character of the reported quote is used, for both sides; an empty answer
        // falls back to a double quote.
        const QString quote = infoText(dbc, SQL_IDENTIFIER_QUOTE_CHAR);
        const QChar q = quote.isEmpty() ? QLatin1Char('"') : quote.front();
        m_dialect->setQuotes(q, q);
        // These families get one statement per execute.
        m_dialect->setMultipleStatements(m_family != OdbcFamily::Sqlite && m_family != OdbcFamily::Access &&
                                         m_family != OdbcFamily::Oracle && m_family != OdbcFamily::Db2 &&
                                         m_family != OdbcFamily::Informix);
        m_dialect->setDelegate(sqlDialectOf(m_family));
    }
    // The text style follows the family, which for the generic id was just learned from the DBMS
    // name.
    switch (m_family) {
    case OdbcFamily::PostgreSQL:
        m_fetchOptions.textStyle = TextStyle::Postgres;
        break;
    case OdbcFamily::MySql:
        m_fetchOptions.textStyle = TextStyle::MySql;
        break;
    case OdbcFamily::Sqlite:
        m_fetchOptions.textStyle = TextStyle::Sqlite;
        break;
    case OdbcFamily::Firebird:
        m_fetchOptions.textStyle = TextStyle::Firebird;
        break;
    default:
        m_fetchOptions.textStyle = TextStyle::Standard;
        break;
    }
    // Stored last, so a failed open leaves m_dbc null and the other methods see a closed
    // connection.
    m_dbc = dbc;
    return {};
}

void OdbcConnection::doClose()
{
    if (!m_dbc)
        return;
    // An open transaction is rolled back before the disconnect.
    if (m_inTransaction)
        SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
    SQLDisconnect(m_dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    m_dbc = nullptr;
    // Cached driver facts are cleared; m_family, the fetch options and the dialect's settings stay
    // until the next open overwrites them.
    m_driverName.clear();
    m_driverVersion.clear();
    m_dbmsName.clear();
    m_dbmsVersion.clear();
    m_readOnlyReason.clear();
    m_sqlSubsetNote.clear();
    m_driverNames.clear();
}

// Runs as the watchdog's callback. The mutex keeps endStatement from clearing m_stmt, and freeing
// the handle, while SQLCancel uses it.
void OdbcConnection::interrupt()
{
    std::lock_guard lock(m_stmtMutex);
    if (m_stmt)
        SQLCancel(m_stmt);
}

void OdbcConnection::cancel()
{
    // Does nothing between statements. During one, it asks the watchdog to stop, and the running
    // method then reports the stop through stoppedError.
    if (m_executing)
        m_watchdog.requestStop();
}

// Every statement path begins here and must call endStatement on each exit once this succeeds, so
// that m_stmt, m_executing and the watchdog are reset.
Result<> OdbcConnection::beginStatement(void** stmt)
{
    *stmt = nullptr;
    if (!m_dbc)
        return makeError(QStringLiteral("Connection is not open"), 0, {}, Error::NotConnected);
    SQLHSTMT h = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &h)))
        return handleError(SQL_HANDLE_DBC, m_dbc, QStringLiteral("Could not create a statement"));
    {
        std::lock_guard lock(m_stmtMutex);
        m_stmt = h;
    }
    m_executing = true;
    // Armed with commandTimeout(), which stoppedError reports in seconds.
    m_watchdog.start(commandTimeout());
    *stmt = h;
    return {};
}

void OdbcConnection::endStatement(void* stmt)
{
    // The watchdog is finished first, and m_stmt is cleared under the mutex before SQLFreeHandle,
    // so a late interrupt() finds no handle rather than a freed one.
    m_watchdog.finish();
    m_executing = false;
    {
        std::lock_guard lock(m_stmtMutex);
        m_stmt = nullptr;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

Error OdbcConnection::stoppedError(const Result<>& outcome) const
{
    const Error cause = outcome.ok() ? Error{} : outcome.error();
    // timedOut() tells a time-out from a user stop. The driver's native code and SQLSTATE are kept
    // if the outcome failed, and the layer code is always Cancelled.
    return makeError(m_watchdog.timedOut()
                         ? QStringLiteral("Command timed out after %1 s").arg(commandTimeout())
                         : QStringLiteral("Command cancelled"),
                     cause.nativeCode, cause.sqlState, Error::Cancelled);
}

// ---------------------------------------------------------------------------------------------
// parameters

Result<> OdbcConnection::bindParameters(void* stmt, const QVariantList& values,
                                     std::vector<std::vector<char>>& buffers, std::vector<long>& indicators)
{
    // The caller owns buffers and indicators, and the driver reads them at execute time, so they
    // must stay untouched between binding and SQLExecute. An empty value list binds nothing.
    buffers.assign(size_t(values.size()), {});
    indicators.assign(size_t(values.size()), 0);
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        const SQLUSMALLINT number = SQLUSMALLINT(i + 1);
        // What the statement expects, when the driver can tell: a text value then reaches a
        // numeric or date column as such.
        SQLSMALLINT describedType = 0, describedDigits = 0, nullable = 0;
        SQLULEN describedSize = 0;
        // A parameter counts as described only if the driver supports SQLDescribeParam and knows
        // the type; otherwise each branch's defaults stand.
        const bool described =
            m_describeParams && SQL_SUCCEEDED(SQLDescribeParam(stmt, number, &describedType,
                                                               &describedSize, &describedDigits, &nullable)) &&
            describedType != SQL_UNKNOWN_TYPE;
        std::vector<char>& buf = buffers[size_t(i)];
        long& ind = indicators[size_t(i)];
        SQLSMALLINT cType = SQL_C_CHAR, sqlType = SQL_VARCHAR, digits = 0;
        SQLULEN size = 1;
        // Copies the bytes and sets the indicator to their length, keeping at least one byte so
        // data() always has room. An empty string stores 0 bytes in a 1-byte buffer, with
        // indicator 0.
        auto store = [&](const void* data, size_t bytes) {
            buf.resize(std::max<size_t>(bytes, 1));
            if (bytes)
                std::memcpy(buf.data(), data, bytes);
            ind = long(bytes);
        };
        // A null still needs an SQL type: the described one when available, else VARCHAR of size
        // 1.
        if (!v.isValid() || v.isNull()) {
            ind = SQL_NULL_DATA;
            buf.resize(1);
            if (described) {
                sqlType = describedType;
                size = std::max<SQLULEN>(describedSize, 1);
                digits = describedDigits;
            }
        } else {
            switch (v.metaType().id()) {
            case QMetaType::Bool: {
                const char b = v.toBool() ? 1 : 0;
                store(&b, 1);
                cType = SQL_C_BIT;
                sqlType = SQL_BIT;
                break;
            }
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Char:
            case QMetaType::SChar:
            case QMetaType::UChar: {
                // Signed, small and 32-bit unsigned integers all go as 64-bit values; 19 is the
                // digit count of the largest BIGINT.
                const SQLBIGINT n = v.toLongLong();
                store(&n, sizeof n);
                cType = SQL_C_SBIGINT;
                sqlType = SQL_BIGINT;
                size = 19;
                break;
            }
            case QMetaType::ULongLong:
            case QMetaType::ULong: {
                // Unsigned 64-bit values may exceed BIGINT, so they travel as decimal text of up
                // to 20 digits, for example 18446744073709551615.
                const QByteArray text = QByteArray::number(v.toULongLong());
                store(text.constData(), size_t(text.size()));
                sqlType = SQL_DECIMAL;
                size = 20;
                break;
            }
            case QMetaType::Double:
            case QMetaType::Float: {
                const double d = v.toDouble();
                store(&d, sizeof d);
                cType = SQL_C_DOUBLE;
                sqlType = SQL_DOUBLE;
                size = 15;
                break;
            }
            case QMetaType::QByteArray: {
                const QByteArray bytes = v.toByteArray();
                store(bytes.constData(), size_t(bytes.size()));
                cType = SQL_C_BINARY;
                // Over 8000 bytes switches to the long binary type; a described binary type
                // overrides either choice.
                sqlType = bytes.size() > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY;
                size = SQLULEN(std::max<qsizetype>(bytes.size(), 1));
                if (described && (describedType == SQL_BINARY || describedType == SQL_VARBINARY ||
                                  describedType == SQL_LONGVARBINARY))
                    sqlType = describedType;
                break;
            }
            case QMetaType::QDate: {
                const QDate d = v.toDate();
                SQL_DATE_STRUCT s{SQLSMALLINT(d.year()), SQLUSMALLINT(d.month()), SQLUSMALLINT(d.day())};
                store(&s, sizeof s);
                cType = SQL_C_TYPE_DATE;
                sqlType = SQL_TYPE_DATE;
                size = 10;
                break;
            }
            case QMetaType::QTime: {
                // As text: the time structure of ODBC has no fraction of a second.
                // ODBC's time type has no fraction either: the server converts the text, when
                // the driver says what the statement expects.
                const QByteArray text = v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
                store(text.constData(), size_t(text.size()));
                sqlType = described ? describedType : SQL_TYPE_TIME;
                size = 12;
                digits = 3;
                break;
            }
            case QMetaType::QDateTime: {
                const QDateTime dt = v.toDateTime();
                const QDate d = dt.date();
                const QTime t = dt.time();
                SQL_TIMESTAMP_STRUCT s{SQLSMALLINT(d.year()), SQLUSMALLINT(d.month()), SQLUSMALLINT(d.day()),
                                       SQLUSMALLINT(t.hour()), SQLUSMALLINT(t.minute()),
                                       SQLUSMALLINT(t.second()), SQLUINTEGER(t.msec()) * 1000000u};
                store(&s, sizeof s);
                cType = SQL_C_TYPE_TIMESTAMP;
                sqlType = SQL_TYPE_TIMESTAMP;
                size = 23;
                digits = 3;
                break;
            }
            default: {
                const QString text = v.toString();
                // Every other type is sent as its string form in UTF-16. size counts characters,
                // and more than 4000 characters selects the long wide type unless a described type
                // replaces it.
                store(text.utf16(), size_t(text.size()) * sizeof(SQLWCHAR));
                cType = SQL_C_WCHAR;
                sqlType = text.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
                size = SQLULEN(std::max<qsizetype>(text.size(), 1));
                if (described) {
                    sqlType = describedType;
                    digits = describedDigits;
                    // For a non-text target such as a numeric column, the size is raised to the
                    // described size so the driver has room to convert the text; for a text target
                    // the text's own length stays.
                    if (describedType != SQL_CHAR && describedType != SQL_VARCHAR &&
                        describedType != SQL_LONGVARCHAR && describedType != SQL_WCHAR &&
                        describedType != SQL_WVARCHAR && describedType != SQL_WLONGVARCHAR)
                        size = std::max<SQLULEN>(describedSize, size);
                }
                break;
            }
            }
        }
        // The buffer length is given in bytes. The long indicator is passed as SQLLEN*, which the
        // static_assert on sizes backs.
        const SQLRETURN rc =
            SQLBindParameter(stmt, number, SQL_PARAM_INPUT, cType, sqlType, size, digits, buf.data(),
                             SQLLEN(buf.size()), reinterpret_cast<SQLLEN*>(&ind));
        if (!SQL_SUCCEEDED(rc))
            return handleError(SQL_HANDLE_STMT, stmt,
                               QStringLiteral("Parameter %1 cannot be passed").arg(i + 1));
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// executing

Result<> OdbcConnection::doExecute(const QString& sql, const QVariantList* params, ResultSink& sink)
{
    // On a read-only driver, a changing first word is refused before any handle is made. Any other
    // word, including an empty or unknown one, runs.
    if (!m_readOnlyReason.isEmpty()) {
        const QString verb = leadingWord(sql).toUpper();
        static const QStringList changing{
            QStringLiteral("INSERT"), QStringLiteral("UPDATE"),   QStringLiteral("DELETE"),
            QStringLiteral("MERGE"),  QStringLiteral("CREATE"),   QStringLiteral("ALTER"),
            QStringLiteral("DROP"),   QStringLiteral("TRUNCATE"), QStringLiteral("GRANT"),
            QStringLiteral("REVOKE"), QStringLiteral("RENAME"),   QStringLiteral("REPLACE")};
        if (changing.contains(verb))
            return makeError(QStringLiteral("%1 cannot run: %2 (it runs SELECT statements only)")
                                 .arg(verb, m_readOnlyReason));
    }
    void* stmt = nullptr;
    if (auto e = beginStatement(&stmt); !e.ok())
        return e;
    std::vector<std::vector<char>> buffers;
    std::vector<long> indicators;
    Result<> first;
    SQLRETURN rc;
    // With parameters, the statement is prepared, bound and executed. A binding failure is kept in
    // first, and rc becomes SQL_ERROR so the loop below handles it without SQLExecute.
    if (params) {
        rc = SQLPrepareW(stmt, wide(sql), SQLINTEGER(sql.size()));
        if (SQL_SUCCEEDED(rc)) {
            first = bindParameters(stmt, *params, buffers, indicators);
            rc = !first.ok() ? SQLRETURN(SQL_ERROR) : SQLExecute(stmt);
        }
    } else {
        rc = SQLExecDirectW(stmt, wide(sql), SQLINTEGER(sql.size()));
    }

    bool afterExecute = true; // SQL_NO_DATA from the execute itself: a change of no rows
    // Each pass handles one result (rows, a count or an error) and then asks SQLMoreResults for
    // the next. The loop ends at SQL_NO_DATA after the first pass, at a failed SQLMoreResults
    // after an error, at a fetch failure, or at a stop.
    for (;;) {
        if (rc == SQL_NO_DATA && !afterExecute) {
            // The end of the results; drivers may attach the last notices here.
            for (const QString& m : diagnostics(SQL_HANDLE_STMT, stmt).messages)
                sink.serverMessage(m);
            break;
        }
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
            // Only the first error is kept, with its messages; errors later in the batch only
            // advance the loop.
            if (first.ok()) {
                const Diagnostics d = diagnostics(SQL_HANDLE_STMT, stmt);
                for (const QString& m : d.messages)
                    sink.serverMessage(m);
                first = errorFrom(d, QStringLiteral("The command failed"));
            }
            // After a stop, the rest of the batch is not read.
            if (m_watchdog.stopRequested())
                break;
            // Some servers (SQL Server) go on with the rest of a batch after an error: deliver
            // what they still send.
            rc = SQLMoreResults(stmt);
            afterExecute = false;
            if (!SQL_SUCCEEDED(rc))
                break;
            continue;
        }
        // Informational records of a successful step reach the sink before its rows or count.
        if (rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA)
            for (const QString& m : diagnostics(SQL_HANDLE_STMT, stmt).messages)
                sink.serverMessage(m);

        SQLSMALLINT columns = 0;
        if (rc != SQL_NO_DATA)
            SQLNumResultCols(stmt, &columns);
        if (columns > 0) {
            OdbcFetcher fetcher(stmt, m_getData, m_fetchOptions);
            FieldDefs fields;
            // If describing the columns fails, the result set is skipped and the code falls
            // through to the fetch-error path below.
            SQLRETURN frc = fetcher.describe(&fields);
            if (SQL_SUCCEEDED(frc)) {
                MemTablePtr table = sink.beginResultSet(fields);
                bool stopped = false;
                frc = fetcher.fetchAll(
                    *table,
                    [&] {
                        if (m_watchdog.stopRequested())
                            return true;
                        if (!sink.rowsFetched(*table) || sink.shouldStop()) {
                            stopped = true;
                            m_watchdog.requestStop();
                            return true;
                        }
                        return false;
                    },
                    [&] {
                        for (const QString& m : diagnostics(SQL_HANDLE_STMT, stmt).messages)
                            sink.serverMessage(m);
                    });
                // endResultSet runs whether or not fetching succeeded, so the sink always sees its
                // table closed.
                sink.endResultSet(table);
                if (stopped)
                    break;
            }
            if (!SQL_SUCCEEDED(frc)) {
                if (first.ok())
                    first = handleError(SQL_HANDLE_STMT, stmt, QStringLiteral("Fetching the rows failed"));
                break;
            }
            if (m_watchdog.stopRequested())
                break;
        } else {
            // A driver that cannot evaluate a query (MDBTools: an aggregate under WHERE) answers
            // it with no result at all, which would read as an empty success.
            if (afterExecute && !m_sqlSubsetNote.isEmpty() && asksForRows(sql) && first.ok()) {
                first = makeError(QStringLiteral("The driver returned no result for a statement that asks for "
                                                 "rows: it cannot run this query.\n") +
                                  m_sqlSubsetNote);
                break;
            }
            // A change of no rows counts 0, and a count the driver cannot give is passed on as -1.
            SQLLEN count = -1;
            if (rc == SQL_NO_DATA)
                count = 0;
            else if (!SQL_SUCCEEDED(SQLRowCount(stmt, &count)))
                count = -1;
            sink.statementDone(count < 0 ? -1 : qint64(count));
        }
        rc = SQLMoreResults(stmt);
        afterExecute = false;
        // IM001 means the function is not supported.
        if (rc == SQL_ERROR && diagnostics(SQL_HANDLE_STMT, stmt).sqlState == QLatin1String("IM001"))
            rc = SQL_NO_DATA; // a driver of one result per statement (MDBTools) lacks the call
    }
    // Read before endStatement, which finishes the watchdog.
    const bool stopped = m_watchdog.stopRequested();
    endStatement(stmt);
    if (stopped)
        return stoppedError(first);
    // A parse error from a limited driver gets the subset note added on a new line.
    if (!first.ok() && !m_sqlSubsetNote.isEmpty() &&
        first.message().contains(QLatin1String("parse"), Qt::CaseInsensitive))
        first.error().message += QLatin1Char('\n') + m_sqlSubsetNote;
    return first;
}

// Runs one catalog call on a fresh statement and hands each row to onRow as text, with NULLs as
// null strings. call receives the raw statement handle and returns its SQLRETURN.
Result<> OdbcConnection::catalogRows(const std::function<short(void*)>& call,
                                  const std::function<void(const QStringList&)>& onRow)
{
    void* stmt = nullptr;
    if (auto e = beginStatement(&stmt); !e.ok())
        return e;
    Result<> e;
    SQLRETURN rc = call(stmt);
    if (!SQL_SUCCEEDED(rc)) {
        e = handleError(SQL_HANDLE_STMT, stmt, QStringLiteral("The catalog request failed"));
    } else {
        SQLSMALLINT columns = 0;
        SQLNumResultCols(stmt, &columns);
        // One reusable buffer of 4096 units: longer values are cut to 4095, and SQL_NO_TOTAL falls
        // back to the zero terminator.
        std::vector<SQLWCHAR> buf(4096);
        // A call that yields no columns gives no rows and no error.
        while (columns > 0 && SQL_SUCCEEDED(rc = SQLFetch(stmt))) {
            QStringList row;
            for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c) {
                SQLLEN ind = 0;
                const SQLRETURN g =
                    SQLGetData(stmt, c, SQL_C_WCHAR, buf.data(), SQLLEN(buf.size() * sizeof(SQLWCHAR)), &ind);
                if (!SQL_SUCCEEDED(g) || ind == SQL_NULL_DATA)
                    row << QString();
                else
                    row << fromWide(buf.data(),
                                    ind == SQL_NO_TOTAL ? qsizetype(std::char_traits<char16_t>::length(
                                                              reinterpret_cast<const char16_t*>(buf.data())))
                                                        : std::min<qsizetype>(ind / 2, qsizetype(buf.size()) - 1));
            }
            onRow(row);
        }
        // SQL_NO_DATA is the normal end of the rows; any other failure of SQLFetch becomes the
        // error.
        if (rc != SQL_NO_DATA && !SQL_SUCCEEDED(rc))
            e = handleError(SQL_HANDLE_STMT, stmt, QStringLiteral("Reading the catalog failed"));
    }
    const bool stopped = m_watchdog.stopRequested();
    endStatement(stmt);
    if (stopped)
        return stoppedError(e);
    return e;
}

Result<> OdbcConnection::doInsertRows(const QString& quotedTable, const QStringList& quotedColumns,
                                   const MemTable& source, const QList<int>& sourceColumns, int firstRecNo,
                                   int count)
{
    // One prepared single-row INSERT run per row: every ODBC driver has that, unlike multi-row
    // VALUES lists.
    void* stmt = nullptr;
    if (auto e = beginStatement(&stmt); !e.ok())
        return e;
    // Prepared once and executed once per row with fresh bindings.
    const QString sql = singleRowInsert(quotedTable, quotedColumns);
    Result<> e;
    SQLRETURN rc = SQLPrepareW(stmt, wide(sql), SQLINTEGER(sql.size()));
    // A failed prepare makes e fail, so the loop does not run, but endStatement still does.
    if (!SQL_SUCCEEDED(rc))
        e = handleError(SQL_HANDLE_STMT, stmt, QStringLiteral("The insert could not be prepared"));
    std::vector<std::vector<char>> buffers;
    std::vector<long> indicators;
    // Stops at the first error or stop request; a count of 0 inserts nothing.
    for (int r = 0; e.ok() && r < count; ++r) {
        if (m_watchdog.stopRequested())
            break;
        // firstRecNo + r is a record number, mapped to its stored row before the values are read.
        const int row = source.storedRow(firstRecNo + r);
        QVariantList values;
        values.reserve(sourceColumns.size());
        for (int c : sourceColumns)
            values << source.value(row, c);
        e = bindParameters(stmt, values, buffers, indicators);
        if (!e.ok())
            break;
        rc = SQLExecute(stmt);
        // SQL_NO_DATA, meaning nothing was affected, is not treated as an error.
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
            e = handleError(SQL_HANDLE_STMT, stmt, QStringLiteral("Inserting a row failed"));
        // Closes any cursor so that the prepared statement can run again for the next row.
        SQLFreeStmt(stmt, SQL_CLOSE);
    }
    const bool stopped = m_watchdog.stopRequested();
    endStatement(stmt);
    if (stopped)
        return stoppedError(e);
    return e;
}

// ---------------------------------------------------------------------------------------------
// transactions

Result<> OdbcConnection::setAutocommit(bool on)
{
    // Needs an open handle; the transaction methods check m_dbc before calling.
    const SQLRETURN rc = SQLSetConnectAttrW(
        m_dbc, SQL_ATTR_AUTOCOMMIT,
        reinterpret_cast<SQLPOINTER>(SQLULEN(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)), 0);
    if (!SQL_SUCCEEDED(rc))
        return handleError(SQL_HANDLE_DBC, m_dbc, QStringLiteral("The transaction mode cannot be set"));
    return {};
}

bool OdbcConnection::sessionInTransaction()
{
    // Checked in this order: our own transaction, then autocommit off on the handle, then the
    // dialect's probe query, where a nonzero first value means open (an @@TRANCOUNT of 1 on SQL
    // Server). A failure, an empty answer or a NULL counts as no transaction.
    if (m_inTransaction)
        return true;
    if (!m_dbc)
        return false;
    SQLULEN mode = SQL_AUTOCOMMIT_ON;
    if (SQL_SUCCEEDED(SQLGetConnectAttrW(m_dbc, SQL_ATTR_AUTOCOMMIT, &mode, 0, nullptr)) && mode == SQL_AUTOCOMMIT_OFF)
        return true;
    const QString probe = m_dialect->transactionProbeSql();
    if (probe.isEmpty())
        return false;
    class ValueSink : public ResultSink {
    public:
        MemTablePtr beginResultSet(const FieldDefs& f) override { return table = std::make_shared<MemTable>(f); }
        void statementDone(qint64) override {}
        void serverMessage(const QString&) override {}
        MemTablePtr table;
    } sink;
    if (!execute(probe, sink).ok() || !sink.table || sink.table->rowCount() == 0 || sink.table->isNull(0, 0))
        return false;
    return sink.table->value(0, 0).toLongLong() != 0;
}

Result<> OdbcConnection::startTransaction()
{
    if (!m_dbc)
        return makeError(QStringLiteral("Connection is not open"), 0, {}, Error::NotConnected);
    if (m_inTransaction)
        return makeError(QStringLiteral("A transaction is already active"));
    // Turning autocommit off begins the transaction; if that fails, m_inTransaction stays false.
    if (auto e = setAutocommit(false); !e.ok())
        return e;
    m_inTransaction = true;
    return {};
}

Result<> OdbcConnection::commit()
{
    if (!m_dbc)
        return makeError(QStringLiteral("Connection is not open"), 0, {}, Error::NotConnected);
    Result<> e;
    if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_COMMIT)))
        e = handleError(SQL_HANDLE_DBC, m_dbc, QStringLiteral("The commit failed"));
    if (!e.ok())
        return e; // still in the transaction: the caller may roll back
    m_inTransaction = false;
    // After a successful commit, autocommit is turned back on, and a failure to do so is what gets
    // returned.
    return setAutocommit(true);
}

Result<> OdbcConnection::rollback()
{
    if (!m_dbc)
        return makeError(QStringLiteral("Connection is not open"), 0, {}, Error::NotConnected);
    Result<> e;
    if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK)))
        e = handleError(SQL_HANDLE_DBC, m_dbc, QStringLiteral("The rollback failed"));
    // Unlike commit, the flag is cleared and autocommit restored even when the rollback failed.
    // The rollback's error takes precedence over one from setAutocommit.
    m_inTransaction = false;
    const Result<> a = setAutocommit(true);
    return !e.ok() ? e : a;
}

Result<MemTablePtr> OdbcConnection::metadata(const MetaRequest& request)
{
    // The MDBTools reader is chosen by the driver names whatever the driver id, so the generic
    // route to an Access file gets the same catalog corrections.
    if (AccessDialect::isMdbTools(m_driverNames)) {
        MdbToolsMetadata reader(*this);
        return reader.read(request);
    }
    OdbcMetadata reader(*this);
    return reader.read(request);
}

} // namespace db
