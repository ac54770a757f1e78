#pragma once

#include <QString>

// The switches of a tree filter (the check boxes of the filter options panel).
struct TreeFilterOptions {
    bool caseSensitive = false;
    bool wholeWords = false;
    bool skipAddInfo = true; // search names only, not types, comments and category rows
    bool regEx = false;

    bool operator==(const TreeFilterOptions&) const = default;
};

// The statements the tree view runs on the store. Every text placed between single quotes has
// its quotes doubled. Branch tests compare paths ignoring case and bound FullName by a range of
// the store's case-insensitive index, so an expand or a collapse reads only its branch.
class TreeViewSql {
public:
    // The store's visible rows in path order: what the tree view shows.
    static QString VisibleRows();

    // Expanding (`expanded` false) shows the direct children of `path`, collapsed; collapsing
    // hides every row below it at any depth, leaving their own Expanded flags alone. Both flip the
    // row's own Expanded flag first.
    static QString ToggleExpand(const QString& path, int level, bool expanded);

    // "PRAGMA case_sensitive_like = True; " or "... False; ".
    static QString CasePrefix(const TreeFilterOptions& options);
    // The match condition of a row (a LIKE or a DoFindRegEx call) followed by the test that keeps
    // category rows out when additional info is skipped.
    static QString MatchCondition(const QString& text, const TreeFilterOptions& options);
    // Hides every row and empties FilterRes.
    static QString HideAll();
    // Back to DBMS, connection and database rows, the first two levels expanded.
    static QString ShowTopLevels();
    // Shows and expands every hit of `text` within `scope` (the current item and its descendants;
    // the whole tree when `scope` is empty) and every ancestor of a hit, then copies the visible
    // rows into FilterRes. Run after HideAll().
    static QString ApplyFilter(const QString& text, const TreeFilterOptions& options,
                               const QString& scope);
    // The number of FilterRes rows that satisfy the match condition.
    static QString FilterCount(const QString& text, const TreeFilterOptions& options);
    // LIKE is case-insensitive again on the store after a case-sensitive filter.
    static QString CaseInsensitiveLike();

    // Every database path of the tree in path order.
    static QString DatabasePaths();
    // The number of rows at or below `path`.
    static QString BranchRowCount(const QString& path);
    // The paths of the rows at or below `path` that are shown expanded, in path order (parents
    // before their children): what a reload of the branch opens again.
    static QString ExpandedRowsOf(const QString& path);
    // A DBMS-kind row and a connection row as the connection editor adds them.
    static QString InsertDbmsRow(const QString& dbmsName);
    static QString InsertConnectionRow(const QString& dbmsName, const QString& connName);

    // The rows of DBMS kind `dbmsName` (its own row included): one row left means the kind has
    // no connection any more.
    static QString DbmsBranchRows(const QString& dbmsName);
    // The stored type of the row at `path`.
    static QString TypeOf(const QString& path);

    // The condition "FullName lies below `path`" (descendants only), index-bounded.
    static QString BelowCondition(const QString& path);
};
