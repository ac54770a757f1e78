// What is special to the PostgreSQL driver (the shared scenarios are in conformance/).
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cmath>

#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "TestEnv.h"
#include "CancelledRun.h"
#include "PgTestServer.h"
#include "db/DriverRegistry.h"
#include "db/MemTable.h"
#include "db/MetaTables.h"
#include "db/Query.h"
#include "db/drivers/postgres/PgConnection.h"
#include "db/drivers/postgres/PgPlaceholders.h"

namespace {

// Turns a QString into std::string so gtest can compare it with char literals and print it in
// failure messages.
std::string str(const QString& s)
{
    return s.toStdString();
}

// Copies each extra parameter over the defaults from PgTestServer::connect() and opens the
// connection. A failed open is only recorded with EXPECT_OK, because ASSERT_* cannot be used in a
// function that returns a value, so the caller still gets the closed connection.
db::ConnectionPtr openPg(const db::ConnectionParams& extra = {})
{
    db::ConnectionPtr c = PgTestServer::connect();
    for (const auto& [k, v] : extra.items())
        c->params().setValue(k, v);
    const db::Result<> e = c->open();
    EXPECT_OK(e);
    return c;
}

// Each case walks one context the translator must skip: doubled quotes in a standard string,
// backslash escapes in E'' strings, a plain backslash ending a standard string, and $$ and $tag$
// quotes, where an inner $$ does not end $tag$. It also covers quoted identifiers, line comments
// up to the newline, nested block comments, and a$b, where $ inside a name opens no quote. An
// unterminated literal swallows the rest, so nothing is numbered and the count is 0.
TEST(PgPlaceholders, QuestionMarksOutsideLiteralsAndCommentsBecomeNumbered)
{
    struct Case {
        const char* in;
        const char* out;
        int count;
    };
    const Case cases[] = {
        {"SELECT ?, ?", "SELECT $1, $2", 2},
        {"SELECT '?', 'it''s ?', ?", "SELECT '?', 'it''s ?', $1", 1},
        {"SELECT E'a\\'?', ?", "SELECT E'a\\'?', $1", 1},
        {"SELECT 'a\\', ?", "SELECT 'a\\', $1", 1}, // a backslash is plain in a standard string
        {"SELECT $$ ? $$, $tag$ '? $$ $tag$, ?", "SELECT $$ ? $$, $tag$ '? $$ $tag$, $1", 1},
        {"SELECT \"col?\" FROM t WHERE a = ?", "SELECT \"col?\" FROM t WHERE a = $1", 1},
        {"SELECT ? -- what?\n, ?", "SELECT $1 -- what?\n, $2", 2},
        {"SELECT /* a /* nested? */ b? */ ?", "SELECT /* a /* nested? */ b? */ $1", 1},
        {"SELECT a$b, ?", "SELECT a$b, $1", 1},
        {"SELECT 'open ?", "SELECT 'open ?", 0},
    };
    for (const Case& c : cases) {
        // Starts at -1, so a translate() that never writes the count fails every case, including
        // those expecting 0.
        int count = -1;
        EXPECT_EQ(str(db::PgPlaceholders::translate(QString::fromUtf8(c.in), &count)), c.out)
            << c.in;
        EXPECT_EQ(count, c.count) << c.in;
    }
}

// Extra parameters must sit alongside the connection's other settings: the application name
// arrives as given, the session DateStyle begins with ISO, and the search_path option from
// PgTestServer::params() still puts the process schema first.
TEST(PgDriver, DefinitionParametersReachTheServer)
{
    SKARVO_REQUIRE_PG();
    auto c =
        openPg({{"ApplicationName", "Skarvo test"}, {"sslmode", "disable"}, {"LoadToTree", "0"}});
    db::Query q(c.get());
    ASSERT_OK(q.exec("SELECT current_setting('application_name'), current_setting('DateStyle'), "
                        "current_schema()"));
    EXPECT_EQ(q.value(0).toString(), "Skarvo test");
    EXPECT_TRUE(q.value(1).toString().startsWith("ISO"));
    EXPECT_EQ(q.value(2).toString(), PgTestServer::schema())
        << "the definition's own options are kept";
    // currentCatalog() must report the database named in the test server's parameters.
    EXPECT_EQ(c->currentCatalog(), testServer("postgres").database);
}

TEST(PgDriver, NoticesWarningsAndInfoAreMessagesInOrder)
{
    SKARVO_REQUIRE_PG();
    auto c = openPg();
    db::Query q(c.get());
    // One text runs as three statements. The DO block raises three messages at different levels,
    // and DROP TABLE IF EXISTS on a missing table raises a fourth notice, so messages must gather
    // across statements in server order.
    const db::Result<> e =
        q.exec("DO $$ BEGIN RAISE NOTICE 'first'; RAISE WARNING 'second' USING HINT = 'a hint'; "
               "RAISE INFO 'third'; END $$;\n"
               "SELECT 1 AS one;\n"
               "DROP TABLE IF EXISTS pg_no_such_table");
    ASSERT_OK(e);
    ASSERT_EQ(q.messages().size(), 4) << str(q.messages().join('|'));
    EXPECT_EQ(q.messages()[0], "NOTICE: first");
    // A hint travels inside its message, after a newline, and is not a message of its own; that is
    // why four entries come back and not five.
    EXPECT_EQ(q.messages()[1], "WARNING: second\nHINT: a hint");
    EXPECT_EQ(q.messages()[2], "INFO: third");
    EXPECT_TRUE(q.messages()[3].startsWith("NOTICE: table \"pg_no_such_table\" does not exist"));
    // There is one result per statement; index 1 is the SELECT, whose single cell must read 1.
    ASSERT_EQ(q.results().size(), 3u);
    EXPECT_EQ(q.results()[1].table->value(0, 0).toInt(), 1);
}

TEST(PgDriver, AnErrorSaysThatTheTextsEarlierChangesWereRolledBack)
{
    SKARVO_REQUIRE_PG();
    auto c = openPg();
    db::Query q(c.get());
    ASSERT_OK(q.exec("DROP TABLE IF EXISTS rb_t; CREATE TABLE rb_t (i int)"));
    // The INSERT succeeds and then the SELECT fails. The text runs as one implicit transaction, so
    // the insert is undone, and the error message must say so.
    db::Result<> e = q.exec("INSERT INTO rb_t VALUES (1); SELECT * FROM rb_no_such_table");
    ASSERT_FALSE(e.ok());
    EXPECT_EQ(q.results().size(), 1u) << "the insert was reported";
    EXPECT_TRUE(e.message().contains("were rolled back")) << str(e.message());
    ASSERT_OK(q.exec("SELECT count(*) FROM rb_t"));
    // A count of 0 confirms on the server that the reported rollback happened.
    EXPECT_EQ(q.value(0).toLongLong(), 0) << "as the message says";

    // With its own transaction control, or with nothing changed, there is nothing to say.
    e = q.exec("BEGIN; INSERT INTO rb_t VALUES (1); COMMIT; SELECT * FROM rb_no_such_table");
    EXPECT_FALSE(e.message().contains("rolled back")) << str(e.message());
    e = q.exec("SELECT 1; SELECT * FROM rb_no_such_table");
    EXPECT_FALSE(e.message().contains("rolled back")) << str(e.message());
}

TEST(PgDriver, TypesMapToFieldTypesAndValuesKeepTheirMeaning)
{
    SKARVO_REQUIRE_PG();
    auto c = openPg();
    db::Query setup(c.get());
    // Fixing the zone to UTC makes the timestamptz case deterministic: '23:59:58+02' is shown as
    // '21:59:58+00'.
    ASSERT_OK(setup.exec("SET TimeZone = 'UTC'"));
    struct Case {
        const char* expr;
        db::FieldType type;
        QVariant value;
        // Size, precision and scale default to 0, which is what every column without a declared
        // length or numeric scale must report.
        int size = 0, precision = 0, scale = 0;
    };
    const QByteArray bytes("\x00\xff\x10", 3);
    // Each case is one column of a single SELECT row, so result column i is checked against
    // cases[i]. numeric(12,3) reports size 3 besides precision 12 and scale 3, and returns the
    // exact decimal string. char(3) pads 'ab' to 'ab ' with size 3. int2 and int4 values both
    // arrive as qint64.
    const Case cases[] = {
        {"'-32768'::int2", db::FieldType::Smallint, qint64(-32768)},
        {"2147483647::int4", db::FieldType::Integer, qint64(2147483647)},
        {"9223372036854775807::int8", db::FieldType::Largeint, qint64(9223372036854775807LL)},
        {"123456789.125::numeric(12,3)", db::FieldType::FMTBcd, "123456789.125", 3, 12, 3},
        {"1.5::float4", db::FieldType::Single, 1.5},
        {"'-Infinity'::float8", db::FieldType::Float, -INFINITY},
        {"true", db::FieldType::Boolean, true},
        {"'ab'::char(3)", db::FieldType::FixedWideChar, "ab ", 3},
        {"'Grüße'::varchar(10)", db::FieldType::WideString, QString::fromUtf8("Grüße"), 10},
        {"'long text'::text", db::FieldType::WideMemo, "long text"},
        {"'\\x00ff10'::bytea", db::FieldType::Blob, bytes},
        {"'2024-02-29'::date", db::FieldType::Date, QDate(2024, 2, 29)},
        {"'13:14:15.5'::time", db::FieldType::Time, QTime(13, 14, 15, 500)},
        {"'2024-02-29 23:59:58.125'::timestamp", db::FieldType::DateTime,
         QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 125), Qt::UTC)},
        // Values the table cannot hold in its own form stay as the server's text.
        {"'2024-02-29 23:59:58.123456'::timestamp", db::FieldType::DateTime,
         "2024-02-29 23:59:58.123456"},
        {"'infinity'::date", db::FieldType::Date, "infinity"},
        {"'2024-02-29 23:59:58+02'::timestamptz", db::FieldType::TimeStampOffset,
         "2024-02-29 21:59:58+00"},
        {"'1 day 2 hours'::interval", db::FieldType::WideString, "1 day 02:00:00"},
        {"'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'::uuid", db::FieldType::Guid,
         "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"},
        {"'{\"a\": 1}'::jsonb", db::FieldType::WideMemo, "{\"a\": 1}"},
        {"ARRAY[1,2]", db::FieldType::WideMemo, "{1,2}"},
        {"'12.34'::money", db::FieldType::Currency, 12.34},
        {"NULL::int4", db::FieldType::Integer, QVariant()},
    };
    QStringList exprs;
    for (const Case& k : cases)
        exprs << QString::fromUtf8(k.expr);
    db::Query q(c.get());
    const db::Result<> e = q.exec("SELECT " + exprs.join(", "));
    ASSERT_OK(e);
    const db::MemTable& m = *q.table();
    // Type names are compared as strings so that a mismatch prints readable names instead of enum
    // numbers.
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& k = cases[i];
        const db::FieldDef& f = m.field(i);
        EXPECT_EQ(str(db::fieldTypeName(f.type)), str(db::fieldTypeName(k.type))) << k.expr;
        EXPECT_EQ(f.size, k.size) << k.expr;
        EXPECT_EQ(f.precision, k.precision) << k.expr;
        EXPECT_EQ(f.scale, k.scale) << k.expr;
        // Computed expressions have no base table, so every column here must be read-only.
        EXPECT_TRUE(f.readOnly) << k.expr;
        // The expected value fixes the form. The .125 timestamp becomes a QDateTime, while .123456
        // stays the server's text because QTime holds only milliseconds; 'infinity' and the
        // interval likewise stay text.
        EXPECT_EQ(m.value(0, i), k.value) << k.expr << ": " << str(m.value(0, i).toString());
    }
}

TEST(PgDriver, ParametersAreValuesAndLiteralsKeepTheirQuestionMarks)
{
    SKARVO_REQUIRE_PG();
    auto c = openPg();
    db::Query q(c.get());
    // The text mixes a literal '?' with five placeholders, so only the five may be numbered, and
    // each is sent as a bound value.
    q.setSql("SELECT '?' AS q, ? AS p, ?::int + 1 AS n, ?::bytea AS b, ?::text IS NULL AS isnull, "
             "?::text AS s");
    const QByteArray bytes("\x00\x01'", 3);
    // The first value holds a quote, a question mark and a comment marker, and must come back
    // verbatim. 41 goes through ?::int + 1 to give 42. The byte array must round-trip through
    // bytea, the null QVariant must arrive as SQL NULL, and the last string needs four-byte UTF-8.
    q.setParams({"x?'; DROP TABLE t; --", 41, bytes, QVariant(), "Grüße 🙂"});
    const db::Result<> e = q.exec();
    ASSERT_OK(e);
    EXPECT_EQ(q.value("q").toString(), "?");
    EXPECT_EQ(q.value("p").toString(), "x?'; DROP TABLE t; --");
    EXPECT_EQ(q.value("n").toLongLong(), 42);
    EXPECT_EQ(q.value("b").toByteArray(), bytes);
    EXPECT_TRUE(q.value("isnull").toBool());
    EXPECT_EQ(q.value("s").toString(), QString::fromUtf8("Grüße 🙂"));
}

TEST(PgDriver, MetadataOfAFixtureSchema)
{
    SKARVO_REQUIRE_PG();
    auto c = openPg();
    db::Query q(c.get());
    // The fixture covers a quoted table name with a space and capitals, a composite primary key, a
    // unique column, and two foreign keys with different rules. It also has a descending index, a
    // view, a materialized view, a standalone sequence, a function with a default and an OUT
    // parameter, an overloaded function and a procedure. Everything is dropped first so the
    // CREATEs cannot collide.
    const db::Result<> setupError = q.exec(R"(
        DROP TABLE IF EXISTS "Order Details", products, categories CASCADE;
        DROP SEQUENCE IF EXISTS seq_invoice;
        CREATE TABLE categories (id int PRIMARY KEY);
        CREATE TABLE products (id serial PRIMARY KEY, name text NOT NULL UNIQUE,
            category_id int CONSTRAINT fk_prod_cat REFERENCES categories (id) ON DELETE SET NULL);
        CREATE TABLE "Order Details" (order_id int NOT NULL, product_id int NOT NULL,
            qty numeric(8,2) DEFAULT 1, note varchar(200), PRIMARY KEY (order_id, product_id),
            CONSTRAINT fk_od_product FOREIGN KEY (product_id) REFERENCES products (id)
                ON DELETE RESTRICT ON UPDATE CASCADE);
        COMMENT ON TABLE "Order Details" IS 'lines of an order';
        CREATE INDEX ix_od_note ON "Order Details" (note DESC);
        CREATE VIEW v_products AS SELECT id, name FROM products;
        CREATE MATERIALIZED VIEW mv_products AS SELECT id FROM products;
        CREATE SEQUENCE seq_invoice;
        CREATE FUNCTION add_tax(amount numeric, rate numeric DEFAULT 0.2, OUT gross numeric)
            AS $$ SELECT amount * (1 + rate) $$ LANGUAGE sql;
        CREATE FUNCTION twice(x int) RETURNS int AS 'SELECT x * 2' LANGUAGE sql;
        CREATE FUNCTION twice(x text) RETURNS text AS 'SELECT x || x' LANGUAGE sql;
        CREATE PROCEDURE reset_products(keep int) LANGUAGE sql AS $$ DELETE FROM products WHERE id > keep $$;
    )");
    ASSERT_OK(setupError);

    // Runs one metadata request in the process schema; object and sub narrow it to a table and,
    // for index fields, to one index.
    auto meta = [&](db::MetaKind kind, const QString& object = {}, const QString& sub = {}) {
        db::MetaRequest r;
        r.kind = kind;
        r.schema = PgTestServer::schema();
        r.object = object;
        r.subObject = sub;
        db::Result<> e;
        db::MemTablePtr t = c->metadata(r).value();
        EXPECT_OK(e);
        return t;
    };
    // Joins one named column of every row with '|', so a whole metadata column compares as one
    // string, e.g. "order_id|product_id|qty|note".
    auto column = [](const db::MemTablePtr& t, const char* name) {
        QStringList values;
        for (int r = 0; r < t->rowCount(); ++r)
            values << t->value(r, t->fieldIndex(name)).toString();
        return values.join('|');
    };

    db::MemTablePtr tables = meta(db::MetaKind::Tables);
    QStringList listed; // the fixture's tables (other tests of this process add their own)
    const QStringList fixture{"categories", "Order Details", "products",
                              "v_products", "mv_products",   "seq_invoice"};
    // Column 3 holds the name and column 4 its kind: base tables report 1, and the view and the
    // materialized view report 2. The sequence is in the fixture list but is not among the tables
    // at all. Rows come in byte order, so "Order Details" with its capital O sorts before
    // "categories".
    for (int r = 0; r < tables->rowCount(); ++r)
        if (fixture.contains(tables->value(r, 3).toString()))
            listed << tables->value(r, 3).toString() + ":" + tables->value(r, 4).toString();
    EXPECT_EQ(str(listed.join('|')),
              "Order Details:1|categories:1|mv_products:2|products:1|v_products:2");
    // Checks the first row's catalog against the database of the test server.
    EXPECT_EQ(column(tables, "CATALOG_NAME").section('|', 0, 0), testServer("postgres").database);

    db::MemTablePtr fields = meta(db::MetaKind::TableFields, "Order Details");
    EXPECT_EQ(column(fields, "COLUMN_NAME"), "order_id|product_id|qty|note");
    EXPECT_EQ(column(fields, "COLUMN_TYPENAME"), "int4|int4|numeric|varchar");
    // numeric(8,2) gives precision 8 and scale 2, varchar(200) gives length 200, and the int4
    // columns report 0 in all three.
    EXPECT_EQ(column(fields, "COLUMN_PRECISION"), "0|0|8|0");
    EXPECT_EQ(column(fields, "COLUMN_SCALE"), "0|0|2|0");
    EXPECT_EQ(column(fields, "COLUMN_LENGTH"), "0|0|0|200");
    // qty has a default and no NOT NULL, so both bits are set; order_id is NOT NULL and must lack
    // AttrAllowNull.
    const int qtyAttrs = fields->value(2, fields->fieldIndex("COLUMN_ATTRIBUTES")).toInt();
    EXPECT_TRUE((qtyAttrs & db::AttrDefault) && (qtyAttrs & db::AttrAllowNull));
    EXPECT_FALSE(fields->value(0, fields->fieldIndex("COLUMN_ATTRIBUTES")).toInt() &
                 db::AttrAllowNull);
    db::MemTablePtr products = meta(db::MetaKind::TableFields, "products");
    EXPECT_TRUE(products->value(0, products->fieldIndex("COLUMN_ATTRIBUTES")).toInt() &
                db::AttrAutoInc)
        << "a serial column counts itself";
    // PRODUCTS is matched the way PostgreSQL folds unquoted names, finding products with its three
    // columns.
    EXPECT_EQ(meta(db::MetaKind::TableFields, "PRODUCTS")->rowCount(), 3)
        << "unquoted names fold to lower case";

    db::MemTablePtr pk = meta(db::MetaKind::PrimaryKey, "Order Details");
    ASSERT_EQ(pk->rowCount(), 1);
    // The composite primary key is a single index row, and PrimaryKeyFields lists both of its
    // columns in key order.
    EXPECT_EQ(column(pk, "INDEX_TYPE"), "2");
    db::MemTablePtr pkFields = meta(db::MetaKind::PrimaryKeyFields, "Order Details");
    EXPECT_EQ(column(pkFields, "COLUMN_NAME"), "order_id|product_id");
    EXPECT_EQ(column(meta(db::MetaKind::IndexFields, "Order Details", "ix_od_note"), "SORT_ORDER"),
              "D");
    db::MemTablePtr ix = meta(db::MetaKind::Indexes, "products");
    // The primary key index comes before the one made by UNIQUE on name, and the two report
    // different INDEX_TYPE values, 2 and 1.
    EXPECT_EQ(column(ix, "INDEX_NAME"), "products_pkey|products_name_key");
    EXPECT_EQ(column(ix, "INDEX_TYPE"), "2|1");

    db::MemTablePtr fk = meta(db::MetaKind::ForeignKeys, "Order Details");
    EXPECT_EQ(column(fk, "FKEY_NAME"), "fk_od_product");
    EXPECT_EQ(column(fk, "PKEY_TABLE_NAME"), "products");
    // Rules come back as db::CascadeRule numbers: RESTRICT and ON UPDATE CASCADE here, and below,
    // SET NULL for the key from products to categories.
    EXPECT_EQ(column(fk, "DELETE_RULE"), QString::number(int(db::CascadeRule::Restrict)));
    EXPECT_EQ(column(fk, "UPDATE_RULE"), QString::number(int(db::CascadeRule::Cascade)));
    EXPECT_EQ(column(meta(db::MetaKind::ForeignKeys, "products"), "DELETE_RULE"),
              QString::number(int(db::CascadeRule::SetNull)));
    db::MemTablePtr fkFields = meta(db::MetaKind::ForeignKeyFields, "Order Details");
    EXPECT_EQ(column(fkFields, "COLUMN_NAME") + "->" + column(fkFields, "PKEY_COLUMN_NAME"),
              "product_id->id");

    db::MemTablePtr procs = meta(db::MetaKind::Procedures);
    // The two twice overloads share a name and get OVERLOAD 1 and 2, while unique names get 0.
    // reset_products, the only CREATE PROCEDURE, is the row with a different PROC_TYPE. add_tax
    // counts two IN parameters and the OUT gross; a RETURNS value is not counted as an OUT
    // parameter.
    EXPECT_EQ(column(procs, "PROC_NAME"), "add_tax|reset_products|twice|twice");
    EXPECT_EQ(column(procs, "PROC_TYPE"), "1|0|1|1");
    EXPECT_EQ(column(procs, "OVERLOAD"), "0|0|1|2");
    EXPECT_EQ(column(procs, "IN_PARAMS") + "/" + column(procs, "OUT_PARAMS"), "2|1|1|1/1|0|0|0");

    db::MemTablePtr args = meta(db::MetaKind::ProcArgs, "add_tax");
    EXPECT_EQ(column(args, "PARAM_NAME"), "amount|rate|gross");
    EXPECT_EQ(column(args, "PARAM_TYPE"), "1|1|2");
    EXPECT_EQ(column(args, "PARAM_TYPENAME"), "numeric|numeric|numeric");
    db::MemTablePtr twice = meta(db::MetaKind::ProcArgs, "twice");
    // A function with RETURNS gets a row named Result ahead of its argument, with its own
    // PARAM_TYPE, and each overload is listed in turn. add_tax, whose result is an OUT parameter,
    // has no such row.
    EXPECT_EQ(column(twice, "PARAM_NAME"), "Result|x|Result|x");
    EXPECT_EQ(column(twice, "PARAM_TYPE"), "4|1|4|1");
    EXPECT_EQ(column(twice, "PARAM_TYPENAME"), "integer|integer|text|text");
    // A procedure has no Result row, only its argument.
    EXPECT_EQ(column(meta(db::MetaKind::ProcArgs, "reset_products"), "PARAM_NAME"), "keep");

    // The serial column's own sequence is listed alongside the standalone one.
    EXPECT_EQ(column(meta(db::MetaKind::Generators), "GENERATOR_NAME"),
              "products_id_seq|seq_invoice");

    db::MemTablePtr schemas = meta(db::MetaKind::Schemas);
    EXPECT_TRUE(column(schemas, "SCHEMA_NAME").split('|').contains(PgTestServer::schema()));
    // System schemas such as pg_catalog are left out of the list.
    EXPECT_FALSE(column(schemas, "SCHEMA_NAME").split('|').contains("pg_catalog"));
    EXPECT_TRUE(column(meta(db::MetaKind::Catalogs), "CATALOG_NAME")
                    .split('|')
                    .contains(testServer("postgres").database));

    // Each table-specific kind, asked about a table that does not exist, must fail with
    // ObjectNotFound and with a message carrying the [PG] prefix.
    for (db::MetaKind kind : {db::MetaKind::TableFields, db::MetaKind::Indexes,
                              db::MetaKind::ForeignKeys, db::MetaKind::ProcArgs}) {
        db::MetaRequest r;
        r.kind = kind;
        r.schema = PgTestServer::schema();
        r.object = "Order Lines";
        db::Result<> e;
        e = c->metadata(r);
        EXPECT_EQ(e.error().layerCode, db::Error::ObjectNotFound) << int(kind) << str(e.message());
        EXPECT_TRUE(e.message().startsWith("[PG] "));
    }
}

// COPY writes numbers and dates straight from the table's storage; the server must store exactly
// what the general path (one QVariant per value) stores, edge values and escapes included.
TEST(PgDriver, BulkCopyStoresWhatParameterInsertsStore)
{
    SKARVO_REQUIRE_PG();
    using T = db::FieldType;
    // Pairs each field type under test with the column type it is stored in; time(3) and
    // timestamp(3) keep milliseconds, the precision of QTime.
    const struct {
        T type;
        const char* sqlType;
    } columns[] = {{T::Largeint, "bigint"}, {T::Boolean, "boolean"}, {T::Float, "float8"},
                   {T::FMTBcd, "numeric(12,3)"}, {T::WideMemo, "text"}, {T::Blob, "bytea"},
                   {T::Date, "date"},       {T::Time, "time(3)"},     {T::DateTime, "timestamp(3)"}};
    db::FieldDefs fields;
    QStringList names, ddl;
    for (const auto& c : columns) {
        db::FieldDef f;
        // Columns are named c0 to c8 by position, and the same names build both the DDL and the
        // insert column list.
        f.name = QStringLiteral("c%1").arg(fields.size());
        f.type = c.type;
        fields << f;
        names << f.name;
        ddl << f.name + " " + c.sqlType;
    }
    db::MemTable m(fields);
    // The rows hold edge values: text with tab, newline, backslash and CR, which the COPY text
    // format must escape, and empty text and an empty blob besides NULL. They also hold -1e300,
    // NaN and -infinity, dates from year 1 to 9999, and a timestamp before 1970. The third row is
    // NULL everywhere except the float and the timestamp.
    const QList<QVariantList> rows = {
        {qint64(-5), true, 0.1, "12.500", QString::fromUtf8("Grüße\ttab\nline\\back\rcr"), QByteArray("\0\xff\\", 3),
         QDate(2024, 2, 29), QTime(8, 5, 3), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 7), Qt::UTC)},
        {qint64(1) << 40, false, -1e300, "-0.001", "", QByteArray(), QDate(999, 12, 31), QTime(0, 0, 0, 1),
         QDateTime(QDate(1969, 12, 31), QTime(23, 0), Qt::UTC)},
        {QVariant(), QVariant(), std::nan(""), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
         QDateTime(QDate(1000, 1, 1), QTime(0, 0), Qt::UTC)},
        {qint64(0), true, -HUGE_VAL, "0", "plain", QByteArray("x"), QDate(1, 1, 1), QTime(23, 59, 59, 999),
         QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC)},
    };
    for (const QVariantList& r : rows) {
        // Each row is built by beginRow, then one addValue per column in field order, then endRow.
        m.beginRow();
        for (const QVariant& v : r)
            m.addValue(v);
        m.endRow();
    }

    auto c = openPg();
    db::Query q(c.get());
    const QString list = ddl.join(", ");
    // Two identical tables, each with a serial n first, so rows can be read back in insertion
    // order.
    ASSERT_OK(q.exec(QStringLiteral("DROP TABLE IF EXISTS bulk; DROP TABLE IF EXISTS plain; "
                                       "CREATE TABLE bulk (n serial, %1); CREATE TABLE plain (n serial, %1)")
                            .arg(list)));
    const QList<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    // The same rows go once through insertRows and once through insertRowsByParameters. The range
    // 1 to recordCount() covers all four rows, as the 4 * 9 count below checks.
    db::Result<> e = c->insertRows("bulk", names, m, all, 1, m.recordCount());
    ASSERT_OK(e);
    e = c->insertRowsByParameters("plain", names, m, all, 1, m.recordCount());
    ASSERT_OK(e);

    // Casts every column to text on the server, so both tables compare in the server's own
    // rendering; NULL is spelled out to tell it from an empty string.
    const auto dump = [&](const QString& table) {
        db::Query d(c.get());
        EXPECT_OK(d.exec(QStringLiteral("SELECT %1::text FROM %2 ORDER BY n").arg(names.join("::text, "), table)));
        QStringList out;
        for (int row = 0; row < d.table()->rowCount(); ++row)
            for (int col = 0; col < d.table()->fieldCount(); ++col)
                out << (d.table()->isNull(row, col) ? QStringLiteral("NULL") : d.table()->value(row, col).toString());
        return out;
    };
    const QStringList bulk = dump("bulk");
    EXPECT_EQ(bulk.size(), 4 * 9);
    EXPECT_EQ(bulk, dump("plain"));
    EXPECT_TRUE(bulk.contains(QString::fromUtf8("Grüße\ttab\nline\\back\rcr")));
    // 7 ms must print as .007, and the 1969 value checks a time before the epoch.
    EXPECT_TRUE(bulk.contains("2024-02-29 23:59:59.007")) << str(bulk.join(" | "));
    EXPECT_TRUE(bulk.contains("1969-12-31 23:00:00"));
    EXPECT_TRUE(bulk.contains("NaN"));
}

TEST(PgDriver, BaseTablesAreLookedUpAndFollowARename)
{
    SKARVO_REQUIRE_PG();
    auto c = openPg();
    db::Query q(c.get());
    ASSERT_OK(q.exec("DROP TABLE IF EXISTS bt_a, bt_b, bt_renamed;"
                        "CREATE TABLE bt_a (id int PRIMARY KEY, name text);"
                        "CREATE TABLE bt_b (id int PRIMARY KEY, a_id int)"));
    // Two result sets of two tables not seen before, in one text.
    db::Result<> e =
        q.exec("SELECT id, name AS label, id * 2 AS calc FROM bt_a; SELECT a_id FROM bt_b");
    ASSERT_OK(e);
    const db::MemTable& a = *q.results()[0].table;
    EXPECT_EQ(a.field(0).baseTable, "bt_a");
    EXPECT_EQ(a.field(0).baseSchema, PgTestServer::schema());
    // inPrimaryKey and nullable come from the table's definition: id is the primary key and
    // therefore NOT NULL.
    EXPECT_TRUE(a.field(0).inPrimaryKey);
    EXPECT_FALSE(a.field(0).nullable);
    // The alias changes only the result name. baseColumn still points at name, so the field stays
    // writable, unlike the computed calc.
    EXPECT_EQ(a.field(1).baseColumn, "name");
    EXPECT_EQ(a.field(1).name, "label");
    EXPECT_FALSE(a.field(1).readOnly);
    EXPECT_TRUE(a.field(2).readOnly);
    EXPECT_TRUE(a.field(2).baseTable.isEmpty());
    EXPECT_EQ(q.results()[1].table->field(0).baseTable, "bt_b");

    e = q.exec("SELECT a.name, b.a_id FROM bt_a a JOIN bt_b b ON b.a_id = a.id");
    ASSERT_OK(e);
    // Columns from a join are made read-only.
    EXPECT_TRUE(q.table()->field(0).readOnly && q.table()->field(1).readOnly);
    EXPECT_EQ(q.table()->field(1).baseTable, "bt_b")
        << "a join still tells where each column comes from";

    // The server does not tell aliases apart: a table joined with itself shows as a column seen
    // twice.
    ASSERT_OK(q.exec("SELECT x.id, y.id, y.name FROM bt_a x JOIN bt_a y ON y.id = x.id"));
    EXPECT_TRUE(q.table()->field(0).readOnly && q.table()->field(2).readOnly) << "a self-join";

    ASSERT_OK(q.exec("ALTER TABLE bt_a RENAME TO bt_renamed"));
    ASSERT_OK(q.exec("SELECT name FROM bt_renamed"));
    // The base table reported after the rename is the new name, not bt_a.
    EXPECT_EQ(q.table()->field(0).baseTable, "bt_renamed");
}

TEST(PgDriver, ADroppedConnectionEndsTheCommandAndClosesTheConnection)
{
    SKARVO_REQUIRE_PG();
    auto c = openPg();
    bool disconnected = false;
    // The third callback runs when the connection is lost; the test only records that it ran.
    c->setNotifications({{}, {}, [&] {
                             disconnected = true;
                         }});
    db::Query q(c.get());
    // The backend ends itself at row 20000 of two million, so the connection drops while rows are
    // still streaming in.
    const db::Result<> e =
        q.exec("SELECT g, CASE WHEN g = 20000 THEN pg_terminate_backend(pg_backend_pid()) END "
               "FROM generate_series(1, 2000000) g");
    ASSERT_FALSE(e.ok());
    EXPECT_TRUE(e.message().startsWith("[PG] ")) << str(e.message());
    EXPECT_TRUE(e.message().contains("connection", Qt::CaseInsensitive)) << str(e.message());
    EXPECT_FALSE(c->isOpen());
    EXPECT_TRUE(disconnected);
    EXPECT_FALSE(q.exec("SELECT 1").ok()) << "a closed connection refuses commands";
    ASSERT_OK(c->open()) << "and opens again";
}

TEST(PgDriver, ACancelNeverLandsOnTheNextCommand)
{
    SKARVO_REQUIRE_PG();
    auto c = openPg();
    // The server applies a cancel request to whatever runs when it arrives: a request still on
    // its way when the cancelled command ends must not stop the one sent right after it.
    for (int round = 0; round < 4; ++round) {
        // runAndCancel starts the 30-second sleep and cancels it after the given delay of 300;
        // ended confirms that the run came back.
        const CancelledRun run = runAndCancel(*c, "SELECT pg_sleep(30)", 300);
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.error.error().layerCode, db::Error::Cancelled);
        db::Query next(c.get());
        // The next command sleeps half a second, long enough for a late cancel to land on it and
        // fail this check; four rounds raise the odds of hitting that timing.
        const db::Result<> e = next.exec("SELECT pg_sleep(0.5), 1");
        EXPECT_OK(e) << "round " << round;
    }
}

TEST(PgDriver, InvalidUtf8AndOtherCharacterSetsNeverBreakAValue)
{
    SKARVO_REQUIRE_PG();
    // A separate database, named after the process schema so that parallel test processes do not
    // collide.
    const QString db = PgTestServer::schema() + "_ascii";
    auto admin = openPg();
    db::Query q(admin.get());
    (void)q.exec("DROP DATABASE IF EXISTS " + db);
    // SQL_ASCII stores bytes without checking them; an encoding other than the template's requires
    // template0 and a C locale.
    ASSERT_OK(q.exec("CREATE DATABASE " + db +
                        " ENCODING 'SQL_ASCII' TEMPLATE template0 LC_COLLATE 'C' LC_CTYPE 'C'"));
    // Opens a fresh connection on each call so that each CharacterSet applies from connect, then
    // returns the first cell through value.
    auto query = [&](const db::ConnectionParams& p, const QString& sql, QString* value) {
        auto c = db::DriverRegistry::create("PG", p).value();
        db::Result<> e = c->open();
        if (e.ok()) {
            db::Query r(c.get());
            e = r.exec(sql);
            if (e.ok())
                *value = r.value(0).toString();
        }
        return e;
    };
    db::ConnectionParams ascii = PgTestServer::params();
    ascii.setValue("Database", db);
    // The process schema exists only in the test database, so its search_path option is dropped.
    ascii.remove("options");
    QString v;
    // The database keeps bytes as they came: 0xE9 is no UTF-8, and the server says so.
    db::Result<> e = query(ascii, "SELECT E'caf\\xe9 ok'", &v);
    EXPECT_TRUE(e.message().startsWith("[PG] ")) << str(e.message());
    EXPECT_TRUE(e.message().contains("invalid byte sequence")) << str(e.message());
    // With LATIN1 as the client set, the same byte is read as a Latin-1 character.
    ascii.setValue("CharacterSet", "LATIN1");
    e = query(ascii, "SELECT E'caf\\xe9 ok'", &v);
    EXPECT_OK(e);
    EXPECT_EQ(v, QString::fromUtf8("café ok"));

    // Against the UTF-8 test database, a LATIN1 client set converts in both directions, so Grüße
    // arrives intact.
    db::ConnectionParams latin1 = PgTestServer::params();
    latin1.setValue("CharacterSet", "LATIN1");
    e = query(latin1, QString::fromUtf8("SELECT 'Grüße'"), &v);
    EXPECT_OK(e);
    EXPECT_EQ(v, QString::fromUtf8("Grüße"));
    // chr(12354) is a code point far above 255, so the server cannot convert it to LATIN1.
    e = query(latin1, "SELECT chr(12354)", &v);
    EXPECT_TRUE(e.message().startsWith("[PG] "))
        << "a character Latin-1 cannot hold is the server's error";

    latin1.setValue("CharacterSet", "NO-SUCH-SET");
    e = query(latin1, "SELECT 1", &v);
    // An unknown set fails, and the message names the value that was given.
    EXPECT_TRUE(e.message().contains("NO-SUCH-SET")) << str(e.message());
    (void)q.exec("DROP DATABASE IF EXISTS " + db);
}

TEST(PgDriver, HugeValuesArriveWhole)
{
    SKARVO_REQUIRE_PG();
    auto c = openPg();
    db::Query q(c.get());
    // 64 MiB of text and 8 MiB of bytea: repeat('ab', 8 Mi) makes 16 Mi hex digits, which decode
    // to 8 Mi bytes.
    const db::Result<> e = q.exec("SELECT repeat('x', 64 * 1024 * 1024) AS t, "
                               "decode(repeat('ab', 8 * 1024 * 1024), 'hex') AS b");
    ASSERT_OK(e);
    // rawBytes gives the stored bytes; each 'x' is one byte in UTF-8, so the size equals the
    // character count.
    EXPECT_EQ(q.table()->rawBytes(0, 0).size(), 64 * 1024 * 1024);
    const QByteArray b = q.value(1).toByteArray();
    EXPECT_EQ(b.size(), 8 * 1024 * 1024);
    // Every byte must be the decoded pair, so the number of matching bytes equals the size.
    EXPECT_EQ(b.count('\xab'), b.size());
}

TEST(PgDriver, AServerThatIgnoresTheCancelIsGivenUp)
{
    SKARVO_REQUIRE_PG();
    // Signalling a backend that runs as another user needs root.
    if (geteuid() != 0)
        GTEST_SKIP() << "stopping a server process needs root";
    auto c = openPg();
    db::Query q(c.get());
    ASSERT_OK(q.exec("SELECT pg_backend_pid()"));
    const pid_t backend = pid_t(q.value(0).toLongLong());
    // A stopped backend reads nothing and answers nothing, not even the cancel request.
    ASSERT_EQ(kill(backend, SIGSTOP), 0);
    // With the command timeout at 1, the driver cancels, gets no answer, and must give up and
    // close the connection; the timer requires this within 10 seconds.
    c->setCommandTimeout(1);
    QElapsedTimer timer;
    timer.start();
    const db::Result<> e = q.exec("SELECT 1");
    // The backend is resumed at once, so the server is not left with a stopped process whatever
    // the result.
    kill(backend, SIGCONT);
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_EQ(e.error().layerCode, db::Error::Cancelled) << str(e.message());
    EXPECT_TRUE(e.message().contains("did not answer the cancel request")) << str(e.message());
    EXPECT_FALSE(c->isOpen());
}

// A dead server or network is noticed within a minute, also while a statement waits for it: TCP
// keep-alives are on, unless the definition sets its own.
TEST(PgDriver, TcpKeepAlivesAreOn)
{
    SKARVO_REQUIRE_PG();
    // Without a setting the idle time must be 20; a definition's keepalives_idle of 7 replaces it.
    const std::pair<db::ConnectionParams, int> cases[] = {{{}, 20}, {{{"keepalives_idle", "7"}}, 7}};
    for (const auto& [extra, idle] : cases) {
        auto c = openPg(extra);
        const int fd = PQsocket(static_cast<db::PgConnection*>(c.get())->handle());
        int on = 0, seconds = 0, interval = 0, count = 0;
        // One length serves all four reads, since each option is an int.
        socklen_t n = sizeof on;
        ASSERT_EQ(getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, &n), 0);
        ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &seconds, &n), 0);
        ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, &n), 0);
        ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, &n), 0);
        EXPECT_EQ(on, 1);
        EXPECT_EQ(seconds, idle);
        // The idle time plus all probes must fit in 60 s: with idle 20, interval times count may
        // reach 40.
        EXPECT_LE(seconds + interval * count, 60);
    }
}

} // namespace
