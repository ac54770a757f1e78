#pragma once

#include <QLocale>
#include <QString>
#include <QVariant>

#include "db/FieldDef.h"

// Texts of the result grid that do not depend on widgets.

// The text a cell shows for a value's text: leading characters below code 33 removed, cut to its
// first `limit` characters, then every CR and every LF replaced by one space each.
QString CellDisplayText(const QString& text, int limit);

// A value of no particular field as text, as db::ValueText writes it in the standard style:
// empty for NULL, "true"/"false", ISO dates ("2024-01-31"), times ("13:05:00", milliseconds only
// when not zero), date-times joined by a blank, floating-point numbers in their shortest exact
// text, bytes as "\x" and hexadecimal, everything else as its own text.
QString FieldValueText(const QVariant& value);

// The status bar's description of a field type: the type name ("WideString") followed by
// " (n)" / " (MAX)" for sized types with a size of at least 1, or " (X, n)" with the scale for
// BCD and FMTBcd.
QString FieldTypeText(const db::FieldDef& field);

// "Row 1,234 of 1,234,567": both numbers with the locale's thousands separator.
QString StatusRowsText(int row, int rowCount, const QLocale& locale);
// "Col 3 of 12".
QString StatusFieldsText(int field, int fieldCount);
