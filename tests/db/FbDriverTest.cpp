// What is special to the Firebird driver (the shared scenarios are in conformance/).
#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <ibase.h>

#include "TestEnv.h"
#include "CancelledRun.h"
#include "FbTestServer.h"
#include "db/DriverRegistry.h"
#include "db/MetaTables.h"
#include "db/Query.h"
#include "db/drivers/firebird/FbStatementSplitter.h"

namespace {

// Turns a QString into std::string, so gtest prints readable text when a comparison fails.
std::string str(const QString& s)
{
    return s.toStdString();
}

// Creates the connection for the given id and opens it; a failed open is recorded as a non-fatal
// expectation and the connection is still returned. The same database file can be opened under
// "FB", "IB" or "IBLite".
db::ConnectionPtr openFb(const db::ConnectionParams& params, const QString& id = "FB")
{
    db::ConnectionPtr c = db::DriverRegistry::create(id, params).value();
    const db::Result<> e = c->open();
    EXPECT_OK(e);
    return c;
}

// The example database, a copy of its own for this test.
db::ConnectionPtr openExample(const QString& id = "FB")
{
    // Each call gives a new copy of the example database, so changes made by one test never reach
    // another; an empty path means no copy could be made.
    const QString file = FbTestServer::exampleCopy();
    EXPECT_FALSE(file.isEmpty());
    return openFb({{"Database", file}, {"User_Name", "SYSDBA"}}, id);
}

// Values of column `name` in the rows of a metadata table.
QStringList column(const db::MemTablePtr& t, const QString& name)
{
    QStringList out;
    // Looks the column up by name once, then reads it in every row in row order.
    const int c = t->fieldIndex(name);
    for (int r = 0; r < t->rowCount(); ++r)
        out << t->value(r, c).toString();
    return out;
}

// Semicolons inside quoted literals, double-quoted names, line and block comments, q'{...}'
// literals and routine bodies do not end a statement. A line comment stays with the statement it
// ends, while the block comment before the second statement is dropped. In routine bodies the
// nested BEGIN...END and CASE...END blocks are matched, so only the semicolon after the outer END
// cuts.
TEST(FbStatementSplitter, CutsAtTerminatorsOutsideLiteralsCommentsAndRoutineBodies)
{
    struct Case {
        const char* text;
        QStringList statements;
    };
    // ALTER TRIGGER ... INACTIVE has no body and ends at its semicolon, whereas CREATE OR ALTER
    // TRIGGER has one and runs to the end of the text. SET TERM switches the terminator to '^' and
    // back, and the SET TERM lines themselves are left out. Text made only of semicolons and
    // spaces gives no statements.
    const Case cases[] = {
        {"SELECT 1 FROM RDB$DATABASE; SELECT ';' FROM RDB$DATABASE;", {"SELECT 1 FROM RDB$DATABASE", "SELECT ';' FROM RDB$DATABASE"}},
        {"SELECT \"a;b\" FROM t -- x; y\n; /* ; */ SELECT q'{it's; here}' FROM t",
         {"SELECT \"a;b\" FROM t -- x; y", "SELECT q'{it's; here}' FROM t"}},
        {"CREATE PROCEDURE p (n INTEGER = CAST(1 AS INTEGER)) RETURNS (t INTEGER) AS\n"
         "DECLARE VARIABLE i INTEGER;\nBEGIN\n  t = CASE WHEN n > 0 THEN 1 ELSE 0 END;\n"
         "  WHILE (i < n) DO BEGIN i = i + 1; END\n  SUSPEND;\nEND;\nSELECT t FROM p(2)",
         {"CREATE PROCEDURE p (n INTEGER = CAST(1 AS INTEGER)) RETURNS (t INTEGER) AS\n"
          "DECLARE VARIABLE i INTEGER;\nBEGIN\n  t = CASE WHEN n > 0 THEN 1 ELSE 0 END;\n"
          "  WHILE (i < n) DO BEGIN i = i + 1; END\n  SUSPEND;\nEND",
          "SELECT t FROM p(2)"}},
        {"execute block returns (x int) as begin x = 1; suspend; end; commit",
         {"execute block returns (x int) as begin x = 1; suspend; end", "commit"}},
        {"ALTER TRIGGER t INACTIVE; CREATE OR ALTER TRIGGER t FOR x BEFORE INSERT AS BEGIN new.a = 1; END",
         {"ALTER TRIGGER t INACTIVE", "CREATE OR ALTER TRIGGER t FOR x BEFORE INSERT AS BEGIN new.a = 1; END"}},
        {"SET TERM ^ ;\nCREATE PROCEDURE q AS BEGIN EXIT; END^\nSET TERM ; ^\nSELECT 1 FROM RDB$DATABASE;",
         {"CREATE PROCEDURE q AS BEGIN EXIT; END", "SELECT 1 FROM RDB$DATABASE"}},
        {" ;; ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db::FbStatementSplitter::split(c.text), c.statements) << c.text;
}

// Every expression goes into one SELECT FROM RDB$DATABASE, a table of one row, so column i of the
// result belongs to case i.
TEST(FbDriver, TypesMapToFieldTypesAndValuesKeepTheirMeaning)
{
    SKARVO_REQUIRE_FB_EMBEDDED();
    auto c = openFb(FbTestServer::embeddedParams());
    struct Case {
        const char* expr;
        db::FieldType type;
        QVariant value;
        // A size of 0 means "not checked"; scale is always checked, with 0 as the expected
        // default.
        int size = 0, scale = 0;
    };
    // NUMERIC and DECIMAL come back as text that keeps the declared scale, e.g. -1.5 as
    // DECIMAL(18,4) gives "-1.5000". CHAR is padded to its length, so 'ab' in CHAR(3) gives "ab ".
    // FLOAT maps to Single and DOUBLE PRECISION to Float. Blobs report the unlimited size, and
    // TIMESTAMP arrives as a UTC QDateTime.
    const Case cases[] = {
        {"CAST(-32768 AS SMALLINT)", db::FieldType::Smallint, qint64(-32768)},
        {"CAST(2147483647 AS INTEGER)", db::FieldType::Integer, qint64(2147483647)},
        {"CAST(-9223372036854775808 AS BIGINT)", db::FieldType::Largeint, qint64(std::numeric_limits<qint64>::min())},
        {"CAST(123456789.125 AS NUMERIC(12,3))", db::FieldType::FMTBcd, "123456789.125", 3, 3},
        {"CAST(-0.05 AS NUMERIC(4,2))", db::FieldType::FMTBcd, "-0.05", 2, 2},
        {"CAST(-1.5 AS DECIMAL(18,4))", db::FieldType::FMTBcd, "-1.5000", 4, 4},
        {"CAST(1.5 AS FLOAT)", db::FieldType::Single, 1.5},
        {"CAST(2.5 AS DOUBLE PRECISION)", db::FieldType::Float, 2.5},
        {"TRUE", db::FieldType::Boolean, true},
        {"CAST('ab' AS CHAR(3))", db::FieldType::FixedWideChar, "ab ", 3},
        {"CAST('Grüße' AS CHAR(6))", db::FieldType::FixedWideChar, QString::fromUtf8("Grüße "), 6},
        {"CAST('Grüße' AS VARCHAR(10))", db::FieldType::WideString, QString::fromUtf8("Grüße"), 10},
        {"CAST('x;y' AS VARCHAR(4) CHARACTER SET OCTETS)", db::FieldType::VarBytes, QByteArray("x;y"), 4},
        {"CAST('a text blob' AS BLOB SUB_TYPE TEXT)", db::FieldType::WideMemo, "a text blob", db::FieldDef::kUnlimited},
        {"CAST(X'00FF10' AS BLOB SUB_TYPE BINARY)", db::FieldType::Blob, QByteArray("\x00\xff\x10", 3),
         db::FieldDef::kUnlimited},
        {"DATE '2024-02-29'", db::FieldType::Date, QDate(2024, 2, 29)},
        {"TIME '13:14:15.5'", db::FieldType::Time, QTime(13, 14, 15, 500)},
        // Finer than the table's milliseconds: kept as the server's value, as text.
        {"TIME '13:14:15.1234'", db::FieldType::Time, "13:14:15.1234"},
        {"TIMESTAMP '2024-02-29 23:59:58.125'", db::FieldType::DateTime,
         QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 125), Qt::UTC)},
        {"CAST(NULL AS INTEGER)", db::FieldType::Integer, QVariant()},
    };
    QStringList exprs;
    for (const Case& k : cases)
        exprs << QString::fromUtf8(k.expr);
    db::Query q(c.get());
    const db::Result<> e = q.exec("SELECT " + exprs.join(", ") + " FROM RDB$DATABASE");
    ASSERT_OK(e);
    const db::MemTable& m = *q.table();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& k = cases[i];
        // Compares type names instead of enum values, so a failure prints which type came back.
        EXPECT_EQ(str(db::fieldTypeName(m.field(i).type)), str(db::fieldTypeName(k.type))) << k.expr;
        EXPECT_EQ(m.value(0, i), k.value) << k.expr << ": " << str(m.value(0, i).toString());
        if (k.size)
            EXPECT_EQ(m.field(i).size, k.size) << k.expr;
        EXPECT_EQ(m.field(i).scale, k.scale) << k.expr;
        // Every column here is an expression, not a table column, so each must be read-only.
        EXPECT_TRUE(m.field(i).readOnly) << k.expr << ": an expression";
    }
}

TEST(FbDriver, TextsOfSeveralStatementsRoutinesAndGenerators)
{
    SKARVO_REQUIRE_FB_EMBEDDED();
    auto c = openFb(FbTestServer::embeddedParams());
    db::Query q(c.get());
    // Drops from an earlier run; their errors are ignored because the objects may not exist yet.
    for (const char* drop : {"DROP PROCEDURE fb_sum", "DROP TABLE fb_notes", "DROP SEQUENCE fb_seq"})
        (void)q.exec(drop);
    db::Result<> e = q.exec(
        "CREATE SEQUENCE fb_seq;\n"
        "CREATE TABLE fb_notes (id INTEGER NOT NULL PRIMARY KEY, note BLOB SUB_TYPE TEXT, amount NUMERIC(9,2));\n"
        "CREATE PROCEDURE fb_sum (n INTEGER) RETURNS (total INTEGER) AS\n"
        "DECLARE VARIABLE i INTEGER = 0;\n"
        "BEGIN\n  total = 0;\n  WHILE (i < n) DO BEGIN i = i + 1; total = total + i; END\n  SUSPEND;\nEND;\n"
        "SELECT GEN_ID(fb_seq, 5) FROM RDB$DATABASE;\n"
        "SELECT total FROM fb_sum(4);\n"
        "EXECUTE PROCEDURE fb_sum(10);\n"
        "EXECUTE BLOCK RETURNS (x INTEGER) AS BEGIN x = 1; SUSPEND; x = 2; SUSPEND; END");
    ASSERT_OK(e);
    const auto& r = q.results();
    // One result per statement, DDL included: three CREATEs, then the four result-giving
    // statements at indexes 3 to 6.
    ASSERT_EQ(r.size(), 7u);
    // A new sequence stepped by 5 gives 5.
    EXPECT_EQ(r[3].table->value(0, 0).toInt(), 5) << "the generator counts";
    // fb_sum(4) suspends once with 1+2+3+4 = 10.
    EXPECT_EQ(r[4].table->value(0, 0).toInt(), 10);
    EXPECT_EQ(r[5].table->recordCount(), 1) << "an executed procedure gives its output as one row";
    // 1+2+...+10 = 55.
    EXPECT_EQ(r[5].table->value(0, 0).toInt(), 55);
    // The block suspends twice, so it gives two rows.
    EXPECT_EQ(r[6].table->recordCount(), 2);

    // Parameters: text longer than a text parameter goes into the blob; a number as text.
    db::Query ins(c.get());
    ins.setSql("INSERT INTO fb_notes (id, note, amount) VALUES (?, ?, ?)");
    // "Grüße " is 6 characters, so the text is 120000 characters long.
    const QString longText = QString::fromUtf8("Grüße ").repeated(20000);
    // The amount is passed as the string "12.35" into the NUMERIC(9,2) column.
    ins.setParams({1, longText, "12.35"});
    e = ins.exec();
    ASSERT_OK(e);
    EXPECT_EQ(ins.rowsAffected(), 1);
    db::Query sel(c.get());
    sel.setSql("SELECT note, amount FROM fb_notes WHERE id = ? AND (? IS NULL OR amount > ?)");
    // With the second parameter NULL the OR condition holds whatever the third is, so only the id
    // filters the row.
    sel.setParams({1, QVariant(), 0});
    e = sel.exec();
    ASSERT_OK(e);
    ASSERT_EQ(sel.table()->recordCount(), 1);
    EXPECT_EQ(sel.value(0).toString(), longText);
    // The NUMERIC column reads back as text with its two decimals.
    EXPECT_EQ(sel.value(1).toString(), "12.35");

    db::MetaRequest gens;
    gens.kind = db::MetaKind::Generators;
    // fb_seq was created unquoted, so it is listed in upper case.
    EXPECT_TRUE(column(c->metadata(gens).value(), "GENERATOR_NAME").contains("FB_SEQ"));
}

TEST(FbDriver, TransactionStatementsActOnTheOpenTransaction)
{
    SKARVO_REQUIRE_FB_EMBEDDED();
    auto c = openFb(FbTestServer::embeddedParams());
    db::Query q(c.get());
    (void)q.exec("DROP TABLE fb_tx");
    ASSERT_OK(q.exec("CREATE TABLE fb_tx (i INTEGER NOT NULL PRIMARY KEY)"));
    // Counts through a separate Query, so the checks see what the connection's current transaction
    // sees.
    auto count = [&] {
        db::Query n(c.get());
        EXPECT_OK(n.exec("SELECT COUNT(*) FROM fb_tx"));
        return n.value(0).toInt();
    };

    // SET TRANSACTION inside a text opens a transaction on the connection itself, and the INSERT
    // after it runs in that transaction.
    ASSERT_OK(q.exec("SET TRANSACTION; INSERT INTO fb_tx VALUES (1)"));
    EXPECT_TRUE(c->inTransaction());
    EXPECT_FALSE(q.exec("SET TRANSACTION").ok()) << "one transaction at a time";
    // A ROLLBACK statement ends the connection's transaction, so the row 1 inserted above is gone.
    ASSERT_OK(q.exec("ROLLBACK"));
    EXPECT_FALSE(c->inTransaction());
    EXPECT_EQ(count(), 0);

    ASSERT_OK(c->startTransaction());
    // COMMIT RETAIN commits row 2 and keeps the transaction open, so row 3 is still pending.
    ASSERT_OK(q.exec("INSERT INTO fb_tx VALUES (2); COMMIT RETAIN; INSERT INTO fb_tx VALUES (3)"));
    EXPECT_TRUE(c->inTransaction()) << "RETAIN keeps it open";
    ASSERT_OK(c->rollback());
    EXPECT_EQ(count(), 1) << "the retained commit kept 2, the rollback took 3 back";

    // Without a transaction of its own, each statement of a text commits on its own.
    const db::Result<> e = q.exec("INSERT INTO fb_tx VALUES (4); INSERT INTO fb_tx VALUES (4); INSERT INTO fb_tx VALUES (5)");
    // Driver errors carry the "[FB] " tag ahead of the server's message.
    EXPECT_TRUE(e.message().startsWith("[FB] ")) << str(e.message());
    EXPECT_TRUE(e.message().contains("PRIMARY")) << str(e.message());
    // Rows 2 and 4 remain: row 4 was committed by its own statement before the duplicate failed.
    EXPECT_EQ(count(), 2) << "4 stays, the text stopped before 5";
}

TEST(FbDriver, TheExampleDatabase)
{
    SKARVO_REQUIRE_FB_EMBEDDED();
    auto c = openExample();
    db::Query q(c.get());
    ASSERT_OK(q.exec("SELECT COUNT(*) FROM employee"));
    // The example database holds 42 employees.
    EXPECT_EQ(q.value(0).toInt(), 42);

    ASSERT_OK(q.exec("SELECT emp_no, full_name, dept_no, salary, hire_date FROM employee ORDER BY emp_no"));
    const db::MemTable& e = *q.table();
    EXPECT_EQ(e.value(0, 1).toString(), "Nelson, Robert");
    EXPECT_EQ(e.field(2).type, db::FieldType::FixedWideChar);
    EXPECT_EQ(e.value(0, 2).toString(), "600");
    // SALARY is a NUMERIC column, so its value reads as text with two decimals.
    EXPECT_EQ(e.value(0, 3).toString(), "105900.00");
    EXPECT_EQ(e.value(0, 4).toDateTime().date(), QDate(1988, 12, 28));
    // The result columns know the table and column they come from.
    EXPECT_EQ(str(e.field(0).baseTable), "EMPLOYEE");
    EXPECT_EQ(str(e.field(3).baseColumn), "SALARY");

    ASSERT_OK(q.exec("SELECT proj_id FROM get_emp_proj(71) ORDER BY 1"));
    EXPECT_EQ(column(q.table(), "PROJ_ID"), (QStringList{"MAPDB", "VBASE"}));
    ASSERT_OK(q.exec("EXECUTE PROCEDURE sub_tot_budget('100')"));
    EXPECT_EQ(q.value(0).toString(), "3800000.00");
    // Field 3 is the fourth output parameter of the procedure, and it keeps the scale of 2.
    EXPECT_EQ(q.table()->field(3).scale, 2);
    ASSERT_OK(q.exec("SELECT job_requirement FROM job WHERE job_code = 'Eng' AND job_grade = 3 "
                        "AND job_country = 'USA'"));
    EXPECT_TRUE(q.value(0).toString().contains("BA/BS required.")) << str(q.value(0).toString());

    // Builds a metadata request for one kind, optionally narrowed to an object and a sub-object,
    // and returns its table.
    auto meta = [&](db::MetaKind kind, const QString& object = {}, const QString& sub = {}) {
        db::MetaRequest r;
        r.kind = kind;
        r.object = object;
        r.subObject = sub;
        db::Result<> err;
        db::MemTablePtr t = c->metadata(r).value();
        EXPECT_OK(err);
        return t;
    };
    EXPECT_EQ(column(meta(db::MetaKind::Catalogs), "CATALOG_NAME").size(), 1);
    db::MemTablePtr tables = meta(db::MetaKind::Tables);
    const QStringList names = column(tables, "TABLE_NAME");
    EXPECT_EQ(names.size(), 11) << str(names.join(','));
    const int view = names.indexOf("PHONE_LIST");
    ASSERT_GE(view, 0);
    // PHONE_LIST is one of the 11 tables and is reported as a view.
    EXPECT_EQ(tables->value(view, tables->fieldIndex("TABLE_TYPE")).toInt(), int(db::TableKind::View));

    // The lower-case name finds EMPLOYEE, as an unquoted name would in SQL.
    db::MemTablePtr fields = meta(db::MetaKind::TableFields, "employee"); // unquoted spelling
    const QStringList columns = column(fields, "COLUMN_NAME");
    ASSERT_EQ(columns.size(), 11);
    EXPECT_EQ(columns.first(), "EMP_NO");
    auto attrs = [&](const QString& col) {
        return fields->value(columns.indexOf(col), fields->fieldIndex("COLUMN_ATTRIBUTES")).toInt();
    };
    const int salary = columns.indexOf("SALARY");
    EXPECT_EQ(fields->value(salary, fields->fieldIndex("COLUMN_TYPENAME")).toString(), "NUMERIC");
    EXPECT_EQ(fields->value(salary, fields->fieldIndex("COLUMN_PRECISION")).toInt(), 10);
    EXPECT_EQ(fields->value(salary, fields->fieldIndex("COLUMN_SCALE")).toInt(), 2);
    // The column's own NOT NULL wins over its domain, so SALARY does not allow nulls.
    EXPECT_FALSE(attrs("SALARY") & db::AttrAllowNull) << "the column's NOT NULL over its domain's";
    EXPECT_TRUE(attrs("PHONE_EXT") & db::AttrAllowNull);
    EXPECT_TRUE(attrs("DEPT_NO") & db::AttrFixedLen);
    EXPECT_EQ(fields->value(columns.indexOf("DEPT_NO"), fields->fieldIndex("COLUMN_LENGTH")).toInt(), 3);
    // FULL_NAME is computed, so it is marked read-only.
    EXPECT_TRUE(attrs("FULL_NAME") & db::AttrReadOnly) << "computed";
    EXPECT_TRUE(attrs("HIRE_DATE") & db::AttrDefault);

    db::MemTablePtr indexes = meta(db::MetaKind::Indexes, "EMPLOYEE");
    const QStringList ix = column(indexes, "INDEX_NAME");
    ASSERT_TRUE(ix.contains("NAMEX"));
    EXPECT_EQ(indexes->value(ix.indexOf("NAMEX"), indexes->fieldIndex("INDEX_TYPE")).toInt(), int(db::IndexKind::NonUnique));
    // Index columns come in key order, not in alphabetical order.
    EXPECT_EQ(column(meta(db::MetaKind::IndexFields, "EMPLOYEE", "NAMEX"), "COLUMN_NAME"),
              (QStringList{"LAST_NAME", "FIRST_NAME"}));
    db::MemTablePtr pk = meta(db::MetaKind::PrimaryKey, "JOB");
    ASSERT_EQ(pk->rowCount(), 1);
    EXPECT_EQ(pk->value(0, pk->fieldIndex("INDEX_TYPE")).toInt(), int(db::IndexKind::PrimaryKey));
    EXPECT_EQ(column(meta(db::MetaKind::PrimaryKeyFields, "JOB"), "COLUMN_NAME"),
              (QStringList{"JOB_CODE", "JOB_GRADE", "JOB_COUNTRY"}));

    db::MemTablePtr fks = meta(db::MetaKind::ForeignKeys, "EMPLOYEE");
    // Foreign keys are listed in the order DEPARTMENT, JOB; the second one (index 1) is used
    // below.
    EXPECT_EQ(column(fks, "PKEY_TABLE_NAME"), (QStringList{"DEPARTMENT", "JOB"}));
    db::MemTablePtr fkFields = meta(db::MetaKind::ForeignKeyFields, "EMPLOYEE", column(fks, "FKEY_NAME").value(1));
    EXPECT_EQ(column(fkFields, "COLUMN_NAME"), (QStringList{"JOB_CODE", "JOB_GRADE", "JOB_COUNTRY"}));
    // Each key column is paired with the parent column at the same position.
    EXPECT_EQ(column(fkFields, "PKEY_COLUMN_NAME"), (QStringList{"JOB_CODE", "JOB_GRADE", "JOB_COUNTRY"}));

    EXPECT_EQ(column(meta(db::MetaKind::Procedures), "PROC_NAME").size(), 10);
    db::MemTablePtr args = meta(db::MetaKind::ProcArgs, "SUB_TOT_BUDGET");
    EXPECT_EQ(column(args, "PARAM_NAME"),
              (QStringList{"HEAD_DEPT", "TOT_BUDGET", "AVG_BUDGET", "MIN_BUDGET", "MAX_BUDGET"}));
    // The one input parameter, HEAD_DEPT, is typed 1, and the four outputs are typed 2.
    EXPECT_EQ(column(args, "PARAM_TYPE"), (QStringList{"1", "2", "2", "2", "2"}));
    EXPECT_EQ(args->value(1, args->fieldIndex("PARAM_TYPENAME")).toString(), "DECIMAL");
    EXPECT_EQ(args->value(1, args->fieldIndex("PARAM_PRECISION")).toInt(), 12);
    EXPECT_EQ(column(meta(db::MetaKind::Generators), "GENERATOR_NAME"), (QStringList{"CUST_NO_GEN", "EMP_NO_GEN"}));

    // For each of these kinds an unknown object is an ObjectNotFound error, not an empty table.
    for (db::MetaKind kind : {db::MetaKind::TableFields, db::MetaKind::Indexes, db::MetaKind::ProcArgs}) {
        db::MetaRequest r;
        r.kind = kind;
        r.object = "NO_SUCH_OBJECT";
        db::Result<> err;
        err = c->metadata(r);
        EXPECT_EQ(err.error().layerCode, db::Error::ObjectNotFound) << str(err.message());
        EXPECT_TRUE(err.message().startsWith("[FB] ")) << str(err.message());
    }
}

// Writes array values through the client library itself: SQL cannot.
void writeArrays(const QString& database, const QString& table)
{
    // ASSERT_* in gtest can only return from a void function, which is why this helper returns
    // nothing.
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    const QByteArray name = database.toLocal8Bit();
    // Parameter block: version, then the user-name item with its length of 6 and the six
    // characters of SYSDBA.
    const char dpb[] = {isc_dpb_version1, isc_dpb_user_name, 6, 'S', 'Y', 'S', 'D', 'B', 'A'};
    ASSERT_EQ(isc_attach_database(status, 0, name.constData(), &db, sizeof dpb, dpb), 0);
    ASSERT_EQ(isc_start_transaction(status, &tr, 1, &db, 0, nullptr), 0);
    // Unquoted names are stored in upper case, so the lookup needs "FB_ARRAYS".
    const QByteArray relation = table.toUpper().toLatin1();
    // The slice of a column is built from its description (element sizes follow the character set).
    auto put = [&](const char* column, const std::function<std::vector<char>(const ISC_ARRAY_DESC&)>& build) {
        ISC_ARRAY_DESC desc;
        // The description gives element type, length and bounds; the slice built next must match
        // it.
        EXPECT_EQ(isc_array_lookup_bounds(status, &db, &tr, relation.constData(), column, &desc), 0) << column;
        std::vector<char> data = build(desc);
        ISC_LONG bytes = ISC_LONG(data.size());
        ISC_QUAD id{};
        // The slice is stored on the server, and the array id it gets is returned for the UPDATE
        // below.
        EXPECT_EQ(isc_array_put_slice(status, &db, &tr, &id, &desc, data.data(), &bytes), 0) << column;
        return id;
    };
    auto bytesOf = [](const void* p, size_t n) {
        const char* c = static_cast<const char*>(p);
        return std::vector<char>(c, c + n);
    };
    const ISC_LONG nums[3] = {1, -2, 3};
    const ISC_SHORT grid[2][2] = {{1, 2}, {3, 4}};
    ISC_QUAD ids[3] = {
        put("NUMS", [&](const ISC_ARRAY_DESC&) { return bytesOf(nums, sizeof nums); }),
        put("WORDS",
            [](const ISC_ARRAY_DESC& d) {
                // Each element: a zero-terminated string in the length plus two bytes.
                const size_t element = size_t(d.array_desc_length) + 2;
                // Zero-filled, so each string is terminated and the rest of its element stays
                // empty.
                std::vector<char> out(2 * element, 0);
                std::memcpy(out.data(), "ab", 2);
                std::memcpy(out.data() + element, "cde", 3);
                return out;
            }),
        put("GRID", [&](const ISC_ARRAY_DESC&) { return bytesOf(grid, sizeof grid); })};
    // No WHERE clause: the table holds the one row inserted by the test, and it gets all three
    // arrays.
    const QByteArray sql = "UPDATE " + relation + " SET nums = ?, words = ?, grid = ?";
    isc_stmt_handle stmt = 0;
    ASSERT_EQ(isc_dsql_allocate_statement(status, &db, &stmt), 0);
    ASSERT_EQ(isc_dsql_prepare(status, &tr, &stmt, 0, sql.constData(), SQL_DIALECT_V6, nullptr), 0);
    // Room for three parameters, zeroed before its header fields are filled in.
    std::vector<char> da(XSQLDA_LENGTH(3), 0);
    auto* in = reinterpret_cast<XSQLDA*>(da.data());
    in->version = SQLDA_VERSION1;
    in->sqln = 3;
    // Fills the parameter slots for the three columns; the loop below then points each one at its
    // array id.
    ASSERT_EQ(isc_dsql_describe_bind(status, &stmt, SQLDA_VERSION1, in), 0);
    for (int i = 0; i < 3; ++i) {
        in->sqlvar[i].sqltype = SQL_ARRAY;
        in->sqlvar[i].sqldata = reinterpret_cast<ISC_SCHAR*>(&ids[i]);
    }
    ASSERT_EQ(isc_dsql_execute(status, &tr, &stmt, SQLDA_VERSION1, in), 0);
    // The statement is freed before the commit, and the connection is detached after it.
    isc_dsql_free_statement(status, &stmt, DSQL_drop);
    ASSERT_EQ(isc_commit_transaction(status, &tr), 0);
    isc_detach_database(status, &db);
}

TEST(FbDriver, ArraysReadAsText)
{
    SKARVO_REQUIRE_FB_EMBEDDED();
    const db::ConnectionParams params = FbTestServer::embeddedParams();
    auto c = openFb(params);
    db::Query q(c.get());
    (void)q.exec("DROP TABLE fb_arrays");
    ASSERT_OK(q.exec("CREATE TABLE fb_arrays (nums INTEGER[1:3], words VARCHAR(5)[2], grid SMALLINT[2,2]);"
                        "INSERT INTO fb_arrays (nums) VALUES (NULL)"));
    writeArrays(params.value("Database"), "fb_arrays");
    ASSERT_OK(q.exec("SELECT nums, words, grid, words[2] FROM fb_arrays"));
    EXPECT_EQ(q.table()->field(0).type, db::FieldType::Array);
    // Arrays read as text in braces, with elements separated by a comma and a space.
    EXPECT_EQ(q.value(0).toString(), "{1, -2, 3}");
    EXPECT_EQ(q.value(1).toString(), "{ab, cde}");
    // A two-dimensional array nests one pair of braces per row.
    EXPECT_EQ(q.value(2).toString(), "{{1, 2}, {3, 4}}");
    EXPECT_EQ(q.value(3).toString(), "cde") << "the server reads the element written";
}

TEST(FbDriver, InterBaseKindsLimitRowsTheirWay)
{
    SKARVO_REQUIRE_FB_EMBEDDED();
    // All three ids open the same example file, but each one writes its row limit in its own way.
    for (const char* id : {"FB", "IB", "IBLite"}) {
        auto c = openExample(id);
        const QString sql = c->dialect().limitedSelect("EMPLOYEE", 3);
        EXPECT_EQ(str(sql), std::string(id) == "FB" ? "SELECT FIRST 3 * FROM EMPLOYEE" : "SELECT * FROM EMPLOYEE ROWS 3");
        db::Query q(c.get());
        const db::Result<> e = q.exec(sql);
        ASSERT_OK(e);
        EXPECT_EQ(q.table()->recordCount(), 3);
        // Each connection's tag is its id in square brackets, as in "[FB] " in error messages.
        EXPECT_TRUE(c->tag() == QString("[%1]").arg(id));
    }
}

TEST(FbDriver, ServerAttachmentsRunAndCancelLikeEmbeddedOnes)
{
    SKARVO_REQUIRE_FB_SERVER();
    auto c = openFb(FbTestServer::serverParams());
    EXPECT_TRUE(c->serverVersion().startsWith("3.0")) << str(c->serverVersion());
    // Only the major and minor parts are compared, e.g. 3.0 from both.
    EXPECT_EQ(c->clientVersion().section(QLatin1Char('.'), 0, 1), c->serverVersion().section(QLatin1Char('.'), 0, 1))
        << "the product version of both, not the compatibility number: " << str(c->clientVersion());
    // The process id keeps parallel test runs on the same server from using the same table.
    const QString table = QString("fb_srv_%1").arg(QCoreApplication::applicationPid());
    db::Query q(c.get());
    (void)q.exec("DROP TABLE " + table);
    ASSERT_OK(q.exec("CREATE TABLE " + table + " (id INTEGER, name VARCHAR(20))"));
    q.setSql("INSERT INTO " + table + " VALUES (?, ?)");
    // The text has non-ASCII letters, and the check below reads it back unchanged from the server.
    q.setParams({7, QString::fromUtf8("Grüße")});
    ASSERT_OK(q.exec());
    db::Query sel(c.get());
    ASSERT_OK(sel.exec("SELECT name FROM " + table + " WHERE id = 7"));
    EXPECT_EQ(sel.value(0).toString(), QString::fromUtf8("Grüße"));
    ASSERT_OK(sel.exec("DROP TABLE " + table));

    // A cancel crosses the network.
    const CancelledRun run = runAndCancel(
        *c, "SELECT COUNT(*) FROM RDB$TYPES a, RDB$TYPES b, RDB$TYPES c, RDB$TYPES d", 500);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.error.error().layerCode, db::Error::Cancelled);

    // This attachment holds the example database, as its 42 employees show.
    auto example = openFb(FbTestServer::serverParams(true));
    db::Query count(example.get());
    ASSERT_OK(count.exec("SELECT COUNT(*) FROM employee"));
    EXPECT_EQ(count.value(0).toInt(), 42);
}

} // namespace
