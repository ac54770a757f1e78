// What is special to the ODBC driver and the kinds reached through it (the shared scenarios are
// in conformance/).
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "OdbcTestServer.h"
#include "PgTestServer.h"
#include "SilentServer.h"
#include "db/ConnectionManager.h"
#include "db/DriverRegistry.h"
#include "db/MetaTables.h"
#include "db/Query.h"
#include "db/drivers/odbc/OdbcConnection.h"
#include "db/drivers/odbc/OdbcConnectionString.h"
#include "db/drivers/odbc/OdbcDialect.h"
#include "db/drivers/odbc/OdbcEnvironment.h"

namespace {

using Route = OdbcTestServer::Route;

// Converts to std::string so that gtest prints both texts when a comparison fails.
std::string str(const QString& s)
{
    return s.toStdString();
}

// The open result is only checked with EXPECT_OK. The connection is returned whether or not it
// opened.
db::ConnectionPtr openRoute(Route route)
{
    db::ConnectionPtr c = OdbcTestServer::connect(route);
    const db::Result<> e = c->open();
    EXPECT_OK(e);
    return c;
}

// Covers how set() writes values and how parse() reads user-written text.
TEST(OdbcConnectionString, ValuesAreBracedWhereNeededAndUserTextIsReadStrictly)
{
    db::OdbcConnectionString cs;
    cs.set("DRIVER", "PostgreSQL Unicode");
    cs.set("SERVER", "db.example");
    cs.set("PWD", "a;b}c");
    cs.set("UID", " padded ");
    // Matching the key ignores case. SERVER keeps its second place and takes the new value
    // "other".
    cs.set("server", "other"); // same key, any case: replaced in place
    cs.set("UID", "");         // empty: removed
    // Inside braces a closing brace is doubled: a;b}c becomes {a;b}}c}. The value with a space is
    // braced, while db.example and other are not. UID was added and then removed, so it does not
    // appear.
    EXPECT_EQ(str(cs.text()), "DRIVER={PostgreSQL Unicode};SERVER=other;PWD={a;b}}c};");
    // Masking changes only the PWD value and leaves every other pair as text() writes it.
    EXPECT_EQ(str(cs.maskedText()), "DRIVER={PostgreSQL Unicode};SERVER=other;PWD=***;");

    struct Case {
        const char* text;
        bool ok;
        QList<QPair<QString, QString>> pairs;
    };
    // Spaces around keys and values are trimmed (" B = two " gives B and two), empty segments from
    // ";;" are skipped, and "}}" inside braces reads as one "}". A key without "=", an empty key,
    // an unclosed brace and text after a closing brace each fail.
    const Case cases[] = {
        {"A=1;B = two ; C={x;y}}z};", true, {{"A", "1"}, {"B", "two"}, {"C", "x;y}z"}}},
        {";;ConnSettings={SET a TO 1; SET b TO 2}", true, {{"ConnSettings", "SET a TO 1; SET b TO 2"}}},
        {"", true, {}},
        {"Option", false, {}},
        {"=value", false, {}},
        {"A={open", false, {}},
        {"A={x}y;B=1", false, {}},
    };
    for (const Case& c : cases) {
        const db::Result<QList<QPair<QString, QString>>> pairs = db::OdbcConnectionString::parse(c.text);
        // Uses ASSERT, so a case whose success differs stops the test before value() or message()
        // is read from a result in the wrong state.
        ASSERT_EQ(pairs.ok(), c.ok) << c.text;
        // A failed parse must carry a message, because the failure is shown to the user.
        if (pairs.ok())
            EXPECT_EQ(pairs.value(), c.pairs) << c.text;
        else
            EXPECT_FALSE(pairs.message().isEmpty()) << c.text;
    }
}

// Each driver ID picks its own dialect, and the table below lists its SQL for each operation.
TEST(OdbcDialects, EachKindWritesItsOwnSql)
{
    // Temporary names append the time as yyMMddhhmmsszzz: 2024-02-29 13:14:15.016 gives
    // 240229131415016. MSSQL alone adds the "##" prefix.
    const QDateTime now(QDate(2024, 2, 29), QTime(13, 14, 15, 16));
    db::FieldDef text;
    text.type = db::FieldType::WideString;
    text.size = 30;
    db::FieldDef flag;
    flag.type = db::FieldType::Boolean;
    db::FieldDef amount;
    amount.type = db::FieldType::FMTBcd;
    amount.precision = 12;
    amount.scale = 3;
    db::FieldDef memo;
    memo.type = db::FieldType::WideMemo;
    struct Case {
        const char* id;
        const char* limited;
        const char* quoted;
        const char* temporary;
        const char* textType;
        const char* flagType;
        const char* amountType;
        const char* memoType;
        const char* stored;
        bool batches;
    };
    // Some rows are worth noting. DB2's text is VARCHAR(120), four times the 30 characters asked
    // for. ADS widens DECIMAL 12,3 to NUMERIC(14,3). Ora and DB2 store the plain lower-case name
    // conf_x upper-case. Only the bracket-quoting kinds double the "]".
    const Case cases[] = {
        {"MSSQL", "SELECT TOP 5 * FROM t", "[a]]b]", "##_skvo_240229131415016", "NVARCHAR(30)", "BIT",
         "DECIMAL(12,3)", "NVARCHAR(MAX)", "conf_x", true},
        {"Ora", "SELECT * FROM t WHERE ROWNUM <= 5", "\"a]b\"", "_skvo_240229131415016", "NVARCHAR2(30)",
         "NUMBER(1)", "NUMBER(12,3)", "NCLOB", "CONF_X", false},
        {"DB2", "SELECT * FROM t FETCH FIRST 5 ROWS ONLY", "\"a]b\"", "_skvo_240229131415016", "VARCHAR(120)",
         "SMALLINT", "DECIMAL(12,3)", "CLOB", "CONF_X", false},
        {"Infx", "SELECT FIRST 5 * FROM t", "\"a]b\"", "_skvo_240229131415016", "NVARCHAR(30)", "BOOLEAN",
         "DECIMAL(12,3)", "CLOB", "conf_x", false},
        {"MSAcc", "SELECT TOP 5 * FROM t", "[a]]b]", "_skvo_240229131415016", "VARCHAR(30)", "BIT",
         "DECIMAL(12,3)", "MEMO", "conf_x", false},
        {"TData", "SELECT TOP 5 * FROM t", "\"a]b\"", "_skvo_240229131415016", "VARCHAR(30) CHARACTER SET UNICODE",
         "BYTEINT", "DECIMAL(12,3)", "CLOB CHARACTER SET UNICODE", "conf_x", true},
        {"ASA", "SELECT TOP 5 * FROM t", "\"a]b\"", "_skvo_240229131415016", "NVARCHAR(30)", "BIT",
         "NUMERIC(12,3)", "LONG NVARCHAR", "conf_x", true},
        {"ADS", "SELECT TOP 5 * FROM t", "\"a]b\"", "_skvo_240229131415016", "NVARCHAR(30)", "LOGICAL",
         "NUMERIC(14,3)", "NMEMO", "conf_x", true},
        {"ODBC", "SELECT * FROM t LIMIT 5", "\"a]b\"", "_skvo_240229131415016", "VARCHAR(30)", "BOOLEAN",
         "NUMERIC(12,3)", "CLOB", "conf_x", true},
    };
    for (const Case& c : cases) {
        const auto d = db::OdbcDialect::forDriverId(c.id);
        EXPECT_EQ(str(d->limitedSelect("t", 5)), c.limited) << c.id;
        EXPECT_EQ(str(d->quoteIdentifier("a]b")), c.quoted) << c.id;
        EXPECT_EQ(str(d->temporaryTableName(now)), c.temporary) << c.id;
        EXPECT_EQ(str(d->columnType(text)), c.textType) << c.id;
        EXPECT_EQ(str(d->columnType(flag)), c.flagType) << c.id;
        EXPECT_EQ(str(d->columnType(amount)), c.amountType) << c.id;
        EXPECT_EQ(str(d->columnType(memo)), c.memoType) << c.id;
        EXPECT_EQ(str(d->storedName("conf_x")), c.stored) << c.id;
        // storedName folds only names that are entirely lower-case. "Mixed" comes back unchanged
        // for every kind, including the upper-casing ones.
        EXPECT_EQ(str(d->storedName("Mixed")), "Mixed") << c.id << ": only plain lower-case names fold";
        EXPECT_EQ(d->supportsMultipleStatements(), c.batches) << c.id;
    }
    // MSSQL string literals get the N prefix, and each single quote is doubled.
    EXPECT_EQ(str(db::OdbcDialect::forDriverId("MSSQL")->quoteString("it's")), "N'it''s'");
}

// addAddress writes the server part of the connection string, and its shape depends on both the
// kind and the driver's name.
TEST(OdbcDialects, KindsAddressTheirDriversTheirOwnWay)
{
    const db::ConnectionParams server{{"Server", "db.example"}, {"Port", "4000"}, {"Database", "sales"}};
    const db::ConnectionParams local{{"Database", "/data/sales.mdb"}};
    struct Case {
        const char* id;
        const char* driver;
        db::ConnectionParams params;
        const char* expected;
    };
    // The same MSSQL kind writes SERVER and PORT plus charset and TDS version for FreeTDS, but
    // "host,port" for Microsoft's driver. Ora joins server, port and database as
    // host:port/database, yet a lone Database is passed through as a TNS name.
    const Case cases[] = {
        {"MSSQL", "FreeTDS", server, "SERVER=db.example;PORT=4000;ClientCharset=UTF-8;TDS_Version=7.4;DATABASE=sales;"},
        {"MSSQL", "ODBC Driver 18 for SQL Server", server, "SERVER=db.example,4000;DATABASE=sales;"},
        {"Ora", "Oracle 21 ODBC driver", server, "DBQ=db.example:4000/sales;"},
        {"Ora", "Oracle 21 ODBC driver", {{"Database", "SALES_TNS"}}, "DBQ=SALES_TNS;"},
        {"DB2", "IBM DB2 ODBC DRIVER", server, "DATABASE=sales;HOSTNAME=db.example;PORT=4000;PROTOCOL=TCPIP;"},
        {"Infx", "IBM INFORMIX ODBC DRIVER", server,
         "HOST=db.example;SERVICE=4000;PROTOCOL=onsoctcp;DATABASE=sales;DELIMIDENT=y;"},
        {"MSAcc", "MDBTools", local, "DBQ=/data/sales.mdb;"},
        {"TData", "Teradata Database ODBC Driver 17.20", server, "DBCName=db.example;PortNumber=4000;Database=sales;"},
        {"ASA", "SQL Anywhere 17", server, "Host=db.example:4000;DatabaseName=sales;"},
        {"ADS", "Advantage StreamlineSQL ODBC", server, "DataDirectory=\\\\db.example:4000\\sales;"},
        {"ODBC", "PostgreSQL Unicode", server, "SERVER=db.example;PORT=4000;DATABASE=sales;"},
    };
    for (const Case& c : cases) {
        db::OdbcConnectionString cs;
        db::OdbcDialect::forDriverId(c.id)->addAddress(c.params, c.driver, cs);
        EXPECT_EQ(str(cs.text()), c.expected) << c.id << " with " << c.driver;
    }
}

TEST(OdbcDriver, KindsWithoutTheirVendorDriverSayWhichIsMissingAndHowToNameAnother)
{
    // Assumes the machine has FreeTDS but none of the vendor drivers in the list below.
    const QStringList installed = db::OdbcEnvironment::installedDrivers();
    ASSERT_TRUE(installed.contains("FreeTDS")) << "the Debian ODBC drivers are installed by scripts/setup";
    struct Case {
        const char* id;
        const char* product;
    };
    const Case missing[] = {{"Ora", "Oracle"},     {"DB2", "IBM DB2"},
                            {"Infx", "IBM Informix"}, {"TData", "Teradata"},
                            {"ASA", "SAP SQL Anywhere"}, {"ADS", "SAP Advantage DB Server"}};
    // Each kind must fail with DriverUnavailable. Its message names the product, the ODBCDriver
    // parameter and the installed drivers, of which FreeTDS is the one checked.
    for (const Case& c : missing) {
        auto conn = db::DriverRegistry::create(c.id, {{"Server", "db.example"}, {"Database", "x"}}).value();
        ASSERT_TRUE(conn) << c.id;
        const db::Result<> e = conn->open();
        EXPECT_EQ(e.error().layerCode, db::Error::DriverUnavailable) << c.id << ": " << str(e.message());
        EXPECT_TRUE(e.message().startsWith(QString("[ODBC] No ODBC driver for %1 is installed").arg(c.product)))
            << str(e.message());
        EXPECT_TRUE(e.message().contains("ODBCDriver")) << "says how to name another driver: " << str(e.message());
        EXPECT_TRUE(e.message().contains("FreeTDS")) << "lists what is installed: " << str(e.message());
    }

    // A driver or data source named in the definition that is not there; a malformed addition.
    struct Named {
        const char* id;
        db::ConnectionParams params;
        const char* expected;
    };
    // The cases are: a named driver that is absent, an undefined data source, a connection naming
    // neither, and an ODBCAdvanced value with an unclosed brace. Each must leave the connection
    // closed.
    const Named named[] = {
        {"MSSQL", {{"ODBCDriver", "ODBC Driver 18 for SQL Server"}},
         "[ODBC] The ODBC driver \"ODBC Driver 18 for SQL Server\" is not installed"},
        {"ODBC", {{"DataSource", "no_such_source"}}, "[ODBC] The ODBC data source \"no_such_source\" is not defined"},
        {"ODBC", {}, "[ODBC] The connection names no ODBC driver and no data source"},
        {"ODBC", {{"ODBCDriver", "SQLite3"}, {"ODBCAdvanced", "Database={/tmp/x"}},
         "[ODBC] The ODBCAdvanced parameter is malformed"},
    };
    for (const Named& n : named) {
        auto conn = db::DriverRegistry::create(n.id, n.params).value();
        const db::Result<> e = conn->open();
        EXPECT_TRUE(e.message().startsWith(n.expected)) << str(e.message());
        EXPECT_FALSE(conn->isOpen());
    }

    // The driver's name may come from a driver definition the connection derives from.
    QTemporaryDir dir;
    // The connection "Sales" uses the driver definition "Vendor MSSQL", which derives from MSSQL
    // and names its own ODBC driver. The error must quote that name, which shows it was inherited
    // through the definition.
    const QString drivers = dir.filePath("Drivers.ini"), connections = dir.filePath("Connections.ini");
    writeFile(drivers, "[Vendor MSSQL]\nBaseDriverID=MSSQL\nODBCDriver=Vendor SQL Server Driver 9\n");
    writeFile(connections, "[Sales]\nDriverID=Vendor MSSQL\nServer=db.example\nDatabase=sales\n");
    db::ConnectionManager manager;
    manager.setDriverDefFile(drivers);
    manager.setConnectionDefFile(connections);
    ASSERT_OK(manager.load());
    db::Result<> e;
    auto conn = manager.createConnection("Sales", {}).value();
    ASSERT_TRUE(conn) << str(e.message());
    e = conn->open();
    EXPECT_TRUE(e.message().contains("\"Vendor SQL Server Driver 9\" is not installed")) << str(e.message());
}

TEST(OdbcDriver, TheDriversDebianShipsServeTheirKindsAndSayWhyTheyFail)
{
    // SQL Server through FreeTDS, chosen without being named: nothing listens, or a server that
    // never answers.
    SilentServer silent;
    // closedPort() gives a port where nothing listens; the silent server's port accepts but, per
    // its comment, never answers. Both must fail through FreeTDS, which is picked because no
    // driver is named.
    for (const int port : {closedPort(), silent.port()}) {
        auto conn = db::DriverRegistry::create(
            "MSSQL", {{"Server", "127.0.0.1"}, {"Port", QString::number(port)}, {"User_Name", "sa"}, {"Password", "x"}}).value();
        conn->setLoginTimeout(2);
        QElapsedTimer timer;
        timer.start();
        const db::Result<> e = conn->open();
        // elapsed() counts milliseconds: 10 * 2000 = 20000 ms, ten times the 2 s login time-out,
        // so a hang fails while a slow but bounded wait passes.
        EXPECT_LT(timer.elapsed(), 10 * 2000) << "the login time-out ends the wait";
        EXPECT_TRUE(e.message().startsWith("[ODBC][FreeTDS]")) << str(e.message());
        EXPECT_FALSE(conn->isOpen());
    }

    // Access through MDBTools: a file that is not an Access database.
    QTemporaryDir dir;
    // writeFile returns the path, which becomes the Database of the Access connection.
    const QString file = writeFile(dir.filePath("not-access.mdb"), "plain text, not a database");
    auto access = db::DriverRegistry::create("MSAcc", {{"Database", file}}).value();
    const db::Result<> e = access->open();
    EXPECT_TRUE(e.message().startsWith("[ODBC]")) << str(e.message());
    EXPECT_FALSE(access->isOpen());
}

// The generic ODBC driver picks its family, and with it its dialect, from the server it reaches.
// The quoting and batching must match that server, not the ODBC defaults.
TEST(OdbcDriver, TheGenericDriverSpeaksTheDialectOfWhatItReaches)
{
    SKARVO_REQUIRE_ODBC(Route::MariaDB);
    struct Case {
        Route route;
        db::OdbcFamily family;
        const char* quoted;
        bool batches;
    };
    const Case cases[] = {
        {Route::PostgreSQL, db::OdbcFamily::PostgreSQL, "\"x\"", true},
        {Route::MariaDB, db::OdbcFamily::MySql, "`x`", true},
        {Route::Sqlite, db::OdbcFamily::Sqlite, "\"x\"", false},
    };
    for (const Case& c : cases) {
        auto conn = openRoute(c.route);
        // family() and dbmsName() are only on the concrete ODBC connection class.
        auto* odbc = static_cast<db::OdbcConnection*>(conn.get());
        EXPECT_EQ(odbc->family(), c.family) << str(odbc->dbmsName());
        EXPECT_EQ(str(conn->dialect().quoteIdentifier("x")), c.quoted);
        EXPECT_EQ(conn->dialect().supportsMultipleStatements(), c.batches) << str(odbc->dbmsName());
    }
    auto pg = openRoute(Route::PostgreSQL);
    // The PostgreSQL family writes a null-safe comparison with IS NOT DISTINCT FROM.
    EXPECT_EQ(str(pg->dialect().nullSafeEquals("a", "?")), "a IS NOT DISTINCT FROM ?");
}

TEST(OdbcDriver, NoticesOfEveryStatementBecomeMessages)
{
    SKARVO_REQUIRE_ODBC(Route::PostgreSQL);
    auto c = openRoute(Route::PostgreSQL);
    db::Query q(c.get());
    // Four statements run in one exec. The notices come from the first, third and fourth
    // statements.
    const db::Result<> e =
        q.exec("DO $$ BEGIN RAISE NOTICE 'first'; RAISE WARNING 'second'; END $$;\n"
               "SELECT 1 AS one;\n"
               "DO $$ BEGIN RAISE NOTICE 'third'; END $$;\n"
               "DROP TABLE IF EXISTS odbc_no_such_table");
    ASSERT_OK(e);
    // psqlODBC hands a statement's notices over with the result after it: all arrive, in order.
    EXPECT_EQ(q.messages(), (QStringList{"NOTICE: first", "WARNING: second", "NOTICE: third",
                                         "NOTICE: table \"odbc_no_such_table\" does not exist, skipping"}));
    // There is one result per statement, so the SELECT's single row is at index 1.
    ASSERT_EQ(q.results().size(), 4u);
    EXPECT_EQ(q.results()[1].table->value(0, 0).toInt(), 1);
}

TEST(OdbcDriver, LongValuesArriveWholeAndFixedSizeResultsComeInBlocks)
{
    SKARVO_REQUIRE_ODBC(Route::PostgreSQL);
    auto pg = openRoute(Route::PostgreSQL);
    db::Query q(pg.get());
    // psqlODBC announces 255 characters for a varchar without length, and less than a text holds.
    ASSERT_OK(q.exec("SELECT repeat('Grüße ', 20000)::varchar AS v, repeat('x', 70000) AS t, "
                        "decode(repeat('00ff', 150000), 'hex') AS b"));
    // The varchar value is 20000 × 6 = 120000 characters, far beyond the 255 announced. b is
    // 150000 pairs of 00 ff, or 300000 bytes.
    EXPECT_EQ(q.value(0).toString(), QString::fromUtf8("Grüße ").repeated(20000));
    EXPECT_EQ(q.value(1).toString().size(), 70000);
    EXPECT_EQ(q.value(2).toByteArray(), QByteArray("\x00\xff", 2).repeated(150000));

    // Numbers, dates and time stamps only: fetched in blocks of rows; NULLs in their places.
    ASSERT_OK(q.exec("SELECT g, CASE WHEN g % 7 = 0 THEN NULL ELSE g * 1.5::float8 END AS f, "
                        "date '2000-01-01' + g AS d, timestamp '2020-01-01 10:00:00.125' + g * interval '1 minute' AS ts, "
                        "g % 2 = 0 AS even FROM generate_series(1, 5000) g ORDER BY g"));
    const db::MemTable& m = *q.table();
    ASSERT_EQ(m.rowCount(), 5000);
    // Row 6 (g = 7) is the first NULL. Rows 1023 and 1024 lie on either side of a multiple of
    // 1024, and row 4999 is the last.
    for (int row : {0, 6, 1023, 1024, 4999}) {
        const int g = row + 1;
        EXPECT_EQ(m.value(row, 0).toInt(), g);
        EXPECT_EQ(m.isNull(row, 1), g % 7 == 0) << g;
        if (g % 7)
            EXPECT_EQ(m.value(row, 1).toDouble(), g * 1.5);
        EXPECT_EQ(m.value(row, 2).toDate(), QDate(2000, 1, 1).addDays(g));
        // Values are compared as UTC. Row 0 (g = 1) must give 2020-01-01 10:01:00.125.
        EXPECT_EQ(m.value(row, 3).toDateTime(),
                  QDateTime(QDate(2020, 1, 1), QTime(10, 0, 0, 125), Qt::UTC).addSecs(60 * g));
        EXPECT_EQ(m.value(row, 4).toBool(), g % 2 == 0);
    }

    // SQLite's driver announces 255 bytes for every blob and the declared length for text.
    SKARVO_REQUIRE_ODBC(Route::Sqlite);
    auto lite = openRoute(Route::Sqlite);
    db::Query l(lite.get());
    ASSERT_OK(l.exec("CREATE TABLE long_values (s VARCHAR(5), b BLOB)"));
    db::Query ins(lite.get());
    ins.setSql("INSERT INTO long_values VALUES (?, ?)");
    // 3000 characters go into a VARCHAR(5). SQLite keeps the whole value, so the read must not
    // stop at the declared length. The 5000-byte blob exceeds the 255 announced.
    ins.setParams({QString(3000, QChar(0x00e9)), QByteArray(5000, '\x7f')});
    ASSERT_OK(ins.exec());
    ASSERT_OK(l.exec("SELECT s, b FROM long_values"));
    EXPECT_EQ(l.value(0).toString(), QString(3000, QChar(0x00e9)));
    EXPECT_EQ(l.value(1).toByteArray(), QByteArray(5000, '\x7f'));
}

// psqlODBC and MariaDB's driver fetch text in blocks: a value longer than its buffer is read
// again whole, wherever it falls in a block, and the rows around it stay as they are.
TEST(OdbcDriver, TextFetchedInBlocksArrivesWhole)
{
    // t is NULL at every fifth g and otherwise holds g % 300 characters é. u reaches 5000 at
    // multiples of 97, and b reaches 3000 bytes at multiples of 89. The long values are spread at
    // uneven distances among short ones, and v always fits its 12.
    const QString pgSql =
        "SELECT g, CASE WHEN g % 5 = 0 THEN NULL ELSE repeat('\u00e9', g % 300) END AS t, "
        "repeat('x', CASE WHEN g % 97 = 0 THEN 5000 ELSE g % 260 END) AS u, ('v' || g)::varchar(12) AS v, "
        "decode(repeat('ab', CASE WHEN g % 89 = 0 THEN 3000 ELSE g % 40 END), 'hex') AS b "
        "FROM generate_series(1, 3000) g ORDER BY g";
    // seq_1_to_3000 is MariaDB's sequence table of 1 to 3000. The query must give the same values
    // as the PostgreSQL one.
    const QString mySql =
        "SELECT seq AS g, IF(seq % 5 = 0, NULL, REPEAT('\u00e9', seq % 300)) AS t, "
        "REPEAT('x', IF(seq % 97 = 0, 5000, seq % 260)) AS u, CAST(CONCAT('v', seq) AS CHAR(12)) AS v, "
        "UNHEX(REPEAT('ab', IF(seq % 89 = 0, 3000, seq % 40))) AS b FROM seq_1_to_3000 ORDER BY seq";
    for (Route route : {Route::PostgreSQL, Route::MariaDB}) {
        // GTEST_SKIP returns from the whole test, so MariaDB goes unchecked when the PostgreSQL
        // route is missing.
        SKARVO_REQUIRE_ODBC(route);
        auto c = openRoute(route);
        db::Query q(c.get());
        ASSERT_OK(q.exec(route == Route::PostgreSQL ? pgSql : mySql));
        const db::MemTable& m = *q.table();
        ASSERT_EQ(m.rowCount(), 3000);
        // Every wrong row is counted, but only the first three are reported, so one fault does not
        // flood the output.
        int wrong = 0;
        for (int row = 0; row < 3000; ++row) {
            const int g = row + 1;
            const bool ok = m.value(row, 0).toInt() == g &&
                            (g % 5 == 0 ? m.isNull(row, 1) : m.value(row, 1).toString() == QString(g % 300, QChar(0xe9))) &&
                            m.value(row, 2).toString() == QString(g % 97 == 0 ? 5000 : g % 260, 'x') &&
                            m.value(row, 3).toString() == "v" + QString::number(g) &&
                            m.value(row, 4).toByteArray() == QByteArray(g % 89 == 0 ? 3000 : g % 40, '\xab');
            if (!ok && ++wrong <= 3)
                ADD_FAILURE() << "row " << g << ": " << str(m.value(row, 1).toString().left(20)) << " / "
                              << m.value(row, 2).toString().size();
        }
        EXPECT_EQ(wrong, 0);
        // A value read again must not leave a driver warning behind.
        EXPECT_EQ(q.messages(), QStringList{}) << "values read again are no truncation warnings";
    }
}

TEST(OdbcDriver, TransactionsCommitAndRollBack)
{
    SKARVO_REQUIRE_ODBC(Route::MariaDB);
    auto c = openRoute(Route::MariaDB);
    db::Query q(c.get());
    // The table uses InnoDB so that rollback really undoes the insert.
    ASSERT_OK(q.exec("DROP TABLE IF EXISTS odbc_tx; CREATE TABLE odbc_tx (i INT) ENGINE=InnoDB"));
    ASSERT_OK(c->startTransaction());
    EXPECT_TRUE(c->inTransaction());
    // A second start fails while one transaction is open.
    EXPECT_FALSE(c->startTransaction().ok()) << "one transaction at a time";
    ASSERT_OK(q.exec("INSERT INTO odbc_tx VALUES (1)"));
    ASSERT_OK(c->rollback());
    ASSERT_OK(c->startTransaction());
    ASSERT_OK(q.exec("INSERT INTO odbc_tx VALUES (2)"));
    ASSERT_OK(c->commit());
    EXPECT_FALSE(c->inTransaction());
    ASSERT_OK(q.exec("INSERT INTO odbc_tx VALUES (3)")); // back to autocommit
    // A second connection sees only what was kept: 1 was rolled back, 2 committed and 3
    // autocommitted, so the list is "2,3".
    auto other = openRoute(Route::MariaDB);
    db::Query check(other.get());
    ASSERT_OK(check.exec("SELECT GROUP_CONCAT(i ORDER BY i) FROM odbc_tx"));
    EXPECT_EQ(check.value(0).toString(), "2,3");
}

TEST(OdbcDriver, RoutinesSequencesAndMissingObjectsInTheCatalog)
{
    SKARVO_REQUIRE_ODBC(Route::PostgreSQL);
    auto c = openRoute(Route::PostgreSQL);
    db::Query q(c.get());
    ASSERT_OK(q.exec("CREATE OR REPLACE FUNCTION odbc_f(a integer, OUT b text) AS $$ SELECT a::text $$ "
                        "LANGUAGE sql; DROP SEQUENCE IF EXISTS odbc_seq; CREATE SEQUENCE odbc_seq"));
    // Every request is limited to this process's PostgreSQL schema. Through ConnSettings, that
    // schema is also first in the search path of these connections.
    auto meta = [&](db::MetaKind kind, const QString& object) {
        db::MetaRequest r;
        r.kind = kind;
        r.schema = PgTestServer::schema();
        r.object = object;
        return c->metadata(r);
    };
    const db::Result<db::MemTablePtr> procsRead = meta(db::MetaKind::Procedures, {});
    ASSERT_OK(procsRead);
    const db::MemTablePtr& procs = procsRead.value();
    bool found = false;
    for (int r = 0; r < procs->rowCount(); ++r)
        found = found || procs->value(r, procs->fieldIndex("PROC_NAME")).toString() == "odbc_f";
    EXPECT_TRUE(found);

    const db::Result<db::MemTablePtr> argsRead = meta(db::MetaKind::ProcArgs, "odbc_f");
    ASSERT_OK(argsRead);
    const db::MemTablePtr& args = argsRead.value();
    QMap<QString, int> directions;
    // Maps each parameter name to its direction code. The function's OUT b must be reported as
    // Output, not as a result column.
    for (int r = 0; r < args->rowCount(); ++r)
        directions[args->value(r, args->fieldIndex("PARAM_NAME")).toString()] =
            args->value(r, args->fieldIndex("PARAM_TYPE")).toInt();
    EXPECT_EQ(directions.value("a"), int(db::ParamDirection::Input));
    EXPECT_EQ(directions.value("b"), int(db::ParamDirection::Output));

    const db::Result<db::MemTablePtr> sequencesRead = meta(db::MetaKind::Generators, {});
    ASSERT_OK(sequencesRead);
    const db::MemTablePtr& sequences = sequencesRead.value();
    // Other tests of this process may have left sequences in the schema.
    int named = 0;
    for (int r = 0; r < sequences->rowCount(); ++r)
        named += sequences->value(r, sequences->fieldIndex("GENERATOR_NAME")).toString() == "odbc_seq";
    EXPECT_EQ(named, 1);

    // For these kinds a missing object must be an ObjectNotFound error with the ODBC prefix, not
    // an empty table.
    for (db::MetaKind kind : {db::MetaKind::ProcArgs, db::MetaKind::Indexes, db::MetaKind::ForeignKeys}) {
        const db::Result<db::MemTablePtr> e = meta(kind, "odbc_no_such_object");
        ASSERT_FALSE(e.ok());
        EXPECT_EQ(e.error().layerCode, db::Error::ObjectNotFound) << str(e.message());
        EXPECT_TRUE(e.message().startsWith("[ODBC] ")) << str(e.message());
    }
}

} // namespace
