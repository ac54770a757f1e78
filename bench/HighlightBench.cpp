// Highlighting cost of the SQL editor.
//
//  - TypeAtEnd/N: one keystroke at the end of an N-line script (a letter, then Backspace).
//  - OpenCommentAtStart/N: typing "/" and "*" at the very start, which opens a block comment and
//    changes the state of every following line, then two Backspaces (four keystrokes).
//  - PlainEditTypeAtEnd/N, PlainEditTypeAtStart/N: the same keystrokes in a plain QPlainTextEdit
//    with a trivial highlighter (how the platform's own editor grows with the length).
//  - OpenFirstScreen/Memo and /PlainEdit: loading a 100,000-line script and painting the first
//    screen, in the SQL editor and in a plain QPlainTextEdit with a trivial highlighter.
//  - CatchUp/N: the idle colouring of a whole N-line script after loading (for information).
//  - EmptyEditorKeystroke/Memo and /PlainEdit: a letter and a Backspace typed into the empty
//    editor of a new SQL tab, each followed by the event loop's turn that paints it, against the
//    same in a plain QPlainTextEdit with a trivial highlighter of the size of the tab's editor.
//
// Keystrokes are real key events; the event loop does not run between them, so the measured time
// is the work a keystroke does before the editor can paint. Ratios to the references measured in
// the same run, the sides alternating round by round, are printed at the end (CPU time of this
// process's work).
#include <QApplication>
#include <QSyntaxHighlighter>
#include <QTest>
#include <QTextBlock>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "BenchSupport.h"

#include "controls/MemoHighlighter.h"
#include "controls/SQLMemoHighlights.h"
#include "controls/TQoMemo.h"
#include "sqlframe/TfraSQLFrame.h"

namespace {

QString script(int lines)
{
    static const char* const pattern[] = {
        "-- report %1: customers and their orders",
        "select c.id, c.name, count(o.id) as orders, max(o.total) as top_total",
        "from sales.customers c /* every customer */ left join sales.orders o on o.customer_id = c.id",
        "where c.city = 'O''Hare %1' and o.placed >= '2024-01-01' and c.id > %1",
        "group by c.id, c.name having count(o.id) > 2 order by orders desc;",
        "/* the next statement copies",
        "   the rows of table %1 */",
        "insert into archive.t%1 (a, b, c) values (%1, 'text %1', upper('abc'));",
        "{$CMD CONNECT PostgreSQL > Main > shop}",
        "select * from @@@[SQLite].[Demo].[main].[main].[Tree] x where x.id = %1;",
    };
    QStringList out;
    out.reserve(lines);
    for (int i = 0; i < lines; ++i)
        out << QString::fromLatin1(pattern[i % 10]).replace(QLatin1String("%1"), QString::number(i));
    return out.join(QLatin1Char('\n'));
}

const QString& cachedScript(int lines)
{
    static std::map<int, QString> cache;
    auto it = cache.find(lines);
    if (it == cache.end())
        it = cache.emplace(lines, script(lines)).first;
    return it->second;
}

// A shown SQL editor of a usual size with the shipped word lists.
struct Editor {
    Editor()
    {
        memo.resize(900, 700);
        InitSQLMemoHighlights(memo, QStringLiteral(SKARVO_SOURCE_DIR "/resources/"));
        memo.SetUseSyntaxHighlight(true);
        memo.show();
    }
    void load(int lines)
    {
        memo.setPlainText(cachedScript(lines));
        memo.Highlighter()->Flush();
        memo.viewport()->repaint();
    }
    TQoMemo memo;
};

void TypeAtEnd(benchmark::State& state)
{
    Editor e;
    e.load(int(state.range(0)));
    e.memo.moveCursor(QTextCursor::End);
    for (auto _ : state) {
        QTest::keyClick(&e.memo, Qt::Key_X);
        QTest::keyClick(&e.memo, Qt::Key_Backspace);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

void OpenCommentAtStart(benchmark::State& state)
{
    Editor e;
    e.load(int(state.range(0)));
    e.memo.moveCursor(QTextCursor::Start);
    for (auto _ : state) {
        QTest::keyClick(&e.memo, Qt::Key_Slash);
        QTest::keyClick(&e.memo, Qt::Key_Asterisk);
        QTest::keyClick(&e.memo, Qt::Key_Backspace);
        QTest::keyClick(&e.memo, Qt::Key_Backspace);
    }
    state.SetItemsProcessed(state.iterations() * 4);
}

class TrivialHighlighter : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString& text) override
    {
        if (!text.isEmpty())
            setFormat(0, 1, QColor(Qt::darkCyan));
    }
};

// The same keystrokes in a plain QPlainTextEdit with a trivial highlighter: what the platform's
// editor itself costs at each length.
template <bool AtStart>
void PlainEditTyping(benchmark::State& state)
{
    QPlainTextEdit edit;
    edit.resize(900, 700);
    TrivialHighlighter highlighter(edit.document());
    edit.show();
    edit.setPlainText(cachedScript(int(state.range(0))));
    edit.viewport()->repaint();
    edit.moveCursor(AtStart ? QTextCursor::Start : QTextCursor::End);
    for (auto _ : state) {
        if (AtStart) {
            QTest::keyClick(&edit, Qt::Key_Slash);
            QTest::keyClick(&edit, Qt::Key_Asterisk);
            QTest::keyClick(&edit, Qt::Key_Backspace);
            QTest::keyClick(&edit, Qt::Key_Backspace);
        } else {
            QTest::keyClick(&edit, Qt::Key_X);
            QTest::keyClick(&edit, Qt::Key_Backspace);
        }
    }
    state.SetItemsProcessed(state.iterations() * (AtStart ? 4 : 2));
}

void PlainEditTypeAtEnd(benchmark::State& state)
{
    PlainEditTyping<false>(state);
}

void PlainEditTypeAtStart(benchmark::State& state)
{
    PlainEditTyping<true>(state);
}

void OpenFirstScreenMemo(benchmark::State& state)
{
    Editor e;
    const QString& text = cachedScript(int(state.range(0)));
    for (auto _ : state) {
        e.memo.setPlainText(text);
        e.memo.viewport()->repaint();
    }
}

void OpenFirstScreenPlainEdit(benchmark::State& state)
{
    QPlainTextEdit edit;
    edit.setFont(QFont(QStringLiteral("DejaVu Sans Mono")));
    edit.resize(900, 700);
    TrivialHighlighter highlighter(edit.document());
    edit.show();
    const QString& text = cachedScript(int(state.range(0)));
    for (auto _ : state) {
        edit.setPlainText(text);
        edit.viewport()->repaint();
    }
}

void CatchUp(benchmark::State& state)
{
    Editor e;
    const QString& text = cachedScript(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        e.memo.setPlainText(text);
        state.ResumeTiming();
        e.memo.Highlighter()->Flush();
    }
}

// One keystroke and the turn of the event loop that shows it.
void typeAndShow(QWidget* w, Qt::Key key)
{
    QTest::keyClick(w, key);
    QCoreApplication::processEvents();
}

void EmptyEditorKeystrokeMemo(benchmark::State& state)
{
    TfraSQLFrame frame(nullptr, nullptr);
    frame.resize(900, 700);
    frame.show();
    TQoMemo* memo = frame.findChild<TQoMemo*>(QStringLiteral("MemoCode"));
    if (!memo)
        benchFail("the SQL tab has no editor");
    memo->setFocus();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        typeAndShow(memo, Qt::Key_X);
        typeAndShow(memo, Qt::Key_Backspace);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

// The size of a new SQL tab's editor in a 900 x 700 tab: the plain editor is given the same, so
// both sides paint the same area.
QSize tabEditorSize()
{
    static const QSize size = [] {
        TfraSQLFrame frame(nullptr, nullptr);
        frame.resize(900, 700);
        frame.show();
        QCoreApplication::processEvents();
        const TQoMemo* memo = frame.findChild<TQoMemo*>(QStringLiteral("MemoCode"));
        return memo ? memo->size() : QSize(900, 700);
    }();
    return size;
}

void EmptyEditorKeystrokePlainEdit(benchmark::State& state)
{
    QPlainTextEdit edit;
    edit.resize(tabEditorSize());
    TrivialHighlighter highlighter(edit.document());
    edit.show();
    edit.setFocus();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        typeAndShow(&edit, Qt::Key_X);
        typeAndShow(&edit, Qt::Key_Backspace);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

#define TYPING(name) BENCHMARK(name)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond)->MinTime(0.3)
TYPING(TypeAtEnd);
TYPING(OpenCommentAtStart);
TYPING(PlainEditTypeAtEnd);
TYPING(PlainEditTypeAtStart);
BENCHMARK(OpenFirstScreenMemo)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(OpenFirstScreenPlainEdit)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EmptyEditorKeystrokeMemo)->Name("EmptyEditorKeystroke/Memo")->Unit(benchmark::kMicrosecond)->MinTime(0.3);
BENCHMARK(EmptyEditorKeystrokePlainEdit)->Name("EmptyEditorKeystroke/PlainEdit")->Unit(benchmark::kMicrosecond)->MinTime(0.3);
BENCHMARK(CatchUp)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // CPU time: the work is done on this thread.
    auto growth = [](const std::string& name, const char* does, const char* small, double goal) {
        return Ratio{name + "/100000", name + "/1000", std::string(does) + " of a 100,000-line script",
                     std::string(does) + " of a 1,000-line script" + small, goal, true};
    };
    return runBenchmarksWithRatios(
        argc, argv,
        {growth("TypeAtEnd", "the SQL editor: a letter and a Backspace typed at the end", "", 1.5),
         growth("OpenCommentAtStart", "the SQL editor: \"/*\" typed at the start and taken back", "", 1.5),
         growth("PlainEditTypeAtEnd", "a plain QPlainTextEdit: a letter and a Backspace at the end",
                " (how the platform's own editor grows)", 0),
         growth("PlainEditTypeAtStart", "a plain QPlainTextEdit: \"/*\" at the start and taken back",
                " (how the platform's own editor grows)", 0),
         {"OpenFirstScreenMemo/100000", "OpenFirstScreenPlainEdit/100000",
          "the SQL editor: a 100,000-line script set and its first screen painted",
          "a plain QPlainTextEdit with a trivial highlighter: the same", 1, true},
         {"EmptyEditorKeystroke/Memo", "EmptyEditorKeystroke/PlainEdit",
          "a new SQL tab's empty editor: a letter and a Backspace typed, each shown",
          "a plain QPlainTextEdit with a trivial highlighter: the same", 1, true}});
}
