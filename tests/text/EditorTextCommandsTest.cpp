/*
 * Tests the editor's text commands as plain functions on strings. They cover comment toggling,
 * quoting and SQL-to-code conversion, the status-bar texts, and find and replace in plain,
 * whole-word and regex modes. They also cover stepping through matches and changed lines, and
 * reading and clamping a go-to-line entry. No widget is involved: each case table feeds in strings
 * and compares the result.
 */
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "text/EditorTextCommands.h"
#include "text/GoToLine.h"
#include "text/RegexSearch.h"
#include "text/TextRange.h"

using namespace text;

namespace {

// One input and the text expected from it.
struct TextCase {
    const char* in;
    const char* out;
};

TEST(EditorTextCommands, ToggleComment)
{
    const TextCase cases[] = {
        {"select 1", "-- select 1"},
        {"-- select 1", "select 1"},
        {"  -- select 1", "  select 1"},
        // Only "-- " counts as commented; any one blank after "--" is taken off.
        {"--\tx", "-- x"},
        {"-- a\n--\tb", "-- a\n-- b"},
        // "--" directly followed by a letter is no marker: the line gets one.
        {"--x", "-- --x"},
        // A partly commented block is commented once per line.
        {"a\n-- b\nc", "-- a\n-- b\n-- c"},
        {"-- a\r\n-- -- b\r\n", "a\r\n-- b\r\n"},
        // Blank lines do not decide, but get the marker when adding.
        {"a\n\n-- b", "-- a\n-- \n-- b"},
        {"-- a\n   \n-- b", "a\n   \nb"},
        {"--\nx", "-- --\n-- x"},
    };
    // The choice to add or remove markers is made once for the whole text, so a mixed block is
    // commented on every line; "\r\n" line breaks are kept as they were.
    for (const TextCase& c : cases)
        EXPECT_EQ(ToggleComment(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // Toggling twice gives the text back.
    const QString block = QStringLiteral("select a\n  from t\n where x = 1\n");
    // This block has no markers, so the first toggle adds one to each line and the second removes
    // it again.
    EXPECT_EQ(ToggleComment(ToggleComment(block)), block);
}

TEST(EditorTextCommands, QuoteDeQuoteAndCode)
{
    // Each apostrophe is doubled and the text is wrapped in one more pair, so "''" becomes four
    // apostrophes inside two, six in all.
    const TextCase quote[] = {{"it's", "'it''s'"}, {"", "''"}, {"''", "''''''"}};
    for (const TextCase& c : quote)
        EXPECT_EQ(QuoteText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    const TextCase dequote[] = {
        {"'it''s'", "it's"}, {"''", ""}, {"'a''''b'", "a''b"},
        // Without an apostrophe at both edges nothing changes.
        {"it''s", "it''s"}, {"'it''s", "'it''s"}, {"'", "'"}};
    for (const TextCase& c : dequote)
        EXPECT_EQ(DeQuoteText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // Each line becomes a quoted literal followed by #13#10 and " +", joined by "\r\n"; a line's
    // trailing blanks become one space, so "select 'x'  " and "from t" both end in a single blank.
    EXPECT_EQ(SQLToCode(QStringLiteral("select 'x'  \nfrom t\n")),
              QStringLiteral("'select ''x'' '#13#10 +\r\n'from t '#13#10 +\r\n"));
}

TEST(EditorTextCommands, StatusFigures)
{
    // The arguments are line, column, position and the selected text; an empty selection adds no
    // "Sel:" part.
    EXPECT_EQ(MemoCurrPosText(3, 5, 17, {}), QStringLiteral("Ln: 3    Col: 5    Pos: 17"));
    // "Sel:" shows the selection's length in characters and its line count: "a\r\nb" has 4
    // characters on 2 lines. A final "\r\n" adds no line, while a final "\n" does, so "a\nb\n"
    // counts 3.
    const TextCase selections[] = {
        {"abc", "3 | 1"}, {"a\r\nb", "4 | 2"},
        // Two full lines ending with a line break are two lines.
        {"a\r\nb\r\n", "6 | 2"}, {"a\nb\n", "4 | 3"}};
    for (const TextCase& c : selections) {
        EXPECT_EQ(MemoCurrPosText(1, 1, 1, QString::fromUtf8(c.in)),
                  QStringLiteral("Ln: 1    Col: 1    Pos: 1    Sel: ") + QString::fromUtf8(c.out))
            << c.in;
    }
    // The length adds two characters for each line: 7 + 3 × 2 = 13.
    EXPECT_EQ(MemoTotalText(7, 3), QStringLiteral("Length: 13    Lines: 3"));
}

TEST(EditorTextCommands, PreparePattern)
{
    const struct {
        const char* str;
        bool regex, wholeWord;
        const char* pattern;
    } cases[] = {
        {"a.b", false, false, "a\\.b"},
        {"a.b", false, true, "\\ba\\.b\\b"},
        {"a.b", true, true, "a.b"},
        {"x\r\ny", false, false, "x\\r\\ny"},
    };
    // In plain mode metacharacters are escaped and a line break becomes the escapes \r\n; whole
    // word adds \b on both sides; in regex mode the text is kept as typed and whole word is
    // ignored.
    for (const auto& c : cases)
        EXPECT_EQ(PreparePattern(QString::fromUtf8(c.str), c.regex, c.wholeWord), QString::fromUtf8(c.pattern));
}

TEST(EditorTextCommands, FindAll)
{
    const QString t = QStringLiteral("Id id (id) grid\nid.x");
    // Start offsets of every match of search in t with the given case, regex and whole-word flags.
    auto starts = [&](const char* search, bool cs, bool re, bool ww) {
        QList<qsizetype> out;
        for (const TextRange& r : DoFindRegEx(QString::fromUtf8(search), t, cs, re, ww))
            out << r.start;
        return out;
    };
    // In "Id id (id) grid\nid.x" a case-blind "id" starts at 0, 3, 7, 13 and 16; with case and
    // whole word, "Id" fails on case and "grid" fails as a word, which leaves 3, 7 and 16.
    EXPECT_EQ(starts("id", false, false, false), (QList<qsizetype>{0, 3, 7, 13, 16}));
    EXPECT_EQ(starts("id", true, false, true), (QList<qsizetype>{3, 7, 16}));
    // Whole word is ignored in regular-expression mode; "^" works at every line.
    EXPECT_EQ(starts("^id", false, true, true), (QList<qsizetype>{0, 16}));
    // Metacharacters are literal in whole-word mode.
    EXPECT_EQ(starts("(id)", false, false, true), (QList<qsizetype>{}));
    // In plain mode without whole word, the parentheses are literal text and match at 6.
    EXPECT_EQ(starts("(id)", false, false, false), (QList<qsizetype>{6}));
    // "." is literal here, so "id.x" matches once, at 16.
    EXPECT_EQ(starts("id.x", false, false, true), (QList<qsizetype>{16}));
    // An invalid pattern finds nothing.
    EXPECT_TRUE(DoFindRegEx(QStringLiteral("(id"), t, false, true, false).isEmpty());
}

TEST(EditorTextCommands, NextAndPreviousMatch)
{
    // Matches at offsets 2, 5 and 9, each one character long.
    const QList<TextRange> m = {{2, 1}, {5, 1}, {9, 1}};
    const struct {
        qsizetype caret;
        bool wrap;
        int next, prev;
    } cases[] = {
        {0, false, 0, -1}, {0, true, 0, 2}, {5, false, 1, 0}, {6, false, 2, 1},
        {10, false, -1, 2}, {10, true, 0, 2}, {2, true, 0, 2}, {3, true, 1, 0},
    };
    // Next takes the first match starting at or after the caret, and Previous the last one
    // starting before it. With no such match the result is -1, or with wrap the other end of the
    // list; from caret 2, Previous wraps to index 2.
    for (const auto& c : cases) {
        EXPECT_EQ(NextMatchIndex(m, c.caret, c.wrap), c.next) << c.caret << c.wrap;
        EXPECT_EQ(PrevMatchIndex(m, c.caret, c.wrap), c.prev) << c.caret << c.wrap;
    }
    // An empty list gives -1 even with wrap.
    EXPECT_EQ(NextMatchIndex({}, 0, true), -1);
    EXPECT_EQ(PrevMatchIndex({}, 0, true), -1);
}

TEST(EditorTextCommands, ChangedLinesInStoredOrder)
{
    // Not the nearest: the first in the list beyond the caret line.
    const QList<int> changed = {8, 3, 5, 1};
    // NextChangedLine returns the first stored line above the caret line, so from 2 it gives 8
    // even though 3 is closer; the caret's own line never counts, as 8 from 8 gives -1.
    EXPECT_EQ(NextChangedLine(changed, 2), 8);
    EXPECT_EQ(NextChangedLine(changed, 8), -1);
    // PrevChangedLine returns the last stored line below the caret line: 1 in {8, 3, 5, 1} and 3
    // in {1, 5, 3}.
    EXPECT_EQ(PrevChangedLine(changed, 6), 1);
    EXPECT_EQ(PrevChangedLine({1, 5, 3}, 6), 3);
    EXPECT_EQ(PrevChangedLine(changed, 1), -1);
    EXPECT_EQ(NextChangedLine({}, 0), -1);
}

TEST(EditorTextCommands, ReplaceAll)
{
    const struct {
        const char* text;
        const char* search;
        const char* replace;
        bool cs, re, ww;
        const char* out;
    } cases[] = {
        {"a,b,A", "a", "x", false, false, false, "x,b,x"},
        {"a,b,A", "a", "x", true, false, false, "x,b,A"},
        {"a,b", ",", "\\t", false, true, false, "a\tb"},
        {"a,b", ",", "\\r\\n", false, true, false, "a\r\nb"},
        // A plain replacement is literal; in regex mode groups are expanded.
        {"a,b", ",", "\\1", false, false, false, "a\\1b"},
        {"k=v", "(\\w)=(\\w)", "\\2=\\1", false, true, false, "v=k"},
        {"id grid", "id", "x", false, false, true, "x grid"},
        // "." spans lines, "^" matches only at the start.
        {"a\nb", "a.b", "x", false, true, false, "x"},
        {"a\na", "^a", "x", false, true, false, "x\na"},
    };
    for (const auto& c : cases) {
        const auto out = ReplaceAllText(QString::fromUtf8(c.text), QString::fromUtf8(c.search),
                                        QString::fromUtf8(c.replace), c.cs, c.re, c.ww);
        // A failed result reports the search text, so it is clear which case broke.
        ASSERT_TRUE(out.ok()) << c.search;
        EXPECT_EQ(out.value(), QString::fromUtf8(c.out)) << c.text << " / " << c.search;
    }
    // An unbalanced "(" in regex mode gives an error message that starts with a 28-character
    // prefix; a size above 28 shows that some detail follows it.
    const auto invalid = ReplaceAllText("a", "(", "x", false, true, false);
    ASSERT_FALSE(invalid.ok());
    EXPECT_TRUE(invalid.message().startsWith("Invalid regular expression: ")) << invalid.message().toStdString();
    EXPECT_GT(invalid.message().size(), 28);
}

} // namespace

// What "go to line" accepts, and where a place outside the text lands.
TEST(GoToLine, ParsesLineAndColumnAndClampsIntoTheText)
{
    using text::LineColumn;
    // A line number may stand alone, which gives column 1, or come with a column after ":" or ",";
    // blanks around it are allowed. Empty input, zero, negative numbers, letters, three parts and
    // an 11-digit number all give nullopt.
    const struct {
        const char* typed;
        std::optional<LineColumn> read;
    } cases[] = {{"12", LineColumn{12, 1}},     {" 12 : 5 ", LineColumn{12, 5}}, {"3,7", LineColumn{3, 7}},
                 {"", std::nullopt},             {"0", std::nullopt},            {"4:0", std::nullopt},
                 {"-2", std::nullopt},           {"a", std::nullopt},            {"1:2:3", std::nullopt},
                 {"99999999999", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(text::parseGoToLine(QString::fromLatin1(c.typed)), c.read) << c.typed;

    const int lengths[] = {5, 0, 12};
    const auto length = [&](int line) { return lengths[line - 1]; };
    EXPECT_EQ(text::clampGoToLine({2, 1}, 3, length), (LineColumn{2, 1}));
    EXPECT_EQ(text::clampGoToLine({2, 9}, 3, length), (LineColumn{2, 1})) << "an empty line";
    EXPECT_EQ(text::clampGoToLine({40, 3}, 3, length), (LineColumn{3, 3})) << "past the last line";
    EXPECT_EQ(text::clampGoToLine({1, 80}, 3, length), (LineColumn{1, 6})) << "the line's end";
}
