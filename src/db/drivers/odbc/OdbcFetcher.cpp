/*
 * Reads a statement's result set into a MemTable. describe() must run first. It builds the
 * FieldDefs and fills m_cols, one read plan per column from OdbcTypeMap adjusted by the driver's
 * Options. fetchAll() then uses block fetch when every column is fixed-width or the driver can
 * re-read bound block data; this binds column-wise row arrays, and values cut short are read again
 * through SQLSetPos and SQLGetData. Otherwise it fetches row by row, binding fixed columns and
 * pulling the rest with SQLGetData into the shared m_scratch buffer. Either way, release() undoes
 * the bindings, since they point into this object.
 */
#include "OdbcFetcher.h"

#include <QSet>

#include <cstring>

#include <sql.h>
#include <sqlext.h>

namespace db {

namespace {

// Indicators are stored as long and handed to the driver as SQLLEN*, which needs the two to be the
// same size.
static_assert(sizeof(SQLLEN) == sizeof(long), "SQLLEN is expected to be a long");
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "UTF-16 SQLWCHAR expected");

// Bytes of bound arrays per result set in block mode, and the most rows per block.
constexpr int kBlockBytes = 1 << 20;
// A row of 1024 bytes or less gets the full 1024 rows per block; a 4096-byte row gets 256.
constexpr int kMaxBlockRows = 1024;

QString wideText(const SQLWCHAR* text, SQLSMALLINT chars)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), chars);
}

// A string attribute of column `col`.
QString stringAttribute(SQLHSTMT stmt, SQLUSMALLINT col, SQLUSMALLINT field)
{
    // The length comes back in bytes and is the full length, so it is halved and clamped to the
    // 511 characters the buffer holds; a negative length gives 0.
    SQLWCHAR buf[512];
    SQLSMALLINT bytes = 0;
    if (!SQL_SUCCEEDED(SQLColAttributeW(stmt, col, field, buf, sizeof buf, &bytes, nullptr)))
        return {};
    const int chars = std::clamp<int>(bytes / int(sizeof(SQLWCHAR)), 0, int(std::size(buf)) - 1);
    return wideText(buf, SQLSMALLINT(chars));
}

SQLLEN numericAttribute(SQLHSTMT stmt, SQLUSMALLINT col, SQLUSMALLINT field, SQLLEN fallback)
{
    SQLLEN value = fallback;
    // Numeric attributes come through the last argument. On failure the caller's fallback is
    // returned, for example false for SQL_DESC_UNSIGNED.
    if (!SQL_SUCCEEDED(SQLColAttributeW(stmt, col, field, nullptr, 0, nullptr, &value)))
        return fallback;
    return value;
}

// Pads every part with zeros: (987, 3, 4) gives "0987-03-04".
QString dateText(int y, int m, int d)
{
    return QStringLiteral("%1-%2-%3")
        .arg(y, 4, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(d, 2, 10, QLatin1Char('0'));
}

} // namespace

// Only the last path component, lowercased, is tested: "/usr/lib/psqlodbcw.so" gives
// "psqlodbcw.so". The tests are independent, so a file name that matches several of them gets all
// of their options.
OdbcFetcher::Options OdbcFetcher::OptionsFor(const QString& driverFile, const QString& charset)
{
    const QString file = driverFile.section(QLatin1Char('/'), -1).toLower();
    Options o;
    // psqlODBC re-reads values of a block correctly. Its Unicode build hands SQL_C_CHAR over as
    // UTF-8 (its connection's client encoding), the ANSI build in the database's encoding.
    if (file.startsWith(QLatin1String("psqlodbcw"))) {
        o.blocksWithText = true;
        o.utf8Char = true;
    } else if (file.startsWith(QLatin1String("psqlodbca"))) {
        o.blocksWithText = true;
    }
    // MariaDB's driver (libmaodbc) ends a streamed result after a value was re-read with
    // SQLSetPos: it keeps the row-at-a-time fetch. Its SQL_C_CHAR data is in the connection's
    // character set, UTF-8 unless CHARSET names another; SQL_C_WCHAR costs it about a second
    // per text column and million rows.
    if (file.contains(QLatin1String("maodbc"))) {
        const QString cs = charset.trimmed().toLower();
        // utf8Char is on only when no charset is given or it names a UTF-8 set; "latin1", for
        // example, leaves it off.
        o.utf8Char = cs.isEmpty() || cs == QLatin1String("utf8") || cs == QLatin1String("utf8mb4") ||
                     cs == QLatin1String("utf8mb3");
    }
    // MDBTools (Access files): SQLGetData refuses SQL_C_SBIGINT, reports currency as a DECIMAL
    // named MONEY (its value as text), and no base tables; it does not say its SQL_DRIVER_NAME.
    if (file.contains(QLatin1String("mdbodbc")) || file == QLatin1String("mdbtools")) {
        o.int32Integers = true;
        o.moneyIsCurrency = true;
        o.noBaseTables = true;
        // With textSizeInBytes, describe() halves the sizes this driver reports for text columns.
        o.textSizeInBytes = true;
    }
    return o;
}

// The statement handle is not freed here: release() only unbinds it and resets its array
// attributes.
OdbcFetcher::OdbcFetcher(void* stmt, unsigned int getDataExtensions, Options options)
    : m_stmt(stmt), m_getData(getDataExtensions), m_options(options)
{}

OdbcFetcher::~OdbcFetcher()
{
    // Also runs when fetchAll() was never reached, so no binding outlives the buffers in m_cols.
    release();
}

void OdbcFetcher::release()
{
    // Bindings and array attributes outlive the result set; they point into this object.
    SQLFreeStmt(m_stmt, SQL_UNBIND);
    // Only block fetch changes these. The array size goes back to 1, and the fetched-count and
    // status pointers are cleared because they pointed at locals of fetchBlocks().
    if (m_usedBlocks) {
        SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
        SQLSetStmtAttr(m_stmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
    }
}

// Returns the failing SQLRETURN as soon as a call fails, leaving the fields filled only up to that
// column. m_cols is sized to the column count, with entry i-1 for 1-based column i, and both fetch
// paths index it that way.
short OdbcFetcher::describe(FieldDefs* fields)
{
    SQLSMALLINT count = 0;
    SQLRETURN rc = SQLNumResultCols(m_stmt, &count);
    if (!SQL_SUCCEEDED(rc))
        return rc;
    fields->clear();
    m_cols.assign(size_t(count), Col());
    QSet<QString> tables, columns;
    bool repeated = false;
    for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(count); ++i) {
        SQLWCHAR name[512];
        SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = SQL_NULLABLE_UNKNOWN;
        SQLULEN size = 0;
        rc = SQLDescribeColW(m_stmt, i, name, SQLSMALLINT(std::size(name)), &nameLength, &sqlType,
                             &size, &digits, &nullable);
        if (!SQL_SUCCEEDED(rc))
            return rc;
        FieldDef f;
        // nameLength may exceed the buffer when a name was cut short, so at most 511 characters
        // are read.
        f.name = wideText(name, std::min<SQLSMALLINT>(nameLength, SQLSMALLINT(std::size(name) - 1)));
        const bool isUnsigned = numericAttribute(m_stmt, i, SQL_DESC_UNSIGNED, SQL_FALSE) == SQL_TRUE;
        OdbcTypeMap::Column& how = m_cols[i - 1].how;
        how = OdbcTypeMap::describe(sqlType, size, digits, isUnsigned,
                                    stringAttribute(m_stmt, i, SQL_DESC_TYPE_NAME), f);
        // With int32Integers, 64-bit reads become 32-bit ones, except for Largeint and LongWord
        // fields, which keep Int64.
        if (m_options.int32Integers && how.read == OdbcTypeMap::Read::Int64 && f.type != FieldType::Largeint &&
            f.type != FieldType::LongWord)
            how.read = OdbcTypeMap::Read::Int32;
        if (m_options.textSizeInBytes && (f.type == FieldType::WideString || f.type == FieldType::String ||
                                          f.type == FieldType::FixedWideChar || f.type == FieldType::FixedChar)) {
            // This driver reports text sizes in bytes, so a reported 40 becomes 20.
            f.size /= 2;
            how.declaredSize /= 2;
        }
        // A MONEY or CURRENCY decimal becomes a Currency field with precision 19 and scale 4. Its
        // value arrives as text and is parsed as a double by TextValueReader.
        if (m_options.moneyIsCurrency && (sqlType == SQL_DECIMAL || sqlType == SQL_NUMERIC) &&
            (f.nativeTypeName.compare(QLatin1String("MONEY"), Qt::CaseInsensitive) == 0 ||
             f.nativeTypeName.compare(QLatin1String("CURRENCY"), Qt::CaseInsensitive) == 0)) {
            f.type = FieldType::Currency;
            f.precision = 19;
            f.scale = 4;
            f.size = 4;
            how.read = OdbcTypeMap::Read::Text;
            how.textKind = TextValueReader::Kind::Double;
        }
        f.nullable = nullable != SQL_NO_NULLS;
        f.textStyle = m_options.textStyle;
        f.autoIncrement = numericAttribute(m_stmt, i, SQL_DESC_AUTO_UNIQUE_VALUE, SQL_FALSE) == SQL_TRUE;
        f.baseTable = stringAttribute(m_stmt, i, SQL_DESC_BASE_TABLE_NAME);
        if (f.baseTable.isEmpty()) {
            // A column with no base table is read-only, unless the driver never reports base
            // tables (noBaseTables).
            f.readOnly = !m_options.noBaseTables;
        } else {
            f.baseColumn = stringAttribute(m_stmt, i, SQL_DESC_BASE_COLUMN_NAME);
            f.baseSchema = stringAttribute(m_stmt, i, SQL_DESC_SCHEMA_NAME);
            f.baseCatalog = stringAttribute(m_stmt, i, SQL_DESC_CATALOG_NAME);
            if (f.baseColumn.isEmpty())
                f.baseColumn = f.name;
            // Only an explicit SQL_ATTR_READONLY makes the column read-only; an unknown answer
            // counts as writable.
            f.readOnly = numericAttribute(m_stmt, i, SQL_DESC_UPDATABLE, SQL_ATTR_READWRITE_UNKNOWN) ==
                         SQL_ATTR_READONLY;
            // Tables and columns are keyed as schema.table and schema.table.column, lowercased. An
            // empty schema gives ".t". A key that appears twice marks the result as a self-join.
            const QString table = f.baseSchema + QLatin1Char('.') + f.baseTable;
            tables.insert(table.toLower());
            const QString column = table + QLatin1Char('.') + f.baseColumn;
            repeated = repeated || columns.contains(column.toLower());
            columns.insert(column.toLower());
        }
        *fields << f;
    }
    // Columns from more than one table cannot be updated through this result; nor can a table
    // joined with itself (a column seen twice may come from either side).
    if (tables.size() > 1 || repeated)
        for (FieldDef& f : *fields)
            f.readOnly = true;
    return SQL_SUCCESS;
}

short OdbcFetcher::fetchAll(MemTable& table, const std::function<bool()>& stop,
                            const std::function<void()>& info)
{
    // A single variable-width column makes allFixed false. With no columns at all, fetchRows() is
    // used even though allFixed stays true.
    bool allFixed = true;
    for (const Col& c : m_cols)
        allFixed = allFixed && OdbcTypeMap::isFixedWidth(c.how.read);
    const short rc = (allFixed || blocksWithText()) && !m_cols.empty() ? fetchBlocks(table, stop, info)
                                                                        : fetchRows(table, stop, info);
    // Runs after both paths, so the bindings into m_cols and the pointers to fetchBlocks() locals
    // are dropped before returning.
    release();
    return rc;
}

// The value may be unaligned inside a block buffer, so it is copied out with memcpy. Read kinds
// without a case here add a null.
void OdbcFetcher::appendFixed(MemTable& table, OdbcTypeMap::Read read, const char* value) const
{
    switch (read) {
    case OdbcTypeMap::Read::Int64: {
        SQLBIGINT v;
        std::memcpy(&v, value, sizeof v);
        table.addInt(v);
        break;
    }
    case OdbcTypeMap::Read::Int32: {
        SQLINTEGER v;
        std::memcpy(&v, value, sizeof v);
        table.addInt(v);
        break;
    }
    case OdbcTypeMap::Read::Double: {
        double v;
        std::memcpy(&v, value, sizeof v);
        table.addDouble(v);
        break;
    }
    case OdbcTypeMap::Read::Bit:
        // Any non-zero byte gives 1.
        table.addInt(*value ? 1 : 0);
        break;
    case OdbcTypeMap::Read::Date: {
        SQL_DATE_STRUCT d;
        std::memcpy(&d, value, sizeof d);
        const qint64 jd = MemTable::julianDay(d.year, d.month, d.day);
        // A date for which julianDay() gives a negative number is kept as "YYYY-MM-DD" text.
        if (jd < 0)
            table.addText(dateText(d.year, d.month, d.day));
        else
            table.addInt(jd);
        break;
    }
    case OdbcTypeMap::Read::Timestamp: {
        SQL_TIMESTAMP_STRUCT t;
        std::memcpy(&t, value, sizeof t);
        const qint64 jd = MemTable::julianDay(t.year, t.month, t.day);
        // The table keeps milliseconds; a finer value stays as text, unchanged.
        if (jd < 0 || t.fraction % 1000000 != 0 || t.hour > 23 || t.minute > 59 || t.second > 59) {
            QString text = dateText(t.year, t.month, t.day) +
                           QStringLiteral(" %1:%2:%3")
                               .arg(t.hour, 2, 10, QLatin1Char('0'))
                               .arg(t.minute, 2, 10, QLatin1Char('0'))
                               .arg(t.second, 2, 10, QLatin1Char('0'));
            if (t.fraction) {
                // The fraction is padded to nine digits and trailing zeros are dropped: 123400000
                // gives ".1234", and 5 gives ".000000005".
                QString digits = QStringLiteral("%1").arg(t.fraction, 9, 10, QLatin1Char('0'));
                while (digits.endsWith(QLatin1Char('0')))
                    digits.chop(1);
                text += QLatin1Char('.') + digits;
            }
            table.addText(text);
        } else {
            table.addInt(MemTable::storedDateTime(
                jd, MemTable::storedTime(t.hour, t.minute, t.second, int(t.fraction / 1000000))));
        }
        break;
    }
    default:
        table.addNull();
        break;
    }
}

void OdbcFetcher::appendBound(MemTable& table, const Col& c, int row) const
{
    // Each column has one indicator per row, and its values sit c.width bytes apart.
    const long ind = c.indicators[size_t(row)];
    if (ind == SQL_NULL_DATA)
        table.addNull();
    else
        appendFixed(table, c.how.read, c.buffer.data() + size_t(row) * size_t(c.width));
}

// Walks the diagnostic records from 1 until SQL_NO_DATA. The result is true only if there is at
// least one record and every record has state 01004 (string data truncated). Any other state, or a
// failing call, gives false.
bool OdbcFetcher::onlyTruncations() const
{
    bool any = false;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecW(SQL_HANDLE_STMT, m_stmt, record, state, &native, nullptr, 0, &length);
        if (rc == SQL_NO_DATA)
            return any;
        if (!SQL_SUCCEEDED(rc))
            return false;
        if (wideText(state, 5) != QLatin1String("01004"))
            return false;
        any = true;
    }
}

// Needs the option and all three SQLGetData extensions: block, bound and any column. Re-reading a
// value inside a bound block depends on these.
bool OdbcFetcher::blocksWithText() const
{
    const unsigned int needed = SQL_GD_BLOCK | SQL_GD_BOUND | SQL_GD_ANY_COLUMN;
    return m_options.blocksWithText && (m_getData & needed) == needed;
}

short OdbcFetcher::variableCType(const Col& c) const
{
    if (c.how.read == OdbcTypeMap::Read::WText && m_options.utf8Char)
        return SQL_C_CHAR;
    return OdbcTypeMap::cType(c.how.read);
}

// Example: a CHAR column of size 10 gets 41 bytes, a WCHAR column (10+1)*2*2 = 44, and a binary
// column 10, raised to the minimum of 16. A size of 0 or 256 and up gets 256. The largest result
// is 1024.
int OdbcFetcher::variableWidth(const Col& c) const
{
    // Room for the usual values; longer ones are read again whole. A declared size beyond it,
    // or none (long text), gets the largest buffer.
    constexpr int kMinBytes = 16;
    constexpr int kMaxBytes = 256;
    const int size = c.how.declaredSize;
    int bytes = kMaxBytes;
    if (size > 0 && size < kMaxBytes) {
        switch (variableCType(c)) {
        case SQL_C_CHAR:
            bytes = size * 4 + 1; // UTF-8, and a terminator
            break;
        case SQL_C_WCHAR:
            bytes = (size + 1) * int(sizeof(SQLWCHAR)) * 2; // surrogate pairs
            break;
        default:
            bytes = size;
            break;
        }
    }
    return std::clamp(bytes, kMinBytes, kMaxBytes * 4);
}

short OdbcFetcher::fetchBlocks(MemTable& table, const std::function<bool()>& stop,
                               const std::function<void()>& info)
{
    // Widths and C types are fixed before binding and stay the same for the whole fetch.
    for (Col& c : m_cols) {
        const bool fixed = OdbcTypeMap::isFixedWidth(c.how.read);
        c.width = fixed ? OdbcTypeMap::fixedWidth(c.how.read) : variableWidth(c);
        c.boundType = fixed ? OdbcTypeMap::cType(c.how.read) : variableCType(c);
    }
    // Each column costs its width plus one indicator per row: a row of 2000 bytes gives
    // 1048576/2000 = 524 rows.
    int rowBytes = 0;
    for (const Col& c : m_cols)
        rowBytes += c.width + int(sizeof(SQLLEN));
    SQLULEN rows = SQLULEN(std::clamp(kBlockBytes / std::max(rowBytes, 1), 1, kMaxBlockRows));
    // If the array size cannot be set, nothing has been bound yet, so falling back to
    // row-at-a-time fetch is still possible.
    SQLRETURN rc = SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0);
    if (!SQL_SUCCEEDED(rc))
        return fetchRows(table, stop, info);
    // Set as soon as the attribute took, so release() resets it even when a later bind fails.
    m_usedBlocks = true;
    // A driver may lower the size ("option value changed").
    SQLULEN granted = rows;
    // Only a smaller granted size is taken; the buffers below are sized for it.
    if (SQL_SUCCEEDED(SQLGetStmtAttr(m_stmt, SQL_ATTR_ROW_ARRAY_SIZE, &granted, 0, nullptr)) &&
        granted >= 1 && granted < rows)
        rows = granted;
    SQLULEN fetched = 0;
    // The driver writes into status and fetched on every SQLFetch. They are locals, which is why
    // release() clears those pointers.
    std::vector<SQLUSMALLINT> status(rows);
    // Column-wise binding: each column's values lie in one contiguous array, row r at r*width.
    // appendBound() and appendBoundVariable() rely on this layout.
    SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
    SQLSetStmtAttr(m_stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_STATUS_PTR, status.data(), 0);
    for (size_t i = 0; i < m_cols.size(); ++i) {
        Col& c = m_cols[i];
        c.buffer.assign(rows * size_t(c.width), 0);
        c.indicators.assign(rows, 0);
        c.bound = true;
        rc = SQLBindCol(m_stmt, SQLUSMALLINT(i + 1), c.boundType, c.buffer.data(), c.width,
                        reinterpret_cast<SQLLEN*>(c.indicators.data()));
        if (!SQL_SUCCEEDED(rc))
            return rc;
    }
    // Re-reads of long values go through appendUnbound(), which uses m_scratch.
    if (m_scratch.size() < 8192)
        m_scratch.resize(8192);
    for (;;) {
        rc = SQLFetch(m_stmt);
        if (rc == SQL_NO_DATA)
            return SQL_SUCCESS;
        if (!SQL_SUCCEEDED(rc))
            return rc;
        // A value cut short in its buffer is read again: its truncation warning is no news.
        if (rc == SQL_SUCCESS_WITH_INFO && !onlyTruncations())
            info();
        // Re-reading a value (SQLSetPos) may rewrite the fetch's row count and status array.
        const SQLULEN inBlock = fetched;
        const std::vector<SQLUSMALLINT> rowStatus(status.begin(), status.begin() + std::min(inBlock, rows));
        for (SQLULEN r = 0; r < inBlock && r < rows; ++r) {
            // Rows marked NOROW or DELETED are skipped. A row marked ERROR stops the fetch with
            // SQL_ERROR, and the rows already added stay in the table.
            if (rowStatus[r] == SQL_ROW_NOROW || rowStatus[r] == SQL_ROW_DELETED)
                continue;
            if (rowStatus[r] == SQL_ROW_ERROR)
                return SQL_ERROR;
            table.beginRow();
            for (size_t i = 0; i < m_cols.size(); ++i) {
                const Col& c = m_cols[i];
                if (OdbcTypeMap::isFixedWidth(c.how.read)) {
                    appendBound(table, c, int(r));
                    continue;
                }
                rc = appendBoundVariable(table, int(i), int(r));
                if (!SQL_SUCCEEDED(rc)) {
                    // Complete the row so the table stays consistent, then report.
                    for (size_t k = i; k < m_cols.size(); ++k)
                        table.addNull();
                    table.endRow();
                    return rc;
                }
            }
            table.endRow();
        }
        // stop() is checked once per block, so a whole block is added before it is asked.
        if (stop())
            return SQL_SUCCESS;
    }
}

// A null adds a null. A value that fits in its slot is read from the buffer. Otherwise the cursor
// is positioned on the row (1-based) and the column is read whole through appendUnbound().
short OdbcFetcher::appendBoundVariable(MemTable& table, int index, int row)
{
    const Col& c = m_cols[size_t(index)];
    const long ind = c.indicators[size_t(row)];
    if (ind == SQL_NULL_DATA) {
        table.addNull();
        return SQL_SUCCESS;
    }
    // For text, the driver's terminator lies inside the slot, and the indicator leaves it out.
    // With a 41-byte CHAR slot, a 40-byte value fits and a 41-byte value does not.
    const size_t terminator = c.boundType == SQL_C_WCHAR ? sizeof(SQLWCHAR) : c.boundType == SQL_C_CHAR ? 1 : 0;
    // SQL_NO_TOTAL or another negative indicator means the length is unknown, so the value is read
    // again.
    if (ind == SQL_NO_TOTAL || ind < 0 || size_t(ind) + terminator > size_t(c.width)) {
        // Cut short in the buffer: read the row's value again, whole.
        const SQLRETURN rc = SQLSetPos(m_stmt, SQLSETPOSIROW(row + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE);
        if (!SQL_SUCCEEDED(rc))
            return rc;
        return appendUnbound(table, index);
    }
    appendVariable(table, c, c.boundType, c.buffer.data() + size_t(row) * size_t(c.width), qsizetype(ind));
    return SQL_SUCCESS;
}

void OdbcFetcher::appendVariable(MemTable& table, const Col& c, short cType, const char* data, qsizetype bytes)
{
    switch (cType) {
    case SQL_C_WCHAR:
        // The byte count is halved to give UTF-16 code units.
        table.addText(QStringView(reinterpret_cast<const char16_t*>(data), bytes / 2));
        break;
    case SQL_C_CHAR:
        // UTF-8 text (Options::utf8Char), or a value our readers turn into a number, a time, ...
        TextValueReader::append(table,
                                c.how.read == OdbcTypeMap::Read::Text ? c.how.textKind : TextValueReader::Kind::Text,
                                data, bytes);
        break;
    default:
        // Any other C type is binary and is stored as raw bytes.
        table.addBytes(data, bytes);
        break;
    }
}

short OdbcFetcher::fetchRows(MemTable& table, const std::function<bool()>& stop,
                             const std::function<void()>& info)
{
    // Fixed-size columns are bound, unless the driver allows SQLGetData only after the last
    // bound column: then only those before the first column read with SQLGetData.
    const bool anyColumn = m_getData & SQL_GD_ANY_COLUMN;
    bool unboundSeen = false;
    for (size_t i = 0; i < m_cols.size(); ++i) {
        Col& c = m_cols[i];
        const bool fixed = OdbcTypeMap::isFixedWidth(c.how.read);
        // Example: without SQL_GD_ANY_COLUMN, with columns [Int, Text, Int], only the first is
        // bound. The second is read with SQLGetData, and so is the third, because it comes after
        // an unbound column.
        c.bound = fixed && (anyColumn || !unboundSeen);
        unboundSeen = unboundSeen || !c.bound;
        if (!c.bound)
            continue;
        c.width = OdbcTypeMap::fixedWidth(c.how.read);
        c.buffer.assign(size_t(c.width), 0);
        // One row at a time needs one value slot and one indicator.
        c.indicators.assign(1, 0);
        const SQLRETURN rc =
            SQLBindCol(m_stmt, SQLUSMALLINT(i + 1), OdbcTypeMap::cType(c.how.read), c.buffer.data(),
                       c.width, reinterpret_cast<SQLLEN*>(c.indicators.data()));
        if (!SQL_SUCCEEDED(rc))
            return rc;
    }
    if (m_scratch.size() < 8192)
        m_scratch.resize(8192);
    for (;;) {
        SQLRETURN rc = SQLFetch(m_stmt);
        if (rc == SQL_NO_DATA)
            return SQL_SUCCESS;
        if (!SQL_SUCCEEDED(rc))
            return rc;
        // Every warning is passed on here. No variable data is bound on this path, so truncation
        // notices are not filtered out.
        if (rc == SQL_SUCCESS_WITH_INFO)
            info();
        table.beginRow();
        for (size_t i = 0; i < m_cols.size(); ++i) {
            if (m_cols[i].bound) {
                appendBound(table, m_cols[i], 0);
                continue;
            }
            rc = appendUnbound(table, int(i));
            if (!SQL_SUCCEEDED(rc)) {
                // Complete the row so the table stays consistent, then report.
                for (size_t k = i; k < m_cols.size(); ++k)
                    table.addNull();
                table.endRow();
                return rc;
            }
        }
        table.endRow();
        // stop() is checked after every row on this path.
        if (stop())
            return SQL_SUCCESS;
    }
}

short OdbcFetcher::appendUnbound(MemTable& table, int index)
{
    const Col& c = m_cols[size_t(index)];
    const SQLUSMALLINT col = SQLUSMALLINT(index + 1);
    const bool fixed = OdbcTypeMap::isFixedWidth(c.how.read);
    const SQLSMALLINT cType = fixed ? OdbcTypeMap::cType(c.how.read) : variableCType(c);
    if (fixed) {
        // Fixed-width values are read in one call into a 32-byte local buffer.
        char value[32];
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(m_stmt, col, cType, value, sizeof value, &ind);
        if (!SQL_SUCCEEDED(rc))
            return rc;
        if (ind == SQL_NULL_DATA)
            table.addNull();
        else
            appendFixed(table, c.how.read, value);
        return SQL_SUCCESS;
    }
    // Text comes with a terminator in every piece; binary data without.
    const size_t terminator = cType == SQL_C_WCHAR ? sizeof(SQLWCHAR) : cType == SQL_C_CHAR ? 1 : 0;
    size_t have = 0;
    for (;;) {
        SQLLEN ind = 0;
        const size_t room = m_scratch.size() - have;
        const SQLRETURN rc = SQLGetData(m_stmt, col, cType, m_scratch.data() + have, SQLLEN(room), &ind);
        // SQL_NO_DATA means no pieces are left, so the text gathered so far is used.
        if (rc == SQL_NO_DATA)
            break; // every piece was read
        if (!SQL_SUCCEEDED(rc))
            return rc;
        if (ind == SQL_NULL_DATA) {
            table.addNull();
            return SQL_SUCCESS;
        }
        // More is left when the length is unknown or exceeds what fitted. Example: room 8192,
        // CHAR, ind 10000 means more; have becomes 8191, and need is 8191 + 1809 + 1 + 16 = 10017,
        // raised to 8192 + 4096 = 12288.
        const bool more = ind == SQL_NO_TOTAL || size_t(ind) > room - terminator;
        if (!more) {
            have += size_t(ind);
            break;
        }
        // The driver puts a terminator after each piece. The next piece starts at `have` and
        // writes over it.
        have += room - terminator;
        // The rest: its length when the driver says it, else double the buffer.
        size_t need = ind == SQL_NO_TOTAL ? m_scratch.size() * 2
                                          : have + (size_t(ind) - (room - terminator)) + terminator + 16;
        // The buffer grows by at least 4096 bytes each round.
        need = std::max(need, m_scratch.size() + 4096);
        m_scratch.resize(need);
    }
    appendVariable(table, c, cType, m_scratch.data(), qsizetype(have));
    // Keep the scratch buffer from growing without bound after one huge value.
    if (m_scratch.size() > (size_t(64) << 20))
        m_scratch.resize(8192);
    return SQL_SUCCESS;
}

} // namespace db
