#pragma once

#include <QtGlobal>

namespace db {

// Exact decimal numbers held as text ("-12.3400", "1E+5", "NaN", "Infinity"), as servers send
// them: checked and compared by their value without going through a double.
namespace DecimalText {

// True when the bytes are one decimal number: blanks around it, a sign, digits with at most one
// decimal point (at least one digit), an optional exponent ("e" or "E", a sign, digits); or
// "NaN", "Infinity", "Inf" with an optional sign, in any case.
bool isValid(const char* text, qsizetype length);

// Compares two texts by their value: < 0, 0 or > 0. Equal values compare equal whatever their
// scale ("1.50" and "1.5"). -Infinity is below every number, Infinity above, NaN above all (as
// PostgreSQL orders them); a text that is no number comes after every number, and such texts
// compare by their bytes.
int compare(const char* a, qsizetype aLength, const char* b, qsizetype bLength);

} // namespace DecimalText
} // namespace db
