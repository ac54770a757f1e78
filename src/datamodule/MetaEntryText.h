#pragma once

#include <QString>
#include <QStringList>

// Texts of the metadata lists the tree loaders write: every list is a text of entries separated
// by ";", each entry "name (additional text)".

// The text before the entry's first " (" (the whole entry when there is none).
QString EntryName(const QString& entry);
// The text from the entry's first " (" to its end, leading blank included; empty without one.
QString EntryInfo(const QString& entry);

// Size of a field or parameter: precision, scale and length joined by ",", zero components
// removed from both ends (a zero between two others stays), 2147483647 written as "MAX", the
// whole in parentheses; empty when nothing is left. Examples: (10,2), (50), (MAX).
QString MetaSizeText(qint64 precision, qint64 scale, qint64 length);

// The attribute flags of a parameter as words joined by "+" ("AllowNull", "AllowNull+Default"),
// "None" when no flag is set.
QString MetaAttributesText(int attributes);

// Splits a list text at every `separator` exactly (blanks do not separate); an empty text has no
// entries.
QStringList SplitMetaList(const QString& list, QChar separator);
