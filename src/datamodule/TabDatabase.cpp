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
    // The rows below the database are those whose path starts with its path and " > " (a bare
    // prefix would take in the rows of "db10" for "db1"). The range on FullName lets the store
    // answer from its case-insensitive path index instead of reading every row; the exact prefix
    // test keeps the comparison as it was.
    const QString prefix = QuotedSqlText(database + QStringLiteral(" > "));
    const QString upper = QuotedSqlText(database + QStringLiteral(" >!"));
    return QStringLiteral("SELECT DISTINCT Name || COALESCE(Info, '') AS Name, SUBSTRING(Name, 1, INSTR(Name || ' (', ' (')) "
                          "AS NameOnly, 0 AS SortOrder FROM Tree WHERE FullName >= '%1' COLLATE NOCASE "
                          "AND FullName < '%2' COLLATE NOCASE AND SUBSTRING(FullName, 1, LENGTH('%1')) = '%1' "
                          "AND Type IN (4, 5, 6, 7, 8, 12) ")
        .arg(prefix, upper);
}

QString InternalTablesCompletionListQuery()
{
    return QStringLiteral("SELECT 'MemTable' AS Name, 'MemTable' AS NameOnly; ");
}
