/*
 * Runs SQL against an SQLite database through the sqlite3 C API and feeds the results to a
 * ResultSink as MemTables. doOpen checks the parameters, opens the handle and proves the file is a
 * database before publishing it under handleMutex; doClose takes it back under the same mutex, so
 * cancel from another thread never interrupts a closed handle. doExecute runs each statement of
 * the text in turn while progressHandler stops work when the sink asks or the deadline passes.
 * runStatement derives fields from declared types or first-row values and decodes date texts into
 * stored integers; doInsertRows writes rows through one reused insert.
 */
#include "SqliteConnection.h"
#include "SqliteMetadata.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstring>
#include <mutex>

#include <sqlite3.h>

#include "db/MetaTables.h"
#include "db/StoredDateText.h"
#include "db/ValueText.h"
#include "SqliteFunctions.h"
#include "text/TextCodec.h"

namespace db {

namespace {

// A single function-local mutex shared by every connection object.
std::mutex& handleMutex()
{
    // Guards sqlite3_interrupt() from another thread against the handle being closed.
    static std::mutex m;
    return m;
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Reads exactly n ASCII digits: "0123" gives 123. On the first non-digit it clears *ok and returns
// 0; otherwise *ok is left untouched, so several calls can share one flag and be checked once.
int digits(const char* p, int n, bool* ok)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9') {
            *ok = false;
            return 0;
        }
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// Parses SQLite's date and time texts into the MemTable's stored forms: "YYYY-MM-DD",
// "HH:MM[:SS[.fff]]" and the two joined by a blank or "T". Returns false for anything else.
bool parseDate(const char* p, int len, qint64* jd)
{
    // Needs at least ten characters with dashes at positions 4 and 7; characters after the tenth
    // are not looked at here.
    if (len < 10 || p[4] != '-' || p[7] != '-')
        return false;
    bool ok = true;
    const int y = digits(p, 4, &ok), m = digits(p + 5, 2, &ok), d = digits(p + 8, 2, &ok);
    if (!ok)
        return false;
    *jd = MemTable::julianDay(y, m, d);
    // A negative day number from julianDay counts as a failed parse.
    return *jd >= 0;
}

// Accepts "HH:MM", "HH:MM:SS" and "HH:MM:SS.f..."; used must end equal to len, so any trailing
// character makes the parse fail.
bool parseTime(const char* p, int len, qint64* msOfDay)
{
    if (len < 5 || p[2] != ':')
        return false;
    bool ok = true;
    const int h = digits(p, 2, &ok), mi = digits(p + 3, 2, &ok);
    int s = 0, ms = 0;
    int used = 5;
    if (len >= 8 && p[5] == ':') {
        s = digits(p + 6, 2, &ok);
        used = 8;
        // Requires at least one character after the dot, and at least one digit (n == 0 fails).
        if (len > 9 && p[8] == '.') {
            int n = 0, frac = 0;
            // Only the first three fraction digits count: "12:30:05.5" gives n = 1, frac 5 scaled
            // to 500 ms, while "12:30:05.12345" keeps 123 ms.
            for (int i = 9; i < len && p[i] >= '0' && p[i] <= '9'; ++i, ++n)
                if (n < 3)
                    frac = frac * 10 + (p[i] - '0');
            if (n == 0)
                return false;
            for (int i = n; i < 3; ++i)
                frac *= 10;
            ms = frac;
            used = 9 + n;
        }
    }
    if (!ok || used != len || h > 23 || mi > 59 || s > 59)
        return false;
    *msOfDay = MemTable::storedTime(h, mi, s, ms);
    return true;
}

// The first ten characters are the date; if more follow, the eleventh must be a blank or "T" and
// the rest must parse as a time.
bool parseDateTime(const char* p, int len, qint64* stored)
{
    qint64 jd = 0, ms = 0;
    if (!parseDate(p, std::min(len, 10), &jd))
        return false;
    if (len > 10) {
        if (p[10] != ' ' && p[10] != 'T')
            return false;
        if (!parseTime(p + 11, len - 11, &ms))
            return false;
    }
    *stored = MemTable::storedDateTime(jd, ms);
    return true;
}


} // namespace

SqliteConnection::SqliteConnection(ConnectionParams params, QString driverId)
    : Connection(std::move(driverId), std::move(params))
{
}

SqliteConnection::~SqliteConnection()
{
    close();
}

QString SqliteConnection::clientVersion() const
{
    return QString::fromLatin1(sqlite3_libversion());
}

QString SqliteConnection::serverVersion() const
{
    return clientVersion();
}

// Uses the handle's extended code when a handle exists, otherwise rc. An interrupt is reported as
// a timeout only when progressHandler set m_timedOut, otherwise as a cancel.
Error SqliteConnection::lastError(int rc) const
{
    const int code = m_db ? sqlite3_extended_errcode(m_db) : rc;
    if ((rc & 0xff) == SQLITE_INTERRUPT) {
        if (m_timedOut)
            return makeError(QStringLiteral("Command timed out after %1 s").arg(commandTimeout()),
                             code, {}, Error::Cancelled);
        return makeError(QStringLiteral("Command cancelled"), code, {}, Error::Cancelled);
    }
    const QString msg = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                             : QString::fromUtf8(sqlite3_errstr(rc));
    return makeError(msg, code);
}

Result<> SqliteConnection::doOpen()
{
    const QString path = params().value(QStringLiteral("Database"));
    if (path.trimmed().isEmpty())
        return makeError(QStringLiteral("No database file is given (parameter \"Database\")"));
    const QString mode = params().value(QStringLiteral("OpenMode")).trimmed();
    // URI file names are always allowed; "ReadOnly" opens read-only, a mode starting with "Create"
    // may create the file, and any other mode opens read-write on an existing file.
    int flags = SQLITE_OPEN_URI;
    bool mustExist = true;
    if (mode.compare(QLatin1String("ReadOnly"), Qt::CaseInsensitive) == 0) {
        flags |= SQLITE_OPEN_READONLY;
    } else if (mode.startsWith(QLatin1String("Create"), Qt::CaseInsensitive)) {
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        mustExist = false;
    } else {
        flags |= SQLITE_OPEN_READWRITE;
    }
    // ":memory:" and "file:" names always get the create flag and skip the checks that the file
    // exists and is not a directory.
    const bool special = path == QLatin1String(":memory:") || path.startsWith(QLatin1String("file:"));
    if (special)
        flags |= SQLITE_OPEN_CREATE;
    if (mustExist && !special) {
        const QFileInfo fi(path);
        if (!fi.exists())
            return makeError(QStringLiteral("Database file \"%1\" does not exist").arg(path));
        if (fi.isDir())
            return makeError(QStringLiteral("\"%1\" is a directory, not a database file").arg(path));
    }

    sqlite3* handle = nullptr;
    // A failed open may still return a handle, which carries the message and must be closed.
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        Result<> e = makeError(QStringLiteral("Cannot open \"%1\": %2")
                                .arg(path, handle ? QString::fromUtf8(sqlite3_errmsg(handle))
                                                  : QString::fromUtf8(sqlite3_errstr(rc))),
                            rc);
        sqlite3_close_v2(handle);
        return e;
    }
    sqlite3_extended_result_codes(handle, 1);
    // BusyTimeout is in milliseconds, 10000 when not given.
    sqlite3_busy_timeout(handle, params().intValue(QStringLiteral("BusyTimeout"), 10000));
    registerSqliteFunctions(handle);
    // The handler runs every 1000 virtual-machine steps with this object as its context.
    sqlite3_progress_handler(handle, 1000, &SqliteConnection::progressHandler, this);

    // Reading the schema proves the file is a database (sqlite3_open does not look at it).
    rc = sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK && params().value(QStringLiteral("LockingMode"))
                                   .compare(QLatin1String("Exclusive"), Qt::CaseInsensitive) == 0)
        rc = sqlite3_exec(handle, "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK && params().boolValue(QStringLiteral("ForeignKeys"), true))
        rc = sqlite3_exec(handle, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        Result<> e = makeError(QStringLiteral("Cannot open \"%1\": %2")
                                .arg(path, QString::fromUtf8(sqlite3_errmsg(handle))),
                            sqlite3_extended_errcode(handle));
        sqlite3_close_v2(handle);
        return e;
    }
    // The handle becomes visible to cancel() only once it is fully set up.
    std::lock_guard lock(handleMutex());
    m_db = handle;
    return {};
}

// The handle is detached under the lock and closed outside it, so a concurrent cancel() sees
// either the open handle or null; closing a null handle does nothing.
void SqliteConnection::doClose()
{
    sqlite3* handle;
    {
        std::lock_guard lock(handleMutex());
        handle = m_db;
        m_db = nullptr;
    }
    sqlite3_close_v2(handle);
}

bool SqliteConnection::sessionInTransaction()
{
    // True when the connection's own flag is set or SQLite has left autocommit mode, for example
    // after a BEGIN run as plain SQL.
    return m_inTransaction || (m_db && !sqlite3_get_autocommit(m_db));
}

void SqliteConnection::cancel()
{
    std::lock_guard lock(handleMutex());
    if (m_db)
        sqlite3_interrupt(m_db);
}

// A nonzero return interrupts the running statement, which then fails with SQLITE_INTERRUPT;
// m_timedOut lets lastError word that as a timeout rather than a cancel.
int SqliteConnection::progressHandler(void* self)
{
    auto* c = static_cast<SqliteConnection*>(self);
    if (c->m_activeSink && c->m_activeSink->shouldStop())
        return 1;
    if (c->m_deadlineMs > 0 && nowMs() > c->m_deadlineMs) {
        c->m_timedOut = true;
        return 1;
    }
    return 0;
}

void SqliteConnection::mapDeclaredType(const QString& declared, FieldDef& f)
{
    // Splits a declared type into a name and up to two numbers: "NUMERIC(10, 2)" gives name
    // NUMERIC, a = 10 and b = 2, and becomes FMTBcd with precision 10 and scale 2.
    static const QRegularExpression re(
        QStringLiteral("^\\s*([^(]*?)\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?\\s*$"));
    const QRegularExpressionMatch m = re.match(declared);
    // Text the pattern does not match is upper-cased whole; a missing number captures as empty and
    // converts to 0.
    const QString name = (m.hasMatch() ? m.captured(1) : declared).toUpper();
    const int a = m.captured(2).toInt();
    const int b = m.captured(3).toInt();
    f.nativeTypeName = declared;
    f.size = f.precision = f.scale = 0;
    f.textStyle = TextStyle::Sqlite;

    auto is = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (name == QLatin1String(n))
                return true;
        return false;
    };
    // Exact names are tested before substring rules, so the order decides: "INT" is Integer, while
    // "BIGINT" fails the exact lists, contains "INT" and becomes Largeint.
    if (is({"BOOL", "BOOLEAN", "BIT", "LOGICAL", "YESNO"}))
        f.type = FieldType::Boolean;
    else if (is({"SMALLINT", "INT2", "SMALLINT UNSIGNED"}))
        f.type = FieldType::Smallint;
    else if (is({"TINYINT", "INT1"}))
        f.type = FieldType::Shortint;
    else if (is({"INT", "INT4", "MEDIUMINT"}))
        f.type = FieldType::Integer;
    else if (name.contains(QLatin1String("INT")))
        f.type = FieldType::Largeint;
    else if (is({"REAL", "FLOAT", "DOUBLE", "DOUBLE PRECISION", "FLOAT8", "FLOAT4"}))
        f.type = FieldType::Float;
    else if (is({"MONEY", "SMALLMONEY", "CURRENCY"}))
        f.type = FieldType::Currency;
    else if (is({"NUMERIC", "DECIMAL", "NUMBER", "DEC"})) {
        f.type = FieldType::FMTBcd;
        f.precision = a;
        f.scale = b;
        f.size = b;
    } else if (is({"DATE"}))
        f.type = FieldType::Date;
    else if (is({"TIME"}))
        f.type = FieldType::Time;
    else if (is({"DATETIME", "TIMESTAMP", "SMALLDATETIME", "DATETIME2"}))
        f.type = FieldType::DateTime;
    else if (is({"GUID", "UUID", "UNIQUEIDENTIFIER"}))
        f.type = FieldType::Guid;
    else if (is({"CHAR", "NCHAR", "CHARACTER", "NATIONAL CHARACTER"})) {
        f.type = FieldType::FixedWideChar;
        f.size = a > 0 ? a : 1;
    } else if (is({"VARCHAR", "NVARCHAR", "VARCHAR2", "NVARCHAR2", "CHARACTER VARYING",
                   "VARYING CHARACTER", "NATIVE CHARACTER", "STRING"})) {
        // "VARCHAR(20)" becomes a WideString of size 20; "VARCHAR" with no length becomes an
        // unlimited memo.
        f.type = a > 0 ? FieldType::WideString : FieldType::WideMemo;
        f.size = a;
    } else if (is({"BINARY"})) {
        f.type = FieldType::Bytes;
        f.size = a;
    } else if (is({"VARBINARY"})) {
        f.type = FieldType::VarBytes;
        f.size = a;
    } else if (name.contains(QLatin1String("CHAR")) || name.contains(QLatin1String("CLOB")) ||
               name.contains(QLatin1String("TEXT")) || is({"MEMO", "JSON", "XML"}))
        f.type = FieldType::WideMemo;
    else if (name.contains(QLatin1String("BLOB")) || is({"IMAGE", "BYTEA", "GRAPHIC", "RAW"}))
        f.type = FieldType::Blob;
    else if (name.contains(QLatin1String("REAL")) || name.contains(QLatin1String("FLOA")) ||
             name.contains(QLatin1String("DOUB")))
        f.type = FieldType::Float;
    else if (name.isEmpty())
        f.type = FieldType::WideString;
    else {
        // SQLite's NUMERIC affinity for anything else: keep values exactly, as text.
        f.type = FieldType::WideString;
    }
}

Result<> SqliteConnection::bindParams(sqlite3_stmt* stmt, const QVariantList& params)
{
    // Only as many values as the statement has placeholders are bound; extra values are ignored
    // and unfilled placeholders stay unbound.
    const int n = std::min<int>(params.size(), sqlite3_bind_parameter_count(stmt));
    for (int i = 0; i < n; ++i)
        if (const int rc = bindValue(stmt, i + 1, params[i]); rc != SQLITE_OK)
            return lastError(rc);
    return {};
}

// Integer-like types, Bool among them, are bound as 64-bit integers. Dates and times are bound as
// text, with milliseconds only when they are nonzero, which are the forms runStatement decodes
// back.
int SqliteConnection::bindValue(sqlite3_stmt* stmt, int index, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(stmt, index);
    switch (v.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
        return sqlite3_bind_int64(stmt, index, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, index, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return sqlite3_bind_blob64(stmt, index, b.constData(), b.size(), SQLITE_TRANSIENT);
    }
    case QMetaType::QDate:
        return sqlite3_bind_text(stmt, index, v.toDate().toString(Qt::ISODate).toUtf8().constData(), -1,
                                 SQLITE_TRANSIENT);
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        return sqlite3_bind_text(
            stmt, index,
            t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss")).toUtf8().constData(),
            -1, SQLITE_TRANSIENT);
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return sqlite3_bind_text(stmt, index,
                                 dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                                              : QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                     .toUtf8()
                                     .constData(),
                                 -1, SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray t = v.toString().toUtf8();
        return sqlite3_bind_text64(stmt, index, t.constData(), t.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

int SqliteConnection::bindCell(sqlite3_stmt* stmt, int index, const MemTable& source, int row, int col)
{
    if (source.isNull(row, col))
        return sqlite3_bind_null(stmt, index);
    // Values kept aside from the column's own storage go through the general QVariant path.
    if (source.isKeptAside(row, col))
        return bindValue(stmt, index, source.value(row, col));
    const FieldType type = source.field(col).type;
    switch (storageKindOf(type)) {
    case StorageKind::Text: {
        // The table does not change while the rows are written, so SQLite may read the bytes
        // where they are.
        const QByteArrayView raw = source.rawBytes(row, col);
        // A zero-length value is bound through "" so that it stays an empty text rather than
        // becoming NULL.
        return sqlite3_bind_text64(stmt, index, raw.size() ? raw.data() : "", raw.size(), SQLITE_STATIC,
                                   SQLITE_UTF8);
    }
    case StorageKind::Bytes: {
        const QByteArrayView raw = source.rawBytes(row, col);
        return sqlite3_bind_blob64(stmt, index, raw.size() ? raw.data() : "", raw.size(), SQLITE_STATIC);
    }
    case StorageKind::Double:
        return sqlite3_bind_double(stmt, index, source.doubleValue(row, col));
    case StorageKind::Int:
        break;
    }
    const qint64 v = source.storedInt(row, col);
    if (!isDateTimeType(type))
        return sqlite3_bind_int64(stmt, index, v); // a BOOLEAN column may hold any integer
    char text[32];
    // Writes the date or time text into the buffer and returns its end, or null when the value
    // cannot be written this way.
    const char* end = StoredDateText::put(text, type, v, false);
    if (!end) // outside the range written here: the general conversion decides
        return bindValue(stmt, index, source.value(row, col));
    return sqlite3_bind_text(stmt, index, text, int(end - text), SQLITE_TRANSIENT);
}

Result<> SqliteConnection::doInsertRows(const QString& quotedTable, const QStringList& quotedColumns,
                                     const MemTable& source, const QList<int>& sourceColumns, int firstRecNo,
                                     int count)
{
    // One insert statement is prepared and reused for every row, being reset after each step.
    const QString sql = singleRowInsert(quotedTable, quotedColumns);
    sqlite3_stmt* stmt = nullptr;
    if (const int rc = sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr); rc != SQLITE_OK)
        return lastError(rc);
    Result<> result;
    const int columns = std::min<int>(int(sourceColumns.size()), sqlite3_bind_parameter_count(stmt));
    for (int r = 0; r < count && result.ok(); ++r) {
        // Record numbers firstRecNo to firstRecNo + count - 1 are mapped to the table's stored
        // rows.
        const int row = source.storedRow(firstRecNo + r);
        int rc = SQLITE_OK;
        for (int i = 0; i < columns && rc == SQLITE_OK; ++i)
            rc = bindCell(stmt, i + 1, source, row, sourceColumns[i]);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(stmt);
        // A successful insert steps to SQLITE_DONE; a failed bind also ends here with its own
        // code, and the loop stops after the first failure.
        if (rc != SQLITE_DONE)
            result = lastError(rc);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    return result;
}

Result<> SqliteConnection::doExecute(const QString& sql, const QVariantList* params,
                                  ResultSink& sink)
{
    // The whole text is converted once; prepare then walks through it statement by statement using
    // the tail pointer.
    const QByteArray utf8 = text::encodeUtf8Escaped(sql);
    const char* p = utf8.constData();
    const char* end = p + utf8.size();
    m_activeSink = &sink;
    m_timedOut = false;
    // The deadline is an absolute time in milliseconds, 0 meaning none; commandTimeout is in
    // seconds.
    m_deadlineMs = commandTimeout() > 0 ? nowMs() + qint64(commandTimeout()) * 1000 : 0;
    Result<> result;
    bool first = true;
    while (p < end) {
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(m_db, p, static_cast<int>(end - p), &stmt, &tail);
        if (rc != SQLITE_OK) {
            result = lastError(rc);
            break;
        }
        if (!stmt && tail == p) {
            // SQLite reads up to a NUL character and no further: what follows it would be
            // neither run nor reported.
            result = makeError(QStringLiteral("The SQL text holds a NUL character"), SQLITE_MISUSE);
            break;
        }
        p = tail;
        if (!stmt) // only blanks or comments were left
            continue;
        // Parameters are bound only to the first statement of the text; the later ones run without
        // them.
        if (params && first)
            result = bindParams(stmt, *params);
        first = false;
        if (result.ok())
            result = runStatement(stmt, sink);
        sqlite3_finalize(stmt);
        if (!result.ok())
            break;
    }
    m_activeSink = nullptr;
    m_deadlineMs = 0;
    // A sink that asked to stop turns an otherwise successful run into a cancel.
    if (result.ok() && sink.shouldStop())
        result = makeError(QStringLiteral("Command cancelled"), SQLITE_INTERRUPT, {},
                           Error::Cancelled);
    return result;
}

// The first step comes before the fields are built, so columns without a declared type can take
// their type from the first row's values.
Result<> SqliteConnection::runStatement(sqlite3_stmt* stmt, ResultSink& sink)
{
    const int cols = sqlite3_column_count(stmt);
    int rc = sqlite3_step(stmt);
    // A statement without result columns is run to completion and reports only its count of
    // changed rows.
    if (cols == 0) {
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE)
            return lastError(rc);
        sink.statementDone(sqlite3_changes64(m_db));
        return {};
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return lastError(rc);

    FieldDefs fields;
    fields.reserve(cols);
    for (int i = 0; i < cols; ++i) {
        FieldDef f;
        f.name = QString::fromUtf8(sqlite3_column_name(stmt, i));
        f.textStyle = TextStyle::Sqlite;
        if (const char* decl = sqlite3_column_decltype(stmt, i)) {
            mapDeclaredType(QString::fromUtf8(decl), f);
        } else {
            // An expression: its type is the first row's value type.
            switch (rc == SQLITE_ROW ? sqlite3_column_type(stmt, i) : SQLITE_NULL) {
            case SQLITE_INTEGER: f.type = FieldType::Largeint; break;
            case SQLITE_FLOAT: f.type = FieldType::Float; break;
            case SQLITE_BLOB: f.type = FieldType::Blob; break;
            default: f.type = FieldType::WideString; break;
            }
        }
        // Only result columns that come straight from a table column have an origin; every other
        // column is read-only.
        if (const char* table = sqlite3_column_table_name(stmt, i)) {
            const char* column = sqlite3_column_origin_name(stmt, i);
            const char* database = sqlite3_column_database_name(stmt, i);
            f.baseTable = QString::fromUtf8(table);
            f.baseColumn = QString::fromUtf8(column);
            f.baseCatalog = QString::fromUtf8(database);
            int notNull = 0, primaryKey = 0, autoInc = 0;
            if (sqlite3_table_column_metadata(m_db, database, table, column, nullptr, nullptr,
                                              &notNull, &primaryKey, &autoInc) == SQLITE_OK) {
                f.nullable = !notNull;
                f.inPrimaryKey = primaryKey;
                f.autoIncrement = autoInc;
            }
        } else {
            f.readOnly = true;
        }
        fields << f;
    }
    // Columns from more than one base table make every column read-only for updates.
    QString firstTable;
    bool joined = false;
    for (const FieldDef& f : fields)
        if (!f.baseTable.isEmpty()) {
            if (firstTable.isEmpty())
                firstTable = f.baseTable;
            else if (f.baseTable.compare(firstTable, Qt::CaseInsensitive) != 0)
                joined = true;
        }
    if (joined)
        for (FieldDef& f : fields)
            f.readOnly = true;

    MemTablePtr table = sink.beginResultSet(fields);
    std::vector<StorageKind> kinds(cols);
    for (int i = 0; i < cols; ++i)
        kinds[i] = storageKindOf(fields[i].type);

    while (rc == SQLITE_ROW) {
        table->beginRow();
        for (int i = 0; i < cols; ++i) {
            const FieldType ft = fields[i].type;
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_NULL:
                table->addNull();
                break;
            case SQLITE_INTEGER:
                // An integer in a decimal column is stored as its text, the storage a decimal
                // column uses.
                if (kinds[i] == StorageKind::Text && (ft == FieldType::FMTBcd || ft == FieldType::BCD))
                    table->addText(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                   sqlite3_column_bytes(stmt, i));
                else if (isDateTimeType(ft))
                    table->addValue(QVariant(qint64(sqlite3_column_int64(stmt, i))).toString());
                else
                    table->addInt(sqlite3_column_int64(stmt, i));
                break;
            case SQLITE_FLOAT:
                if (kinds[i] == StorageKind::Text && (ft == FieldType::FMTBcd || ft == FieldType::BCD)) {
                    // The value the column holds, not SQLite's 15-digit text of it.
                    char decimal[ValueText::kDoubleTextMax];
                    const char* end =
                        ValueText::putDouble(decimal, sqlite3_column_double(stmt, i), TextStyle::Sqlite);
                    table->addText(decimal, end - decimal);
                } else
                    table->addDouble(sqlite3_column_double(stmt, i));
                break;
            case SQLITE_TEXT: {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                const int n = sqlite3_column_bytes(stmt, i);
                if (kinds[i] == StorageKind::Int && isDateTimeType(ft)) {
                    qint64 stored = 0;
                    // Only texts in the form this driver writes back are decoded, so a value
                    // bound in a WHERE clause matches the stored text exactly; others stay text.
                    const bool parsed = ft == FieldType::Date ? n == 10 && parseDate(t, n, &stored)
                                        : ft == FieldType::Time
                                            ? (n == 8 || (n == 12 && std::memcmp(t + 9, "000", 3) != 0)) &&
                                                  parseTime(t, n, &stored)
                                            : t[n > 10 ? 10 : 0] == ' ' &&
                                                  (n == 19 || (n == 23 && std::memcmp(t + 20, "000", 3) != 0)) &&
                                                  parseDateTime(t, n, &stored);
                    if (parsed)
                        table->addInt(stored);
                    else
                        table->addText(t, n); // kept as text beside the column's type
                } else if (kinds[i] == StorageKind::Bytes) {
                    table->addBytes(t, n);
                } else {
                    table->addText(t, n);
                }
                break;
            }
            case SQLITE_BLOB:
                table->addBytes(static_cast<const char*>(sqlite3_column_blob(stmt, i)),
                                sqlite3_column_bytes(stmt, i));
                break;
            }
        }
        table->endRow();
        // The sink returns false to stop reading; the result set is still closed before the cancel
        // is reported.
        if (!sink.rowsFetched(*table)) {
            sink.endResultSet(table);
            return makeError(QStringLiteral("Command cancelled"), SQLITE_INTERRUPT, {}, Error::Cancelled);
        }
        rc = sqlite3_step(stmt);
    }
    sink.endResultSet(table);
    if (rc != SQLITE_DONE)
        return lastError(rc);
    return {};
}

// ---------------------------------------------------------------------------------------------
// metadata

Result<> SqliteConnection::metaQuery(const QString& sql, const QStringList& args,
                                  const std::function<void(sqlite3_stmt*)>& onRow)
{
    // Binds args as texts to placeholders 1, 2, ... in order and calls onRow once for each row;
    // the statement is finalized on both success and failure.
    if (!m_db)
        return makeError(QStringLiteral("Connection is not open"), 0, {}, Error::NotConnected);
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK)
        return lastError(rc);
    for (int i = 0; i < args.size(); ++i) {
        const QByteArray a = args[i].toUtf8();
        sqlite3_bind_text(stmt, i + 1, a.constData(), a.size(), SQLITE_TRANSIENT);
    }
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        onRow(stmt);
    Result<> e = rc == SQLITE_DONE ? Result<>() : Result<>(lastError(rc));
    sqlite3_finalize(stmt);
    return e;
}

// A new reader is made for each request, reading through this connection.
Result<MemTablePtr> SqliteConnection::metadata(const MetaRequest& request)
{
    SqliteMetadata reader(*this);
    return reader.read(request);
}

} // namespace db
