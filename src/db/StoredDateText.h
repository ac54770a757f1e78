#pragma once

#include <QtGlobal>

#include "FieldType.h"

namespace db {

// Text forms of the date and time values a MemTable stores as integers (Julian days, ms of the
// day, ms since 1970 of the wall-clock value), written into a caller's buffer without Qt's
// general date formatting. Each writer returns the end of what it wrote.
namespace StoredDateText {

constexpr qint64 kMsPerDay = 86400000;

// "yyyy-MM-dd" for years 1000 to 9999; nullptr (nothing written) for other dates, whose text
// forms follow rules of their own.
char* putDate(char* out, qint64 julianDay);
// "HH:mm:ss" followed by ".zzz" when `withMs` or the milliseconds are not zero. `msOfDay` must
// lie in [0, kMsPerDay).
char* putTime(char* out, qint64 msOfDay, bool withMs);
// putDate, a blank and putTime of a stored date-time; nullptr for years outside 1000 to 9999.
char* putDateTime(char* out, qint64 msSinceEpoch, bool withMs);
// The text of a stored value of a Date, Time or date-time field (`type`) as above; nullptr for
// other types and for values outside the ranges written here.
char* put(char* out, FieldType type, qint64 stored, bool withMs);

} // namespace StoredDateText
} // namespace db
