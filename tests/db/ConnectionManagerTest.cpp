/*
 * Checks how ConnectionManager reads a driver definition file and a connection definition file,
 * resolves a connection's driver through a driver definition's BaseDriverID, merges driver
 * settings into connection parameters and reports unknown names, and how DriverRegistry covers its
 * catalogue. The Files fixture writes both ini files into a temporary directory, points the
 * manager at them and calls load(), so each test starts from a loaded manager. The static
 * databaseOverride() rule is checked on its own, without files. The SQLite test then joins the
 * two, feeding an override into createConnection() and opening the result.
 */
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "db/ConnectionManager.h"
#include "db/DriverRegistry.h"

namespace {

// Each test builds one of these, so every test gets fresh files in a directory of its own.
struct Files {
    // Declared before manager, so manager is destroyed first and the directory with its files goes
    // last.
    QTemporaryDir dir;
    db::ConnectionManager manager;
    Files(const QByteArray& drivers, const QByteArray& connections)
    {
        // Both file paths are set before load(), which reads them.
        manager.setDriverDefFile(writeFile(dir.filePath("Drivers.ini"), drivers));
        manager.setConnectionDefFile(writeFile(dir.filePath("Connections.ini"), connections));
        EXPECT_OK(manager.load());
    }
};

TEST(ConnectionManager, DefinitionsKeepFileOrderAndResolveTheirBaseDriver)
{
    // A driver definition "My MSSQL" that names MSSQL as its base, in a file with CRLF line ends
    // and extra leading bytes. The connection file holds sections out of alphabetical order, a
    // line without '=', a DriverID naming no defined driver, and a section with no DriverID.
    Files f("\xEF\xBB\xBF[My MSSQL]\r\nBaseDriverID=MSSQL\r\nODBCDriver=FreeTDS\r\n",
            "[Zeta]\nDriverID=PG\nServer=h\nApplicationName=x\n[alpha]\nDriverID=My MSSQL\n"
            "noequals\n[Beta]\nDriverID=XYZ\n[Gamma]\nServer=s\n");
    const auto& defs = f.manager.connectionDefinitions();
    // Four sections in, four definitions out; the line "noequals" is skipped rather than rejected.
    ASSERT_EQ(defs.size(), 4);
    // Zeta stays ahead of alpha, so the list keeps file order and is not sorted.
    EXPECT_EQ(defs[0].name, "Zeta");
    EXPECT_EQ(defs[1].name, "alpha");
    // Lookups by name ignore case: "zeta" finds Zeta and "ALPHA" finds alpha.
    EXPECT_EQ(f.manager.baseDriverOfConnection("zeta"), "PG");
    // alpha names the driver definition "My MSSQL", whose BaseDriverID gives MSSQL.
    EXPECT_EQ(f.manager.baseDriverOfConnection("ALPHA"), "MSSQL");
    // XYZ is not a driver definition, so the id is returned as it stands.
    EXPECT_EQ(f.manager.baseDriverOfConnection("Beta"), "XYZ");
    // No DriverID and an unknown name both give an empty base driver, not an error.
    EXPECT_EQ(f.manager.baseDriverOfConnection("Gamma"), "");
    EXPECT_EQ(f.manager.baseDriverOfConnection("none"), "");

    // Driver settings reach the connection; unknown keys pass through untouched.
    const auto params = f.manager.connectionParams("alpha", {{"Database", "Sales"}});
    ASSERT_TRUE(params);
    EXPECT_EQ(params->value("ODBCDriver"), "FreeTDS");
    EXPECT_EQ(params->value("Database"), "Sales");
    // BaseDriverID only links the two definitions and is not passed on as a connection setting.
    EXPECT_FALSE(params->contains("BaseDriverID"));
    EXPECT_EQ(f.manager.connectionParams("Zeta")->value("ApplicationName"), "x");
}

TEST(ConnectionManager, UnknownDefinitionsAndDriversGiveClearErrors)
{
    Files f("", "[Beta]\nDriverID=XYZ\n[Gamma]\nServer=s\n");
    const struct {
        const char* name;
        const char* message;
    } cases[] = {{"Nope", "\"Nope\" is not found"}, {"Beta", "unknown driver \"XYZ\""}, {"Gamma", "names no driver"}};
    for (const auto& c : cases) {
        const db::Result<db::ConnectionPtr> created = f.manager.createConnection(c.name);
        ASSERT_FALSE(created.ok()) << c.name;
        EXPECT_TRUE(created.message().contains(c.message)) << created.message().toStdString();
    }
}

TEST(ConnectionManager, ReadingChangesNothingOnDisk)
{
    // Two [A] sections with a comment line between them; the second section adds a relative
    // Database.
    const QByteArray conns = "[A]\r\nDriverID=SQLite\r\n;comment\r\n[A]\r\nDatabase=x.db\r\n";
    Files f("", conns);
    EXPECT_OK(f.manager.load());
    // load() reads the file and leaves its bytes untouched, CRLF and comment included.
    EXPECT_EQ(readFile(f.manager.connectionDefFile()), conns);
    EXPECT_EQ(f.manager.connectionDefinitions().size(), 1) << "duplicate sections merge";
    // A relative Database is resolved against the directory of the definition file.
    EXPECT_EQ(f.manager.connectionParams("A")->value("Database"),
              QFileInfo(f.manager.connectionDefFile()).absoluteDir().filePath("x.db"));
}

TEST(ConnectionManager, TheDatabaseRule)
{
    using CM = db::ConnectionManager;
    EXPECT_EQ(CM::databaseOverride("PG", "shop").value("Database"), "shop");
    EXPECT_FALSE(CM::databaseOverride("PG", "").contains("Database"));
    // NO_DB_NAME counts as "no database", the same as an empty name.
    EXPECT_FALSE(CM::databaseOverride("PG", "NO_DB_NAME").contains("Database"));
    EXPECT_EQ(CM::databaseOverride("PG", "no_db_name").value("Database"), "no_db_name")
        << "the placeholder compares case-sensitively";
    // SQLite definitions keep their own Database; an override never replaces it.
    EXPECT_FALSE(CM::databaseOverride("sqlite", "other.db").contains("Database"));
}

TEST(ConnectionManager, SqliteDefinitionsOpenTheirOwnFile)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("demo.db"), "");
    Files f("", "[Demo]\nDriverID=SQLite\nDatabase=demo.db\n");
    db::Result<> e;
    db::ConnectionPtr c = f.manager.createConnection(
        "Demo", db::ConnectionManager::databaseOverride("SQLite", "ignored.db")).value();
    ASSERT_TRUE(c) << e.message().toStdString();
    // Creates demo.db beside the definition file, which is where the definition's relative
    // Database points, so open() finds it there and not the ignored.db of the override.
    writeFile(QFileInfo(f.manager.connectionDefFile()).absoluteDir().filePath("demo.db"), "");
    EXPECT_OK(c->open()) << "opens the definition's file next to the definition file";
}

TEST(DriverRegistry, EveryCatalogueIdOpensOrSaysWhyNot)
{
    const QStringList ids = db::DriverRegistry::catalogueIds();
    // The catalogue holds exactly 19 ids; adding or removing a driver kind changes this count.
    ASSERT_EQ(ids.size(), 19);
    for (const QString& id : ids) {
        // Ids are given in lower case to show that create() matches them without regard to case.
        db::Result<db::ConnectionPtr> c = db::DriverRegistry::create(id.toLower(), {{"Database", ":memory:"}});
        ASSERT_OK(c) << id.toStdString();
        // driverId() gives back the catalogue's spelling, not the lower-case one passed in.
        EXPECT_EQ(c.value()->driverId(), id);
        // A kind that can be created but is not available here fails on open(), and its message
        // names the kind.
        if (!db::DriverRegistry::availableIds().contains(id)) {
            const db::Result<> oe = c.value()->open();
            ASSERT_FALSE(oe.ok()) << id.toStdString();
            EXPECT_TRUE(oe.message().contains(id)) << oe.message().toStdString();
        }
    }
    const db::Result<db::ConnectionPtr> unknown = db::DriverRegistry::create("NoSuch", {});
    ASSERT_FALSE(unknown.ok());
    EXPECT_TRUE(unknown.message().contains("NoSuch"));
}

} // namespace
