#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <map>

#include <gtest/gtest.h>

#include "ReferenceColouring.h"
#include "TestEnv.h"
#include "text/TextCodec.h"
#include "text/TextLines.h"
#include "text/WordList.h"

using namespace reference;

namespace {

struct Lists {
    Lists()
    {
        EXPECT_OK(keyWords.loadFromFile(sourcePath("resources/Keywords.ini")));
        text::ClearSyntaxHLList(keyWords);
        EXPECT_OK(functions.loadFromFile(sourcePath("resources/Functions.ini")));
        text::ClearSyntaxHLList(functions);
    }
    text::WordList keyWords, functions;
};

// Lines counted by the state entering them in the text and in the cleaned text.
using StateDiffs = std::map<std::pair<text::LexState, text::LexState>, int>;

// Compares the lexer with the reference on the given lines. Every line must equal the reference
// that scans the raw text above it; lines where cleaning the text above first changes the result
// are counted in `cleaningDiffs` (with a few examples in `examples`, by entering states in
// `states`).

void compare(const QStringList& lines, const QList<int>& which, const Rules& rules,
             const QString& what, int* cleaningDiffs, QStringList* examples, StateDiffs* states = nullptr)
{
    const Document doc(lines, rules);
    const text::SqlLexRules lex = lexRules(rules);
    const QList<QList<int>> lexed = lexerColours(lines, lex);
    QList<std::pair<text::LexState, text::LexState>> entering;
    text::LexState raw = text::LexState::Normal, clean = text::LexState::Normal;
    for (int i = 0; i < lines.size(); ++i) {
        entering << std::pair{raw, clean};
        raw = text::lexSqlLineState(lines[i], raw, lex);
        clean = text::lexSqlLineState(doc.cleanLine(i), clean, lex);
    }
    for (int i : which) {
        const QList<int> raw = doc.lineColours(i, false);
        ASSERT_EQ(lexed[i], raw) << what.toStdString() << " line " << i + 1
                                 << describe(lines[i], raw).toStdString() << " reference"
                                 << describe(lines[i], lexed[i]).toStdString() << " lexer";
        if (doc.lineColours(i, true) != raw) {
            ++*cleaningDiffs;
            // A difference always comes from the cleaning changing the state entering the line.
            EXPECT_NE(entering[i].first, entering[i].second) << what.toStdString() << " line " << i + 1;
            if (states)
                ++(*states)[entering[i]];
            if (examples->size() < 3) {
                QStringList context = lines.mid(qMax(0, i - 2), qMin(i, 2) + 1);
                *examples << what + QStringLiteral(" line %1: ").arg(i + 1) + context.join(" | ");
            }
        }
    }
}

TEST(LexerVsReference, CorpusOfEveryDialect)
{
    const QDir corpus(corpusPath(""));
    ASSERT_TRUE(corpus.exists()) << corpus.path().toStdString();
    Lists lists;
    const Rules rules = sqlRules(&lists.keyWords, &lists.functions);
    int files = 0, compared = 0, diffs = 0;
    QStringList examples;
    for (const QString& sub : {QStringLiteral("chinook"), QStringLiteral("sakila")}) {
        const QDir dir(corpus.filePath(sub));
        for (const QString& name : dir.entryList({"*.sql"}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
            const QStringList lines = text::splitTextLines(text::decodeFileText(f.readAll()));
            // The reference reads the whole text above every line it colours, so long files are
            // compared on their first lines, their last lines and a spread of lines between.
            QList<int> which;
            for (int i = 0; i < lines.size(); ++i) {
                if (lines.size() <= 2000 || i < 250 || i >= lines.size() - 20 || i % 199 == 0)
                    which << i;
            }
            compare(lines, which, rules, sub + "/" + name, &diffs, &examples);
            ++files;
            compared += which.size();
        }
    }
    EXPECT_EQ(files, 13);
    // Cleaning the text above only removes closed one-line constructs; on real scripts it never
    // changes a line's colours.
    EXPECT_EQ(diffs, 0) << examples.join('\n').toStdString();
    RecordProperty("ComparedLines", compared);
    std::printf("[          ] %d corpus lines compared in %d files\n", compared, files);
}

// Random texts built from the pieces that matter to the scan: quotes, comment markers, words of
// both lists, the two special rules, delimiters, dots and a line separator.
QStringList randomText(QRandomGenerator& rng)
{
    static const QStringList pieces = {
        "select", "FROM", "count", "x", "t.col", " ", " ", " ", "'", "'", "''", "/*", "*/", "--",
        "-", "/", "*", "(", ")", ",", "=", "\t", ";", "{$CMD a b}", "{$cmd}", "@@@[a].[b].[c].[d].[e]",
        "@@@[a]", "é", QString(QChar(0x2028)), "  "};
    QStringList lines;
    const int count = 1 + int(rng.bounded(10));
    for (int l = 0; l < count; ++l) {
        QString line;
        const int n = int(rng.bounded(9));
        for (int k = 0; k < n; ++k)
            line += pieces.at(int(rng.bounded(pieces.size())));
        lines << line;
    }
    return lines;
}

TEST(LexerVsReference, RandomTexts)
{
    Lists lists;
    const Rules rules = sqlRules(&lists.keyWords, &lists.functions);
    QRandomGenerator rng(20240611);
    int diffs = 0, lines = 0;
    QStringList examples;
    StateDiffs states;
    for (int doc = 0; doc < 3000; ++doc) {
        const QStringList text = randomText(rng);
        QList<int> all;
        for (int i = 0; i < text.size(); ++i)
            all << i;
        compare(text, all, rules, QStringLiteral("random text %1").arg(doc), &diffs, &examples, &states);
        if (HasFatalFailure())
            return;
        lines += text.size();
    }
    static const char* const names[] = {"normal", "string", "comment"};
    std::printf("[          ] %d random lines; cleaning the text above changed %d of them:\n", lines, diffs);
    for (const auto& [pair, n] : states)
        std::printf("[          ]   %4d lines entered as %s by the text, as %s after cleaning\n", n,
                    names[int(pair.first)], names[int(pair.second)]);
    std::printf("[          ] e.g.\n%s\n", qPrintable(examples.join('\n')));
}

// Cleaning the text above a line pairs apostrophes within each line before it knows about
// comments, so an apostrophe inside a closed comment can swallow the comment's end: the reference
// then colours every following line as comment. The lexer keeps the comment closed.
TEST(LexerVsReference, ApostropheInsideAClosedCommentDoesNotOpenOne)
{
    text::WordList keyWords{{"select"}};
    const Rules rules = sqlRules(&keyWords, nullptr);
    for (const QStringList& lines : {QStringList{"x = 'a'; /* it's */ y = 'b'", "select 1"},
                                     QStringList{"/* note:", "don't */ x = 'a'", "select 1"},
                                     QStringList{"x = 'abc", "def' -- it's", "select 1"}}) {
        const Document doc(lines, rules);
        const int last = int(lines.size()) - 1;
        EXPECT_NE(doc.lineColours(last, true), doc.lineColours(last, false)) << lines.join(" | ").toStdString();
        EXPECT_EQ(lexerColours(lines, lexRules(rules))[last], QList<int>({3, 3, 3, 3, 3, 3, 0, 0}))
            << lines.join(" | ").toStdString();
    }
}

} // namespace
