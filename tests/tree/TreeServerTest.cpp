// Both loaders against the PostgreSQL and MariaDB test servers, on a database of their own.
#include <QCoreApplication>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include "TreeFixture.h"
#include "datamodule/SelectScript.h"
#include "datamodule/TreeRecord.h"
#include "datamodule/TreeRefreshPlan.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"

namespace {

// Reads a file from the fixture directory fixed at build time and decodes it as UTF-8.
QString fixture(const char* name)
{
    return QString::fromUtf8(readFile(QString(TREE_FIXTURE_DIR "/") + name));
}

QString testDatabase()
{
    // The process id in the name keeps concurrent test runs on one server apart.
    return QString("skarvo_tree_%1").arg(QCoreApplication::applicationPid());
}

// One server kind: its connection parameters, a database made from a fixture file for this
// process, and the definition text of a connection to it.
struct ServerDb {
    const char* server;  // section of servers.ini
    const char* driver;  // driver id
    const char* fixtureFile;
    // Holds %1 where the database name is filled in.
    QString dropText;

    // Initialised after server, which is declared first, so testServer sees the section name.
    TestServer s = testServer(server);
    // The cached reason the database cannot be used; once set, prepare never retries.
    QString error;
    bool created = false;

    db::ConnectionParams params(const QString& database) const
    {
        // Credentials come from the test server; only the database varies per call.
        db::ConnectionParams p{{"Server", s.host}, {"Port", QString::number(s.port)}, {"User_Name", s.user},
                               {"Password", s.password}};
        p.setValue("Database", database);
        return p;
    }
    // Opens a fresh connection to `database` for a single statement. Returns the first failure
    // among driver creation, open and execution.
    db::Result<> run(const QString& database, const QString& sql) const
    {
        auto c = db::DriverRegistry::create(driver, params(database));
        if (!c.ok())
            return c;
        if (db::Result<> e = c.value()->open(); !e.ok())
            return e;
        db::Query q(c.value().get());
        return q.exec(sql);
    }
    // Creates the database once; empty when it can be used, else why not.
    QString prepare()
    {
        // Runs its work at most once per process; after success or failure the cached result is
        // returned.
        if (created || !error.isEmpty())
            return error;
        if (!s.started)
            return error = QString("the %1 test server is not running").arg(server);
        (void)run(s.database, QString(dropText).arg(testDatabase()));
        // A leftover database of the same name is dropped first, and that result is ignored. The
        // fixture script then runs inside the new database, and any failing step becomes the
        // cached error.
        db::Result<> made = run(s.database, "CREATE DATABASE " + testDatabase());
        if (made.ok())
            made = run(testDatabase(), fixture(fixtureFile));
        created = made.ok();
        if (!created)
            error = made.message();
        return error;
    }
    QByteArray definition(const QString& name) const
    {
        // Database is the server's own configured database, not the test one, so each test names
        // the test database when it loads.
        return QString("[%1]\nDriverID=%2\nServer=%3\nPort=%4\nUser_Name=%5\nPassword=%6\nDatabase=%7\n")
            .arg(name, driver, s.host, QString::number(s.port), s.user, s.password, s.database)
            .toUtf8();
    }
    void drop()
    {
        // Only a database this process created is dropped, and resetting created makes a second
        // drop do nothing.
        if (created)
            (void)run(s.database, QString(dropText).arg(testDatabase()));
        created = false;
    }
};

ServerDb& pg()
{
    // Function-local statics, so each server kind is prepared once and shared by all tests.
    // PostgreSQL's WITH (FORCE) ends sessions still connected to the database.
    static ServerDb d{"postgres", "PG", "pg_shop.sql", "DROP DATABASE IF EXISTS %1 WITH (FORCE)"};
    return d;
}

ServerDb& maria()
{
    static ServerDb d{"mariadb", "MySQL", "mysql_shop.sql", "DROP DATABASE IF EXISTS %1"};
    return d;
}

// The databases go when the tests are done (while the drivers still work).
class DropTestDatabases : public ::testing::Environment {
public:
    // A global environment's TearDown runs once, after the last test.
    void TearDown() override
    {
        pg().drop();
        maria().drop();
    }
};
// Registered during static initialisation, before the tests run; gtest takes ownership of the
// environment.
[[maybe_unused]] const auto* g_dropTestDatabases = ::testing::AddGlobalTestEnvironment(new DropTestDatabases);

// A server that the script started must be usable; one that is not running skips the test.
#define REQUIRE_SERVER(d)                                                                          \
    do {                                                                                           \
        const QString why_ = (d).prepare();                                                        \
        if (!why_.isEmpty()) {                                                                     \
            if ((d).s.started)                                                                     \
                FAIL() << why_.toStdString();                                                      \
            GTEST_SKIP() << why_.toStdString() << "; start it with scripts/test-servers start";    \
        }                                                                                          \
    } while (0)

bool hasRow(const QStringList& rows, const QString& row)
{
    return rows.contains(row);
}

TEST(ServerTree, PostgresNative)
{
    REQUIRE_SERVER(pg());
    TreeModule m(pg().definition("Local"));
    const QString db = "PostgreSQL > Local > " + testDatabase();
    const QString s = db + " > public";
    // The loader is given the test database by name; with showSystemObjects off by default, only
    // user schemas appear.
    EXPECT_OK(m.dm->FillTree_DB_Native("PostgreSQL > Local > ", testDatabase(), {true, true, false}));
    const QStringList rows = m.rows(db);
    // Only a sample of rows is checked, each by membership, so other rows are allowed. Column info
    // has no leading space and puts the column comment after the parentheses; numeric precision
    // shows as 10.2. A second schema, sales, sits beside public at level 3.
    const QStringList expected{
        db + "|2|2|1|0|",
        s + "|3|3|0|0|",
        db + " > sales|3|3|0|0|",
        s + " > Tables|-1|4|0|0| (3)",
        s + " > Tables > customers|4|5|0|0| (People who buy)",
        s + " > Tables > customers > Columns|-1|6|0|0| (5)",
        s + " > Tables > customers > Columns > name|9|7|0|0|(character varying(50), not null) Full name",
        s + " > Tables > customers > Columns > balance|9|7|0|0|(numeric(10.2), null, DEF: '0')",
        s + " > Tables > customers > Constraints|-1|6|0|0| (2)",
        s + " > Tables > customers > Constraints > customers_balance_check|17|7|0|0| (CHECK)",
        s + " > Tables > customers > Constraints > customers_email_key|17|7|0|0| (UNIQUE)",
        s + " > Tables > Order Details|4|5|0|0|",
        s + " > Tables > Order Details > Columns|-1|6|0|0| (4)",
        s + " > Tables > Order Details > Keys|-1|6|0|0| (2)",
        s + " > Tables > Order Details > Keys > Order Details_order_id_fkey|15|7|0|0| (FK, orders.id)",
        s + " > Tables > Order Details > Keys > order_details_pk|15|7|0|0| (PK)",
        s + " > Tables > orders > Indexes > orders_customer|10|7|0|0| (Non-Unique)",
        s + " > Tables > orders > Indexes > orders_pkey|10|7|0|0| (Unique, PrimaryKey)",
        s + " > Tables > orders > Triggers > orders_touch|18|7|0|0| (INSERT, UPDATE)",
        s + " > Views|-1|4|0|0| (1)",
        s + " > Views > big_orders|5|5|0|0| (Orders above one hundred)",
        s + " > Views > big_orders > Columns|-1|6|0|0| (2)",
        s + " > Procedures / Functions|-1|4|0|0| (2)",
        s + " > Procedures / Functions > order_total|12|5|0|0| (Sum of the lines)",
        s + " > Procedures / Functions > order_total > Parameters|-1|6|0|0| (2)",
        s + " > Procedures / Functions > order_total > Parameters > OUT total|14|7|0|0|(numeric)",
        s + " > Procedures / Functions > order_total > Parameters > p_order|14|7|0|0|(integer)",
        s + " > Sequences|-1|4|0|0| (2)",
        s + " > Sequences > invoice_numbers|13|5|0|0|",
        db + " > sales > Tables > targets > Columns > amount|9|7|0|0|(numeric(12.2), null)",
    };
    for (const QString& row : expected)
        EXPECT_TRUE(hasRow(rows, row)) << row.toStdString();
    // System schemas are left out unless showSystemObjects is set.
    EXPECT_EQ(m.count("FullName LIKE '% > pg_catalog%' OR FullName LIKE '% > information_schema%'"), 0);
    const int loaded = int(rows.size());

    // A reload replaces the branch; system schemas come with the option.
    EXPECT_OK(m.dm->FillTree_DB_Native("PostgreSQL > Local > ", testDatabase(), {true, true, false}));
    // A reload yields the same number of rows, so the old branch is replaced, not added to.
    EXPECT_EQ(m.rows(db).size(), loaded);
    m.dm->settings().showSystemObjects = true;
    EXPECT_OK(m.dm->FillTree_DB_Native("PostgreSQL > Local > ", testDatabase(), {true, true, false}));
    // pg_class appears only now, under pg_catalog.
    EXPECT_EQ(m.count("FullName = '" + db + " > pg_catalog > Tables > pg_class'"), 1);

    // A query the server refuses keeps the branch.
    m.dm->settings().showSystemObjects = false;
    // count("1") counts every row of the tree, to show that the failed load changes nothing.
    const int before = m.count("1");
    // A replacement dbpg.sql that names a missing table makes the server refuse the query.
    writeFile(m.settingsDir() + "dbpg.sql", "SELECT '%s' AS x FROM no_such_table %s");
    const db::Result<> error = m.dm->FillTree_DB_Native("PostgreSQL > Local > ", testDatabase(), {true, true, false});
    ASSERT_FALSE(error.ok());
    EXPECT_TRUE(error.message().contains("no_such_table")) << error.message().toStdString();
    EXPECT_EQ(m.count("1"), before);
}

TEST(ServerTree, PostgresThroughMetadata)
{
    REQUIRE_SERVER(pg());
    TreeModule m(pg().definition("Local"));
    const QString db = "PostgreSQL > Local > " + testDatabase();
    const QString s = db + " > public";
    // An empty replacement file sends the databases of the connection through metadata.
    writeFile(m.settingsDir() + "dbpg.sql", "");
    EXPECT_OK(m.dm->FillTree_Conn("PostgreSQL > ", "Local", {true, true, true}));
    const QStringList rows = m.rows(db);
    // Metadata rows differ from native ones: views are typed 4 like tables, the sequence group is
    // called Generators / Sequences, and Keys carries no count.
    for (const QString& row : QStringList{
             db + "|2|2|1|0|",
             s + "|3|3|0|0|",
             s + " > Tables|-1|4|0|0| (3)",
             s + " > Tables > Order Details|4|5|0|0|",
             s + " > Tables > Order Details > Columns|-1|6|0|0| (4)",
             s + " > Tables > Order Details > Keys|-1|6|0|0|",
             s + " > Views > big_orders|4|5|0|0|",
             s + " > Generators / Sequences|-1|4|0|0| (2)",
             s + " > Generators / Sequences > invoice_numbers|13|5|0|0|",
         })
        EXPECT_TRUE(hasRow(rows, row)) << row.toStdString();
    // The type length is matched with %50% so the exact type spelling does not matter.
    EXPECT_EQ(m.count("FullName LIKE '" + s + " > Tables > customers > Columns > name%' AND Info LIKE ' (%50%, not null)'"), 1);
    EXPECT_EQ(m.count("FullName LIKE '" + s + " > Procedures / Functions > order_total > Parameters > %'"), 2);
    EXPECT_EQ(m.count("FullName LIKE '" + s + " > Tables > Order Details > Keys > %'"), 2);
    EXPECT_EQ(m.count("FullName LIKE 'PostgreSQL > Local > postgres%'"), 0) << "the maintenance database is left out";
}

// The maintenance database "postgres" is left out of a connection's list, except when it is the
// connection's own database (or the only one, which the shared test server never has). Empty as
// on a fresh server, it still gets its node.
TEST(ServerTree, PostgresListsTheMaintenanceDatabaseWhenItIsTheConnections)
{
    REQUIRE_SERVER(pg());
    // Runs once with postgres as the connection's database and once with the server's configured
    // one.
    for (const QString& database : {QString("postgres"), pg().s.database}) {
        QByteArray definition = pg().definition("Local");
        // Only the Database line of the definition is swapped.
        definition.replace(QByteArray("Database=" + pg().s.database.toUtf8()), QByteArray("Database=" + database.toUtf8()));
        TreeModule m(definition);
        EXPECT_OK(m.dm->FillTree_Conn("PostgreSQL > ", "Local", {true, true, true}));
        EXPECT_EQ(m.count("FullName = 'PostgreSQL > Local > " + testDatabase() + "'"), 1);
        EXPECT_EQ(m.count("FullName = 'PostgreSQL > Local > postgres'"), database == "postgres" ? 1 : 0)
            << database.toStdString();
    }
}

// A refresh keeps no session open on the server: the database it read last can be renamed.
TEST(ServerTree, ARefreshLeavesNoSessionBehind)
{
    REQUIRE_SERVER(pg());
    // A database of its own, so renaming it cannot disturb the shared test database.
    const QString scratch = testDatabase() + "_rename";
    (void)pg().run(pg().s.database, "DROP DATABASE IF EXISTS " + scratch + "_done WITH (FORCE)");
    (void)pg().run(pg().s.database, "DROP DATABASE IF EXISTS " + scratch + " WITH (FORCE)");
    // Leftovers under both names from an earlier run are dropped first.
    ASSERT_OK(pg().run(pg().s.database, "CREATE DATABASE " + scratch));
    {
        TreeModule m(pg().definition("Local"));
        const QString path = "PostgreSQL > Local > " + scratch;
        m.dm->AppendRecordToTree({scratch, path, true, TreeType::Database, 2, false, QString()});
        // The item describes the database node only; the plan's callback answers Table for any
        // name it is asked about.
        TTreeItem item = TTreeItem::FromRow(path, scratch, {}, 2, TreeType::Database);
        item.BaseDriverID = "PG";
        const TreeRefreshPlan plan = TreeRefreshPlan::For(item, [](const QString&) { return int(TreeType::Table); });
        // Running the plan reloads the node, which stays in the tree.
        EXPECT_OK(plan.Run(*m.dm));
        EXPECT_EQ(m.count("FullName = '" + path + "'"), 1);
        // PostgreSQL refuses to rename a database that other sessions are connected to, so this
        // succeeds only if the plan closed its connection while m is still alive.
        EXPECT_OK(pg().run(pg().s.database, "ALTER DATABASE " + scratch + " RENAME TO " + scratch + "_done"));
    }
    (void)pg().run(pg().s.database, "DROP DATABASE IF EXISTS " + scratch + "_done WITH (FORCE)");
    (void)pg().run(pg().s.database, "DROP DATABASE IF EXISTS " + scratch + " WITH (FORCE)");
}

TEST(ServerTree, MariaDbNative)
{
    REQUIRE_SERVER(maria());
    // A backslash in the path stays an ordinary character.
    TreeModule m(maria().definition("My\\Local"));
    const QString db = "MySQL > My\\Local > " + testDatabase();
    // MariaDB has no schema level, so objects hang under NO_SCHEMA.
    const QString s = db + " > NO_SCHEMA";
    EXPECT_OK(m.dm->FillTree_DB_Native("MySQL > My\\Local > ", testDatabase(), {true, true, false}));
    const QStringList rows = m.rows(db);
    // Here constraints are named after their columns, and the primary key is named PRIMARY.
    for (const QString& row : QStringList{
             db + "|2|2|1|0|",
             s + "|3|3|0|0|",
             s + " > Tables|-1|4|0|0| (3)",
             s + " > Tables > customers|4|5|0|0| (People who buy)",
             s + " > Tables > customers > Columns > name|9|7|0|0|(varchar(50), not null) Full name",
             s + " > Tables > customers > Columns > balance|9|7|0|0|(decimal(10.2), null, DEF: '0.00')",
             s + " > Tables > customers > Constraints > balance|17|7|0|0| (CHECK)",
             s + " > Tables > customers > Constraints > email|17|7|0|0| (UNIQUE)",
             s + " > Tables > Order Details|4|5|0|0|",
             s + " > Tables > Order Details > Columns|-1|6|0|0| (4)",
             s + " > Tables > Order Details > Keys|-1|6|0|0| (2)",
             s + " > Tables > Order Details > Keys > PRIMARY|15|7|0|0| (PK)",
             s + " > Tables > Order Details > Keys > order_details_fk|15|7|0|0| (FK, orders.id)",
             s + " > Tables > orders > Indexes > orders_customer|10|7|0|0| (Non-Unique, by customer)",
             s + " > Tables > orders > Triggers > orders_touch|18|7|0|0| (INSERT)",
             s + " > Views|-1|4|0|0| (1)",
             s + " > Views > big_orders > Columns|-1|6|0|0| (2)",
             s + " > Procedures / Functions|-1|4|0|0| (2)",
             s + " > Procedures / Functions > order_total|12|5|0|0| (Sum of the lines)",
             s + " > Procedures / Functions > close_order > Parameters > OUT p_total|14|7|0|0|(decimal(12.2))",
             s + " > Procedures / Functions > close_order > Parameters > p_order|14|7|0|0|(int)",
             s + " > Sequences > invoice_numbers|13|5|0|0|",
         })
        EXPECT_TRUE(hasRow(rows, row)) << row.toStdString();
    EXPECT_EQ(m.count("FullName = '" + s + " > Tables > orders' AND Info = ''"), 1) << "no empty parentheses";
}

// The native loaders keep each table's columns in the server's column order, which the SELECT
// script lists them in: a wide table whose names sort neither by name nor by position.
TEST(ServerTree, NativeLoadKeepsTheServersColumnOrder)
{
    for (ServerDb* d : {&pg(), &maria()}) {
        // Labels each failure with the driver id of the kind being checked.
        SCOPED_TRACE(d->driver);
        REQUIRE_SERVER(*d);
        const bool isPg = QString(d->driver) == "PG";
        const QString database = testDatabase() + "_cols";
        (void)d->run(d->s.database, QString(d->dropText).arg(database));
        ASSERT_OK(d->run(d->s.database, "CREATE DATABASE " + database));
        // Drops the database on every exit from this iteration, failed assertions included.
        const auto drop = qScopeGuard([&] { (void)d->run(d->s.database, QString(d->dropText).arg(database)); });
        QStringList columns, defs;
        for (int i = 0; i < 60; ++i) {
            // Letters step by 7 and suffixes by 37, modulo 60: i=0 gives a_0, i=1 h_37, i=2 o_14,
            // i=3 v_51. Since 37 and 60 share no factor, all 60 suffixes differ, so each name is
            // unique. The list sorts neither by letter nor by number.
            columns << QString("%1_%2").arg(QChar('a' + (i * 7) % 26)).arg((i * 37) % 60);
            defs << columns.last() + " int";
        }
        // narrow puts b before a, so an alphabetical order would fail as well.
        ASSERT_OK(d->run(database, "CREATE TABLE wide (" + defs.join(", ") + "); CREATE TABLE narrow (b int, a int)"));

        const QString dbms = isPg ? "PostgreSQL" : "MySQL";
        TreeModule m(d->definition("Local"));
        ASSERT_OK(m.dm->FillTree_DB_Native(dbms + " > Local > ", database, {true, true, false}));
        // PostgreSQL tables sit under public, MariaDB ones under NO_SCHEMA.
        const QString tables = dbms + " > Local > " + database + (isPg ? " > public" : " > NO_SCHEMA") + " > Tables > ";
        // Reads a table's column list back from the loaded tree through the module's internal
        // query.
        const db::Result<QStringList> wide = SelectScriptColumns(m.dm->fdqInt(), tables + "wide");
        ASSERT_OK(wide);
        // Compared as exact lists, so both the names and their order must match.
        EXPECT_EQ(wide.value(), columns);
        const db::Result<QStringList> narrow = SelectScriptColumns(m.dm->fdqInt(), tables + "narrow");
        ASSERT_OK(narrow);
        EXPECT_EQ(narrow.value(), QStringList({"b", "a"}));
    }
}

TEST(ServerTree, MariaDbSystemDatabasesAndMetadata)
{
    REQUIRE_SERVER(maria());
    TreeModule m(maria().definition("Local"));
    // Names of the type-2 rows under MySQL > Local, taken from path section 2 onwards: 'MySQL >
    // Local > shop' gives 'shop'.
    auto databases = [&] {
        QStringList names;
        for (const QString& row : m.rows("MySQL > Local"))
            if (row.section('|', 1, 1) == "2")
                names << row.section('|', 0, 0).section(" > ", 2);
        return names;
    };
    // The whole connection is loaded, one node per database it lists.
    EXPECT_OK(m.dm->FillTree_Conn("MySQL > ", "Local", {true, true, true}));
    QStringList names = databases();
    EXPECT_TRUE(names.contains(testDatabase()));
    // System databases are hidden by default.
    for (const char* system : {"information_schema", "mysql", "performance_schema", "sys"})
        EXPECT_FALSE(names.contains(system)) << system;

    m.dm->settings().showSystemObjects = true;
    EXPECT_OK(m.dm->FillTree_Conn("MySQL > ", "Local", {true, true, true}));
    names = databases();
    for (const char* system : {"information_schema", "mysql", "performance_schema", "sys"})
        EXPECT_TRUE(names.contains(system)) << system;
    EXPECT_EQ(m.count("FullName = 'MySQL > Local > information_schema > NO_SCHEMA > Views > TABLES'"), 1);
    // mysql.user is accepted as either a table or a view, but exactly one of the two.
    EXPECT_EQ(m.count("FullName = 'MySQL > Local > mysql > NO_SCHEMA > Tables > user'") +
                  m.count("FullName = 'MySQL > Local > mysql > NO_SCHEMA > Views > user'"),
              1);

    // Through metadata: one catalogue per database, no schemas.
    const QString db = "MySQL > Local > " + testDatabase();
    EXPECT_OK(m.dm->FillTree_DB("MySQL > Local > ", testDatabase(), {true, true, false}));
    // As in the native load, group info counts children: the Columns group of Order Details holds
    // 4.
    EXPECT_EQ(m.count("FullName = '" + db + " > NO_SCHEMA > Tables > Order Details > Columns' AND Info = ' (4)'"), 1);
    EXPECT_EQ(m.count("FullName = '" + db + " > NO_SCHEMA > Views > big_orders' AND Type = 4"), 1);
    EXPECT_EQ(m.count("FullName LIKE '" + db + " > NO_SCHEMA > Procedures / Functions > close_order > Parameters > %'"), 2);
}

// Names holding the characters lists were once split at (";", ","), the "name (info)"
// parentheses and quotes: each object is one node, named whole, on every server and through both
// loaders.
const QString kOddTable = "x'); drop table t; --";
const QString kOddColumn = "a,b (c)";
const QString kQuotedColumn = "q\"d";

// The names of the rows at `level` directly below `path`.
QStringList namesBelow(TreeModule& m, const QString& path, int level)
{
    // Only rows exactly at `level` whose path starts with path plus the separator count, and the
    // name is what follows. For path 'A' and row 'A > b', mid(1 + 3) gives 'b'.
    QStringList names;
    for (const QString& row : m.rows(path)) {
        const QString fullName = row.section('|', 0, 0);
        if (row.section('|', 2, 2).toInt() == level && fullName.startsWith(path + " > "))
            names << fullName.mid(path.size() + 3);
    }
    return names;
}

void expectOneNodePerName(TreeModule& m, const QString& tables)
{
    // Exactly one table node at level 5, named with the whole odd name.
    EXPECT_EQ(namesBelow(m, tables, 5), QStringList{kOddTable});
    QStringList columns = namesBelow(m, tables + " > " + kOddTable + " > Columns", 7);
    // Sorted so the check holds whatever order a loader gives the columns.
    columns.sort();
    EXPECT_EQ(columns, (QStringList{kOddColumn, kQuotedColumn}));
}

TEST(ServerTree, NamesWithSeparatorsParenthesesAndQuotesAreOneNode)
{
    // A database apart from the shared test one, needing no fixture script.
    const QString names = QString("skarvo_tree_names_%1").arg(QCoreApplication::applicationPid());
    struct Server {
        ServerDb* db;
        const char* kind;   // the DBMS kind's display name
        const char* schema; // the schema level of the native loader's paths
        const char* catalogueFile;
        QString ddl;
    };
    // PostgreSQL quotes identifiers in double quotes and doubles an inner one; MariaDB uses
    // backquotes, where a double quote needs no escaping.
    const QString pgDdl = "CREATE TABLE \"x'); drop table t; --\" (\"a,b (c)\" integer PRIMARY KEY, \"q\"\"d\" text)";
    const QString myDdl = "CREATE TABLE `x'); drop table t; --` (`a,b (c)` int PRIMARY KEY, `q\"d` text)";
    Server servers[] = {
        {&pg(), "PostgreSQL", "public", "dbpg.sql", pgDdl},
        {&maria(), "MySQL", "NO_SCHEMA", "dbmysql.sql", myDdl},
    };
    for (Server& server : servers) {
        SCOPED_TRACE(server.kind);
        ServerDb& d = *server.db;
        // Checks only that the server runs, without prepare, since this test needs no fixture; a
        // missing server skips just its own kind.
        if (!d.s.started) {
            std::printf("%s is not running: skipped\n", server.kind);
            continue;
        }
        (void)d.run(d.s.database, QString(d.dropText).arg(names));
        ASSERT_OK(d.run(d.s.database, "CREATE DATABASE " + names));
        // Drops the names database on every exit from this iteration, failed assertions included.
        const auto dropNames = qScopeGuard([&] { (void)d.run(d.s.database, QString(d.dropText).arg(names)); });
        ASSERT_OK(d.run(names, server.ddl));

        TreeModule m(d.definition("Local"));
        const QString parents = QString(server.kind) + " > Local > ";
        EXPECT_OK(m.dm->FillTree_DB_Native(parents, names, {true, true, false}));
        expectOneNodePerName(m, parents + names + " > " + server.schema + " > Tables");

        // Through metadata (an empty catalogue file), whose lists were texts split at ";".
        writeFile(m.settingsDir() + server.catalogueFile, "");
        // The empty file applies to the same module, so this metadata load replaces the branch the
        // native load wrote.
        EXPECT_OK(m.dm->FillTree_DB(parents, names, {true, true, false}));
        expectOneNodePerName(m, parents + names + " > " +
                                    (QString(server.kind) == "PostgreSQL" ? "public" : "NO_SCHEMA") +
                                    " > Tables");
    }
}

} // namespace
