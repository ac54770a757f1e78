// The metadata loaders on SQLite and on a stand-in driver that answers every metadata kind.
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "TreeFixture.h"
#include "datamodule/DriverCatalog.h"
#include "datamodule/ErrorText.h"
#include "datamodule/TreeMetaReader.h"
#include "db/DriverRegistry.h"
#include "db/MetaTables.h"
#include "db/Query.h"

namespace {

// A user SQLite database with keys, an index, a view and a table name with a blank.
QString makeShopDb(const QString& path)
{
    // OpenMode CreateUTF8 creates the file; the result is taken unchecked.
    auto c = db::DriverRegistry::create("SQLite", {{"Database", path}, {"OpenMode", "CreateUTF8"}}).value();
    EXPECT_OK(c->open());
    db::Query q(c.get());
    // One script covers the cases the tree must show: a blank in "Order Details" with a composite
    // key, "50%2 off" with LIKE wildcards in its name, and varchar(2147483647), which appears as
    // varchar(MAX).
    const db::Result<> e = q.exec(
        "CREATE TABLE customers (id INTEGER PRIMARY KEY, name varchar(50) NOT NULL, "
        "  balance numeric(10,2), notes TEXT);"
        "CREATE TABLE orders (id INTEGER PRIMARY KEY, "
        "  customer_id INT NOT NULL REFERENCES customers (id) ON DELETE CASCADE);"
        "CREATE INDEX orders_customer ON orders (customer_id);"
        "CREATE TABLE \"Order Details\" (order_id INT NOT NULL REFERENCES orders (id), line INT NOT NULL, "
        "  memo varchar(2147483647), PRIMARY KEY (order_id, line));"
        "CREATE VIEW big_orders AS SELECT id FROM orders WHERE id > 100;"
        "CREATE TABLE \"50%2 off\" (id INT REFERENCES customers (id));");
    EXPECT_OK(e);
    // Closed so the tree module opens the file through its own connection.
    c->close();
    return path;
}

TEST(MetadataLoader, SqliteConnectionLoadsMainWithoutSchemas)
{
    TreeModule m("[Shop]\nDriverID=SQLite\nDatabase=shop.db\n");
    makeShopDb(m.settingsDir() + "shop.db");
    EXPECT_OK(m.dm->FillTree_Conn("SQLite > ", "Shop", {true, true, true}));
    // SQLite has no schemas, so the catalogue MAIN gets a single NO_SCHEMA node.
    const QString s = "SQLite > Shop > MAIN > NO_SCHEMA";
    // The connection row is visible and expanded, the database row visible only, everything deeper
    // hidden. Categories carry " (n)" counts except Keys. Tables counts four tables; the view sits
    // under Views.
    EXPECT_EQ(m.rows("SQLite > Shop"), (QStringList{
        "SQLite > Shop|1|1|1|1|",
        "SQLite > Shop > MAIN|2|2|1|0|",
        s + "|3|3|0|0|",
        s + " > Generators / Sequences|-1|4|0|0| (0)",
        s + " > Procedures / Functions|-1|4|0|0| (0)",
        s + " > Tables|-1|4|0|0| (4)",
        s + " > Tables > 50%2 off|4|5|0|0|",
        s + " > Tables > 50%2 off > Columns|-1|6|0|0| (1)",
        s + " > Tables > 50%2 off > Columns > id|9|7|0|0| (INT, null)",
        s + " > Tables > 50%2 off > Indexes|-1|6|0|0| (0)",
        s + " > Tables > 50%2 off > Keys|-1|6|0|0|",
        s + " > Tables > 50%2 off > Keys > FK_50%2 off_1 (customers, DEL: None, UPD: None)|9|7|0|0|",
        s + " > Tables > Order Details|4|5|0|0|",
        s + " > Tables > Order Details > Columns|-1|6|0|0| (3)",
        s + " > Tables > Order Details > Columns > line|9|7|0|0| (INT, not null)",
        s + " > Tables > Order Details > Columns > memo|9|7|0|0| (varchar(MAX), null)",
        s + " > Tables > Order Details > Columns > order_id|9|7|0|0| (INT, not null)",
        s + " > Tables > Order Details > Indexes|-1|6|0|0| (1)",
        s + " > Tables > Order Details > Indexes > sqlite_autoindex_Order Details_1|9|7|0|0| (PrimaryKey)",
        s + " > Tables > Order Details > Keys|-1|6|0|0|",
        s + " > Tables > Order Details > Keys > FK_Order Details_1 (orders, DEL: None, UPD: None)|9|7|0|0|",
        s + " > Tables > Order Details > Keys > sqlite_autoindex_Order Details_1 (PrimaryKey)|9|7|0|0|",
        s + " > Tables > customers|4|5|0|0|",
        s + " > Tables > customers > Columns|-1|6|0|0| (4)",
        s + " > Tables > customers > Columns > balance|9|7|0|0| (numeric(10,2), null)",
        s + " > Tables > customers > Columns > id|9|7|0|0| (INTEGER, not null)",
        s + " > Tables > customers > Columns > name|9|7|0|0| (varchar(50), not null)",
        s + " > Tables > customers > Columns > notes|9|7|0|0| (TEXT, null)",
        s + " > Tables > customers > Indexes|-1|6|0|0| (1)",
        s + " > Tables > customers > Indexes > PK_customers|9|7|0|0| (PrimaryKey)",
        s + " > Tables > customers > Keys|-1|6|0|0|",
        s + " > Tables > customers > Keys > PK_customers (PrimaryKey)|9|7|0|0|",
        s + " > Tables > orders|4|5|0|0|",
        s + " > Tables > orders > Columns|-1|6|0|0| (2)",
        s + " > Tables > orders > Columns > customer_id|9|7|0|0| (INT, not null)",
        s + " > Tables > orders > Columns > id|9|7|0|0| (INTEGER, not null)",
        s + " > Tables > orders > Indexes|-1|6|0|0| (2)",
        s + " > Tables > orders > Indexes > PK_orders|9|7|0|0| (PrimaryKey)",
        s + " > Tables > orders > Indexes > orders_customer|9|7|0|0| (NonUnique)",
        s + " > Tables > orders > Keys|-1|6|0|0|",
        s + " > Tables > orders > Keys > FK_orders_1 (customers, DEL: Cascade, UPD: None)|9|7|0|0|",
        s + " > Tables > orders > Keys > PK_orders (PrimaryKey)|9|7|0|0|",
        s + " > Views|-1|4|0|0| (1)",
        s + " > Views > big_orders|4|5|0|0|",
        s + " > Views > big_orders > Columns|-1|6|0|0| (1)",
        s + " > Views > big_orders > Columns > id|9|7|0|0| (INTEGER, null)",
        s + " > Views > big_orders > Indexes|-1|6|0|0| (0)",
        s + " > Views > big_orders > Keys|-1|6|0|0|",
    }));

    // A reload replaces the branch instead of adding to it; a database reload keeps its node.
    EXPECT_OK(m.dm->FillTree_Conn("SQLite > ", "Shop", {true, true, true}));
    // 48 is exactly the number of rows listed above, so the second load did not duplicate
    // anything.
    EXPECT_EQ(m.count("FullName LIKE 'SQLite > Shop%'"), 48);
    EXPECT_OK(m.dm->FillTree_DB("SQLite > Shop > ", "MAIN", {true, true, false}));
    // Reloading only MAIN leaves the same 48 rows, so the database node is kept and its branch
    // replaced.
    EXPECT_EQ(m.count("FullName LIKE 'SQLite > Shop%'"), 48);
}

TEST(MetadataLoader, EmptySchemaStillHasItsCategories)
{
    // CreateUTF8 lets the load create an empty file.
    TreeModule m("[Empty]\nDriverID=SQLite\nDatabase=empty.db\nOpenMode=CreateUTF8\n");
    EXPECT_OK(m.dm->FillTree_Conn("SQLite > ", "Empty", {false, true, true}));
    EXPECT_EQ(m.rows("SQLite > Empty > MAIN > NO_SCHEMA > Tables"),
              QStringList{"SQLite > Empty > MAIN > NO_SCHEMA > Tables|-1|4|0|0| (0)"});
    // Only the four schema categories have Type -1; with no objects there are no Columns, Indexes
    // or Keys rows.
    EXPECT_EQ(m.count("Type = -1"), 4);
}

TEST(MetadataLoader, ConnectionErrorsAndLoadToTree)
{
    // Gone points to a directory that does not exist, Hidden is excluded from loading, and Other
    // belongs to a different kind.
    TreeModule m("[Gone]\nDriverID=SQLite\nDatabase=/no/such/dir/x.db\n"
                 "[Hidden]\nDriverID=SQLite\nDatabase=/no/such/dir/y.db\nLoadToTree=0\n"
                 "[Other]\nDriverID=PG\n");
    // A connection that cannot be opened keeps its node and returns the connection error.
    const db::Result<> error = m.dm->FillTree_Conn("SQLite > ", "Gone", {true, true, true});
    ASSERT_FALSE(error.ok());
    EXPECT_TRUE(error.message().startsWith("Could not establish connection \"Gone\":")) << error.message().toStdString();
    EXPECT_EQ(m.rows("SQLite > Gone"), QStringList{"SQLite > Gone|1|1|1|1|"});

    // "LoadToTree" 0: a refresh writes nothing at all (the connection is not even opened).
    m.dm->AppendRecordToTree({"Hidden", "SQLite > Hidden", true, 1, 1, true, "kept"});
    EXPECT_OK(m.dm->FillTree_Conn("SQLite > ", "Hidden", {true, true, true}));
    EXPECT_EQ(m.rows("SQLite > Hidden"), QStringList{"SQLite > Hidden|1|1|1|1|kept"});

    // Reloading the DBMS kind: every connection of that kind, errors joined; the node of a
    // connection that is not loaded comes back without its databases.
    const db::Result<> all = m.dm->FillTree_BaseDriver("SQLite", {true, true, true});
    ASSERT_FALSE(all.ok());
    EXPECT_TRUE(all.message().startsWith("Could not establish connection \"Gone\":")) << all.message().toStdString();
    // Only one connection error, so Hidden was not opened.
    EXPECT_EQ(all.message().count("Could not establish"), 1);
    // Hidden's Info is empty now, so the kind reload rewrote its node without databases; the kind
    // node itself is Type 0, level 0.
    EXPECT_EQ(m.rows("SQLite"), (QStringList{"SQLite|0|0|1|1|", "SQLite > Gone|1|1|1|1|",
                                             "SQLite > Hidden|1|1|1|1|"}));
    // The tree started empty, so any PostgreSQL row would have come from this reload.
    EXPECT_EQ(m.count("FullName LIKE 'PostgreSQL%'"), 0) << "other kinds are not touched";
}

TEST(MetadataLoader, LoadingEveryKindWritesNoRowTwice)
{
    TreeModule m("[A]\nDriverID=SQLite\nDatabase=a.db\nOpenMode=CreateUTF8\n"
                 "[B]\nDriverID=SQLite\nDatabase=b.db\nOpenMode=CreateUTF8\n");
    // An empty kind loads every kind.
    EXPECT_OK(m.dm->FillTree_BaseDriver("", {true, true, true}));
    const int rows = m.count("1");
    EXPECT_OK(m.dm->FillTree_BaseDriver("", {true, true, true}));
    EXPECT_EQ(m.count("1"), rows);
    // Two connections share the SQLite kind node, yet it is written once.
    EXPECT_EQ(m.count("FullName = 'SQLite'"), 1);
}

TEST(MetadataLoader, QuotedNameIsTriedUnquotedOnce)
{
    TreeModule m("[Shop]\nDriverID=SQLite\nDatabase=shop.db\n");
    makeShopDb(m.settingsDir() + "shop.db");
    // The metadata reader works on the connection this opens.
    ASSERT_OK(m.dm->ReConnect("SQLite", "Shop", ""));
    TreeMetaReader& meta = m.dm->TreeMeta();
    // The quoted name still finds the three columns of "Order Details".
    EXPECT_OK(meta.ConnectToMetaData(db::MetaKind::TableFields, "\"Order Details\"", ""));
    ASSERT_TRUE(meta.fdMIQ());
    EXPECT_EQ(meta.fdMIQ()->rowCount(), 3);
    // A doubled quote inside quotes: the error names No"pe, which shows the name was unquoted
    // before the lookup.
    const db::Result<> missing = meta.ConnectToMetaData(db::MetaKind::TableFields, "\"No\"\"pe\"", "");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.message(), "[SQLite] Object \"No\"pe\" is not found") << "the unquoted name was asked";
    // A failed request leaves no metadata table behind.
    EXPECT_FALSE(meta.fdMIQ());
    // GetMetaData runs the SQL over the fetched metadata as fdMIQ; SQLite reports one catalogue,
    // MAIN.
    EXPECT_EQ(meta.GetMetaData(db::MetaKind::Catalogs, "SELECT GROUP_CONCAT(catalog_name) FROM fdMIQ", "", "").value(),
              "MAIN");
    // No schema rows exist, so the concatenation yields nothing.
    EXPECT_EQ(meta.GetMetaData(db::MetaKind::Schemas, "SELECT GROUP_CONCAT(schema_name) FROM fdMIQ", "", "").value(), "");
}

// Names holding ";", ",", the "name (info)" parentheses or quotes are one node each, named whole,
// on every kind loaded through metadata.
TEST(MetadataLoader, NamesWithSeparatorsParenthesesAndQuotesAreOneNode)
{
    // A quote, semicolon and comment marker in one table name; it must come back as exactly one
    // node.
    const QString table = "x'); drop table t; --";
    QTemporaryDir dir;
    const QString sqliteFile = dir.filePath("odd.db");
    const QString odbcFile = dir.filePath("odd-odbc.db");
    const QString fbFile = dir.filePath("odd.fdb");
    // Column "a,b (c)" holds a comma and parentheses; "q""d" is stored as q"d.
    const QString quotedDdl = "CREATE TABLE \"x'); drop table t; --\" (\"a,b (c)\" INTEGER NOT NULL PRIMARY KEY, "
                              "\"q\"\"d\" VARCHAR(10))";
    struct Kind {
        const char* what;
        QString driverId;
        db::ConnectionParams params; // of the connection that creates the table
        QByteArray definition;       // of the tree's connection
    };
    // The ODBC entry creates its file with the SQLite driver; the tree then reaches that file
    // through ODBC.
    const Kind kinds[] = {
        {"SQLite", "SQLite", {{"Database", sqliteFile}, {"OpenMode", "CreateUTF8"}},
         "[Odd]\nDriverID=SQLite\nDatabase=" + sqliteFile.toUtf8() + "\n"},
        {"Firebird", "FB", {{"Database", fbFile}, {"User_Name", "SYSDBA"}, {"CreateDatabase", "Yes"}},
         "[Odd]\nDriverID=FB\nUser_Name=SYSDBA\nDatabase=" + fbFile.toUtf8() + "\n"},
        {"ODBC", "SQLite", {{"Database", odbcFile}, {"OpenMode", "CreateUTF8"}},
         "[Odd]\nDriverID=ODBC\nODBCDriver=SQLite3\nDatabase=" + odbcFile.toUtf8() + "\n"},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.what);
        auto made = db::DriverRegistry::create(k.driverId, k.params);
        ASSERT_OK(made);
        const db::Result<> opened = made.value()->open();
        // Firebird is skipped only when its open fails and the test server was not started; any
        // other failure stops the test.
        if (!opened.ok() && k.driverId == "FB" && !testServer("firebird").started) {
            std::printf("Firebird cannot be used here (%s): skipped\n", qPrintable(opened.message()));
            continue;
        }
        ASSERT_OK(opened);
        {
            db::Query q(made.value().get());
            ASSERT_OK(q.exec(quotedDdl));
        }
        made.value()->close();

        TreeModule tm(k.definition);
        // The ODBC entry's driverId is SQLite, so its kind name is taken from the definition
        // instead.
        const QString kind = DriverIDToRDBMSName(k.definition.contains("DriverID=ODBC") ? "ODBC" : k.driverId);
        const QString connection = kind + " > Odd";
        EXPECT_OK(tm.dm->FillTree_Conn(kind + " > ", "Odd", {true, true, true}));
        const QStringList rows = tm.rows(connection);
        // The table's category: the one "Tables" row of the connection.
        QStringList categories;
        // The catalogue and schema part of the path differs per kind, so the category is found as
        // the level 4 row ending in " > Tables".
        for (const QString& row : rows)
            if (row.section('|', 0, 0).endsWith(" > Tables") && row.section('|', 2, 2) == "4")
                categories << row.section('|', 0, 0);
        ASSERT_EQ(categories.size(), 1) << rows.join("\n").toStdString();
        const QString tables = categories.first();
        QStringList names, columns;
        const QString columnsPath = tables + " > " + table + " > Columns > ";
        for (const QString& row : rows) {
            const QString fullName = row.section('|', 0, 0);
            // Level 5 rows under the category are object names; the +3 drops the " > " separator.
            if (fullName.startsWith(tables + " > ") && row.section('|', 2, 2) == "5")
                names << fullName.mid(tables.size() + 3);
            if (fullName.startsWith(columnsPath))
                columns << fullName.mid(columnsPath.size()) + row.section('|', 5);
        }
        EXPECT_EQ(names, QStringList{table});
        columns.sort();
        ASSERT_EQ(columns.size(), 2) << rows.join("\n").toStdString();
        // Only the prefix is checked, since the type text differs between drivers.
        EXPECT_TRUE(columns[0].startsWith("a,b (c) (")) << columns[0].toStdString();
        EXPECT_TRUE(columns[1].startsWith("q\"d (")) << columns[1].toStdString();
    }
}

// A driver that answers every metadata kind: a catalogue with schemas, a synonym, a temporary
// table, procedures with parameters, generators, and one request that fails.
struct MetaServer : FakeServer {
    MetaServer()
    {
        // Connections whose definition says DriverID=IB talk to this server.
        install("IB");
        onMetadata = [this](const db::MetaRequest& r) -> db::Result<db::MemTablePtr> {
            auto t = db::makeMetaTable(r.kind);
            using K = db::MetaKind;
            switch (r.kind) {
            case K::Catalogs:
                db::appendMetaRow(*t, {"EMP"});
                db::appendMetaRow(*t, {"SALES DB"});
                break;
            case K::Schemas:
                db::appendMetaRow(*t, {"EMP", "dbo"});
                db::appendMetaRow(*t, {"EMP", "hr, old"}); // one schema, comma and all
                break;
            case K::Tables:
                // The schema is echoed from the request. The null-named row is expected to produce
                // no node: Tables counts 3, and V_CUST goes under Views.
                db::appendMetaRow(*t, {"EMP", r.schema, "CUSTOMER", int(db::TableKind::Table), 0});
                db::appendMetaRow(*t, {"EMP", r.schema, "S_CUST", int(db::TableKind::Synonym), 0});
                db::appendMetaRow(*t, {"EMP", r.schema, "TMP", int(db::TableKind::TempTable), 0});
                db::appendMetaRow(*t, {"EMP", r.schema, QVariant(), int(db::TableKind::Table), 0});
                db::appendMetaRow(*t, {"EMP", r.schema, "V_CUST", int(db::TableKind::View), 0});
                break;
            case K::TableFields:
                if (r.object == "TMP") {
                    // The load later reports this as "[IB] table TMP is gone; try again", with the
                    // tags before [IB] removed.
                    return db::Error::make("[FireDAC][Phys][IB] table TMP is gone; try again");
                }
                db::appendMetaRow(*t, {"EMP", r.schema, r.object, "ID", 1, 0, "INTEGER", 0, 0, 0, 0});
                db::appendMetaRow(*t, {"EMP", r.schema, r.object, "NAME", 2, 0, "VARCHAR", 2, 0, 0, 40});
                // The null-named column does not appear; every table shows two columns.
                db::appendMetaRow(*t, {"EMP", r.schema, r.object, QVariant(), 3, 0, "X", 2, 0, 0, 0});
                break;
            case K::Procedures:
                db::appendMetaRow(*t, {"EMP", r.schema, QVariant(), "ADD_CUST", 0, 0, 0, 2, 1});
                break;
            case K::ProcArgs:
                db::appendMetaRow(*t, {"EMP", r.schema, QVariant(), r.object, 0, "P_NAME", 1,
                                       int(db::ParamDirection::Input), 0, "VARCHAR", 2, 0, 0, 40});
                db::appendMetaRow(*t, {"EMP", r.schema, QVariant(), r.object, 0, "P_TOTAL", 2,
                                       int(db::ParamDirection::Output), 0, "NUMERIC", 0, 12, 2, 0});
                // The unnamed Result row is not listed: Parameters counts 2.
                db::appendMetaRow(*t, {"EMP", r.schema, QVariant(), r.object, 0, QVariant(), 0,
                                       int(db::ParamDirection::Result), 0, "INTEGER", 0, 0, 0, 0});
                break;
            case K::Generators:
                db::appendMetaRow(*t, {"EMP", r.schema, "GEN_CUST", 0});
                break;
            default:
                break;
            }
            t->finishAppend();
            return t;
        };
    }
};

TEST(MetadataLoader, EveryKindOfObjectFromTheLayer)
{
    MetaServer server;
    TreeModule m("[Fake]\nDriverID=IB\nDatabase=emp.fdb\n");
    EXPECT_OK(m.dm->FillTree_Conn("InterBase > ", "Fake", {false, true, true}));
    // Two catalogues give two database nodes.
    EXPECT_EQ(m.count("Type = 2"), 2) << "one database per catalogue";
    // SALES DB gets both schema rows, "dbo" and "hr, old"; the comma does not split the second
    // one.
    EXPECT_EQ(m.count("Type = 3 AND FullName LIKE '%SALES DB%'"), 2) << "a comma does not split a name";
    const QString s = "InterBase > Fake > EMP > dbo";
    // Synonyms and temporary tables get their kind appended to the node name, e.g. "S_CUST
    // (Synonym)".
    EXPECT_EQ(m.rows(s + " > Tables"), (QStringList{
        s + " > Tables|-1|4|0|0| (3)",
        s + " > Tables > CUSTOMER|4|5|0|0|",
        s + " > Tables > CUSTOMER > Columns|-1|6|0|0| (2)",
        s + " > Tables > CUSTOMER > Columns > ID|9|7|0|0| (INTEGER, not null)",
        s + " > Tables > CUSTOMER > Columns > NAME|9|7|0|0| (VARCHAR(40), null)",
        s + " > Tables > CUSTOMER > Indexes|-1|6|0|0| (0)",
        s + " > Tables > CUSTOMER > Keys|-1|6|0|0|",
        s + " > Tables > S_CUST (Synonym)|4|5|0|0|",
        s + " > Tables > S_CUST (Synonym) > Columns|-1|6|0|0| (2)",
        s + " > Tables > S_CUST (Synonym) > Columns > ID|9|7|0|0| (INTEGER, not null)",
        s + " > Tables > S_CUST (Synonym) > Columns > NAME|9|7|0|0| (VARCHAR(40), null)",
        s + " > Tables > S_CUST (Synonym) > Indexes|-1|6|0|0| (0)",
        s + " > Tables > S_CUST (Synonym) > Keys|-1|6|0|0|",
        s + " > Tables > TMP (TempTable)|4|5|0|0|",
        // A failed request does not stop the load; its error never becomes rows.
        s + " > Tables > TMP (TempTable) > Columns|-1|6|0|0| (0)",
        s + " > Tables > TMP (TempTable) > Indexes|-1|6|0|0| (0)",
        s + " > Tables > TMP (TempTable) > Keys|-1|6|0|0|",
    }));
    EXPECT_EQ(m.rows(s + " > Views"), (QStringList{
        s + " > Views|-1|4|0|0| (1)",
        s + " > Views > V_CUST|4|5|0|0|",
        s + " > Views > V_CUST > Columns|-1|6|0|0| (2)",
        s + " > Views > V_CUST > Columns > ID|9|7|0|0| (INTEGER, not null)",
        s + " > Views > V_CUST > Columns > NAME|9|7|0|0| (VARCHAR(40), null)",
        s + " > Views > V_CUST > Indexes|-1|6|0|0| (0)",
        s + " > Views > V_CUST > Keys|-1|6|0|0|",
    }));
    EXPECT_EQ(m.rows(s + " > Procedures / Functions"), (QStringList{
        s + " > Procedures / Functions|-1|4|0|0| (1)",
        s + " > Procedures / Functions > ADD_CUST|12|5|0|0|",
        s + " > Procedures / Functions > ADD_CUST > Parameters|-1|6|0|0| (2)",
        s + " > Procedures / Functions > ADD_CUST > Parameters > P_NAME|9|7|0|0| (VARCHAR(40), Input, AllowNull)",
        s + " > Procedures / Functions > ADD_CUST > Parameters > P_TOTAL|9|7|0|0| (NUMERIC(12,2), Output, None)",
    }));
    EXPECT_EQ(m.rows(s + " > Generators / Sequences"), (QStringList{
        s + " > Generators / Sequences|-1|4|0|0| (1)",
        s + " > Generators / Sequences > GEN_CUST|13|5|0|0|",
    }));
    // The synonym's and the temporary table's metadata are asked for by the object's own name.
    QStringList fieldObjects;
    for (const db::MetaRequest& r : server.requests)
        if (r.kind == db::MetaKind::TableFields && r.schema == "dbo")
            fieldObjects << r.object;
    // Requests use the bare names, without the " (Synonym)" or " (TempTable)" suffix shown in the
    // tree.
    EXPECT_EQ(fieldObjects.mid(0, 4), (QStringList{"CUSTOMER", "S_CUST", "TMP", "V_CUST"}));
    // The first open uses the connection's Database; each later one uses a catalogue name as
    // Database.
    EXPECT_EQ(server.openedDatabases.mid(0, 3), (QStringList{"emp.fdb", "EMP", "SALES DB"}));

    // Loading the database alone reports the failed request, after writing everything else.
    const db::Result<> reloaded = m.dm->FillTree_DB("InterBase > Fake > ", "EMP", {true, true, false});
    ASSERT_FALSE(reloaded.ok());
    // The returned message keeps only the part from "[IB]" on.
    EXPECT_EQ(reloaded.message(), "[IB] table TMP is gone; try again");
    // V_CUST comes after TMP, yet its columns were still written.
    EXPECT_EQ(m.count("FullName LIKE '" + s + " > Views > V_CUST > Columns > %'"), 2);
}

TEST(MetadataLoader, ExceptionRollsTheStoreBack)
{
    MetaServer server;
    TreeModule m("[Fake]\nDriverID=IB\n");
    // A node with Info "old" that must survive the failed load unchanged.
    m.dm->AppendRecordToTree({"Fake", "InterBase > Fake", true, 1, 1, true, "old"});
    // An exception from the layer in the middle of the second schema ends the load; the store
    // is as it was before, including what else was written meanwhile.
    auto answer = server.onMetadata;
    server.onMetadata = [&](const db::MetaRequest& r) {
        if (r.kind == db::MetaKind::Generators)
            (void)m.dm->ExecIntQuery("CREATE TABLE IF NOT EXISTS written_meanwhile(x)");
        // Generators are requested per schema, so this throws while the second schema is loading.
        if (r.kind == db::MetaKind::Generators && r.schema == "hr, old")
            throw std::runtime_error("driver crashed");
        return answer(r);
    };
    EXPECT_THROW(m.dm->FillTree_Conn("InterBase > ", "Fake", {true, true, true}), std::runtime_error);
    // Rows written before the throw are gone; only the earlier node is left.
    EXPECT_EQ(m.rows("InterBase"), QStringList{"InterBase > Fake|1|1|1|1|old"});
    db::Query& q = m.dm->fdqInt();
    // The table created meanwhile no longer exists, so the whole store was rolled back.
    EXPECT_FALSE(q.exec("SELECT * FROM written_meanwhile").ok());
    q.close();

    // The next load works on a clean store.
    server.onMetadata = answer;
    EXPECT_OK(m.dm->FillTree_Conn("InterBase > ", "Fake", {true, true, true}));
    EXPECT_EQ(m.count("Type = 2"), 2);
}

} // namespace

// An Access file of the test data through MDBTools: its tables and typed columns under the
// file's node; the driver knows no indexes or keys, so those categories stay empty.
TEST(MetadataLoader, AccessFileLoadsItsTablesAndTypedColumns)
{
    const QString file = corpusPath("access/sample-2003.mdb");
    ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    // The definition holds the corpus file's path as its Database.
    TreeModule m(("[Jet]\nDriverID=MSAcc\nDatabase=" + file + "\n").toUtf8());
    EXPECT_OK(m.dm->FillTree_Conn("MS Access > ", "Jet", {true, true, true}));
    // The file is the database; the driver has no schemas.
    const QString s = "MS Access > Jet > " + file + " > NO_SCHEMA";
    // In path order the category row sorts before its children, so value(0) is the category.
    EXPECT_EQ(m.rows(s + " > Tables").value(0), s + " > Tables|-1|4|0|0| (4)") << "Table1 to Table4, not the system tables";
    EXPECT_EQ(m.rows(s + " > Tables > Table1"), (QStringList{
        s + " > Tables > Table1|4|5|0|0|",
        s + " > Tables > Table1 > Columns|-1|6|0|0| (9)",
        s + " > Tables > Table1 > Columns > A|9|7|0|0| (TEXT(50), null)",
        s + " > Tables > Table1 > Columns > B|9|7|0|0| (TEXT(100), null)",
        s + " > Tables > Table1 > Columns > C|9|7|0|0| (BYTE, null)",
        s + " > Tables > Table1 > Columns > D|9|7|0|0| (INT, null)",
        s + " > Tables > Table1 > Columns > E|9|7|0|0| (LONGINT, null)",
        s + " > Tables > Table1 > Columns > F|9|7|0|0| (DOUBLE, null)",
        s + " > Tables > Table1 > Columns > G|9|7|0|0| (DATETIME, null)",
        s + " > Tables > Table1 > Columns > H|9|7|0|0| (MONEY, null)",
        s + " > Tables > Table1 > Columns > I|9|7|0|0| (BOOL, not null)",
        s + " > Tables > Table1 > Indexes|-1|6|0|0| (0)",
        s + " > Tables > Table1 > Keys|-1|6|0|0|",
    }));
    EXPECT_EQ(m.rows(s + " > Tables > Table2 > Columns").value(0), s + " > Tables > Table2 > Columns|-1|6|0|0| (89)");
    // Each empty category still exists with " (0)".
    for (const char* category : {" > Views", " > Procedures / Functions", " > Generators / Sequences"})
        EXPECT_EQ(m.count("FullName = '" + s + category + "' AND Info = ' (0)'"), 1) << category;

    // Open Table's statement runs on a connection to the file's node.
    db::Result<db::ConnectionPtr> tab = m.dm->CreateConnection("MS Access", "Jet", file);
    ASSERT_OK(tab);
    db::Query q(tab.value().get());
    // The limited SELECT returns Table1's two records with all nine columns.
    ASSERT_OK(q.exec(LimitedSelectText("MSAcc", "NO_SCHEMA", "Table1", 1000)));
    ASSERT_TRUE(q.table());
    EXPECT_EQ(q.table()->recordCount(), 2);
    EXPECT_EQ(q.table()->fieldCount(), 9);
}
