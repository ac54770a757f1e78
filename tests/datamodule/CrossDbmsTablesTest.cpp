// Statements naming tables of other connections, against the real drivers and test servers.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <thread>

#include "FbTestServer.h"
#include "MySqlTestServer.h"
#include "OdbcTestServer.h"
#include "PgTestServer.h"
#include "TestEnv.h"
#include "datamodule/CrossDbmsTables.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"

namespace {

// One scratch directory per process, made on first use and removed when QTemporaryDir is destroyed
// at exit. Every SQLite file lives here, so tests share source data by file name.
QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// Returns an empty string when the kind can be used, otherwise the reason it cannot. SQLite needs
// no server, and ODBC goes through the PostgreSQL route.
QString unavailable(const QString& kind)
{
    if (kind == "PG")
        return PgTestServer::unavailable();
    if (kind == "MySQL")
        return MySqlTestServer::unavailable();
    if (kind == "FB")
        return FbTestServer::embeddedUnavailable();
    if (kind == "ODBC")
        return OdbcTestServer::unavailable(OdbcTestServer::Route::PostgreSQL);
    return {};
}

// A new open connection of a kind; SQLite connection names are file names in the scratch folder.
db::Result<db::ConnectionPtr> connect(const QString& kind, const QString& sqliteFile = "source.db")
{
    db::ConnectionPtr c;
    // Only SQLite is matched case-insensitively; the other kinds must match exactly, and any other
    // name is returned as an error.
    if (kind.compare("SQLite", Qt::CaseInsensitive) == 0)
        c = db::DriverRegistry::create("SQLite", {{"Database", scratch().filePath(sqliteFile)}, {"OpenMode", "CreateUTF8"}})
                .value();
    else if (kind == "PG")
        c = PgTestServer::connect();
    else if (kind == "MySQL")
        c = MySqlTestServer::connect();
    else if (kind == "FB")
        c = db::DriverRegistry::create("FB", FbTestServer::embeddedParams()).value();
    else if (kind == "ODBC")
        c = OdbcTestServer::connect(OdbcTestServer::Route::PostgreSQL);
    else
        return db::Error::make("no such kind: " + kind);
    // An open failure comes back as the result's error, so callers can use ASSERT_OK on it.
    if (auto e = c->open(); !e.ok())
        return e.error();
    return c;
}

db::Result<> run(db::Connection& c, const QString& sql)
{
    db::Query q(&c);
    return q.exec(sql);
}

// The schema element of a reference to a table of this process's test database of `kind`.
QString schemaOf(const QString& kind)
{
    // ODBC reaches the PostgreSQL test database, so it shares that schema. Kinds without schemas
    // get NO_SCHEMA.
    if (kind == "PG" || kind == "ODBC")
        return PgTestServer::schema();
    if (kind == "SQLite")
        return "main";
    return "NO_SCHEMA";
}

QString reference(const QString& kind, const QString& table, const QString& connName = "Src")
{
    // A reference is @@@ followed by five bracketed parts: kind, connection, database, schema and
    // table. For example, reference("SQLite", "xdb_items") gives
    // "@@@[SQLite].[Src].[db].[main].[xdb_items]".
    return QStringLiteral("@@@[%1].[%2].[db].[%3].[%4]").arg(kind, connName, schemaOf(kind), table);
}

// The tab: an SQLite database or a test server, and the transfer object with an opener that
// counts its calls. Connection "Src" of a kind opens that kind's test database, "Gone" opens an
// SQLite file that does not exist.
struct Tab {
    explicit Tab(const QString& kind, QString file = {})
    {
        // The counter is shared by all tabs in the process, so each default tab gets a new file
        // (tab1.db, tab2.db and so on) and cannot see copies left by earlier tabs.
        static int tabs = 0;
        if (file.isEmpty())
            file = QStringLiteral("tab%1.db").arg(++tabs); // a fresh database for each tab
        auto c = connect(kind, file);
        if (!c.ok()) {
            // ADD_FAILURE marks the test failed without a fatal return, which a constructor could
            // not make.
            ADD_FAILURE() << c.message().toStdString();
            return;
        }
        connection = std::move(c.value());
    }
    // Each opener call is counted in opened, so tests can check that a reference used twice opens
    // its source once. Gone points at a file in a folder that does not exist and opens it
    // ReadWrite, so the open fails. The failure is wrapped in the heading and code 1002 used by
    // the data module. Any other name opens the kind's test database.
    CrossDbmsTables tables{[this](const QString& dbms, const QString& connName, const QString&) {
        ++opened;
        if (connName == "Gone") {
            auto c = db::DriverRegistry::create("SQLite", {{"Database", scratch().filePath("missing/none.db")},
                                                           {"OpenMode", "ReadWrite"}})
                         .value();
            if (auto e = c->open(); !e.ok())
                return db::Result<db::ConnectionPtr>(db::Error::make("Could not establish connection \"Gone\":\r\n" +
                                                                     e.message() + "\r\n[Error Code: 1002]"));
            return db::Result<db::ConnectionPtr>(std::move(c));
        }
        return connect(dbms);
    }};
    db::ConnectionPtr connection;
    int opened = 0;

    // TransferTablesForQuery copies the referenced tables and rewrites the text of q. The caller
    // executes the query afterwards.
    db::Result<> transfer(db::Query& q, const QString& sql)
    {
        q.setConnection(connection.get());
        q.setSql(sql);
        return tables.TransferTablesForQuery(q, *connection);
    }
    // The temporary tables that exist in the tab's database (for SQLite, in its temporary schema
    // or in the file).
    QStringList tempTables()
    {
        db::Query q(connection.get());
        // Temporary copies start with _skvo_. The underscores are escaped because _ is a
        // one-character wildcard in LIKE. PostgreSQL escapes with a backslash by default, while
        // SQLite needs the ESCAPE clause. The SQLite union finds copies in the temporary schema
        // and in the file alike.
        const QString sql = connection->driverId() == "PG"
                                ? "SELECT tablename FROM pg_tables WHERE tablename LIKE '\\_skvo\\_%' ORDER BY 1"
                                : "SELECT name FROM (SELECT name FROM sqlite_temp_master UNION ALL SELECT name FROM "
                                  "sqlite_master) WHERE name LIKE '\\_skvo\\_%' ESCAPE '\\' ORDER BY 1";
        QStringList names;
        // A failed query, or one without a result table, yields an empty list.
        if (q.exec(sql).ok() && q.table())
            for (int r = 0; r < q.table()->rowCount(); ++r)
                names << q.table()->value(r, 0).toString();
        return names;
    }
};

// Table xdb_items (id, label) of 2,500 rows and table xdb_factor (id, factor) of 10 rows in the
// test database of `kind`, made once per process. The ODBC route reads PostgreSQL's.
void makeSourceTables(const QString& kind, const QString& sqliteFile = "source.db")
{
    // Keyed by owner kind plus file name, so each SQLite file and each server is filled once per
    // process.
    static QSet<QString> made;
    // ODBC is mapped to PG because it reads the same database.
    const QString owner = kind == "ODBC" ? "PG" : kind;
    if (made.contains(owner + sqliteFile))
        return;
    auto c = connect(owner, sqliteFile);
    ASSERT_OK(c);
    db::Connection& conn = *c.value();
    const db::Dialect& d = conn.dialect();
    // The drops ignore errors because the tables may not exist yet. storedName turns a plain name
    // into the case the kind stores it in, so a table created unquoted is found.
    for (const char* t : {"xdb_items", "xdb_factor", "order items"})
        (void)run(conn, "DROP TABLE " + d.quoteIdentifier(d.storedName(t)));
    ASSERT_OK(run(conn, "CREATE TABLE xdb_items (id INTEGER NOT NULL PRIMARY KEY, label VARCHAR(20))"));
    ASSERT_OK(run(conn, "CREATE TABLE xdb_factor (id INTEGER NOT NULL PRIMARY KEY, factor INTEGER)"));
    // "order items" is created quoted, keeping its blank and its lower case for the quoting tests.
    ASSERT_OK(run(conn, "CREATE TABLE " + d.quoteIdentifier("order items") + " (id INTEGER, " +
                            d.quoteIdentifier("item name") + " VARCHAR(20))"));
    // The field names only label the buffer; insertRows maps its columns 0 and 1 onto the target
    // columns. Items hold (n, "item n") for n from 1 to 2500. Factors hold (n, 3n+1) for n from 0
    // to 9, so id 9 has factor 28.
    db::FieldDefs fields(2);
    fields[0].name = "id";
    fields[1].name = "v";
    db::MemTable items(fields), factors(fields);
    for (int n = 1; n <= 2500; ++n) {
        items.beginRow();
        items.addInt(n);
        items.addText(QStringLiteral("item %1").arg(n));
        items.endRow();
    }
    for (int n = 0; n < 10; ++n) {
        factors.beginRow();
        factors.addInt(n);
        factors.addInt(n * 3 + 1);
        factors.endRow();
    }
    auto q = [&](const char* n) { return d.quoteIdentifier(d.storedName(n)); };
    // Both bulk inserts share one transaction and are committed together.
    ASSERT_OK(conn.startTransaction());
    ASSERT_OK(conn.insertRows(q("xdb_items"), {q("id"), q("label")}, items, {0, 1}, 1, items.recordCount()));
    ASSERT_OK(conn.insertRows(q("xdb_factor"), {q("id"), q("factor")}, factors, {0, 1}, 1, factors.recordCount()));
    ASSERT_OK(conn.commit());
    ASSERT_OK(run(conn, "INSERT INTO " + d.quoteIdentifier("order items") + " VALUES (1, 'first')"));
    ASSERT_OK(run(conn, "INSERT INTO " + d.quoteIdentifier("order items") + " VALUES (2, 'second')"));
    // Recorded only at the end. A failed ASSERT returns early, so the next call builds the tables
    // again.
    made.insert(owner + sqliteFile);
}

// ---------------------------------------------------------------------------------------------

TEST(CrossDbmsTables, TemporaryNamesAreUniqueInTheProcessAndKeepTheirLength)
{
    // Neither connection is opened; GetTempTablename only needs the kind.
    auto lite = db::DriverRegistry::create("SQLite", {{"Database", ":memory:"}}).value();
    auto mssql = db::DriverRegistry::create("MSSQL", {{"Server", "db.example"}}).value();
    QSet<QString> names;
    for (int i = 0; i < 2000; ++i) {
        const QString name = CrossDbmsTables::GetTempTablename(i % 2 ? *lite : *mssql);
        // A bare name is "_skvo_" (6 characters) plus 15 digits, 21 in all. SQL Server's
        // global-temporary "##" prefix makes it 23.
        EXPECT_EQ(name.size(), i % 2 ? 21 : 23) << name.toStdString();
        EXPECT_TRUE(name.contains(QRegularExpression(i % 2 ? "^_skvo_\\d{15}$" : "^##_skvo_\\d{15}$")));
        // Only the digits are collected, so 2000 distinct values means no two calls shared one,
        // whichever kind they were for.
        names.insert(name.right(15));
    }
    EXPECT_EQ(names.size(), 2000) << "two names share a time";
}

TEST(CrossDbmsTables, SourceStatementQuotesNamesThatAreNotPlain)
{
    auto pg = db::DriverRegistry::create("PG", {}).value();
    auto my = db::DriverRegistry::create("MySQL", {}).value();
    struct Case {
        db::Connection* source;
        const char* schema;
        const char* table;
        const char* expected;
    } cases[] = {
        {pg.get(), "public", "orders", "SELECT * FROM public.orders"},
        {pg.get(), "NO_SCHEMA", "orders", "SELECT * FROM orders"},
        {pg.get(), "no_schema", "orders", "SELECT * FROM orders"},
        {pg.get(), "public", "order items", "SELECT * FROM public.\"order items\""},
        // PostgreSQL reads an unquoted Orders as orders.
        {pg.get(), "My Schema", "Orders", "SELECT * FROM \"My Schema\".\"Orders\""},
        {pg.get(), "public", "t; DROP TABLE y; --", "SELECT * FROM public.\"t; DROP TABLE y; --\""},
        {my.get(), "NO_SCHEMA", "order items", "SELECT * FROM `order items`"},
        {my.get(), "NO_SCHEMA", "x`; DROP TABLE y; --", "SELECT * FROM `x``; DROP TABLE y; --`"},
    };
    // Prefixes and quoting follow the source dialect, the same rules shown for LimitedSelectText.
    // MySQL uses backquotes and doubles a backquote inside the name.
    for (const Case& c : cases)
        EXPECT_EQ(CrossDbmsTables::SourceSelect(c.source->dialect(), c.schema, c.table), c.expected);

    // A name typed as one would write it unquoted is tried that way when the exact one is missing.
    auto fb = db::DriverRegistry::create("FB", {}).value();
    // The exact, quoted spelling comes first, then the unquoted one as a fallback. Firebird's
    // fallback folds to upper case and PostgreSQL's to lower case. A name with a blank has no
    // unquoted spelling, so only one statement is returned.
    EXPECT_EQ(CrossDbmsTables::SourceSelects(fb->dialect(), "NO_SCHEMA", "xdb_items"),
              QStringList({"SELECT * FROM \"xdb_items\"", "SELECT * FROM XDB_ITEMS"}));
    EXPECT_EQ(CrossDbmsTables::SourceSelects(pg->dialect(), "Sales", "Orders"),
              QStringList({"SELECT * FROM \"Sales\".\"Orders\"", "SELECT * FROM sales.orders"}));
    EXPECT_EQ(CrossDbmsTables::SourceSelects(pg->dialect(), "public", "a b"), QStringList{"SELECT * FROM public.\"a b\""});
}

// A copy into an SQLite tab lives in the connection's temporary schema: the user's file keeps its
// size and its objects, and the statement finds the copy under the name it was given.
TEST(CrossDbmsTables, ACopyIntoAnSqliteTabLeavesItsFileAlone)
{
    SKARVO_REQUIRE_PG();
    makeSourceTables("PG");
    const QString file = scratch().filePath("untouched.db");
    {
        // The inner block closes this connection before the tab reopens the file.
        auto c = db::DriverRegistry::create("SQLite", {{"Database", file}, {"OpenMode", "CreateUTF8"}}).value();
        ASSERT_OK(c->open());
        ASSERT_OK(run(*c, "CREATE TABLE mine (id INTEGER PRIMARY KEY, v TEXT); INSERT INTO mine VALUES (1, 'x')"));
    }
    // Lists the main schema's objects with their SQL, so any copy written into the file would
    // change the list.
    const auto objects = [&](db::Connection& c) {
        db::Query q(&c);
        EXPECT_OK(q.exec("SELECT type || ' ' || name || ' ' || COALESCE(sql, '') FROM main.sqlite_master ORDER BY 1"));
        QStringList out;
        for (int r = 0; q.table() && r < q.table()->rowCount(); ++r)
            out << q.table()->value(r, 0).toString();
        return out;
    };
    Tab tab("SQLite", "untouched.db");
    const QStringList before = objects(*tab.connection);
    const qint64 size = QFileInfo(file).size();
    db::Query q;
    // The join condition i.id % 2 only matches mine's id 1, so the 1250 odd ids join. Compared as
    // text, "item 999" sorts above "item 2499", which makes it the MAX.
    ASSERT_OK(tab.transfer(q, "SELECT COUNT(*), MAX(label) FROM " + reference("PG", "xdb_items") +
                                  " i JOIN mine m ON m.id = i.id % 2"));
    ASSERT_OK(q.exec());
    EXPECT_EQ(q.value(0).toInt(), 1250);
    EXPECT_EQ(q.value(1).toString(), "item 999");
    EXPECT_EQ(tab.tempTables().size(), 1);
    EXPECT_EQ(objects(*tab.connection), before) << "the copy is in the user's file";
    tab.tables.DropTempTables(*tab.connection);
    EXPECT_TRUE(tab.tempTables().isEmpty());
    tab.connection->close();
    // The file's size is unchanged after closing, so the copy never wrote to it.
    EXPECT_EQ(QFileInfo(file).size(), size);
}

TEST(CrossDbmsTables, AReferenceShorterThanItsTemporaryNameFails)
{
    // 22 characters: enough for a bare name (21), too short for SQL Server's "##" name and for
    // Firebird's, which the statement must quote.
    const QString shortRef = "@@@[a].[b].[c].[d].[e]";
    auto mssql = db::DriverRegistry::create("MSSQL", {{"Server", "db.example"}}).value();
    int opened = 0;
    CrossDbmsTables tables([&](const QString&, const QString&, const QString&) -> db::Result<db::ConnectionPtr> {
        ++opened;
        return db::Error::make("not reached");
    });
    db::Query q(mssql.get());
    q.setSql("select * from " + shortRef);
    db::Result<> e = tables.TransferTablesForQuery(q, *mssql);
    ASSERT_FALSE(e.ok());
    // The length check runs before any opener call and leaves the text as it was. The message
    // gives the required 23 symbols and code 1001.
    EXPECT_EQ(e.message(), "\"" + shortRef + "\" cannot be shorter than 23 symbols\r\n[Error Code: 1001]");
    EXPECT_EQ(q.sql(), "select * from " + shortRef);
    EXPECT_EQ(opened, 0);

    // The Firebird half needs the embedded server and is skipped without it.
    if (!FbTestServer::embeddedUnavailable().isEmpty())
        GTEST_SKIP() << FbTestServer::embeddedUnavailable().toStdString();
    Tab fb("FB");
    e = fb.transfer(q, "select * from " + shortRef);
    ASSERT_FALSE(e.ok());
    EXPECT_EQ(e.message(), "\"" + shortRef + "\" cannot be shorter than 23 symbols\r\n[Error Code: 1001]");
}

TEST(CrossDbmsTables, TheSameReferenceTwiceIsCopiedOnceAndBothAreReplaced)
{
    makeSourceTables("SQLite");
    Tab tab("SQLite");
    const QString ref = reference("SQLite", "xdb_items");
    // The reference appears twice, and the "\n" checks that both are found across a line break.
    const QString sql = "SELECT COUNT(*) FROM " + ref + " a\nJOIN " + ref + " b ON b.id = a.id + 1";
    db::Query q;
    ASSERT_OK(tab.transfer(q, sql));
    EXPECT_EQ(tab.opened, 1);
    // The rewritten text keeps the original length: the shorter temporary name is padded, and
    // simplified() collapses the padding in the next check.
    EXPECT_EQ(q.sql().size(), sql.size());
    const QStringList temp = tab.tempTables();
    ASSERT_EQ(temp.size(), 1);
    EXPECT_EQ(q.sql().simplified(), QStringLiteral("SELECT COUNT(*) FROM %1 a JOIN %1 b ON b.id = a.id + 1").arg(temp[0]));
    ASSERT_OK(q.exec());
    // The condition b.id = a.id + 1 pairs ids 2 through 2500, which gives 2499 rows.
    EXPECT_EQ(q.value(0).toInt(), 2499);
    // FGarbageTables lists the copies waiting to be dropped, and DropTempTables empties it.
    EXPECT_EQ(tab.tables.FGarbageTables(), temp);
    tab.tables.DropTempTables(*tab.connection);
    EXPECT_TRUE(tab.tempTables().isEmpty());
    EXPECT_TRUE(tab.tables.FGarbageTables().isEmpty());
}

TEST(CrossDbmsTables, AFailedSourceLeavesEarlierCopiesUntilTheNextStatementWithReferences)
{
    makeSourceTables("SQLite");
    Tab tab("SQLite");
    const QString sql = "SELECT * FROM " + reference("SQLite", "xdb_items") + " JOIN " +
                        reference("SQLite", "xdb_factor", "Gone") + " USING (id)";
    db::Query q;
    // xdb_items is copied before the opener fails on Gone. One table is left, and both names,
    // including the one never created, wait for clean-up.
    const db::Result<> e = tab.transfer(q, sql);
    ASSERT_FALSE(e.ok());
    // The opener's text is the statement's error as it stands.
    EXPECT_TRUE(e.message().startsWith("Could not establish connection \"Gone\":\r\n")) << e.message().toStdString();
    EXPECT_TRUE(e.message().endsWith("[Error Code: 1002]"));
    EXPECT_EQ(q.sql(), sql) << "the text changed";
    const QStringList left = tab.tempTables();
    EXPECT_EQ(left.size(), 1);
    EXPECT_EQ(tab.tables.FGarbageTables().size(), 2) << "both names wait for the clean-up";

    // A statement without references touches nothing.
    ASSERT_OK(tab.transfer(q, "SELECT 1"));
    EXPECT_EQ(q.sql(), "SELECT 1");
    EXPECT_EQ(tab.tempTables(), left);

    // The next statement with references cleans up first.
    ASSERT_OK(tab.transfer(q, "SELECT COUNT(*) FROM " + reference("SQLite", "xdb_factor")));
    const QStringList now = tab.tempTables();
    ASSERT_EQ(now.size(), 1);
    EXPECT_FALSE(left.contains(now[0]));
    EXPECT_EQ(tab.tables.FGarbageTables(), now);
}

TEST(CrossDbmsTables, ReadAndCreateFailuresCarryTheCode)
{
    makeSourceTables("SQLite");
    Tab tab("SQLite");
    db::Query q;
    // The source's own error names main because the source statement includes that schema. The
    // code is 1001, and no copy is left behind.
    const db::Result<> e = tab.transfer(q, "SELECT * FROM " + reference("SQLite", "no_such_table"));
    ASSERT_FALSE(e.ok());
    EXPECT_TRUE(e.message().contains("no such table: main.no_such_table")) << e.message().toStdString();
    EXPECT_TRUE(e.message().endsWith("\r\n[Error Code: 1001]"));
    EXPECT_TRUE(tab.tempTables().isEmpty());
}

TEST(CrossDbmsTables, ANameWithABlankIsQuotedForTheSource)
{
    // For each available source kind, "order items" is copied into a new SQLite tab. The tab's
    // statement quotes "item name" itself, and ORDER BY id puts "first" in the first row.
    for (const QString kind : {"SQLite", "PG", "MySQL"}) {
        SCOPED_TRACE(kind.toStdString());
        if (!unavailable(kind).isEmpty())
            continue;
        makeSourceTables(kind);
        Tab tab("SQLite");
        db::Query q;
        ASSERT_OK(tab.transfer(q, "SELECT \"item name\" FROM " + reference(kind, "order items") + " ORDER BY id"));
        ASSERT_OK(q.exec());
        ASSERT_TRUE(q.table());
        EXPECT_EQ(q.table()->recordCount(), 2);
        EXPECT_EQ(q.value(0).toString(), "first");
        tab.tables.DropTempTables(*tab.connection);
    }
}

TEST(CrossDbmsTables, AStopEndsTheCopyDropsTheHalfFilledTableAndKeepsTheText)
{
    makeSourceTables("SQLite");
    Tab tab("SQLite");
    // The copy runs in batches of 500 rows. The progress callback gets the reference and the rows
    // copied so far, and it returns false, stopping the copy, once 1000 or more are reported.
    tab.tables.SetBatchSize(500);
    QString seenRef;
    tab.tables.SetProgress([&](const QString& ref, qint64 rows) {
        seenRef = ref;
        return rows < 1000;
    });
    const QString sql = "SELECT * FROM " + reference("SQLite", "xdb_items");
    db::Query q;
    // A stop is not an error. Stopped() reports it, the text stays unrewritten, the partly filled
    // table is dropped and no transaction is left open.
    ASSERT_OK(tab.transfer(q, sql));
    EXPECT_TRUE(tab.tables.Stopped());
    EXPECT_EQ(seenRef, reference("SQLite", "xdb_items"));
    EXPECT_EQ(q.sql(), sql);
    EXPECT_TRUE(tab.tempTables().isEmpty()) << "the half-filled table is still there";
    EXPECT_FALSE(tab.connection->inTransaction());
}

TEST(CrossDbmsTables, CancelEndsAReadThatDeliversNothingYet)
{
    SKARVO_REQUIRE_PG();
    {
        auto pg = connect("PG");
        ASSERT_OK(pg);
        // pg_sleep(30) inside the view keeps the read from delivering any row for 30 seconds.
        ASSERT_OK(run(*pg.value(), "CREATE OR REPLACE VIEW xdb_slow AS SELECT pg_sleep(30)::text AS x"));
    }
    Tab tab("SQLite");
    db::Query q;
    // After 500 ms a second thread calls CancelCopy. The transfer must then return well under the
    // sleep, with Stopped set and no copy left.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        tab.tables.CancelCopy();
    });
    QElapsedTimer t;
    t.start();
    const db::Result<> e = tab.transfer(q, "SELECT * FROM " + reference("PG", "xdb_slow"));
    stopper.join();
    EXPECT_OK(e);
    EXPECT_TRUE(tab.tables.Stopped());
    EXPECT_LT(t.elapsed(), 10000) << "the read ran on";
    EXPECT_TRUE(tab.tempTables().isEmpty());
}

TEST(CrossDbmsTables, ATableThatCannotBeDroppedIsRetriedLater)
{
    SKARVO_REQUIRE_PG();
    makeSourceTables("SQLite");
    Tab tab("PG");
    (void)run(*tab.connection, "DROP VIEW xdb_dep");
    db::Query q;
    // Creating the view on the copy makes the view depend on the temporary table. PostgreSQL
    // refuses to drop such a table without CASCADE, so the name stays in the garbage list until
    // the view is gone.
    ASSERT_OK(tab.transfer(q, "CREATE VIEW xdb_dep AS SELECT * FROM " + reference("SQLite", "xdb_factor")));
    ASSERT_OK(q.exec());
    const QStringList garbage = tab.tables.FGarbageTables();
    ASSERT_EQ(garbage.size(), 1);
    tab.tables.DropTempTables(*tab.connection); // the view depends on it
    EXPECT_EQ(tab.tables.FGarbageTables(), garbage);
    EXPECT_EQ(tab.tempTables(), garbage);
    ASSERT_OK(run(*tab.connection, "DROP VIEW xdb_dep"));
    tab.tables.DropTempTables(*tab.connection);
    EXPECT_TRUE(tab.tables.FGarbageTables().isEmpty());
    EXPECT_TRUE(tab.tempTables().isEmpty());
}

// A join of a copied table with a table of the tab's database gives what the same join gives in
// the source database itself.
struct Pair {
    const char* source;
    const char* target;
};

class CrossDbmsPairs : public testing::TestWithParam<Pair> {};

TEST_P(CrossDbmsPairs, AJoinWithACopiedTableMatchesTheSourceDatabase)
{
    const QString sourceKind = GetParam().source, targetKind = GetParam().target;
    for (const QString& k : {sourceKind, targetKind})
        if (const QString why = unavailable(k); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    makeSourceTables(sourceKind);
    // Targets use pair.db, so an SQLite target has its own xdb_factor apart from the source file,
    // and the tab opens that same file.
    makeSourceTables(targetKind, "pair.db");
    Tab tab(targetKind, "pair.db");
    // Factor row f covers item ids from 250f+1 through 250f+250. The ten rows f = 0..9 cover ids 1
    // to 2500 once each, so COUNT is 2500.
    const QString join = "SELECT COUNT(*), SUM(i.id * f.factor), MAX(i.label) FROM %1 i JOIN xdb_factor f ON f.id * 250 < i.id AND i.id <= f.id * 250 + 250";
    db::Query q;
    ASSERT_OK(tab.transfer(q, join.arg(reference(sourceKind, "xdb_items"))));
    ASSERT_OK(q.exec());
    auto source = connect(sourceKind);
    ASSERT_OK(source);
    db::Query direct(source.value().get());
    ASSERT_OK(direct.exec(join.arg("xdb_items")));
    // All three aggregates from the copy and from the source are compared as text.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(q.value(c).toString(), direct.value(c).toString()) << c;
    EXPECT_EQ(q.value(0).toInt(), 2500);
    tab.tables.DropTempTables(*tab.connection);
    EXPECT_TRUE(tab.tables.FGarbageTables().isEmpty());
}

TEST(CrossDbmsTables, ATableOfTheTabsOwnSqliteFile)
{
    // The reader of an SQLite file keeps a writer of the same file from committing (and from
    // spilling its cache, which a table larger than the cache needs): the copy reads first.
    const QString file = scratch().filePath("self.db");
    auto tab = db::DriverRegistry::create("SQLite", {{"Database", file}, {"OpenMode", "CreateUTF8"}}).value();
    ASSERT_OK(tab->open());
    ASSERT_OK(run(*tab, "CREATE TABLE big (id INTEGER PRIMARY KEY, v TEXT);"
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
                        "INSERT INTO big SELECT i, 'value number ' || i FROM n"));
    // The opener opens the tab's own file as a second connection, ignoring the kind, connection
    // and database it is given.
    CrossDbmsTables tables([&](const QString&, const QString&, const QString&) -> db::Result<db::ConnectionPtr> {
        auto c = db::DriverRegistry::create("SQLite", {{"Database", file}}).value();
        if (auto e = c->open(); !e.ok())
            return e.error();
        return c;
    });
    db::Query q(tab.get());
    q.setSql("SELECT count(*), max(v) FROM @@@[SQLite].[Self].[NO_DB_NAME].[main].[big]");
    ASSERT_OK(tables.TransferTablesForQuery(q, *tab));
    ASSERT_OK(q.exec());
    EXPECT_EQ(q.value(0).toInt(), 200000);
    // MAX compares text, so "value number 99999" ranks above "value number 200000".
    EXPECT_EQ(q.value(1).toString(), "value number 99999");
    tables.DropTempTables(*tab);
    EXPECT_TRUE(tables.FGarbageTables().isEmpty());
}

// Pairs run in both directions between servers and include the ODBC route into SQLite.
INSTANTIATE_TEST_SUITE_P(Kinds, CrossDbmsPairs,
                         testing::Values(Pair{"PG", "SQLite"}, Pair{"SQLite", "PG"}, Pair{"MySQL", "FB"},
                                         Pair{"FB", "MySQL"}, Pair{"ODBC", "SQLite"}, Pair{"FB", "PG"}),
                         [](const testing::TestParamInfo<Pair>& i) {
                             // Builds test names such as PG_to_SQLite, keeping to the letters,
                             // digits and underscores gtest allows.
                             return std::string(i.param.source) + "_to_" + i.param.target;
                         });

} // namespace
