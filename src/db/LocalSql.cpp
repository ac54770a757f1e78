#include "LocalSql.h"

#include <QSet>

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "Connection.h"
#include "drivers/sqlite/SqliteConnection.h"
#include "drivers/sqlite/SqliteDialect.h"

namespace db {

namespace {

struct VTab : sqlite3_vtab {
    MemTablePtr table;
};

struct VCursor : sqlite3_vtab_cursor {
    MemTablePtr table;
    int index = 0; // current record index
    int end = 0;   // one past the last record index to visit
};

QString quoteName(const QString& name)
{
    QString inner = name;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString pad2(int v)
{
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

QString timeText(qint64 msOfDay)
{
    const int ms = static_cast<int>(msOfDay % 1000);
    const qint64 s = msOfDay / 1000;
    QString t = pad2(int(s / 3600)) + QLatin1Char(':') + pad2(int(s / 60 % 60)) + QLatin1Char(':') +
                pad2(int(s % 60));
    if (ms)
        t += QLatin1Char('.') + QString::number(ms).rightJustified(3, QLatin1Char('0'));
    return t;
}

QString dateText(const QDate& d)
{
    return d.toString(Qt::ISODate);
}

void resultText(sqlite3_context* ctx, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_text64(ctx, utf8.constData(), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void resultVariant(sqlite3_context* ctx, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_result_null(ctx);
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        sqlite3_result_int64(ctx, v.toLongLong());
        return;
    case QMetaType::Double:
        sqlite3_result_double(ctx, v.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_result_blob64(ctx, b.constData(), b.size(), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QDate:
        resultText(ctx, dateText(v.toDate()));
        return;
    case QMetaType::QTime:
        resultText(ctx, timeText(v.toTime().msecsSinceStartOfDay()));
        return;
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        resultText(ctx, dateText(dt.date()) + QLatin1Char(' ') + timeText(dt.time().msecsSinceStartOfDay()));
        return;
    }
    default:
        resultText(ctx, v.toString());
        return;
    }
}

int xCreate(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** err)
{
    auto* owner = static_cast<LocalSql*>(aux);
    if (argc < 4) {
        *err = sqlite3_mprintf("missing table name");
        return SQLITE_ERROR;
    }
    QString name = QString::fromUtf8(argv[3]).trimmed();
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    MemTablePtr table = owner->lookup(name);
    if (!table) {
        *err = sqlite3_mprintf("no in-memory table %s", argv[3]);
        return SQLITE_ERROR;
    }
    SqliteDialect dialect;
    QStringList cols;
    const QStringList names = LocalSql::columnNames(*table);
    for (int i = 0; i < table->fieldCount(); ++i)
        cols << quoteName(names[i]) + QLatin1Char(' ') + dialect.columnType(table->field(i));
    if (cols.isEmpty())
        cols << QStringLiteral("\"COLUMN1\" TEXT");
    const QByteArray schema = QStringLiteral("CREATE TABLE x(%1)").arg(cols.join(QStringLiteral(", "))).toUtf8();
    const int rc = sqlite3_declare_vtab(db, schema.constData());
    if (rc != SQLITE_OK)
        return rc;
    auto* vt = new VTab;
    std::memset(static_cast<sqlite3_vtab*>(vt), 0, sizeof(sqlite3_vtab));
    vt->table = table;
    *out = vt;
    return SQLITE_OK;
}

int xDisconnect(sqlite3_vtab* vtab)
{
    delete static_cast<VTab*>(vtab);
    return SQLITE_OK;
}

int xBestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info)
{
    const auto* vt = static_cast<VTab*>(vtab);
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (c.usable && c.iColumn == -1 && c.op == SQLITE_INDEX_CONSTRAINT_EQ) {
            info->aConstraintUsage[i].argvIndex = 1;
            info->aConstraintUsage[i].omit = 1;
            info->idxNum = 1;
            info->estimatedCost = 1;
            info->estimatedRows = 1;
            info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
            return SQLITE_OK;
        }
    }
    info->idxNum = 0;
    const double n = std::max(1, vt->table->recordSlotCount());
    info->estimatedCost = n;
    info->estimatedRows = static_cast<sqlite3_int64>(n);
    if (info->nOrderBy == 1 && info->aOrderBy[0].iColumn == -1 && !info->aOrderBy[0].desc)
        info->orderByConsumed = 1;
    return SQLITE_OK;
}

int xOpen(sqlite3_vtab* vtab, sqlite3_vtab_cursor** out)
{
    auto* cur = new VCursor;
    std::memset(static_cast<sqlite3_vtab_cursor*>(cur), 0, sizeof(sqlite3_vtab_cursor));
    cur->table = static_cast<VTab*>(vtab)->table;
    *out = cur;
    return SQLITE_OK;
}

int xClose(sqlite3_vtab_cursor* c)
{
    delete static_cast<VCursor*>(c);
    return SQLITE_OK;
}

void skipDeleted(VCursor* cur)
{
    while (cur->index < cur->end && cur->table->statusOfRecord(cur->index) == UpdateStatus::Deleted)
        ++cur->index;
}

int xFilter(sqlite3_vtab_cursor* c, int idxNum, const char*, int argc, sqlite3_value** argv)
{
    auto* cur = static_cast<VCursor*>(c);
    const int n = cur->table->recordSlotCount();
    if (idxNum == 1 && argc == 1) {
        const int type = sqlite3_value_numeric_type(argv[0]);
        const sqlite3_int64 id = sqlite3_value_int64(argv[0]);
        if (type == SQLITE_INTEGER && id >= 0 && id < n) {
            cur->index = static_cast<int>(id);
            cur->end = cur->index + 1;
        } else {
            cur->index = cur->end = 0;
        }
    } else {
        cur->index = 0;
        cur->end = n;
    }
    skipDeleted(cur);
    return SQLITE_OK;
}

int xNext(sqlite3_vtab_cursor* c)
{
    auto* cur = static_cast<VCursor*>(c);
    ++cur->index;
    skipDeleted(cur);
    return SQLITE_OK;
}

int xEof(sqlite3_vtab_cursor* c)
{
    const auto* cur = static_cast<VCursor*>(c);
    return cur->index >= cur->end;
}

int xColumn(sqlite3_vtab_cursor* c, sqlite3_context* ctx, int col)
{
    const auto* cur = static_cast<VCursor*>(c);
    const MemTable& t = *cur->table;
    if (col < 0 || col >= t.fieldCount()) {
        sqlite3_result_null(ctx);
        return SQLITE_OK;
    }
    const int row = t.rowOfRecord(cur->index);
    if (t.isNull(row, col)) {
        sqlite3_result_null(ctx);
        return SQLITE_OK;
    }
    if (t.isKeptAside(row, col)) {
        resultVariant(ctx, t.value(row, col));
        return SQLITE_OK;
    }
    const FieldType type = t.field(col).type;
    switch (storageKindOf(type)) {
    case StorageKind::Text: {
        const QByteArrayView raw = t.rawBytes(row, col);
        if (type == FieldType::BCD || type == FieldType::FMTBcd) {
            bool ok = false;
            const double d = QByteArray::fromRawData(raw.data(), raw.size()).toDouble(&ok);
            if (ok) {
                sqlite3_result_double(ctx, d);
                return SQLITE_OK;
            }
        }
        // The table does not change while a statement reads it, so SQLite may use the bytes
        // where they are.
        sqlite3_result_text64(ctx, raw.size() ? raw.data() : "", raw.size(), SQLITE_STATIC, SQLITE_UTF8);
        return SQLITE_OK;
    }
    case StorageKind::Bytes: {
        const QByteArrayView raw = t.rawBytes(row, col);
        sqlite3_result_blob64(ctx, raw.size() ? raw.data() : "", raw.size(), SQLITE_STATIC);
        return SQLITE_OK;
    }
    case StorageKind::Double:
        sqlite3_result_double(ctx, t.doubleValue(row, col));
        return SQLITE_OK;
    case StorageKind::Int:
        if (isDateTimeType(type))
            resultVariant(ctx, t.value(row, col));
        else
            sqlite3_result_int64(ctx, t.intValue(row, col));
        return SQLITE_OK;
    }
    return SQLITE_OK;
}

int xRowid(sqlite3_vtab_cursor* c, sqlite3_int64* rowid)
{
    *rowid = static_cast<VCursor*>(c)->index;
    return SQLITE_OK;
}

sqlite3_module& module()
{
    static sqlite3_module m = [] {
        sqlite3_module mod{};
        mod.iVersion = 0;
        mod.xCreate = xCreate;
        mod.xConnect = xCreate;
        mod.xBestIndex = xBestIndex;
        mod.xDisconnect = xDisconnect;
        mod.xDestroy = xDisconnect;
        mod.xOpen = xOpen;
        mod.xClose = xClose;
        mod.xFilter = xFilter;
        mod.xNext = xNext;
        mod.xEof = xEof;
        mod.xColumn = xColumn;
        mod.xRowid = xRowid;
        return mod;
    }();
    return m;
}

class SilentSink : public ResultSink {
public:
    MemTablePtr beginResultSet(const FieldDefs& f) override { return std::make_shared<MemTable>(f); }
    void statementDone(qint64) override {}
    void serverMessage(const QString&) override {}
};

// DelimitedLine(separator, v1, ..., vn): the text of every value (NULL as empty) followed by the
// separator, built in one buffer (a chain of || copies the growing line once per operator).
void delimitedLine(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    thread_local std::string line;
    line.clear();
    if (argc < 1) {
        sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
        return;
    }
    const char* sep = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int sepLength = sep ? sqlite3_value_bytes(argv[0]) : 0;
    for (int i = 1; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) != SQLITE_NULL) {
            const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[i]));
            if (text)
                line.append(text, size_t(sqlite3_value_bytes(argv[i])));
        }
        if (sepLength > 0)
            line.append(sep, size_t(sepLength));
    }
    sqlite3_result_text64(ctx, line.data(), line.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

} // namespace

namespace {

void appendDoubleText(QByteArray& out, double value)
{
    // SQLite's own text form of a REAL value ("%!.15g": 15 significant digits, an integral
    // value keeps ".0", also before an exponent), built with to_chars for speed.
    if (std::isnan(value))
        return; // SQLite takes NaN as NULL
    if (!std::isfinite(value)) {
        char buf[64];
        sqlite3_snprintf(int(sizeof buf), buf, "%!.15g", value);
        out.append(buf);
        return;
    }
    char buf[64];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    const std::string_view text(buf, size_t(r.ptr - buf));
    const size_t e = text.find('e');
    const std::string_view mantissa = text.substr(0, e);
    out.append(mantissa.data(), qsizetype(mantissa.size()));
    if (mantissa.find('.') == std::string_view::npos)
        out.append(".0", 2);
    if (e != std::string_view::npos)
        out.append(text.data() + e, qsizetype(text.size() - e));
}

void appendNumber(QByteArray& out, qint64 value)
{
    char buf[24];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr - buf);
}

void appendDigits(QByteArray& out, int value, int width)
{
    char buf[8];
    for (int i = width - 1; i >= 0; --i) {
        buf[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(buf, width);
}

// "YYYY-MM-DD" of a Julian day; false (nothing written) outside the years 1 to 9999.
bool appendDate(QByteArray& out, qint64 julianDay)
{
    int y = 0, m = 0, d = 0;
    QDate::fromJulianDay(julianDay).getDate(&y, &m, &d);
    if (y < 1 || y > 9999)
        return false;
    appendDigits(out, y, 4);
    out += '-';
    appendDigits(out, m, 2);
    out += '-';
    appendDigits(out, d, 2);
    return true;
}

// timeText() of a time of day; false (nothing written) outside one day.
bool appendTime(QByteArray& out, qint64 msOfDay)
{
    if (msOfDay < 0 || msOfDay >= 86400000)
        return false;
    const int ms = int(msOfDay % 1000);
    const int s = int(msOfDay / 1000);
    appendDigits(out, s / 3600, 2);
    out += ':';
    appendDigits(out, s / 60 % 60, 2);
    out += ':';
    appendDigits(out, s % 60, 2);
    if (ms) {
        out += '.';
        appendDigits(out, ms, 3);
    }
    return true;
}

void appendVariantText(QByteArray& out, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return;
    switch (v.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        appendNumber(out, v.toLongLong());
        return;
    case QMetaType::Double:
        appendDoubleText(out, v.toDouble());
        return;
    case QMetaType::QByteArray:
        out += v.toByteArray();
        return;
    case QMetaType::QDate:
        out += dateText(v.toDate()).toUtf8();
        return;
    case QMetaType::QTime:
        out += timeText(v.toTime().msecsSinceStartOfDay()).toUtf8();
        return;
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        out += (dateText(dt.date()) + QLatin1Char(' ') + timeText(dt.time().msecsSinceStartOfDay())).toUtf8();
        return;
    }
    default:
        out += v.toString().toUtf8();
        return;
    }
}

// The stored form of a date or time cell written directly; false when it needs the general way.
bool appendStoredDateTime(QByteArray& out, FieldType type, qint64 stored)
{
    const qsizetype start = out.size();
    bool ok = false;
    if (type == FieldType::Date) {
        ok = appendDate(out, stored);
    } else if (type == FieldType::Time) {
        ok = appendTime(out, stored);
    } else {
        const qint64 days = stored >= 0 ? stored / 86400000 : -((-stored + 86399999) / 86400000);
        ok = appendDate(out, 2440588 + days);
        if (ok) {
            out += ' ';
            ok = appendTime(out, stored - days * 86400000);
        }
    }
    if (!ok)
        out.truncate(start);
    return ok;
}

} // namespace

void LocalSql::appendValueText(QByteArray& out, const MemTable& t, int row, int col)
{
    // Mirrors xColumn: the value SQLite receives, then SQLite's text of it.
    if (t.isNull(row, col))
        return;
    if (t.isKeptAside(row, col)) {
        appendVariantText(out, t.value(row, col));
        return;
    }
    const FieldType type = t.field(col).type;
    switch (storageKindOf(type)) {
    case StorageKind::Text: {
        const QByteArrayView raw = t.rawBytes(row, col);
        if (type == FieldType::BCD || type == FieldType::FMTBcd) {
            // As QByteArray::toDouble reads it: the whole text, blanks around allowed.
            const QByteArrayView trimmed = raw.trimmed();
            double d = 0;
            const char* begin = trimmed.data();
            const char* end = begin + trimmed.size();
            if (begin != end && *begin == '+')
                ++begin;
            const std::from_chars_result r = std::from_chars(begin, end, d);
            if (r.ec == std::errc() && r.ptr == end && !trimmed.isEmpty()) {
                appendDoubleText(out, d);
                return;
            }
            bool ok = false;
            d = QByteArray::fromRawData(raw.data(), raw.size()).toDouble(&ok);
            if (ok) {
                appendDoubleText(out, d);
                return;
            }
        }
        out.append(raw.data(), raw.size());
        return;
    }
    case StorageKind::Bytes: {
        const QByteArrayView raw = t.rawBytes(row, col);
        out.append(raw.data(), raw.size());
        return;
    }
    case StorageKind::Double:
        appendDoubleText(out, t.doubleValue(row, col));
        return;
    case StorageKind::Int:
        if (!isDateTimeType(type))
            appendNumber(out, t.intValue(row, col));
        else if (!appendStoredDateTime(out, type, t.storedInt(row, col)))
            appendVariantText(out, t.value(row, col));
        return;
    }
}

LocalSql::LocalSql(Connection& connection) : m_connection(connection)
{
    m_moduleName = QStringLiteral("skvo_memtable_%1").arg(reinterpret_cast<quintptr>(this), 0, 16);
}

LocalSql::~LocalSql()
{
    clear();
}

Result<> LocalSql::ensureModule()
{
    auto* sqlite = dynamic_cast<SqliteConnection*>(&m_connection);
    if (!sqlite)
        return Error::make(QStringLiteral("[LocalSql] Local SQL needs an SQLite connection"));
    if (!sqlite->isOpen())
        return Error::make(QStringLiteral("[LocalSql] The local SQL connection is not open"), 0, {},
                           Error::NotConnected);
    if (m_moduleHandle == sqlite->handle())
        return {};
    const int rc = sqlite3_create_module_v2(sqlite->handle(), m_moduleName.toUtf8().constData(),
                                            &module(), this, nullptr);
    if (rc != SQLITE_OK)
        return Error::make(QStringLiteral("[LocalSql] %1").arg(QString::fromUtf8(sqlite3_errstr(rc))), rc);
    const int fn = sqlite3_create_function_v2(sqlite->handle(), "DelimitedLine", -1,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                              delimitedLine, nullptr, nullptr, nullptr);
    if (fn != SQLITE_OK)
        return Error::make(QStringLiteral("[LocalSql] %1").arg(QString::fromUtf8(sqlite3_errstr(fn))), fn);
    m_moduleHandle = sqlite->handle();
    return {};
}

Result<> LocalSql::addTable(const QString& name, MemTablePtr table)
{
    if (auto e = ensureModule(); !e.ok())
        return e;
    removeTable(name);
    m_tables.insert(name.toLower(), table);
    m_names.insert(name.toLower(), name);
    SilentSink sink;
    const QString sql = QStringLiteral("CREATE VIRTUAL TABLE temp.%1 USING %2(%3)")
                            .arg(quoteName(name), m_moduleName, quoteName(name));
    Result<> e = m_connection.execute(sql, sink);
    if (!e.ok()) {
        m_tables.remove(name.toLower());
        m_names.remove(name.toLower());
    }
    return e;
}

void LocalSql::removeTable(const QString& name)
{
    if (!m_tables.contains(name.toLower()))
        return;
    if (m_connection.isOpen() && dynamic_cast<SqliteConnection*>(&m_connection) &&
        static_cast<SqliteConnection&>(m_connection).handle() == m_moduleHandle) {
        SilentSink sink;
        // The table's rows are gone from the module either way; a failed drop leaves an empty name.
        (void)m_connection.execute(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(quoteName(name)), sink);
    }
    m_tables.remove(name.toLower());
    m_names.remove(name.toLower());
}

void LocalSql::clear()
{
    const QStringList names = m_names.values();
    for (const QString& n : names)
        removeTable(n);
}

MemTablePtr LocalSql::table(const QString& name) const
{
    return m_tables.value(name.toLower());
}

MemTablePtr LocalSql::lookup(const QString& name) const
{
    return m_tables.value(name.toLower());
}

QStringList LocalSql::columnNames(const MemTable& table)
{
    QStringList names;
    QSet<QString> used;
    for (int i = 0; i < table.fieldCount(); ++i) {
        QString col = table.field(i).name;
        if (col.isEmpty())
            col = QStringLiteral("COLUMN%1").arg(i + 1);
        QString unique = col;
        for (int k = 1; used.contains(unique.toLower()); ++k)
            unique = col + QLatin1Char('_') + QString::number(k);
        used.insert(unique.toLower());
        names << unique;
    }
    return names;
}

} // namespace db
