/*
 * Builds the SQL text run against the local tree store for code completion. It produces the table
 * list with alias rows appended, and the column list found by matching the tree's full names with
 * LIKE.
 */
#include "CompletionSql.h"

#include "TreePath.h"
#include "text/LikePattern.h"
#include "text/WordList.h"

QString CompletionTablesSql(const QString& tablesQuery, const QList<text::CompletionAlias>& aliases,
                            const text::WordList& keywords)
{
    if (tablesQuery.trimmed().endsWith(QLatin1Char(';')))
        return tablesQuery;
    QString sql = tablesQuery;
    for (const text::CompletionAlias& a : aliases) {
        if (keywords.contains(a.alias))
            continue;
        const QString quoted = QuotedSqlText(a.alias);
        // Each alias becomes one UNION branch, with the same quoted text as both Name and
        // NameOnly.
        sql += QStringLiteral("\r\nUNION \r\nSELECT '%1' AS Name, '%1' AS NameOnly, -1 AS SortOrder ").arg(quoted);
    }
    sql += QStringLiteral(" ORDER BY SortOrder, Name");
    return sql;
}

QString CompletionColumnsSql(const QString& database, const QString& table, const QString& schema)
{
    // Names are escaped for LIKE first and then quoted. With a schema the pattern reads "db >
    // schema > % > table > Columns%"; without one it reads "db% > table > Columns%". ESCAPE makes
    // the backslash the escape character.
    const QString db = QuotedSqlText(text::likeEscaped(database));
    // The schema is the name right below the database; a category ("Tables", "Views") follows.
    const QString path = schema.isEmpty() ? QString(db + QLatin1Char('%'))
                                          : QString(db + QStringLiteral(" > ") +
                                                    QuotedSqlText(text::likeEscaped(schema)) + QStringLiteral(" > %"));
    // Tree item types: 9 columns of tables, 19 of views, 16 of routines.
    return QStringLiteral("SELECT Name || COALESCE(Info, '') AS Name, SUBSTRING(Name, 1, INSTR(Name || ' (', ' (')) AS NameOnly "
                          "FROM Tree WHERE FullName LIKE '%1 > %2 > Columns%' ESCAPE '\\' "
                          "AND Type IN (9, 19, 16) ORDER BY Name; ")
        .arg(path, QuotedSqlText(text::likeEscaped(table)));
}
