#include "TreeViewSql.h"

#include "TreePath.h"
#include "text/LikePattern.h"

namespace {

QString q(const QString& text)
{
    return QuotedSqlText(text);
}

// Characters, counted as SQLite's SUBSTRING counts them (code points).
QString charCount(const QString& text)
{
    return QString::number(text.toUcs4().size());
}

QString flag(bool on)
{
    return on ? QStringLiteral("-1") : QStringLiteral("0");
}

QString searchedExpression(const TreeFilterOptions& o)
{
    return o.skipAddInfo ? QStringLiteral("Name") : QStringLiteral("Name || COALESCE(Info, '')");
}

QString typeCondition(const TreeFilterOptions& o)
{
    return o.skipAddInfo ? QStringLiteral("AND Type <> -1") : QString();
}

} // namespace

QString TreeViewSql::VisibleRows()
{
    return QStringLiteral("SELECT DISTINCT * FROM Tree WHERE Visible = True ORDER BY FullName; ");
}

QString TreeViewSql::BelowCondition(const QString& path)
{
    // Every path that starts with "<path> > " sorts at or after that prefix and before
    // "<path> >!" ("!" follows the blank), also when letter case is ignored.
    const QString prefix = path + TreeSep();
    return QStringLiteral("FullName >= '%1' COLLATE NOCASE AND FullName < '%2' COLLATE NOCASE "
                          "AND SUBSTRING(FullName, 1, %3) = '%1' COLLATE NOCASE")
        .arg(q(prefix), q(path + QStringLiteral(" >!")), charCount(prefix));
}

QString TreeViewSql::ToggleExpand(const QString& path, int level, bool expanded)
{
    QString sql = QStringLiteral("UPDATE Tree SET Expanded = %1 WHERE FullName = '%2' COLLATE NOCASE; ")
                      .arg(expanded ? QStringLiteral("0") : QStringLiteral("1"), q(path));
    if (expanded)
        // Rows hidden already are not written again.
        sql += QStringLiteral("UPDATE Tree SET Visible = False WHERE %1 AND Visible <> 0;").arg(BelowCondition(path));
    else
        // "+Level": the branch range, not the index on Level, decides which rows are read.
        sql += QStringLiteral("UPDATE Tree SET Visible = True, Expanded = False WHERE %1 AND +Level = %2;")
                   .arg(BelowCondition(path), QString::number(level + 1));
    return sql;
}

QString TreeViewSql::CasePrefix(const TreeFilterOptions& o)
{
    return o.caseSensitive ? QStringLiteral("PRAGMA case_sensitive_like = True; ")
                           : QStringLiteral("PRAGMA case_sensitive_like = False; ");
}

QString TreeViewSql::MatchCondition(const QString& text, const TreeFilterOptions& o)
{
    QString m;
    if (o.regEx) {
        m = QStringLiteral("DoFindRegEx('%1', %2, %3, 1, %4) ")
                .arg(q(text), searchedExpression(o), flag(o.caseSensitive), flag(o.wholeWords));
    } else {
        const QString t = q(text::likeEscaped(text));
        const QString operand = o.wholeWords ? QStringLiteral("'%1'").arg(t) : QStringLiteral("'%%1%'").arg(t);
        m = QStringLiteral("%1 LIKE %2 ESCAPE '\\' ").arg(searchedExpression(o), operand);
    }
    return m + typeCondition(o);
}

QString TreeViewSql::HideAll()
{
    // Only the shown rows are written (found through the index on Visible): resetting a large
    // tree row by row would cost more than the search itself. A hidden row's Expanded flag is
    // never read: every statement that shows a row sets its Expanded flag too.
    return QStringLiteral("DELETE FROM FilterRes; "
                          "UPDATE Tree SET Visible = False, Expanded = False WHERE Visible > 0 OR Visible < 0; ");
}

QString TreeViewSql::ShowTopLevels()
{
    return QStringLiteral("UPDATE Tree SET Visible = True, Expanded = True WHERE Level IN (0, 1); "
                          "UPDATE Tree SET Visible = True, Expanded = False WHERE Level = 2; ");
}

QString TreeViewSql::ApplyFilter(const QString& text, const TreeFilterOptions& o, const QString& scope)
{
    QString scopeTest;
    if (!scope.isEmpty())
        scopeTest = QStringLiteral(" AND (FullName = '%1' COLLATE NOCASE OR (%2)) ")
                        .arg(q(scope), BelowCondition(scope));
    // The recursive step cuts the last " > "-separated name off each path, so every ancestor of
    // a hit joins the hits.
    return CasePrefix(o) +
           QStringLiteral("WITH RECURSIVE split(fullname) AS ( SELECT fullname FROM Tree WHERE %1 %2 "
                          "UNION SELECT RTRIM(SUBSTR(fullname, 1, LENGTH(RTRIM(fullname, "
                          "REPLACE(fullname, ' > ', ''))) - 2)) FROM split WHERE fullname <> '' ) "
                          "UPDATE Tree SET Visible = True, Expanded = True WHERE FullName COLLATE NOCASE IN "
                          "( SELECT FullName FROM split WHERE FullName <> ''); "
                          "INSERT INTO FilterRes (FullName, Type, Name, Info) "
                          "SELECT FullName, Type, Name, Info FROM Tree WHERE Visible = True; ")
               .arg(MatchCondition(text, o), scopeTest);
}

QString TreeViewSql::FilterCount(const QString& text, const TreeFilterOptions& o)
{
    return CasePrefix(o) + QStringLiteral("SELECT COUNT(*) FROM FilterRes WHERE %1; ").arg(MatchCondition(text, o));
}

QString TreeViewSql::CaseInsensitiveLike()
{
    return QStringLiteral("PRAGMA case_sensitive_like = False; ");
}

QString TreeViewSql::DatabasePaths()
{
    return QStringLiteral("SELECT DISTINCT FullName FROM Tree WHERE Type = 2 ORDER BY FullName");
}

QString TreeViewSql::BranchRowCount(const QString& path)
{
    return QStringLiteral("SELECT COUNT(*) FROM Tree WHERE FullName = '%1' COLLATE NOCASE OR (%2);")
        .arg(q(path), BelowCondition(path));
}

QString TreeViewSql::ExpandedRowsOf(const QString& path)
{
    return QStringLiteral("SELECT FullName FROM Tree WHERE Expanded <> 0 AND Visible <> 0 AND "
                          "(FullName = '%1' COLLATE NOCASE OR (%2)) ORDER BY FullName;")
        .arg(q(path), BelowCondition(path));
}

QString TreeViewSql::InsertDbmsRow(const QString& dbmsName)
{
    return QStringLiteral("INSERT INTO Tree (Name, FullName, Visible, Type, Level, Expanded) "
                          "VALUES ('%1', '%1', 1, 0, 0, 1)")
        .arg(q(dbmsName));
}

QString TreeViewSql::InsertConnectionRow(const QString& dbmsName, const QString& connName)
{
    return QStringLiteral("INSERT INTO Tree (Name, FullName, Visible, Type, Level, Expanded) "
                          "VALUES ('%1', '%2', 1, 1, 1, 1)")
        .arg(q(connName), q(dbmsName + TreeSep() + connName));
}

QString TreeViewSql::DbmsBranchRows(const QString& dbmsName)
{
    const QString prefix = dbmsName + TreeSep();
    return QStringLiteral("SELECT * FROM Tree WHERE SUBSTRING(FullName || ' > ', 1, %1) = '%2' COLLATE NOCASE;")
        .arg(charCount(prefix), q(prefix));
}

QString TreeViewSql::TypeOf(const QString& path)
{
    return QStringLiteral("SELECT Type FROM Tree WHERE FullName = '%1' COLLATE NOCASE").arg(q(path));
}
