// The completion list's store queries, run on a store filled by the tree loader.
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "TreeFixture.h"
#include "datamodule/CompletionSql.h"
#include "datamodule/TabDatabase.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"
#include "text/WordList.h"

namespace {

// Names chosen to break naive SQL: an apostrophe, LIKE wildcards, a table whose name the
// wildcard form of another one would match.
const char* kSchema = "CREATE TABLE customers (id INTEGER PRIMARY KEY, name varchar(50), city TEXT);"
                      "CREATE TABLE \"o'brien\" (x INT);"
                      "CREATE TABLE a_b (y INT);"
                      "CREATE TABLE axb (z INT);"
                      "CREATE VIEW v AS SELECT id FROM customers;";

struct CompletionStore : ::testing::Test {
    // The connection name carries an apostrophe, so the database path does too.
    TreeModule m{"[Bob's]\nDriverID=SQLite\nDatabase=shop.db\n"};
    const QString db = "SQLite > Bob's > MAIN";

    void SetUp() override
    {
        auto c = db::DriverRegistry::create("SQLite", {{"Database", m.settingsDir() + "shop.db"},
                                                       {"OpenMode", "CreateUTF8"}})
                     .value();
        ASSERT_OK(c->open());
        db::Query q(c.get());
        ASSERT_OK(q.exec(kSchema));
        c->close();
        ASSERT_OK(m.dm->FillTree_Conn("SQLite > ", "Bob's", {true, true, true}));
    }

    QStringList names(const QString& sql, const char* column = "NameOnly")
    {
        db::Query& q = m.dm->fdqInt();
        EXPECT_OK(q.exec(sql)) << sql.toStdString();
        QStringList out;
        for (; !q.eof(); q.next())
            out << q.value(column).toString();
        q.close();
        return out;
    }

    // The column names SQLite itself reports for `table`.
    QStringList sqliteColumns(const QString& table)
    {
        auto c = db::DriverRegistry::create("SQLite", {{"Database", m.settingsDir() + "shop.db"}}).value();
        EXPECT_OK(c->open());
        db::Query q(c.get());
        EXPECT_OK(q.exec(QString("SELECT name FROM pragma_table_info('%1') ORDER BY name")
                             .arg(QString(table).replace("'", "''"))));
        QStringList out;
        for (; !q.eof(); q.next())
            out << q.value(0).toString();
        return out;
    }
};

TEST_F(CompletionStore, ColumnListsMatchTheDatabaseAndTakeNamesLiterally)
{
    for (const QString table : {"customers", "o'brien", "a_b", "axb", "v"}) {
        const QStringList want = sqliteColumns(table);
        ASSERT_FALSE(want.isEmpty()) << table.toStdString();
        EXPECT_EQ(names(CompletionColumnsSql(db, table)), want) << table.toStdString();
    }
    // Name carries the info text, NameOnly not
    const QStringList shown = names(CompletionColumnsSql(db, "customers"), "Name");
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[0].startsWith("city (")) << shown[0].toStdString();
    EXPECT_TRUE(names(CompletionColumnsSql(db, "nosuch")).isEmpty());
    EXPECT_TRUE(names(CompletionColumnsSql(db, "x' OR '1'='1")).isEmpty());
}

TEST_F(CompletionStore, TableListPutsAliasesFirstAndSkipsKeywords)
{
    const text::WordList keywords(QStringList{"WHERE", "ON"});
    const QString sql = CompletionTablesSql(TablesCompletionListQuery(db),
                                            {{"customers", "c"}, {"t", "WHERE"}, {"axb", "zz"}}, keywords);
    EXPECT_EQ(names(sql), (QStringList{"c", "zz", "a_b", "axb", "customers", "o'brien", "v"}));
    // a database whose path extends this one's lends it nothing
    ASSERT_OK(m.dm->ExecIntQuery("INSERT INTO Tree VALUES ('other', 'SQLite > Bob''s > MAIN2 > NO_SCHEMA > Tables > "
                                 "other', 0, 4, 5, 0, '')"));
    // a table without info text still has its name
    ASSERT_OK(m.dm->ExecIntQuery("UPDATE Tree SET Info = NULL WHERE Name = 'axb'"));
    // without aliases: the tables alone, in name order
    EXPECT_EQ(names(CompletionTablesSql(TablesCompletionListQuery(db), {}, keywords)),
              (QStringList{"a_b", "axb", "customers", "o'brien", "v"}));
    EXPECT_TRUE(names(CompletionTablesSql(TablesCompletionListQuery(db), {}, keywords), "Name").contains("axb"));
    // an internal tab's list ends its statement: offered as it is
    EXPECT_EQ(names(CompletionTablesSql(InternalTablesCompletionListQuery(), {{"t", "x"}}, keywords)),
              QStringList{"MemTable"});
}

} // namespace
