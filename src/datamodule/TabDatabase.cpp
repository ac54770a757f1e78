#include "TabDatabase.h"

#include "DriverCatalog.h"
#include "TreePath.h"

TConnectTarget ConnectTargetOfPath(const QString& path)
{
    return {RDBMSNameToDriverID(PathSegment(0, path)), PathSegment(1, path), PathSegment(2, path)};
}

QStringList DatabaseListItems(const QString& actualDBList)
{
    if (actualDBList.isEmpty())
        return {};
    return actualDBList.split(QLatin1Char(','));
}

QString TablesCompletionListQuery(const QString& database)
{
    // Tree item types: 4 tables, 5 views, 6 synonyms, 7 local temporary tables, 8 (kept for
    // compatibility; no loader writes it), 12 procedures and functions.
    const QString quoted = QuotedSqlText(database);
    return QStringLiteral("SELECT DISTINCT Name || Info AS Name, SUBSTRING(Name, 1, INSTR(Name || ' (', ' (')) "
                          "AS NameOnly, 0 AS SortOrder FROM Tree WHERE SUBSTRING(FullName, 1, "
                          "LENGTH('%1')) = '%2' AND Type IN (%3, %4, %5, %6, %7, %8) ")
        .arg(quoted, quoted, QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
             QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("12"));
}

QString InternalTablesCompletionListQuery()
{
    return QStringLiteral("SELECT 'MemTable' AS Name, 'MemTable' AS NameOnly; ");
}
