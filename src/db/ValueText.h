#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include "FieldDef.h"
#include "MemTable.h"

namespace db {

// The one text of a value, for whatever shows, copies or writes values as text: the grid's cells,
// the clipboard, the text export and the local SQL engine's texts.
//
//  - Exact decimals, and everything else the table holds as text, as held: the text the server
//    sent (a decimal keeps its digits and scale).
//  - Integers exactly.
//  - Floating values in the shortest text that reads back to the same value (a single-precision
//    value to the same float), laid out as the field's TextStyle says: fixed or with an exponent
//    by the value's magnitude, "NaN", "Infinity" / "-Infinity" ("Inf" for SQLite).
//  - Booleans, and the fraction of the seconds of dates and times, as the style says.
//  - Bytes as "\x" followed by two lower-case hexadecimal digits per byte.
//  - NULL as nothing.
// Pure functions of the values; safe on any thread that may read the table.
namespace ValueText {

// Appends the text of stored row `row`, field `col` of `table` to `out` (nothing for NULL).
void append(QByteArray& out, const MemTable& table, int row, int col);
// The most bytes put() writes for that cell; -1 for a value kept aside, which put() does not
// write.
qsizetype putRoom(const MemTable& table, int row, int col);
// The text append() gives, written at `out`, which has putRoom() bytes of room; returns the end.
char* put(char* out, const MemTable& table, int row, int col);
// The same as a QString.
QString text(const MemTable& table, int row, int col);

// The text of a value of field `field` given as a QVariant (as MemTable::value() returns them).
void appendVariant(QByteArray& out, const QVariant& value, const FieldDef& field);
QString variantText(const QVariant& value, const FieldDef& field);

// A floating value as above; `single` for a value of a single-precision field.
void appendDouble(QByteArray& out, double value, TextStyle style, bool single = false);
// The same written at `out`, which must have room for kDoubleTextMax bytes; returns the end.
constexpr int kDoubleTextMax = 64;
char* putDouble(char* out, double value, TextStyle style, bool single = false);
// "\x" and the bytes in hexadecimal.
void appendHex(QByteArray& out, const char* data, qsizetype size);

} // namespace ValueText
} // namespace db
