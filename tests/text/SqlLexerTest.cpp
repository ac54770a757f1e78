/*
 * Checks that the SQL lexer colours text the same way as the reference colouring, for single lines
 * and for constructs that span several lines. `codes` turns a list of attributes into one
 * character per position, so each expectation reads as a string that lines up with its source
 * line. `Fixture` builds the rule set once, and derives the lexer's rules from it so that both
 * colourers share the same word lists. Other tests cover a keyword list whose lines keep their
 * leading blanks, the state a line hands on to the next, and a rule set with only special rules.
 */
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include "ReferenceColouring.h"
#include "text/SqlLexer.h"
#include "text/WordList.h"

using namespace reference;

namespace {

// Attributes as a string: "." none, "s" string, "c" comment, "k" keyword, "f" function, a digit
// for a special rule (0 cross-DBMS reference, 1 script command).
QString codes(const QList<int>& attrs)
{
    // Attributes 0 to 4 index this table; values from `kSpecial` up become the digit `a -
    // kSpecial`, so `kSpecial + 1` is shown as '1'.
    static const char c[] = ".sckf";
    QString s;
    for (int a : attrs)
        s += a >= kSpecial ? QChar(u'0' + (a - kSpecial)) : QChar::fromLatin1(c[a]);
    return s;
}

struct Fixture {
    // The lists mix letter cases while the cases write "select", "where" and "and" in lower case,
    // so the expected 'k' codes show that matching ignores case.
    text::WordList keyWords{{"SELECT", "from", "Where", "AND", "connect"}};
    text::WordList functions{{"count", "MAX"}};
    Rules rules = sqlRules(&keyWords, &functions);
    text::SqlLexRules lex = lexRules(rules);
};

struct Case {
    const char* name;
    QStringList lines;
    QStringList expected;
};

// Each case is coloured by the reference and by the lexer; both must give the expected codes.
TEST(SqlLexer, EdgeCasesAgreeWithTheReference)
{
    Fixture f;
    const QList<Case> cases = {
        {"block comment opened three lines earlier and closed",
         {"select 1 /* start", "middle select", "more", "still */ select x"},
         {"kkkkkk...cccccccc", "ccccccccccccc", "cccc", "cccccccc.kkkkkk.."}},
        {"string closed on an earlier line has no effect",
         {"x = 'a'", "select"},
         {"....sss", "kkkkkk"}},
        {"one-line comment between keywords",
         {"select /* a */ from"},
         {"kkkkkk.ccccccc.kkkk"}},
        {"doubled apostrophe", {"x := 'it''s'"}, {".....sssssss"}},
        {"keywords inside a line comment and a string",
         {"-- select from", "where 'select' and"},
         {"cccccccccccccc", "kkkkk.ssssssss.kkk"}},
        {"script command, and the same text inside a comment",
         {"{$CMD CONNECT x}", "/* {$CMD CONNECT x} */"},
         {"1111111111111111", "cccccccccccccccccccccc"}},
        {"cross-DBMS reference",
         {"select * from @@@[MS SQL Server].[Srv].[db].[dbo].[T] x"},
         {"kkkkkk...kkkk." + QString(39, u'0') + ".."}},
        {"unclosed string runs on to the next quote",
         {"x = 'abc", "select", "d' from"},
         {"....ssss", "ssssss", "ss.kkkk"}},
        {"comment opener whose star is not a closer", {"/*/", "select"}, {"ccc", "cccccc"}},
        {"line comment marker inside a string", {"'--' select"}, {"ssss.kkkkkk"}},
        {"functions and a dotted name", {"count(x), max(y)", "dbo.select"},
         {"fffff.....fff...", ".........."}},
        {"trailing blanks after a line comment", {"-- x   "}, {"ccccc.."}},
        {"string and comment on one line close in order", {"'/*' -- x", "select"},
         {"ssss.cccc", "kkkkkk"}},
        {"empty lines inside a comment", {"/*", "", "*/select"}, {"cc", "", "cckkkkkk"}},
    };
    for (const Case& c : cases) {
        // Both colourers get every line of the case, so a string or comment left open on one line
        // can carry over to later lines.
        const Document doc(c.lines, f.rules);
        const QList<QList<int>> lexed = lexerColours(c.lines, f.lex);
        for (int i = 0; i < c.lines.size(); ++i) {
            // The case name and line index in the message show which of the two colourers
            // disagreed, and where.
            EXPECT_EQ(codes(doc.lineColours(i)), c.expected[i])
                << c.name << ", reference, line " << i;
            EXPECT_EQ(codes(lexed[i]), c.expected[i]) << c.name << ", lexer, line " << i;
        }
    }
}

TEST(SqlLexer, KeywordListLineWithLeadingBlanksNeverMatches)
{
    text::WordList keyWords;
    // Per the expected entries, the "; comment" and "[Section]" lines are not kept, but the blanks
    // before "SELECT" are.
    keyWords.loadFromText(QStringLiteral("; comment\n[Section]\n  SELECT\nFROM\n"));
    text::ClearSyntaxHLList(keyWords);
    EXPECT_EQ(keyWords.entries(), QStringList({"  SELECT", "FROM"}));
    const Rules rules = sqlRules(&keyWords, nullptr);
    const Document doc({"select from"}, rules);
    // "select" no longer matches its padded entry, so its six letters and the blank give seven
    // dots; only "from" is coloured as a keyword.
    EXPECT_EQ(codes(doc.lineColours(0)), "......." "kkkk");
    EXPECT_EQ(codes(lexerColours({"select from"}, lexRules(rules))[0]), "......." "kkkk");
}

TEST(SqlLexer, StateFollowsTheOpenConstruct)
{
    Fixture f;
    using text::LexState;
    // Each row gives a line, the state it is entered in, and the state it must leave behind.
    struct S {
        const char* line;
        LexState in, out;
    } states[] = {
        {"select 'abc", LexState::Normal, LexState::String},
        {"abc' x", LexState::String, LexState::Normal},
        {"no quote here", LexState::String, LexState::String},
        {"x /* y", LexState::Normal, LexState::BlockComment},
        {"y */ 'z'", LexState::BlockComment, LexState::Normal},
        {"-- 'not a string", LexState::Normal, LexState::Normal},
        {"'a' /* b */ -- c /*", LexState::Normal, LexState::Normal},
        {"*/ /*", LexState::BlockComment, LexState::BlockComment},
    };
    for (const S& s : states) {
        // The full lexing and the state-only call must agree on every row.
        EXPECT_EQ(text::lexSqlLine(QString::fromUtf8(s.line), s.in, f.lex).state, s.out) << s.line;
        EXPECT_EQ(text::lexSqlLineState(QString::fromUtf8(s.line), s.in, f.lex), s.out) << s.line;
    }
}

TEST(SqlLexer, WithoutMultiLinePatternsOnlyWordsAndRulesAreColoured)
{
    // The configuration viewer's rule set: no string or comment patterns, two special rules.
    text::SqlLexRules r;
    // With no string or comment patterns, the quote and the slash only split words here.
    r.wordDelims = QStringLiteral(" '/*(),=;:\t");
    r.specials << text::specialRuleExpression(QStringLiteral("\\[.*?\\]"))
               << text::specialRuleExpression(QStringLiteral("="));
    const text::LexLine l = text::lexSqlLine(u"[Main] key='a' /* x", text::LexState::BlockComment, r);
    EXPECT_EQ(l.state, text::LexState::Normal);
    // 19 is the line's length; "[Main]" matches the first special rule (positions 0-5) and "=" at
    // position 10 matches the second.
    EXPECT_EQ(codes(spansToAttrs(l.spans, 19)), "000000....1........");
}

} // namespace
