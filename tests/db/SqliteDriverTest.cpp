// What is special to the SQLite driver (the shared scenarios are in conformance/).
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "db/DriverRegistry.h"
#include "db/MemTable.h"
#include "db/Query.h"
#include "db/UpdateApplier.h"
#include "db/drivers/sqlite/SqliteConnection.h"

namespace {

// Creates a SQLite connection for the path and opens it, copying the open result into e when one
// is given; the connection comes back even when open failed, so callers can look at the error
// instead.
db::ConnectionPtr open(const QString& path, db::Result<>* e = nullptr)
{
    auto c = db::DriverRegistry::create("SQLite", {{"Database", path}}).value();
    db::Result<> opened = c->open();
    if (e)
        *e = opened;
    return c;
}

TEST(SqliteDriver, FilesThatAreNotDatabasesOpenNothing)
{
    QTemporaryDir dir;
    // Each path is paired with a fragment its open error must contain: a missing file, 2000 bytes
    // of text, a directory and an empty path.
    const struct {
        QString path;
        const char* message;
    } cases[] = {{dir.filePath("missing.db"), "[SQLite] Database file"},
                 {writeFile(dir.filePath("text.db"), QByteArray(2000, 'z')), "not a database"},
                 {dir.path(), "directory"},
                 {"", ""}};
    for (const auto& c : cases) {
        db::Result<> e;
        open(c.path, &e);
        ASSERT_FALSE(e.ok()) << c.path.toStdString();
        EXPECT_TRUE(e.message().contains(c.message)) << e.message().toStdString();
    }
    // None of the cases gives an OpenMode key, so opening the missing file must fail without
    // creating it.
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.db"))) << "nothing is created";
}

TEST(SqliteDriver, ALockedDatabaseReportsBusyAfterItsTimeout)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("locked.db");
    // Only the writer gets OpenMode CreateUTF8, so the file exists before the second connection
    // opens it.
    auto writer = db::DriverRegistry::create("SQLite", {{"Database", path}, {"OpenMode", "CreateUTF8"}}).value();
    ASSERT_OK(writer->open());
    db::Query w(writer.get());
    // BEGIN EXCLUSIVE with no COMMIT leaves the writer holding the lock for the rest of the test.
    ASSERT_OK(w.exec("CREATE TABLE t (x); BEGIN EXCLUSIVE; INSERT INTO t VALUES (1)"));
    // BusyTimeout bounds how long this connection waits for the lock before it gives up, so the
    // failure arrives quickly.
    auto other = db::DriverRegistry::create("SQLite", {{"Database", path}, {"BusyTimeout", "200"}}).value();
    db::Result<> e = other->open();
    // The busy error may come from open or from the first statement, depending on when the driver
    // first touches the file, and either one passes.
    if (e.ok()) {
        db::Query q(other.get());
        e = q.exec("SELECT * FROM t");
    }
    ASSERT_FALSE(e.ok());
    EXPECT_TRUE(e.message().contains("locked")) << e.message().toStdString();
}

TEST(SqliteDriver, DeclaredTypesMapToFieldTypes)
{
    struct Case { const char* declared; db::FieldType type; int size, precision, scale; };
    // Worked examples: "INTEGER" gives Largeint while "int" gives Integer; "DECIMAL(18, 4)" gives
    // precision 18, scale 4 and size 4; spaces inside the parentheses are allowed; an unknown name
    // such as "WHATEVER" falls back to WideString with size 0.
    const Case cases[] = {
        {"INTEGER", db::FieldType::Largeint, 0, 0, 0},
        {"int", db::FieldType::Integer, 0, 0, 0},
        {"SMALLINT", db::FieldType::Smallint, 0, 0, 0},
        {"varchar(40)", db::FieldType::WideString, 40, 0, 0},
        {"NVARCHAR ( 12 )", db::FieldType::WideString, 12, 0, 0},
        {"CHAR(3)", db::FieldType::FixedWideChar, 3, 0, 0},
        {"TEXT", db::FieldType::WideMemo, 0, 0, 0},
        {"DECIMAL(18, 4)", db::FieldType::FMTBcd, 4, 18, 4},
        {"double precision", db::FieldType::Float, 0, 0, 0},
        {"MONEY", db::FieldType::Currency, 0, 0, 0},
        {"BOOLEAN", db::FieldType::Boolean, 0, 0, 0},
        {"DATE", db::FieldType::Date, 0, 0, 0},
        {"TIMESTAMP", db::FieldType::DateTime, 0, 0, 0},
        {"BLOB", db::FieldType::Blob, 0, 0, 0},
        {"VARBINARY(16)", db::FieldType::VarBytes, 16, 0, 0},
        {"UUID", db::FieldType::Guid, 0, 0, 0},
        {"JSON", db::FieldType::WideMemo, 0, 0, 0},
        {"WHATEVER", db::FieldType::WideString, 0, 0, 0},
    };
    for (const Case& c : cases) {
        db::FieldDef f;
        db::SqliteConnection::mapDeclaredType(c.declared, f);
        // Type names are compared rather than enum values, so a failure prints readable names.
        EXPECT_EQ(db::fieldTypeName(f.type), db::fieldTypeName(c.type)) << c.declared;
        EXPECT_EQ(f.size, c.size) << c.declared;
        EXPECT_EQ(f.precision, c.precision) << c.declared;
        EXPECT_EQ(f.scale, c.scale) << c.declared;
    }
}

TEST(SqliteDriver, DynamicTypingKeepsEveryValue)
{
    auto c = open(":memory:");
    db::Query q(c.get());
    // Every column gets a different kind of value in each row, and SQLite stores each one as
    // given, whatever the column declares.
    ASSERT_OK(q.exec("CREATE TABLE t (n INTEGER, d DATE, x);"
                        "INSERT INTO t VALUES (1, '2024-01-02', 1), ('text', 'not a date', 'a'), "
                        "(2.5, 20240102, x'00ff');"
                        "SELECT n, d, x, n + 1 AS expr FROM t"));
    const db::MemTable& m = *q.table();
    EXPECT_EQ(m.value(0, 0).toLongLong(), 1);
    EXPECT_EQ(m.value(1, 0).toString(), "text");
    EXPECT_EQ(m.value(2, 0).toDouble(), 2.5);
    // The DATE column reads '2024-01-02' as a date, keeps "not a date" as text and returns the
    // integer 20240102 as the string "20240102".
    EXPECT_EQ(m.value(0, 1).toDate(), QDate(2024, 1, 2));
    EXPECT_EQ(m.value(1, 1).toString(), "not a date");
    EXPECT_EQ(m.value(2, 1).toString(), "20240102");
    EXPECT_EQ(m.value(2, 2).toByteArray(), QByteArray("\x00\xff", 2));
    // For the expression column n + 1, the first row's value (integer 2) decides the field type,
    // giving Largeint.
    EXPECT_EQ(db::fieldTypeName(m.field(3).type), "Largeint") << "expressions take the first value's type";
}

// Bulk inserts bind each cell from the table's storage; the stored values must be exactly what
// the general path (one QVariant per value) stores, edge values included.
TEST(SqliteDriver, BulkInsertStoresWhatParameterInsertsStore)
{
    using T = db::FieldType;
    // One column per field type, named c0 to c8 from the list size before each append.
    const T types[] = {T::Largeint, T::Boolean, T::Float, T::FMTBcd, T::WideString,
                       T::Blob,     T::Date,    T::Time,  T::DateTime};
    db::FieldDefs fields;
    for (T t : types) {
        db::FieldDef f;
        f.name = QStringLiteral("c%1").arg(fields.size());
        f.type = t;
        fields << f;
    }
    db::MemTable m(fields);
    // A leap day one second before midnight, with 7 ms, so millisecond formatting is exercised.
    const QDateTime utc(QDate(2024, 2, 29), QTime(23, 59, 59, 7), Qt::UTC);
    // Row 0 holds ordinary values, row 1 holds extremes and empty values, row 2 holds nulls plus
    // dates outside years 1000 to 9999, and row 3 holds values whose kind does not match their
    // column.
    const QList<QVariantList> rows = {
        {qint64(-5), true, 0.1, "12.50", QString::fromUtf8("Grüße ✓"), QByteArray("\0\xff", 2), QDate(2024, 1, 2),
         QTime(8, 5, 3), utc},
        {qint64(1) << 40, false, -1e300, "-0.001", "", QByteArray(), QDate(999, 12, 31), QTime(0, 0, 0, 1),
         QDateTime(QDate(1969, 12, 31), QTime(23, 0), Qt::UTC)},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QDate(10000, 1, 1),
         QTime(23, 59, 59, 999), QDateTime(QDate(1000, 1, 1), QTime(0, 0), Qt::UTC)},
        // Values of another kind than their column (kept aside by the table).
        {"text", 2.5, "x", 7, 3.25, "not bytes", "no date", 12, "no time"},
    };
    for (const QVariantList& r : rows) {
        m.beginRow();
        for (const QVariant& v : r)
            m.addValue(v);
        m.endRow();
    }

    auto c = open(":memory:");
    db::Query q(c.get());
    QStringList columns;
    for (const db::FieldDef& f : fields)
        columns << f.name;
    const QString list = columns.join(", ");
    // The columns have no declared types, so each cell keeps exactly the storage class the driver
    // binds.
    ASSERT_OK(q.exec(QStringLiteral("CREATE TABLE bulk (%1); CREATE TABLE plain (%1)").arg(list)));
    const QList<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    // Both insert paths get the same columns, index list and range, so only the way cells are
    // bound differs.
    ASSERT_OK(c->insertRows("bulk", columns, m, all, 1, m.recordCount()));
    ASSERT_OK(c->insertRowsByParameters("plain", columns, m, all, 1, m.recordCount()));

    QStringList quoted;
    for (const QString& name : columns)
        quoted << QStringLiteral("typeof(%1) || ':' || quote(%1)").arg(name);
    const auto dump = [&](const QString& table) {
        db::Query d(c.get());
        EXPECT_OK(d.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(quoted.join(", "), table)));
        QStringList out;
        for (int row = 0; row < d.table()->rowCount(); ++row)
            for (int col = 0; col < d.table()->fieldCount(); ++col)
                out << d.table()->value(row, col).toString();
        return out;
    };
    const QStringList bulk = dump("bulk");
    // Four rows of nine columns give 36 strings.
    EXPECT_EQ(bulk.size(), 4 * 9);
    EXPECT_EQ(bulk, dump("plain"));
    // Date-times are stored as text with milliseconds when there are any: 7 ms becomes ".007",
    // while a whole second gets no fraction.
    EXPECT_TRUE(bulk.contains("text:'2024-02-29 23:59:59.007'")) << bulk.join(" ").toStdString();
    EXPECT_TRUE(bulk.contains("text:'1969-12-31 23:00:00'"));
}

TEST(SqliteDriver, UserConnectionsHaveTheSearchFunctions)
{
    auto c = open(":memory:");
    db::Query q(c.get());
    // REGEXP and DoFindRegEx must be registered on every opened connection; in the C++ source
    // "\\s" reaches SQLite as \s.
    ASSERT_OK(q.exec("SELECT 'Order Details' REGEXP 'Order\\s+D', DoFindRegEx('details', 'Order Details', 0, 0, 1)"));
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toInt(), 1);
}

TEST(SqliteDriver, AttachedDatabasesAreCatalogs)
{
    QTemporaryDir dir;
    auto c = open(":memory:");
    db::Query q(c.get());
    ASSERT_OK(q.exec(QString("ATTACH DATABASE '%1' AS other; CREATE TABLE other.t (a INT)").arg(dir.filePath("o.db"))));
    // Column 1 of the catalog list holds the name: the main database comes first as "MAIN", then
    // each attached one under its alias.
    auto cats = c->metadata({db::MetaKind::Catalogs}).value();
    ASSERT_EQ(cats->rowCount(), 2);
    EXPECT_EQ(cats->value(0, 1).toString(), "MAIN");
    EXPECT_EQ(cats->value(1, 1).toString(), "other");
    db::MetaRequest r;
    r.kind = db::MetaKind::Tables;
    r.catalog = "other";
    auto tables = c->metadata(r).value();
    ASSERT_EQ(tables->rowCount(), 1);
    EXPECT_EQ(tables->value(0, tables->fieldIndex("TABLE_NAME")).toString(), "t");
    // SQLite has neither schemas nor procedures, so both lists are empty.
    EXPECT_EQ(c->metadata({db::MetaKind::Schemas}).value()->rowCount(), 0);
    EXPECT_EQ(c->metadata({db::MetaKind::Procedures}).value()->rowCount(), 0);
}

// A result of a table in an attached database is saved to that table, not to the one of the
// same name in the main database.
TEST(SqliteDriver, AResultOfAnAttachedDatabaseIsSavedThere)
{
    QTemporaryDir dir;
    auto c = open(":memory:");
    db::Query q(c.get());
    ASSERT_OK(q.exec(QString("ATTACH DATABASE '%1' AS other;"
                             "CREATE TABLE other.twin (id INTEGER PRIMARY KEY, name TEXT);"
                             "INSERT INTO other.twin VALUES (1, 'one');"
                             "CREATE TABLE main.twin (id INTEGER PRIMARY KEY, name TEXT);"
                             "INSERT INTO main.twin VALUES (1, 'one')")
                         .arg(dir.filePath("o.db"))));
    // Both databases hold an identical twin table, so only the catalog tells them apart.
    ASSERT_OK(q.exec("SELECT id, name FROM other.twin"));
    // Changes the name of the single fetched record.
    ASSERT_OK(q.table()->setValue(1, 1, "changed"));
    // The update must be written to other.twin, the table the result came from.
    ASSERT_OK(db::UpdateApplier::apply(*q.table(), *c));
    // Both tables have one row, so the cross join yields one row holding both names.
    ASSERT_OK(q.exec("SELECT o.name, m.name FROM other.twin o, main.twin m"));
    EXPECT_EQ(q.value(0).toString(), "changed");
    EXPECT_EQ(q.value(1).toString(), "one");
}

} // namespace

namespace {

// A generated result read while it is fetched: snapshots taken from the rows hook hold every row
// fetched so far; stopping keeps what was fetched.
TEST(SqliteDriver, RowsHookSeesTheResultGrowAndStopKeepsTheRows)
{
    auto c = open(":memory:");
    struct Case {
        int stopAt; // 0: fetch to the end
        int expectRows;
    };
    // Two runs on one connection: one fetches all 200000 rows, the other stops once 120000 are in.
    for (const Case k : {Case{0, 200000}, Case{120000, 120000}}) {
        db::Query q(c.get());
        std::vector<int> seen;
        bool snapshotsRight = true;
        q.setRowsHook([&](const db::MemTable& t) {
            // Snapshots are taken only at multiples of 50000 rows; at 50000, the last index is
            // 49999 and it must hold 50000 and "r50000", which proves the snapshot is complete.
            if (t.rowCount() > 0 && t.rowCount() % 50000 == 0) { // also called empty, as the set begins
                const db::MemTablePtr s = t.snapshot();
                seen.push_back(s->rowCount());
                const int last = s->rowCount() - 1;
                snapshotsRight = snapshotsRight && s->intValue(last, 0) == last + 1 &&
                                 s->textValue(last, 1) == QStringLiteral("r%1").arg(last + 1);
            }
            // In the second run the hook returns false as soon as the table reaches 120000 rows,
            // which stops the fetch there.
            return t.rowCount() != k.stopAt;
        });
        const db::Result<> e = q.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                      "WHERE i < 200000) SELECT i, 'r' || i AS s FROM n");
        // A stopped fetch reports failure, yet the query stays active with the rows it already
        // has.
        EXPECT_EQ(e.ok(), k.stopAt == 0) << k.stopAt;
        ASSERT_TRUE(q.isActive()) << k.stopAt;
        EXPECT_EQ(q.table()->recordCount(), k.expectRows);
        EXPECT_EQ(q.table()->textValue(k.expectRows - 1, 1), QStringLiteral("r%1").arg(k.expectRows));
        EXPECT_TRUE(snapshotsRight);
        std::vector<int> expected;
        // Expected snapshot sizes: 50000, 100000, 150000 and 200000 for the full run; 50000 and
        // 100000 when it stops at 120000.
        for (int n = 50000; n <= k.expectRows; n += 50000)
            expected.push_back(n);
        EXPECT_EQ(seen, expected);
    }
}

} // namespace
