/*
 * Parses text values from a client library's buffers into MemTable cells, without copying and
 * without Qt's parsing. Each to* function must consume the whole given range or it fails; these
 * functions build on the local digit, date and time parsers. append chooses one by column kind
 * and, when parsing fails, stores the text (or raw bytes) unchanged. Dates become Julian days,
 * times become milliseconds of the day, and date-times become milliseconds since 1970 with no
 * time-zone shift.
 */
#include "TextValueReader.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace db {

namespace {

constexpr qint64 kMsPerDay = 86400000;
constexpr qint64 kJulianDayOf1970 = 2440588;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads exactly n digits, with no sign or blank allowed; *out is written only on success.
bool fixedDigits(const char* p, int n, int* out)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (!isDigit(p[i]))
            return false;
        v = v * 10 + (p[i] - '0');
    }
    *out = v;
    return true;
}

bool isLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
qint64 daysFromCivil(int y, int m, int d)
{
    // Counts March as the first month, so that February and its leap day end the year; January and
    // February belong to the year before.
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<qint64>(doe) - 719468;
}

// "YYYY-MM-DD" at the start of p; days since 1970.
bool parseDate(const char* p, qsizetype n, qint64* days)
{
    // Checks only the first 10 characters, so each caller decides whether more may follow.
    int y, m, d;
    if (n < 10 || p[4] != '-' || p[7] != '-' || !fixedDigits(p, 4, &y) ||
        !fixedDigits(p + 5, 2, &m) || !fixedDigits(p + 8, 2, &d))
        return false;
    static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Year 0000 is refused, and the day limit follows the month: "2023-02-29" fails while
    // "2024-02-29" passes.
    if (y < 1 || m < 1 || m > 12 || d < 1)
        return false;
    const int maxDay = kMonthDays[m - 1] + (m == 2 && isLeap(y) ? 1 : 0);
    if (d > maxDay)
        return false;
    *days = daysFromCivil(y, m, d);
    return true;
}

// "HH:MM[:SS[.fraction]]" filling exactly n characters.
bool parseTime(const char* p, qsizetype n, qint64* ms)
{
    // Seconds are optional, and a fraction may only follow seconds. Fractions are padded to
    // milliseconds: ".5" gives 500 and ".12300" gives 123, while ".1234" fails.
    int h, mi, s = 0;
    if (n < 5 || p[2] != ':' || !fixedDigits(p, 2, &h) || !fixedDigits(p + 3, 2, &mi))
        return false;
    qsizetype used = 5;
    int frac = 0;
    if (n >= 8 && p[5] == ':') {
        if (!fixedDigits(p + 6, 2, &s))
            return false;
        used = 8;
        if (n > 8 && p[8] == '.') {
            qsizetype i = 9;
            int digits = 0;
            for (; i < n && isDigit(p[i]); ++i, ++digits) {
                if (digits < 3)
                    frac = frac * 10 + (p[i] - '0');
                else if (p[i] != '0')
                    return false; // finer than a millisecond
            }
            if (digits == 0)
                return false;
            for (int k = digits; k < 3; ++k)
                frac *= 10;
            used = i;
        }
    }
    // Any trailing text, such as a time-zone suffix, leaves used short of n and fails; "24:00"
    // fails because the hour is above 23.
    if (used != n || h > 23 || mi > 59 || s > 59)
        return false;
    *ms = ((h * 60 + mi) * 60 + s) * qint64(1000) + frac;
    return true;
}

} // namespace

bool TextValueReader::toInt64(const char* p, qsizetype n, qint64* out)
{
    // std::from_chars takes no leading '+', so it is skipped here; a lone "+" then fails the n > 0
    // check.
    if (n > 0 && *p == '+') {
        ++p;
        --n;
    }
    const auto r = std::from_chars(p, p + n, *out);
    // r.ptr must reach the end, so "12abc" fails rather than giving 12; out-of-range values fail
    // through ec.
    return n > 0 && r.ec == std::errc() && r.ptr == p + n;
}

bool TextValueReader::toUInt64(const char* p, qsizetype n, quint64* out)
{
    // No '+' is skipped here, so "+5" fails; from_chars for an unsigned type also refuses a minus
    // sign.
    const auto r = std::from_chars(p, p + n, *out);
    return n > 0 && r.ec == std::errc() && r.ptr == p + n;
}

bool TextValueReader::toDouble(const char* p, qsizetype n, double* out)
{
    if (n > 0 && *p == '+') {
        ++p;
        --n;
    }
    const auto r = std::from_chars(p, p + n, *out);
    return n > 0 && r.ec == std::errc() && r.ptr == p + n;
}

// *out is set from the first character before the length is checked, so it holds a value even when
// the result is false; callers use it only on true. The length then picks the word, with only the
// second character compared.
bool TextValueReader::toBool(const char* p, qsizetype n, bool* out)
{
    if (n == 0)
        return false;
    switch (p[0]) {
    case 't':
    case 'T':
    case 'y':
    case 'Y':
    case '1':
        *out = true;
        return n == 1 || (n == 4 && (p[1] == 'r' || p[1] == 'R')) ||
               (n == 3 && (p[1] == 'e' || p[1] == 'E'));
    case 'f':
    case 'F':
    case 'n':
    case 'N':
    case '0':
        *out = false;
        return n == 1 || (n == 5 && (p[1] == 'a' || p[1] == 'A')) ||
               (n == 2 && (p[1] == 'o' || p[1] == 'O'));
    default:
        return false;
    }
}

bool TextValueReader::toJulianDay(const char* p, qsizetype n, qint64* out)
{
    qint64 days;
    // Exactly ten characters are required here, unlike the date part of a date-time. Example:
    // "1970-01-02" is day 1 since 1970, which is Julian day 2440589.
    if (n != 10 || !parseDate(p, n, &days))
        return false;
    *out = days + kJulianDayOf1970;
    return true;
}

bool TextValueReader::toMsecsOfDay(const char* p, qsizetype n, qint64* out)
{
    return parseTime(p, n, out);
}

bool TextValueReader::toMsecsSinceEpoch(const char* p, qsizetype n, qint64* out)
{
    qint64 days;
    if (!parseDate(p, n, &days))
        return false;
    qint64 ms = 0;
    // A date alone means midnight. Example: "1970-01-02 00:00:01" gives 86400000 + 1000 =
    // 86401000; dates before 1970 give negative values.
    if (n > 10) {
        if (p[10] != ' ' && p[10] != 'T')
            return false;
        if (!parseTime(p + 11, n - 11, &ms))
            return false;
    }
    *out = days * kMsPerDay + ms;
    return true;
}

void TextValueReader::append(MemTable& t, Kind kind, const char* p, qsizetype n)
{
    switch (kind) {
    case Kind::Text:
        t.addText(p, n);
        return;
    case Kind::Bytes:
        t.addBytes(p, n);
        return;
    case Kind::HexBytes: {
        // fromHex skips characters that are not hex digits, so the decoded size must be exactly
        // half the digit count for the value to count as hex; otherwise the raw text is kept as
        // bytes. fromRawData avoids copying the buffer.
        if (n >= 2 && p[0] == '\\' && p[1] == 'x' && n % 2 == 0) {
            QByteArray bytes = QByteArray::fromRawData(p + 2, n - 2);
            const QByteArray decoded = QByteArray::fromHex(bytes);
            if (decoded.size() * 2 == n - 2) {
                t.addBytes(decoded.constData(), decoded.size());
                return;
            }
        }
        t.addBytes(p, n);
        return;
    }
    case Kind::Int: {
        qint64 v;
        if (toInt64(p, n, &v))
            t.addInt(v);
        else
            t.addText(p, n);
        return;
    }
    case Kind::UInt: {
        quint64 v;
        // Values above the signed range keep their text, because addInt takes a signed integer.
        if (toUInt64(p, n, &v) && v <= quint64(std::numeric_limits<qint64>::max()))
            t.addInt(static_cast<qint64>(v));
        else
            t.addText(p, n);
        return;
    }
    case Kind::Bool: {
        bool v;
        qint64 i;
        // Words and "1"/"0" are tried first; any other integer, such as "2", is kept as its
        // number.
        if (toBool(p, n, &v))
            t.addInt(v ? 1 : 0);
        else if (toInt64(p, n, &i))
            t.addInt(i);
        else
            t.addText(p, n);
        return;
    }
    case Kind::Double: {
        double v;
        if (toDouble(p, n, &v)) {
            t.addDouble(v);
            return;
        }
        // PostgreSQL spells the special values out.
        const QByteArray s = QByteArray::fromRawData(p, n);
        // These spellings are tried only after from_chars fails, and they are matched
        // case-sensitively.
        if (s == "NaN")
            t.addDouble(std::numeric_limits<double>::quiet_NaN());
        else if (s == "Infinity")
            t.addDouble(std::numeric_limits<double>::infinity());
        else if (s == "-Infinity")
            t.addDouble(-std::numeric_limits<double>::infinity());
        else
            t.addText(p, n);
        return;
    }
    case Kind::Money: {
        // Only the plain "-$1,234.56" form is read; any other locale's form stays text.
        char buf[64];
        int k = 0;
        // Requiring n below the buffer size keeps every copied character inside buf. A minus is
        // kept only before any other kept character, and '$' and ',' are dropped: "-$1,234.56"
        // becomes "-1234.56".
        bool ok = n > 0 && n < qsizetype(sizeof buf);
        for (qsizetype i = 0; ok && i < n; ++i) {
            const char c = p[i];
            if (isDigit(c) || c == '.' || (c == '-' && k == 0))
                buf[k++] = c;
            else if (c != '$' && c != ',')
                ok = false;
        }
        double v;
        if (ok && toDouble(buf, k, &v))
            t.addDouble(v);
        else
            t.addText(p, n);
        return;
    }
    case Kind::Bits: {
        // Reads up to eight bytes, most significant first: bytes 01 00 give 256, and an empty
        // value gives 0. Eight bytes with the top bit set, or more than eight bytes, stay bytes.
        if (n <= 8) {
            quint64 v = 0;
            for (qsizetype i = 0; i < n; ++i)
                v = (v << 8) | static_cast<unsigned char>(p[i]);
            if (v <= quint64(std::numeric_limits<qint64>::max())) {
                t.addInt(static_cast<qint64>(v));
                return;
            }
        }
        t.addBytes(p, n);
        return;
    }
    case Kind::Date: {
        qint64 jd;
        if (toJulianDay(p, n, &jd))
            t.addInt(jd);
        else
            t.addText(p, n);
        return;
    }
    case Kind::Time: {
        qint64 ms;
        if (toMsecsOfDay(p, n, &ms))
            t.addInt(ms);
        else
            t.addText(p, n);
        return;
    }
    case Kind::DateTime: {
        qint64 ms;
        if (toMsecsSinceEpoch(p, n, &ms))
            t.addInt(ms);
        else
            t.addText(p, n);
        return;
    }
    }
}

} // namespace db
