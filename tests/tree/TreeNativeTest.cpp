// The native bulk loader against stand-in servers of the kinds no test server exists for.
#include <gtest/gtest.h>

#include "TreeFixture.h"
#include "datamodule/ErrorText.h"
#include "db/FieldDef.h"

namespace {

// Answers every command with `result` (or fails with `failWith`); records the texts.
struct CatalogueServer : FakeServer {
    // Every CatalogueServer answers through the handler set here; a test may assign its own
    // onExecute afterwards, and the fields below then matter only if that handler reads them.
    explicit CatalogueServer(const QString& id)
    {
        install(id);
        // failWith wins over both tables, so setting it makes every command an error. A text
        // starting with the sys.databases listing gets databases, and any other text gets result;
        // with result null the command succeeds and delivers no rows.
        onExecute = [this](const QString& sql, db::ResultSink& sink) -> db::Result<> {
            if (!failWith.isEmpty())
                return db::Error::make(failWith);
            if (sql.startsWith("SELECT name FROM sys.databases") && databases)
                deliver(*databases, sink);
            else if (result)
                deliver(*result, sink);
            return {};
        };
    }
    // Both may stay null: with databases null, a listing query falls through to result.
    db::MemTablePtr result, databases;
    QString failWith;
};

// Watches the error-log hook for the life of the object.
struct ErrorLogWatch {
    QStringList reports;
    // Reports are appended in arrival order, so a test can check both their count and each text.
    ErrorLogWatch() { SetErrorLogObserver([this](const QString& t) { reports << t; }); }
    // Clearing the observer on destruction keeps the hook from calling into a watch that no longer
    // exists.
    ~ErrorLogWatch() { SetErrorLogObserver(nullptr); }
};

// Ends in the separator, so a child path is P followed by the path below the database.
const QString P = "MS SQL Server > Prod > Sales > ";

db::MemTablePtr salesCatalogue()
{
    // Each row gives name, type, info and full path. The '#tmp' row has no path and must be
    // dropped. 'a>b' carries the separator characters without their spaces and must stay one
    // table. Null and empty info are both used, and O'Brien puts a quote into a path that is
    // written through SQL.
    return catalogueTable({
        {"dbo", 3, "", QString(P + "dbo")},
        {"Order Details", 4, " (lines)", QString(P + "dbo > Tables > Order Details")},
        {"a>b", 4, QVariant(), QString(P + "dbo > Tables > a>b")},
        {"OrderID", 9, " (int, not null)", QString(P + "dbo > Tables > Order Details > Columns > OrderID")},
        {"Qty", 9, " (smallint, null)", QString(P + "dbo > Tables > Order Details > Columns > Qty")},
        {"x", 9, "", QString(P + "dbo > Tables > a>b > Columns > x")},
        {"PK_OD", 15, " (PK)", QString(P + "dbo > Tables > Order Details > Keys > PK_OD")},
        {"#tmp", 7, "", QVariant()},
        {"O'Brien", 12, "", QString(P + "dbo > Procedures / Functions > O'Brien")},
        {"PKG", 27, QVariant(), QString(P + "dbo > Packages > PKG")},
        {"PKG Body", 28, QVariant(), QString(P + "dbo > Packages > PKG > PKG Body")},
        {"RUN", 29, QVariant(), QString(P + "dbo > Packages > PKG > RUN")},
    });
}

TEST(NativeLoader, StagedRowsGetCategoriesCountsAndLevels)
{
    CatalogueServer server("MSSQL");
    server.result = salesCatalogue();
    TreeModule m("[Prod]\nDriverID=MSSQL\nServer=db1\n");
    // Gone is a stale object under Sales that the reload has to remove. Sales2 begins with the
    // same text as Sales and has to survive, so the old branch is cut at the separator, not at a
    // plain text prefix.
    m.dm->AppendRecordToTree({"Gone", QString(P + "dbo > Tables > Gone"), false, 4, 5, false, ""});
    m.dm->AppendRecordToTree({"Sales2", "MS SQL Server > Prod > Sales2", true, 2, 2, false, ""});

    EXPECT_OK(m.dm->FillTree_DB_Native("MS SQL Server > Prod > ", "Sales", {true, true, false}));
    const QString s = QString(P + "dbo");
    // Each row reads path, type, level, two flags and info. Group nodes such as Tables are made by
    // the loader with type -1 and an info counting their children: Tables holds Order Details and
    // a>b, so ' (2)'. The level is the separator count: 2 for the database, 7 for a column.
    EXPECT_EQ(m.rows("MS SQL Server > Prod > Sales"), (QStringList{
        "MS SQL Server > Prod > Sales|2|2|1|0|",
        s + "|3|3|0|0|",
        s + " > Packages|-1|4|0|0| (1)",
        s + " > Packages > PKG|27|5|0|0|",
        s + " > Packages > PKG > PKG Body|28|6|0|0|",
        s + " > Packages > PKG > RUN|29|6|0|0|",
        s + " > Procedures / Functions|-1|4|0|0| (1)",
        s + " > Procedures / Functions > O'Brien|12|5|0|0|",
        s + " > Tables|-1|4|0|0| (2)",
        s + " > Tables > Order Details|4|5|0|0| (lines)",
        s + " > Tables > Order Details > Columns|-1|6|0|0| (2)",
        s + " > Tables > Order Details > Columns > OrderID|9|7|0|0| (int, not null)",
        s + " > Tables > Order Details > Columns > Qty|9|7|0|0| (smallint, null)",
        s + " > Tables > Order Details > Keys|-1|6|0|0| (1)",
        s + " > Tables > Order Details > Keys > PK_OD|15|7|0|0| (PK)",
        s + " > Tables > a>b|4|5|0|0|",
        s + " > Tables > a>b > Columns|-1|6|0|0| (1)",
        s + " > Tables > a>b > Columns > x|9|7|0|0|",
    })) << "the old branch is replaced, a row without a path is dropped";
    EXPECT_EQ(m.rows("MS SQL Server > Prod > Sales2").size(), 1);

    // One request to the server: the prefix quoted, system schemas filtered out.
    ASSERT_EQ(server.executed.size(), 1);
    // The prefix reaches the server as an N'...' literal ending in the separator, and the default
    // query filters out the system schemas.
    EXPECT_TRUE(server.executed[0].contains("N'MS SQL Server > Prod > Sales > '"));
    EXPECT_TRUE(server.executed[0].contains(" AND SCH.name NOT IN ('INFORMATION_SCHEMA', 'sys') "));
    // The catalogue is read with the connection switched to the database being loaded.
    EXPECT_EQ(server.openedDatabases.last(), "Sales");
    db::Query& q = m.dm->fdqInt();
    // tree_tmp is the load's staging table; a failing query on it shows the table no longer exists
    // once the load returns.
    EXPECT_FALSE(q.exec("SELECT * FROM tree_tmp").ok()) << "the staging table is gone";
    q.close();

    // With system objects shown, the filter clause is left out of the text; the fake server
    // answers with the same rows, so the branch again has 18.
    m.dm->settings().showSystemObjects = true;
    EXPECT_OK(m.dm->FillTree_DB_Native("MS SQL Server > Prod > ", "Sales", {true, true, false}));
    EXPECT_FALSE(server.executed.last().contains("NOT IN ('INFORMATION_SCHEMA'"));
    EXPECT_EQ(m.rows("MS SQL Server > Prod > Sales").size(), 18);
}

TEST(NativeLoader, QuotesInThePathAreDoubled)
{
    CatalogueServer server("MSSQL");
    // Every single quote is doubled inside the literal (O'Neil becomes O''Neil, Bob's becomes
    // Bob''s), while the stored paths keep one quote.
    server.result = catalogueTable({{"dbo", 3, "", "MS SQL Server > O'Neil > Bob's > dbo"}});
    TreeModule m("[O'Neil]\nDriverID=MSSQL\n");
    EXPECT_OK(m.dm->FillTree_DB_Native("MS SQL Server > O'Neil > ", "Bob's", {false, true, false}));
    EXPECT_TRUE(server.executed.last().contains("N'MS SQL Server > O''Neil > Bob''s > '"));
    // The loader writes the database node itself, since the answer holds only the schema row.
    EXPECT_EQ(m.rows("MS SQL Server > O'Neil"), (QStringList{"MS SQL Server > O'Neil > Bob's|2|2|1|0|",
                                                            "MS SQL Server > O'Neil > Bob's > dbo|3|3|0|0|"}));
}

TEST(NativeLoader, FailuresKeepTheOldBranch)
{
    CatalogueServer server("MSSQL");
    TreeModule m("[Prod]\nDriverID=MSSQL\n");
    ErrorLogWatch log;
    // Sales and one table are seeded, so each failure below can be checked against this unchanged
    // snapshot.
    m.dm->AppendRecordToTree({"Sales", "MS SQL Server > Prod > Sales", true, 2, 2, false, ""});
    m.dm->AppendRecordToTree({"T", QString(P + "dbo > Tables > T"), false, 4, 5, false, ""});
    const QStringList old = m.rows("MS SQL Server > Prod > Sales");

    // The query fails on the server.
    server.failWith = "[FireDAC][Phys][ODBC] Invalid object name 'sys.all_objects'.";
    // The returned message loses the leading [FireDAC][Phys] tags of the server's text.
    EXPECT_EQ(m.dm->FillTree_DB_Native("MS SQL Server > Prod > ", "Sales", {true, true, false}).message(),
              "[ODBC] Invalid object name 'sys.all_objects'.");
    EXPECT_EQ(m.rows("MS SQL Server > Prod > Sales"), old);
    // A failing query is logged once: its message, a line break, then the query text, which opens
    // with its own header line.
    ASSERT_EQ(log.reports.size(), 1);
    EXPECT_TRUE(log.reports[0].startsWith("[ODBC] Invalid object name 'sys.all_objects'." + LineBreak() +
                                          "-- Database tree of one SQL Server database"));

    // The result cannot be staged.
    server.failWith.clear();
    // A result without a FullName column fails while staging, after the query itself has
    // succeeded.
    db::FieldDefs f{db::FieldDef{"Name"}, db::FieldDef{"Type", db::FieldType::Integer}, db::FieldDef{"Info"}};
    server.result = std::make_shared<db::MemTable>(f);
    server.result->beginRow();
    server.result->addValue("dbo");
    server.result->addValue(3);
    server.result->addValue("");
    server.result->endRow();
    EXPECT_EQ(m.dm->FillTree_DB_Native("MS SQL Server > Prod > ", "Sales", {true, true, false}).message(),
              "Field 'FullName' not found");
    EXPECT_EQ(m.rows("MS SQL Server > Prod > Sales"), old);
    db::Query& q = m.dm->fdqInt();
    // The staging table is gone after a failure too.
    EXPECT_FALSE(q.exec("SELECT * FROM tree_tmp").ok());
    q.close();

    // The connection cannot be opened: its error, nothing written, nothing logged.
    server.openError = "[ODBC] Login failed";
    // The open error comes back wrapped with the connection's name.
    const db::Result<> error = m.dm->FillTree_DB_Native("MS SQL Server > Prod > ", "Sales", {true, true, false});
    ASSERT_FALSE(error.ok());
    EXPECT_TRUE(error.message().startsWith("Could not establish connection \"Prod\":")) << error.message().toStdString();
    EXPECT_EQ(m.rows("MS SQL Server > Prod > Sales"), old);
    // Still 2: an open failure is returned but not logged.
    EXPECT_EQ(log.reports.size(), 2);
}

TEST(NativeLoader, EmptyResultWritesTheDatabaseNodeAndEmptiesAReloadedBranch)
{
    CatalogueServer server("MSSQL");
    server.result = catalogueTable({});
    TreeModule m("[Prod]\nDriverID=MSSQL\n");
    // An empty answer still writes the database node, with the flags 1|0.
    EXPECT_OK(m.dm->FillTree_DB_Native("MS SQL Server > Prod > ", "Empty", {false, true, false}));
    EXPECT_EQ(m.rows(), QStringList{"MS SQL Server > Prod > Empty|2|2|1|0|"})
        << "an empty database is still there (a fresh server's only one)";

    // Appended with its sixth field true. The reload below writes the node back with the flags 1|0
    // and drops the table.
    m.dm->AppendRecordToTree({"Sales", "MS SQL Server > Prod > Sales", true, 2, 2, true, ""});
    m.dm->AppendRecordToTree({"T", QString(P + "dbo > Tables > T"), false, 4, 5, false, ""});
    EXPECT_OK(m.dm->FillTree_DB_Native("MS SQL Server > Prod > ", "Sales", {true, true, false}));
    EXPECT_EQ(m.rows("MS SQL Server > Prod > Sales"), QStringList{"MS SQL Server > Prod > Sales|2|2|1|0|"})
        << "a reload shows that the objects are gone";
}

TEST(NativeLoader, ReplacementFiles)
{
    CatalogueServer server("MSSQL");
    server.result = catalogueTable({{"dbo", 3, "", QString(P + "dbo")}});
    TreeModule m("[Prod]\nDriverID=MSSQL\n");
    ErrorLogWatch log;
    // A dbmssql.sql in the settings directory replaces the built-in query and is filled like a
    // printf format. The first %s takes the prefix text, the second the schema filter, and %%
    // yields one percent sign, giving the text expected below.
    writeFile(m.settingsDir() + "dbmssql.sql", "SELECT '%s' AS prefix, 100%% %s");
    EXPECT_OK(m.dm->FillTree_DB_Native("MS SQL Server > Prod > ", "Sales", {false, true, false}));
    EXPECT_EQ(server.executed.last(),
              "SELECT 'MS SQL Server > Prod > Sales > ' AS prefix, 100%  AND SCH.name NOT IN "
              "('INFORMATION_SCHEMA', 'sys') ");

    // A text that does not fit the parameters is reported like a failing query.
    writeFile(m.settingsDir() + "dbmssql.sql", "SELECT '%s' WHERE x LIKE 'a%'");
    // The single % in 'a%' is neither %s nor %%, so filling fails with a message starting "Format
    // '". That failure is logged like a server error, and the two rows from the first load, Sales
    // and dbo, remain.
    const db::Result<> error = m.dm->FillTree_DB_Native("MS SQL Server > Prod > ", "Sales", {true, true, false});
    ASSERT_FALSE(error.ok());
    EXPECT_TRUE(error.message().startsWith("Format '")) << error.message().toStdString();
    EXPECT_EQ(log.reports.size(), 1);
    EXPECT_EQ(m.count("FullName LIKE 'MS SQL Server > Prod > Sales%'"), 2) << "the old branch stays";

    // An empty file: the database loads through metadata.
    writeFile(m.settingsDir() + "dbmssql.sql", "");
    // An empty file sends the database through metadata requests instead of a catalogue query.
    // With no objects, the NO_SCHEMA Tables group counts ' (0)'.
    const int sent = int(server.executed.size());
    EXPECT_OK(m.dm->FillTree_DB_Native("MS SQL Server > Prod > ", "Sales", {true, true, false}));
    EXPECT_EQ(server.executed.size(), sent) << "no catalogue query";
    EXPECT_FALSE(server.requests.isEmpty());
    EXPECT_EQ(m.count("FullName = 'MS SQL Server > Prod > Sales > NO_SCHEMA > Tables' AND Info = ' (0)'"), 1);
}

TEST(NativeLoader, OracleDatabaseNodeAndPrefix)
{
    CatalogueServer server("Ora");
    // Prod names no database and Named names ORCL: the two cases of the Oracle database node.
    TreeModule m("[Prod]\nDriverID=Ora\nServer=orahost\n[Named]\nDriverID=Ora\nDatabase=ORCL\n");
    server.result = catalogueTable({{"SCOTT", 3, QVariant(), "Oracle > Prod > NO_DB_NAME > SCOTT"}});
    // Loading the whole connection puts Prod at level 1, expanded. Its database node has no
    // database name and is called NO_DB_NAME.
    EXPECT_OK(m.dm->FillTree_Conn("Oracle > ", "Prod", {true, true, true}));
    EXPECT_EQ(m.rows("Oracle > Prod"), (QStringList{"Oracle > Prod|1|1|1|1|", "Oracle > Prod > NO_DB_NAME|2|2|1|0|",
                                                   "Oracle > Prod > NO_DB_NAME > SCOTT|3|3|0|0|"}));
    const QString sent = server.executed.last();
    // The Oracle text has no @dbname variable and builds child paths by concatenation with ||.
    EXPECT_FALSE(sent.contains("@dbname", Qt::CaseInsensitive));
    EXPECT_TRUE(sent.contains("'Oracle > Prod > NO_DB_NAME > ' || T0.sch_name || ' > Tables > '"));

    server.result = catalogueTable({{"SCOTT", 3, QVariant(), "Oracle > Named > ORCL > SCOTT"}});
    // An empty database name makes the loader take Database from the definition, so the node is
    // ORCL and that database is opened.
    EXPECT_OK(m.dm->FillTree_DB_Native("Oracle > Named > ", "", {true, true, false}));
    EXPECT_EQ(m.rows("Oracle > Named").first(), "Oracle > Named > ORCL|2|2|1|0|");
    EXPECT_EQ(server.openedDatabases.last(), "ORCL") << "the definition's own database";
}

TEST(NativeLoader, ConnectionListsItsDatabases)
{
    CatalogueServer server("MSSQL");
    TreeModule m("[Prod]\nDriverID=MSSQL\n");
    db::FieldDefs f{db::FieldDef{"name"}};
    server.databases = std::make_shared<db::MemTable>(f);
    for (const char* name : {"Sales", "Big Data"}) {
        server.databases->beginRow();
        server.databases->addValue(name);
        server.databases->endRow();
    }
    // Each database answers with its own schema row.
    server.onExecute = [&](const QString& sql, db::ResultSink& sink) -> db::Result<> {
        if (!server.failWith.isEmpty())
            return db::Error::make(server.failWith);
        if (sql.startsWith("SELECT name FROM sys.databases")) {
            deliver(*server.databases, sink);
        } else {
            const QString db = sql.contains("Big Data") ? "Big Data" : "Sales";
            deliver(*catalogueTable({{"dbo", 3, "", QString("MS SQL Server > Prod > " + db + " > dbo")}}), sink);
        }
        return {};
    };
    EXPECT_OK(m.dm->FillTree_Conn("MS SQL Server > ", "Prod", {true, true, true}));
    // The listing asks only for databases with an id above 4.
    EXPECT_EQ(server.executed[0], "SELECT name FROM sys.databases WHERE database_id > 4;");
    // The listing runs with no database opened; each listed database is then opened in turn for
    // its own catalogue.
    EXPECT_EQ(server.openedDatabases, (QStringList{"", "Sales", "Big Data"}));
    // Both database nodes are visible and collapsed, each with its one schema.
    EXPECT_EQ(m.count("Type = 2 AND Visible AND NOT Expanded"), 2);
    EXPECT_EQ(m.count("Type = 3"), 2);
    EXPECT_EQ(m.count("FullName = 'MS SQL Server > Prod > Big Data'"), 1);

    // A database list that cannot be read ends the load with its error.
    server.failWith = "[ODBC] permission denied";
    // A failing listing returns its message unchanged, and the nodes of the earlier load remain.
    const db::Result<> failed = m.dm->FillTree_Conn("MS SQL Server > ", "Prod", {true, true, true});
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.message(), "[ODBC] permission denied");
    EXPECT_EQ(m.count("FullName = 'MS SQL Server > Prod > Big Data'"), 1) << "the store was rolled back";
}

} // namespace
