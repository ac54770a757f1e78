// The one text of a value, the exact decimal comparison and the delimited text reader.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TestEnv.h"
#include "db/DecimalText.h"
#include "db/DelimitedTextReader.h"
#include "db/MemTable.h"
#include "db/StoredDateText.h"
#include "db/ValueText.h"

namespace {

using db::TextStyle;

// A fresh buffer holds only the appended text. `single` marks the value as single precision.
QByteArray doubleText(double v, TextStyle style, bool single = false)
{
    QByteArray out;
    db::ValueText::appendDouble(out, v, style, single);
    return out;
}

// Each row: a value and its text in the styles of PostgreSQL, MariaDB and SQLite (checked against
// psql's COPY ... CSV, the mariadb client and sqlite3 -csv, the last with every digit kept).
TEST(ValueText, DoublesInTheShortestExactTextLaidOutAsEachClientDoes)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        const char* pg;
        const char* my;
        const char* lite;
    } cases[] = {
        {0.1, "0.1", "0.1", "0.1"},
        {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004", "0.30000000000000004"},
        {3.141592653589793, "3.141592653589793", "3.141592653589793", "3.141592653589793"},
        {100, "100", "100", "100.0"},
        {-0.0, "-0", "-0", "-0.0"},
        {1e-300, "1e-300", "1e-300", "1.0e-300"},
        {1e20, "1e+20", "1e20", "1.0e+20"},
        {1e15, "1e+15", "1e15", "1.0e+15"},
        {123456789012345678.0, "1.2345678901234568e+17", "1.2345678901234568e17",
         "1.2345678901234568e+17"},
        {999999999999999.0, "999999999999999", "999999999999999", "999999999999999.0"},
        {1e-5, "1e-05", "0.00001", "1.0e-05"},
        {0.0001234, "0.0001234", "0.0001234", "0.0001234"},
        {1.5e-7, "1.5e-07", "0.00000015", "1.5e-07"},
        {5.165881528673589e-15, "5.165881528673589e-15", "0.000000000000005165881528673589",
         "5.165881528673589e-15"},
        {-484264984712251.44, "-484264984712251.44", "-484264984712251.44", "-484264984712251.44"},
        {inf, "Infinity", "Infinity", "Inf"},
        {-inf, "-Infinity", "-Infinity", "-Inf"},
        {std::nan(""), "NaN", "NaN", "NaN"},
    };
    for (const auto& c : cases) {
        // Standard style must match PostgreSQL's text in every case.
        EXPECT_EQ(doubleText(c.value, TextStyle::Postgres), c.pg) << c.pg;
        EXPECT_EQ(doubleText(c.value, TextStyle::MySql), c.my) << c.pg;
        EXPECT_EQ(doubleText(c.value, TextStyle::Sqlite), c.lite) << c.pg;
        EXPECT_EQ(doubleText(c.value, TextStyle::Standard), c.pg) << c.pg;
        // Infinities and NaN are skipped because NaN never equals itself. Each finite text must
        // read back to the exact double, e.g. "0.30000000000000004" is 0.1 + 0.2, not 0.3.
        if (std::isfinite(c.value)) {
            EXPECT_EQ(QByteArray(c.pg).toDouble(), c.value) << "reads back: " << c.pg;
        }
    }
    // A single-precision value to the same float, not to the double it widens to.
    EXPECT_EQ(doubleText(double(0.33333334f), TextStyle::Firebird, true), "0.33333334");
    EXPECT_EQ(doubleText(double(1e-5f), TextStyle::Firebird, true), "1e-05");
    // A value read from a server's text is no float: it keeps its shortest double text.
    EXPECT_EQ(doubleText(0.333333, TextStyle::MySql, true), "0.333333");
}

// One table holding a value of every kind per row, texts per style.
TEST(ValueText, EveryKindOfCellByStyle)
{
    // Only the boolean, date-time and time texts vary by style. `scale` sets the fractional digits
    // of MySQL times: 3 gives ".000", and 6 gives ".000000".
    const struct {
        TextStyle style;
        int scale;
        const char* boolean;
        const char* dateTime; // 2024-01-31 13:05:00.120
        const char* time;     // 00:00:00
    } cases[] = {
        {TextStyle::Standard, 0, "true", "2024-01-31 13:05:00.120", "00:00:00"},
        {TextStyle::Postgres, 0, "t", "2024-01-31 13:05:00.12", "00:00:00"},
        {TextStyle::MySql, 3, "1", "2024-01-31 13:05:00.120", "00:00:00.000"},
        {TextStyle::MySql, 6, "1", "2024-01-31 13:05:00.120000", "00:00:00.000000"},
        {TextStyle::Sqlite, 0, "1", "2024-01-31 13:05:00.120", "00:00:00"},
        {TextStyle::Firebird, 0, "TRUE", "2024-01-31 13:05:00.1200", "00:00:00.0000"},
    };
    for (const auto& c : cases) {
        db::FieldDefs f;
        for (const db::FieldType type :
             {db::FieldType::Boolean, db::FieldType::DateTime, db::FieldType::Time,
              db::FieldType::FMTBcd, db::FieldType::Blob, db::FieldType::Largeint,
              db::FieldType::Date, db::FieldType::WideMemo}) {
            db::FieldDef d;
            d.name = db::fieldTypeName(type);
            d.type = type;
            d.textStyle = c.style;
            // The FMTBcd column gets scale 10, the number of fraction digits in "…1234567891".
            d.scale = type == db::FieldType::FMTBcd ? 10 : c.scale;
            f << d;
        }
        db::MemTable t(f);
        t.beginRow();
        // The values are added in the column order of the type list above: Boolean, DateTime,
        // Time, FMTBcd, Blob, Largeint, Date, WideMemo.
        t.addBool(true);
        t.addDateTime(QDateTime(QDate(2024, 1, 31), QTime(13, 5, 0, 120), Qt::UTC));
        t.addTime(QTime(0, 0));
        // 31 is the byte length of the decimal text.
        t.addText("12345678901234567890.1234567891", 31);
        t.addBytes("\xDE\xAD\xBE\xEF", 4);
        t.addInt(std::numeric_limits<qint64>::min());
        t.addDate(QDate(1, 1, 1));
        // The tab, CR LF and quote must come back unchanged, so text() applies no quoting or
        // escaping.
        t.addText(QStringView(u"a\tb\r\nc\"d"));
        t.endRow();
        // The second row is all NULL, and every text path must give an empty QString for it.
        t.beginRow();
        for (int i = 0; i < t.fieldCount(); ++i)
            t.addNull();
        t.endRow();
        const QStringList expected{c.boolean,     c.dateTime,
                                   c.time,        "12345678901234567890.1234567891",
                                   "\\xdeadbeef", "-9223372036854775808",
                                   "0001-01-01",  "a\tb\r\nc\"d"};
        for (int col = 0; col < t.fieldCount(); ++col) {
            EXPECT_EQ(db::ValueText::text(t, 0, col), expected[col])
                << t.field(col).name.toStdString();
            EXPECT_EQ(db::ValueText::text(t, 1, col), QString()) << "NULL";
            // Converting the cell's QVariant with its field must give the same text as reading the
            // cell directly.
            EXPECT_EQ(db::ValueText::variantText(t.value(0, col), t.field(col)), expected[col])
                << "as a QVariant: " << t.field(col).name.toStdString();
            for (int row : {0, 1}) {
                // putRoom gives the byte bound for the cell, put writes into that buffer and
                // returns its end, and only the bytes up to that end are compared.
                QByteArray room(db::ValueText::putRoom(t, row, col), '\0');
                const char* end = db::ValueText::put(room.data(), t, row, col);
                EXPECT_EQ(QString::fromUtf8(room.constData(), end - room.constData()),
                          row ? QString() : expected[col])
                    << "put: " << t.field(col).name.toStdString();
            }
        }
    }
}

// The days of the years written (every day of the first and last years and of centuries' turns,
// every seventh otherwise) and the days around them, which are not written, against Qt's calendar.
TEST(StoredDateText, DatesAsQtsCalendarHasThem)
{
    // The Julian days of 1000-01-01 and 9999-12-31 bound the range that putDate writes.
    const qint64 first = QDate(1000, 1, 1).toJulianDay(), last = QDate(9999, 12, 31).toJulianDay();
    // Sixteen bytes hold the ten characters of "yyyy-MM-dd" with room to spare.
    char buf[16];
    // The loop steps by 1 within 1500 days of either end or in a year's first 7 days, and by 7
    // otherwise. It starts 2 days before the range and ends 2 days after it, and those 4 days must
    // give nullptr.
    for (qint64 day = first - 2; day <= last + 2;
         day += day - first < 1500 || last - day < 1500 || QDate::fromJulianDay(day).dayOfYear() < 8 ? 1 : 7) {
        const char* end = db::StoredDateText::putDate(buf, day);
        if (day < first || day > last) {
            EXPECT_EQ(end, nullptr) << day;
            continue;
        }
        ASSERT_NE(end, nullptr) << day;
        // The expected text is QDate's ISO date text, as Latin-1.
        ASSERT_EQ(QByteArray(buf, end - buf), QDate::fromJulianDay(day).toString(Qt::ISODate).toLatin1()) << day;
    }
}

// Each pair is compared both ways. Equal values of different scale compare as 0 ("1.50" vs "1.5"),
// and the magnitude decides ("10.01" < "10.1"). -Infinity is below every finite value, Infinity
// above, NaN above Infinity, and non-numeric text above NaN.
TEST(DecimalText, ComparesByValueWhateverTheScale)
{
    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"1.50", "1.5", 0},
        {"10.01", "10.1", -1},
        {"9", "10", -1},
        {"-10", "-9", -1},
        {"-0.000", "0", 0},
        {"12345678901234567890.1234567891", "12345678901234567890.1234567892", -1},
        {"0.00125", "1.25E-3", 0},
        {"1e5", "99999.9999", 1},
        {" 7 ", "7.0", 0},
        {"-Infinity", "-1e300", -1},
        {"Infinity", "1e300", 1},
        {"NaN", "Infinity", 1},
        {"abc", "NaN", 1},
    };
    for (const auto& c : cases) {
        const int ab =
            db::DecimalText::compare(c.a, qsizetype(strlen(c.a)), c.b, qsizetype(strlen(c.b)));
        const int ba =
            db::DecimalText::compare(c.b, qsizetype(strlen(c.b)), c.a, qsizetype(strlen(c.a)));
        // (ab > 0) - (ab < 0) maps any result to -1, 0 or 1, so compare may return any magnitude.
        EXPECT_EQ((ab > 0) - (ab < 0), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ((ba > 0) - (ba < 0), -c.order) << c.b << " vs " << c.a;
    }
    // Signs, a missing integer or fraction part, exponents and lower-case nan and inf are valid.
    // Empty text, a lone dot, a second dot, an exponent without digits, trailing letters, a
    // doubled sign and hex are not.
    for (const char* ok : {"0", "-1.5", "+.5", "5.", "1E+10", "nan", "-inf"})
        EXPECT_TRUE(db::DecimalText::isValid(ok, qsizetype(strlen(ok)))) << ok;
    for (const char* bad : {"", ".", "1.2.3", "1e", "12a", "--1", "0x10"})
        EXPECT_FALSE(db::DecimalText::isValid(bad, qsizetype(strlen(bad)))) << bad;
}

// The cells of a table read from delimited text, NULL as "<null>".
QStringList cells(const db::MemTable& t)
{
    // The header names come first, then the cells row by row, so each expected list begins with
    // the header.
    QStringList out;
    for (int c = 0; c < t.fieldCount(); ++c)
        out << t.field(c).name;
    for (int r = 0; r < t.rowCount(); ++r)
        for (int c = 0; c < t.fieldCount(); ++c)
            out << (t.isNull(r, c) ? QStringLiteral("<null>") : t.textValue(r, c));
    return out;
}

TEST(DelimitedTextReader, QuotesLineEndsNullsAndByteOrderMark)
{
    const struct {
        const char* what;
        QByteArray data;
        QStringList cells;
    } cases[] = {
        {"CR LF, quoted separators, quotes and line breaks",
         "a,\"b,c\"\r\n1,\"x \"\"q\"\" \r\ny\"\r\n\"\",\r\n",
         {"a", "b,c", "1", "x \"q\" \r\ny", "", "<null>"}},
        {"LF, a byte-order mark, no line end at the end, \\N",
         "\xEF\xBB\xBFk;v\n1;\\N\n2;two",
         {"k", "v", "1", "<null>", "2", "two"}},
        {"CR alone, fewer fields than the header, an empty line",
         "k|v|w\r1|x\r\r2||\"\"",
         {"k", "v", "w", "1", "x", "<null>", "2", "<null>", ""}},
        {"a quote inside an unquoted field",
         "k\tv\n5\" screen\tmid\"dle\n",
         {"k", "v", "5\" screen", "mid\"dle"}},
    };
    for (const auto& c : cases) {
        // Default options are used, so the separators ",", ";", "|" and tab are all found from the
        // header line. The third case shows that an empty line is skipped and a short row gets
        // NULL for its missing fields.
        const db::Result<db::MemTablePtr> t = db::DelimitedTextReader::read(c.data, {});
        ASSERT_OK(t);
        EXPECT_EQ(cells(*t.value()), c.cells) << c.what;
    }
}

// Lines count from 1 and include the header, whether lines end in LF or CR LF. Only the message
// prefix is checked. A file of blank lines only counts as empty.
TEST(DelimitedTextReader, MalformedFileNamesItsLineAndGivesNoTable)
{
    const struct {
        QByteArray data;
        const char* error;
    } cases[] = {
        {"a,b\n1,2\n3,\"open\n4,5\n", "Line 3: a quoted field is not closed"},
        {"a,b\n1,2\n\"x\ny\",2,3\n", "Line 3 has 3 fields, but the header line has 2"},
        {"a,b\n1,2\r\n3,caf\xE9\n", "Line 3 is not UTF-8 text (byte 0xe9)"},
        {"a,b\n1,\xED\xA0\x80\n", "Line 2 is not UTF-8 text (byte 0xed)"},
        {"\n\n", "The file is empty"},
    };
    for (const auto& c : cases) {
        const db::Result<db::MemTablePtr> t = db::DelimitedTextReader::read(c.data, {});
        ASSERT_FALSE(t.ok()) << c.error;
        EXPECT_TRUE(t.error().message.startsWith(c.error)) << t.error().message.toStdString();
    }
}

TEST(DelimitedTextReader, SeparatorFromTheHeaderLine)
{
    const struct {
        QByteArray header;
        char separator;
    } cases[] = {
        {"a,b,c", ','}, {"a;b;c", ';'}, {"a\tb", '\t'}, {"\"x,y\";b;c", ';'}, {"one", ','}};
    for (const auto& c : cases)
        EXPECT_EQ(db::DelimitedTextReader::sniffSeparator(c.header), QByteArray(1, c.separator))
            << c.header.constData();
    // A given separator holds unless asked to look when the header line lacks it.
    db::DelimitedTextReader::Options o;
    o.separator = "\t";
    // With tab given and sniffing off, "a;b" is read as one field. With sniff set, the header line
    // lacks a tab, so ';' is found and gives two fields.
    EXPECT_EQ(db::DelimitedTextReader::read("a;b\n1;2\n", o).value()->fieldCount(), 1);
    o.sniff = true;
    EXPECT_EQ(db::DelimitedTextReader::read("a;b\n1;2\n", o).value()->fieldCount(), 2);
}

} // namespace
