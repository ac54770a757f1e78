// Editor text work against references measured in the same run:
//  - ReplaceAllText (10,000 matches in a 100,000-line text) / QString::replace with the same
//    regular expression; ReplaceAllInTab (the find panel's Replace All applied to a SQL tab's
//    editor as one undo step) / the same reference, for information.
//  - FindAll (the matches of a search text in a 100,000-line text) / one QRegularExpression
//    global match over the text.
//  - Format20000 / Format2000x10: the same number of lines formatted as one 20,000-line script
//    and as ten 2,000-line scripts: the per-line cost ratio (1.0 is linear).
//  - Format5000 / Highlight5000: a 5,000-line script formatted and coloured by the editor's
//    highlighter.
// Scripts are built from the statements of the real scripts in tests/data; without them the
// benchmark fails.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <memory>

#include "BenchSupport.h"
#include "controls/MemoHighlighter.h"
#include "controls/SQLMemoHighlights.h"
#include "controls/TQoMemo.h"
#include "db/ScriptReader.h"
#include "db/ScriptSource.h"
#include "sqlframe/TFindPanel.h"
#include "sqlframe/TfraSQLFrame.h"
#include "text/EditorTextCommands.h"
#include "text/RegexSearch.h"
#include "text/SqlFormatter.h"
#include "text/TextRange.h"
#include "TfraSQLFrameProbe.h"

namespace {

// 100,000 lines, every tenth holding the search text once.
const QString& searchText()
{
    static const QString text = [] {
        QStringList lines;
        lines.reserve(100000);
        for (int i = 0; i < 100000; ++i) {
            lines << (i % 10 == 0 ? QStringLiteral("update orders set needle = %1 where id = %1;").arg(i)
                                  : QStringLiteral("select c.id, c.name from customers c where c.id = %1;").arg(i));
        }
        return lines.join(u'\n');
    }();
    return text;
}

// Statements of the real scripts of the test data, each as its own text.
const QStringList& corpusStatements()
{
    static const QStringList statements = [] {
        QStringList out;
        const QString root = QStringLiteral(SKARVO_SOURCE_DIR "/tests/data/");
        const struct {
            const char* file;
            db::SqlFamily family;
        } files[] = {
            {"sakila/postgres-sakila-schema.sql", db::SqlFamily::PostgreSQL},
            {"sakila/mysql-sakila-schema.sql", db::SqlFamily::MySQL},
            {"sakila/sql-server-sakila-schema.sql", db::SqlFamily::SqlServer},
            {"sakila/oracle-sakila-schema.sql", db::SqlFamily::Oracle},
            {"chinook/Chinook_Sqlite.sql", db::SqlFamily::SQLite},
        };
        for (const auto& f : files) {
            QFile file(root + QString::fromLatin1(f.file));
            if (!file.open(QIODevice::ReadOnly))
                benchFail("cannot read %s", qPrintable(file.fileName()));
            db::ScriptSource source(&file);
            db::ScriptReader reader(source, f.family, {});
            db::ScriptReader::Item item;
            int n = 0;
            while (reader.next(item) && n < 400) {
                if (item.kind == db::ScriptReader::Item::Kind::Statement) {
                    out << item.text + u';';
                    ++n;
                }
            }
        }
        return out;
    }();
    return statements;
}

// A script of about `lines` lines: a 1,000-line mix of those statements (taken in turn from each
// script) repeated, so that scripts of every length have the same mix.
QString corpusScript(int lines)
{
    static const QString base = [] {
        QString out;
        int count = 0;
        const qsizetype n = corpusStatements().size();
        for (qsizetype i = 0; count < 1000; ++i) {
            // Striding through the list visits every script's statements early on.
            const QString& s = corpusStatements()[(i * 97) % n];
            out += s + u'\n';
            count += int(s.count(u'\n')) + 1;
        }
        // Exactly 1,000 lines.
        return QStringList(out.split(u'\n').mid(0, 1000)).join(u'\n') + u'\n';
    }();
    QString out;
    for (int count = 0; count < lines; count += 1000)
        out += base;
    return out;
}

const QString& cachedScript(int lines)
{
    static std::map<int, QString> cache;
    auto it = cache.find(lines);
    if (it == cache.end())
        it = cache.emplace(lines, corpusScript(lines)).first;
    return it->second;
}

qreal columns(const QString& s)
{
    return qreal(s.size() + 3 * s.count(u'\t'));
}

void ReplaceAllText(benchmark::State& state)
{
    for (auto _ : state) {
        auto out = text::ReplaceAllText(searchText(), QStringLiteral("needle"), QStringLiteral("pin"), false, false, false);
        benchmark::DoNotOptimize(out);
    }
}

void QStringReplace(benchmark::State& state)
{
    const QRegularExpression re = text::compileRegex(
        QStringLiteral("needle"), QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    for (auto _ : state) {
        QString out = searchText();
        out.replace(re, QStringLiteral("pin"));
        benchmark::DoNotOptimize(out);
    }
}

void ReplaceAllInTab(benchmark::State& state)
{
    TfraSQLFrame frame(nullptr, nullptr);
    frame.resize(900, 600);
    frame.show();
    parts(frame).pnMemoCodeFind->ceReplace->setEditText(QStringLiteral("pin"));
    for (auto _ : state) {
        state.PauseTiming();
        parts(frame).MemoCode->setPlainText(searchText());
        parts(frame).pnMemoCodeFind->ceFind->blockSignals(true);
        parts(frame).pnMemoCodeFind->ceFind->setEditText(QStringLiteral("needle"));
        parts(frame).pnMemoCodeFind->ceFind->blockSignals(false);
        state.ResumeTiming();
        frame.ReplaceAll();
    }
}

void FindAll(benchmark::State& state)
{
    for (auto _ : state) {
        auto m = text::DoFindRegEx(QStringLiteral("needle"), searchText(), false, false, false);
        benchmark::DoNotOptimize(m);
    }
}

void GlobalMatch(benchmark::State& state)
{
    for (auto _ : state) {
        const QRegularExpression re(QStringLiteral("needle"), QRegularExpression::CaseInsensitiveOption |
                                                                  QRegularExpression::MultilineOption);
        int n = 0;
        for (auto it = re.globalMatch(searchText()); it.hasNext(); it.next())
            ++n;
        benchmark::DoNotOptimize(n);
    }
}

void Format2000x10(benchmark::State& state)
{
    const QString& s = cachedScript(2000);
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            QString out = text::FormatSQLText(s, {}, columns, 100);
            benchmark::DoNotOptimize(out);
        }
    }
}

void Format20000(benchmark::State& state)
{
    const QString& s = cachedScript(20000);
    for (auto _ : state) {
        QString out = text::FormatSQLText(s, {}, columns, 100);
        benchmark::DoNotOptimize(out);
    }
}

void Format5000(benchmark::State& state)
{
    const QString& s = cachedScript(5000);
    for (auto _ : state) {
        QString out = text::FormatSQLText(s, {}, columns, 100);
        benchmark::DoNotOptimize(out);
    }
}

void Highlight5000(benchmark::State& state)
{
    TQoMemo memo;
    memo.resize(900, 700);
    InitSQLMemoHighlights(memo, QStringLiteral(SKARVO_SOURCE_DIR "/resources/"));
    memo.SetUseSyntaxHighlight(true);
    memo.show();
    for (auto _ : state) {
        state.PauseTiming();
        memo.setPlainText(cachedScript(5000));
        state.ResumeTiming();
        memo.Highlighter()->Flush();
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (auto [name, fn] : std::initializer_list<std::pair<const char*, void (*)(benchmark::State&)>>{
             {"ReplaceAllText", ReplaceAllText}, {"QStringReplace", QStringReplace},
             {"ReplaceAllInTab", ReplaceAllInTab}, {"FindAll", FindAll}, {"GlobalMatch", GlobalMatch},
             {"Format2000x10", Format2000x10}, {"Format20000", Format20000}, {"Format5000", Format5000},
             {"Highlight5000", Highlight5000}}) {
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->MinTime(0.5);
    }
    std::printf("script lines: 2000 -> %lld chars, 20000 -> %lld chars; %lld statements of the test data's scripts\n",
                (long long)cachedScript(2000).size(), (long long)cachedScript(20000).size(),
                (long long)corpusStatements().size());
    const char* replace = "QString::replace of the same regular expression on a copy of the text";
    return runBenchmarksWithRatios(
        argc, argv,
        {{"ReplaceAllText", "QStringReplace",
          "text::ReplaceAllText: the 10,000 matches of \"needle\" in a 100,000-line text replaced", replace},
         {"ReplaceAllInTab", "QStringReplace",
          "Replace All of the find panel on a SQL tab's editor holding the text (one undo step)", replace, 1.5},
         {"FindAll", "GlobalMatch", "text::DoFindRegEx: the 10,000 matches of \"needle\" in the text",
          "one QRegularExpression global match over the text, matches counted"},
         {"Format20000", "Format2000x10", "the formatter on one 20,000-line script",
          "the formatter on a 2,000-line script ten times (the same lines: 1.0 is linear)"},
         {"Format5000", "Highlight5000", "the formatter on a 5,000-line script",
          "the editor's highlighter colouring the same script in a SQL editor"}});
}
