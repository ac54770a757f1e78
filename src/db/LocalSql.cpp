/*
 * Exposes MemTables to SQL on an SQLite connection as virtual tables of its temp schema, and
 * registers a RecordText function and a DECIMALTEXT collation alongside. addTable first calls
 * ensureModule, which registers the module, function and collation once per connection handle,
 * then records the table under its lower-cased name and runs CREATE VIRTUAL TABLE; SQLite then
 * calls xCreate, which finds the table through lookup() and declares its columns. Cursors walk
 * record indexes, skipping deleted records, and xColumn turns each storage kind into an SQLite
 * value. The virtual table and its cursors hold shared references, so a table stays alive while
 * SQLite uses it.
 */
#include "LocalSql.h"

#include <QSet>

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "Connection.h"
#include "DecimalText.h"
#include "ValueText.h"
#include "drivers/sqlite/SqliteConnection.h"
#include "drivers/sqlite/SqliteDialect.h"

namespace db {

namespace {

// The SQLite base struct comes first, which makes the casts from sqlite3_vtab* in the callbacks
// valid.
struct VTab : sqlite3_vtab {
    MemTablePtr table;
};

// index and end form a half-open range of record indexes; an empty range (index == end) means no
// rows.
struct VCursor : sqlite3_vtab_cursor {
    MemTablePtr table;
    int index = 0; // current record index
    int end = 0;   // one past the last record index to visit
};

// Doubles embedded quotes, e.g. a"b becomes "a""b".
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

// 3723045 ms gives "01:02:03.045"; whole seconds drop the fraction, so 3723000 ms gives
// "01:02:03".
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

// SQLITE_TRANSIENT makes SQLite copy the bytes, needed because utf8 is destroyed on return.
void resultText(sqlite3_context* ctx, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_text64(ctx, utf8.constData(), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// Invalid or null variants give NULL; booleans and integers go out as int64, dates and times as
// ISO text with a space between date and time and no offset, and any other type as its toString()
// text.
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

// Serves as both xCreate and xConnect. argv[3] is the first module argument, which addTable fills
// with the quoted table name, so surrounding quotes are stripped and doubled quotes undone before
// the lookup.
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
    // BCD and FMTBcd columns get COLLATE DECIMALTEXT so that comparisons and ORDER BY on their
    // text follow numeric value.
    SqliteDialect dialect;
    QStringList cols;
    const QStringList names = LocalSql::columnNames(*table);
    for (int i = 0; i < table->fieldCount(); ++i) {
        const FieldType type = table->field(i).type;
        cols << quoteName(names[i]) + QLatin1Char(' ') + dialect.columnType(table->field(i)) +
                    (type == FieldType::BCD || type == FieldType::FMTBcd ? QStringLiteral(" COLLATE DECIMALTEXT")
                                                                         : QString());
    }
    // A table without fields still needs one declared column; xColumn answers NULL for it because
    // its index is at or past fieldCount().
    if (cols.isEmpty())
        cols << QStringLiteral("\"COLUMN1\" TEXT");
    const QByteArray schema = QStringLiteral("CREATE TABLE x(%1)").arg(cols.join(QStringLiteral(", "))).toUtf8();
    const int rc = sqlite3_declare_vtab(db, schema.constData());
    if (rc != SQLITE_OK)
        return rc;
    auto* vt = new VTab;
    // Only the SQLite base part is zeroed, since SQLite reads its fields; the MemTablePtr member
    // is already constructed by new.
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

// An equality on rowid (iColumn -1) becomes a single-record lookup: its value goes to xFilter as
// argument 1 with idxNum 1, and omit stops SQLite from rechecking it. Otherwise a full scan is
// costed at the slot count (at least 1), and ORDER BY rowid ascending is marked as already
// satisfied because scans run in record order.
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

// For a rowid lookup only an integer within [0, slot count) selects one record; with 5 slots,
// rowid = 7, -1 or 2.5 all give an empty range.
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
    // Also applies to a single-record lookup, so asking for a deleted record yields no row.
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

// Maps the cursor's record index to a storage row, then answers NULL, a value the table keeps
// aside (through its QVariant), or the stored value by storage kind.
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
        // Decimals too: their exact text, compared and sorted as numbers by the column's
        // collation. The table does not change while a statement reads it, so SQLite may use
        // the bytes where they are.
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
        // Date and time columns go through value() and resultVariant so SQL sees ISO text, not
        // Julian days or milliseconds.
        if (isDateTimeType(type))
            resultVariant(ctx, t.value(row, col));
        else
            sqlite3_result_int64(ctx, t.intValue(row, col));
        return SQLITE_OK;
    }
    return SQLITE_OK;
}

// The rowid is the record index, which is what xFilter's rowid lookup and RecordText's rowid
// argument expect.
int xRowid(sqlite3_vtab_cursor* c, sqlite3_int64* rowid)
{
    *rowid = static_cast<VCursor*>(c)->index;
    return SQLITE_OK;
}

// Built once and shared by every LocalSql object; each registration passes its own object as
// client data. Version 0 needs only these callbacks, and with no stored state xDisconnect also
// serves as xDestroy.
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

// Receives the output of the CREATE and DROP statements, which is not needed.
class SilentSink : public ResultSink {
public:
    MemTablePtr beginResultSet(const FieldDefs& f) override { return std::make_shared<MemTable>(f); }
    void statementDone(qint64) override {}
    void serverMessage(const QString&) override {}
};

// RecordText(table, rowid, separator, field, ...): the text of each named field of record `rowid`
// of the in-memory table `table` (ValueText; NULL as empty), each followed by the separator.
void recordText(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // Needs at least the table, rowid and separator arguments; a NULL rowid gives NULL.
    if (argc < 3 || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // The table is looked up once per statement: SQLite keeps it with the constant argument.
    auto* held = static_cast<MemTablePtr*>(sqlite3_get_auxdata(ctx, 0));
    if (!held) {
        const auto* owner = static_cast<const LocalSql*>(sqlite3_user_data(ctx));
        const char* name = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        MemTablePtr table = name ? owner->lookup(QString::fromUtf8(name)) : nullptr;
        if (!table) {
            sqlite3_result_error(ctx, "RecordText: no such in-memory table", -1);
            return;
        }
        // If SQLite cannot keep the auxiliary data it destroys it at once, so it is read back to
        // see whether it was stored.
        sqlite3_set_auxdata(ctx, 0, new MemTablePtr(std::move(table)),
                            [](void* p) { delete static_cast<MemTablePtr*>(p); });
        held = static_cast<MemTablePtr*>(sqlite3_get_auxdata(ctx, 0));
        if (!held) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
    }
    const MemTable& t = **held;
    const sqlite3_int64 record = sqlite3_value_int64(argv[1]);
    if (record < 0 || record >= t.recordSlotCount()) {
        sqlite3_result_null(ctx);
        return;
    }
    const int row = t.rowOfRecord(int(record));
    const char* sep = reinterpret_cast<const char*>(sqlite3_value_text(argv[2]));
    const int sepLength = sep ? sqlite3_value_bytes(argv[2]) : 0;
    // The buffer is reused across calls on a thread; once its capacity exceeds 16 MiB (16 << 20
    // bytes) it is released after the call.
    thread_local QByteArray line;
    line.clear();
    // A field number out of range writes no text but still adds the separator: RecordText('t', 0,
    // ',', 0, 9) on a two-field table gives the first value followed by ",,".
    for (int i = 3; i < argc; ++i) {
        const sqlite3_int64 field = sqlite3_value_int64(argv[i]);
        if (field >= 0 && field < t.fieldCount())
            ValueText::append(line, t, row, int(field));
        line.append(sep, sepLength);
    }
    // SQLITE_TRANSIENT is needed because line is cleared on the next call.
    sqlite3_result_text64(ctx, line.constData(), sqlite3_uint64(line.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (line.capacity() > (qsizetype(16) << 20))
        line = QByteArray();
}

// DECIMALTEXT: orders exact decimal texts by their value.
int decimalCollation(void*, int aLength, const void* a, int bLength, const void* b)
{
    // The lengths are byte counts; the texts are not NUL-terminated.
    return DecimalText::compare(static_cast<const char*>(a), aLength, static_cast<const char*>(b), bLength);
}

} // namespace

LocalSql::LocalSql(Connection& connection) : m_connection(connection)
{
    // The object's address in hex makes the module name differ between LocalSql objects on one
    // connection, so each module carries its own client data.
    m_moduleName = QStringLiteral("skvo_memtable_%1").arg(reinterpret_cast<quintptr>(this), 0, 16);
}

LocalSql::~LocalSql()
{
    clear();
}

// Registration is tied to a connection handle: a reopened connection with a new handle registers
// the module, RecordText and DECIMALTEXT again, while the same handle returns at once.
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
    const int fn = sqlite3_create_function_v2(sqlite->handle(), "RecordText", -1, SQLITE_UTF8, this,
                                              recordText, nullptr, nullptr, nullptr);
    if (fn != SQLITE_OK)
        return Error::make(QStringLiteral("[LocalSql] %1").arg(QString::fromUtf8(sqlite3_errstr(fn))), fn);
    const int coll = sqlite3_create_collation_v2(sqlite->handle(), "DECIMALTEXT", SQLITE_UTF8, nullptr,
                                                 decimalCollation, nullptr);
    if (coll != SQLITE_OK)
        return Error::make(QStringLiteral("[LocalSql] %1").arg(QString::fromUtf8(sqlite3_errstr(coll))), coll);
    m_moduleHandle = sqlite->handle();
    return {};
}

Result<> LocalSql::addTable(const QString& name, MemTablePtr table)
{
    if (auto e = ensureModule(); !e.ok())
        return e;
    // The maps are filled before CREATE because xCreate looks the table up while execute runs; on
    // failure both entries are removed again.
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
    // The DROP runs only on the open SQLite handle the module was registered on; otherwise the
    // table is just forgotten.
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
    // Copied first because removeTable edits m_names while the loop runs.
    const QStringList names = m_names.values();
    for (const QString& n : names)
        removeTable(n);
}

MemTablePtr LocalSql::table(const QString& name) const
{
    return m_tables.value(name.toLower());
}

// Same answer as table(); xCreate and RecordText call it to resolve names case-insensitively.
MemTablePtr LocalSql::lookup(const QString& name) const
{
    return m_tables.value(name.toLower());
}

// Fields "id", "" and "ID" give "id", "COLUMN2" and "ID_1"; the suffix loop keeps counting if a
// suffixed name is already taken.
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
