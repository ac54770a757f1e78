#pragma once

#include <QString>
#include <QStringList>

// Texts of the metadata entries the tree loaders write.

// Size of a field or parameter: precision, scale and length joined by ",", zero components
// removed from both ends (a zero between two others stays), 2147483647 written as "MAX", the
// whole in parentheses; empty when nothing is left. Examples: (10,2), (50), (MAX).
QString MetaSizeText(qint64 precision, qint64 scale, qint64 length);

// The attribute flags of a parameter as words joined by "+" ("AllowNull", "AllowNull+Default"),
// "None" when no flag is set.
QString MetaAttributesText(int attributes);
