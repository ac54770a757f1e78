// The SQL editor's colouring of the golden inputs of tests/data/highlight: each <name>.sql loaded
// into an editor set up as a SQL tab's (the shipped word lists, the light theme's rules) and
// coloured, dumped as each line followed by its coloured runs, and compared byte for byte with
// <name>.expected. scripts/update-golden rewrites those.
#include <QTextBlock>

#include <gtest/gtest.h>

#include "Golden.h"
#include "MemoTestUtil.h"
#include "TestEnv.h"
#include "controls/MemoHighlighter.h"
#include "controls/SQLMemoHighlights.h"

namespace {

// The kind a colour of the SQL editor's theme stands for.
QString kindOf(const QColor& colour, bool framed)
{
    const SQLMemoColors c = SQLMemoThemeColors(false);
    if (colour == c.keyWord)
        return QStringLiteral("keyword");
    if (colour == c.function)
        return framed ? QStringLiteral("table-reference") : QStringLiteral("function");
    if (colour == c.comment)
        return QStringLiteral("comment");
    if (colour == c.strConst)
        return QStringLiteral("string");
    if (colour == c.digits)
        return QStringLiteral("script-command");
    return QStringLiteral("colour ") + colour.name();
}

// Every line as "<number>: <text>" ("<number>:" when empty), then one line per run of characters of one colour:
// "    <kind> <first column>-<last column> <text>" (1-based columns).
QString dump(const TQoMemo& memo)
{
    QString out;
    int number = 1;
    for (QTextBlock b = memo.document()->begin(); b.isValid(); b = b.next(), ++number) {
        const QString text = b.text();
        out += text.isEmpty() ? QStringLiteral("%1:\n").arg(number) : QStringLiteral("%1: %2\n").arg(number).arg(text);
        QList<QString> kinds(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QColor colour = colourAt(memo, number - 1, int(i));
            if (!colour.isValid())
                continue;
            bool framed = false;
            for (const MemoHighlighter::Frame& f : MemoHighlighter::FramesOf(b))
                framed = framed || (i >= f.start && i < f.start + f.length);
            kinds[i] = kindOf(colour, framed);
        }
        for (qsizetype i = 0; i < text.size();) {
            qsizetype j = i + 1;
            while (j < text.size() && kinds[j] == kinds[i])
                ++j;
            if (!kinds[i].isEmpty())
                out += QStringLiteral("    %1 %2-%3 %4\n").arg(kinds[i]).arg(i + 1).arg(j).arg(text.mid(i, j - i));
            i = j;
        }
    }
    return out;
}

class HighlightGolden : public ::testing::TestWithParam<QString> {};

TEST_P(HighlightGolden, MatchesExpected)
{
    const QString input = corpusPath(QStringLiteral("highlight/") + GetParam());
    ShownMemo s(QString::fromUtf8(readFile(input)));
    TQoMemo& m = s.memo;
    InitSQLMemoHighlights(m, sourcePath(QStringLiteral("resources/")));
    ApplySQLMemoStyle(m, false);
    m.SetUseSyntaxHighlight(true);
    m.Highlighter()->Flush();
    EXPECT_TRUE(matchesGolden(dump(m).toUtf8(), expectedPathOf(input)));
}

INSTANTIATE_TEST_SUITE_P(Inputs, HighlightGolden, ::testing::ValuesIn(goldenInputs(QStringLiteral("highlight"))),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             QString name = info.param;
                             name.chop(4);
                             return name.replace(u'.', u'_').replace(u'-', u'_').toStdString();
                         });

} // namespace
