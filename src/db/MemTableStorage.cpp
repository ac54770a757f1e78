/*
 * Converts a MemTable to JSON, XML or a compact little-endian binary form, and builds a new
 * MemTable from each of them. Every writer walks records 1..recordCount, skips deleted ones, maps
 * each record to its stored row and writes the chosen fields in order. Every reader streams cells
 * into a fresh table: beginRow, one add call per field, endRow for each row, then finishAppend and
 * first once all rows are in. JSON and XML share the value-to-text rules: ISO dates with an
 * expanded form for far years, NaN and Infinity as strings, and base64 for bytes. Readers check
 * UTF-8 before parsing and return a "[MemTable]" error, not a partial table, for any damage they
 * detect.
 */
#include "MemTableStorage.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamWriter>
#include <QtEndian>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "StoredDateText.h"
#include "Utf8Check.h"
#include "XmlPull.h"
#include "ValueText.h"
#include "text/AtomicFileWrite.h"
#include "text/JsonString.h"

namespace db {

namespace {

// Written into JSON and XML output. A JSON file that has a "format" key, or an XML root, must
// carry exactly this name; the binary form uses kMagic instead.
const char kFormatName[] = "skarvo-dataset";
// Every writer stamps this version. The JSON and binary readers refuse anything above it or below
// 1, and the XML reader refuses anything above it.
constexpr int kVersion = 1;
// 2^53 is the edge of the range where every integer is exact as a double. Integers beyond ±2^53
// are written as quoted strings, so JSON readers that parse numbers as doubles keep every digit.
constexpr qint64 kMaxSafeJsonInt = (qint64(1) << 53);

// Every error from this file goes through here, so all messages carry the same prefix.
Error storageError(const QString& text)
{
    return Error::make(QStringLiteral("[MemTable] ") + text);
}

// ---------------------------------------------------------------------------------------------
// value <-> text shared by JSON and XML

QString pad(qint64 v, int width)
{
    // rightJustified does not truncate, so a wider value keeps all its digits. For example, pad(7,
    // 2) gives "07" and pad(123, 2) gives "123".
    return QString::number(v).rightJustified(width, QLatin1Char('0'));
}

// ms counts milliseconds since midnight. For example, 45296789 gives "12:34:56.789": 12 whole
// hours, 754 minutes % 60 = 34, 45296 seconds % 60 = 56, and 789 ms left.
QString timeOfDayText(qint64 ms)
{
    return pad(ms / 3600000, 2) + QLatin1Char(':') + pad(ms / 60000 % 60, 2) + QLatin1Char(':') +
           pad(ms / 1000 % 60, 2) + QLatin1Char('.') + pad(ms % 1000, 3);
}

// ISO date text; a year outside 1 to 9999 (which Qt's ISO text leaves empty) in the expanded
// form: its sign and at least four digits ("+12024-01-31", "-0044-03-15", Qt's year numbers).
QString isoDateText(qint64 julianDay)
{
    const QDate date = QDate::fromJulianDay(julianDay);
    const int y = date.year();
    // Qt's ISO text covers only these years, so every other year takes the hand-built branch
    // below.
    if (y >= 1 && y <= 9999)
        return date.toString(Qt::ISODate);
    // pad gives at least four digits but never cuts any, so year 12024 keeps all five and year -44
    // becomes "-0044".
    return (y < 0 ? QLatin1Char('-') : QLatin1Char('+')) + pad(y < 0 ? -qint64(y) : y, 4) + QLatin1Char('-') +
           pad(date.month(), 2) + QLatin1Char('-') + pad(date.day(), 2);
}

// The text form of a stored date/time value (ISO).
QString dateTimeText(FieldType type, qint64 stored)
{
    // A Date is stored as a Julian day number and a Time as milliseconds since midnight. Every
    // other date/time type is stored as milliseconds since 1970-01-01 UTC.
    if (type == FieldType::Date)
        return isoDateText(stored);
    if (type == FieldType::Time)
        return timeOfDayText(stored);
    // This is floor division, so times before 1970 still get a time of day in 0..86399999. For
    // example, stored = -1 gives days = -1 and ms = 86399999, which is "1969-12-31T23:59:59.999".
    // 2440588 is the Julian day of 1970-01-01.
    const qint64 days = stored >= 0 ? stored / 86400000 : -((-stored + 86399999) / 86400000);
    const qint64 ms = stored - days * 86400000;
    return isoDateText(2440588 + days) + QLatin1Char('T') + timeOfDayText(ms);
}

// Reads the expanded form isoDateText() writes for far years ("+12024-01-31", with
// "T12:30:00.000" for date-times) and adds it; false for any other text.
bool addExpandedDate(MemTable& t, FieldType type, const QString& text)
{
    // A Time has no date part, and only text with a leading sign can be the expanded form, so
    // everything else goes on to the normal conversion.
    if (type == FieldType::Time || text.isEmpty() || (text[0] != QLatin1Char('+') && text[0] != QLatin1Char('-')))
        return false;
    // The expression is static, so it is compiled once. It matches a signed year of 4 to 9 digits,
    // a month and a day, and optionally a time with 1 to 3 fraction digits.
    static const QRegularExpression re(QStringLiteral(
        "^([+-]\\d{4,9})-(\\d\\d)-(\\d\\d)(?:T(\\d\\d):(\\d\\d):(\\d\\d)(?:\\.(\\d{1,3}))?)?$"));
    const QRegularExpressionMatch m = re.match(text);
    // A Date column must not carry a time part and a date-time column must carry one; a mismatch
    // is left to the other conversions.
    if (!m.hasMatch() || (type == FieldType::Date) != m.captured(4).isEmpty())
        return false;
    // toInt reads the sign, so "+12024" gives 12024. QDate then rejects impossible days such as
    // month 13 or February 30.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return false;
    if (type == FieldType::Date) {
        t.addDate(date);
        return true;
    }
    // The fraction is padded on the right: ".5" becomes "500", which is 500 ms. A missing fraction
    // becomes "000", which is 0.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                     m.captured(7).leftJustified(3, QLatin1Char('0')).toInt());
    if (!time.isValid())
        return false;
    // The text carries no zone, so it is read as UTC, the zone dateTimeText wrote it in.
    t.addDateTime(QDateTime(date, time, Qt::UTC));
    return true;
}

// Fills field `col` of the row being built from a text value of the file.
void addFromText(MemTable& t, int col, const QString& text)
{
    // The order of the checks decides how a text is read. Bytes and Text columns take it as it
    // stands; other columns try the expanded date, then convertValue, then the non-finite double
    // words, and last keep the text aside.
    const FieldDef& f = t.field(col);
    if (storageKindOf(f.type) == StorageKind::Bytes) {
        // Bytes are always written as base64 by the JSON and XML writers, so the text is decoded
        // before it is stored.
        const QByteArray b = QByteArray::fromBase64(text.toLatin1());
        t.addBytes(b.constData(), b.size());
        return;
    }
    if (storageKindOf(f.type) == StorageKind::Text) {
        t.addText(text);
        return;
    }
    // The expanded form is checked first because it is only tried for date/time columns and only
    // for text that starts with a sign.
    if (isDateTimeType(f.type) && addExpandedDate(t, f.type, text))
        return;
    if (const Result<QVariant> converted = MemTable::convertValue(f, text); converted.ok()) {
        t.addValue(converted.value());
        return;
    }
    // convertValue gets these words first. They are checked only once it has refused them, and
    // they match exactly the spellings jsonDouble and toXml write.
    if (storageKindOf(f.type) == StorageKind::Double) {
        if (text == QLatin1String("NaN"))
            return t.addDouble(std::numeric_limits<double>::quiet_NaN());
        if (text == QLatin1String("Infinity"))
            return t.addDouble(std::numeric_limits<double>::infinity());
        if (text == QLatin1String("-Infinity"))
            return t.addDouble(-std::numeric_limits<double>::infinity());
    }
    t.addText(text); // kept aside with its own type, as it was saved
}

// addFromText() of a value's UTF-8 bytes, with no QString for text and bytes.
void addFromUtf8(MemTable& t, int col, QByteArrayView text)
{
    // Text and Bytes columns take the UTF-8 bytes directly. Every other kind needs a QString for
    // convertValue and the date parsing.
    switch (storageKindOf(t.field(col).type)) {
    case StorageKind::Text:
        t.addText(text.data(), text.size());
        return;
    case StorageKind::Bytes: {
        // fromRawData wraps the view without copying, and fromBase64 builds its own decoded array.
        const QByteArray b = QByteArray::fromBase64(QByteArray::fromRawData(text.data(), text.size()));
        t.addBytes(b.constData(), b.size());
        return;
    }
    default:
        addFromText(t, col, QString::fromUtf8(text));
        return;
    }
}

// Single is taken as the highest type number accepted. fromBinary uses this to reject type numbers
// before casting them to FieldType.
bool validFieldType(int v)
{
    return v >= 0 && v <= static_cast<int>(FieldType::Single);
}

// ---------------------------------------------------------------------------------------------
// JSON writing

QByteArray shortestText(double d, bool single)
{
    // Uses the same Standard style as jsonDouble, with `single` set for Single fields so they get
    // the shorter single-precision text.
    QByteArray out;
    ValueText::appendDouble(out, d, TextStyle::Standard, single);
    return out;
}

// The JSON text being built: bytes written at a cursor into a buffer that grows only when a
// value needs more room than is left, so that a value costs no bounds check per byte.
class JsonBlock {
public:
    // At least `n` bytes of room at the cursor, which is returned; advance() moves past what was
    // written there.
    char* room(qsizetype n)
    {
        // The buffer grows to at least double plus 4096 bytes, which keeps the cost of appends
        // amortised. For example, an empty block asked for 24 bytes grows to 4096. With 5000 bytes
        // used in an 8192-byte buffer, asking for 4000 grows it to max(9000, 20480) = 20480.
        if (m_buf.size() - m_used < n)
            m_buf.resize(std::max(m_used + n, m_buf.size() * 2 + 4096));
        return m_buf.data() + m_used;
    }
    // `end` must lie inside the room that the last room() call returned, because any later growth
    // can move the buffer.
    void advance(const char* end) { m_used = end - m_buf.constData(); }
    void append(const char* s, size_t n)
    {
        char* p = room(qsizetype(n));
        std::memcpy(p, s, n);
        m_used += qsizetype(n);
    }
    JsonBlock& operator+=(char c)
    {
        *room(1) = c;
        ++m_used;
        return *this;
    }
    JsonBlock& operator+=(const char* s)
    {
        append(s, std::strlen(s));
        return *this;
    }
    JsonBlock& operator+=(const QByteArray& s)
    {
        append(s.constData(), size_t(s.size()));
        return *this;
    }
    qsizetype size() const { return m_used; }
    QByteArrayView text() const { return {m_buf.constData(), m_used}; }
    // Only the used length is reset, so the buffer's room is kept for the next block.
    void clear() { m_used = 0; }

private:
    QByteArray m_buf; // its size is the room; m_used bytes hold text
    qsizetype m_used = 0;
};

// The escaping is done by text::appendJsonString, writing into the block.
void jsonString(JsonBlock& out, QByteArrayView utf8)
{
    text::appendJsonString(out, utf8.data(), size_t(utf8.size()));
}

// An integer, in quotes when `quoted`.
void jsonInt(JsonBlock& out, qint64 n, bool quoted = false)
{
    // 24 bytes hold the worst case: a quote, 20 characters for "-9223372036854775808", and the
    // closing quote.
    char* p = out.room(24);
    if (quoted)
        *p++ = '"';
    p = std::to_chars(p, p + 21, n).ptr;
    if (quoted)
        *p++ = '"';
    out.advance(p);
}

// A stored date or time value as the ISO string dateTimeText() gives, written without Qt's date
// formatting for years 1000 to 9999.
void jsonDateTime(JsonBlock& out, FieldType type, qint64 stored)
{
    // The first byte is reserved for the opening quote. That quote is only written on success, and
    // advance is only called then, so a failed attempt leaves nothing behind.
    char* const start = out.room(48);
    char* p = start + 1;
    if (type == FieldType::Date) {
        p = StoredDateText::putDate(p, stored);
    } else if (type == FieldType::Time) {
        // A time outside one day has no fast form, so it falls back to the Qt-formatted text.
        p = stored >= 0 && stored < StoredDateText::kMsPerDay ? StoredDateText::putTime(p, stored, true) : nullptr;
    } else {
        // This is the same floor division of milliseconds into days as in dateTimeText, so both
        // paths agree for times before 1970.
        const qint64 days = stored >= 0 ? stored / 86400000 : -((-stored + 86399999) / 86400000);
        p = StoredDateText::putDate(p, 2440588 + days);
        if (p) {
            *p++ = 'T';
            p = StoredDateText::putTime(p, stored - days * 86400000, true);
        }
    }
    if (p) {
        *start = '"';
        *p++ = '"';
        out.advance(p);
    } else {
        // The fallback covers every value the fast putters return nullptr for, such as years
        // outside their range, which get the expanded form.
        jsonString(out, dateTimeText(type, stored).toUtf8());
    }
}

void jsonDouble(JsonBlock& out, double d, bool single)
{
    // JSON has no literal for NaN or the infinities, so they are written as strings. addFromText
    // turns these strings back into doubles for Double columns.
    if (std::isnan(d))
        jsonString(out, "NaN");
    else if (std::isinf(d))
        jsonString(out, d > 0 ? "Infinity" : "-Infinity");
    else
        out.advance(ValueText::putDouble(out.room(ValueText::kDoubleTextMax), d, TextStyle::Standard, single));
}

void jsonValue(JsonBlock& out, const MemTable& t, int row, int col)
{
    // A null becomes JSON null, which fromJson turns back into addNull.
    if (t.isNull(row, col)) {
        out.append("null", 4);
        return;
    }
    const FieldType type = t.field(col).type;
    QVariant v;
    // Kept-aside cells are written according to the QVariant type that value() returns, not
    // according to the column's storage kind.
    if (t.isKeptAside(row, col)) {
        v = t.value(row, col);
    } else {
        switch (storageKindOf(type)) {
        case StorageKind::Int: {
            const qint64 n = t.storedInt(row, col);
            // Only 0 and 1 become true and false. Any other value stored in a Boolean column is
            // written as a plain integer, so it is not folded to true.
            if (type == FieldType::Boolean && (n == 0 || n == 1))
                out += n ? "true" : "false";
            else if (isDateTimeType(type))
                jsonDateTime(out, type, n);
            else
                jsonInt(out, n, n > kMaxSafeJsonInt || n < -kMaxSafeJsonInt);
            return;
        }
        case StorageKind::Double:
            jsonDouble(out, t.doubleValue(row, col), type == FieldType::Single);
            return;
        case StorageKind::Text:
            jsonString(out, t.rawBytes(row, col));
            return;
        case StorageKind::Bytes:
            // Bytes are written as base64 text, and addFromText decodes it again for Bytes
            // columns.
            jsonString(out, t.rawBytes(row, col).toByteArray().toBase64());
            return;
        }
    }
    // The QVariant's type decides the JSON form. Anything that is not a double, a 64-bit integer
    // or a byte array is written as its string.
    switch (v.metaType().id()) {
    case QMetaType::Double:
        jsonDouble(out, v.toDouble(), type == FieldType::Single);
        return;
    case QMetaType::LongLong:
        jsonInt(out, v.toLongLong());
        return;
    case QMetaType::QByteArray:
        jsonString(out, v.toByteArray().toBase64());
        return;
    default:
        jsonString(out, v.toString().toUtf8());
        return;
    }
}

// The fields to write: `fields` when given, otherwise all in field order.
std::vector<int> columnsToWrite(const MemTable& t, const QList<int>& fields)
{
    // Indices outside the field range are dropped. Order and duplicates from `fields` are kept as
    // given.
    std::vector<int> cols;
    if (fields.isEmpty()) {
        for (int c = 0; c < t.fieldCount(); ++c)
            cols.push_back(c);
    } else {
        for (int c : fields)
            if (c >= 0 && c < t.fieldCount())
                cols.push_back(c);
    }
    return cols;
}

QByteArray toJson(const MemTable& t, bool pretty, const QList<int>& fields)
{
    QByteArray out;
    // Uses 1 MiB blocks. The callback always returns true and ignores the record number, so the
    // whole text collects in `out`.
    MemTableStorage::writeJson(t, pretty, fields, 1 << 20, [&](QByteArrayView text, int) {
        out += text;
        return true;
    });
    return out;
}

// ---------------------------------------------------------------------------------------------
// JSON reading: a small pull parser that streams rows straight into the table.

class JsonReader {
public:
    // Nothing is copied, so `data` must stay alive and unchanged while the reader and every view
    // it hands out are in use.
    explicit JsonReader(QByteArrayView data) : m_p(data.data()), m_end(data.data() + data.size()) {}

    // This holds the first failure only: fail() leaves an existing message alone, so the earliest
    // position is reported.
    QString error;

    // Skips the four JSON whitespace bytes only.
    void ws()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }
    // Skips whitespace but does not consume `c`; callers advance past it themselves.
    bool peek(char c)
    {
        ws();
        return m_p < m_end && *m_p == c;
    }
    bool expect(char c)
    {
        ws();
        if (m_p < m_end && *m_p == c) {
            ++m_p;
            return true;
        }
        // fail() always returns false, so expect() can sit directly in an `if` condition.
        return fail(QStringLiteral("'%1' expected").arg(QLatin1Char(c)));
    }
    bool fail(const QString& what)
    {
        // The offset is counted from the start of the data the reader was given. In fromJson that
        // is after any BOM has been removed.
        if (error.isEmpty())
            error = QStringLiteral("Invalid JSON at byte %1: %2").arg(m_offsetBase + (m_p - m_start())).arg(what);
        return false;
    }
    bool atEnd()
    {
        ws();
        return m_p >= m_end;
    }

    // Escaped strings are unescaped into m_scratch, which is reused from call to call.
    bool string(QString* out)
    {
        QByteArrayView view;
        if (!stringBytes(&view, m_scratch))
            return false;
        *out = QString::fromUtf8(view);
        return true;
    }

    // A string's UTF-8 bytes: where they stand in the data when the string holds no escape,
    // otherwise unescaped into `bytes`.
    bool stringBytes(QByteArrayView* out, QByteArray& bytes)
    {
        const char* begin = nullptr;
        const char* end = nullptr;
        bool escaped = false;
        if (!stringExtent(&begin, &end, &escaped))
            return false;
        // A string without escapes is a view straight into the data, with no copy. It stays valid
        // only as long as the data does.
        if (!escaped) {
            *out = QByteArrayView(begin, end - begin);
            return true;
        }
        // The escaped length is an upper bound, because no escape decodes to more bytes than it
        // takes. The buffer is trimmed afterwards.
        bytes.resize(end - begin);
        const qsizetype n = unescape(begin, end, bytes.data());
        if (n < 0)
            return false;
        bytes.resize(n);
        *out = bytes;
        return true;
    }

    // Finds the string that comes next: its bytes between the quotes are [*begin, *end), with
    // `escaped` when they hold escapes. The reader moves past it.
    bool stringExtent(const char** begin, const char** end, bool* escaped)
    {
        ws();
        if (m_p >= m_end || *m_p != '"')
            return fail(QStringLiteral("string expected"));
        const char* p = ++m_p;
        *escaped = false;
        while (true) {
            // This fast scan stops only at a quote, a backslash or a control byte. Bytes of 0x80
            // and above pass through, since fromJson has already checked the UTF-8.
            while (p < m_end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20)
                ++p;
            if (p >= m_end) {
                m_p = p;
                return fail(QStringLiteral("unterminated string"));
            }
            if (*p == '"')
                break;
            if (static_cast<unsigned char>(*p) < 0x20) {
                m_p = p;
                return fail(QStringLiteral("control character in string"));
            }
            *escaped = true;
            p += 2;
            // Fires when a backslash is the last byte of the data.
            if (p > m_end) {
                m_p = m_end;
                return fail(QStringLiteral("unterminated escape"));
            }
        }
        *begin = m_p;
        *end = p;
        // Moves past the closing quote. [*begin, *end) excludes both quotes.
        m_p = p + 1;
        return true;
    }

    // Writes the text of the string bytes [p, end) with their escapes read to `out`, which has
    // room for end - p bytes (no escape is shorter than what it stands for); the length written,
    // -1 for a bad escape.
    qsizetype unescape(const char* p, const char* end, char* out)
    {
        char* o = out;
        while (p < end) {
            // memchr finds the next backslash, so each run between escapes is copied in one
            // memcpy.
            const char* q = static_cast<const char*>(std::memchr(p, '\\', size_t(end - p)));
            if (!q)
                q = end;
            std::memcpy(o, p, size_t(q - p));
            o += q - p;
            p = q;
            if (p >= end)
                break;
            ++p; // the backslash
            switch (*p++) {
            case '"': *o++ = '"'; break;
            case '\\': *o++ = '\\'; break;
            case '/': *o++ = '/'; break;
            case 'b': *o++ = '\b'; break;
            case 'f': *o++ = '\f'; break;
            case 'n': *o++ = '\n'; break;
            case 'r': *o++ = '\r'; break;
            case 't': *o++ = '\t'; break;
            case 'u': {
                uint cp = 0;
                if (!hex4At(p, end, &cp))
                    return -1;
                p += 4;
                if (cp >= 0xD800 && cp < 0xDC00 && end - p >= 6 && p[0] == '\\' && p[1] == 'u') {
                    uint low = 0;
                    if (!hex4At(p + 2, end, &low))
                        return -1;
                    p += 6;
                    // If the second escape is not a low surrogate, it is consumed anyway, and the
                    // two escapes give a single U+FFFD.
                    if (low >= 0xDC00 && low < 0xE000)
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    else
                        cp = 0xFFFD;
                } else if (cp >= 0xD800 && cp < 0xE000) {
                    cp = 0xFFFD;
                }
                if (cp < 0x80) {
                    *o++ = char(cp);
                } else if (cp < 0x800) {
                    *o++ = char(0xC0 | (cp >> 6));
                    *o++ = char(0x80 | (cp & 0x3F));
                } else if (cp < 0x10000) {
                    *o++ = char(0xE0 | (cp >> 12));
                    *o++ = char(0x80 | ((cp >> 6) & 0x3F));
                    *o++ = char(0x80 | (cp & 0x3F));
                } else {
                    *o++ = char(0xF0 | (cp >> 18));
                    *o++ = char(0x80 | ((cp >> 12) & 0x3F));
                    *o++ = char(0x80 | ((cp >> 6) & 0x3F));
                    *o++ = char(0x80 | (cp & 0x3F));
                }
                break;
            }
            default:
                // Records the message and returns -1. Callers take the error text from `error`.
                fail(QStringLiteral("invalid escape"));
                return -1;
            }
        }
        return o - out;
    }

    // A scalar value: string, number, true, false or null (NULL gives an invalid QVariant).
    bool scalar(QVariant* out)
    {
        // Strings and the three keywords are tried first. Anything else is read as a number.
        ws();
        if (m_p >= m_end)
            return fail(QStringLiteral("value expected"));
        if (*m_p == '"') {
            QString s;
            if (!string(&s))
                return false;
            *out = s;
            return true;
        }
        if (word("null")) {
            *out = QVariant();
            return true;
        }
        if (word("true")) {
            *out = true;
            return true;
        }
        if (word("false")) {
            *out = false;
            return true;
        }
        // Scanning is loose: any run of digits, signs, dots and exponent letters is taken. Qt's
        // conversion below then decides whether it is a number.
        const char* start = m_p;
        bool isFloat = false;
        if (m_p < m_end && *m_p == '-')
            ++m_p;
        while (m_p < m_end && ((*m_p >= '0' && *m_p <= '9') || *m_p == '.' || *m_p == 'e' || *m_p == 'E' ||
                               *m_p == '+' || *m_p == '-')) {
            if (*m_p == '.' || *m_p == 'e' || *m_p == 'E')
                isFloat = true;
            ++m_p;
        }
        if (m_p == start)
            return fail(QStringLiteral("value expected"));
        const QByteArray num(start, m_p - start);
        bool ok = false;
        // Text without '.', 'e' or 'E' tries qint64 first, so "12" stays an exact integer.
        // "99999999999999999999" overflows and falls through to double, and "1e3" gives 1000.0.
        if (!isFloat) {
            const qint64 n = num.toLongLong(&ok);
            if (ok) {
                *out = n;
                return true;
            }
        }
        const double d = num.toDouble(&ok);
        if (!ok)
            return fail(QStringLiteral("bad number"));
        *out = d;
        return true;
    }

    // Skips any value, nested at most `depth` levels.
    bool skip(int depth = 0)
    {
        // Bounds the recursion. The 65th nested container fails instead of using up the stack.
        if (depth > 64)
            return fail(QStringLiteral("nesting too deep"));
        ws();
        if (m_p < m_end && (*m_p == '[' || *m_p == '{')) {
            const char close = *m_p == '[' ? ']' : '}';
            const bool object = *m_p == '{';
            ++m_p;
            // Handles an empty array or object, which has no first element to skip.
            if (peek(close)) {
                ++m_p;
                return true;
            }
            while (true) {
                if (object) {
                    QString key;
                    // In an object, each key is read and checked but thrown away.
                    if (!string(&key) || !expect(':'))
                        return false;
                }
                if (!skip(depth + 1))
                    return false;
                if (peek(',')) {
                    ++m_p;
                    continue;
                }
                return expect(close);
            }
        }
        // Anything that is not a container, including strings, goes through scalar() so that it is
        // still checked.
        QVariant v;
        return scalar(&v);
    }

private:
    bool word(const char* w)
    {
        const size_t n = std::strlen(w);
        if (static_cast<size_t>(m_end - m_p) >= n && std::memcmp(m_p, w, n) == 0) {
            m_p += n;
            return true;
        }
        return false;
    }
    bool hex4At(const char* p, const char* end, uint* cp)
    {
        if (end - p < 4)
            return fail(QStringLiteral("bad \\u escape"));
        bool ok = false;
        *cp = QByteArray(p, 4).toUInt(&ok, 16);
        return ok || fail(QStringLiteral("bad \\u escape"));
    }
    // This start pointer is the base for the byte offsets in error messages.
    const char* m_start() const { return m_begin; }

    const char* m_p;
    const char* m_end;
    // Initialised from m_p, which works because m_p is declared, and so constructed, before it.
    // Reordering these members would break it.
    const char* m_begin = m_p;
    qint64 m_offsetBase = 0;
    QByteArray m_scratch;
};

// Reads the dataset JSON in one pass. The top-level keys may come in any order, except that "rows"
// must follow "fields", and unknown keys are skipped.
Result<MemTablePtr> fromJson(QByteArrayView data)
{
    // A leading UTF-8 byte order mark is dropped before anything else is read.
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    // The whole input is checked once, so every string view taken later can be stored as UTF-8
    // without another check.
    if (const qsizetype bad = Utf8Check::firstInvalid(data); bad >= 0)
        return storageError(Utf8Check::errorText(data, bad));
    JsonReader r(data);
    // Unescapes escaped strings for non-text columns. It is reused across cells so they do not
    // each allocate.
    QByteArray scratch;
    auto table = std::make_shared<MemTable>();
    bool haveFields = false, haveRows = false;
    if (!r.expect('{'))
        return storageError(r.error);
    if (!r.peek('}')) {
        while (true) {
            QString key;
            if (!r.string(&key) || !r.expect(':'))
                return storageError(r.error);
            if (key == QLatin1String("format")) {
                QVariant v;
                if (!r.scalar(&v))
                    return storageError(r.error);
                // "format" is optional, but when it is present it must name this dataset format.
                if (v.toString() != QLatin1String(kFormatName))
                    return storageError(QStringLiteral("Not a dataset file (format \"%1\")").arg(v.toString()));
            } else if (key == QLatin1String("version")) {
                QVariant v;
                if (!r.scalar(&v))
                    return storageError(r.error);
                // A non-numeric version gives toInt() == 0, so it is refused along with 0 and
                // anything above kVersion.
                if (v.toInt() > kVersion || v.toInt() < 1)
                    return storageError(QStringLiteral("Unsupported dataset version %1").arg(v.toString()));
            } else if (key == QLatin1String("fields")) {
                FieldDefs fields;
                if (!r.expect('['))
                    return storageError(r.error);
                if (!r.peek(']')) {
                    while (true) {
                        FieldDef f;
                        bool named = false;
                        if (!r.expect('{'))
                            return storageError(r.error);
                        if (!r.peek('}')) {
                            while (true) {
                                QString k;
                                QVariant v;
                                if (!r.string(&k) || !r.expect(':') || !r.scalar(&v))
                                    return storageError(r.error.isEmpty() ? QStringLiteral("bad field") : r.error);
                                if (k == QLatin1String("name")) {
                                    f.name = v.toString();
                                    named = true;
                                } else if (k == QLatin1String("type")) {
                                    // Unknown type names map to FieldType::Unknown, so only the
                                    // literal name "Unknown" is accepted for that type.
                                    f.type = fieldTypeFromName(v.toString());
                                    if (f.type == FieldType::Unknown && v.toString() != QLatin1String("Unknown"))
                                        return storageError(QStringLiteral("Unknown field type \"%1\"").arg(v.toString()));
                                } else if (k == QLatin1String("size")) {
                                    // These come through QVariant conversion, so a numeric string
                                    // also works. Anything else gives 0. Keys not listed here are
                                    // ignored.
                                    f.size = v.toInt();
                                } else if (k == QLatin1String("precision")) {
                                    f.precision = v.toInt();
                                } else if (k == QLatin1String("scale")) {
                                    f.scale = v.toInt();
                                } else if (k == QLatin1String("nullable")) {
                                    f.nullable = v.toBool();
                                } else if (k == QLatin1String("readOnly")) {
                                    f.readOnly = v.toBool();
                                }
                                // After a comma the loop expects another key, so a trailing comma
                                // before '}' fails in string().
                                if (r.peek(',')) {
                                    r.expect(',');
                                    continue;
                                }
                                break;
                            }
                        }
                        if (!r.expect('}'))
                            return storageError(r.error);
                        // Every field needs a name; all other attributes keep the FieldDef
                        // defaults when missing.
                        if (!named)
                            return storageError(QStringLiteral("A field without a name"));
                        fields << f;
                        // Caps the field list at 100000 so a hostile file cannot make it grow
                        // without limit.
                        if (fields.size() > 100000)
                            return storageError(QStringLiteral("Too many fields"));
                        if (r.peek(',')) {
                            r.expect(',');
                            continue;
                        }
                        break;
                    }
                }
                if (!r.expect(']'))
                    return storageError(r.error);
                // The table gets its fields only after the whole list has been read.
                table->setFields(fields);
                haveFields = true;
            } else if (key == QLatin1String("rows")) {
                // Rows are streamed straight into the table, so the fields must already be known.
                if (!haveFields)
                    return storageError(QStringLiteral("\"rows\" come before \"fields\""));
                haveRows = true;
                if (!r.expect('['))
                    return storageError(r.error);
                if (!r.peek(']')) {
                    while (true) {
                        if (!r.expect('['))
                            return storageError(r.error);
                        // beginRow opens the row; exactly fieldCount add calls must follow before
                        // endRow.
                        table->beginRow();
                        int col = 0;
                        if (!r.peek(']')) {
                            while (true) {
                                // Checked before adding, so a surplus value never reaches the
                                // table.
                                if (col >= table->fieldCount())
                                    return storageError(QStringLiteral("A row has more values than fields"));
                                if (r.peek('"')) {
                                    // Straight from the file's bytes into the table: a long text
                                    // costs no second copy on the way.
                                    const char* begin = nullptr;
                                    const char* end = nullptr;
                                    bool escaped = false;
                                    if (!r.stringExtent(&begin, &end, &escaped))
                                        return storageError(r.error);
                                    // Only escaped strings bound for Text columns are unescaped
                                    // straight into room from reserveValue. commitValue then
                                    // records the length that was actually written.
                                    char* room = escaped && storageKindOf(table->field(col).type) == StorageKind::Text
                                                     ? table->reserveValue(end - begin)
                                                     : nullptr;
                                    if (room) {
                                        const qsizetype n = r.unescape(begin, end, room);
                                        if (n < 0)
                                            return storageError(r.error);
                                        table->commitValue(n);
                                    } else if (escaped) {
                                        scratch.resize(end - begin);
                                        const qsizetype n = r.unescape(begin, end, scratch.data());
                                        if (n < 0)
                                            return storageError(r.error);
                                        addFromUtf8(*table, col, QByteArrayView(scratch.constData(), n));
                                    } else {
                                        // An unescaped string goes straight from the file's bytes
                                        // into the table.
                                        addFromUtf8(*table, col, QByteArrayView(begin, end - begin));
                                    }
                                    ++col;
                                    if (r.peek(',')) {
                                        r.expect(',');
                                        continue;
                                    }
                                    break;
                                }
                                QVariant v;
                                if (!r.scalar(&v))
                                    return storageError(r.error);
                                // Only null, true, false and numbers reach this point, because
                                // strings took the branch above. Numbers are added as a qint64 or
                                // a double.
                                if (!v.isValid())
                                    table->addNull();
                                else if (v.metaType().id() == QMetaType::QString)
                                    addFromText(*table, col, v.toString());
                                else if (v.metaType().id() == QMetaType::Bool)
                                    table->addBool(v.toBool());
                                else
                                    table->addValue(v);
                                ++col;
                                if (r.peek(',')) {
                                    r.expect(',');
                                    continue;
                                }
                                break;
                            }
                        }
                        if (!r.expect(']'))
                            return storageError(r.error);
                        // A row with fewer values than fields is rejected here, before endRow.
                        if (col != table->fieldCount())
                            return storageError(QStringLiteral("A row has %1 values for %2 fields").arg(col).arg(table->fieldCount()));
                        table->endRow();
                        if (r.peek(',')) {
                            r.expect(',');
                            continue;
                        }
                        break;
                    }
                }
                if (!r.expect(']'))
                    return storageError(r.error);
            } else if (!r.skip()) {
                return storageError(r.error);
            }
            if (r.peek(',')) {
                r.expect(',');
                continue;
            }
            break;
        }
    }
    // After the closing brace only whitespace may remain.
    if (!r.expect('}') || !r.atEnd())
        return storageError(r.error.isEmpty() ? QStringLiteral("Invalid JSON: data after the end") : r.error);
    // Both keys are required. An empty "rows" array is allowed and gives an empty table.
    if (!haveFields || !haveRows)
        return storageError(QStringLiteral("Not a dataset file (no fields or rows)"));
    // finishAppend and first run only once every row has been added.
    table->finishAppend();
    table->first();
    return table;
}

// ---------------------------------------------------------------------------------------------
// XML

bool xmlSafe(const QString& s)
{
    // XML 1.0 cannot carry C0 control characters other than tab, LF and CR, nor U+FFFE or U+FFFF,
    // so any text holding them is base64-encoded by the caller.
    for (QChar c : s) {
        const ushort u = c.unicode();
        if (u < 0x20 && u != 0x9 && u != 0xA && u != 0xD)
            return false;
        if (u == 0xFFFE || u == 0xFFFF)
            return false;
        if (c.isSurrogate())
            continue;
    }
    // Unpaired surrogates cannot be written either.
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate()) {
            if (i + 1 >= s.size() || !s[i + 1].isLowSurrogate())
                return false;
            ++i;
        } else if (s[i].isLowSurrogate()) {
            return false;
        }
    }
    // A trailing CR would be normalised away by readers.
    return !s.contains(QLatin1Char('\r'));
}

// Writes <dataset format version> holding <fields> with one empty <field/> per column, then <rows>
// with one <r> per live record and one <v> per column.
QByteArray toXml(const MemTable& t, bool pretty, const QList<int>& fields)
{
    const std::vector<int> cols = columnsToWrite(t, fields);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter w(&buffer);
    w.setAutoFormatting(pretty);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("dataset"));
    w.writeAttribute(QStringLiteral("format"), QString::fromLatin1(kFormatName));
    w.writeAttribute(QStringLiteral("version"), QString::number(kVersion));
    w.writeStartElement(QStringLiteral("fields"));
    for (int c : cols) {
        const FieldDef& f = t.field(c);
        w.writeEmptyElement(QStringLiteral("field"));
        if (xmlSafe(f.name)) {
            w.writeAttribute(QStringLiteral("name"), f.name);
        } else {
            // A name XML cannot carry is written as the base64 of its UTF-8, with enc="base64" so
            // fromXml decodes it.
            w.writeAttribute(QStringLiteral("name"), QString::fromLatin1(f.name.toUtf8().toBase64()));
            w.writeAttribute(QStringLiteral("enc"), QStringLiteral("base64"));
        }
        w.writeAttribute(QStringLiteral("type"), fieldTypeName(f.type));
        w.writeAttribute(QStringLiteral("size"), QString::number(f.size));
        w.writeAttribute(QStringLiteral("precision"), QString::number(f.precision));
        w.writeAttribute(QStringLiteral("scale"), QString::number(f.scale));
        w.writeAttribute(QStringLiteral("nullable"), f.nullable ? QStringLiteral("1") : QStringLiteral("0"));
        w.writeAttribute(QStringLiteral("readOnly"), f.readOnly ? QStringLiteral("1") : QStringLiteral("0"));
    }
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("rows"));
    const int n = t.recordCount();
    for (int r = 1; r <= n; ++r) {
        // Deleted records are left out, so the file holds only the live rows in record order.
        if (t.updateStatus(r) == UpdateStatus::Deleted)
            continue;
        // Records are numbered from 1; storedRow gives the physical row that holds the values.
        const int row = t.storedRow(r);
        w.writeStartElement(QStringLiteral("r"));
        for (int c : cols) {
            // A null becomes an empty <v null="1"/>, so it is told apart from an empty string.
            if (t.isNull(row, c)) {
                w.writeEmptyElement(QStringLiteral("v"));
                w.writeAttribute(QStringLiteral("null"), QStringLiteral("1"));
                continue;
            }
            const FieldType type = t.field(c).type;
            QString text;
            bool base64 = false;
            const QVariant v = t.value(row, c);
            // Byte arrays, whether from Bytes columns or kept-aside byte values, are always
            // written as base64.
            if (v.metaType().id() == QMetaType::QByteArray) {
                text = QString::fromLatin1(v.toByteArray().toBase64());
                base64 = true;
            } else if (!t.isKeptAside(row, c) && storageKindOf(type) == StorageKind::Int && isDateTimeType(type)) {
                text = dateTimeText(type, t.intValue(row, c));
            } else if (v.metaType().id() == QMetaType::Double) {
                const double d = v.toDouble();
                // The same NaN and Infinity words as the JSON writer, so addFromText reads them
                // back the same way.
                text = std::isnan(d) ? QStringLiteral("NaN")
                       : std::isinf(d) ? (d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity"))
                                       : QString::fromLatin1(shortestText(d, type == FieldType::Single));
            } else if (v.metaType().id() == QMetaType::Bool) {
                text = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
            } else {
                text = v.toString();
                if (!xmlSafe(text)) {
                    text = QString::fromLatin1(text.toUtf8().toBase64());
                    base64 = true;
                }
            }
            w.writeStartElement(QStringLiteral("v"));
            // A Bytes column always holds base64, so no attribute is needed there. For other
            // kinds, enc marks text that must be decoded before it is read.
            if (base64 && storageKindOf(type) != StorageKind::Bytes)
                w.writeAttribute(QStringLiteral("enc"), QStringLiteral("base64"));
            // QXmlStreamWriter escapes markup characters itself; xmlSafe only excluded characters
            // that XML cannot carry at all.
            w.writeCharacters(text);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

Result<MemTablePtr> fromXml(QByteArrayView data)
{
    // Reads the dataset XML token by token. <field> elements collect FieldDefs until <rows> hands
    // them to the table, and each <r> streams its <v> values into a row.
    XmlPull r(data);
    auto table = std::make_shared<MemTable>();
    FieldDefs fields;
    bool inDataset = false, fieldsDone = false, sawRows = false;
    int col = -1;
    // Each error names the parser's current line.
    auto bad = [&](const QString& what) {
        return storageError(QStringLiteral("Invalid dataset XML at line %1: %2").arg(r.lineNumber()).arg(what));
    };
    // Checked before the first token is read, so every text view taken later is valid UTF-8.
    if (const qsizetype invalid = Utf8Check::firstInvalid(data); invalid >= 0)
        return storageError(Utf8Check::errorText(data, invalid));
    // The views point into `data`, so they stay valid for the whole parse.
    std::vector<std::pair<QByteArrayView, bool>> pieces; // the texts and CDATA sections of a value
    QByteArray scratch;
    for (;;) {
        const XmlPull::Token token = r.next();
        if (token == XmlPull::Invalid)
            return bad(r.errorString());
        if (token == XmlPull::EndOfDocument)
            break;
        if (token == XmlPull::StartElement) {
            const QByteArrayView name = r.name();
            // The first element must be <dataset> with the matching format. Only versions above
            // kVersion are refused here.
            if (!inDataset) {
                if (name != "dataset" || r.attribute("format") != QLatin1String(kFormatName))
                    return bad(QStringLiteral("not a dataset file"));
                if (r.attribute("version").toInt() > kVersion)
                    return bad(QStringLiteral("unsupported version"));
                inDataset = true;
            } else if (name == "field") {
                if (fieldsDone)
                    return bad(QStringLiteral("a field after the rows"));
                FieldDef f;
                f.name = r.attribute("name");
                // Reverses the base64 naming that toXml uses for names XML cannot carry.
                if (r.attribute("enc") == QLatin1String("base64"))
                    f.name = QString::fromUtf8(QByteArray::fromBase64(f.name.toLatin1()));
                const QString type = r.attribute("type");
                f.type = fieldTypeFromName(type);
                if (f.type == FieldType::Unknown && type != QLatin1String("Unknown"))
                    return bad(QStringLiteral("unknown field type \"%1\"").arg(type));
                f.size = r.attribute("size").toInt();
                f.precision = r.attribute("precision").toInt();
                f.scale = r.attribute("scale").toInt();
                // A missing "nullable" counts as nullable; "readOnly" must be exactly "1".
                f.nullable = r.attribute("nullable") != QLatin1String("0");
                f.readOnly = r.attribute("readOnly") == QLatin1String("1");
                fields << f;
                if (fields.size() > 100000)
                    return bad(QStringLiteral("too many fields"));
            } else if (name == "rows") {
                // The fields are fixed when <rows> opens; any later <field> is rejected.
                if (sawRows)
                    return bad(QStringLiteral("a second list of rows"));
                table->setFields(fields);
                fieldsDone = sawRows = true;
            } else if (name == "r") {
                // col >= 0 means a row is open, so a nested <r> is rejected just like one outside
                // <rows>.
                if (!fieldsDone || col >= 0)
                    return bad(QStringLiteral("a row outside the rows"));
                table->beginRow();
                col = 0;
            } else if (name == "v") {
                if (col < 0)
                    return bad(QStringLiteral("a value outside a row"));
                if (col >= table->fieldCount())
                    return bad(QStringLiteral("a row has more values than fields"));
                const bool isNull = r.attribute("null") == QLatin1String("1");
                const bool base64 = r.attribute("enc") == QLatin1String("base64");
                // The value's text: every piece up to </v>.
                pieces.clear();
                qsizetype total = 0;
                // Only text and CDATA may appear inside <v>, so the first end element reached is
                // </v> itself.
                for (;;) {
                    const XmlPull::Token inner = r.next();
                    if (inner == XmlPull::Invalid)
                        return bad(r.errorString());
                    if (inner == XmlPull::EndElement)
                        break;
                    if (inner != XmlPull::Text)
                        return bad(QStringLiteral("an element inside a value"));
                    pieces.emplace_back(r.rawText(), r.isCData());
                    // The raw sizes add up to the room handed over for the decoded text.
                    total += r.rawText().size();
                }
                const StorageKind kind = storageKindOf(table->field(col).type);
                if (isNull) {
                    table->addNull();
                } else if (char* room = !base64 && kind == StorageKind::Text ? table->reserveValue(total) : nullptr) {
                    // Decoded straight into the table: a long text costs no copy on the side.
                    qsizetype length = 0;
                    for (const auto& [raw, cdata] : pieces) {
                        const qsizetype n = r.decodeText(raw, cdata, room + length);
                        if (n < 0)
                            return bad(r.errorString());
                        length += n;
                    }
                    table->commitValue(length);
                } else {
                    scratch.resize(total);
                    qsizetype length = 0;
                    for (const auto& [raw, cdata] : pieces) {
                        const qsizetype n = r.decodeText(raw, cdata, scratch.data() + length);
                        if (n < 0)
                            return bad(r.errorString());
                        length += n;
                    }
                    scratch.resize(length);
                    // A base64 value for a non-Bytes column is decoded first. addFromUtf8 then
                    // stores or converts it by the column's kind.
                    if (base64 && kind != StorageKind::Bytes)
                        addFromUtf8(*table, col, QByteArray::fromBase64(scratch));
                    else if (kind == StorageKind::Bytes)
                        addFromUtf8(*table, col, scratch); // base64 either way
                    else
                        addFromText(*table, col, QString::fromUtf8(scratch));
                }
                ++col;
                // A buffer grown past 16 MiB by one huge value is released, so its memory is not
                // kept for the rest of the parse.
                if (scratch.capacity() > (qsizetype(16) << 20))
                    scratch = QByteArray();
            } else if (name != "fields") {
                return bad(QStringLiteral("unexpected element <%1>").arg(QString::fromUtf8(name)));
            }
        } else if (token == XmlPull::EndElement && r.name() == "r") {
            // A row must have exactly one <v> per field before endRow.
            if (col != table->fieldCount())
                return bad(QStringLiteral("a row has %1 values for %2 fields").arg(col).arg(table->fieldCount()));
            table->endRow();
            col = -1;
        } else if (token == XmlPull::EndElement && r.name() == "fields") {
            fieldsDone = true;
        }
    }
    // A document with no root dataset element, or one without <rows>, is not a dataset.
    if (!inDataset || !sawRows)
        return bad(QStringLiteral("not a dataset file"));
    table->finishAppend();
    table->first();
    return table;
}

// ---------------------------------------------------------------------------------------------
// binary

const char kMagic[6] = {'S', 'K', 'V', 'O', 'D', 'S'};
// Each binary cell starts with one of these tags. TagNull has no payload, TagInt an i64, TagDouble
// the 8 bytes of a double, and TagText and TagBytes a u32 length followed by that many bytes.
enum Tag : quint8 { TagNull = 0, TagInt = 1, TagDouble = 2, TagText = 3, TagBytes = 4 };

// Appends little-endian values to `out`; strings are written as a u32 byte length followed by
// UTF-8.
class BinWriter {
public:
    QByteArray out;
    void u8(quint8 v) { out.append(static_cast<char>(v)); }
    void u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    }
    void u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    }
    void i64(qint64 v)
    {
        char b[8];
        qToLittleEndian(v, b);
        out.append(b, 8);
    }
    void f64(double d)
    {
        // The bits are copied unchanged, so NaN payloads, the infinities and -0.0 come back
        // exactly.
        quint64 bits;
        std::memcpy(&bits, &d, 8);
        i64(static_cast<qint64>(bits));
    }
    void bytes(const char* p, qsizetype n)
    {
        u32(static_cast<quint32>(n));
        out.append(p, n);
    }
    void str(const QString& s)
    {
        const QByteArray b = s.toUtf8();
        bytes(b.constData(), b.size());
    }
};

// Reads the BinWriter layout. Once a read runs past the end, `ok` stays false and every later read
// gives 0 or a null pointer, so callers can check `ok` once after a group of reads.
class BinReader {
public:
    explicit BinReader(const QByteArray& d) : m_p(d.constData()), m_end(d.constData() + d.size()) {}
    bool ok = true;
    qint64 remaining() const { return m_end - m_p; }
    bool need(qint64 n)
    {
        // A negative or oversized length fails without moving the cursor.
        if (!ok || n < 0 || remaining() < n)
            ok = false;
        return ok;
    }
    quint8 u8() { return need(1) ? static_cast<quint8>(*m_p++) : 0; }
    // A little-endian integer; 0 when it does not fit.
    template <typename T>
    T little()
    {
        if (!need(sizeof(T)))
            return 0;
        const T v = qFromLittleEndian<T>(m_p);
        m_p += sizeof(T);
        return v;
    }
    quint16 u16() { return little<quint16>(); }
    quint32 u32() { return little<quint32>(); }
    qint64 i64() { return little<qint64>(); }
    double f64()
    {
        const quint64 bits = static_cast<quint64>(i64());
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    // A length-prefixed piece; null pointer when it does not fit.
    const char* piece(quint32* n)
    {
        *n = u32();
        // A zero length still returns a non-null pointer while `ok` holds.
        if (!need(*n))
            return nullptr;
        const char* p = m_p;
        m_p += *n;
        return p;
    }
    QString str()
    {
        quint32 n = 0;
        const char* p = piece(&n);
        return p ? QString::fromUtf8(p, n) : QString();
    }

private:
    const char* m_p;
    const char* m_end;
};

// Writes, in order: the magic, a u16 version, a u32 field count, each field's metadata, an i64
// count of live rows, then one tag and payload per cell. This form also keeps the key,
// auto-increment and base-column metadata that JSON and XML leave out.
QByteArray toBinary(const MemTable& t, const QList<int>& fields)
{
    const std::vector<int> cols = columnsToWrite(t, fields);
    BinWriter w;
    w.out.append(kMagic, 6);
    w.u16(kVersion);
    w.u32(static_cast<quint32>(cols.size()));
    for (int c : cols) {
        const FieldDef& f = t.field(c);
        w.str(f.name);
        w.u16(static_cast<quint16>(f.type));
        w.u32(static_cast<quint32>(f.size));
        w.u32(static_cast<quint32>(f.precision));
        w.u32(static_cast<quint32>(f.scale));
        // The flag bits are 1 nullable, 2 readOnly, 4 inPrimaryKey and 8 autoIncrement.
        w.u8((f.nullable ? 1 : 0) | (f.readOnly ? 2 : 0) | (f.inPrimaryKey ? 4 : 0) | (f.autoIncrement ? 8 : 0));
        w.str(f.baseTable);
        w.str(f.baseColumn);
        w.str(f.nativeTypeName);
    }
    const int n = t.recordCount();
    qint64 live = 0;
    // Live rows are counted first because the count comes before the rows in the file.
    for (int r = 1; r <= n; ++r)
        if (t.updateStatus(r) != UpdateStatus::Deleted)
            ++live;
    w.i64(live);
    for (int r = 1; r <= n; ++r) {
        if (t.updateStatus(r) == UpdateStatus::Deleted)
            continue;
        const int row = t.storedRow(r);
        for (int c : cols) {
            if (t.isNull(row, c)) {
                w.u8(TagNull);
                continue;
            }
            // A kept-aside cell is written by its QVariant type; a Bool goes in as TagInt 0 or 1.
            if (t.isKeptAside(row, c)) {
                const QVariant v = t.value(row, c);
                switch (v.metaType().id()) {
                case QMetaType::LongLong:
                case QMetaType::Int:
                case QMetaType::Bool:
                    w.u8(TagInt);
                    w.i64(v.toLongLong());
                    break;
                case QMetaType::Double:
                    w.u8(TagDouble);
                    w.f64(v.toDouble());
                    break;
                case QMetaType::QByteArray: {
                    const QByteArray b = v.toByteArray();
                    w.u8(TagBytes);
                    w.bytes(b.constData(), b.size());
                    break;
                }
                default:
                    w.u8(TagText);
                    w.str(v.toString());
                    break;
                }
                continue;
            }
            // Stored cells are written by their column's storage kind: date/time integers as
            // stored, text as its UTF-8 and bytes as they are.
            switch (storageKindOf(t.field(c).type)) {
            case StorageKind::Int:
                w.u8(TagInt);
                w.i64(t.intValue(row, c));
                break;
            case StorageKind::Double:
                w.u8(TagDouble);
                w.f64(t.doubleValue(row, c));
                break;
            case StorageKind::Text: {
                const QByteArrayView b = t.rawBytes(row, c);
                w.u8(TagText);
                w.bytes(b.data(), b.size());
                break;
            }
            case StorageKind::Bytes: {
                const QByteArrayView b = t.rawBytes(row, c);
                w.u8(TagBytes);
                w.bytes(b.data(), b.size());
                break;
            }
            }
        }
    }
    return w.out;
}

Result<MemTablePtr> fromBinary(const QByteArray& data)
{
    // 8 bytes are the magic plus the u16 version.
    if (data.size() < 8 || std::memcmp(data.constData(), kMagic, 6) != 0)
        return storageError(QStringLiteral("Not a binary dataset file"));
    BinReader r(data);
    // Skips the magic, which has already been compared.
    for (int i = 0; i < 6; ++i)
        r.u8();
    const quint16 version = r.u16();
    if (version < 1 || version > kVersion)
        return storageError(QStringLiteral("Unsupported binary dataset version %1").arg(version));
    const quint32 fieldCount = r.u32();
    // Each field takes at least 31 bytes: four string lengths, the type, three u32s and the flags.
    // So 20 bytes per field is a safe upper bound; with 100 bytes left, at most 5 fields can be
    // claimed.
    if (!r.ok || fieldCount > 100000 || fieldCount > r.remaining() / 20)
        return storageError(QStringLiteral("Damaged binary dataset: bad field count"));
    FieldDefs fields;
    for (quint32 i = 0; i < fieldCount; ++i) {
        FieldDef f;
        f.name = r.str();
        const quint16 type = r.u16();
        if (!validFieldType(type))
            return storageError(QStringLiteral("Damaged binary dataset: bad field type"));
        f.type = static_cast<FieldType>(type);
        f.size = static_cast<int>(r.u32());
        f.precision = static_cast<int>(r.u32());
        f.scale = static_cast<int>(r.u32());
        const quint8 flags = r.u8();
        f.nullable = flags & 1;
        f.readOnly = flags & 2;
        f.inPrimaryKey = flags & 4;
        f.autoIncrement = flags & 8;
        f.baseTable = r.str();
        f.baseColumn = r.str();
        f.nativeTypeName = r.str();
        if (!r.ok)
            return storageError(QStringLiteral("Damaged binary dataset: truncated field list"));
        fields << f;
    }
    // Every cell needs at least its tag byte, so the row count is checked against the bytes left
    // and against int range before any row is built.
    const qint64 rows = r.i64();
    // Every cell takes at least one byte, and a table without fields has no rows.
    if (!r.ok || rows < 0 || (fieldCount == 0 && rows > 0) ||
        (fieldCount > 0 && rows > r.remaining() / qint64(fieldCount)) || rows > std::numeric_limits<int>::max())
        return storageError(QStringLiteral("Damaged binary dataset: bad row count"));
    // The table is built with its fields up front; rows are then streamed in with beginRow and
    // endRow.
    auto table = std::make_shared<MemTable>(fields);
    for (qint64 row = 0; row < rows; ++row) {
        table->beginRow();
        for (quint32 c = 0; c < fieldCount; ++c) {
            // The tag decides which add call is used, not the column's type. After a read past the
            // end, u8() gives 0, which is TagNull, and the `ok` check below catches it.
            switch (r.u8()) {
            case TagNull:
                table->addNull();
                break;
            case TagInt: {
                const qint64 v = r.i64();
                // Stored date/time values go back as they are.
                table->addInt(v);
                break;
            }
            case TagDouble:
                table->addDouble(r.f64());
                break;
            case TagText: {
                quint32 n = 0;
                const char* p = r.piece(&n);
                // A null pointer with a non-zero length means the length claimed more bytes than
                // remain.
                if (!p && n)
                    return storageError(QStringLiteral("Damaged binary dataset: truncated at row %1").arg(row + 1));
                if (p && Utf8Check::firstInvalid(QByteArrayView(p, n)) >= 0)
                    return storageError(QStringLiteral("Damaged binary dataset: row %1 holds text that is not UTF-8").arg(row + 1));
                // Text is checked for UTF-8 before it goes in. A null pointer with length 0 is
                // stored as empty text, and the `ok` check below reports any truncation.
                table->addText(p ? p : "", n);
                break;
            }
            case TagBytes: {
                quint32 n = 0;
                const char* p = r.piece(&n);
                if (!p && n)
                    return storageError(QStringLiteral("Damaged binary dataset: truncated at row %1").arg(row + 1));
                // A text column keeps UTF-8 only, whatever tag its bytes come with.
                if (p && storageKindOf(fields[int(c)].type) == StorageKind::Text &&
                    Utf8Check::firstInvalid(QByteArrayView(p, n)) >= 0)
                    return storageError(QStringLiteral("Damaged binary dataset: row %1 holds text that is not UTF-8").arg(row + 1));
                table->addBytes(p ? p : "", n);
                break;
            }
            default:
                return storageError(QStringLiteral("Damaged binary dataset: bad value at row %1").arg(row + 1));
            }
            // Catches truncation in any read of this cell, including the tag.
            if (!r.ok)
                return storageError(QStringLiteral("Damaged binary dataset: truncated at row %1").arg(row + 1));
        }
        table->endRow();
    }
    // Trailing bytes after the last row count as damage.
    if (r.remaining() != 0)
        return storageError(QStringLiteral("Damaged binary dataset: data after the last row"));
    table->finishAppend();
    table->first();
    return table;
}

} // namespace

// Builds the JSON by hand, block by block. Whenever a finished row brings the block to blockSize
// or more, flush gets the text and the record number reached; the last call gets the rest with
// recordCount. The view is only valid during the call, and a false return stops the write and
// returns false.
bool MemTableStorage::writeJson(const MemTable& t, bool pretty, const QList<int>& fields, qsizetype blockSize,
                                const std::function<bool(QByteArrayView, int)>& flush)
{
    JsonBlock out;
    const std::vector<int> cols = columnsToWrite(t, fields);
    const char* nl = pretty ? "\n" : "";
    const char* ind = pretty ? "  " : "";
    // The header holds the format name and version, then opens the field list.
    out += QByteArray("{") + nl + ind + "\"format\": \"" + kFormatName + "\"," + nl + ind + "\"version\": " +
           QByteArray::number(kVersion) + "," + nl + ind + "\"fields\": [";
    for (size_t i = 0; i < cols.size(); ++i) {
        const FieldDef& f = t.field(cols[i]);
        // A comma goes before every field but the first.
        out += i ? "," : "";
        out += QByteArray(nl) + ind + ind + "{\"name\": ";
        jsonString(out, f.name.toUtf8());
        out += ", \"type\": ";
        jsonString(out, fieldTypeName(f.type).toUtf8());
        out += ", \"size\": " + QByteArray::number(f.size) + ", \"precision\": " + QByteArray::number(f.precision) +
               ", \"scale\": " + QByteArray::number(f.scale) + ", \"nullable\": " + (f.nullable ? "true" : "false") +
               ", \"readOnly\": " + (f.readOnly ? "true" : "false") + "}";
    }
    out += QByteArray(nl) + ind + "]," + nl + ind + "\"rows\": [";
    const int n = t.recordCount();
    const char* valueSeparator = pretty ? ", " : ",";
    bool first = true;
    for (int r = 1; r <= n; ++r) {
        if (t.updateStatus(r) == UpdateStatus::Deleted)
            continue;
        const int row = t.storedRow(r);
        // A comma goes before every row but the first; deleted records are skipped before this
        // point, so they leave no gap.
        if (!first)
            out += ',';
        first = false;
        if (pretty)
            out += "\n    ";
        out += '[';
        for (size_t i = 0; i < cols.size(); ++i) {
            if (i)
                out += valueSeparator;
            jsonValue(out, t, row, cols[i]);
        }
        out += ']';
        // Blocks are only cut at row ends, so a single wide row can push a block well past
        // blockSize.
        if (out.size() >= blockSize) {
            if (!flush(out.text(), r))
                return false;
            out.clear();
        }
    }
    out += QByteArray(nl) + ind + "]" + nl + "}" + nl;
    // The closing text is always flushed, even when no rows were written.
    return flush(out.text(), n);
}

// Any format value not handled below gives an empty array.
QByteArray MemTableStorage::toBytes(const MemTable& table, Format format, bool pretty, const QList<int>& fields)
{
    switch (format) {
    case Format::Json:
        return toJson(table, pretty, fields);
    case Format::Xml:
        return toXml(table, pretty, fields);
    case Format::Binary:
        return toBinary(table, fields);
    }
    return {};
}

// The reader is picked by the caller's format; nothing in the data is used to detect it.
Result<MemTablePtr> MemTableStorage::fromBytes(const QByteArray& bytes, Format format)
{
    switch (format) {
    case Format::Json:
        return fromJson(bytes);
    case Format::Xml:
        return fromXml(bytes);
    case Format::Binary:
        return fromBinary(bytes);
    }
    return storageError(QStringLiteral("Unknown format"));
}

// The whole file is built in memory first and then written atomically. A non-empty failure text
// from the writer means the write failed.
Result<> MemTableStorage::save(const MemTable& table, const QString& path, Format format, bool pretty)
{
    const QString failure = text::writeFileAtomically(path, toBytes(table, format, pretty));
    if (!failure.isEmpty())
        return storageError(QStringLiteral("Cannot write \"%1\": %2").arg(path, failure));
    return {};
}

// Reads a whole file in the given format.
Result<MemTablePtr> MemTableStorage::load(const QString& path, Format format)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return storageError(QStringLiteral("Cannot read \"%1\": %2").arg(path, f.errorString()));
    // Mapped rather than read: the readers take values straight from the file's pages, which are
    // given back once the table is built.
    const qint64 size = f.size();
    // An empty file, or one that cannot be mapped, is read with readAll. Empty data fails in every
    // reader.
    if (uchar* mapped = size > 0 ? f.map(0, size) : nullptr) {
        Result<MemTablePtr> table =
            fromBytes(QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(size)), format);
        // The pages are unmapped as soon as fromBytes returns, so the table must not keep views
        // into the mapped data.
        f.unmap(mapped);
        return table;
    }
    return fromBytes(f.readAll(), format);
}

} // namespace db
