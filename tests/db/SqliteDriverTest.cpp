// What is special to the SQLite driver (the shared scenarios are in conformance/).
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"
#include "db/drivers/sqlite/SqliteConnection.h"

namespace {

db::ConnectionPtr open(const QString& path, db::Error* e = nullptr)
{
    auto c = db::DriverRegistry::create("SQLite", {{"Database", path}});
    db::Error err = c->open();
    if (e)
        *e = err;
    return c;
}

TEST(SqliteDriver, FilesThatAreNotDatabasesOpenNothing)
{
    QTemporaryDir dir;
    db::Error e;
    open(dir.filePath("missing.db"), &e);
    EXPECT_TRUE(e.message.startsWith("[SQLite] Database file")) << e.message.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.db"))) << "nothing is created";

    open(writeFile(dir.filePath("text.db"), QByteArray(2000, 'z')), &e);
    EXPECT_TRUE(e.message.contains("not a database")) << e.message.toStdString();
    open(dir.path(), &e);
    EXPECT_TRUE(e.message.contains("directory")) << e.message.toStdString();
    open("", &e);
    EXPECT_TRUE(e.isError());
}

TEST(SqliteDriver, ALockedDatabaseReportsBusyAfterItsTimeout)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("locked.db");
    auto writer = db::DriverRegistry::create("SQLite", {{"Database", path}, {"OpenMode", "CreateUTF8"}});
    ASSERT_FALSE(writer->open());
    db::Query w(writer.get());
    ASSERT_FALSE(w.exec("CREATE TABLE t (x); BEGIN EXCLUSIVE; INSERT INTO t VALUES (1)"));
    auto other = db::DriverRegistry::create("SQLite", {{"Database", path}, {"BusyTimeout", "200"}});
    db::Error e = other->open();
    if (!e) {
        db::Query q(other.get());
        e = q.exec("SELECT * FROM t");
    }
    ASSERT_TRUE(e);
    EXPECT_TRUE(e.message.contains("locked")) << e.message.toStdString();
}

TEST(SqliteDriver, DeclaredTypesMapToFieldTypes)
{
    struct Case { const char* declared; db::FieldType type; int size, precision, scale; };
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
    ASSERT_FALSE(q.exec("CREATE TABLE t (n INTEGER, d DATE, x);"
                        "INSERT INTO t VALUES (1, '2024-01-02', 1), ('text', 'not a date', 'a'), "
                        "(2.5, 20240102, x'00ff');"
                        "SELECT n, d, x, n + 1 AS expr FROM t"));
    const db::MemTable& m = *q.table();
    EXPECT_EQ(m.value(0, 0).toLongLong(), 1);
    EXPECT_EQ(m.value(1, 0).toString(), "text");
    EXPECT_EQ(m.value(2, 0).toDouble(), 2.5);
    EXPECT_EQ(m.value(0, 1).toDate(), QDate(2024, 1, 2));
    EXPECT_EQ(m.value(1, 1).toString(), "not a date");
    EXPECT_EQ(m.value(2, 1).toString(), "20240102");
    EXPECT_EQ(m.value(2, 2).toByteArray(), QByteArray("\x00\xff", 2));
    EXPECT_EQ(db::fieldTypeName(m.field(3).type), "Largeint") << "expressions take the first value's type";
}

TEST(SqliteDriver, UserConnectionsHaveTheSearchFunctions)
{
    auto c = open(":memory:");
    db::Query q(c.get());
    ASSERT_FALSE(q.exec("SELECT 'Order Details' REGEXP 'Order\\s+D', DoFindRegEx('details', 'Order Details', 0, 0, 1)"));
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toInt(), 1);
}

TEST(SqliteDriver, AttachedDatabasesAreCatalogs)
{
    QTemporaryDir dir;
    auto c = open(":memory:");
    db::Query q(c.get());
    ASSERT_FALSE(q.exec(QString("ATTACH DATABASE '%1' AS other; CREATE TABLE other.t (a INT)").arg(dir.filePath("o.db"))));
    db::Error e;
    auto cats = c->metadata({db::MetaKind::Catalogs}, &e);
    ASSERT_EQ(cats->rowCount(), 2);
    EXPECT_EQ(cats->value(0, 1).toString(), "MAIN");
    EXPECT_EQ(cats->value(1, 1).toString(), "other");
    db::MetaRequest r;
    r.kind = db::MetaKind::Tables;
    r.catalog = "other";
    auto tables = c->metadata(r, &e);
    ASSERT_EQ(tables->rowCount(), 1);
    EXPECT_EQ(tables->value(0, tables->fieldIndex("TABLE_NAME")).toString(), "t");
    EXPECT_EQ(c->metadata({db::MetaKind::Schemas}, &e)->rowCount(), 0);
    EXPECT_EQ(c->metadata({db::MetaKind::Procedures}, &e)->rowCount(), 0);
}

} // namespace
