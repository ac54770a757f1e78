/*
 * Tests db::LocalSql, which shows MemTables as tables of an in-memory SQLite connection. The Local
 * fixture opens that connection before any table is added, and runs queries whose results come
 * back as MemTables. The tests check how field types and repeated names map to SQL, that rowid is
 * the zero-based record index, and that decimals keep their text yet order as numbers. They also
 * check that edits to a shown table are seen, that a closed or non-SQLite connection is refused,
 * and that MemTable::setSort matches SQLite's ORDER BY.
 */
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "db/DriverRegistry.h"
#include "db/LocalSql.h"
#include "db/Query.h"

namespace {

// conn is declared before sql, so it already exists when LocalSql binds to *conn; the constructor
// opens it because addTable refuses a closed connection.
struct Local {
    db::ConnectionPtr conn = db::DriverRegistry::create("SQLite", {{"Database", ":memory:"}}).value();
    db::LocalSql sql{*conn};
    Local() { EXPECT_OK(conn->open()); }
    // A failed query is reported through EXPECT_OK but still returns q.table(), so the calling
    // test goes on and fails at its next check.
    db::MemTablePtr query(const QString& text)
    {
        db::Query q(conn.get());
        const db::Result<> e = q.exec(text);
        EXPECT_OK(e);
        return q.table();
    }
};

// Three rows in six fields. Row 2 has NULL Name and Day. The sixth field "name" differs from
// "Name" only by case and repeats each row's Name, so SQL sees it as name_1.
db::MemTablePtr sample()
{
    db::FieldDefs f;
    f << db::FieldDef{"Id", db::FieldType::Integer} << db::FieldDef{"Name", db::FieldType::WideString, 20}
      << db::FieldDef{"Price", db::FieldType::FMTBcd, 2, 10, 2} << db::FieldDef{"Day", db::FieldType::Date}
      << db::FieldDef{"Data", db::FieldType::Blob} << db::FieldDef{"name", db::FieldType::WideString};
    auto t = std::make_shared<db::MemTable>(f);
    auto row = [&](int id, const QVariant& name, const QVariant& price, const QVariant& day) {
        t->beginRow();
        t->addInt(id);
        t->addValue(name);
        t->addValue(price);
        t->addValue(day);
        // The length is passed because the bytes hold a zero, where a C-string length would stop;
        // length(Data) is therefore 2.
        t->addBytes("\x01\x00", 2);
        t->addValue(name);
        t->endRow();
    };
    row(1, "Ann", "10.50", QDate(2024, 1, 31));
    row(2, QVariant(), "9.25", QVariant());
    row(3, "O'Brien", "100", QDate(1999, 12, 1));
    return t;
}

TEST(LocalSql, ShowsAMemTableWithSqliteTypesAndRecordIndexRowids)
{
    Local l;
    auto t = sample();
    ASSERT_OK(l.sql.addTable("fdmtQuery", t));
    // Traced values: rowid of the first record is 0; Price 10.50 times 2 gives 21.0; Day comes
    // back as ISO text; row 2's NULL Name becomes '' so the last column is "|".
    auto r = l.query("SELECT rowid, Id, Name, Price * 2, Day, typeof(Day), length(Data), name_1, "
                     "COALESCE(Name, '') || '|' FROM fdmtQuery ORDER BY rowid");
    ASSERT_EQ(r->recordCount(), 3);
    EXPECT_EQ(r->value(0, 0).toInt(), 0);
    EXPECT_EQ(r->value(2, 2).toString(), "O'Brien");
    EXPECT_DOUBLE_EQ(r->value(0, 3).toDouble(), 21.0) << "exact decimals are numbers to SQL";
    EXPECT_EQ(r->value(0, 4).toString(), "2024-01-31");
    EXPECT_EQ(r->value(0, 5).toString(), "text");
    EXPECT_EQ(r->value(0, 6).toInt(), 2);
    EXPECT_EQ(r->value(0, 7).toString(), "Ann") << "a repeated column name gets a suffix";
    EXPECT_EQ(r->value(1, 8).toString(), "|");
    // The driver maps the declared types back.
    EXPECT_EQ(db::fieldTypeName(r->field(1).type), "Integer");
    EXPECT_EQ(db::fieldTypeName(r->field(2).type), "WideString");
    EXPECT_EQ(r->field(2).size, 20);

    // rowid is zero-based, so rowid 2 is the third record, O'Brien.
    r = l.query("SELECT Name FROM fdmtQuery WHERE rowid = 2");
    ASSERT_EQ(r->recordCount(), 1);
    EXPECT_EQ(r->value(0, 0).toString(), "O'Brien");
    // A rowid past the last record matches nothing rather than failing.
    EXPECT_EQ(l.query("SELECT count(*) FROM fdmtQuery WHERE rowid = 7")->value(0, 0).toInt(), 0);
    // Exactly one row matches, O'Brien, so with these arguments the lowercase pattern finds the
    // capitalised name.
    EXPECT_EQ(l.query("SELECT count(*) FROM fdmtQuery WHERE DoFindRegEx('brien', Name, 0, 0, 1)")->value(0, 0).toInt(), 1);
    // An output alias equal to a field name still runs over all three rows.
    EXPECT_EQ(l.query("SELECT row_number() OVER (ORDER BY Name DESC) AS Id FROM fdmtQuery")->recordCount(), 3);
}

// A decimal reaches SQL as its exact text, yet compares, sorts and sums as a number.
TEST(LocalSql, DecimalsKeepTheirTextAndOrderAsNumbers)
{
    db::FieldDefs f;
    f << db::FieldDef{"Amount", db::FieldType::FMTBcd, 10, 30, 10};
    auto t = std::make_shared<db::MemTable>(f);
    for (const char* v : {"12345678901234567890.1234567891", "0.1000", "9", "10.50", "-1", "10.5"}) {
        t->beginRow();
        t->addText(v, qsizetype(strlen(v)));
        t->endRow();
    }
    Local l;
    ASSERT_OK(l.sql.addTable("t", t));
    // "10.50" and "10.5" are equal as numbers, so the rowid tie-break puts the earlier "10.50"
    // first; each keeps its own text, trailing zeros included.
    auto r = l.query("SELECT Amount FROM t ORDER BY Amount, rowid");
    QStringList texts;
    for (int i = 0; i < r->rowCount(); ++i)
        texts << r->textValue(i, 0);
    EXPECT_EQ(texts, (QStringList{"-1", "0.1000", "9", "10.50", "10.5", "12345678901234567890.1234567891"}));
    EXPECT_EQ(l.query("SELECT max(Amount) FROM t")->textValue(0, 0), "12345678901234567890.1234567891");
    // Four values exceed 5: 9, 10.50, 10.5 and the twenty-digit one.
    EXPECT_EQ(l.query("SELECT count(*) FROM t WHERE Amount > 5")->value(0, 0).toInt(), 4);
    // Six rows give five distinct values because 10.50 and 10.5 count once.
    EXPECT_EQ(l.query("SELECT count(DISTINCT Amount) FROM t")->value(0, 0).toInt(), 5);
    // RecordText writes each value as the grid shows it.
    EXPECT_EQ(l.query("SELECT RecordText('t', 1, '|', 0, 0) FROM t WHERE rowid = 1")->textValue(0, 0), "0.1000|0.1000|");
}

TEST(LocalSql, ReadsTheLiveTable)
{
    Local l;
    auto t = sample();
    ASSERT_OK(l.sql.addTable("MemTable", t));
    // Record numbers passed to setValue and deleteRecord start at 1: this renames the first record
    // and deletes the second (rowid 1).
    ASSERT_OK(t->setValue(1, 1, "Anna"));
    ASSERT_OK(t->deleteRecord(2));
    // The appended record gets rowid 3 and Id 4, set after addTable, so the query reads the table
    // as it is now, not a copy taken when it was added.
    const int added = t->appendRecord();
    ASSERT_OK(t->setValue(added, 0, "4"));
    auto r = l.query("SELECT rowid, Id, Name FROM MemTable");
    ASSERT_EQ(r->recordCount(), 3) << "deleted records are left out";
    EXPECT_EQ(r->value(0, 2).toString(), "Anna");
    // rowids are not renumbered after a delete: the rows read 0, 2, 3.
    EXPECT_EQ(r->value(1, 0).toInt(), 2);
    EXPECT_EQ(r->value(2, 0).toInt(), 3);
    EXPECT_EQ(r->value(2, 1).toInt(), 4);

    // Removed under a lowercase name, so table names match regardless of case; the query then
    // finds no such table.
    l.sql.removeTable("memtable");
    db::Query q(l.conn.get());
    EXPECT_FALSE(q.exec("SELECT * FROM MemTable").ok());
}

TEST(LocalSql, RefusesAClosedOrForeignConnection)
{
    // Never opened, so addTable must fail.
    auto conn = db::DriverRegistry::create("SQLite", {{"Database", ":memory:"}}).value();
    db::LocalSql sql(*conn);
    EXPECT_FALSE(sql.addTable("t", sample()).ok());
    // A connection from a driver other than SQLite is refused as well.
    auto pg = db::DriverRegistry::create("Nexus", {}).value();
    db::LocalSql other(*pg);
    EXPECT_FALSE(other.addTable("t", sample()).ok());
}

// The MemTable's own sort must give exactly SQLite's ORDER BY (ties by record order) over the
// same table, so a find query can number records by row_number() over the sort.
TEST(LocalSql, MemTableSortEqualsSqliteOrderBy)
{
    db::FieldDefs f;
    f << db::FieldDef{"T", db::FieldType::WideString} << db::FieldDef{"N", db::FieldType::Largeint}
      << db::FieldDef{"F", db::FieldType::Float} << db::FieldDef{"D", db::FieldType::DateTime}
      << db::FieldDef{"B", db::FieldType::FMTBcd, 2, 12, 2};
    auto t = std::make_shared<db::MemTable>(f);
    // Fixed seed, so each run builds the same 2000 rows.
    QRandomGenerator rng(42);
    // Case variants, a non-ASCII letter, an empty string, a space and digit strings probe how both
    // sides collate text.
    const QStringList words{"apple", "Apple", "äpfel", "zebra", "", "a", "apple pie", "Z", "10", "9"};
    for (int i = 0; i < 2000; ++i) {
        t->beginRow();
        if (rng.bounded(8) == 0)
            t->addNull();
        else
            t->addText(words[rng.bounded(words.size())]);
        // Some text lands in the integer column, so mixed-type ordering must agree too.
        if (rng.bounded(10) == 0)
            t->addNull();
        else if (rng.bounded(30) == 0)
            t->addText("text in a number column", 23);
        else
            t->addInt(rng.bounded(20) - 10);
        if (rng.bounded(10) == 0)
            t->addNull();
        else
            t->addDouble((rng.bounded(200) - 100) / 4.0);
        if (rng.bounded(10) == 0)
            t->addNull();
        else
            t->addDateTime(QDateTime(QDate(2020, 1, 1).addDays(rng.bounded(30)), QTime(rng.bounded(3), 0), Qt::UTC));
        if (rng.bounded(10) == 0)
            t->addNull();
        else
            t->addText(QString::number((rng.bounded(2000) - 1000) / 10.0, 'f', 1));
        t->endRow();
    }
    Local l;
    ASSERT_OK(l.sql.addTable("m", t));
    // Each spec lists field:direction pairs split by ';'; the last one uses lowercase names and
    // directions to show both are matched regardless of case.
    const QStringList specs{"T:A", "T:D", "N:A;T:D", "F:D;N:A", "D:A", "D:D;T:A", "B:A", "b:d;n:a"};
    for (const QString& spec : specs) {
        ASSERT_OK(t->setSort(spec)) << spec.toStdString();
        QString orderBy = spec;
        // For example "N:A;T:D" becomes "N ASC, T DESC"; the appended ", rowid" is the
        // record-order tie-break the MemTable sort must also keep.
        orderBy.replace(":A", " ASC", Qt::CaseInsensitive).replace(":D", " DESC", Qt::CaseInsensitive).replace(";", ", ");
        auto r = l.query("SELECT rowid FROM m ORDER BY " + orderBy + ", rowid");
        ASSERT_EQ(r->recordCount(), t->recordCount());
        for (int i = 0; i < r->recordCount(); ++i)
            ASSERT_EQ(t->recordIndex(i + 1), r->value(i, 0).toInt()) << spec.toStdString() << " at " << i;
    }
    // Reversing a sorted column takes the fast path and still keeps ties in record order.
    ASSERT_OK(t->setSort("N:A"));
    ASSERT_OK(t->setSort("N:D"));
    auto r = l.query("SELECT rowid FROM m ORDER BY N DESC, rowid");
    for (int i = 0; i < r->recordCount(); ++i)
        ASSERT_EQ(t->recordIndex(i + 1), r->value(i, 0).toInt()) << "reversed at " << i;

    EXPECT_FALSE(t->setSort("Nope:A").ok());
    EXPECT_FALSE(t->setSort("T:X").ok());
    EXPECT_EQ(t->sortSpec(), "N:D") << "a bad sort order leaves the order as it was";
    ASSERT_OK(t->setSort(""));
    // An empty spec drops the sort, so position 5 is record index 4 again.
    EXPECT_EQ(t->recordIndex(5), 4);
}

} // namespace
