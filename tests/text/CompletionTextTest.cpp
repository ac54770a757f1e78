/*
 * Tests the text helpers behind SQL completion. They tell what the caret is inside (code, comment
 * or string) and which word before a typed space or dot triggers completion. They also give the
 * prefix to complete, the aliases of the statement around the caret, and the LIKE filter built
 * from the prefix, which LikePattern then evaluates. Each case table pairs an input with the
 * expected result and streams the input into the failure message.
 */
#include <gtest/gtest.h>

#include "text/CompletionText.h"
#include "text/LikePattern.h"

using namespace text;

namespace {

// SQL-like rules: apostrophe strings and slash-star block comments. "--" line comments are not
// configured here, yet the cases below expect them to be recognised.
SqlLexRules sqlRules()
{
    SqlLexRules r;
    r.stringConst = QStringLiteral("'");
    r.blockCommentStart = QStringLiteral("/*");
    r.blockCommentEnd = QStringLiteral("*/");
    r.multiLine = false; // the editor's colouring may be off; the context still knows constructs
    return r;
}

} // namespace

TEST(CompletionText, CaretContextFollowsTheLexerNotApostropheCounts)
{
    struct Case {
        const char* line;
        LexState in;
        CaretLexContext want;
    } cases[] = {
        {"SELECT * FROM ", LexState::Normal, CaretLexContext::Code},
        {"-- FROM ", LexState::Normal, CaretLexContext::Comment},
        {"SELECT 1 -- see FROM ", LexState::Normal, CaretLexContext::Comment},
        {"SELECT 'it''s FROM ", LexState::Normal, CaretLexContext::String},
        {"SELECT 'a' FROM ", LexState::Normal, CaretLexContext::Code},
        {"WHERE x = 'don''t' AND ", LexState::Normal, CaretLexContext::Code},
        {"/* don't */ FROM ", LexState::Normal, CaretLexContext::Code},
        {"/* open FROM ", LexState::Normal, CaretLexContext::Comment},
        // the line above left a block comment or a string open
        {"still FROM ", LexState::BlockComment, CaretLexContext::Comment},
        {"end */ FROM ", LexState::BlockComment, CaretLexContext::Code},
        {"abc FROM ", LexState::String, CaretLexContext::String},
        {"abc' FROM ", LexState::String, CaretLexContext::Code},
    };
    for (const Case& c : cases)
        EXPECT_EQ(caretLexContext(QString::fromUtf8(c.line), c.in, sqlRules()), c.want) << c.line;
}

TEST(CompletionText, WordsBeforeTypedKeysAndTriggers)
{
    struct Case {
        const char* line;
        const char* word;
        bool trigger;
    } spaces[] = {
        {"FROM ", "FROM", true},
        {"    from ", "from", true},
        {"\tselect a,b, ", "a,b,", true},
        {"WHERE a >= ", ">=", true},
        {"SELECT x ", "x", false},
        {"ORDER BY ", "BY", true},
        {" ", "", false},
        {"FROMAGE ", "FROMAGE", false},
    };
    // The word is the last run of non-blank characters before the typed space, so "a,b," keeps its
    // commas. Triggering matches whole words: "FROM" triggers, while "FROMAGE" and "x" do not.
    for (const Case& c : spaces) {
        const QString w = wordBeforeTypedSpace(QString::fromUtf8(c.line));
        EXPECT_EQ(w, QString::fromUtf8(c.word)) << c.line;
        EXPECT_EQ(isCompletionTrigger(w), c.trigger) << c.line;
    }
    // A quoted or bracketed name before the dot is kept with its quotes, its brackets and any
    // doubled quote characters inside, even when it holds a dot; a blank before the dot gives an
    // empty word.
    EXPECT_EQ(wordBeforeTypedDot(u"WHERE c."), QStringLiteral("c"));
    EXPECT_EQ(wordBeforeTypedDot(u"count(o."), QStringLiteral("o"));
    EXPECT_EQ(wordBeforeTypedDot(u"db.dbo."), QStringLiteral("dbo"));
    EXPECT_EQ(wordBeforeTypedDot(u"a ."), QString());
    EXPECT_EQ(wordBeforeTypedDot(u"WHERE \"Order Details\"."), QStringLiteral("\"Order Details\""));
    EXPECT_EQ(wordBeforeTypedDot(u"x [a.b]."), QStringLiteral("[a.b]"));
    EXPECT_EQ(wordBeforeTypedDot(u"x \"a \"\"b\"."), QStringLiteral("\"a \"\"b\""));
    // One pair of surrounding quotes, backticks or brackets is removed and doubled quote
    // characters are undone; a lone quote character stays as it is.
    EXPECT_EQ(unquotedName(u"\"Order Details\""), QStringLiteral("Order Details"));
    EXPECT_EQ(unquotedName(u"`a``b`"), QStringLiteral("a`b"));
    EXPECT_EQ(unquotedName(u"[dbo]"), QStringLiteral("dbo"));
    EXPECT_EQ(unquotedName(u"plain"), QStringLiteral("plain"));
    EXPECT_EQ(unquotedName(u"\""), QStringLiteral("\""));
}

TEST(CompletionText, PrefixAtTheCaret)
{
    // Right after a typed dot the result is marked clear; otherwise the prefix is the text after
    // the last blank, comma or dot, as in "SELECT a,b" giving "b".
    EXPECT_TRUE(completionPrefix(u"WHERE c.").clear);
    const struct {
        const char* line;
        const char* prefix;
    } cases[] = {{"FROM cus", "cus"}, {"WHERE c.na", "na"}, {"SELECT a,b", "b"}, {"\tx", "x"}, {"FROM ", ""}};
    for (const auto& c : cases) {
        const CompletionPrefix p = completionPrefix(QString::fromUtf8(c.line));
        EXPECT_FALSE(p.clear) << c.line;
        EXPECT_EQ(p.prefix, QString::fromUtf8(c.prefix)) << c.line;
    }
}

TEST(CompletionText, StatementBoundsAndAliases)
{
    // | marks the caret
    struct Case {
        const char* text;
        // Each expected alias gives the table, the alias and, for a qualified name, the schema.
        QList<CompletionAlias> want;
    } cases[] = {
        {"SELECT * FROM Customers c JOIN Orders AS o ON o.x = c.|", {{"Customers", "c"}, {"Orders", "o"}}},
        {"select * from customers c where c.|", {{"customers", "c"}}},
        // WHERE right after the table reads as an alias; the table list filters keywords
        {"SELECT * FROM t WHERE |", {{"t", "WHERE"}}},
        // the next statement does not lend its aliases
        {"SELECT * FROM a x WHERE x.| \nSELECT * FROM b y", {{"a", "x"}}},
        // an empty line ends a statement, in both directions
        {"SELECT * FROM a x\n\nwhere x.|", {}},
        {"SELECT * FROM a x\r\n  \r\nwhere x.|", {}},
        {"SELECT *\nFROM a x\nwhere x.|\n\nFROM b y", {{"a", "x"}}},
        {"UPDATE t SET a = 1 FROM t2 AS q WHERE q.|", {{"t2", "q"}}},
        {"|", {}},
        // qualified and quoted tables give their last name, the schema before it
        {"SELECT * FROM public.customers c WHERE c.|", {{"customers", "c", "public"}}},
        {"SELECT * FROM \"Order Details\" od JOIN sales . \"Big\"\"Box\" AS b ON b.|",
         {{"Order Details", "od"}, {"Big\"Box", "b", "sales"}}},
        {"SELECT * FROM [dbo].[My Orders] o, db.s.t x WHERE o.|", {{"My Orders", "o", "dbo"}}},
        {"SELECT * FROM shop.`line items` li WHERE li.|", {{"line items", "li", "shop"}}},
        // aliases written after the caret count, also in the text's last statement
        {"SELECT c.| FROM customers c\nSELECT * FROM b y", {{"customers", "c"}}},
        {"SELECT c.| FROM customers c", {{"customers", "c"}}},
    };
    for (const Case& c : cases) {
        QString t = QString::fromUtf8(c.text);
        // The caret is where "|" stood; after the marker is removed, caret indexes the text as it
        // was typed.
        const int caret = int(t.indexOf(QLatin1Char('|')));
        t.remove(caret, 1);
        EXPECT_EQ(completionAliases(t, caret), c.want) << c.text;
    }
    // "SELECT 1\n\nSELECT 2" is 18 characters long, and the empty line ends the first statement,
    // so with the caret at 18 the span runs from 10, where the second SELECT begins, to 18.
    EXPECT_EQ(completionStatementBounds(u"SELECT 1\n\nSELECT 2", 18), (TextSpan{10, 18}));
    // The statement starts at its keyword, so the "x " before it is left out and the span is 2 to
    // 10.
    EXPECT_EQ(completionStatementBounds(u"x SELECT 1", 10), (TextSpan{2, 10}));
}

TEST(CompletionText, FilterTextEscapesWildcardsAndQuotes)
{
    // An empty prefix gives no filter at all.
    EXPECT_EQ(completionFilterText(QString(), true, false), QString());
    // In the expected texts, "_" and "%" from the prefix appear as "\_" and "\%" under ESCAPE '\',
    // and the apostrophe of "o'n" is doubled so the SQL literal stays closed.
    EXPECT_EQ(completionFilterText(QStringLiteral("ab"), true, false), QStringLiteral("Name LIKE 'ab%' ESCAPE '\\'"));
    EXPECT_EQ(completionFilterText(QStringLiteral("a_b%"), false, true),
              QStringLiteral("NameOnly LIKE '%%a\\_b\\%%' ESCAPE '\\'"));
    EXPECT_EQ(completionFilterText(QStringLiteral("o'n"), true, false), QStringLiteral("Name LIKE 'o''n%' ESCAPE '\\'"));
}

TEST(CompletionText, LikePatternMatchesLikeSqlite)
{
    struct Case {
        const char* prefix;
        bool fromStart;
        const char* value;
        bool match;
    } cases[] = {
        {"cu", true, "Customers", true},
        {"CU", true, "customers", true},
        {"to", true, "Customers", false},
        {"to", false, "Customers", true},
        {"a_b", true, "a_b_table", true},
        {"a_b", true, "axb_table", false},
        {"50%", false, "rate_50%_x", true},
        {"50%", false, "rate_500", false},
        {"a\\b", true, "a\\b", true},
        {"a\\b", true, "ab", false},
        {"", true, "anything", true},
        {"x.y", true, "xzy", false},
    };
    // The pattern matches letters in any case, as SQLite's LIKE does for ASCII. Wildcards typed in
    // the prefix match only themselves: "a_b" fails on "axb_table", and "x.y" fails on "xzy".
    for (const Case& c : cases) {
        const LikePattern p(completionLikePattern(QString::fromUtf8(c.prefix), c.fromStart), QLatin1Char('\\'));
        EXPECT_EQ(p.matches(QString::fromUtf8(c.value)), c.match) << c.prefix << " " << c.value;
    }
}
