#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "text/BlockSelection.h"
#include "text/BracketMatch.h"
#include "text/ChangedLines.h"
#include "text/TabIndent.h"
#include "text/TextCodec.h"
#include "text/WordList.h"

using namespace text;

namespace {

// ---- block selection

// Applies edits the way the editor does (each on its own line) and returns the lines.
QStringList applied(QStringList lines, const QList<LineEdit>& edits)
{
    for (const LineEdit& e : edits) {
        while (lines.size() <= e.line)
            lines << QString();
        lines[e.line].replace(e.pos, e.remove, e.insert);
    }
    return lines;
}

const QStringList kDoc = {"line zero", "line one", "0123456789AB", "abc", "abcdefgh", "0123456789"};

TEST(BlockSelection, CornersInEitherOrderGiveTheSameBlock)
{
    // Dragged from line 5 column 10 up to line 2 column 3.
    const BlockRect r = blockRect({5, 10}, {2, 3});
    EXPECT_EQ(r, (BlockRect{2, 5, 3, 7}));
    EXPECT_EQ(blockRect({2, 3}, {5, 10}), r);
}

TEST(BlockSelection, CopyTakesTheColumnsOfEveryLineClippedAtItsEnd)
{
    const BlockRect r{2, 5, 3, 7};
    EXPECT_EQ(blockCopyText(kDoc.mid(2), r), "3456789\r\n\r\ndefgh\r\n3456789");
    // A one-line block has no line break; lines missing at the end count as empty.
    EXPECT_EQ(blockCopyText({"abcdef"}, {0, 0, 1, 2}), "bc");
    EXPECT_EQ(blockCopyText({"abcdef"}, {0, 1, 1, 2}), "bc\r\n");
}

TEST(BlockSelection, PasteShapes)
{
    const BlockRect r{2, 5, 3, 7};
    const QStringList block = kDoc.mid(2);
    struct Case {
        const char* name;
        QString clip;
        QStringList expected;
    } cases[] = {
        {"one line into every block line", "XY", {"012XYAB", "abcXY", "abcXY", "012XY"}},
        {"two lines into four: the rest only lose their columns", "XY\r\nZ",
         {"012XYAB", "abcZ", "abc", "012"}},
        {"lines beyond the block are dropped", "1\n2\n3\n4\n5", {"0121AB", "abc2", "abc3", "0124"}},
        {"a final line end adds no line", "P\r\nQ\r\n", {"012PAB", "abcQ", "abc", "012"}},
    };
    for (const Case& c : cases) {
        const QStringList out = applied(kDoc, blockPasteEdits(block, r, c.clip));
        EXPECT_EQ(out.mid(2), c.expected) << c.name;
        EXPECT_EQ(out.mid(0, 2), kDoc.mid(0, 2)) << c.name;
    }
}

TEST(BlockSelection, RemoveAndIndentClipAtLineEnds)
{
    const BlockRect r{2, 5, 3, 7};
    EXPECT_EQ(applied(kDoc, blockRemoveEdits(kDoc.mid(2), r)).mid(2),
              QStringList({"012AB", "abc", "abc", "012"}));
    EXPECT_EQ(applied(kDoc, blockIndentEdits(kDoc.mid(2), r)).mid(2),
              QStringList({"012\t3456789AB", "abc\t", "abc\tdefgh", "012\t3456789"}));
    // A block right of a short line: nothing to remove there, the Tab goes to the line's end.
    EXPECT_EQ(blockRemoveEdits({"ab"}, {0, 0, 5, 2}), QList<LineEdit>());
    EXPECT_EQ(blockIndentEdits({"ab"}, {0, 0, 5, 2}), (QList<LineEdit>{{0, 2, 0, "\t"}}));
}

// ---- bracket matching

LineSource source(const QStringList& lines)
{
    return {int(lines.size()), [lines](int i) { return lines.at(i); }};
}

TEST(BracketMatch, PairsOfANestedCall)
{
    const QStringList one = {"f(a, g(b), c)"};
    const QStringList multi = {"select f(a,", "  g(b)", ") x"};
    struct Case {
        const char* name;
        QStringList lines;
        int line, pos;
        TTokenSelectPos open, close;
    } cases[] = {
        {"before the first (", one, 0, 1, {0, 1, 1}, {0, 12, 1}},
        {"after the final )", one, 0, 13, {0, 1, 1}, {0, 12, 1}},
        {"before the inner (", one, 0, 6, {0, 6, 1}, {0, 8, 1}},
        {"after the inner )", one, 0, 9, {0, 6, 1}, {0, 8, 1}},
        {"across lines forward", multi, 0, 8, {0, 8, 1}, {2, 0, 1}},
        {"across lines backward", multi, 2, 1, {0, 8, 1}, {2, 0, 1}},
        {"no partner forward: the close mark is the ( itself", {"f(a"}, 0, 1, {0, 1, 1}, {0, 1, 1}},
        {"no partner backward: the open mark is the ) itself", {"a)"}, 0, 2, {0, 1, 1}, {0, 1, 1}},
        {"no bracket at the caret", one, 0, 3, {}, {}},
        {"caret beyond the text", one, 3, 0, {}, {}},
    };
    for (const Case& c : cases) {
        const BracketMarks m = matchBrackets(source(c.lines), c.line, c.pos);
        EXPECT_EQ(m.open, c.open) << c.name;
        EXPECT_EQ(m.close, c.close) << c.name;
    }
}

// The partner search done step by step, on one string: every "(" after the open bracket, from
// left to right, blanks the first ")" after it that is not blanked yet; the first ")" left is the
// partner. Backward mirrors it. Returns the partner's index or -1.
qsizetype literalPartner(QString t, qsizetype at)
{
    if (t.at(at) == QLatin1Char('(')) {
        for (qsizetype i = at + 1; i < t.size(); ++i) {
            if (t.at(i) != QLatin1Char('('))
                continue;
            const qsizetype c = t.indexOf(QLatin1Char(')'), i + 1);
            if (c >= 0)
                t[c] = QLatin1Char(' ');
        }
        const qsizetype c = t.indexOf(QLatin1Char(')'), at + 1);
        return c;
    }
    for (qsizetype i = at - 1; i >= 0; --i) {
        if (t.at(i) != QLatin1Char(')'))
            continue;
        const qsizetype o = t.lastIndexOf(QLatin1Char('('), i);
        if (o >= 0)
            t[o] = QLatin1Char(' ');
    }
    return at == 0 ? -1 : t.lastIndexOf(QLatin1Char('('), at - 1);
}

TEST(BracketMatch, SinglePassAgreesWithClaimingBracketsOneByOne)
{
    QRandomGenerator rng(7);
    for (int round = 0; round < 3000; ++round) {
        QString t;
        const int n = 1 + int(rng.bounded(24));
        for (int k = 0; k < n; ++k)
            t += QChar::fromLatin1("(()) a\n"[rng.bounded(7)]);
        const QStringList lines = t.split(QLatin1Char('\n'));
        qsizetype start = 0;
        for (int l = 0; l < lines.size(); ++l) {
            for (int q = 0; q <= lines[l].size(); ++q) {
                const BracketMarks m = matchBrackets(source(lines), l, q);
                auto flat = [&](const TTokenSelectPos& p) {
                    qsizetype s = 0;
                    for (int i = 0; i < p.Line; ++i)
                        s += lines[i].size() + 1;
                    return s + p.Pos;
                };
                if (q < lines[l].size() && lines[l][q] == QLatin1Char('(')) {
                    const qsizetype partner = literalPartner(t, start + q);
                    ASSERT_EQ(flat(m.close), partner < 0 ? start + q : partner) << qPrintable(t) << " " << l << ":" << q;
                } else if (q > 0 && lines[l][q - 1] == QLatin1Char(')')) {
                    const qsizetype partner = literalPartner(t, start + q - 1);
                    ASSERT_EQ(flat(m.open), partner < 0 ? start + q - 1 : partner) << qPrintable(t) << " " << l << ":" << q;
                } else {
                    ASSERT_EQ(m, BracketMarks());
                }
            }
            start += lines[l].size() + 1;
        }
    }
}

// ---- Tab with a selection, changed lines

TEST(TabIndent, EveryLineOfTheSelectionButAFinalLineBreakGetsATab)
{
    const TabIndentResult two = indentSelectedText("a\nb\n");
    EXPECT_EQ(two.text, "\ta\n\tb\n");
    EXPECT_EQ(two.added, 2);
    const TabIndentResult open = indentSelectedText("lo\nb\nc");
    EXPECT_EQ(open.text, "\tlo\n\tb\n\tc");
    EXPECT_EQ(open.added, 3);
}

TEST(ChangedLines, AddAndDelete)
{
    QList<int> l = {1, 4, 7};
    addChangedLine(l, 3, 2, true);
    EXPECT_EQ(l, QList<int>({1, 6, 9, 3, 4, 5}));
    l = {2, 3, 4, 6};
    deleteChangedLine(l, 3, 1);
    EXPECT_EQ(l, QList<int>({2, 5}));
    // A line already listed is not added twice; without recalculation the tail stays.
    l = {5, 2};
    addChangedLine(l, 2, 0, false);
    addChangedLine(l, 3, 1, false);
    EXPECT_EQ(l, QList<int>({5, 2, 3, 4}));
    // A negative count adds and removes nothing (the tail is still shifted when asked).
    l = {1, 5};
    addChangedLine(l, 2, -1, true);
    EXPECT_EQ(l, QList<int>({1, 4}));
    deleteChangedLine(l, 1, -1);
    EXPECT_EQ(l, QList<int>({1, 5}));
}

TEST(ChangedLines, AfterReplace)
{
    const struct {
        QList<int> before;
        QList<ReplacedLines> replaced;
        QList<int> after;
    } cases[] = {
        // Same-size replacements: the marks stay, the replaced lines join in text order.
        {{7, 2}, {{1, 1, 0}, {5, 5, 0}}, {7, 2, 1, 5}},
        // A replacement adding a line moves the marks below it; its two lines are marked.
        {{0, 4}, {{2, 2, 1}}, {0, 5, 2, 3}},
        // Removing a line break: marks below move up, a mark on a removed line joins the range.
        {{3, 6}, {{2, 3, 0}}, {2, 5}},
        // Two ranges on one line, the first joining it with the next line.
        {{9}, {{1, 2, 0}, {2, 2, 0}}, {8, 1}},
        // Marks above every range and an empty list of ranges.
        {{0, 1}, {}, {0, 1}},
        {{}, {{4, 6, 3}}, {4, 5, 6, 7}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(changedLinesAfterReplace(c.before, c.replaced), c.after) << c.before.size() << " " << c.replaced.size();
}

// ---- word lists

TEST(WordList, LoadsEveryEncodingAndLooksUpIgnoringCase)
{
    QTemporaryDir dir;
    const QString text = QStringLiteral("[Words]\r\nselect\r\n  ; not a word\r\nÄNDERN\r\n\t[x]\r\n   \r\n  FROM\r\n");
    const QList<FileEncoding> encodings = {{QStringConverter::Utf8, true},
                                           {QStringConverter::Utf16LE, true},
                                           {QStringConverter::Utf16BE, true},
                                           {QStringConverter::Utf8, false}};
    for (const FileEncoding& enc : encodings) {
        const QString path = writeFile(dir.filePath("Keywords.ini"), encodeFileText(text, enc));
        WordList list;
        ASSERT_OK(list.loadFromFile(path));
        ClearSyntaxHLList(list);
        EXPECT_EQ(list.entries(), QStringList({"select", "ÄNDERN", "  FROM"})) << int(enc.encoding);
        EXPECT_TRUE(list.contains(u"SeLeCt"));
        EXPECT_TRUE(list.contains(u"ändern"));
        EXPECT_FALSE(list.contains(u"from")) << "an entry with blanks is kept as it is";
        EXPECT_FALSE(list.contains(u"sel"));
    }
    WordList missing({"x"});
    EXPECT_FALSE(missing.loadFromFile(dir.filePath("none.ini")).ok());
    EXPECT_TRUE(missing.isEmpty());
}

} // namespace
