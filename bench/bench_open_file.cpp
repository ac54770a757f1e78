// Opening a large .sql file in a SQL tab against a small one (cost should be flat in the size):
//  - OpenFirstPaint/50MB and /50KB: the file read and decoded as a tab reads it, set as the tab's
//    text, and the editor's first screen painted (the event loop's turn that shows it).
//  - TypeAtEnd/50MB and /50KB: a letter and a Backspace typed at the end of the loaded text, each
//    shown.
// Then the heap the 50 MB tab holds, and the peak while it loads, against the file's size.
// The files are SQL statements of a few shapes repeated, written to a temporary folder.
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>

#include "BenchSupport.h"
#include "controls/TQoMemo.h"
#include "datamodule/TabFiles.h"
#include "sqlframe/TfraSQLFrame.h"

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A file of about `bytes` bytes of SQL lines; its path.
QString sqlFile(qint64 bytes)
{
    const QString path = folder().filePath(QStringLiteral("script-%1.sql").arg(bytes));
    if (QFile::exists(path))
        return path;
    static const char* const lines[] = {
        "-- report %1: customers and their orders\n",
        "select c.id, c.name, count(o.id) as orders from sales.customers c left join sales.orders o on o.customer_id = c.id\n",
        "where c.city = 'O''Hare %1' and o.placed >= '2024-01-01' /* placed */ and c.id > %1\n",
        "group by c.id, c.name having count(o.id) > 2 order by orders desc;\n",
        "insert into archive.t%1 (a, b, c) values (%1, 'text %1', upper('abc'));\n",
    };
    QByteArray out;
    out.reserve(bytes + 200);
    for (int i = 0; out.size() < bytes; ++i)
        out += QByteArray(lines[i % 5]).replace("%1", QByteArray::number(i));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size())
        benchFail("cannot write %s", qPrintable(path));
    return path;
}

struct Tab {
    Tab()
    {
        frame.resize(1000, 800);
        frame.show();
        memo = frame.findChild<TQoMemo*>(QStringLiteral("MemoCode"));
        if (!memo)
            benchFail("the SQL tab has no editor");
        memo->setFocus();
        QCoreApplication::processEvents();
    }
    void open(const QString& path)
    {
        const TabFileText read = ReadTabFile(path);
        if (!read.error.isEmpty())
            benchFail("%s", qPrintable(read.error));
        frame.LoadText(read.text);
        QCoreApplication::processEvents();
    }
    TfraSQLFrame frame{nullptr, nullptr};
    TQoMemo* memo = nullptr;
};

void OpenFirstPaint(benchmark::State& state, qint64 bytes)
{
    const QString path = sqlFile(bytes);
    Tab tab;
    for (auto _ : state) {
        tab.open(path);
        state.PauseTiming();
        tab.frame.LoadText(QString()); // the next round starts from an empty tab again
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void TypeAtEnd(benchmark::State& state, qint64 bytes)
{
    Tab tab;
    tab.open(sqlFile(bytes));
    tab.memo->moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        QTest::keyClick(tab.memo, Qt::Key_X);
        QCoreApplication::processEvents();
        QTest::keyClick(tab.memo, Qt::Key_Backspace);
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

constexpr qint64 kLarge = 50 * 1000 * 1000;
constexpr qint64 kSmall = 50 * 1000;


// The heap a tab holding the large file keeps, and its peak while loading.
void printMemory()
{
    const QString path = sqlFile(kLarge);
    const double file = double(QFile(path).size());
    Tab tab;
    const size_t before = heapInUse();
    size_t peak = 0;
    {
        HeapPeakSampler sampler;
        tab.open(path);
        peak = sampler.peak();
    }
    const size_t held = heapInUse();
    std::printf("\n  memory of a tab holding the %.0f MB file: %.0f MB held (%.2fx the file), peak while loading "
                "%.0f MB (%.2fx)\n",
                file / 1e6, double(held - before) / 1e6, double(held - before) / file, double(peak - before) / 1e6,
                double(peak - before) / file);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("OpenFirstPaint/50MB", OpenFirstPaint, kLarge)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("OpenFirstPaint/50KB", OpenFirstPaint, kSmall)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("TypeAtEnd/50MB", TypeAtEnd, kLarge)->Unit(benchmark::kMicrosecond)->MinTime(0.3);
    benchmark::RegisterBenchmark("TypeAtEnd/50KB", TypeAtEnd, kSmall)->Unit(benchmark::kMicrosecond)->MinTime(0.3);
    const int status = runBenchmarksWithRatios(
        argc, argv,
        {{"OpenFirstPaint/50MB", "OpenFirstPaint/50KB", "a 50 MB .sql file opened in a SQL tab, first screen painted",
          "the same with a 50 KB file", 1.2},
         {"TypeAtEnd/50MB", "TypeAtEnd/50KB", "a letter and a Backspace typed at the end of the 50 MB file, each shown",
          "the same at the end of the 50 KB file", 1.0, true}});
    printMemory();
    return status;
}
