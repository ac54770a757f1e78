/*
 * Formats metadata entries as text: a size from precision, scale and length, and a parameter's
 * attribute flags as words.
 */
#include "MetaEntryText.h"

#include "db/MetaKind.h"

QString MetaSizeText(qint64 precision, qint64 scale, qint64 length)
{
    QList<qint64> parts{precision, scale, length};
    // Example: (0, 10, 0) trims to (10) and gives "(10)"; (10, 0, 5) keeps its inner zero and
    // gives "(10,0,5)".
    while (!parts.isEmpty() && parts.front() == 0)
        parts.removeFirst();
    while (!parts.isEmpty() && parts.back() == 0)
        parts.removeLast();
    if (parts.isEmpty())
        return {};
    QStringList texts;
    for (qint64 p : parts)
        texts << (p == 2147483647 ? QStringLiteral("MAX") : QString::number(p));
    return QString(QLatin1Char('(') + texts.join(QLatin1Char(',')) + QLatin1Char(')'));
}

QString MetaAttributesText(int attributes)
{
    static const struct {
        int bit;
        const char* word;
    } words[] = {
        {db::AttrSearchable, "Searchable"}, {db::AttrAllowNull, "AllowNull"},
        {db::AttrFixedLen, "FixedLen"},     {db::AttrBlobData, "BlobData"},
        {db::AttrReadOnly, "ReadOnly"},     {db::AttrAutoInc, "AutoInc"},
        {db::AttrRowId, "RowID"},           {db::AttrDefault, "Default"},
    };
    QStringList set;
    for (const auto& w : words)
        if (attributes & w.bit)
            set << QLatin1String(w.word);
    // Words follow the table's order, not the bits' values; attributes 0 gives "None".
    return set.isEmpty() ? QStringLiteral("None") : set.join(QLatin1Char('+'));
}
