#include <gtest/gtest.h>

#include "text/RegexSearch.h"

namespace {

struct FindCase {
    const char* search;
    const char16_t* subject;
    bool caseSensitive, isRegex, wholeWord;
    bool expected;
};

class FindRegExTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindRegExTest, Matches)
{
    const FindCase& c = GetParam();
    EXPECT_EQ(text::findRegEx(QString::fromUtf8(c.search), QString::fromUtf16(c.subject),
                              c.caseSensitive, c.isRegex, c.wholeWord),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindRegExTest,
    ::testing::Values(
        // A plain search escapes metacharacters: the dot is literal.
        FindCase{"a.c", u"ABC", false, false, false, false},
        FindCase{"a.c", u"xa.cx", false, false, false, true},
        FindCase{"a.c", u"ABC", false, true, false, true},
        FindCase{"a.c", u"ABC", true, true, false, false},
        FindCase{"id", u"grid id", false, false, true, true},
        FindCase{"id", u"grid", false, false, true, false},
        FindCase{"id", u"grid", false, false, false, true},
        // A pattern that does not compile is no match.
        FindCase{"(", u"(", false, true, false, false},
        FindCase{"a_b", u"axb", false, false, false, false},
        FindCase{"50%", u"up 50% off", false, false, false, true},
        FindCase{"ÄBC", u"äbc", false, false, false, true},
        // Whole words work beyond ASCII.
        FindCase{"дом", u"мой дом", false, false, true, true},
        FindCase{"дом", u"домик", false, false, true, false},
        // Every Unicode line end is a line break for ^ and $ (multi-line).
        FindCase{"^b$", u"a\u2028b\u2029c", false, true, false, true},
        FindCase{"^b$", u"a\rb\r\nc", false, true, false, true},
        FindCase{"^b$", u"a\u0085b", false, true, false, true},
        // The dot matches line breaks (single-line), whole-word is ignored for expressions.
        FindCase{"a.b", u"a\nb", false, true, true, true},
        // An empty search matches (empty matches are allowed); NULL reads as empty text.
        FindCase{"", u"", false, false, false, true}));

TEST(RegexSearch, InvalidExpressionIsReportedAsInvalid)
{
    EXPECT_FALSE(text::searchExpression("(", false, true, false).isValid());
    EXPECT_TRUE(text::searchExpression("(", false, false, false).isValid());
}

} // namespace
