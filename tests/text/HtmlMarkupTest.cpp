#include <gtest/gtest.h>

#include "text/HtmlMarkup.h"

namespace {

using namespace text;

// The shown text with every styled run in braces: {chars:styles:colour}, styles from B, I, U, S.
QString describe(const MarkupText& m)
{
    QString out;
    qsizetype pos = 0;
    for (const StyledRun& r : m.runs()) {
        out += m.Text.mid(pos, r.StartPos - pos);
        QString style;
        if (r.Style) {
            if (*r.Style & fsBold)
                style += u'B';
            if (*r.Style & fsItalic)
                style += u'I';
            if (*r.Style & fsUnderline)
                style += u'U';
            if (*r.Style & fsStrikeOut)
                style += u'S';
        }
        const QString color = r.Color ? QString::number(*r.Color, 16) : QString();
        out += u'{' + m.Text.mid(r.StartPos, r.EndPos - r.StartPos) + u':' + style + u':' + color +
               u'}';
        pos = r.EndPos;
    }
    return out + m.Text.mid(pos);
}

QString describeLinks(const MarkupText& m)
{
    QStringList parts;
    for (const HtmlLink& l : m.Links)
        parts << QStringLiteral("%1-%2>%3").arg(l.StartPos).arg(l.EndPos).arg(l.HRef);
    return parts.join(u' ');
}

struct MarkupCase {
    const char16_t* markup;
    bool formatted;
    const char16_t* shown; // describe() of the result
    const char* links;
};

class ParseMarkupTest : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(ParseMarkupTest, ShowsTextRangesAndLinks)
{
    const MarkupCase& c = GetParam();
    const MarkupText m = parseMarkup(QString::fromUtf16(c.markup));
    EXPECT_EQ(m.Formatted, c.formatted);
    EXPECT_EQ(describe(m), QString::fromUtf16(c.shown));
    EXPECT_EQ(describeLinks(m), QString::fromUtf8(c.links));
    if (!m.Formatted) {
        EXPECT_TRUE(m.Ranges.isEmpty());
        EXPECT_EQ(m.Text, QString::fromUtf16(c.markup));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseMarkupTest,
    ::testing::Values(
        MarkupCase{u"", true, u"", ""}, MarkupCase{u"plain text", true, u"plain text", ""},
        // Links: the default link look, positions in the shown text, end exclusive.
        MarkupCase{u"Click <a href=\"x\">here</a> now", true, u"Click {here:U:ff1e90ff} now",
                   "6-10>x"},
        MarkupCase{u"<b>x</b> <a href=\"p\">yy</a>", true, u"{x:B:} {yy:U:ff1e90ff}", "2-4>p"},
        MarkupCase{u"<a  href = \"a>b\"  title=\"t\" >x</a>", true, u"{x:U:ff1e90ff}", "0-1>a>b"},
        MarkupCase{u"<a href=\"\">x</a>", true, u"{x:U:ff1e90ff}", "0-1>"},
        // A link without a target is plain text and no link.
        MarkupCase{u"<a>x</a>", true, u"x", ""},
        // Nesting: styles accumulate, inner ranges override outer ones property by property.
        MarkupCase{u"<b>bold <i>both</i></b>", true, u"{bold :B:}{both:BI:}", ""},
        MarkupCase{u"<b><a href=\"u\">x</a></b>", true, u"{x:BU:ff1e90ff}", "0-1>u"},
        MarkupCase{u"<b>a<font color=\"#00ff00\">g</font></b>", true, u"{a:B:}{g:B:ff00ff00}", ""},
        MarkupCase{u"<b>a<b>b</b><i>c</i></b>", true, u"{a:B:}{b:B:}{c:BI:}", ""},
        MarkupCase{u"<STRONG>s</STRONG><Em>e</EM>", true, u"{s:B:}{e:I:}", ""},
        // Colours: "#" or "$" hexadecimal, "0x" hexadecimal or decimal; the alpha is opaque.
        MarkupCase{u"<font color=\"#FF0000\">red</font>", true, u"{red::ffff0000}", ""},
        MarkupCase{u"<font color=\"$80FF0000\">red</font>", true, u"{red::ffff0000}", ""},
        MarkupCase{u"<font color=\"0x0000ff\">blue</font>", true, u"{blue::ff0000ff}", ""},
        MarkupCase{u"<font color=\"255\">blue</font>", true, u"{blue::ff0000ff}", ""},
        MarkupCase{u"<font color=\"red\">x</font>", true, u"x", ""},
        MarkupCase{u"<font color=\"FF0000\">x</font>", true, u"x", ""},
        MarkupCase{u"<font color=\"#1FFFFFFFF\">x</font>", true, u"x", ""},
        MarkupCase{u"<font>x</font>", true, u"x", ""},
        // Unbalanced mark-up leaves the whole text as it is.
        MarkupCase{u"a</b>", false, u"a</b>", ""}, MarkupCase{u"<b>a</i>", false, u"<b>a</i>", ""},
        MarkupCase{u"<b>a", false, u"<b>a", ""},
        MarkupCase{u"<b><a href=\"x\">a</b></a>", false, u"<b><a href=\"x\">a</b></a>", ""},
        // An unsupported tag ends reading; inside an open tag it rejects everything.
        MarkupCase{u"a<br>b", true, u"a<br>b", ""},
        MarkupCase{u"<b>a<br>b</b>", false, u"<b>a<br>b</b>", ""},
        MarkupCase{u"<b>x</b> <br> <i>y</i>", true, u"{x:B:} <br> <i>y</i>", ""},
        // A "<" that starts no tag ends reading as well.
        MarkupCase{u"1 < 2 and <b>x</b>", true, u"1 < 2 and <b>x</b>", ""},
        MarkupCase{u"<b>x</b> a<", true, u"{x:B:} a<", ""},
        // Malformed tags: single quotes, unquoted values, no ">".
        MarkupCase{u"<a href='u'>x</a>", true, u"<a href='u'>x</a>", ""},
        MarkupCase{u"<a href=u>x</a>", true, u"<a href=u>x</a>", ""},
        MarkupCase{u"<b/>x", true, u"<b/>x", ""}, MarkupCase{u"x <b", true, u"x <b", ""},
        MarkupCase{u"<font color=\"#ff0000>x</font>", true, u"<font color=\"#ff0000>x</font>",
                   ""}));

TEST(ParseMarkup, LinkStyleAndColourAreParameters)
{
    const MarkupText m = parseMarkup(QStringLiteral("<i><a href=\"t\">go</a></i>"),
                                     fsBold | fsStrikeOut, 0xFF123456u);
    EXPECT_EQ(describe(m), QStringLiteral("{go:BIS:ff123456}"));
}

TEST(ReadNextTag, RemovesOnlyTheTagAndReportsItsAttributes)
{
    QString s = QStringLiteral("ab <FONT Color = \"#123\" size=\"2\" > cd");
    const std::optional<HtmlTag> tag = readNextTag(s, 0);
    ASSERT_TRUE(tag);
    EXPECT_FALSE(tag->IsEnd);
    EXPECT_EQ(tag->Kind, TagKind::Font);
    EXPECT_EQ(tag->StartPos, 3);
    EXPECT_EQ(tag->attribute(u"color"), QStringLiteral("#123"));
    EXPECT_EQ(tag->attribute(u"size"), QStringLiteral("2"));
    EXPECT_EQ(tag->attribute(u"face"), std::nullopt);
    EXPECT_EQ(s, QStringLiteral("ab  cd"));

    QString end = QStringLiteral("x</a >y");
    const std::optional<HtmlTag> endTag = readNextTag(end, 0);
    ASSERT_TRUE(endTag);
    EXPECT_TRUE(endTag->IsEnd);
    EXPECT_EQ(endTag->Kind, TagKind::Link);
    EXPECT_EQ(end, QStringLiteral("xy"));

    // Reading starts at `from`; a failed read leaves the text alone.
    QString later = QStringLiteral("<b>x<i>");
    EXPECT_EQ(readNextTag(later, 1)->Kind, TagKind::Italic);
    QString bad = QStringLiteral("<p>x");
    EXPECT_FALSE(readNextTag(bad, 0));
    EXPECT_EQ(bad, QStringLiteral("<p>x"));
}

} // namespace
