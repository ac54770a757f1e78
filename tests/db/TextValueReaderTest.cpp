// Reading values that servers send as text into typed table columns.
#include <gtest/gtest.h>

#include <cmath>

#include "db/MemTable.h"
#include "db/TextValueReader.h"

namespace {

using Kind = db::TextValueReader::Kind;

// Appends `text` to a one-column table of `type` and returns what the table holds.
QVariant read(db::FieldType type, Kind kind, const QByteArray& text)
{
    // Only the name and type are set, so the reader sees a plain column of that type.
    db::FieldDef f;
    f.name = "v";
    f.type = type;
    db::MemTable t({f});
    t.beginRow();
    // The text goes in as a pointer and a byte count, not as a null-terminated string.
    db::TextValueReader::append(t, kind, text.constData(), text.size());
    t.endRow();
    return t.value(0, 0);
}

// Each case gives either the typed value expected or, where the reader must keep the input as
// text, the input itself. Examples are a number outside qint64, a malformed or impossible date, a
// time finer than a millisecond, and a timestamp with an offset.
TEST(TextValueReader, ValuesBecomeTypedOrStayAsText)
{
    struct Case {
        db::FieldType type;
        Kind kind;
        const char* text;
        QVariant expected;
    };
    // A leap day with milliseconds, in UTC, is the expected value for both the space and the 'T'
    // separator.
    const QDateTime leap(QDate(2024, 2, 29), QTime(23, 59, 58, 125), Qt::UTC);
    // "9223372036854775808" is one above qint64's maximum and stays text, while UInt
    // "9223372036854775807" fits and becomes a qint64. Bits "\x02\x01" gives 2*256+1 = 513, with
    // the first byte the most significant.
    const Case cases[] = {
        {db::FieldType::Largeint, Kind::Int, "-9223372036854775808",
         qint64(std::numeric_limits<qint64>::min())},
        {db::FieldType::Largeint, Kind::Int, "+42", qint64(42)},
        {db::FieldType::Largeint, Kind::Int, "9223372036854775808",
         "9223372036854775808"}, // too big
        {db::FieldType::Largeint, Kind::UInt, "18446744073709551615", "18446744073709551615"},
        {db::FieldType::Largeint, Kind::UInt, "9223372036854775807", qint64(9223372036854775807LL)},
        {db::FieldType::Integer, Kind::Int, "12abc", "12abc"},
        {db::FieldType::Boolean, Kind::Bool, "t", true},
        {db::FieldType::Boolean, Kind::Bool, "false", false},
        {db::FieldType::Float, Kind::Double, "1e-3", 0.001},
        {db::FieldType::Float, Kind::Double, "-Infinity", -INFINITY},
        {db::FieldType::Currency, Kind::Money, "-$1,234.56", -1234.56},
        {db::FieldType::Currency, Kind::Money, "1.234,56 EUR", "1.234,56 EUR"},
        {db::FieldType::Largeint, Kind::Bits, "\x02\x01", qint64(513)},
        {db::FieldType::Date, Kind::Date, "2024-02-29", QDate(2024, 2, 29)},
        {db::FieldType::Date, Kind::Date, "2023-02-29", "2023-02-29"},
        {db::FieldType::Date, Kind::Date, "0000-00-00", "0000-00-00"},
        {db::FieldType::Date, Kind::Date, "1999-12-31 BC", "1999-12-31 BC"},
        {db::FieldType::Time, Kind::Time, "23:59:58.125", QTime(23, 59, 58, 125)},
        {db::FieldType::Time, Kind::Time, "23:59:58.125000", QTime(23, 59, 58, 125)},
        {db::FieldType::Time, Kind::Time, "23:59:58.1251", "23:59:58.1251"}, // finer than a ms
        {db::FieldType::Time, Kind::Time, "838:59:59", "838:59:59"},         // MySQL interval time
        {db::FieldType::DateTime, Kind::DateTime, "2024-02-29 23:59:58.125", leap},
        {db::FieldType::DateTime, Kind::DateTime, "2024-02-29T23:59:58.125", leap},
        {db::FieldType::DateTime, Kind::DateTime, "1969-12-31 23:59:59",
         QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59), Qt::UTC)},
        {db::FieldType::DateTime, Kind::DateTime, "2024-02-29 23:59:58+02",
         "2024-02-29 23:59:58+02"},
        {db::FieldType::Blob, Kind::HexBytes, "\\x00ff", QByteArray("\x00\xff", 2)},
    };
    // The failure message shows the input and the value produced, as text.
    for (const Case& c : cases) {
        const QVariant v = read(c.type, c.kind, c.text);
        EXPECT_EQ(v, c.expected) << c.text << " gave " << v.toString().toStdString();
    }
}

} // namespace
