/*
 * Exercises the driver catalog and the TDM data module. The catalog tests cover the table of
 * driver kinds, the mapping between RDBMS names and driver ids, and the row-limited SELECT each
 * kind's dialect writes, including how names are quoted. The Module fixture writes Drivers.ini and
 * Connections.ini into an isolated settings directory, builds a TDM whose error callback collects
 * messages, and reads the Tree table through the internal query. The connection tests follow
 * definitions into tree rows, check how ReConnect and CreateConnection open connections or word
 * their failures, and confirm that the probe retry leaves parameters unchanged.
 */
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "datamodule/DriverCatalog.h"
#include "datamodule/TDM.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"

namespace {

TEST(DriverCatalog, NamesAndIds)
{
    ASSERT_EQ(AllDrivers().size(), 19);
    EXPECT_EQ(AllDrivers().front().id, "Ora");
    EXPECT_EQ(AllDrivers().back().name, "ODBC");
    // RDBMS names match in any case, and one or two pairs of brackets around a name are stripped.
    // An unknown id maps to an empty name.
    EXPECT_EQ(RDBMSNameToDriverID("ms sql server"), "MSSQL");
    EXPECT_EQ(RDBMSNameToDriverID("[MSSQL]"), "MSSQL");
    EXPECT_EQ(RDBMSNameToDriverID("[[Custom]]"), "Custom");
    EXPECT_EQ(DriverIDToRDBMSName("pg"), "PostgreSQL");
    EXPECT_EQ(DriverIDToRDBMSName("XYZ"), "");
}

TEST(DriverCatalog, LimitedSelectText)
{
    // Ids match in any case. A schema of NO_SCHEMA in any case, or an empty one, drops the prefix.
    // SQL Server and Access put TOP after SELECT, Firebird uses FIRST, Oracle adds a ROWNUM
    // condition and a semicolon, and PostgreSQL appends LIMIT.
    EXPECT_EQ(LimitedSelectText("mssql", "dbo", "t", 1000), "SELECT TOP 1000 * FROM dbo.t");
    EXPECT_EQ(LimitedSelectText("MSAcc", "NO_SCHEMA", "t", 5), "SELECT TOP 5 * FROM t");
    EXPECT_EQ(LimitedSelectText("FB", "no_schema", "T", 5), "SELECT FIRST 5 * FROM T");
    EXPECT_EQ(LimitedSelectText("Ora", "S", "T", 5), "SELECT * FROM S.T WHERE ROWNUM <= 5;");
    EXPECT_EQ(LimitedSelectText("PG", "s", "t", 5), "SELECT * FROM s.t LIMIT 5");
    EXPECT_EQ(LimitedSelectText("PG", "", "t", 5), "SELECT * FROM t LIMIT 5");
    // A name that is not plain is quoted as its kind quotes it, so that it cannot end the statement.
    EXPECT_EQ(LimitedSelectText("PG", "public", "t; DROP TABLE y; --", 5),
              "SELECT * FROM public.\"t; DROP TABLE y; --\" LIMIT 5");
    // Whether a name is quoted depends on the case the kind stores plain names in. MySQL keeps
    // MyTable bare. PostgreSQL quotes it because it folds to lower case, and Firebird quotes a
    // lower-case t because it folds to upper case. SQL Server brackets a name and doubles any
    // closing bracket inside it.
    EXPECT_EQ(LimitedSelectText("MySQL", "NO_SCHEMA", "MyTable", 5), "SELECT * FROM MyTable LIMIT 5");
    EXPECT_EQ(LimitedSelectText("PG", "public", "MyTable", 5), "SELECT * FROM public.\"MyTable\" LIMIT 5");
    EXPECT_EQ(LimitedSelectText("FB", "NO_SCHEMA", "t", 5), "SELECT FIRST 5 * FROM \"t\"");
    EXPECT_EQ(LimitedSelectText("MSSQL", "dbo", "a]b", 5), "SELECT TOP 5 * FROM dbo.[a]]b]");
    // A collection's first documents.
    EXPECT_EQ(LimitedSelectText("Mongo", "NO_SCHEMA", "my \"orders\"", 5),
              "db.getCollection(\"my \\\"orders\\\"\").find({}).limit(5)");
    // Kinds that reject a trailing LIMIT get their own dialect's row limit.
    const struct {
        const char* id;
        const char* sql;
    } own[] = {
        {"TData", "SELECT TOP 5 * FROM s.t"},
        {"IB", "SELECT * FROM S.T ROWS 5"},
        {"iblite", "SELECT * FROM S.T ROWS 5"},
        {"DB2", "SELECT * FROM S.T FETCH FIRST 5 ROWS ONLY"},
        {"Infx", "SELECT FIRST 5 * FROM s.t"},
        {"MySQL", "SELECT * FROM s.t LIMIT 5"},
        {"SQLite", "SELECT * FROM s.t LIMIT 5"},
    };
    for (const auto& c : own) {
        // Names in the case the kind stores plain names in.
        const bool upper = QString(c.sql).contains("S.T");
        EXPECT_EQ(LimitedSelectText(c.id, upper ? "S" : "s", upper ? "T" : "t", 5), QString::fromLatin1(c.sql)) << c.id;
    }
}

// A data module whose settings directory holds the given definition files.
struct Module {
    // The settings directory the INI files are written to. Members are destroyed in reverse order,
    // so dm goes before iso removes the directory.
    IsolatedSettings iso;
    // Collects every message the TDM reports through its error callback.
    QStringList errors;
    std::unique_ptr<TDM> dm;
    Module(const QByteArray& drivers, const QByteArray& connections)
    {
        writeFile(iso.settingsDir() + "Drivers.ini", drivers);
        writeFile(iso.settingsDir() + "Connections.ini", connections);
        // The callback captures this, so the Module must stay where it is while dm lives.
        dm = std::make_unique<TDM>(TDM::Environment{binDir(), [this](const QString& m) { errors << m; }});
        // After creation the tree already reflects the written definitions, which is what treeRows
        // reads back.
        EXPECT_TRUE(dm->DataModuleCreate());
    }
    // The rows down to the databases (the shipped store also holds the demo database's objects).
    QStringList treeRows()
    {
        db::Query& q = dm->fdqInt();
        (void)q.exec("SELECT FullName || '|' || Type || '|' || Level || '|' || Visible || '|' || Expanded "
               "FROM Tree WHERE Level <= 2 ORDER BY rowid");
        // The check is needed because splitting an empty text would give one empty row instead of
        // none.
        const QString rows = TDM::FieldValuesToList(q, "\n", true, "", 0);
        return rows.isEmpty() ? QStringList() : rows.split('\n');
    }
};

TEST(ConnectionRegistry, SyncAddsKindAndConnectionRowsOnce)
{
    // Sales uses Corp SQL, whose base MSSQL places it under MS SQL Server. The lower-case sqlite
    // of Local still finds the SQLite kind. Broken names an unknown driver and gets no row. Wh,
    // with CRLF line ends and blanks around PG, still lands under PostgreSQL. Each row reads
    // FullName|Type|Level|Visible|Expanded.
    Module m("[Corp SQL]\nBaseDriverID=MSSQL\n[NoBase]\nX=1\n[Late]\nBaseDriverID=PG\n",
             "[Sales]\nDriverID=Corp SQL\n[Local]\nDriverID=sqlite\nDatabase=a.db\n"
             "[Broken]\nDriverID=Nothing\n[Wh]\r\nDriverID= PG \r\n[Through]\nDriverID=NoBase\n");
    // The shipped store already holds the demo connection's rows (and so the SQLite kind).
    EXPECT_EQ(m.treeRows(), (QStringList{"SQLite|0|0|1|1", "SQLite > Demo|1|1|1|1",
                                         "SQLite > Demo > MAIN|2|2|1|0",
                                         "MS SQL Server|0|0|1|1", "MS SQL Server > Sales|1|1|1|1",
                                         "SQLite > Local|1|1|1|1",
                                         "PostgreSQL|0|0|1|1", "PostgreSQL > Wh|1|1|1|1",
                                         "PostgreSQL > Through|1|1|1|1"}))
        << "a driver definition without BaseDriverID takes the next one's (PG)";
    // A second sync over the same definitions must leave the count at 9.
    m.dm->SyncTreeWithDefinitions();
    EXPECT_EQ(m.treeRows().size(), 9) << "nothing is added twice";
}

TEST(ConnectionRegistry, ReConnectAndCreateConnectionOpenTheDemoDatabase)
{
    Module m("", "[Demo]\nDriverID=SQLite\nDatabase=SkarvoDemo.db\n[Gone]\nDriverID=SQLite\nDatabase=/no/such.db\n");
    // The demo file is copied into the settings directory, where the test expects the relative
    // name SkarvoDemo.db to be found.
    QFile::copy(binDir() + "/SkarvoDemo.db", m.iso.settingsDir() + "SkarvoDemo.db");
    // ReConnect opens the tree's external connection, and fdqExt then runs on it. The demo
    // database holds 1500 customers.
    EXPECT_OK(m.dm->ReConnect("SQLite", "Demo", "whatever"));
    ASSERT_TRUE(m.dm->fdcTreeExt());
    EXPECT_TRUE(m.dm->fdcTreeExt()->isOpen());
    ASSERT_OK(m.dm->fdqExt().exec("SELECT count(*) FROM customers"));
    EXPECT_EQ(m.dm->fdqExt().value(0).toInt(), 1500);

    // CreateConnection hands back a separate open connection rather than reusing fdcTreeExt.
    const db::Result<db::ConnectionPtr> c = m.dm->CreateConnection("SQLite", "Demo", "NO_DB_NAME");
    ASSERT_OK(c);
    EXPECT_TRUE(c.value()->isOpen());

    // The failure heading names the connection, followed by a newline and the driver's text in
    // brackets. The CreateConnection text also ends with CRLF and error code 1002.
    const db::Result<> failed = m.dm->ReConnect("SQLite", "Gone", "");
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.message().startsWith("Could not establish connection \"Gone\":\n[SQLite]")) << failed.message().toStdString();
    const db::Result<db::ConnectionPtr> gone = m.dm->CreateConnection("SQLite", "Gone", "");
    ASSERT_FALSE(gone.ok());
    EXPECT_TRUE(gone.message().startsWith("Could not establish connection \"Gone\":\n[SQLite]"))
        << gone.message().toStdString();
    EXPECT_TRUE(gone.message().endsWith("\r\n[Error Code: 1002]"));

    // An empty driver id with an unknown connection still fails under the same heading.
    EXPECT_TRUE(m.dm->ReConnect("", "Nobody", "").message().startsWith("Could not establish connection \"Nobody\":"));
}

TEST(ConnectionRegistry, ProbeRetryRestoresTheParameters)
{
    // Custom is an extra key. The test expects TryConnectUnexistingConnection to leave the whole
    // parameter set equal to before, after which OpenWithProbeRetry still opens the in-memory
    // database.
    auto c = db::DriverRegistry::create("SQLite", {{"Database", ":memory:"}, {"Custom", "1"}}).value();
    const db::ConnectionParams before = c->params();
    TDM::TryConnectUnexistingConnection(*c);
    EXPECT_EQ(c->params(), before);
    EXPECT_OK(TDM::OpenWithProbeRetry(*c));
}

} // namespace
