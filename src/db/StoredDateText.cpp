/*
 * Writes the stored integer forms of dates, times and date-times as fixed-width ASCII text
 * straight into a caller's buffer, with no terminating NUL. put picks the writer by field type.
 * putDateTime splits milliseconds into a day and a time of day and reuses putDate and putTime, and
 * putDigits does all digit output.
 */
#include "StoredDateText.h"

namespace db::StoredDateText {

namespace {

constexpr qint64 kJulianDayOfEpoch = 2440588;

// Fills exactly `digits` places from the right, padding with zeros; digits beyond that width are
// dropped, so callers keep values in range (years 1000 to 9999, hours below 24).
char* putDigits(char* out, int value, int digits)
{
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
    return out + digits;
}

} // namespace

char* putDate(char* out, qint64 julianDay)
{
    // Civil date of a proleptic Gregorian day count (H. Hinnant's algorithm), as QDate has it.
    const qint64 z = julianDay - kJulianDayOfEpoch + 719468;
    // Example: Julian day 2440588 gives z 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10,
    // so d is 1, m is 1 and y is 1970, written "1970-01-01".
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    const qint64 y = yoe + era * 400 + (m <= 2);
    // Out-of-range years return before anything is written, so the buffer is left untouched.
    if (y < 1000 || y > 9999)
        return nullptr;
    out = putDigits(out, int(y), 4);
    *out++ = '-';
    out = putDigits(out, m, 2);
    *out++ = '-';
    return putDigits(out, d, 2);
}

char* putTime(char* out, qint64 msOfDay, bool withMs)
{
    const int ms = int(msOfDay % 1000);
    const int s = int(msOfDay / 1000);
    out = putDigits(out, s / 3600, 2);
    *out++ = ':';
    out = putDigits(out, s / 60 % 60, 2);
    *out++ = ':';
    out = putDigits(out, s % 60, 2);
    if (withMs || ms) {
        *out++ = '.';
        out = putDigits(out, ms, 3);
    }
    return out;
}

char* putDateTime(char* out, qint64 msSinceEpoch, bool withMs)
{
    // Days rounded down, so times before 1970 keep a non-negative time of day.
    const qint64 days = msSinceEpoch >= 0 ? msSinceEpoch / kMsPerDay
                                          : -((-msSinceEpoch + kMsPerDay - 1) / kMsPerDay);
    // Example: -1 ms gives days -1 and a time of day of 86399999, written "1969-12-31
    // 23:59:59.999".
    out = putDate(out, kJulianDayOfEpoch + days);
    if (!out)
        return nullptr;
    *out++ = ' ';
    return putTime(out, msSinceEpoch - days * kMsPerDay, withMs);
}

char* put(char* out, FieldType type, qint64 stored, bool withMs)
{
    switch (type) {
    case FieldType::Date:
        return putDate(out, stored);
    case FieldType::Time:
        // Time values outside one day are refused here, because putTime would not write a valid
        // time for them.
        return stored >= 0 && stored < kMsPerDay ? putTime(out, stored, withMs) : nullptr;
    case FieldType::DateTime:
    case FieldType::TimeStamp:
    case FieldType::OraTimeStamp:
        return putDateTime(out, stored, withMs);
    default:
        return nullptr;
    }
}

} // namespace db::StoredDateText
