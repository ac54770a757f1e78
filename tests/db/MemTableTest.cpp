/*
 * Exercises the in-memory result table from three sides: typed appends and reads, the one-based
 * cursor with clones and copies, and the edit layer with its change log, undo, commit, cancel and
 * value conversion. Each row is built with beginRow, then one add call per field in field order,
 * then endRow. The tests that read through rowCount, intValue, textValue, rawBytes or memoryUsage
 * call finishAppend once all rows are in. people() supplies three rows with a read-only computed
 * field for the edit tests. Edit calls take one-based record numbers, while value() takes a stored
 * row, reached through storedRow or originalRowOfRecord.
 */
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "db/MemTable.h"

namespace {

// Seven fields, one of each stored kind, in the order StoresTypedValuesAndNulls adds its values.
db::FieldDefs fields()
{
    db::FieldDefs f;
    f << db::FieldDef{"Id", db::FieldType::Largeint} << db::FieldDef{"Name", db::FieldType::WideString}
      << db::FieldDef{"Price", db::FieldType::Float} << db::FieldDef{"Data", db::FieldType::Blob}
      << db::FieldDef{"Day", db::FieldType::Date} << db::FieldDef{"At", db::FieldType::DateTime}
      << db::FieldDef{"Ok", db::FieldType::Boolean};
    return f;
}

TEST(MemTable, StoresTypedValuesAndNulls)
{
    db::MemTable t(fields());
    t.beginRow();
    // 5000000000 is above the 32-bit range, so the Largeint column has to keep all 64 bits.
    t.addInt(5000000000LL);
    // Non-ASCII letters check that the text comes back unchanged.
    t.addText(QStringLiteral("Grüße"));
    t.addDouble(1.5);
    // Three bytes beginning with a zero byte; the explicit length keeps the zero from ending the
    // value.
    t.addBytes("\0\1\2", 3);
    // A leap day, so the date only exists in a leap year.
    t.addDate(QDate(2024, 2, 29));
    // Built in UTC; the check below reads back only the time and wants 2:30 unchanged.
    t.addDateTime(QDateTime(QDate(2024, 3, 31), QTime(2, 30), Qt::UTC));
    t.addBool(true);
    t.endRow();
    // The second row is all NULLs, with one addNull per field to keep the row complete.
    t.beginRow();
    for (int i = 0; i < 7; ++i)
        t.addNull();
    t.endRow();

    ASSERT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t.value(0, 0).toLongLong(), 5000000000LL);
    EXPECT_EQ(t.value(0, 1).toString(), QStringLiteral("Grüße"));
    EXPECT_EQ(t.value(0, 2).toDouble(), 1.5);
    EXPECT_EQ(t.value(0, 3).toByteArray(), QByteArray("\0\1\2", 3));
    EXPECT_EQ(t.value(0, 4).toDate(), QDate(2024, 2, 29));
    EXPECT_EQ(t.value(0, 5).toDateTime().time(), QTime(2, 30)) << "no time-zone shift";
    EXPECT_EQ(t.value(0, 6).toBool(), true);
    // Row 1 holds only NULLs and row 0 none, so isNull must tell them apart cell by cell, and a
    // NULL must read as an invalid QVariant.
    for (int c = 0; c < 7; ++c) {
        EXPECT_TRUE(t.isNull(1, c));
        EXPECT_FALSE(t.value(1, c).isValid());
        EXPECT_FALSE(t.isNull(0, c));
    }
    // Field lookup ignores case: "name" finds "Name" at index 1, and an unknown name gives -1.
    EXPECT_EQ(t.fieldIndex("name"), 1);
    EXPECT_EQ(t.fieldIndex("nope"), -1);
}

// A value whose kind differs from the column type is kept apart and read back as that kind, while
// the next row still reads as the declared integer.
TEST(MemTable, ValuesOfAnotherKindAreKeptAside)
{
    db::MemTable t({db::FieldDef{"I", db::FieldType::Largeint}});
    t.beginRow();
    t.addText("abc", 3); // SQLite may hold text in an INTEGER column
    t.endRow();
    t.beginRow();
    t.addInt(7);
    t.endRow();
    EXPECT_EQ(t.value(0, 0).toString(), "abc");
    EXPECT_EQ(t.value(1, 0).toLongLong(), 7);
}

// Texts added through a UTF-16 view come back whole into both a text column and, kept aside, an
// integer column.
TEST(MemTable, TextFromUtf16KeepsEveryCharacter)
{
    db::MemTable t({db::FieldDef{"T", db::FieldType::WideMemo}, db::FieldDef{"I", db::FieldType::Integer}});
    // A null QString, a mix with a character outside the Basic Multilingual Plane and other
    // non-ASCII letters, 100000 copies of a character that needs three UTF-8 bytes, and a
    // one-letter text.
    const QString texts[] = {QString(), QStringLiteral("a\U0001F600b Grüße \u4E2D"),
                             QString(100000, QChar(0x20AC)), QStringLiteral("x")};
    for (const QString& text : texts) {
        t.beginRow();
        t.addText(QStringView(text));
        t.addText(QStringView(text)); // kept aside in the integer column
        t.endRow();
    }
    for (int r = 0; r < 4; ++r) {
        EXPECT_FALSE(t.isNull(r, 0)) << "an empty text is no NULL";
        EXPECT_EQ(t.value(r, 0).toString(), texts[r]) << r;
        EXPECT_EQ(t.value(r, 1).toString(), texts[r]) << r;
    }
}

TEST(MemTable, CursorIsOneBased)
{
    db::MemTable t({db::FieldDef{"I", db::FieldType::Integer}});
    // On an empty table the cursor is at eof and recNo is 0.
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.recNo(), 0);
    for (int i = 1; i <= 3; ++i) {
        t.beginRow();
        t.addInt(i * 10);
        t.endRow();
    }
    // first() moves to record 1; each step stores recNo*1000 plus the value, so record 1 with
    // value 10 gives 1010 and record 3 gives 3030.
    t.first();
    QList<int> seen;
    while (!t.eof()) {
        seen << t.recNo() * 1000 + t.fieldValue(0).toInt();
        t.next();
    }
    EXPECT_EQ(seen, (QList<int>{1010, 2020, 3030}));
    // setRecNo accepts 1 through recordCount and returns false past the end, as with 4 on three
    // rows.
    EXPECT_TRUE(t.setRecNo(2));
    EXPECT_EQ(t.fieldValue("i").toInt(), 20);
    EXPECT_FALSE(t.setRecNo(4));
    // A clone starts its own cursor at record 1, even though this table's cursor stands at 2, and
    // reads the same rows.
    auto clone = t.clone();
    EXPECT_EQ(clone->recNo(), 1);
    EXPECT_EQ(clone->value(2, 0).toInt(), 30);
}

TEST(MemTable, ManyRowsCrossChunksAndWidenIntegers)
{
    db::MemTable t({db::FieldDef{"I", db::FieldType::Largeint}, db::FieldDef{"S", db::FieldType::WideString}});
    // Two full chunks plus 17 rows, so the reads below reach the second chunk and a partial third.
    const int n = db::MemTable::kChunkRows * 2 + 17;
    for (int i = 0; i < n; ++i) {
        t.beginRow();
        // Only the last row needs more than 32 bits (2^40), so the column widens after every
        // earlier row was small, and those earlier values must survive.
        t.addInt(i == n - 1 ? (qint64(1) << 40) : i);
        // Every fifth row, counting from row 0, gets a NULL text; the others hold their own number
        // as text.
        if (i % 5 == 0)
            t.addNull();
        else
            t.addText(QString::number(i));
        t.endRow();
    }
    t.finishAppend();
    EXPECT_EQ(t.rowCount(), n);
    EXPECT_EQ(t.intValue(db::MemTable::kChunkRows + 3, 0), db::MemTable::kChunkRows + 3);
    EXPECT_EQ(t.intValue(n - 1, 0), qint64(1) << 40);
    // The row just before the wide value still reads back as its own small number after the
    // widening.
    EXPECT_EQ(t.intValue(n - 2, 0), n - 2);
    EXPECT_TRUE(t.isNull(db::MemTable::kChunkRows * 2 + 3, 1));
    EXPECT_EQ(t.textValue(db::MemTable::kChunkRows * 2 + 6, 1), QString::number(db::MemTable::kChunkRows * 2 + 6));
}

TEST(MemTable, ChunksAfterAFullOneKeepValuesAndGiveBackSpareRoom)
{
    // The first chunk widens its integers and holds short texts; the next one starts wide and
    // gets texts longer than the room made for it from the first chunk.
    db::MemTable t({db::FieldDef{"I", db::FieldType::Largeint},
                    db::FieldDef{"S", db::FieldType::WideString}});
    // kChunkRows rows fill the first chunk; the 1000 rows after it go into a second.
    const int n = db::MemTable::kChunkRows + 1000;
    size_t textBytes = 0;
    for (int i = 0; i < n; ++i) {
        t.beginRow();
        t.addInt(i == 0 ? (qint64(1) << 40) : i);
        // Rows in the first chunk get 2-byte texts and later rows 200-byte texts, and textBytes
        // sums exactly what is stored.
        const QByteArray text = QByteArray(i < db::MemTable::kChunkRows ? 2 : 200, 'a' + i % 26);
        t.addText(text.constData(), text.size());
        textBytes += text.size();
        t.endRow();
    }
    t.finishAppend();
    EXPECT_EQ(t.intValue(0, 0), qint64(1) << 40);
    EXPECT_EQ(t.intValue(db::MemTable::kChunkRows + 5, 0), db::MemTable::kChunkRows + 5);
    EXPECT_EQ(t.rawBytes(n - 1, 1).size(), 200);
    EXPECT_EQ(t.rawBytes(n - 1, 1)[0], char('a' + (n - 1) % 26));
    // Expected size is 8 bytes per integer plus 4 per text cell, plus the text bytes; the 1000
    // long texts alone add 200000. The measured usage may exceed this by less than a tenth.
    const size_t used = size_t(n) * (8 + 4) + textBytes;
    EXPECT_LT(t.memoryUsage(), used + used / 10) << "nothing reserved stays once the fetch is complete";
}

} // namespace

namespace {

// Three rows, (1, "p1", 10) through (3, "p3", 30); Calc is marked read-only, so edits of column 2
// are refused.
db::MemTablePtr people()
{
    db::FieldDefs f;
    f << db::FieldDef{"Id", db::FieldType::Integer} << db::FieldDef{"Name", db::FieldType::WideString};
    db::FieldDef calc{"Calc", db::FieldType::Integer};
    calc.readOnly = true;
    f << calc;
    auto t = std::make_shared<db::MemTable>(f);
    for (int i = 1; i <= 3; ++i) {
        t->beginRow();
        t->addInt(i);
        t->addText(QString("p%1").arg(i));
        t->addInt(i * 10);
        t->endRow();
    }
    return t;
}

TEST(MemTableEdits, ACopySharesNothing)
{
    auto t = people();
    // "Id:D" sorts by Id descending, so record 1 is the stored row of Id 3, and the copy has to
    // keep that order.
    ASSERT_OK(t->setSort("Id:D"));
    auto copy = t->copy();
    EXPECT_EQ(copy->recNo(), 1);
    EXPECT_EQ(copy->fieldValue(0).toInt(), t->value(t->storedRow(1), 0).toInt()) << "same order";
    // copy() gives separate records and a separate change log, unlike the clone in the next test,
    // which shares records with its source.
    ASSERT_OK(copy->setValue(1, 1, "only in the copy"));
    copy->appendRecord();
    EXPECT_NE(t->value(t->storedRow(1), 1).toString(), "only in the copy");
    EXPECT_EQ(t->recordCount() + 1, copy->recordCount());
    EXPECT_EQ(t->changeCount(), 0);
}

TEST(MemTableEdits, ChangesAreLoggedUndoneAndCommitted)
{
    auto t = people();
    auto clone = t->clone();
    // Record 2 gets a new name; the clone shares the records and sees the change at once.
    ASSERT_OK(t->setValue(2, 1, "changed"));
    EXPECT_EQ(t->updateStatus(2), db::UpdateStatus::Modified);
    EXPECT_EQ(clone->value(clone->storedRow(2), 1).toString(), "changed") << "clones share the records";
    EXPECT_EQ(t->value(t->originalRowOfRecord(1), 1).toString(), "p2") << "the original stays for the WHERE";

    // Column 2 is the read-only Calc, so the edit is refused with this exact message.
    const db::Result<> ro = t->setValue(1, 2, "5");
    EXPECT_EQ(ro.message(), "Cannot modify \"Calc\" field. Perhaps, it belongs to joined table");
    // Column 0 is an Integer field, and "x1" does not convert.
    EXPECT_FALSE(t->setValue(1, 0, "x1").ok()) << "not a number";

    // appendRecord() adds an empty record after the three, returns its number 4 and moves the
    // cursor there.
    const int added = t->appendRecord();
    EXPECT_EQ(added, 4);
    EXPECT_EQ(t->recNo(), 4);
    ASSERT_OK(t->setValue(added, 0, "4"));
    ASSERT_OK(t->deleteRecord(1));
    EXPECT_EQ(t->recordCount(), 4) << "a deleted record keeps its place";
    EXPECT_EQ(t->updateStatus(1), db::UpdateStatus::Deleted);
    EXPECT_FALSE(t->setValue(1, 1, "no").ok()) << "deleted records refuse edits";
    // Refused edits log nothing, so the four changes are the name edit, the insert, the edit of
    // the new record and the delete.
    EXPECT_EQ(t->changeCount(), 4);

    // Undo goes newest first: the delete, then the edit of record 4, then the insert.
    ASSERT_TRUE(t->undoLastChange());
    EXPECT_EQ(t->updateStatus(1), db::UpdateStatus::Unchanged);
    ASSERT_TRUE(t->undoLastChange());
    EXPECT_TRUE(t->isNull(t->storedRow(4), 0)) << "the edit of the new record is undone";
    ASSERT_TRUE(t->undoLastChange());
    EXPECT_EQ(t->recordCount(), 3) << "undoing the insert removes the record";

    // commitUpdates removes record 3 for good and makes the remaining edits the new originals, so
    // the cancelUpdates after it has nothing left to restore.
    ASSERT_OK(t->deleteRecord(3));
    t->commitUpdates();
    EXPECT_EQ(t->recordCount(), 2);
    EXPECT_EQ(t->changeCount(), 0);
    EXPECT_EQ(t->updateStatus(2), db::UpdateStatus::Unchanged);
    EXPECT_EQ(t->value(t->storedRow(2), 1).toString(), "changed");
    EXPECT_EQ(t->value(t->originalRowOfRecord(1), 1).toString(), "changed");
    t->cancelUpdates();
    EXPECT_EQ(t->recordCount(), 2);
}

TEST(MemTableEdits, AppendingARecordWithItsValuesIsOneChange)
{
    auto t = people();
    // With Name sorted descending, the new record still goes after the sorted ones, as number 4.
    ASSERT_OK(t->setSort("Name:D"));
    // Values are given in field order: "7" converts to the Integer Id, and the Calc value that is
    // not given stays NULL.
    const db::Result<int> added = t->appendRecord({"7", "p7"});
    ASSERT_OK(added);
    EXPECT_EQ(added.value(), 4) << "after the sorted records";
    EXPECT_EQ(t->changeCount(), 1);
    EXPECT_EQ(t->updateStatus(4), db::UpdateStatus::Inserted);
    EXPECT_EQ(t->value(t->storedRow(4), 0).toLongLong(), 7);
    EXPECT_TRUE(t->isNull(t->storedRow(4), 2)) << "a missing value is NULL";
    // Refused values append nothing.
    EXPECT_FALSE(t->appendRecord({"x", "bad"}).ok());
    EXPECT_FALSE(t->appendRecord({8, "p8", 80}).ok()) << "read-only field";
    // Neither refused append added a record, and one undo removes the whole accepted append as a
    // single change.
    EXPECT_EQ(t->recordCount(), 4);
    ASSERT_TRUE(t->undoLastChange());
    EXPECT_EQ(t->recordCount(), 3);
}

TEST(MemTableEdits, CancelRestoresEverything)
{
    auto t = people();
    ASSERT_OK(t->setSort("Name:D"));
    // Name descending puts "p3" first.
    EXPECT_EQ(t->value(t->storedRow(1), 1).toString(), "p3");
    EXPECT_OK(t->setValue(1, 1, "a"));
    t->appendRecord();
    EXPECT_OK(t->deleteRecord(2));
    // One cancel rolls back an edit, an insert and a delete together, and the sort order and
    // values return to what they were.
    t->cancelUpdates();
    EXPECT_EQ(t->changeCount(), 0);
    EXPECT_EQ(t->recordCount(), 3);
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(t->updateStatus(r), db::UpdateStatus::Unchanged);
    EXPECT_EQ(t->value(t->storedRow(1), 1).toString(), "p3");
}

TEST(MemTableEdits, ValuesConvertToTheFieldType)
{
    struct Case { db::FieldType type; QVariant in; QVariant expected; };
    // Number texts are trimmed; booleans take true, t, FALSE and 0 in any letter case; date-times
    // take a fraction of seconds, so ".12" and ".1200" both give 120 ms; FMTBcd stays text with
    // its trailing zero; a null input stays null.
    const Case cases[] = {
        {db::FieldType::Integer, " 42 ", qint64(42)},
        {db::FieldType::Boolean, "true", true},
        {db::FieldType::Boolean, "0", false},
        {db::FieldType::Float, "2.5", 2.5},
        {db::FieldType::Date, "2024-02-29", QDate(2024, 2, 29)},
        {db::FieldType::DateTime, "2024-02-29 10:11:12", QDateTime(QDate(2024, 2, 29), QTime(10, 11, 12), Qt::UTC)},
        {db::FieldType::FMTBcd, "12.50", QString("12.50")},
        {db::FieldType::WideString, "text", QString("text")},
        // Every text the grid shows a value as reads back into it.
        {db::FieldType::Boolean, "t", true},
        {db::FieldType::Boolean, "FALSE", false},
        {db::FieldType::DateTime, "2024-02-29 10:11:12.12", QDateTime(QDate(2024, 2, 29), QTime(10, 11, 12, 120), Qt::UTC)},
        {db::FieldType::Time, "10:11:12.1200", QTime(10, 11, 12, 120)},
        {db::FieldType::Integer, QVariant(), QVariant()},
    };
    for (const Case& c : cases) {
        // convertValue is static and needs only a field definition, so conversion is checked
        // without any table.
        const db::Result<QVariant> out = db::MemTable::convertValue({"F", c.type}, c.in);
        ASSERT_OK(out);
        EXPECT_EQ(out.value(), c.expected) << db::fieldTypeName(c.type).toStdString();
    }
    // Inputs that do not fit fail: letters for an Integer, an unknown word for a Boolean, a dotted
    // date, and a decimal with several commas.
    for (auto [type, in] : {std::pair{db::FieldType::Integer, "abc"}, {db::FieldType::Boolean, "maybe"},
                            {db::FieldType::Date, "31.02.2024"}, {db::FieldType::FMTBcd, "1,2,3"}})
        EXPECT_FALSE(db::MemTable::convertValue({"F", type}, in).ok()) << in;
}

} // namespace
