/*
 * Tests db::MemTableStorage, which writes a MemTable to a file or bytes as JSON, XML or its own
 * binary format and reads it back. awkward() builds a table meant to strain each format, and round
 * trips must keep every field definition, NULL and value. Other tests cover years outside four
 * digits, dates beside values kept aside, saving in sorted order without deleted records, and
 * refusal of damaged, hostile or non-UTF-8 input. Every load failure gives an error and no table.
 */
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "db/MemTableStorage.h"

namespace {

using Format = db::MemTableStorage::Format;

// Three rows: extreme values, all NULLs, then edge values including an empty string, an empty blob
// and text in the integer column. The quoted field name, the non-null flag on field 1 and the
// read-only flag on field 3 must all survive a round trip.
db::MemTablePtr awkward()
{
    db::FieldDefs f;
    f << db::FieldDef{"Id", db::FieldType::Largeint} << db::FieldDef{"Text \"quoted\"", db::FieldType::WideString, 50}
      << db::FieldDef{"Price", db::FieldType::FMTBcd, 2, 18, 2} << db::FieldDef{"Ratio", db::FieldType::Float}
      << db::FieldDef{"Data", db::FieldType::Blob} << db::FieldDef{"Day", db::FieldType::Date}
      << db::FieldDef{"At", db::FieldType::DateTime} << db::FieldDef{"T", db::FieldType::Time}
      << db::FieldDef{"Ok", db::FieldType::Boolean} << db::FieldDef{"Memo", db::FieldType::WideMemo};
    f[1].nullable = false;
    f[3].readOnly = true;
    auto t = std::make_shared<db::MemTable>(f);
    // Mixes non-ASCII letters, an emoji outside the Basic Multilingual Plane, quotes, a backslash,
    // markup-like text, control bytes, a tab and CRLF, each of which JSON or XML must escape or
    // encode.
    const QString weird = QString::fromUtf8("Grüße 世界 🙂 \"q\" \\ </v> &amp; \x01\x02 tab\there\r\nCRLF");
    t->beginRow();
    t->addInt(9007199254740993LL);
    t->addText(weird);
    t->addText("12345678901234.56", 17);
    t->addDouble(-0.1);
    // The length is given because the bytes start with a zero, where a C-string length would stop.
    t->addBytes("\x00\xff\x10<>&\"", 7);
    // Year 1, the earliest date in the common era.
    t->addDate(QDate(1, 1, 1));
    // One millisecond before the Unix epoch, a negative timestamp with a full millisecond part.
    t->addDateTime(QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 999), Qt::UTC));
    t->addTime(QTime(0, 0, 0, 1));
    t->addBool(true);
    // A 300000-character memo checks that long values are written and read in full.
    t->addText(QString(300000, QLatin1Char('x')));
    t->endRow();
    t->beginRow();
    for (int c = 0; c < t->fieldCount(); ++c)
        t->addNull();
    t->endRow();
    t->beginRow();
    t->addText("kept aside", 10); // text in an integer column
    t->addText("", 0);
    t->addText("0.5", 3);
    t->addDouble(1e300);
    t->addBytes("", 0);
    // A leap day; 23:59:59.999 and false below are the upper and lower ends of their types.
    t->addDate(QDate(2024, 2, 29));
    t->addDateTime(QDateTime(QDate(2024, 2, 29), QTime(12, 0), Qt::UTC));
    t->addTime(QTime(23, 59, 59, 999));
    t->addBool(false);
    t->addText("", 0);
    t->endRow();
    return t;
}

TEST(MemTableStorage, EveryFormatReadsBackWhatItWrote)
{
    const db::MemTablePtr t = awkward();
    QTemporaryDir dir;
    for (Format format : {Format::Json, Format::Xml, Format::Binary}) {
        for (bool pretty : {false, true}) {
            // One path is reused, so each save overwrites the previous format's file, and both
            // pretty and compact output must read back.
            const QString path = dir.filePath("t.out");
            ASSERT_OK(db::MemTableStorage::save(*t, path, format, pretty));
            const db::Result<db::MemTablePtr> loaded = db::MemTableStorage::load(path, format);
            ASSERT_OK(loaded) << int(format);
            const db::MemTablePtr& back = loaded.value();
            ASSERT_EQ(back->fieldCount(), t->fieldCount());
            ASSERT_EQ(back->recordCount(), t->recordCount());
            for (int c = 0; c < t->fieldCount(); ++c) {
                EXPECT_EQ(back->field(c).name, t->field(c).name);
                EXPECT_EQ(back->field(c).type, t->field(c).type);
                EXPECT_EQ(back->field(c).size, t->field(c).size);
                EXPECT_EQ(back->field(c).scale, t->field(c).scale);
                EXPECT_EQ(back->field(c).nullable, t->field(c).nullable);
                EXPECT_EQ(back->field(c).readOnly, t->field(c).readOnly);
                for (int r = 0; r < t->rowCount(); ++r) {
                    EXPECT_EQ(back->isNull(r, c), t->isNull(r, c)) << int(format) << " r" << r << " c" << c;
                    EXPECT_EQ(back->value(r, c), t->value(r, c)) << int(format) << " r" << r << " c" << c;
                }
            }
        }
    }
}

// Years beyond four digits and before the common era, which ISO text in four digits cannot hold.
TEST(MemTableStorage, FarYearsReadBackInTextFormats)
{
    db::FieldDefs f;
    f << db::FieldDef{"Day", db::FieldType::Date} << db::FieldDef{"At", db::FieldType::DateTime};
    auto t = std::make_shared<db::MemTable>(f);
    // Year 12024 needs five digits and -44 is before the common era; 9999-12-31 is the last
    // four-digit date.
    const QList<QDateTime> values{QDateTime(QDate(12024, 1, 31), QTime(0, 0), Qt::UTC),
                                  QDateTime(QDate(-44, 3, 15), QTime(12, 30, 0, 500), Qt::UTC),
                                  QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC)};
    for (const QDateTime& v : values) {
        t->beginRow();
        t->addDate(v.date());
        t->addDateTime(v);
        t->endRow();
    }
    for (Format format : {Format::Json, Format::Xml}) {
        const db::Result<db::MemTablePtr> back =
            db::MemTableStorage::fromBytes(db::MemTableStorage::toBytes(*t, format), format);
        ASSERT_OK(back);
        ASSERT_EQ(back.value()->rowCount(), values.size());
        for (int r = 0; r < values.size(); ++r) {
            EXPECT_EQ(back.value()->value(r, 0), QVariant(values[r].date())) << int(format) << " r" << r;
            EXPECT_EQ(back.value()->value(r, 1), QVariant(values[r])) << int(format) << " r" << r;
            // The values must load as dates again, not as text kept aside.
            EXPECT_FALSE(back.value()->isKeptAside(r, 0));
        }
    }
    // JSON writes a five-digit year with a leading sign, as ISO 8601 does for expanded years.
    EXPECT_TRUE(db::MemTableStorage::toBytes(*t, Format::Json).contains("\"+12024-01-31\""));
}

// A date, time or date-time column holding a value kept aside (text a database of loose types
// let in) saves its other values as they are.
TEST(MemTableStorage, DatesBesideAKeptAsideValueKeepTheirValues)
{
    db::FieldDefs f;
    f << db::FieldDef{"Day", db::FieldType::Date} << db::FieldDef{"At", db::FieldType::DateTime}
      << db::FieldDef{"T", db::FieldType::Time};
    auto t = std::make_shared<db::MemTable>(f);
    t->beginRow();
    t->addDate(QDate(2024, 2, 29));
    t->addDateTime(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58, 7), Qt::UTC));
    t->addTime(QTime(13, 14, 15, 16));
    t->endRow();
    t->beginRow();
    // The second row puts "not a date" into all three columns; isKeptAside confirms the table
    // holds it as text.
    for (int c = 0; c < f.size(); ++c)
        t->addText("not a date", 10);
    t->endRow();
    ASSERT_TRUE(t->isKeptAside(1, 0));
    for (Format format : {Format::Json, Format::Xml, Format::Binary}) {
        const db::Result<db::MemTablePtr> back =
            db::MemTableStorage::fromBytes(db::MemTableStorage::toBytes(*t, format), format);
        ASSERT_OK(back);
        ASSERT_EQ(back.value()->rowCount(), 2);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < f.size(); ++c)
                EXPECT_EQ(back.value()->value(r, c), t->value(r, c)) << int(format) << " r" << r << " c" << c;
    }
    // The first row is written as plain ISO values with three-digit milliseconds (.007, .016), so
    // the kept-aside text below it changed nothing in how the other values are saved.
    EXPECT_TRUE(db::MemTableStorage::toBytes(*t, Format::Json)
                    .contains(R"(["2024-02-29","1999-12-31T23:59:58.007","13:14:15.016"])"));
}

TEST(MemTableStorage, SavesRecordsInOrderWithoutDeletedOnes)
{
    db::MemTablePtr t = awkward();
    // Deletes the first record (record numbers start at 1), leaving the all-NULL row and the row
    // with Ok false.
    ASSERT_OK(t->deleteRecord(1));
    // Sorting Ok descending puts false before NULL, and the binary output must keep that order
    // with two records.
    ASSERT_OK(t->setSort("Ok:D"));
    const db::Result<db::MemTablePtr> read =
        db::MemTableStorage::fromBytes(db::MemTableStorage::toBytes(*t, Format::Binary), Format::Binary);
    ASSERT_OK(read);
    const db::MemTablePtr& back = read.value();
    ASSERT_EQ(back->recordCount(), 2);
    EXPECT_FALSE(back->isNull(0, 8));
    EXPECT_FALSE(back->value(0, 8).toBool());
    EXPECT_TRUE(back->isNull(1, 8)) << "NULL sorts last descending";
}

TEST(MemTableStorage, DamagedOrForeignInputGivesAnErrorAndNoTable)
{
    const db::MemTablePtr t = awkward();
    for (Format format : {Format::Json, Format::Xml, Format::Binary}) {
        const QByteArray good = db::MemTableStorage::toBytes(*t, format);
        // Empty input, junk text, the first half, the output with its last three bytes cut, and
        // the other text format's output of the same table; binary input gets JSON bytes here.
        QList<QByteArray> bad{QByteArray(), "hello", good.left(good.size() / 2), good.chopped(3),
                              db::MemTableStorage::toBytes(*t, format == Format::Json ? Format::Xml : Format::Json)};
        for (const QByteArray& b : bad) {
            const db::Result<db::MemTablePtr> e = db::MemTableStorage::fromBytes(b, format);
            ASSERT_FALSE(e.ok()) << int(format) << " accepted " << b.left(40).toStdString();
            // Every load error is prefixed "[MemTable]" whatever the format.
            EXPECT_TRUE(e.message().startsWith("[MemTable]"));
        }
    }
    // Hostile shapes: deep nesting, huge lengths, wrong types.
    EXPECT_FALSE(db::MemTableStorage::fromBytes("{\"x\":" + QByteArray(100000, '[') , Format::Json).ok());
    // An unknown type name in a field definition.
    EXPECT_FALSE(db::MemTableStorage::fromBytes("{\"format\":\"skarvo-dataset\",\"fields\":[{\"name\":\"a\",\"type\":\"Nope\"}],\"rows\":[]}", Format::Json).ok());
    // A row holding two values for a table of one field.
    EXPECT_FALSE(db::MemTableStorage::fromBytes("{\"format\":\"skarvo-dataset\",\"fields\":[{\"name\":\"a\",\"type\":\"Integer\"}],\"rows\":[[1,2]]}", Format::Json).ok());
    QByteArray huge("SKVODS\x01\x00\x01\x00\x00\x00", 12);
    huge += QByteArray("\xff\xff\xff\x7f", 4) + "x";
    EXPECT_FALSE(db::MemTableStorage::fromBytes(huge, Format::Binary).ok());
    // A second list of rows inside a row (found by fuzzing: it replaced the table under the row).
    EXPECT_FALSE(db::MemTableStorage::fromBytes(
        "<dataset format=\"skarvo-dataset\" version=\"1\"><fields><field name=\"a\" type=\"Float\"/></fields>"
        "<rows><r><rows><v>1</v></rows></r></rows></dataset>",
        Format::Xml).ok());
    // No fields but hundreds of millions of rows: refused at once (found by fuzzing).
    EXPECT_FALSE(db::MemTableStorage::fromBytes(QByteArray("SKVODS\x01\x00\x00\x00\x00\x00\x3d\x94\x0d\x16\x00\x00\x00\x00", 20),
                                               Format::Binary).ok());
}

// Text that is not UTF-8 is refused with its line, never read as replacement characters; no
// entity is read from a document type a file brings along; a byte-order mark is no obstacle.
TEST(MemTableStorage, ForeignTextAndEntitiesAreRefusedWithTheirLine)
{
    const QByteArray json = "{\"format\": \"skarvo-dataset\", \"version\": 1,\n"
                            "\"fields\": [{\"name\": \"a\", \"type\": \"WideMemo\"}],\n"
                            "\"rows\": [[\"caf\xC3\xA9\"]]}";
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<dataset format=\"skarvo-dataset\" version=\"1\"><fields><field name=\"a\" type=\"WideMemo\"/>"
                           "</fields>\n<rows><r><v>caf\xC3\xA9</v></r></rows></dataset>\n";
    for (const auto& [format, good] : {std::pair{Format::Json, json}, std::pair{Format::Xml, xml}}) {
        // A UTF-8 byte-order mark before the document still loads, and the text reads back as
        // "café".
        const db::Result<db::MemTablePtr> withMark = db::MemTableStorage::fromBytes("\xEF\xBB\xBF" + good, format);
        ASSERT_OK(withMark);
        EXPECT_EQ(withMark.value()->textValue(0, 0), QString::fromUtf8("caf\xC3\xA9"));
        QByteArray latin1 = good;
        // Swaps the two-byte UTF-8 letter for its one-byte Latin-1 form, which is not valid UTF-8.
        latin1.replace("caf\xC3\xA9", "caf\xE9");
        const db::Result<db::MemTablePtr> foreign = db::MemTableStorage::fromBytes(latin1, format);
        ASSERT_FALSE(foreign.ok());
        EXPECT_TRUE(foreign.error().message.contains("Line 3 is not UTF-8 text (byte 0xe9)"))
            << foreign.error().message.toStdString();
    }
    // An external entity in a document type, an undeclared entity in a value, and a declared
    // non-UTF-8 encoding, each refused with its own message.
    const struct {
        QByteArray doc;
        const char* error;
    } refused[] = {
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE dataset [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>\n"
         "<dataset format=\"skarvo-dataset\" version=\"1\"><fields><field name=\"a\" type=\"WideMemo\"/></fields>"
         "<rows><r><v>&x;</v></r></rows></dataset>",
         "line 2: the file declares a document type; entities are not read"},
        {"<dataset format=\"skarvo-dataset\" version=\"1\"><fields><field name=\"a\" type=\"WideMemo\"/></fields>\n"
         "<rows><r><v>a &x; b</v></r></rows></dataset>",
         "line 2: the entity \"&x;\" is not read"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><dataset/>", "the file is encoded in ISO-8859-1"},
    };
    for (const auto& r : refused) {
        const db::Result<db::MemTablePtr> e = db::MemTableStorage::fromBytes(r.doc, Format::Xml);
        ASSERT_FALSE(e.ok()) << r.error;
        EXPECT_TRUE(e.error().message.contains(r.error)) << e.error().message.toStdString();
    }
    // Our own binary format holds UTF-8 text too.
    QByteArray bin = db::MemTableStorage::toBytes(*db::MemTableStorage::fromBytes(json, Format::Json).value(), Format::Binary);
    // Five bytes become five bytes, so every length in the binary data stays right and only the
    // text is invalid UTF-8.
    bin.replace("caf\xC3\xA9", "caf\xE9\xE9");
    EXPECT_FALSE(db::MemTableStorage::fromBytes(bin, Format::Binary).ok());
}

} // namespace
