/*
 * Writes column values as the text each database kind's style gives them (booleans, floating
 * values, dates and times, bytes as "\x" hex), from a MemTable cell or from a QVariant. Cells are
 * read in their stored form (raw bytes, a double, or an integer that for date and time types is a
 * Julian day or a millisecond count); values kept aside and QVariants go through appendVariant.
 * append() grows a QByteArray, text() returns a QString, and put() writes into a caller's buffer
 * that must hold putRoom() bytes, with putRoom() returning -1 where it cannot size the text ahead.
 */
#include "ValueText.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <charconv>
#include <cmath>
#include <cstring>

namespace db::ValueText {

namespace {

constexpr qint64 kMsPerDay = 86400000;
constexpr qint64 kJulianDayOfEpoch = 2440588;

// Writes exactly `digits` decimal digits right to left, zero-padded, e.g. (7, 2) gives "07"; a
// value with more digits keeps only its low ones, and it must not be negative.
char* putDigits(char* out, qint64 value, int digits)
{
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
    return out + digits;
}

// "YYYY-MM-DD" of a proleptic Gregorian Julian day for the years 1 to 9999; nullptr (nothing
// written) for other days.
char* putDate(char* out, qint64 julianDay)
{
    // Civil date from days since 1970-01-01 (H. Hinnant's algorithm).
    qint64 z = julianDay - kJulianDayOfEpoch + 719468;
    // Floors the division for negative day counts so that each era is a 400-year cycle of 146097
    // days.
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    qint64 y = yoe + era * 400;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const qint64 d = doy - (153 * mp + 2) / 5 + 1;
    const qint64 m = mp < 10 ? mp + 3 : mp - 9;
    // The year is counted from March (mp 0 is March), so January and February belong to the next
    // civil year.
    y += m <= 2;
    // Checked once the year is known, so nothing is written for a year outside four digits.
    if (y < 1 || y > 9999)
        return nullptr;
    out = putDigits(out, y, 4);
    *out++ = '-';
    out = putDigits(out, m, 2);
    *out++ = '-';
    return putDigits(out, d, 2);
}

// "HH:MM:SS" and the fraction of the seconds as `field`'s style writes it.
char* putTime(char* out, qint64 msOfDay, const FieldDef& field)
{
    // msOfDay must lie in 0 to 86399999; callers check it or take it from a valid QTime.
    const qint64 ms = msOfDay % 1000;
    const qint64 s = msOfDay / 1000;
    out = putDigits(out, s / 3600, 2);
    *out++ = ':';
    out = putDigits(out, s / 60 % 60, 2);
    *out++ = ':';
    out = putDigits(out, s % 60, 2);
    switch (field.textStyle) {
    // Drops trailing zeros of the milliseconds, e.g. 120 ms gives ".12", and writes no fraction
    // for whole seconds.
    case TextStyle::Postgres:
        if (ms) {
            *out++ = '.';
            int digits = 3;
            qint64 f = ms;
            // ms is nonzero here, so the loop ends after at most two divisions.
            while (f % 10 == 0) {
                f /= 10;
                --digits;
            }
            out = putDigits(out, f, digits);
        }
        break;
    case TextStyle::MySql:
        // With a declared scale the fraction has exactly that many digits, at most six, truncated
        // from microseconds: 123 ms at scale 2 is 123000, divided by 10 four times to 12, giving
        // ".12".
        if (field.scale > 0) {
            const int digits = std::min(field.scale, 6);
            qint64 f = ms * 1000;
            for (int i = digits; i < 6; ++i)
                f /= 10;
            *out++ = '.';
            out = putDigits(out, f, digits);
        } else if (ms) {
            *out++ = '.';
            out = putDigits(out, ms, 3);
        }
        break;
    // Always four fraction digits, the milliseconds times ten: 5 ms gives ".0050".
    case TextStyle::Firebird:
        *out++ = '.';
        out = putDigits(out, ms * 10, 4);
        break;
    case TextStyle::Standard:
    case TextStyle::Sqlite:
        if (ms) {
            *out++ = '.';
            out = putDigits(out, ms, 3);
        }
        break;
    }
    return out;
}

// The text of a stored date or time value (Julian day, ms of the day, ms since 1970 of the
// wall-clock value); nullptr when it lies outside what is written here.
char* putStoredDateTime(char* out, FieldType type, qint64 stored, const FieldDef& field)
{
    switch (type) {
    case FieldType::Date:
        return putDate(out, stored);
    case FieldType::Time:
        return stored >= 0 && stored < kMsPerDay ? putTime(out, stored, field) : nullptr;
    default: {
        // Floors toward negative infinity so a value before 1970 still gets a time of day in
        // range: stored -1 gives days -1 and a time of 86399999 ms, that is 1969-12-31
        // 23:59:59.999.
        const qint64 days =
            stored >= 0 ? stored / kMsPerDay : -((-stored + kMsPerDay - 1) / kMsPerDay);
        out = putDate(out, kJulianDayOfEpoch + days);
        if (!out)
            return nullptr;
        *out++ = ' ';
        return putTime(out, stored - days * kMsPerDay, field);
    }
    }
}

void appendBool(QByteArray& out, bool value, TextStyle style)
{
    switch (style) {
    case TextStyle::Standard:
        out += value ? "true" : "false";
        return;
    case TextStyle::Postgres:
        out += value ? 't' : 'f';
        return;
    case TextStyle::MySql:
    case TextStyle::Sqlite:
        out += value ? '1' : '0';
        return;
    case TextStyle::Firebird:
        out += value ? "TRUE" : "FALSE";
        return;
    }
}

void appendInt(QByteArray& out, qint64 value)
{
    // 24 bytes hold any qint64, at most 20 characters.
    char buf[24];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr - buf);
}

// A date or time value that is not held in its column's stored form.
void appendDateTimeVariant(QByteArray& out, const QVariant& value, const FieldDef& field)
{
    // Room for a ten-character date, a space and a time with its fraction.
    char buf[48];
    char* end = nullptr;
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        end = putDate(buf, value.toDate().toJulianDay());
        break;
    case QMetaType::QTime:
        if (value.toTime().isValid())
            end = putTime(buf, value.toTime().msecsSinceStartOfDay(), field);
        break;
    default: {
        const QDateTime dt = value.toDateTime();
        if (dt.isValid() && (end = putDate(buf, dt.date().toJulianDay()))) {
            *end++ = ' ';
            end = putTime(end, dt.time().msecsSinceStartOfDay(), field);
        }
        break;
    }
    }
    // Dates outside years 1 to 9999 and invalid values fall back to QVariant's own text.
    if (end)
        out.append(buf, end - buf);
    else
        out += value.toString().toUtf8();
}

} // namespace

// Resizes once, then fills "\x" and two lower-case hex digits per byte: bytes 0x0A 0xFF give
// "\x0aff", and no bytes give "\x" alone.
void appendHex(QByteArray& out, const char* data, qsizetype size)
{
    static const char kDigits[] = "0123456789abcdef";
    const qsizetype start = out.size();
    out.resize(start + 2 + 2 * size);
    char* p = out.data() + start;
    *p++ = '\\';
    *p++ = 'x';
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        *p++ = kDigits[b >> 4];
        *p++ = kDigits[b & 15];
    }
}

void appendDouble(QByteArray& out, double value, TextStyle style, bool single)
{
    char buf[kDoubleTextMax];
    out.append(buf, putDouble(buf, value, style, single) - buf);
}

// The caller's buffer must hold the whole text (appendDouble gives kDoubleTextMax bytes); the text
// is assembled in a local buffer and copied.
char* putDouble(char* out, double value, TextStyle style, bool single)
{
    const auto put = [&](const char* text) {
        const size_t n = std::strlen(text);
        std::memcpy(out, text, n);
        return out + n;
    };
    if (std::isnan(value))
        return put("NaN");
    if (std::isinf(value)) {
        if (style == TextStyle::Sqlite)
            return put(value < 0 ? "-Inf" : "Inf");
        return put(value < 0 ? "-Infinity" : "Infinity");
    }
    char text[40];
    std::to_chars_result r;
    const auto f = static_cast<float>(value);
    // With `single`, a value a float holds exactly is printed with the float's shortest digits, so
    // 0.1f read as a double prints "0.1" instead of "0.10000000149011612".
    if (single && static_cast<double>(f) == value)
        r = std::to_chars(text, text + sizeof text, f, std::chars_format::scientific);
    else
        r = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    // "-d.ddde+XX": the shortest digits and the decimal exponent of the first one.
    const char* p = text;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[24];
    int n = 0;
    while (p < r.ptr && *p != 'e') {
        if (*p != '.')
            digits[n++] = *p;
        ++p;
    }
    int exponent = 0;
    // Skips the 'e' and a '+' sign, which std::from_chars does not accept.
    std::from_chars(p + 1 + (p[1] == '+'), r.ptr, exponent);
    // Drops trailing zeros but always keeps one digit.
    while (n > 1 && digits[n - 1] == '0')
        --n;
    const bool sqlite = style == TextStyle::Sqlite;

    char buf[64];
    char* o = buf;
    if (negative)
        *o++ = '-';
    // MySQL style keeps fixed notation for decimal exponents -15 to 14, the other styles for -4 to
    // 14; outside that the value is written in scientific form.
    const bool fixed = style == TextStyle::MySql ? exponent >= -15 && exponent <= 14
                                                 : exponent >= -4 && exponent < 15;
    if (value == 0) {
        *o++ = '0';
        if (sqlite) {
            *o++ = '.';
            *o++ = '0';
        }
    } else if (fixed) {
        // E.g. 0.00012345 has digits "12345" and exponent -4, so point is -3 and the text is "0.",
        // three zeros, then "12345".
        const int point = exponent + 1; // digits before the decimal point
        if (point <= 0) {
            *o++ = '0';
            *o++ = '.';
            for (int i = 0; i < -point; ++i)
                *o++ = '0';
            std::memcpy(o, digits, size_t(n));
            o += n;
        } else if (point < n) {
            std::memcpy(o, digits, size_t(point));
            o += point;
            *o++ = '.';
            std::memcpy(o, digits + point, size_t(n - point));
            o += n - point;
        } else {
            std::memcpy(o, digits, size_t(n));
            o += n;
            for (int i = n; i < point; ++i)
                *o++ = '0';
            // SQLite style marks whole values as floating with ".0", e.g. 100.0 gives "100.0"
            // instead of "100".
            if (sqlite) {
                *o++ = '.';
                *o++ = '0';
            }
        }
    } else {
        *o++ = digits[0];
        if (n > 1) {
            *o++ = '.';
            std::memcpy(o, digits + 1, size_t(n - 1));
            o += n - 1;
        } else if (sqlite) {
            *o++ = '.';
            *o++ = '0';
        }
        *o++ = 'e';
        // E.g. 1e15 gives "1e+15" in standard style, "1.0e+15" in SQLite style and "1e15" in MySQL
        // style; outside MySQL style the exponent has at least two digits, so 1e-5 gives "1e-05".
        if (exponent < 0)
            *o++ = '-';
        else if (style != TextStyle::MySql)
            *o++ = '+';
        const int magnitude = exponent < 0 ? -exponent : exponent;
        const int width =
            magnitude >= 100 ? 3 : (magnitude >= 10 || style != TextStyle::MySql ? 2 : 1);
        o = putDigits(o, magnitude, width);
    }
    std::memcpy(out, buf, size_t(o - buf));
    return out + (o - buf);
}

void appendVariant(QByteArray& out, const QVariant& value, const FieldDef& field)
{
    // NULL and an invalid variant append nothing.
    if (!value.isValid() || value.isNull())
        return;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        appendBool(out, value.toBool(), field.textStyle);
        return;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Long:
        // For a Boolean column outside MySQL and SQLite styles an integer is written as the
        // style's boolean word, any nonzero value being true.
        if (field.type == FieldType::Boolean && field.textStyle != TextStyle::MySql &&
            field.textStyle != TextStyle::Sqlite)
            appendBool(out, value.toLongLong() != 0, field.textStyle);
        else
            appendInt(out, value.toLongLong());
        return;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
        // Unsigned values keep their digits above the qint64 range.
        out += QByteArray::number(value.toULongLong());
        return;
    case QMetaType::Double:
        appendDouble(out, value.toDouble(), field.textStyle, field.type == FieldType::Single);
        return;
    case QMetaType::Float:
        // A float is single precision whatever the field type.
        appendDouble(out, value.toDouble(), field.textStyle, true);
        return;
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        appendHex(out, b.constData(), b.size());
        return;
    }
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        appendDateTimeVariant(out, value, field);
        return;
    default:
        out += value.toString().toUtf8();
        return;
    }
}

QString variantText(const QVariant& value, const FieldDef& field)
{
    // A QString is returned as it is, without a round trip through UTF-8.
    if (value.metaType().id() == QMetaType::QString)
        return value.toString();
    QByteArray out;
    appendVariant(out, value, field);
    return QString::fromUtf8(out);
}

void append(QByteArray& out, const MemTable& table, int row, int col)
{
    if (table.isNull(row, col))
        return;
    const FieldDef& field = table.field(col);
    // A value kept aside is not in the stored form, so it is written from its QVariant.
    if (table.isKeptAside(row, col)) {
        appendVariant(out, table.value(row, col), field);
        return;
    }
    switch (storageKindOf(field.type)) {
    case StorageKind::Text: {
        const QByteArrayView raw = table.rawBytes(row, col);
        out.append(raw.data(), raw.size());
        return;
    }
    case StorageKind::Bytes: {
        const QByteArrayView raw = table.rawBytes(row, col);
        appendHex(out, raw.data(), raw.size());
        return;
    }
    case StorageKind::Double:
        appendDouble(out, table.doubleValue(row, col), field.textStyle,
                     field.type == FieldType::Single);
        return;
    case StorageKind::Int: {
        const qint64 v = table.storedInt(row, col);
        if (field.type == FieldType::Boolean && field.textStyle != TextStyle::MySql &&
            field.textStyle != TextStyle::Sqlite) {
            // Where a boolean is an integer, its text is the integer the column holds.
            appendBool(out, v != 0, field.textStyle);
        } else if (isDateTimeType(field.type)) {
            char buf[48];
            // A date outside years 1 to 9999 or a time outside the day gives no text from the
            // stored form, so the value's QVariant text is used.
            if (const char* end = putStoredDateTime(buf, field.type, v, field))
                out.append(buf, end - buf);
            else
                appendVariant(out, table.value(row, col), field);
        } else {
            appendInt(out, v);
        }
        return;
    }
    }
}

// Upper bound of the bytes put() writes for the cell: 0 for NULL, the raw size for text, "\x" plus
// two digits a byte for bytes; -1 for a value kept aside or a kind not listed, whose size is not
// known ahead.
qsizetype putRoom(const MemTable& table, int row, int col)
{
    if (table.isNull(row, col))
        return 0;
    if (table.isKeptAside(row, col))
        return -1;
    switch (storageKindOf(table.field(col).type)) {
    case StorageKind::Text:
        return table.rawBytes(row, col).size();
    case StorageKind::Bytes:
        return 2 + 2 * table.rawBytes(row, col).size();
    case StorageKind::Double:
        return kDoubleTextMax;
    case StorageKind::Int:
        return 64; // an integer, a boolean's word, a date or time text (also Qt's for far dates)
    }
    return -1;
}

// Common kinds are formatted straight into `out`; bytes and dates or times outside the range
// putStoredDateTime writes go through append() and are copied.
char* put(char* out, const MemTable& table, int row, int col)
{
    if (table.isNull(row, col))
        return out;
    const FieldDef& field = table.field(col);
    switch (storageKindOf(field.type)) {
    case StorageKind::Text: {
        const QByteArrayView raw = table.rawBytes(row, col);
        if (!raw.isEmpty())
            std::memcpy(out, raw.data(), size_t(raw.size()));
        return out + raw.size();
    }
    case StorageKind::Double:
        return putDouble(out, table.doubleValue(row, col), field.textStyle, field.type == FieldType::Single);
    case StorageKind::Int: {
        const qint64 v = table.storedInt(row, col);
        if (field.type == FieldType::Boolean && field.textStyle != TextStyle::MySql &&
            field.textStyle != TextStyle::Sqlite) {
            // The same words appendBool writes for these three styles.
            const char* word = v != 0 ? (field.textStyle == TextStyle::Postgres   ? "t"
                                         : field.textStyle == TextStyle::Firebird ? "TRUE"
                                                                                  : "true")
                                      : (field.textStyle == TextStyle::Postgres   ? "f"
                                         : field.textStyle == TextStyle::Firebird ? "FALSE"
                                                                                  : "false");
            const size_t n = std::strlen(word);
            std::memcpy(out, word, n);
            return out + n;
        }
        if (isDateTimeType(field.type)) {
            if (char* end = putStoredDateTime(out, field.type, v, field))
                return end;
            break;
        }
        // 24 bytes cover any qint64, at most 20 characters.
        return std::to_chars(out, out + 24, v).ptr;
    }
    case StorageKind::Bytes:
        break;
    }
    // The rarer texts through append().
    QByteArray text;
    append(text, table, row, col);
    // The text written through append() must fit the room putRoom() promised.
    Q_ASSERT(text.size() <= putRoom(table, row, col));
    std::memcpy(out, text.constData(), size_t(text.size()));
    return out + text.size();
}

// Text not kept aside is decoded straight from its raw UTF-8 bytes; other cells go through
// append(), and NULL gives a null QString.
QString text(const MemTable& table, int row, int col)
{
    if (table.isNull(row, col))
        return {};
    const FieldDef& field = table.field(col);
    if (storageKindOf(field.type) == StorageKind::Text && !table.isKeptAside(row, col)) {
        const QByteArrayView raw = table.rawBytes(row, col);
        return QString::fromUtf8(raw.data(), raw.size());
    }
    QByteArray out;
    append(out, table, row, col);
    return QString::fromUtf8(out);
}

} // namespace db::ValueText
