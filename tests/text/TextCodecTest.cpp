#include <QRandomGenerator>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "text/EscapingUtf8Decoder.h"
#include "text/TextCodec.h"

namespace {

// Any bytes decode and encode back to themselves, in one piece or in pieces of any size; valid
// UTF-8 decodes as QString::fromUtf8 does, and each byte that is not valid UTF-8 becomes one
// escape.
TEST(TextCodec, BytesComeBackExactly)
{
    const struct {
        QByteArray bytes;
        qsizetype escapes;
    } cases[] = {
        {"plain ascii", 0},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", 0},   // 2, 3 and 4 bytes
        {"caf\xe9", 1},                                      // Latin-1
        {"\xc0\x80 \xe0\x80\xaf \xf8\x88\x80\x80\x80", 10}, // overlong, and no UTF-8 at all
        {"\xed\xa0\x80\xed\xb0\x80", 6},                     // encoded surrogates
        {"\xf4\x90\x80\x80", 4},                             // above U+10FFFF
        {"cut \xe2\x82", 2},                                 // a sequence cut off at the end
        {"\xef\xbf\xbd replacement character", 0},
    };
    for (const auto& c : cases) {
        const QString text = text::decodeUtf8Escaped(c.bytes);
        EXPECT_EQ(text::encodeUtf8Escaped(text), c.bytes) << c.bytes.toHex().constData();
        qsizetype escapes = 0;
        for (QChar ch : text)
            escapes += ch.unicode() >= 0xDC80 && ch.unicode() <= 0xDCFF;
        EXPECT_EQ(escapes, c.escapes) << c.bytes.toHex().constData();
        if (c.escapes == 0)
            EXPECT_EQ(text, QString::fromUtf8(c.bytes));
        for (qsizetype piece : {1, 2, 3}) {
            text::EscapingUtf8Decoder decoder;
            QString pieces;
            for (qsizetype at = 0; at < c.bytes.size(); at += piece)
                pieces += decoder.decode(QByteArrayView(c.bytes).sliced(at, std::min(piece, c.bytes.size() - at)));
            pieces += decoder.finish();
            EXPECT_EQ(pieces, text) << piece << ": " << c.bytes.toHex().constData();
        }
    }
    QByteArray noise(65536, Qt::Uninitialized);
    QRandomGenerator rng(7);
    for (char& b : noise)
        b = char(rng.bounded(256));
    EXPECT_EQ(text::encodeUtf8Escaped(text::decodeUtf8Escaped(noise)), noise);
    QStringEncoder latin1(QStringConverter::Latin1);
    EXPECT_EQ(text::encodeEscaped(latin1, text::decodeUtf8Escaped("\xc3\xa9t\xe9")), QByteArray("\xe9t\xe9"));
}

// Text with a surrogate that has no pair (an escape among them) is shown with U+FFFD in its
// place, the length kept, so that regular expressions can read it.
TEST(TextCodec, InvalidUnitsShown)
{
    const QString text = QString("a") + QChar(0xDCE9) + "b" + QChar(0xD83D) + QChar(0xDE00) + QChar(0xD800);
    EXPECT_TRUE(text::hasInvalidUnits(text));
    EXPECT_EQ(text::firstEscapedByte(text), 1);
    EXPECT_EQ(text::withInvalidUnitsShown(text),
              QString("a") + QChar(0xFFFD) + "b" + QChar(0xD83D) + QChar(0xDE00) + QChar(0xFFFD));
    EXPECT_FALSE(text::hasInvalidUnits(QString::fromUtf8("\xf0\x9f\x98\x80 ok")));
}

} // namespace
