/*
 * Formats the text a tree row shows, and decides from the item type whether the row gets an expand
 * mark.
 */
#include "TTreeLine.h"

QString TTreeLine::ShownText(const QString& name, const QString& info)
{
    QString extra = info;
    extra.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return name + extra;
}

bool TTreeLine::HasNoChildren(int t)
{
    return t == 6 || t == 9 || t == 10 || (t >= 13 && t <= 25) || t == 28 || t == 29;
}
