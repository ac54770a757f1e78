/*
 * Runs one Firebird DSQL statement through the C client API. prepare allocates the handle and
 * describes the result columns (m_out) and the parameters (m_in), rebuilding either XSQLDA when
 * the server reports more variables than it holds. Output variables point into per-column Slot
 * buffers that each isc_dsql_fetch refills, and appendValue turns them into MemTable cells. bind
 * rewrites each input XSQLVAR from its described copy to match the Qt type of the value given.
 * Calls go prepare, bind when there are parameters, execute, then fetchAll or rowsAffected; blob
 * and array reads inside a fetch keep their first failure in m_blobError.
 */
#include "FbStatement.h"

#include <QSet>

#include <cstdlib>
#include <cstring>
#include <string>

#include "FbConnection.h"
#include "FbTypeMap.h"

namespace db {

namespace {

// Fails the build on a client header whose handle type differs in size from unsigned int.
static_assert(sizeof(isc_db_handle) == sizeof(unsigned int), "handles are kept as unsigned int");

// Capacity of the first describe; prepare rebuilds a descriptor only when sqld comes back larger
// than this.
constexpr int kInitialVars = 20;
// Largest segment written or read at once; it fits the unsigned short length the segment calls
// take, and it also caps text parameters, less their two-byte length prefix.
constexpr int kMaxSegment = 32767;
// Days between the Julian day number and Firebird's date (days since 1858-11-17).
constexpr qint64 kDateOffset = 2400001;

// Allocates a zeroed XSQLDA with room for at least one variable and sets sqln to that capacity, so
// the server can report the number it needed in sqld; the caller releases it with std::free.
XSQLDA* newSqlda(int count)
{
    auto* da = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(std::max(count, 1))));
    da->version = SQLDA_VERSION1;
    da->sqln = short(std::max(count, 1));
    return da;
}

// Formats a time counted in ten-thousandths of a second since midnight as HH:MM:SS.ffff; 450000005
// gives 45000 seconds and "12:30:00.0005".
QString timeText(qint64 tenThousandths)
{
    const qint64 secs = tenThousandths / 10000;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(secs / 3600, 2, 10, QLatin1Char('0'))
        .arg((secs / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(secs % 60, 2, 10, QLatin1Char('0'))
        .arg(tenThousandths % 10000, 4, 10, QLatin1Char('0'));
}

// "-123.45" from an integer and a negative scale, exactly.
std::string decimalText(qint64 value, int scale)
{
    // Works on the magnitude and adds the sign last: -12345 at scale -2 gives digits "12345", then
    // "123.45", then "-123.45".
    const bool negative = value < 0;
    // The magnitude as unsigned: -INT64_MIN does not fit a signed integer.
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    std::string digits = std::to_string(magnitude);
    const size_t places = size_t(-scale);
    // Leading zeros keep at least one digit before the point: 5 at scale -3 becomes "0005" and
    // then "0.005".
    if (digits.size() <= places)
        digits.insert(0, places - digits.size() + 1, '0');
    digits.insert(digits.size() - places, 1, '.');
    if (negative)
        digits.insert(0, 1, '-');
    return digits;
}

// Reads one numeric item through isc_dsql_sql_info and returns -1 when the call fails or the reply
// starts with another item; the reply is the item code, a two-byte little-endian length, then a
// value of that length.
int statementInfo(ISC_STATUS* status, isc_stmt_handle* stmt, char item)
{
    char items[] = {item};
    char buf[16] = {0};
    if (isc_dsql_sql_info(status, stmt, 1, items, sizeof buf, buf))
        return -1;
    if (buf[0] != item)
        return -1;
    const short length = short(isc_vax_integer(buf + 1, 2));
    return int(isc_vax_integer(buf + 3, length));
}

} // namespace

FbStatement::FbStatement(FbConnection& connection) : m_c(connection) {}

// DSQL_drop releases the server handle itself, unlike the DSQL_close of closeCursor; the status of
// the drop is not checked.
FbStatement::~FbStatement()
{
    if (m_stmt) {
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &m_stmt, DSQL_drop);
    }
    std::free(m_out);
    std::free(m_in);
}

// Gives each described variable its own zeroed buffer and points sqldata and sqlind into it, so
// every fetch writes straight into the slots; the vector must not be resized afterwards or those
// pointers would dangle.
void FbStatement::allocate(XSQLDA*& da, std::vector<Slot>& slots, int count)
{
    slots.assign(size_t(count), Slot());
    for (int i = 0; i < count; ++i) {
        XSQLVAR& v = da->sqlvar[i];
        // The low bit of sqltype only marks a nullable column, so it is masked off for the type
        // test.
        const int type = v.sqltype & ~1;
        size_t bytes = size_t(std::max<short>(v.sqllen, 0));
        // VARCHAR data carries a two-byte length ahead of its sqllen bytes; blob, array and quad
        // columns hold only an ISC_QUAD id.
        if (type == SQL_VARYING)
            bytes += 2;
        else if (type == SQL_BLOB || type == SQL_ARRAY || type == SQL_QUAD)
            bytes = sizeof(ISC_QUAD);
        // Every buffer has at least 8 bytes, even when sqllen is zero or small.
        slots[size_t(i)].data.assign(std::max<size_t>(bytes, 8), 0);
        v.sqldata = slots[size_t(i)].data.data();
        v.sqlind = &slots[size_t(i)].indicator;
    }
}

// Allocates the handle, prepares the text in dialect 3 against the connection's current
// transaction, then describes outputs and inputs. Output buffers are set up once here; input slots
// start empty because each bind fills them.
Result<> FbStatement::prepare(const QString& sql)
{
    ISC_STATUS_ARRAY status;
    if (isc_dsql_allocate_statement(status, m_c.dbHandle(), &m_stmt))
        return m_c.statusError(status, QStringLiteral("The statement could not be allocated"));
    m_out = newSqlda(kInitialVars);
    // The SQL text goes to the server in the connection's encoding.
    const QByteArray text = m_c.encode(sql);
    if (isc_dsql_prepare(status, m_c.trHandle(), &m_stmt, 0, text.constData(), SQL_DIALECT_V6, m_out))
        return m_c.statusError(status, QStringLiteral("The statement could not be prepared"));
    // isc_dsql_prepare describes the output into the first descriptor; when it reports more
    // columns (sqld) than that descriptor holds (sqln), a descriptor of the right size is
    // described again.
    if (m_out->sqld > m_out->sqln) {
        const int n = m_out->sqld;
        std::free(m_out);
        m_out = newSqlda(n);
        if (isc_dsql_describe(status, &m_stmt, SQLDA_VERSION1, m_out))
            return m_c.statusError(status, QStringLiteral("The result could not be described"));
    }
    allocate(m_out, m_outSlots, m_out->sqld);
    // Bytes per character of each output column's character set, taken from the low byte of
    // sqlsubtype; fields() uses them to turn byte lengths into character counts.
    m_bytesPerChar.assign(size_t(m_out->sqld), 1);
    for (int i = 0; i < m_out->sqld; ++i)
        m_bytesPerChar[size_t(i)] = FbTypeMap::bytesPerChar(m_out->sqlvar[i].sqlsubtype & 0xff);
    // Statement kind, or -1 when it cannot be read; execute uses it to recognise EXECUTE
    // PROCEDURE.
    m_type = statementInfo(status, &m_stmt, isc_info_sql_stmt_type);

    m_in = newSqlda(kInitialVars);
    // Parameters are described the same way, growing the descriptor when sqld exceeds sqln.
    if (isc_dsql_describe_bind(status, &m_stmt, SQLDA_VERSION1, m_in))
        return m_c.statusError(status, QStringLiteral("The parameters could not be described"));
    if (m_in->sqld > m_in->sqln) {
        const int n = m_in->sqld;
        std::free(m_in);
        m_in = newSqlda(n);
        if (isc_dsql_describe_bind(status, &m_stmt, SQLDA_VERSION1, m_in))
            return m_c.statusError(status, QStringLiteral("The parameters could not be described"));
    }
    // Keeps the server's description of every parameter; bind restores each XSQLVAR from this copy
    // before retyping it.
    m_inDescribed.assign(m_in->sqlvar, m_in->sqlvar + m_in->sqld);
    m_inSlots.assign(size_t(m_in->sqld), Slot());
    return {};
}

// A column without a base table or column name, such as an expression, is read-only and has no
// base table.
FieldDefs FbStatement::fields() const
{
    FieldDefs out;
    if (!m_out)
        return out;
    QSet<QString> tables, columns;
    bool repeated = false;
    for (int i = 0; i < m_out->sqld; ++i) {
        const XSQLVAR& v = m_out->sqlvar[i];
        FieldDef f;
        const QString alias = m_c.decode(v.aliasname, v.aliasname_length);
        const QString column = m_c.decode(v.sqlname, v.sqlname_length);
        f.name = alias.isEmpty() ? column : alias;
        FbTypeMap::describe(v.sqltype & ~1, v.sqlsubtype, v.sqlscale, v.sqllen, m_bytesPerChar[size_t(i)], f);
        f.nullable = v.sqltype & 1;
        f.baseTable = m_c.decode(v.relname, v.relname_length);
        if (f.baseTable.isEmpty() || column.isEmpty()) {
            f.baseTable.clear();
            f.readOnly = true;
        } else {
            f.baseColumn = column;
            tables.insert(f.baseTable);
            // The same table column named twice, whether selected twice or reached through a
            // self-join, sets repeated.
            const QString key = f.baseTable + QLatin1Char('.') + column;
            repeated = repeated || columns.contains(key);
            columns.insert(key);
        }
        out << f;
    }
    // Columns of more than one table, or of a table joined with itself, cannot be updated.
    if (tables.size() > 1 || repeated)
        for (FieldDef& f : out)
            f.readOnly = true;
    return out;
}

// Creates a blob in the current transaction, writes the bytes in segments and closes it;
// isc_create_blob2 fills *id with the id to bind. 70000 bytes go as segments of 32767, 32767 and
// 4466, and an empty array gives an empty blob.
Result<> FbStatement::writeBlob(const QByteArray& bytes, ISC_QUAD* id)
{
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    if (isc_create_blob2(status, m_c.dbHandle(), m_c.trHandle(), &blob, id, 0, nullptr))
        return m_c.statusError(status, QStringLiteral("A blob could not be created"));
    for (qsizetype done = 0; done < bytes.size();) {
        const int n = int(std::min<qsizetype>(kMaxSegment, bytes.size() - done));
        // The error is built before isc_cancel_blob, because the cancel reuses the same status
        // array.
        if (isc_put_segment(status, &blob, (unsigned short)n, bytes.constData() + done)) {
            const Result<> e = m_c.statusError(status, QStringLiteral("A blob could not be written"));
            isc_cancel_blob(status, &blob);
            return e;
        }
        done += n;
    }
    if (isc_close_blob(status, &blob))
        return m_c.statusError(status, QStringLiteral("A blob could not be written"));
    return {};
}

// Types each parameter by its value rather than by its description and leaves the conversion to
// the server. A count mismatch fails before anything is bound, while a failure partway leaves the
// earlier parameters bound.
Result<> FbStatement::bind(const QVariantList& values)
{
    const int count = parameterCount();
    if (values.size() != count)
        return m_c.statusError(nullptr, QStringLiteral("The statement has %1 parameters; %2 values were given")
                                            .arg(count)
                                            .arg(values.size()));
    for (int i = 0; i < count; ++i) {
        XSQLVAR& v = m_in->sqlvar[i];
        // Restoring the described variable undoes the type, length and data pointer that a
        // previous bind set.
        v = m_inDescribed[size_t(i)];
        Slot& s = m_inSlots[size_t(i)];
        v.sqlind = &s.indicator;
        const int described = v.sqltype & ~1;
        const QVariant& value = values[i];
        // Points the variable at a fresh copy of the bytes as a nullable value of the given type
        // with scale 0; the buffer keeps at least one byte, so an empty value still has storage
        // behind sqldata.
        auto put = [&](int type, const void* data, size_t bytes, short subType = 0) {
            v.sqltype = short(type | 1);
            v.sqlscale = 0;
            v.sqlsubtype = subType;
            v.sqllen = short(bytes);
            s.data.assign(std::max<size_t>(bytes, 1), 0);
            if (bytes)
                std::memcpy(s.data.data(), data, bytes);
            v.sqldata = s.data.data();
            s.indicator = 0;
        };
        // Sends text as VARCHAR: a two-byte length in host order, then the bytes. sqllen is then
        // set back to the text length, since put stored the whole buffer size. Text over 32765
        // bytes is refused, with the parameter numbered from 1.
        auto putText = [&](const QByteArray& bytes, short subType) -> Result<> {
            if (bytes.size() > kMaxSegment - 2)
                return m_c.statusError(nullptr, QStringLiteral("Parameter %1 is too long for a text "
                                                               "parameter (%2 bytes)")
                                                    .arg(i + 1)
                                                    .arg(bytes.size()));
            std::vector<char> buf(size_t(bytes.size()) + 2);
            const unsigned short n = (unsigned short)bytes.size();
            std::memcpy(buf.data(), &n, 2);
            std::memcpy(buf.data() + 2, bytes.constData(), size_t(bytes.size()));
            put(SQL_VARYING, buf.data(), buf.size(), subType);
            v.sqllen = short(bytes.size());
            return {};
        };
        // NULL keeps the described type, adds the nullable bit and sets the indicator to -1; the
        // zeroed buffer of sqllen plus 8 bytes gives sqldata memory of the described size.
        if (!value.isValid() || value.isNull()) {
            s.data.assign(size_t(std::max<short>(v.sqllen, 0)) + 8, 0);
            v.sqldata = s.data.data();
            v.sqltype = short(v.sqltype | 1);
            s.indicator = -1;
            continue;
        }
        // A blob parameter takes any non-null value: a QByteArray is stored as is and anything
        // else as its text in the connection's encoding, and the variable then carries the new id
        // from s.blob.
        if (described == SQL_BLOB) {
            const QByteArray bytes = value.metaType().id() == QMetaType::QByteArray
                                         ? value.toByteArray()
                                         : m_c.encode(value.toString());
            if (auto e = writeBlob(bytes, &s.blob); !e.ok())
                return e;
            v.sqltype = SQL_BLOB | 1;
            v.sqllen = short(sizeof(ISC_QUAD));
            v.sqldata = reinterpret_cast<ISC_SCHAR*>(&s.blob);
            s.indicator = 0;
            continue;
        }
        switch (value.metaType().id()) {
        case QMetaType::Bool:
            // A bool goes as BOOLEAN only when the server expects one, otherwise as INTEGER 1 or
            // 0.
            if (described == SQL_BOOLEAN) {
                const char b = value.toBool() ? 1 : 0;
                put(SQL_BOOLEAN, &b, 1);
            } else {
                const ISC_LONG n = value.toBool() ? 1 : 0;
                put(SQL_LONG, &n, sizeof n);
            }
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar: {
            // Every listed integer kind widens to one 64-bit BIGINT; ULongLong is not listed, so
            // it reaches the default case and goes as text.
            const ISC_INT64 n = value.toLongLong();
            put(SQL_INT64, &n, sizeof n);
            break;
        }
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = value.toDouble();
            put(SQL_DOUBLE, &d, sizeof d);
            break;
        }
        case QMetaType::QByteArray:
            if (auto e = putText(value.toByteArray(), 1); !e.ok()) // OCTETS
                return e;
            break;
        case QMetaType::QDate: {
            // A Firebird date is the Julian day less kDateOffset: 2000-01-01, Julian day 2451545,
            // binds as 51544.
            const ISC_DATE d = ISC_DATE(value.toDate().toJulianDay() - kDateOffset);
            put(SQL_TYPE_DATE, &d, sizeof d);
            break;
        }
        case QMetaType::QTime: {
            // Milliseconds times 10 give ten-thousandths of a second: 12:30:00.000 is 45000000 ms
            // and binds as 450000000.
            const ISC_TIME t = ISC_TIME(value.toTime().msecsSinceStartOfDay()) * 10;
            put(SQL_TYPE_TIME, &t, sizeof t);
            break;
        }
        case QMetaType::QDateTime: {
            // The date and time parts are used as the QDateTime holds them, with no time zone
            // conversion.
            const QDateTime dt = value.toDateTime();
            ISC_TIMESTAMP ts;
            ts.timestamp_date = ISC_DATE(dt.date().toJulianDay() - kDateOffset);
            ts.timestamp_time = ISC_TIME(dt.time().msecsSinceStartOfDay()) * 10;
            put(SQL_TIMESTAMP, &ts, sizeof ts);
            break;
        }
        default: {
            // Text reaches numbers, dates and text alike; the server converts it.
            const short charset = (described == SQL_TEXT || described == SQL_VARYING)
                                      ? m_inDescribed[size_t(i)].sqlsubtype
                                      : 0;
            if (auto e = putText(m_c.encode(value.toString()), charset); !e.ok())
                return e;
            break;
        }
        }
    }
    return {};
}

// An EXECUTE PROCEDURE with output values gets its single row straight into m_out through
// isc_dsql_execute2, without a cursor. Every other statement executes plainly and leaves a cursor
// open when it has output columns.
Result<> FbStatement::execute()
{
    ISC_STATUS_ARRAY status;
    const XSQLDA* in = parameterCount() > 0 ? m_in : nullptr;
    // Cleared on every run, so a plain execute after a procedure call makes fetchAll read from the
    // cursor.
    m_singleton = false;
    if (m_type == isc_info_sql_stmt_exec_procedure && returnsRows()) {
        if (isc_dsql_execute2(status, m_c.trHandle(), &m_stmt, SQLDA_VERSION1, in, m_out))
            return m_c.statusError(status, QStringLiteral("The statement failed"));
        m_singleton = true;
        return {};
    }
    if (isc_dsql_execute(status, m_c.trHandle(), &m_stmt, SQLDA_VERSION1, in))
        return m_c.statusError(status, QStringLiteral("The statement failed"));
    m_cursorOpen = returnsRows();
    return {};
}

// DSQL_close keeps the prepared statement for another execute; without an open cursor nothing is
// sent.
void FbStatement::closeCursor()
{
    if (!m_cursorOpen)
        return;
    ISC_STATUS_ARRAY status;
    isc_dsql_free_statement(status, &m_stmt, DSQL_close);
    m_cursorOpen = false;
}

// Appends rows until the fetch returns 100 (no more rows), fails, meets a blob or array read
// error, or stop() returns true; the cursor is closed on every exit. A row whose blob read failed
// is still appended, with NULL in that cell. m_blobError is reset first, so an error from an
// earlier fetch does not end this one.
Result<> FbStatement::fetchAll(MemTable& table, const std::function<bool()>& stop)
{
    m_blobError = {};
    auto appendRow = [&] {
        table.beginRow();
        for (int i = 0; i < m_out->sqld; ++i)
            appendValue(table, m_out->sqlvar[i]);
        table.endRow();
    };
    if (m_singleton) {
        appendRow();
        return m_blobError;
    }
    ISC_STATUS_ARRAY status;
    Result<> e;
    for (;;) {
        const ISC_STATUS rc = isc_dsql_fetch(status, &m_stmt, SQLDA_VERSION1, m_out);
        if (rc == 100)
            break;
        if (rc) {
            e = m_c.statusError(status, QStringLiteral("Fetching the rows failed"));
            break;
        }
        appendRow();
        if (!m_blobError.ok()) {
            e = m_blobError;
            break;
        }
        // stop is polled only after a row is added, so at least one row is taken when any exist.
        if (stop())
            break;
    }
    closeCursor();
    return e;
}

// Reads the blob segment by segment into one array. isc_segment means a segment was larger than
// the buffer: the bytes read so far are kept and reading goes on. isc_segstr_eof ends the loop.
Result<QByteArray> FbStatement::readBlob(const ISC_QUAD& id)
{
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    // A local copy, because isc_open_blob2 takes a non-const id.
    ISC_QUAD blobId = id;
    if (isc_open_blob2(status, m_c.dbHandle(), m_c.trHandle(), &blob, &blobId, 0, nullptr))
        return m_c.statusError(status, QStringLiteral("A blob could not be read"));
    QByteArray out;
    char buf[kMaxSegment];
    for (;;) {
        unsigned short got = 0;
        const ISC_STATUS rc = isc_get_segment(status, &blob, &got, sizeof buf, buf);
        if (rc && rc != isc_segment) {
            if (rc != isc_segstr_eof) {
                const Error e = m_c.statusError(status, QStringLiteral("A blob could not be read"));
                isc_close_blob(status, &blob);
                return e;
            }
            break;
        }
        out.append(buf, got);
    }
    isc_close_blob(status, &blob);
    return out;
}

// Converts one fetched output variable into a MemTable cell. Integers become numbers, or exact
// decimal text when scaled; dates become Julian day numbers, and times and timestamps become
// milliseconds unless they carry finer fractions. Text is decoded with the connection's encoding,
// blobs and arrays are read through further server calls, and unknown types become NULL.
void FbStatement::appendValue(MemTable& table, const XSQLVAR& v)
{
    // The indicator is consulted only for nullable columns; sqlind points into the slot set by
    // allocate.
    if ((v.sqltype & 1) && *v.sqlind < 0) {
        table.addNull();
        return;
    }
    const char* data = v.sqldata;
    auto integer = [&](qint64 n) {
        // NUMERIC and DECIMAL arrive as scaled integers: 12345 at scale -2 is added as the text
        // "123.45".
        if (v.sqlscale < 0) {
            const std::string text = decimalText(n, v.sqlscale);
            table.addText(text.data(), qsizetype(text.size()));
        } else {
            table.addInt(n);
        }
    };
    switch (v.sqltype & ~1) {
    case SQL_SHORT: {
        ISC_SHORT n;
        std::memcpy(&n, data, sizeof n);
        integer(n);
        break;
    }
    case SQL_LONG: {
        ISC_LONG n;
        std::memcpy(&n, data, sizeof n);
        integer(n);
        break;
    }
    case SQL_INT64: {
        ISC_INT64 n;
        std::memcpy(&n, data, sizeof n);
        integer(n);
        break;
    }
    case SQL_FLOAT: {
        float f;
        std::memcpy(&f, data, sizeof f);
        table.addDouble(double(f));
        break;
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double d;
        std::memcpy(&d, data, sizeof d);
        table.addDouble(d);
        break;
    }
    case SQL_TYPE_DATE: {
        ISC_DATE d;
        std::memcpy(&d, data, sizeof d);
        // Stored as the Julian day number: 51544 becomes 2451545.
        table.addInt(qint64(d) + kDateOffset);
        break;
    }
    // 12:30:00.0005 arrives as 450000005 and is added as text; 450000000 becomes 45000000
    // milliseconds.
    case SQL_TYPE_TIME: {
        ISC_TIME t;
        std::memcpy(&t, data, sizeof t);
        // The table keeps milliseconds; a finer value stays as text.
        if (t % 10)
            table.addText(timeText(t));
        else
            table.addInt(qint64(t) / 10);
        break;
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, data, sizeof ts);
        const qint64 jd = qint64(ts.timestamp_date) + kDateOffset;
        // Same rule as TIME: a time part with ten-thousandths goes as "YYYY-MM-DD HH:MM:SS.ffff"
        // text, otherwise storedDateTime packs the Julian day and the milliseconds.
        if (ts.timestamp_time % 10) {
            table.addText(QString(QDate::fromJulianDay(jd).toString(Qt::ISODate) + QLatin1Char(' ') +
                                  timeText(ts.timestamp_time)));
        } else {
            table.addInt(MemTable::storedDateTime(jd, qint64(ts.timestamp_time) / 10));
        }
        break;
    }
    case SQL_BOOLEAN:
        table.addInt(*data ? 1 : 0);
        break;
    case SQL_TEXT: {
        const int charset = v.sqlsubtype & 0xff;
        if (FbTypeMap::isOctets(charset)) {
            table.addBytes(data, v.sqllen);
            break;
        }
        // CHAR(n) comes padded to its length in bytes; it is shown padded to n characters.
        qsizetype n = v.sqllen;
        // Trailing spaces are stripped before decoding, and padding is added back in characters:
        // with sqllen 12 and 4 bytes per character the width is 3, so "ab" comes out as "ab ".
        while (n > 0 && data[n - 1] == ' ')
            --n;
        const int bpc = std::max(FbTypeMap::bytesPerChar(charset), 1);
        const QString text = m_c.decode(data, n);
        const qsizetype width = v.sqllen / bpc;
        if (text.size() < width)
            table.addText(QString(text + QString(width - text.size(), QLatin1Char(' '))));
        else
            table.addText(text);
        break;
    }
    case SQL_VARYING: {
        unsigned short n;
        // The two-byte length comes first, and only that many of the following bytes are used.
        std::memcpy(&n, data, 2);
        if (FbTypeMap::isOctets(v.sqlsubtype & 0xff))
            table.addBytes(data + 2, n);
        else
            m_c.appendText(table, data + 2, n);
        break;
    }
    // The column holds a blob id, and the blob is read now, inside the fetch. A failed read adds
    // NULL and keeps the first such error for fetchAll, which stops after this row. Subtype 1 is
    // decoded as text; any other subtype stays bytes.
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, data, sizeof id);
        const Result<QByteArray> bytes = readBlob(id);
        if (!bytes.ok()) {
            if (m_blobError.ok())
                m_blobError = bytes.error();
            table.addNull();
        } else if (v.sqlsubtype == 1) {
            m_c.appendText(table, bytes->constData(), bytes->size());
        } else {
            table.addBytes(bytes->constData(), bytes->size());
        }
        break;
    }
    // Arrays get the same NULL and first-error handling as blobs, with the value taken as text
    // from readArray.
    case SQL_ARRAY: {
        ISC_QUAD id;
        std::memcpy(&id, data, sizeof id);
        const Result<QString> text = readArray(v, id);
        if (!text.ok()) {
            if (m_blobError.ok())
                m_blobError = text.error();
            table.addNull();
        } else {
            table.addText(text.value());
        }
        break;
    }
    default:
        table.addNull();
        break;
    }
}

// Looks up the array descriptor by the relation and column names of the output variable, reads the
// whole slice into a buffer of every element at its fixed size, and writes the elements as nested
// brace text.
Result<QString> FbStatement::readArray(const XSQLVAR& v, const ISC_QUAD& id)
{
    ISC_STATUS_ARRAY status;
    ISC_ARRAY_DESC desc;
    const QByteArray relation(v.relname, v.relname_length), field(v.sqlname, v.sqlname_length);
    if (isc_array_lookup_bounds(status, m_c.dbHandle(), m_c.trHandle(), relation.constData(),
                                field.constData(), &desc)) {
        return m_c.statusError(status, QStringLiteral("An array could not be read"));
    }
    // Dimensions are clamped to 1 through 16 before indexing array_desc_bounds. Bounds [1:2][1:3]
    // give a count of 6, and a dimension whose upper bound is below its lower one gives 0 and an
    // empty text.
    const int dims = std::clamp<int>(desc.array_desc_dimensions, 1, 16);
    qint64 count = 1;
    for (int d = 0; d < dims; ++d)
        count *= std::max(0, desc.array_desc_bounds[d].array_bound_upper - desc.array_desc_bounds[d].array_bound_lower + 1);
    // A varying element comes as a zero-terminated string in its length plus two bytes.
    const size_t element = size_t(desc.array_desc_length) + (desc.array_desc_dtype == blr_varying ? 2 : 0);
    // One spare zero byte follows the slice; the length passed to the server covers only the
    // slice.
    std::vector<char> buf(size_t(count) * element + 1, 0);
    ISC_LONG length = ISC_LONG(buf.size() - 1);
    ISC_QUAD arrayId = id;
    if (isc_array_get_slice(status, m_c.dbHandle(), m_c.trHandle(), &arrayId, &desc, buf.data(), &length)) {
        return m_c.statusError(status, QStringLiteral("An array could not be read"));
    }
    // Formats one element by its blr type. Scaled integers are written exactly, floats with 9 and
    // doubles with 17 significant digits, and dates in ISO form with times through timeText.
    // Varying and C strings end at the first zero, and fixed text drops trailing spaces and zeros.
    auto elementText = [&](const char* p) -> QString {
        switch (desc.array_desc_dtype) {
        case blr_short: {
            ISC_SHORT n;
            std::memcpy(&n, p, sizeof n);
            return desc.array_desc_scale < 0 ? QString::fromStdString(decimalText(n, desc.array_desc_scale))
                                             : QString::number(n);
        }
        case blr_long: {
            ISC_LONG n;
            std::memcpy(&n, p, sizeof n);
            return desc.array_desc_scale < 0 ? QString::fromStdString(decimalText(n, desc.array_desc_scale))
                                             : QString::number(n);
        }
        case blr_int64: {
            ISC_INT64 n;
            std::memcpy(&n, p, sizeof n);
            return desc.array_desc_scale < 0 ? QString::fromStdString(decimalText(n, desc.array_desc_scale))
                                             : QString::number(n);
        }
        case blr_float: {
            float f;
            std::memcpy(&f, p, sizeof f);
            return QString::number(double(f), 'g', 9);
        }
        case blr_double: {
            double d;
            std::memcpy(&d, p, sizeof d);
            return QString::number(d, 'g', 17);
        }
        case blr_bool:
            return *p ? QStringLiteral("true") : QStringLiteral("false");
        case blr_sql_date: {
            ISC_DATE d;
            std::memcpy(&d, p, sizeof d);
            return QDate::fromJulianDay(qint64(d) + kDateOffset).toString(Qt::ISODate);
        }
        case blr_sql_time: {
            ISC_TIME t;
            std::memcpy(&t, p, sizeof t);
            return timeText(t);
        }
        case blr_timestamp: {
            ISC_TIMESTAMP ts;
            std::memcpy(&ts, p, sizeof ts);
            return QDate::fromJulianDay(qint64(ts.timestamp_date) + kDateOffset).toString(Qt::ISODate) +
                   QLatin1Char(' ') + timeText(ts.timestamp_time);
        }
        case blr_varying:
        case blr_cstring:
            return m_c.decode(p, qsizetype(::strnlen(p, element)));
        default: { // blr_text: padded
            qsizetype n = desc.array_desc_length;
            while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == 0))
                --n;
            return m_c.decode(p, n);
        }
        }
    };
    // Elements come in row-major order; braces open and close with each dimension.
    std::vector<qint64> extent(static_cast<size_t>(dims));
    for (int d = 0; d < dims; ++d)
        extent[size_t(d)] = desc.array_desc_bounds[d].array_bound_upper - desc.array_desc_bounds[d].array_bound_lower + 1;
    QString text;
    // For 2 by 3 elements, element 0 opens "{{" (0 is a multiple of 3 and of 6), element 3 opens
    // one "{", element 2 closes one "}" and element 5 closes "}}", giving "{{a, b, c}, {d, e,
    // f}}".
    for (qint64 i = 0; i < count; ++i) {
        qint64 stride = 1;
        for (int d = dims - 1; d >= 0; --d) {
            if (i % (stride * extent[size_t(d)]) == 0)
                text += QLatin1Char('{');
            stride *= extent[size_t(d)];
        }
        text += elementText(buf.data() + size_t(i) * element);
        stride = 1;
        int closing = 0;
        for (int d = dims - 1; d >= 0; --d) {
            stride *= extent[size_t(d)];
            if ((i + 1) % stride == 0)
                ++closing;
        }
        text += QString(closing, QLatin1Char('}'));
        if (i + 1 < count)
            text += QStringLiteral(", ");
    }
    return text;
}

// Sums the insert, update and delete counts from the isc_info_sql_records reply, a list of items
// each with a two-byte length and a value; any other count is skipped. Returns -1 when the call
// fails or answers with another item.
qint64 FbStatement::rowsAffected()
{
    ISC_STATUS_ARRAY status;
    char items[] = {isc_info_sql_records};
    char buf[128] = {0};
    if (isc_dsql_sql_info(status, &m_stmt, 1, items, sizeof buf, buf) || buf[0] != isc_info_sql_records)
        return -1;
    const char* p = buf + 1;
    const int length = int(isc_vax_integer(p, 2));
    p += 2;
    // The stated length is not trusted past the end of the 128-byte buffer.
    const char* end = std::min<const char*>(p + length, buf + sizeof buf);
    qint64 total = 0;
    while (p < end && *p != isc_info_end) {
        const char item = *p++;
        const int l = int(isc_vax_integer(p, 2));
        p += 2;
        const qint64 value = isc_vax_integer(p, short(l));
        p += l;
        if (item == isc_info_req_insert_count || item == isc_info_req_update_count ||
            item == isc_info_req_delete_count)
            total += value;
    }
    return total;
}

} // namespace db
