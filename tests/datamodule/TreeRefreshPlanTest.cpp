// Which loader refreshing a tree item runs, and on which branch.
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "datamodule/ServerDatabases.h"
#include "datamodule/TreeRecord.h"
#include "datamodule/TreeRefreshPlan.h"

#include <map>

namespace {

using Loader = TreeRefreshPlan::Loader;

// Builds a tree item from a full path whose parts are joined by " > ": the level is the number of
// separators and the name is the last part. For example, "SQLite > Demo" gives level 1 and name
// "Demo". The driver id is set afterwards because FromRow does not take it.
TTreeItem item(const QString& driverId, const QString& path, int type)
{
    const int level = static_cast<int>(path.count(QStringLiteral(" > ")));
    TTreeItem it =
        TTreeItem::FromRow(path, path.section(QStringLiteral(" > "), -1), {}, level, type);
    it.BaseDriverID = driverId;
    return it;
}

} // namespace

// Each case gives an item and what the plan must report for it: the loader, the id, name and
// parent prefix of the reloaded branch, the object type passed on, and whether the database's
// connection is reopened. The SQLite rows climb from the DBMS row down to a column.
TEST(TreeRefreshPlan, LoaderAndBranchByLevelKindAndStoredType)
{
    const QString db = "SQLite > Demo > Sales";
    const QString pg = "PostgreSQL > Local > shop";
    // The stored type of each object path; anything not listed is a table.
    const std::map<QString, int> stored = {
        {db + " > NO_SCHEMA > Procedures > Recalc", TreeType::Procedure},
        {db + " > NO_SCHEMA > Tables > Orders", TreeType::Table},
    };
    // Handed to the plan to learn how an object path is stored. Recalc is stored as a procedure,
    // so both its own row and its Parameters folder expect Proc and Procedure. Any other path
    // falls back to a table.
    const auto typeOf = [&](const QString& path) {
        const auto it = stored.find(path);
        return it == stored.end() ? int(TreeType::Table) : it->second;
    };
    // sParents is the id up to and including its last separator, such as "SQLite > " for the
    // connection "SQLite > Demo". The DBMS row has an empty one.
    struct Case {
        TTreeItem item;
        Loader loader;
        QString sId, sName, sParents;
        TreeType::Code objectType;
        bool reconnect;
    };
    // A category row below a schema expects the schema to be reloaded, not the category: the
    // Tables folder of Sales gives the id "... > NO_SCHEMA". Only the schema, table and procedure
    // plans expect a reconnect. The last case uses the lowercase driver id "pg" and expects the
    // same native plan as "PG".
    const Case cases[] = {
        {item("SQLite", "SQLite", TreeType::Dbms), Loader::BaseDriver, "SQLite", "SQLite", "", TreeType::Table,
         false},
        {item("SQLite", "SQLite > Demo", TreeType::Connection), Loader::Conn, "SQLite > Demo",
         "Demo", "SQLite > ", TreeType::Table, false},
        {item("SQLite", db, TreeType::Database), Loader::DB, db, "Sales", "SQLite > Demo > ", TreeType::Table,
         false},
        {item("SQLite", db + " > NO_SCHEMA > Tables", TreeType::Category), Loader::Schema,
         db + " > NO_SCHEMA", "NO_SCHEMA", db + " > ", TreeType::Table, true},
        // A column row reloads its table; a procedure's row reloads it as a procedure.
        {item("SQLite", db + " > NO_SCHEMA > Tables > Orders > Columns > id", TreeType::Column),
         Loader::Table, db + " > NO_SCHEMA > Tables > Orders", "Orders",
         db + " > NO_SCHEMA > Tables > ", TreeType::Table, true},
        {item("SQLite", db + " > NO_SCHEMA > Procedures > Recalc", TreeType::Procedure),
         Loader::Proc, db + " > NO_SCHEMA > Procedures > Recalc", "Recalc",
         db + " > NO_SCHEMA > Procedures > ", TreeType::Procedure, true},
        {item("SQLite", db + " > NO_SCHEMA > Procedures > Recalc > Parameters", TreeType::Category),
         Loader::Proc, db + " > NO_SCHEMA > Procedures > Recalc", "Recalc",
         db + " > NO_SCHEMA > Procedures > ", TreeType::Procedure, true},
        // Kinds with a catalogue query reload the whole database from any row below it and select
        // that row again.
        {item("PG", pg + " > public > Tables > orders > Columns > id", TreeType::Column),
         Loader::DBNative, pg + " > public > Tables > orders > Columns > id", "shop",
         "PostgreSQL > Local > ", TreeType::Table, false},
        {item("pg", pg + " > public", TreeType::Schema), Loader::DBNative, pg + " > public", "shop",
         "PostgreSQL > Local > ", TreeType::Table, false},
    };
    for (const Case& c : cases) {
        // One test body checks every case, so each failure is tagged with the item's full path.
        SCOPED_TRACE(c.item.FullName.toStdString());
        const TreeRefreshPlan p = TreeRefreshPlan::For(c.item, typeOf);
        EXPECT_EQ(int(p.loader), int(c.loader));
        EXPECT_EQ(p.sId, c.sId);
        EXPECT_EQ(p.sName, c.sName);
        EXPECT_EQ(p.sParents, c.sParents);
        EXPECT_EQ(p.objectType, c.objectType);
        EXPECT_EQ(p.reconnect, c.reconnect);
        // Connection and database are compared only where a reconnect is expected. The DBMS,
        // connection, database and native cases leave them unchecked.
        if (c.reconnect) {
            EXPECT_EQ(p.connection, c.item.Connection);
            EXPECT_EQ(p.database, c.item.Database);
        }
    }
}

// The reloaded branch, and what is selected after it: the item, else the located path, else the
// nearest ancestor that exists.
TEST(TreeRefreshPlan, RootAndWhatToSelectAfterwards)
{
    const QString pg = "PostgreSQL > Local > shop";
    // No type lookup is passed. A PostgreSQL category row still expects the whole database to be
    // reloaded, so Root is the database path.
    const TreeRefreshPlan whole =
        TreeRefreshPlan::For(item("PG", pg + " > public > Tables", TreeType::Category), nullptr);
    EXPECT_EQ(whole.Root(), pg);
    // The candidates run from the given path up through each ancestor to the DBMS, dropping one "
    // > " part per step. This path has four separators, so there are five candidates.
    EXPECT_EQ(whole.LocateCandidates(pg + " > public > Tables"),
              (QStringList{pg + " > public > Tables", pg + " > public", pg, "PostgreSQL > Local", "PostgreSQL"}));
    const QString column = "SQLite > Demo > Sales > NO_SCHEMA > Tables > Orders > Columns > id";
    // A SQLite column row reloads its table, so Root is the table's path, not the column's.
    const TreeRefreshPlan table = TreeRefreshPlan::For(item("SQLite", column, TreeType::Column), nullptr);
    EXPECT_EQ(table.Root(), "SQLite > Demo > Sales > NO_SCHEMA > Tables > Orders");
    const QStringList after = table.LocateCandidates(column);
    // After the item itself come the reloaded root and its Columns folder, and only then the climb
    // up the ancestors.
    EXPECT_EQ(after.mid(0, 3), (QStringList{column, table.Root(), table.Root() + " > Columns"}));
    EXPECT_EQ(after.last(), "SQLite");
    // The root is both a located path and an ancestor on the climb, yet it must be listed only
    // once.
    EXPECT_EQ(after.count(table.Root()), 1) << "each path once";
    // A DBMS row is its own root.
    EXPECT_EQ(TreeRefreshPlan::For(item("SQLite", "SQLite", TreeType::Dbms), nullptr).Root(), "SQLite");
}

TEST(ServerDatabases, PostgresShowsItsMaintenanceDatabaseOnlyWhenItCounts)
{
    const QStringList several{"postgres", "shop", "crm"};
    // "postgres" is dropped when other databases exist, unless the connection names it as its own.
    // A server with only that database keeps it, and an empty list stays empty.
    EXPECT_EQ(PgTreeDatabases(several, "shop"), (QStringList{"shop", "crm"}));
    EXPECT_EQ(PgTreeDatabases(several, ""), (QStringList{"shop", "crm"}));
    EXPECT_EQ(PgTreeDatabases(several, "postgres"), several) << "the connection's own database";
    EXPECT_EQ(PgTreeDatabases({"postgres"}, ""), QStringList{"postgres"}) << "a fresh server";
    EXPECT_EQ(PgTreeDatabases({}, ""), QStringList{});
    // The connection's name appears in quotes in the text shown when no databases are listed.
    EXPECT_TRUE(NoDatabasesText("Local").contains("\"Local\""));
}
