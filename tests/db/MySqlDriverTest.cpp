// What is special to the MySQL/MariaDB driver (the shared scenarios are in conformance/).

#include <gtest/gtest.h>


#include <QDateTime>

#include <mysql.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>


#include "TestEnv.h"
#include "CancelledRun.h"
#include "MySqlTestServer.h"
#include "StoppingSink.h"
#include "db/DriverRegistry.h"
#include "db/MetaTables.h"
#include "db/Query.h"
#include "db/UpdateApplier.h"
#include "db/drivers/mysql/MySqlConnection.h"
#include "db/drivers/mysql/MySqlPlaceholders.h"

namespace {

// Turns a QString into std::string so that gtest can print it in failure messages.
std::string str(const QString& s)
{
    return s.toStdString();
}

// Copies each extra parameter onto a fresh connection to the test server and then opens it; a
// failed open is reported, but the connection is still returned.
db::ConnectionPtr openMy(const db::ConnectionParams& extra = {})
{
    db::ConnectionPtr c = MySqlTestServer::connect();
    for (const auto& [k, v] : extra.items())
        c->params().setValue(k, v);
    const db::Result<> e = c->open();
    EXPECT_OK(e);
    return c;
}

TEST(MySqlPlaceholders, ValuesBecomeLiteralsOutsideStringsAndComments)
{
    // Substitution takes the encoder and the escaper as arguments, so these cases run without a
    // server.
    const auto encode = [](const QString& s) {
        return s.toUtf8();
    };
    // Stands in for the server's escaping: quotes and backslashes get a backslash.
    const auto escape = [](const QByteArray& b) {
        QByteArray out;
        for (char c : b) {
            if (c == '\'' || c == '\\')
                out += '\\';
            out += c;
        }
        return out;
    };
    struct Case {
        const char* sql;
        QVariantList values;
        const char* out;
    };
    // A ? inside single quotes, double quotes, backticks or a comment stays as it is; a ? without
    // a value becomes NULL; bytes become a hex literal; a date is quoted; "#" and "-- " run to the
    // end of the line.
    const Case cases[] = {
        {"SELECT ?, ?", {1, "a'b\\"}, "SELECT 1, 'a\\'b\\\\'"},
        {"SELECT '?', \"?\", `a?`, ?", {QVariant()}, "SELECT '?', \"?\", `a?`, NULL"},
        {"SELECT 'it\\'s ?', ?", {true}, "SELECT 'it\\'s ?', TRUE"},
        {"SELECT ? # what?\n, ? -- and?\n, ?", {1, 2, 3}, "SELECT 1 # what?\n, 2 -- and?\n, 3"},
        {"SELECT 1--?\n", {}, "SELECT 1--NULL\n"}, // "--" without a blank is minus minus
        {"SELECT /* ? */ ?", {QByteArray("\x00\xff", 2)}, "SELECT /* ? */ X'00ff'"},
        {"SELECT ?, ?", {QDate(2024, 2, 29), 2.5}, "SELECT '2024-02-29', 2.5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            db::MySqlPlaceholders::substitute(QString::fromUtf8(c.sql), c.values, encode, escape)
                .toStdString(),
            c.out)
            << c.sql;
    }
}

TEST(MySqlDriver, AStatementMayRunLongerThanTheLoginTimeout)
{
    SKARVO_REQUIRE_MYSQL();
    db::ConnectionPtr c = MySqlTestServer::connect();
    // A 1-second login timeout must not cut off the 2-second statement below.
    c->setLoginTimeout(1);
    ASSERT_OK(c->open());
    db::Query q(c.get());
    const db::Result<> e = q.exec("SELECT SLEEP(2) AS s");
    EXPECT_OK(e);
    // SLEEP returns 0 when it ran to the end without being interrupted.
    EXPECT_EQ(q.value(0).toLongLong(), 0);
}

TEST(MySqlDriver, WarningsAndNotesAreMessages)
{
    SKARVO_REQUIRE_MYSQL();
    auto c = openMy();
    db::Query q(c.get());
    // Only the last statement's warnings can still be listed; earlier ones are counted.
    const db::Result<> e = q.exec("DROP TABLE IF EXISTS my_no_such_table;\n"
                               "SELECT 1 AS one;\n"
                               "SELECT CAST('12abc' AS SIGNED) AS v, 1/0 AS d");
    ASSERT_OK(e);
    // Three messages: a count for the first statement, whose note can no longer be listed, then
    // the two warnings of the last statement.
    ASSERT_EQ(q.messages().size(), 3) << str(q.messages().join('|'));
    EXPECT_EQ(q.messages()[0], "Statement 1 gave 1 warning(s)");
    EXPECT_EQ(q.messages()[1], "Warning 1292: Truncated incorrect INTEGER value: '12abc'");
    EXPECT_EQ(q.messages()[2], "Warning 1365: Division by 0");
    ASSERT_EQ(q.results().size(), 3u);
    // The CAST keeps the leading digits, so '12abc' reads as 12 despite the warning.
    EXPECT_EQ(q.results()[2].table->value(0, 0).toLongLong(), 12);

    // Run alone, the DROP's note is listed with its code, as a Note rather than a count.
    ASSERT_OK(q.exec("DROP TABLE IF EXISTS my_no_such_table"));
    ASSERT_EQ(q.messages().size(), 1);
    EXPECT_TRUE(q.messages()[0].startsWith("Note 1051: Unknown table")) << str(q.messages()[0]);
}

TEST(MySqlDriver, TypesMapToFieldTypesAndValuesKeepTheirMeaning)
{
    SKARVO_REQUIRE_MYSQL();
    auto c = openMy();
    db::Query q(c.get());
    ASSERT_OK(q.exec(
        "DROP TABLE IF EXISTS my_types; CREATE TABLE my_types ("
        "b1 TINYINT(1), ti TINYINT UNSIGNED, si SMALLINT, mi MEDIUMINT, iu INT UNSIGNED, "
        "bu BIGINT UNSIGNED, de DECIMAL(12,3), fl FLOAT, db DOUBLE, bit1 BIT(1), bit10 BIT(10), "
        "en ENUM('red','green'), st SET('a','b'), ch CHAR(3), vc VARCHAR(20), tx TEXT, js JSON, "
        "bl BLOB, bn BINARY(4), d DATE, t TIME(3), dt DATETIME(6), ts TIMESTAMP NULL, yr YEAR, "
        "zd DATE)"));
    // Each value sits at an edge of its type: the largest unsigned numbers, the smallest signed
    // ones, a leap day, fractional seconds and a zero date.
    ASSERT_OK(q.exec(
        "INSERT INTO my_types VALUES (1, 255, -32768, -8388608, 4294967295, "
        "18446744073709551615, 123456789.125, 1.5, -2.25, b'1', b'1000000001', 'green', 'a,b', "
        "'ab', 'Grüße 🙂', 'long text', '{\"a\": 1}', X'00FF10', X'01020304', '2024-02-29', "
        "'13:14:15.5', '2024-02-29 23:59:58.123456', '2024-02-29 23:59:58', 2024, '0000-00-00')"));
    const db::Result<> e = q.exec("SELECT * FROM my_types");
    ASSERT_OK(e);
    struct Case {
        db::FieldType type;
        QVariant value;
        int size = 0, precision = 0, scale = 0;
    };
    // One case per column, in table order. TINYINT(1) and BIT(1) read as Boolean, BIT(10)
    // b'1000000001' reads as 512+1 = 513, YEAR reads as Smallint, the zero date comes back as
    // text, and DATETIME(6) comes back as text with scale 6.
    const Case cases[] = {
        {db::FieldType::Boolean, true},
        {db::FieldType::Byte, qint64(255)},
        {db::FieldType::Smallint, qint64(-32768)},
        {db::FieldType::Integer, qint64(-8388608)},
        {db::FieldType::LongWord, qint64(4294967295LL)},
        // Above the signed range the exact digits are kept as text.
        {db::FieldType::Largeint, "18446744073709551615"},
        {db::FieldType::FMTBcd, "123456789.125", 3, 12, 3},
        {db::FieldType::Single, 1.5},
        {db::FieldType::Float, -2.25},
        {db::FieldType::Boolean, true},
        {db::FieldType::Largeint, qint64(513)},
        {db::FieldType::WideString, "green", 5},
        {db::FieldType::WideString, "a,b", 3},
        {db::FieldType::FixedWideChar, "ab", 3},
        {db::FieldType::WideString, QString::fromUtf8("Grüße 🙂"), 20},
        {db::FieldType::WideMemo, "long text"},
        {db::FieldType::WideMemo, "{\"a\": 1}"},
        {db::FieldType::Blob, QByteArray("\x00\xff\x10", 3)},
        {db::FieldType::Bytes, QByteArray("\x01\x02\x03\x04", 4), 4},
        {db::FieldType::Date, QDate(2024, 2, 29)},
        // The scale of a time is the digits of its seconds' fraction.
        {db::FieldType::Time, QTime(13, 14, 15, 500), 0, 0, 3},
        {db::FieldType::DateTime, "2024-02-29 23:59:58.123456", 0, 0, 6},
        {db::FieldType::DateTime, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58), Qt::UTC)},
        {db::FieldType::Smallint, qint64(2024)},
        {db::FieldType::Date, "0000-00-00"},
    };
    // Types are compared by name so a failure prints readable names; every column must also trace
    // back to my_types in the test database.
    const db::MemTable& m = *q.table();
    ASSERT_EQ(m.fieldCount(), int(std::size(cases)));
    for (int i = 0; i < m.fieldCount(); ++i) {
        const Case& k = cases[i];
        const db::FieldDef& f = m.field(i);
        const std::string name = str(f.name);
        EXPECT_EQ(str(db::fieldTypeName(f.type)), str(db::fieldTypeName(k.type))) << name;
        EXPECT_EQ(f.size, k.size) << name;
        EXPECT_EQ(f.precision, k.precision) << name;
        EXPECT_EQ(f.scale, k.scale) << name;
        EXPECT_EQ(m.value(0, i), k.value) << name << ": " << str(m.value(0, i).toString());
        EXPECT_EQ(f.baseTable, "my_types") << name;
        EXPECT_EQ(f.baseCatalog, MySqlTestServer::database()) << name;
    }
}

TEST(MySqlDriver, ParametersAreEscapedUnderEitherQuotingMode)
{
    SKARVO_REQUIRE_MYSQL();
    auto c = openMy();
    // The text mixes a ?, single and double quotes, backslashes, a statement separator, a comment
    // marker and non-ASCII letters.
    const QString tricky = QString::fromUtf8("x?' \\'; DROP TABLE t; -- \"Grüße\" \\n");
    // Under NO_BACKSLASH_ESCAPES a backslash is an ordinary character, so the escaping has to hold
    // in both modes.
    for (const char* mode : {"SET sql_mode = ''", "SET sql_mode = 'NO_BACKSLASH_ESCAPES'"}) {
        db::Query q(c.get());
        ASSERT_OK(q.exec(mode));
        // The quoted '?' is no placeholder, so the four values go to the four bare ? marks; the
        // NULL value makes "? IS NULL" read 1.
        q.setSql("SELECT '?' AS q, ? AS p, ? + 1 AS n, ? AS b, ? IS NULL AS isnull");
        q.setParams({tricky, 41, QByteArray("\x00\x01'", 3), QVariant()});
        const db::Result<> e = q.exec();
        ASSERT_OK(e) << mode;
        EXPECT_EQ(q.value("q").toString(), "?") << mode;
        EXPECT_EQ(q.value("p").toString(), tricky) << mode;
        EXPECT_EQ(q.value("n").toLongLong(), 42) << mode;
        EXPECT_EQ(q.value("b").toByteArray(), QByteArray("\x00\x01'", 3)) << mode;
        EXPECT_EQ(q.value("isnull").toLongLong(), 1) << mode;
        // Literals the program builds with the dialect read back the same.
        ASSERT_OK(q.exec("SELECT " + c->dialect().quoteString(tricky)));
        EXPECT_EQ(q.value(0).toString(), tricky) << mode;
    }
}

TEST(MySqlDriver, MetadataOfAFixtureDatabase)
{
    SKARVO_REQUIRE_MYSQL();
    auto c = openMy();
    db::Query q(c.get());
    const db::Result<> setupError = q.exec(R"(
        DROP VIEW IF EXISTS v_products;
        DROP TABLE IF EXISTS `Order Details`, products, categories;
        DROP SEQUENCE IF EXISTS seq_invoice;
        DROP FUNCTION IF EXISTS add_tax;
        DROP PROCEDURE IF EXISTS reset_products;
        CREATE TABLE categories (id INT PRIMARY KEY) ENGINE=InnoDB;
        CREATE TABLE products (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(80) NOT NULL,
            category_id INT, UNIQUE KEY uq_name (name),
            CONSTRAINT fk_prod_cat FOREIGN KEY (category_id) REFERENCES categories (id) ON DELETE SET NULL)
            ENGINE=InnoDB;
        CREATE TABLE `Order Details` (order_id INT NOT NULL, product_id INT NOT NULL,
            qty DECIMAL(8,2) DEFAULT 1, note VARCHAR(200), price_u INT UNSIGNED,
            PRIMARY KEY (order_id, product_id),
            CONSTRAINT fk_od_product FOREIGN KEY (product_id) REFERENCES products (id)
                ON DELETE RESTRICT ON UPDATE CASCADE) ENGINE=InnoDB COMMENT 'lines of an order';
        CREATE VIEW v_products AS SELECT id, name FROM products;
        CREATE SEQUENCE seq_invoice;
        CREATE FUNCTION add_tax(amount DECIMAL(10,2), rate DECIMAL(4,2)) RETURNS DECIMAL(12,2)
            DETERMINISTIC RETURN amount * (1 + rate);
        CREATE PROCEDURE reset_products(IN keep INT, OUT removed INT, INOUT note VARCHAR(20))
            BEGIN DELETE FROM products WHERE id > keep; SET removed = ROW_COUNT(); END;
    )");
    ASSERT_OK(setupError);

    // Fetches one metadata table of the given kind, for one object when a name is given.
    auto meta = [&](db::MetaKind kind, const QString& object = {}) {
        db::MetaRequest r;
        r.kind = kind;
        r.object = object;
        db::Result<> e;
        db::MemTablePtr t = c->metadata(r).value();
        EXPECT_OK(e);
        return t;
    };
    // Joins one column's values over all rows with '|', so a single comparison checks a whole list
    // in row order.
    auto column = [](const db::MemTablePtr& t, const char* name) {
        QStringList values;
        for (int r = 0; r < t->rowCount(); ++r)
            values << t->value(r, t->fieldIndex(name)).toString();
        return values.join('|');
    };

    db::MemTablePtr tables = meta(db::MetaKind::Tables);
    QStringList listed; // the fixture's tables (other tests of this process add their own)
    const QStringList fixture{"categories", "Order Details", "products", "v_products",
                              "seq_invoice"};
    for (int r = 0; r < tables->rowCount(); ++r)
        if (fixture.contains(tables->value(r, 3).toString()))
            listed << tables->value(r, 3).toString() + ":" + tables->value(r, 4).toString();
    // Column 4 reads 1 for the base tables and 2 for the view; the sequence is left out of the
    // table list.
    EXPECT_EQ(str(listed.join('|')), "categories:1|Order Details:1|products:1|v_products:2")
        << "a sequence is a generator, not a table";
    EXPECT_EQ(column(tables, "CATALOG_NAME").section('|', 0, 0), MySqlTestServer::database());

    // Precision and scale are set only for the decimal and length only for the varchar; the
    // unsigned int keeps "unsigned" in its type name.
    db::MemTablePtr fields = meta(db::MetaKind::TableFields, "Order Details");
    EXPECT_EQ(column(fields, "COLUMN_NAME"), "order_id|product_id|qty|note|price_u");
    EXPECT_EQ(column(fields, "COLUMN_TYPENAME"), "int|int|decimal|varchar|int unsigned");
    EXPECT_EQ(column(fields, "COLUMN_PRECISION"), "0|0|8|0|0");
    EXPECT_EQ(column(fields, "COLUMN_SCALE"), "0|0|2|0|0");
    EXPECT_EQ(column(fields, "COLUMN_LENGTH"), "0|0|0|200|0");
    // The attributes are bit flags: qty has a default and allows NULL, order_id is NOT NULL, and
    // note has no default at all.
    const int attrCol = fields->fieldIndex("COLUMN_ATTRIBUTES");
    EXPECT_TRUE((fields->value(2, attrCol).toInt() & db::AttrDefault) &&
                (fields->value(2, attrCol).toInt() & db::AttrAllowNull));
    EXPECT_FALSE(fields->value(0, attrCol).toInt() & db::AttrAllowNull);
    EXPECT_FALSE(fields->value(3, attrCol).toInt() & db::AttrDefault)
        << "no default is not a NULL default";
    db::MemTablePtr products = meta(db::MetaKind::TableFields, "products");
    EXPECT_TRUE(products->value(0, attrCol).toInt() & db::AttrAutoInc);

    // INDEX_TYPE reads 2 for a primary key, 1 for a unique key and 0 for a plain index, including
    // the index MySQL creates for the foreign key fk_prod_cat.
    EXPECT_EQ(column(meta(db::MetaKind::PrimaryKey, "Order Details"), "INDEX_TYPE"), "2");
    EXPECT_EQ(column(meta(db::MetaKind::PrimaryKeyFields, "Order Details"), "COLUMN_NAME"),
              "order_id|product_id");
    db::MemTablePtr ix = meta(db::MetaKind::Indexes, "products");
    EXPECT_EQ(column(ix, "INDEX_NAME"), "PRIMARY|fk_prod_cat|uq_name");
    EXPECT_EQ(column(ix, "INDEX_TYPE"), "2|0|1");

    db::MemTablePtr fk = meta(db::MetaKind::ForeignKeys, "Order Details");
    EXPECT_EQ(column(fk, "FKEY_NAME"), "fk_od_product");
    EXPECT_EQ(column(fk, "PKEY_TABLE_NAME"), "products");
    // Cascade rules are compared as the numbers of db::CascadeRule, for both the delete and the
    // update side.
    EXPECT_EQ(column(fk, "DELETE_RULE"), QString::number(int(db::CascadeRule::Restrict)));
    EXPECT_EQ(column(fk, "UPDATE_RULE"), QString::number(int(db::CascadeRule::Cascade)));
    EXPECT_EQ(column(meta(db::MetaKind::ForeignKeys, "products"), "DELETE_RULE"),
              QString::number(int(db::CascadeRule::SetNull)));
    db::MemTablePtr fkFields = meta(db::MetaKind::ForeignKeyFields, "Order Details");
    EXPECT_EQ(column(fkFields, "COLUMN_NAME") + "->" + column(fkFields, "PKEY_COLUMN_NAME"),
              "product_id->id");

    // A function reads PROC_TYPE 1 and a procedure 0; the INOUT argument counts toward both
    // IN_PARAMS and OUT_PARAMS, giving 2 and 2 for reset_products.
    db::MemTablePtr procs = meta(db::MetaKind::Procedures);
    EXPECT_EQ(column(procs, "PROC_NAME"), "add_tax|reset_products");
    EXPECT_EQ(column(procs, "PROC_TYPE"), "1|0");
    EXPECT_EQ(column(procs, "IN_PARAMS") + "/" + column(procs, "OUT_PARAMS"), "2|2/0|2");
    db::MemTablePtr args = meta(db::MetaKind::ProcArgs, "reset_products");
    // PARAM_TYPE reads 1, 2 and 3 for IN, OUT and INOUT; a function's return value comes first as
    // "Result" with type 4 and carries DECIMAL(12,2).
    EXPECT_EQ(column(args, "PARAM_NAME"), "keep|removed|note");
    EXPECT_EQ(column(args, "PARAM_TYPE"), "1|2|3");
    EXPECT_EQ(column(args, "PARAM_LENGTH"), "0|0|20");
    db::MemTablePtr fn = meta(db::MetaKind::ProcArgs, "add_tax");
    EXPECT_EQ(column(fn, "PARAM_NAME"), "Result|amount|rate");
    EXPECT_EQ(column(fn, "PARAM_TYPE"), "4|1|1");
    EXPECT_EQ(column(fn, "PARAM_PRECISION") + "/" + column(fn, "PARAM_SCALE"), "12|10|4/2|2|2");

    // MySQL has no schemas inside a database, so Schemas is empty; the catalog list holds the test
    // database but no system databases.
    EXPECT_EQ(column(meta(db::MetaKind::Generators), "GENERATOR_NAME"), "seq_invoice");
    EXPECT_EQ(meta(db::MetaKind::Schemas)->rowCount(), 0);
    const QStringList catalogs = column(meta(db::MetaKind::Catalogs), "CATALOG_NAME").split('|');
    EXPECT_TRUE(catalogs.contains(MySqlTestServer::database()));
    EXPECT_FALSE(catalogs.contains("mysql")) << "system databases only when asked for";

    // For each kind that names one object, an object that does not exist gives ObjectNotFound, and
    // the message carries the driver's prefix.
    for (db::MetaKind kind : {db::MetaKind::TableFields, db::MetaKind::Indexes,
                              db::MetaKind::ForeignKeys, db::MetaKind::ProcArgs}) {
        db::MetaRequest r;
        r.kind = kind;
        r.object = "Order Lines";
        db::Result<> e;
        e = c->metadata(r);
        EXPECT_EQ(e.error().layerCode, db::Error::ObjectNotFound) << int(kind) << str(e.message());
        EXPECT_TRUE(e.message().startsWith("[MySQL] "));
    }
}

TEST(MySqlDriver, JoinsAndExpressionsAreReadOnly)
{
    SKARVO_REQUIRE_MYSQL();
    auto c = openMy();
    db::Query q(c.get());
    ASSERT_OK(q.exec("DROP TABLE IF EXISTS j_a, j_b; CREATE TABLE j_a (id INT PRIMARY KEY "
                        "AUTO_INCREMENT, name TEXT);"
                        "CREATE TABLE j_b (id INT PRIMARY KEY, a_id INT)"));
    // In a single-table select, a renamed column still maps to its base column and stays editable,
    // while an expression is read-only.
    ASSERT_OK(q.exec("SELECT id, name AS label, id * 2 AS calc FROM j_a"));
    const db::MemTable& a = *q.table();
    EXPECT_TRUE(a.field(0).inPrimaryKey && a.field(0).autoIncrement && !a.field(0).nullable);
    EXPECT_EQ(a.field(1).baseColumn, "name");
    EXPECT_FALSE(a.field(1).readOnly);
    EXPECT_TRUE(a.field(2).readOnly);
    // Every column of a join is read-only, yet each still names the base table behind its alias.
    ASSERT_OK(q.exec("SELECT x.name, y.a_id FROM j_a x JOIN j_b y ON y.a_id = x.id"));
    EXPECT_TRUE(q.table()->field(0).readOnly && q.table()->field(1).readOnly);
    EXPECT_EQ(q.table()->field(0).baseTable, "j_a") << "the base table behind an alias";
    EXPECT_EQ(q.table()->field(1).baseTable, "j_b");
    ASSERT_OK(q.exec("SELECT x.id, y.name FROM j_a x JOIN j_a y ON y.id = x.id"));
    EXPECT_TRUE(q.table()->field(0).readOnly && q.table()->field(1).readOnly) << "a self-join";
}

// The rows of `sql` as "a|b" lines joined by spaces.
QString rowsOf(db::Connection& c, const QString& sql)
{
    db::Query q(&c);
    EXPECT_OK(q.exec(sql));
    QStringList out;
    // Without an active result the loop adds nothing, so the returned string is empty.
    for (int r = 0; q.isActive() && r < q.table()->rowCount(); ++r) {
        QStringList cells;
        for (int col = 0; col < q.table()->fieldCount(); ++col)
            cells << q.table()->value(r, col).toString();
        out << cells.join('|');
    }
    return out.join(' ');
}

// A MyISAM table keeps what a save wrote before an error: the error says which records were
// written, and exactly those are no longer pending, so the next save writes the rest.
TEST(MySqlDriver, ATableWithoutTransactionsKeepsWhatAFailedSaveWrote)
{
    SKARVO_REQUIRE_MYSQL();
    auto c = openMy();
    db::Query q(c.get());
    ASSERT_OK(q.exec("DROP TABLE IF EXISTS my_isam, my_inno;"
                     "CREATE TABLE my_isam (id INT PRIMARY KEY, name VARCHAR(20)) ENGINE=MyISAM;"
                     "CREATE TABLE my_inno (id INT PRIMARY KEY) ENGINE=InnoDB;"
                     "INSERT INTO my_isam VALUES (1, 'one'), (2, 'two')"));
    // tableRollsBack reports whether a table's engine undoes writes on rollback; MyISAM does not,
    // InnoDB does, and the catalog may be given empty.
    EXPECT_FALSE(c->tableRollsBack(QString(), QString(), "my_isam"));
    EXPECT_TRUE(c->tableRollsBack(MySqlTestServer::database(), QString(), "my_inno"));

    // Three changes, the second a key that exists.
    ASSERT_OK(q.exec("SELECT id, name FROM my_isam ORDER BY id"));
    db::MemTable& m = *q.table();
    // Record 1 is edited and two records are appended; key 2 already exists, so the save stops at
    // that first insert after record 1 was written.
    ASSERT_OK(m.setValue(1, 1, "uno"));
    ASSERT_OK(m.appendRecord({2, "again"}));
    ASSERT_OK(m.appendRecord({4, "four"}));
    const db::Result<> saved = db::UpdateApplier::apply(m, *c);
    ASSERT_FALSE(saved.ok());
    EXPECT_TRUE(saved.message().contains("Duplicate entry")) << str(saved.message());
    EXPECT_TRUE(saved.message().contains("the changes of record 1 were written before the error and stay written"))
        << str(saved.message());
    EXPECT_EQ(rowsOf(*c, "SELECT id, name FROM my_isam ORDER BY id"), "1|uno 2|two");
    // Only the written edit leaves the pending set; both inserts stay pending, so two changes
    // remain.
    EXPECT_EQ(m.updateStatus(1), db::UpdateStatus::Unchanged) << "written: no longer pending";
    EXPECT_EQ(m.updateStatus(3), db::UpdateStatus::Inserted);
    EXPECT_EQ(m.updateStatus(4), db::UpdateStatus::Inserted);
    EXPECT_EQ(m.changeCount(), 2);

    // Corrected, the next save writes the two inserts and nothing twice.
    ASSERT_OK(m.setValue(3, 0, 3));
    ASSERT_OK(db::UpdateApplier::apply(m, *c));
    EXPECT_EQ(rowsOf(*c, "SELECT id, name FROM my_isam ORDER BY id"), "1|uno 2|two 3|again 4|four");
    (void)q.exec("DROP TABLE my_isam, my_inno");
}

// A result of a table in another database is saved to that table, not to the one of the same
// name in the connection's own database.
TEST(MySqlDriver, AResultOfAnotherDatabaseIsSavedThere)
{
    SKARVO_REQUIRE_MYSQL();
    auto c = openMy();
    const QString other = MySqlTestServer::database() + "_other";
    db::Query q(c.get());
    // Both databases get a table named twin with the same row, so a save to the wrong table would
    // show in the checks below.
    ASSERT_OK(q.exec(QString("DROP DATABASE IF EXISTS %1; CREATE DATABASE %1;"
                             "CREATE TABLE %1.twin (id INT PRIMARY KEY, name VARCHAR(20));"
                             "INSERT INTO %1.twin VALUES (1, 'one');"
                             "DROP TABLE IF EXISTS twin; CREATE TABLE twin (id INT PRIMARY KEY, name VARCHAR(20));"
                             "INSERT INTO twin VALUES (1, 'one')")
                         .arg(other)));
    ASSERT_OK(q.exec(QString("SELECT id, name FROM %1.twin").arg(other)));
    ASSERT_OK(q.table()->setValue(1, 1, "changed"));
    // The result came from the other database; the save must change that table and leave the local
    // twin at 'one'.
    ASSERT_OK(db::UpdateApplier::apply(*q.table(), *c));
    EXPECT_EQ(rowsOf(*c, QString("SELECT name FROM %1.twin").arg(other)), "changed");
    EXPECT_EQ(rowsOf(*c, "SELECT name FROM twin"), "one");
    (void)q.exec(QString("DROP DATABASE %1; DROP TABLE twin").arg(other));
}

TEST(MySqlDriver, ADroppedConnectionEndsTheCommandAndClosesTheConnection)
{
    SKARVO_REQUIRE_MYSQL();
    auto c = openMy();
    auto killer = openMy();
    db::Query id(c.get());
    ASSERT_OK(id.exec("SELECT CONNECTION_ID()"));
    const QString victim = id.value(0).toString();
    bool disconnected = false;
    // Only the third notification callback is set; it records that the connection reported being
    // dropped.
    c->setNotifications({{}, {}, [&] {
                             disconnected = true;
                         }});
    // The connection is killed while its rows stream in.
    StoppingSink sink(100000000);
    bool killed = false;
    sink.onPoll = [&](int rows) {
        if (rows == 1000 && !killed) {
            killed = true;
            db::Query k(killer.get());
            EXPECT_OK(k.exec("KILL CONNECTION " + victim));
        }
    };
    // seq_1_to_3000000 is a MariaDB sequence table, so rows keep streaming in long enough for the
    // kill to arrive.
    const db::Result<> e = c->execute("SELECT seq, REPEAT('x', 200) FROM seq_1_to_3000000", sink);
    ASSERT_TRUE(killed);
    ASSERT_FALSE(e.ok());
    EXPECT_TRUE(e.message().startsWith("[MySQL] ")) << str(e.message());
    EXPECT_TRUE(e.message().contains("connection", Qt::CaseInsensitive)) << str(e.message());
    // The failed statement leaves the connection closed with the callback run, and open() still
    // works afterwards.
    EXPECT_FALSE(c->isOpen());
    EXPECT_TRUE(disconnected);
    ASSERT_OK(c->open()) << "and opens again";
}

TEST(MySqlDriver, UnconvertedBytesAndOtherCharacterSetsNeverBreakAValue)
{
    SKARVO_REQUIRE_MYSQL();
    auto c = openMy();
    db::Query q(c.get());
    ASSERT_OK(q.exec(
        "DROP TABLE IF EXISTS cs_latin; CREATE TABLE cs_latin (v VARCHAR(10) CHARACTER SET latin1);"
        "INSERT INTO cs_latin VALUES ('café')"));
    // Without conversion the server sends latin1 bytes: 0xE9 is no UTF-8.
    ASSERT_OK(q.exec("SET character_set_results = NULL"));
    db::Result<> e = q.exec("SELECT v FROM cs_latin");
    ASSERT_OK(e);
    // The byte that cannot be decoded becomes the replacement character U+FFFD, and the rest of
    // the value stays intact.
    EXPECT_EQ(q.value(0).toString(), QString("caf") + QChar(0xFFFD));

    // A connection with the latin1 character set decodes the column and also sends a non-ASCII
    // literal through intact.
    auto latin = openMy({{"CharacterSet", "latin1"}});
    db::Query l(latin.get());
    e = l.exec(QString::fromUtf8("SELECT v, 'Grüße' FROM cs_latin"));
    ASSERT_OK(e);
    EXPECT_EQ(l.value(0).toString(), QString::fromUtf8("café"));
    EXPECT_EQ(l.value(1).toString(), QString::fromUtf8("Grüße"));
}

TEST(MySqlDriver, CancelStopsEveryStatementOfAText)
{
    SKARVO_REQUIRE_MYSQL();
    auto c = openMy();
    // SLEEP() that is interrupted ends without an error, and the text would go on.
    const CancelledRun run =
        runAndCancel(*c, "SELECT SLEEP(30); SELECT SLEEP(30); SELECT 'reached' AS r", 300);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.error.error().layerCode, db::Error::Cancelled) << str(run.error.message());
    // Fewer than three result sets means the cancel ended the whole text, not just the sleeping
    // statement.
    EXPECT_LT(run.resultSets, 3u) << "the last statement did not run";
    db::Query q(c.get());
    // The connection stays usable after the cancel.
    EXPECT_OK(q.exec("SELECT 1"));
}

// A dead server or network is noticed within a minute, also while a statement waits for it.
TEST(MySqlDriver, TcpKeepAlivesAreOn)
{
    SKARVO_REQUIRE_MYSQL();
    auto c = openMy();
    my_socket fd = -1;
    // The driver's handle gives the socket, whose keep-alive options are then read back.
    ASSERT_EQ(mariadb_get_infov(static_cast<db::MySqlConnection*>(c.get())->handle(), MARIADB_CONNECTION_SOCKET, &fd), 0);
    int on = 0, idle = 0, interval = 0, count = 0;
    socklen_t n = sizeof on;
    ASSERT_EQ(getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, &n), 0);
    ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, &n), 0);
    ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, &n), 0);
    ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, &n), 0);
    EXPECT_EQ(on, 1);
    // Idle time plus every probe at its interval bounds how long a dead peer goes unnoticed, and
    // that must be 60 seconds or less.
    EXPECT_LE(idle + interval * count, 60);
}

} // namespace
