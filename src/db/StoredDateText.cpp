#include "StoredDateText.h"

#include <QDate>

namespace db::StoredDateText {

namespace {

constexpr qint64 kJulianDayOfEpoch = 2440588;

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
    const QDate d = QDate::fromJulianDay(julianDay);
    if (!d.isValid() || d.year() < 1000 || d.year() > 9999)
        return nullptr;
    out = putDigits(out, d.year(), 4);
    *out++ = '-';
    out = putDigits(out, d.month(), 2);
    *out++ = '-';
    return putDigits(out, d.day(), 2);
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
