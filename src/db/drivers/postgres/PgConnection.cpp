/*
 * Runs commands on a PostgreSQL server through libpq. doOpen builds the connection keywords;
 * executeCommand sends a command, reads its results row by row through nextResult, and hands them
 * to a ResultSink; doInsertRows loads rows with COPY FROM STDIN. Cancelling works through shared
 * flags: cancel() and the command deadline set flags that nextResult watches, and sendCancel fires
 * PQcancel on detached threads, which settleCancels waits for before the next command. For result
 * columns that come from a table, base names and key, not-null and identity flags are looked up in
 * pg_catalog through queryRows. They are cached by table oid, and the cache is cleared after DDL.
 * Text travels as UTF-8 unless CharacterSet names another encoding, which m_encoder and m_decoder
 * then convert.
 */
#include "PgConnection.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSet>

#include <charconv>
#include <cmath>
#include <limits>

#include <libpq-fe.h>
#include <poll.h>

#include <thread>

#include "PgMetadata.h"
#include "db/StoredDateText.h"
#include "PgPlaceholders.h"
#include "PgTypeMap.h"
#include "text/TextCodec.h"

namespace db {

namespace {

// Seconds allowed for logging in when neither loginTimeout() nor the LoginTimeout parameter gives
// a positive value.
constexpr int kDefaultLoginTimeout = 15;
// SQLSTATE of query_canceled, the error the server reports for a cancelled statement.
constexpr char kQueryCanceled[] = "57014";
// How long a server may stay silent after a cancel request before the connection is given up.
constexpr qint64 kCancelGraceMs = 5000;

// Qt's name of a PostgreSQL client encoding; empty for UTF-8.
QByteArray codecName(const QString& pgName)
{
    // Dashes, underscores and case are dropped before comparing, so "win-1251" and "Win_1251" both
    // become "WIN1251".
    QString n = pgName.trimmed().toUpper();
    n.remove(QLatin1Char('-'));
    n.remove(QLatin1Char('_'));
    if (n.isEmpty() || n == QLatin1String("UTF8") || n == QLatin1String("UNICODE"))
        return {};
    static const QHash<QString, const char*> map{
        {QStringLiteral("SQLASCII"), "ISO-8859-1"},
        {QStringLiteral("LATIN1"), "ISO-8859-1"},
        {QStringLiteral("LATIN2"), "ISO-8859-2"},
        {QStringLiteral("LATIN3"), "ISO-8859-3"},
        {QStringLiteral("LATIN4"), "ISO-8859-4"},
        {QStringLiteral("LATIN5"), "ISO-8859-9"},
        {QStringLiteral("LATIN6"), "ISO-8859-10"},
        {QStringLiteral("LATIN7"), "ISO-8859-13"},
        {QStringLiteral("LATIN8"), "ISO-8859-14"},
        {QStringLiteral("LATIN9"), "ISO-8859-15"},
        {QStringLiteral("LATIN10"), "ISO-8859-16"},
        {QStringLiteral("ISO88595"), "ISO-8859-5"},
        {QStringLiteral("ISO88596"), "ISO-8859-6"},
        {QStringLiteral("ISO88597"), "ISO-8859-7"},
        {QStringLiteral("ISO88598"), "ISO-8859-8"},
        {QStringLiteral("WIN866"), "IBM866"},
        {QStringLiteral("WIN874"), "windows-874"},
        {QStringLiteral("KOI8R"), "KOI8-R"},
        {QStringLiteral("KOI8U"), "KOI8-U"},
        {QStringLiteral("SJIS"), "Shift_JIS"},
        {QStringLiteral("EUCJP"), "EUC-JP"},
        {QStringLiteral("EUCKR"), "EUC-KR"},
        {QStringLiteral("UHC"), "windows-949"},
        {QStringLiteral("BIG5"), "Big5"},
        {QStringLiteral("GBK"), "GBK"},
        {QStringLiteral("GB18030"), "GB18030"},
    };
    if (const char* known = map.value(n))
        return known;
    // Seven-character Windows names map by number; for example, "WIN1250" becomes "windows-1250".
    if (n.startsWith(QLatin1String("WIN")) && n.size() == 7)
        return QByteArray("windows-") + n.mid(3).toLatin1();
    // Unknown names go to Qt as written; doOpen rejects them if Qt has no codec for them.
    return pgName.trimmed().toLatin1();
}

QString versionText(int v)
{
    if (v <= 0)
        return {};
    // From version 10 on, the number is major*10000+minor, so 150004 gives "15.4". Earlier
    // versions add a patch level, so 90624 gives "9.6.24".
    if (v >= 100000)
        return QStringLiteral("%1.%2").arg(v / 10000).arg(v % 10000);
    return QStringLiteral("%1.%2.%3").arg(v / 10000).arg((v / 100) % 100).arg(v % 100);
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Tags match by prefix, so "START TRANSACTION" and "ROLLBACK" both count. Statements with these
// tags suppress the note about rolled-back changes.
bool isTransactionTag(const char* tag)
{
    for (const char* t : {"BEGIN", "START", "COMMIT", "ROLLBACK", "END", "SAVEPOINT", "RELEASE",
                          "PREPARE", "ABORT"})
        if (qstrncmp(tag, t, qstrlen(t)) == 0)
            return true;
    return false;
}

// Statements with these tags are not counted as changes made before an error.
bool isReadOnlyTag(const char* tag)
{
    for (const char* t : {"SELECT", "SHOW", "SET", "RESET", "EXPLAIN", "FETCH", "DO", "LISTEN",
                          "NOTIFY", "DISCARD"})
        if (qstrncmp(tag, t, qstrlen(t)) == 0)
            return true;
    return false;
}

// These tags clear the base-table cache, because table layouts may have changed.
bool isDdlTag(const char* tag)
{
    return qstrncmp(tag, "ALTER", 5) == 0 || qstrncmp(tag, "DROP", 4) == 0 ||
           qstrncmp(tag, "CREATE", 6) == 0;
}

} // namespace

// State of one command while its results arrive.
struct PgConnection::Running {
    explicit Running(ResultSink& s) : sink(s) {}
    ResultSink& sink;
    qint64 deadline = 0;    // ms since epoch, 0 = none
    bool stopping = false;  // a cancel was asked for: rows still arriving are dropped
    qint64 quietSince = 0;  // while stopping: since when the server has sent nothing
    bool abandoned = false; // the server ignored the cancel; the connection is given up
    MemTablePtr table;      // result set being filled
    std::vector<TextValueReader::Kind> readers;
};

PgConnection::PgConnection(ConnectionParams params, QString driverId)
    : Connection(std::move(driverId), std::move(params))
{}

PgConnection::~PgConnection()
{
    close();
}

QString PgConnection::clientVersion() const
{
    return versionText(PQlibVersion());
}

std::optional<QString> PgConnection::encryption() const
{
    // The result is nullopt when not connected and an empty string when connected without SSL.
    if (!m_conn)
        return std::nullopt;
    if (!PQsslInUse(m_conn))
        return QString();
    return QStringLiteral("%1, %2").arg(QString::fromLatin1(PQsslAttribute(m_conn, "protocol")),
                                        QString::fromLatin1(PQsslAttribute(m_conn, "cipher")));
}

QString PgConnection::currentCatalog() const
{
    // When connected, PQdb gives the database actually in use; otherwise the configured one is
    // returned.
    if (m_conn)
        return QString::fromUtf8(PQdb(m_conn));
    return params().value(QStringLiteral("Database"));
}

// Whether the session reads backslashes in ordinary literals as plain characters (the server
// reports the setting whenever it changes).
bool PgConnection::standardStrings(PGconn* conn)
{
    const char* value = PQparameterStatus(conn, "standard_conforming_strings");
    // A server that has not reported the setting counts as "on".
    return !value || qstrcmp(value, "off") != 0;
}

QByteArray PgConnection::encode(const QString& text) const
{
    if (m_utf8)
        return text::encodeUtf8Escaped(text);
    return text::encodeEscaped(m_encoder, text);
}

QString PgConnection::decode(const char* data, qsizetype length) const
{
    // A length of -1 marks a null-terminated string.
    if (length < 0)
        length = qsizetype(qstrlen(data));
    if (m_utf8)
        return QString::fromUtf8(data, length);
    return m_decoder.decode(QByteArrayView(data, length));
}

Error PgConnection::connectionError(const QString& what) const
{
    QString detail = m_conn ? decode(PQerrorMessage(m_conn), -1).trimmed() : QString();
    if (detail.isEmpty())
        return makeError(what);
    if (what.isEmpty())
        return makeError(detail);
    return makeError(what + QStringLiteral(": ") + detail);
}

// ---------------------------------------------------------------------------------------------
// open, close, cancel

Result<> PgConnection::doOpen()
{
    // An empty CharacterSet, or a UTF-8 spelling of it, keeps m_utf8 on, and no codec is created.
    const QByteArray charset = codecName(params().value(QStringLiteral("CharacterSet")));
    m_utf8 = charset.isEmpty();
    if (!m_utf8) {
        m_decoder = QStringDecoder(charset.constData());
        m_encoder = QStringEncoder(charset.constData());
        // A character set Qt cannot convert fails before any connection attempt.
        if (!m_decoder.isValid() || !m_encoder.isValid())
            return makeError(QStringLiteral("Character set \"%1\" is not supported")
                                 .arg(params().value(QStringLiteral("CharacterSet"))));
    }

    // libpq's own keywords, so that any of them can be passed through from the definition.
    QSet<QString> known;
    // PQconndefaults lists every keyword libpq accepts. Only parameters named by one of these pass
    // through unchanged.
    if (PQconninfoOption* defaults = PQconndefaults()) {
        for (PQconninfoOption* o = defaults; o->keyword; ++o)
            known.insert(QString::fromLatin1(o->keyword));
        PQconninfoFree(defaults);
    }

    std::vector<std::pair<QByteArray, QByteArray>> kv;
    // set replaces a key that is already present. The named parameters below therefore override
    // pass-through libpq keywords of the same name.
    auto set = [&](const char* key, const QString& value) {
        for (auto& p : kv)
            if (p.first == key) {
                p.second = value.toUtf8();
                return;
            }
        kv.emplace_back(key, value.toUtf8());
    };
    QString userOptions;
    for (const auto& [name, value] : params().items()) {
        const QString key = name.trimmed();
        // The user's "options" are held back and appended after the fixed -c settings further
        // down.
        if (key.compare(QLatin1String("options"), Qt::CaseInsensitive) == 0)
            userOptions = value;
        else if (known.contains(key.toLower()))
            set(key.toLower().toLatin1().constData(), value);
    }
    auto param = [&](const char* name) {
        return params().value(QLatin1String(name)).trimmed();
    };
    if (!param("Server").isEmpty())
        set("host", param("Server"));
    if (!param("Port").isEmpty())
        set("port", param("Port"));
    if (!param("Database").isEmpty())
        set("dbname", param("Database"));
    if (!param("User_Name").isEmpty())
        set("user", param("User_Name"));
    // Password is checked with contains rather than for emptiness, so an empty password is still
    // passed.
    if (params().contains(QStringLiteral("Password")))
        set("password", params().value(QStringLiteral("Password")));
    if (!param("ApplicationName").isEmpty())
        set("application_name", param("ApplicationName"));
    set("fallback_application_name", QStringLiteral("Skarvo"));
    set("client_encoding", m_utf8 ? QStringLiteral("UTF8") : param("CharacterSet"));
    // The order is loginTimeout(), then the LoginTimeout parameter, then 15 s. At least 2 s are
    // passed, so a timeout of 1 is sent as "2".
    int timeout = loginTimeout();
    if (timeout <= 0)
        timeout = params().intValue(QStringLiteral("LoginTimeout"), kDefaultLoginTimeout);
    if (timeout <= 0)
        timeout = kDefaultLoginTimeout;
    set("connect_timeout", QString::number(std::max(timeout, 2)));
    // A dead server or network is noticed within a minute, also while a command waits for it.
    auto setDefault = [&](const char* key, const char* value) {
        for (const auto& p : kv)
            if (p.first == key)
                return;
        kv.emplace_back(key, value);
    };
    setDefault("keepalives", "1");
    setDefault("keepalives_idle", "20");
    setDefault("keepalives_interval", "10");
    setDefault("keepalives_count", "3");
    // Values are read in ISO form; full float precision on servers older than 12.
    set("options", QStringLiteral("-c DateStyle=ISO,MDY -c extra_float_digits=3 ") + userOptions);

    std::vector<const char*> keys, values;
    for (const auto& p : kv) {
        keys.push_back(p.first.constData());
        values.push_back(p.second.constData());
    }
    // PQconnectdbParams needs null-terminated arrays. The QByteArrays in kv own the strings and
    // live through the call.
    keys.push_back(nullptr);
    values.push_back(nullptr);

    // An expand_dbname of 0 takes dbname literally, not as a connection string.
    PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!conn)
        return makeError(QStringLiteral("Out of memory while connecting"));
    if (PQstatus(conn) != CONNECTION_OK) {
        QString msg = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQfinish(conn);
        if (msg.isEmpty())
            msg = QStringLiteral("Could not connect to the server");
        return makeError(msg);
    }
    // Notices go to whichever sink m_messageSink points at while a command runs.
    PQsetNoticeReceiver(conn, &PgConnection::noticeReceiver, this);
    m_dialect.setStandardStrings(standardStrings(conn));
    m_serverVersionNumber = PQserverVersion(conn);
    m_serverVersion = versionText(m_serverVersionNumber);
    m_tableCache.clear();
    m_pendingOrigins.clear();
    // m_conn and m_cancel change under the same mutex that sendCancel reads m_cancel under.
    std::lock_guard lock(m_cancelMutex);
    m_conn = conn;
    m_cancel.reset(PQgetCancel(conn), PQfreeCancel);
    return {};
}

void PgConnection::doClose()
{
    // The connection is detached under the lock but finished outside it. A cancel already running
    // keeps its own shared PGcancel.
    PGconn* conn;
    {
        std::lock_guard lock(m_cancelMutex);
        m_cancel.reset();
        conn = m_conn;
        m_conn = nullptr;
    }
    if (conn)
        PQfinish(conn);
    m_tableCache.clear();
    m_pendingOrigins.clear();
}

void PgConnection::sendCancel()
{
    std::shared_ptr<PGcancel> request;
    {
        std::lock_guard lock(m_cancelMutex);
        request = m_cancel;
    }
    if (!request)
        return;
    // nextResult compares against this time to repeat the cancel at most once a second.
    m_lastCancelSent = nowMs();
    // PQcancel connects to the server anew and waits for nothing but that connection, which on a
    // dead network can take minutes: it runs on a thread of its own, keeping the cancel object
    // alive until it is done.
    std::shared_ptr<CancelsInFlight> flight = m_cancelsInFlight;
    {
        std::lock_guard lock(flight->mutex);
        ++flight->count;
    }
    // The thread holds shared pointers, so the cancel object and the counter outlive a close or
    // the destruction of this connection.
    std::thread([request, flight] {
        char buf[256];
        PQcancel(request.get(), buf, sizeof buf);
        std::lock_guard lock(flight->mutex);
        --flight->count;
        flight->done.notify_all();
    }).detach();
}

void PgConnection::settleCancels()
{
    // The server applies a cancel request to whatever the session runs when it arrives; once
    // PQcancel has returned, the request has been handed to the session, and one arriving
    // between commands is dropped. A request held up longer than this is given up on.
    std::unique_lock lock(m_cancelsInFlight->mutex);
    // Waits up to 3 s for every cancel thread to finish; after that it goes ahead anyway.
    m_cancelsInFlight->done.wait_for(lock, std::chrono::seconds(3),
                                     [this] { return m_cancelsInFlight->count == 0; });
}

void PgConnection::cancel()
{
    // A cancel with no command running is ignored, so it cannot leak into the next command.
    if (!m_executing)
        return;
    m_cancelRequested = true;
    sendCancel();
}

void PgConnection::noticeReceiver(void* self, const PGresult* r)
{
    auto* c = static_cast<PgConnection*>(self);
    // Notices that arrive while no command is running are dropped.
    if (!c->m_messageSink)
        return;
    const char* severity = PQresultErrorField(r, PG_DIAG_SEVERITY);
    const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    QString text = c->decode(primary ? primary : PQresultErrorMessage(r), -1).trimmed();
    if (severity)
        text = QString::fromUtf8(severity) + QStringLiteral(": ") + text;
    if (const char* detail = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL))
        text += QStringLiteral("\nDETAIL: ") + c->decode(detail, -1);
    if (const char* hint = PQresultErrorField(r, PG_DIAG_MESSAGE_HINT))
        text += QStringLiteral("\nHINT: ") + c->decode(hint, -1);
    c->m_messageSink->serverMessage(text);
}

// ---------------------------------------------------------------------------------------------
// executing

Error PgConnection::resultError(const PGresult* r) const
{
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    const QString sqlState = state ? QString::fromLatin1(state) : QString();
    // query_canceled becomes a Cancelled error only when this side asked for it, through cancel(),
    // the sink or the deadline.
    if (sqlState == QLatin1String(kQueryCanceled) && (m_cancelRequested || m_timedOut)) {
        if (m_timedOut)
            return makeError(QStringLiteral("Command timed out after %1 s").arg(commandTimeout()),
                             0, sqlState, Error::Cancelled);
        return makeError(QStringLiteral("Command cancelled"), 0, sqlState, Error::Cancelled);
    }
    QString text = decode(PQresultErrorMessage(r), -1).trimmed();
    // libpq pads the severity ("ERROR:  ..."); one blank reads better in a message pane.
    const qsizetype colon = text.indexOf(QLatin1String(":  "));
    if (colon > 0 && colon < 10)
        text.remove(colon + 1, 1);
    if (text.isEmpty())
        text = connectionError({}).message;
    // A cancel this side did not ask for (a COPY ended with an error, statement_timeout, another
    // session's pg_cancel_backend) is an error like any other.
    return makeError(text, 0, sqlState);
}

PGresult* PgConnection::nextResult(Running& run)
{
    // Waits until libpq has a whole result. On each pass it checks the deadline, the sink and the
    // cancel flag; while stopping, it repeats the cancel every second and gives up after
    // kCancelGraceMs of silence. It then polls the socket for at most 200 ms.
    const int fd = PQsocket(m_conn);
    while (PQisBusy(m_conn)) {
        const qint64 now = nowMs();
        if (run.deadline > 0 && now >= run.deadline && !m_timedOut) {
            m_timedOut = true;
            run.stopping = true;
        }
        if (!run.stopping && run.sink.shouldStop()) {
            m_cancelRequested = true;
            run.stopping = true;
        }
        if (m_cancelRequested)
            run.stopping = true;
        // A cancel request that reaches the server between two statements is ignored, so it is
        // repeated while the command is still running.
        if (run.stopping && now - m_lastCancelSent >= 1000)
            sendCancel();
        if (run.stopping) {
            // quietSince restarts whenever data arrives (see below), so the grace period counts
            // silence only.
            if (run.quietSince == 0)
                run.quietSince = now;
            if (now - run.quietSince >= kCancelGraceMs) {
                run.abandoned = true;
                return nullptr;
            }
        }
        int wait = 200;
        // With the deadline 50 ms away, the poll waits 50 ms, so the timeout is noticed on time.
        if (run.deadline > 0 && !m_timedOut)
            wait = int(std::clamp<qint64>(run.deadline - now, 0, 200));
        pollfd p{fd, POLLIN, 0};
        const int ready = fd < 0 ? -1 : poll(&p, 1, wait);
        // A poll error other than EINTR stops the wait; PQgetResult then reports whatever libpq
        // has.
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (ready > 0 && run.stopping)
            run.quietSince = nowMs();
        if (!PQconsumeInput(m_conn))
            break; // the connection failed; PQgetResult reports it
    }
    // PQgetResult returns null once the command's results are exhausted, which ends the callers'
    // loops.
    return PQgetResult(m_conn);
}

bool PgConnection::sessionInTransaction()
{
    if (m_inTransaction)
        return true;
    if (!m_conn)
        return false;
    const PGTransactionStatusType status = PQtransactionStatus(m_conn);
    // A transaction in error still counts as open until it is rolled back.
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

QByteArray PgConnection::paramText(const QVariant& v, int* format) const
{
    *format = 0;
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool() ? "true" : "false";
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // NaN and the infinities are spelled as PostgreSQL reads them. Other doubles use the
        // shortest round-trip form, so 0.1 is written as "0.1".
        if (std::isnan(d))
            return "NaN";
        if (std::isinf(d))
            return d > 0 ? "Infinity" : "-Infinity";
        return QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::QByteArray:
        *format = 1;
        return v.toByteArray();
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate).toLatin1();
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
    // Date and time are joined with a space and milliseconds, with no zone, e.g. "2020-01-02
    // 03:04:05.678".
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return (dt.date().toString(Qt::ISODate) + QLatin1Char(' ') +
                dt.time().toString(QStringLiteral("HH:mm:ss.zzz")))
            .toLatin1();
    }
    default:
        return encode(v.toString());
    }
}

FieldDefs PgConnection::describeFields(const PGresult* r, std::vector<ColumnOrigin>& origins) const
{
    const int cols = PQnfields(r);
    FieldDefs fields;
    fields.reserve(cols);
    QSet<unsigned int> tables;
    QSet<quint64> columns;
    bool repeated = false;
    for (int i = 0; i < cols; ++i) {
        FieldDef f;
        f.name = decode(PQfname(r, i), -1);
        PgTypeMap::describe(PQftype(r, i), PQfmod(r, i), f);
        const Oid table = PQftable(r, i);
        const int attnum = PQftablecol(r, i);
        // Columns without a source table, or with attnum 0 or less (expressions, system columns),
        // cannot be written back.
        if (table == InvalidOid || attnum <= 0) {
            f.readOnly = true;
        } else {
            tables.insert(table);
            // The key packs the table oid and the column number. Oid 16384 with attnum 3 gives
            // (16384 << 32) | 3.
            const quint64 key = (quint64(table) << 32) | quint32(attnum);
            repeated = repeated || columns.contains(key);
            columns.insert(key);
            origins.push_back({nullptr, i, table, attnum});
        }
        fields << f;
    }
    // Columns from more than one table cannot be updated through this result; nor can a table
    // joined with itself (a column seen twice may come from either side).
    if (tables.size() > 1 || repeated)
        for (FieldDef& f : fields)
            f.readOnly = true;
    // Only tables already in m_tableCache are filled in here. executeCommand queues the others for
    // resolveOrigins.
    for (const ColumnOrigin& o : origins)
        applyOrigin(fields[o.column], o.tableOid, o.attnum);
    return fields;
}

void PgConnection::applyOrigin(FieldDef& f, unsigned int tableOid, int attnum) const
{
    auto it = m_tableCache.constFind(tableOid);
    if (it == m_tableCache.constEnd())
        return;
    f.baseCatalog = currentCatalog();
    f.baseSchema = it->schema;
    f.baseTable = it->name;
    f.baseColumn = it->columns.value(attnum);
    // Sets nullable only to false. A column that allows null keeps what PgTypeMap gave it.
    if (it->notNull.value(attnum))
        f.nullable = false;
    f.inPrimaryKey = it->inKey.value(attnum);
    f.autoIncrement = it->autoInc.value(attnum);
}

void PgConnection::appendRows(Running& run, const PGresult* r)
{
    MemTable& t = *run.table;
    const int rows = PQntuples(r);
    const int cols = PQnfields(r);
    for (int row = 0; row < rows; ++row) {
        t.beginRow();
        for (int c = 0; c < cols; ++c) {
            if (PQgetisnull(r, row, c)) {
                t.addNull();
                continue;
            }
            const char* v = PQgetvalue(r, row, c);
            const int len = PQgetlength(r, row, c);
            const TextValueReader::Kind kind = run.readers[c];
            // In a non-UTF-8 session, text columns are decoded with the session codec; in UTF-8
            // sessions, TextValueReader reads them below.
            if (kind == TextValueReader::Kind::Text && !m_utf8) {
                t.addText(decode(v, len));
            } else if (kind == TextValueReader::Kind::HexBytes &&
                       !(len >= 2 && v[0] == '\\' && v[1] == 'x')) {
                size_t n = 0;
                unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &n);
                if (raw) {
                    t.addBytes(reinterpret_cast<const char*>(raw), qsizetype(n));
                    PQfreemem(raw);
                } else {
                    t.addBytes(v, len);
                }
            } else {
                TextValueReader::append(t, kind, v, len);
            }
        }
        t.endRow();
    }
}

Result<> PgConnection::doExecute(const QString& sql, const QVariantList* params, ResultSink& sink)
{
    Result<> result = executeCommand(sql, params, sink);
    // A command may have changed how the session reads literals (SET standard_conforming_strings).
    if (m_conn)
        m_dialect.setStandardStrings(standardStrings(m_conn));
    return result;
}

Result<> PgConnection::executeCommand(const QString& sql, const QVariantList* params, ResultSink& sink)
{
    if (!m_conn)
        return makeError(QStringLiteral("Connection is not open"), 0, {}, Error::NotConnected);
    // Waits for earlier cancels first, so a late one cannot stop this command.
    settleCancels();
    m_cancelRequested = false;
    m_timedOut = false;
    m_pendingOrigins.clear();
    // From here on cancel() is heard, also before the server has the command.
    m_executing = true;
    // Outside a transaction block the statements of one text form one transaction: an error
    // takes back what the statements before it changed, which the error then says.
    const bool implicitTransaction = PQtransactionStatus(m_conn) == PQTRANS_IDLE;

    int sent;
    if (params) {
        // Parameter markers are passed through PgPlaceholders::translate before the text is
        // encoded.
        const QByteArray text = encode(PgPlaceholders::translate(sql));
        std::vector<QByteArray> buffers(params->size());
        std::vector<const char*> values(params->size());
        std::vector<int> lengths(params->size()), formats(params->size());
        for (qsizetype i = 0; i < params->size(); ++i) {
            const QVariant& v = (*params)[i];
            // Invalid or null QVariants are sent as SQL NULL. buffers keeps every other value
            // alive until PQsendQueryParams returns.
            if (!v.isValid() || v.isNull()) {
                values[i] = nullptr;
                continue;
            }
            buffers[i] = paramText(v, &formats[i]);
            values[i] = buffers[i].constData();
            lengths[i] = int(buffers[i].size());
        }
        // No parameter types are given, so the server infers them.
        sent = PQsendQueryParams(m_conn, text.constData(), int(params->size()), nullptr,
                                 values.data(), lengths.data(), formats.data(), 0);
    } else {
        sent = PQsendQuery(m_conn, encode(sql).constData());
    }
    if (!sent) {
        m_executing = false;
        Result<> e = connectionError(QStringLiteral("Could not send the command"));
        // If the send failed because the connection broke, the connection is closed before the
        // error is returned.
        if (PQstatus(m_conn) == CONNECTION_BAD)
            close();
        return e;
    }
    // Rows then arrive one at a time as PGRES_SINGLE_TUPLE, and each set ends with a zero-row
    // PGRES_TUPLES_OK. Large results thus stream to the sink. The call must follow the send
    // directly.
    PQsetSingleRowMode(m_conn);
    bool changedBeforeError = false;
    bool transactionControl = false;

    Running run(sink);
    if (commandTimeout() > 0)
        run.deadline = nowMs() + qint64(commandTimeout()) * 1000;
    m_messageSink = &sink;
    Result<> first;
    auto endTable = [&] {
        if (run.table) {
            sink.endResultSet(run.table);
            run.table.reset();
        }
    };
    while (PGresult* r = nextResult(run)) {
        switch (PQresultStatus(r)) {
        case PGRES_SINGLE_TUPLE:
        case PGRES_TUPLES_OK: {
            // The first result of a set creates the table. Origins of uncached tables are queued
            // with a pointer to that table, so resolveOrigins can patch its field definitions
            // later.
            if (!run.table) {
                std::vector<ColumnOrigin> origins;
                const FieldDefs fields = describeFields(r, origins);
                run.table = sink.beginResultSet(fields);
                run.readers.clear();
                for (const FieldDef& f : fields)
                    run.readers.push_back(PgTypeMap::readerOf(f));
                for (ColumnOrigin& o : origins)
                    if (!m_tableCache.contains(o.tableOid)) {
                        o.table = run.table;
                        m_pendingOrigins.push_back(o);
                    }
            }
            // While stopping, rows are still read but dropped, until the server ends the command.
            if (!run.stopping) {
                appendRows(run, r);
                // A sink that refuses rows, or asks to stop, triggers a cancel.
                if (!sink.rowsFetched(*run.table) || sink.shouldStop()) {
                    m_cancelRequested = true;
                    run.stopping = true;
                    sendCancel();
                }
            }
            if (PQresultStatus(r) == PGRES_TUPLES_OK)
                endTable();
            break;
        }
        case PGRES_COMMAND_OK: {
            endTable();
            const char* count = PQcmdTuples(r);
            // PQcmdTuples is empty for commands without a row count, which is reported as 0.
            sink.statementDone(count && *count ? QByteArray(count).toLongLong() : 0);
            const char* tag = PQcmdStatus(r);
            if (isDdlTag(tag))
                m_tableCache.clear();
            // Only statements that succeed before the first error count as changes.
            if (isTransactionTag(tag))
                transactionControl = true;
            else if (first.ok() && !isReadOnlyTag(tag))
                changedBeforeError = true;
            break;
        }
        case PGRES_EMPTY_QUERY:
            break;
        case PGRES_COPY_IN:
            endTable();
            copyIn(run);
            break;
        case PGRES_COPY_OUT:
            endTable();
            // copyOut returns false when the sink would not take the rows.
            if (!copyOut(run) && first.ok())
                first = makeError(QStringLiteral("COPY TO STDOUT is not supported here"));
            break;
        case PGRES_COPY_BOTH:
            if (first.ok())
                first = makeError(QStringLiteral("Replication commands are not supported here"));
            break;
        case PGRES_NONFATAL_ERROR:
        case PGRES_FATAL_ERROR:
        case PGRES_BAD_RESPONSE:
        default:
            endTable();
            // Only the first error is kept; later ones, such as those of an aborted transaction,
            // are dropped.
            if (first.ok()) {
                first = resultError(r);
                // For example, "INSERT ...; SELECT 1/0" sent outside a transaction gets the note.
                // With a BEGIN or COMMIT in the text it does not.
                if (implicitTransaction && changedBeforeError && !transactionControl)
                    first.error().message += QStringLiteral("\nThe changes of the statements before it in "
                                                    "the same text were rolled back");
            }
            break;
        }
        PQclear(r);
    }
    endTable();
    m_messageSink = nullptr;
    m_executing = false;

    // The connection still carries the unfinished command, so it is closed.
    if (run.abandoned) {
        close();
        return makeError(QStringLiteral("The server did not answer the cancel request within %1 s; "
                                        "the connection was closed")
                             .arg(kCancelGraceMs / 1000),
                         0, QLatin1String(kQueryCanceled), Error::Cancelled);
    }

    // A cancel flag that is set with no error reported still ends as Cancelled, so the caller's
    // stop is honoured.
    if (first.ok() && (m_cancelRequested || m_timedOut)) {
        // The statement ended on its own before the request took effect, or the sink stopped
        // the fetch: the caller still asked to stop.
        first =
            m_timedOut
                ? makeError(QStringLiteral("Command timed out after %1 s").arg(commandTimeout()), 0,
                            QLatin1String(kQueryCanceled), Error::Cancelled)
                : makeError(QStringLiteral("Command cancelled"), 0, QLatin1String(kQueryCanceled),
                            Error::Cancelled);
    }
    if (PQstatus(m_conn) == CONNECTION_BAD) {
        if (first.ok())
            first = connectionError(QStringLiteral("The connection to the server was lost"));
        else if (!first.error().message.contains(QLatin1String("connection"), Qt::CaseInsensitive))
            first.error().message += QStringLiteral("\nThe connection to the server was lost");
        close();
        return first;
    }
    // Runs after the command is done, because its query needs an idle connection.
    resolveOrigins();
    return first;
}

// ---------------------------------------------------------------------------------------------
// COPY

bool PgConnection::stopRequested(Running& run)
{
    // Performs the same checks as nextResult without sending anything; callers decide whether to
    // cancel.
    if (run.deadline > 0 && nowMs() >= run.deadline && !m_timedOut)
        m_timedOut = true;
    if (!m_cancelRequested && run.sink.shouldStop())
        m_cancelRequested = true;
    return m_timedOut || m_cancelRequested;
}

void PgConnection::copyIn(Running& run)
{
    // The sink hands the data over piece by piece; a failure ends the copy with the reason, which
    // the server then reports as the command's error.
    QString chunk;
    QByteArray failure;
    for (;;) {
        if (stopRequested(run)) {
            // The reason passed to PQputCopyEnd makes the server fail the COPY with this message.
            failure = m_timedOut ? "command timed out" : "cancelled";
            break;
        }
        const Result<ResultSink::CopyIn> step = run.sink.copyInData(chunk);
        if (!step.ok()) {
            failure = step.message().toUtf8();
            break;
        }
        if (step.value() == ResultSink::CopyIn::End)
            break;
        // None means the sink has no data for this COPY.
        if (step.value() == ResultSink::CopyIn::None) {
            failure = "COPY FROM STDIN has no data here: its data lines must follow it in a script";
            break;
        }
        const QByteArray data = encode(chunk);
        // A failed send leaves the copy open; the next result from nextResult reports the error.
        if (PQputCopyData(m_conn, data.constData(), int(data.size())) != 1)
            return; // the connection failed; the next result reports it
    }
    PQputCopyEnd(m_conn, failure.isEmpty() ? nullptr : failure.constData());
}

bool PgConnection::copyOut(Running& run)
{
    const int fd = PQsocket(m_conn);
    bool taken = true;
    for (;;) {
        char* buf = nullptr;
        // Async mode returns 0 while no complete row has arrived yet, instead of blocking.
        const int n = PQgetCopyData(m_conn, &buf, 1);
        if (n > 0) {
            qsizetype len = n;
            // Each row ends in a line feed, which is removed before the sink sees it.
            if (len > 0 && buf[len - 1] == '\n')
                --len;
            // Once the sink refuses a row, the rest are still read and freed, so the protocol can
            // finish.
            if (taken && !run.stopping)
                taken = run.sink.copyOutRow(decode(buf, len));
            PQfreemem(buf);
            continue;
        }
        if (n < 0)
            break; // done (-1) or failed (-2); the next result tells which
        if (!run.stopping && stopRequested(run)) {
            run.stopping = true;
            sendCancel();
        }
        pollfd p{fd, POLLIN, 0};
        // Waits up to 200 ms for data. A poll error other than EINTR, or a failed PQconsumeInput,
        // ends the loop.
        if (fd < 0 || (poll(&p, 1, 200) < 0 && errno != EINTR) || !PQconsumeInput(m_conn))
            break;
    }
    return taken;
}

// ---------------------------------------------------------------------------------------------
// internal queries, base-table lookup

bool PgConnection::Row::isNull(int col) const
{
    return PQgetisnull(m_r, m_row, col);
}

QString PgConnection::Row::text(int col) const
{
    if (PQgetisnull(m_r, m_row, col))
        return {};
    return m_c.decode(PQgetvalue(m_r, m_row, col), PQgetlength(m_r, m_row, col));
}

int PgConnection::Row::toInt(int col) const
{
    // Reads the text form; null values give 0.
    return QByteArray(PQgetvalue(m_r, m_row, col)).toInt();
}

bool PgConnection::Row::toBool(int col) const
{
    // PostgreSQL's boolean text is "t" or "f".
    return PQgetvalue(m_r, m_row, col)[0] == 't';
}

Result<> PgConnection::queryRows(const QString& sql, const QStringList& params,
                              const std::function<void(const Row&)>& onRow)
{
    if (!m_conn)
        return makeError(QStringLiteral("Connection is not open"), 0, {}, Error::NotConnected);
    settleCancels();
    m_cancelRequested = false;
    m_timedOut = false;
    m_executing = true;
    std::vector<QByteArray> buffers;
    std::vector<const char*> values;
    for (const QString& p : params)
        buffers.push_back(encode(p));
    for (const QByteArray& b : buffers)
        values.push_back(b.constData());
    // Parameters go as text with inferred types; null lengths are allowed because no value is
    // binary.
    if (!PQsendQueryParams(m_conn, encode(sql).constData(), int(values.size()), nullptr,
                           values.data(), nullptr, nullptr, 0)) {
        m_executing = false;
        return connectionError({});
    }
    // nextResult asks a sink whether to stop, so internal queries use one that keeps nothing.
    struct NoSink : ResultSink {
        MemTablePtr beginResultSet(const FieldDefs& f) override
        {
            return std::make_shared<MemTable>(f);
        }
        void statementDone(qint64) override {}
        void serverMessage(const QString&) override {}
    } noSink;
    Running run(noSink);
    if (commandTimeout() > 0)
        run.deadline = nowMs() + qint64(commandTimeout()) * 1000;
    Result<> e;
    while (PGresult* r = nextResult(run)) {
        const ExecStatusType st = PQresultStatus(r);
        // Without single-row mode, a whole set arrives as one PGRES_TUPLES_OK.
        if (st == PGRES_TUPLES_OK) {
            for (int i = 0; i < PQntuples(r); ++i)
                onRow(Row(*this, r, i));
        } else if (st != PGRES_COMMAND_OK && e.ok()) {
            e = resultError(r);
        }
        PQclear(r);
    }
    m_executing = false;
    if (run.abandoned) {
        close();
        return makeError(QStringLiteral("The server did not answer the cancel request; "
                                        "the connection was closed"),
                         0, {}, Error::Cancelled);
    }
    if (PQstatus(m_conn) == CONNECTION_BAD) {
        if (e.ok())
            e = connectionError(QStringLiteral("The connection to the server was lost"));
        close();
    }
    return e;
}

void PgConnection::resolveOrigins()
{
    if (m_pendingOrigins.empty())
        return;
    QStringList oids;
    // Collects each uncached table oid once.
    for (const ColumnOrigin& o : m_pendingOrigins)
        if (!m_tableCache.contains(o.tableOid) && !oids.contains(QString::number(o.tableOid)))
            oids << QString::number(o.tableOid);
    if (!oids.isEmpty()) {
        QHash<unsigned int, TableInfo> found;
        // Returns one row per live column of each table. Primary-key membership comes from the
        // primary index's indkey; autoInc is an identity column or a nextval default.
        const Result<> e = queryRows(
            QStringLiteral(
                "SELECT c.oid, n.nspname, c.relname, a.attnum, a.attname, a.attnotnull, "
                "COALESCE(a.attnum = ANY (i.indkey::int2[]), false), "
                "(a.attidentity <> '' OR COALESCE(pg_get_expr(d.adbin, d.adrelid) LIKE "
                "'nextval(%', false)) "
                "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
                "LEFT JOIN pg_index i ON i.indrelid = c.oid AND i.indisprimary "
                "LEFT JOIN pg_attrdef d ON d.adrelid = c.oid AND d.adnum = a.attnum "
                "WHERE c.oid = ANY ($1::oid[])"),
            {QStringLiteral("{") + oids.join(QLatin1Char(',')) + QStringLiteral("}")},
            [&](const Row& row) {
                TableInfo& t = found[row.text(0).toUInt()];
                t.schema = row.text(1);
                t.name = row.text(2);
                const int attnum = row.toInt(3);
                t.columns.insert(attnum, row.text(4));
                t.notNull.insert(attnum, row.toBool(5));
                t.inKey.insert(attnum, row.toBool(6));
                t.autoInc.insert(attnum, row.toBool(7));
            });
        // If the lookup fails, the queued origins are dropped and the fields keep the names
        // already set.
        if (!e.ok()) {
            m_pendingOrigins.clear();
            return; // names stay unknown; the results themselves are complete
        }
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            m_tableCache.insert(it.key(), it.value());
    }
    // Patches the field definitions of tables the sink already received.
    for (const ColumnOrigin& o : m_pendingOrigins) {
        FieldDef f = o.table->field(o.column);
        applyOrigin(f, o.tableOid, o.attnum);
        o.table->updateFieldDef(o.column, f);
    }
    m_pendingOrigins.clear();
}

Result<MemTablePtr> PgConnection::metadata(const MetaRequest& request)
{
    PgMetadata reader(*this);
    return reader.read(request);
}

} // namespace db

namespace db {

namespace {
// Appends a value in COPY's text format: backslash, tab, line feed and carriage return escaped.
void appendCopyText(QByteArray& out, const char* text, qsizetype size)
{
    // For example, "a<TAB>b" is written as "a\tb". Unchanged spans between escapes are appended in
    // one piece, starting at run.
    const char* const end = text + size;
    const char* run = text; // start of the bytes not yet appended
    for (const char* p = text; p < end; ++p) {
        const char* escaped;
        switch (*p) {
        case '\\': escaped = "\\\\"; break;
        case '\t': escaped = "\\t"; break;
        case '\n': escaped = "\\n"; break;
        case '\r': escaped = "\\r"; break;
        default: continue;
        }
        out.append(run, p - run);
        out.append(escaped, 2);
        run = p + 1;
    }
    out.append(run, end - run);
}

void appendCopyText(QByteArray& out, const QByteArray& text)
{
    appendCopyText(out, text.constData(), text.size());
}

// The COPY text of a cell stored as a number or a date (not NULL, not kept aside), written as
// paramText writes the cell's value; false when the general conversion has to decide.
bool appendStoredNumber(QByteArray& out, const MemTable& source, int row, int col, FieldType type)
{
    char text[48];
    char* end = nullptr;
    if (storageKindOf(type) == StorageKind::Double) {
        const double d = source.doubleValue(row, col);
        // Non-finite doubles return false, so paramText spells them as NaN or Infinity.
        if (!std::isfinite(d))
            return false;
        end = std::to_chars(text, text + sizeof text, d).ptr;
    } else {
        const qint64 v = source.storedInt(row, col);
        // Booleans are stored as integers and written as true or false, as paramText writes them.
        if (type == FieldType::Boolean) {
            out += v ? "true" : "false";
            return true;
        }
        end = isDateTimeType(type) ? StoredDateText::put(text, type, v, true)
                                   : std::to_chars(text, text + sizeof text, v).ptr;
    }
    // A null end means the text did not fit or could not be formed, and the general conversion
    // takes over.
    if (!end)
        return false;
    out.append(text, end - text);
    return true;
}
} // namespace

Result<> PgConnection::doInsertRows(const QString& quotedTable, const QStringList& quotedColumns,
                                 const MemTable& source, const QList<int>& sourceColumns, int firstRecNo,
                                 int count)
{
    // The server expects tab-separated rows, with \N for null, until PQputCopyEnd.
    settleCancels();
    const QString sql = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(quotedTable, quotedColumns.join(QStringLiteral(", ")));
    // Anything but PGRES_COPY_IN means the COPY statement itself failed, for example an unknown
    // table or column.
    PGresult* r = PQexec(m_conn, encode(sql).constData());
    if (PQresultStatus(r) != PGRES_COPY_IN) {
        Result<> e = resultError(r);
        PQclear(r);
        return e;
    }
    PQclear(r);
    QByteArray buffer;
    buffer.reserve(1 << 20);
    bool sendFailed = false;
    for (int i = 0; i < count && !sendFailed; ++i) {
        // storedRow maps the record number to the row where the values are stored.
        const int row = source.storedRow(firstRecNo + i);
        for (int k = 0; k < sourceColumns.size(); ++k) {
            if (k)
                buffer += '\t';
            const int c = sourceColumns[k];
            if (source.isNull(row, c)) {
                buffer += "\\N";
                continue;
            }
            if (!source.isKeptAside(row, c)) {
                // Straight from the storage where the text form needs no Qt types.
                const FieldType type = source.field(c).type;
                const StorageKind kind = storageKindOf(type);
                // Stored text is copied as raw bytes only on UTF-8 connections; other encodings go
                // through paramText and encode.
                if (kind == StorageKind::Text && m_utf8) {
                    const QByteArrayView raw = source.rawBytes(row, c);
                    appendCopyText(buffer, raw.data(), raw.size());
                    continue;
                }
                if ((kind == StorageKind::Int || kind == StorageKind::Double) &&
                    appendStoredNumber(buffer, source, row, c, type))
                    continue;
            }
            const QVariant v = source.value(row, c);
            if (v.metaType().id() == QMetaType::QByteArray) {
                // The COPY text "\\x" reaches the server as "\x". For example, bytes 01 ff are
                // read as the bytea \x01ff.
                buffer += "\\\\x";
                buffer += v.toByteArray().toHex();
            } else {
                int format = 0;
                appendCopyText(buffer, paramText(v, &format));
            }
        }
        buffer += '\n';
        // The buffer is sent each time it passes 1 MiB, so memory stays bounded for large inserts.
        if (buffer.size() > (1 << 20)) {
            sendFailed = PQputCopyData(m_conn, buffer.constData(), static_cast<int>(buffer.size())) != 1;
            buffer.resize(0); // keeps the allocation (clear() would free it)
        }
    }
    if (!sendFailed && !buffer.isEmpty())
        sendFailed = PQputCopyData(m_conn, buffer.constData(), static_cast<int>(buffer.size())) != 1;
    // A failure message makes the server abort the COPY, so no partial load is committed.
    PQputCopyEnd(m_conn, sendFailed ? "sending the rows failed" : nullptr);
    Result<> result;
    // Drains every result, so the connection is idle again; the first one that is not
    // PGRES_COMMAND_OK supplies the error.
    while (PGresult* done = PQgetResult(m_conn)) {
        if (result.ok() && PQresultStatus(done) != PGRES_COMMAND_OK)
            result = resultError(done);
        PQclear(done);
    }
    if (result.ok() && sendFailed)
        result = connectionError(QStringLiteral("COPY"));
    return result;
}

} // namespace db
