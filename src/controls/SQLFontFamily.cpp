#include "SQLFontFamily.h"

#include <QFontDatabase>
#include <QFontInfo>

QString SQLFontFamily(const QString& family)
{
    if (!family.trimmed().isEmpty() && QFontDatabase::hasFamily(family))
        return family;
    // The real family behind the fixed-width system font ("monospace" is only an alias).
    return QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
}
