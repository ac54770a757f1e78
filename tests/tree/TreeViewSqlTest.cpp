// The store statements of the tree view, run on a real store.
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "TreeSample.h"
#include "datamodule/TreeViewSql.h"
#include "db/Query.h"

namespace {

const QString kSales = "SQLite > Demo > Sales";
const QString kTables = kSales + " > NO_SCHEMA > Tables";

struct TreeSql : ::testing::Test {
    TreeModule m{"[Demo]\nDriverID=SQLite\nDatabase=demo.db\n"};
    void SetUp() override { FillSampleTree(*m.dm); }

    QStringList visible()
    {
        QStringList out;
        db::Query& q = m.dm->fdqInt();
        EXPECT_OK(q.exec(TreeViewSql::VisibleRows()));
        for (; !q.eof(); q.next())
            out << q.value("FullName").toString();
        q.close();
        return out;
    }
    // Filters like the view does; returns the count of "Items found".
    int filter(const QString& text, const TreeFilterOptions& o, const QString& scope = {})
    {
        EXPECT_OK(m.dm->ExecIntQuery(TreeViewSql::HideAll()));
        EXPECT_OK(m.dm->ExecIntQuery(TreeViewSql::ApplyFilter(text, o, scope)));
        db::Query& q = m.dm->fdqInt();
        EXPECT_OK(q.exec(TreeViewSql::FilterCount(text, o)));
        const int n = q.value(0).toInt();
        q.close();
        EXPECT_OK(m.dm->ExecIntQuery(TreeViewSql::CaseInsensitiveLike()));
        return n;
    }
};

TreeFilterOptions opts(bool cs, bool ww, bool skip, bool re)
{
    TreeFilterOptions o;
    o.caseSensitive = cs;
    o.wholeWords = ww;
    o.skipAddInfo = skip;
    o.regEx = re;
    return o;
}

} // namespace

// Which rows a filter hits: every hit is shown with its ancestors; rows that are not hits and
// not ancestors of one stay hidden.
TEST_F(TreeSql, FilterHitsAndMisses)
{
    struct Case {
        const char* text;
        TreeFilterOptions o;
        QString scope;
        QStringList shown;  // names (last path segment) that must be visible
        QStringList hidden; // names that must not
    };
    const TreeFilterOptions plain = opts(false, false, true, false);
    const Case cases[] = {
        // LIKE wildcards are literal.
        {"a_b", plain, {}, {"a_b"}, {"aXb"}},
        {"50%", plain, {}, {"50%"}, {"50x"}},
        // So is the escape character itself.
        {"a\\b", plain, {}, {"a\\b"}, {"a_b", "aXb"}},
        // Whole words compare the whole name, ignoring case unless asked.
        {"orders", opts(false, true, true, false), {}, {"Orders"}, {"OrderSummary"}},
        {"orders", opts(true, true, true, false), {}, {}, {"Orders", "OrderSummary"}},
        // Additional info is searched only when not skipped; categories are never hits then.
        {"VARCHAR", plain, {}, {}, {"note"}},
        {"VARCHAR", opts(false, false, false, false), {}, {"note"}, {"id"}},
        {"Tables", plain, {}, {}, {"Tables"}},
        // A quote in the text.
        {"O'Brien", plain, {}, {"O'Brien"}, {"Orders"}},
        // Regular expressions, with the same switches.
        {"^a.b$", opts(false, false, true, true), {}, {"a_b", "aXb"}, {"50%"}},
        {"^ORDERS$", opts(false, false, true, true), {}, {"Orders"}, {"OrderSummary"}},
        {"^ORDERS$", opts(true, false, true, true), {}, {}, {"Orders"}},
        // The scope is the current item and its descendants, not a sibling that begins the same.
        {"Orders", plain, kSales, {"Orders", "OrderSummary"}, {"SalesArchive"}},
        {"Orders", plain, "SQLite > Demo > SalesArchive", {"SalesArchive"}, {"Sales", "OrderSummary"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + c.scope.toStdString());
        filter(c.text, c.o, c.scope);
        QStringList names;
        for (const QString& p : visible())
            names << p.section(" > ", -1);
        for (const QString& n : c.shown)
            EXPECT_TRUE(names.contains(n)) << n.toStdString();
        for (const QString& n : c.hidden)
            EXPECT_FALSE(names.contains(n)) << n.toStdString();
        if (!c.shown.isEmpty()) // ancestors up to the DBMS row are shown and expanded
            EXPECT_TRUE(names.contains("SQLite") && names.contains("Demo"));
    }
}

TEST_F(TreeSql, ScopedFilterShowsAncestorsExpandedAndCountsFilterRes)
{
    const int n = filter("Orders", opts(false, false, true, false), kSales);
    EXPECT_EQ(visible(), QStringList({"SQLite", "SQLite > Demo", kSales, kSales + " > NO_SCHEMA", kTables,
                                      kTables + " > OrderSummary", kTables + " > Orders"}));
    EXPECT_EQ(m.count("Visible <> 0 AND Expanded = 0"), 0);
    // Both tables are hits; no ancestor's name holds the text.
    EXPECT_EQ(n, 2);
    // An ancestor that satisfies the condition is counted too.
    EXPECT_EQ(filter("S", opts(false, false, true, false), kSales), 5);
}

TEST_F(TreeSql, CollapseThenExpandShowsDirectChildrenOnly)
{
    const auto toggle = [&](const QString& path, int level) {
        db::Query& q = m.dm->fdqInt();
        EXPECT_OK(q.exec(QString("SELECT Expanded FROM Tree WHERE FullName = '%1'").arg(QString(path).replace("'", "''"))));
        const bool expanded = q.value(0).toInt() != 0;
        q.close();
        EXPECT_OK(m.dm->ExecIntQuery(TreeViewSql::ToggleExpand(path, level, expanded)));
    };
    toggle(kSales, 2);                 // expand the database
    toggle(kSales + " > NO_SCHEMA", 3); // and its schema
    toggle(kTables, 4);
    EXPECT_TRUE(visible().contains(kTables + " > Orders"));
    toggle(kSales, 2); // collapse: every descendant hidden
    EXPECT_EQ(m.count("Visible <> 0 AND FullName LIKE 'SQLite > Demo > Sales > %'"), 0);
    EXPECT_TRUE(visible().contains("SQLite > Demo > SalesArchive")) << "a sibling that begins the same";
    toggle(kSales, 2); // expand again: only the schema, collapsed
    EXPECT_EQ(m.count("Visible <> 0 AND FullName LIKE 'SQLite > Demo > Sales > %'"), 1);
    EXPECT_EQ(m.count("FullName = 'SQLite > Demo > Sales > NO_SCHEMA' AND Visible <> 0 AND Expanded = 0"), 1);
}

TEST_F(TreeSql, ResetShowsTopThreeLevelsAndDbmsBranchCounts)
{
    filter("Orders", opts(false, false, true, false));
    EXPECT_OK(m.dm->ExecIntQuery(TreeViewSql::HideAll() + TreeViewSql::ShowTopLevels()));
    EXPECT_EQ(visible(), QStringList({"SQLite", "SQLite > Demo", kSales, "SQLite > Demo > SalesArchive",
                                      "SQLite > Other", "SQLite > Other > main"}));
    EXPECT_EQ(m.count("Level = 2 AND Expanded <> 0"), 0);

    db::Query& q = m.dm->fdqInt();
    ASSERT_OK(q.exec(TreeViewSql::DbmsBranchRows("sqlite")));
    EXPECT_EQ(q.table()->recordCount(), 22); // every row of the sample
    q.close();
    ASSERT_OK(q.exec(TreeViewSql::DatabasePaths()));
    EXPECT_EQ(TDM::FieldValuesToList(q, ",", true, {}, 0),
              "SQLite > Demo > Sales,SQLite > Demo > SalesArchive,SQLite > Other > main");
}
