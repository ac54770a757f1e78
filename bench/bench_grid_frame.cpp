// The result frame's cost must not depend on the number of rows: rebuilding the grid and painting
// a viewport 1000 wide and 40 rows high, and scrolling page by page, for a 1,000,000-row result
// compared with a 1,000-row result of the same columns. Then, a result of 300 columns x 100,000
// rows scrolled horizontally step by step from its first column to its last through the event
// loop: the longest and the median time the UI thread spends on one step (goal: none over 16 ms).
#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScrollBar>

#include <cstdio>
#include <algorithm>
#include <map>
#include <vector>
#include <string>

#include "BenchSupport.h"
#include "controls/TQoGrid.h"
#include "grid/TfraGridFrame.h"

namespace {

// Every row-count comparison uses this one viewport size, so the 1,000-row and 1,000,000-row sides
// paint the same area and differ only in the rows behind it.
constexpr int kViewportWidth = 1000;
constexpr int kViewportRows = 40;

// Builds a twelve-column result mixing integer, text, decimal, float, date, memo, blob, boolean
// and large-integer fields. Every value comes from the row index, so each call with the same count
// gives the same table. Cells are appended in field order between beginRow and endRow, and
// finishAppend closes the table once all rows are in.
db::MemTablePtr makeResult(int rows)
{
    using db::FieldDef;
    using db::FieldType;
    db::FieldDefs f;
    f << FieldDef{"Id", FieldType::Integer} << FieldDef{"Name", FieldType::WideString, 40}
      << FieldDef{"Price", FieldType::FMTBcd, 2, 10, 2} << FieldDef{"Amount", FieldType::Float}
      << FieldDef{"Day", FieldType::Date} << FieldDef{"Note", FieldType::WideMemo, FieldDef::kUnlimited}
      << FieldDef{"Data", FieldType::Blob} << FieldDef{"Flag", FieldType::Boolean}
      << FieldDef{"Code", FieldType::WideString, 10} << FieldDef{"Qty", FieldType::Largeint}
      << FieldDef{"City", FieldType::WideString, 30} << FieldDef{"Ratio", FieldType::Float};
    auto t = std::make_shared<db::MemTable>(f);
    char buf[64];
    for (int r = 0; r < rows; ++r) {
        t->beginRow();
        t->addInt(r + 1);
        // snprintf returns the length it wrote, which is handed to addText. The names repeat every
        // 10007 rows: for r = 2000, 2000 * 7 % 10007 = 3993 gives "customer 3993".
        int n = std::snprintf(buf, sizeof buf, "customer %d", r * 7 % 10007);
        t->addText(buf, n);
        // Decimal text for the FMTBcd column: r = 1234 gives "234.34".
        n = std::snprintf(buf, sizeof buf, "%d.%02d", r % 1000, r % 100);
        t->addText(buf, n);
        t->addDouble(r * 0.25);
        t->addDate(QDate(2020, 1, 1).addDays(r % 2000));
        // Every fifth row leaves Note null, so both null cells and two-line memo text get painted.
        if (r % 5 == 0)
            t->addNull();
        else {
            n = std::snprintf(buf, sizeof buf, "a note about row %d\r\nsecond line", r);
            t->addText(buf, n);
        }
        t->addBytes("\x01\x02\x03", 3);
        t->addBool(r % 2);
        n = std::snprintf(buf, sizeof buf, "C%06d", r);
        t->addText(buf, n);
        t->addInt(qint64(r) * 1000);
        t->addText("Springfield", 11);
        t->addDouble(1.0 / (r + 1));
        t->endRow();
    }
    t->finishAppend();
    return t;
}

// Keeps one table per row count for the life of the process, built on first request, so repeated
// benchmark runs and both sides of a ratio reuse it. The returned reference stays valid because
// std::map does not move its elements when others are inserted.
const db::MemTablePtr& result(int rows)
{
    static std::map<int, db::MemTablePtr> cache;
    auto& t = cache[rows];
    if (!t)
        t = makeResult(rows);
    return t;
}

// A shown frame whose grid viewport is kViewportWidth wide and kViewportRows rows high.
struct ShownFrame {
    TfraGridFrame frame;
    // The frame is shown once first so that the grid has a real viewport to measure. It is then
    // resized so that the viewport, rather than the frame, gets the wanted size.
    explicit ShownFrame(int rows)
    {
        frame.resize(kViewportWidth + 100, 600);
        (void)frame.ShowDataset(result(rows));
        frame.show();
        QApplication::processEvents();
        QWidget* vp = frame.ResultGrid()->viewport();
        // For example, a RowHeight of 20 px gives a wanted viewport of 1000 x 800.
        const QSize want(kViewportWidth, kViewportRows * frame.ResultGrid()->RowHeight());
        // The viewport's size depends on headers, scroll bars and borders, so the frame is grown
        // or shrunk by the viewport's shortfall. The second processEvents applies that layout
        // before the check.
        frame.resize(frame.size() + want - vp->size());
        QApplication::processEvents();
        // A mismatch only prints a warning, and the benchmark still runs at whatever size
        // resulted.
        if (vp->size() != want)
            std::fprintf(stderr, "viewport %dx%d, wanted %dx%d\n", vp->width(), vp->height(),
                         want.width(), want.height());
    }
};

// Each iteration rebuilds the grid and renders the viewport into a pixmap of the same size. This
// makes the paint happen inside the timed loop instead of being queued to the event loop.
void updateGridAndRepaint(benchmark::State& state, int rows)
{
    ShownFrame s(rows);
    QPixmap target(s.frame.ResultGrid()->viewport()->size());
    for (auto _ : state) {
        s.frame.UpdateGrid();
        s.frame.ResultGrid()->viewport()->render(&target);
    }
    state.counters["rows"] = rows;
}

// Each iteration pages down once and renders the viewport offscreen.
void scrollPageByPage(benchmark::State& state, int rows)
{
    ShownFrame s(rows);
    TQoGrid* g = s.frame.ResultGrid();
    QPixmap target(g->viewport()->size());
    QScrollBar* bar = g->verticalScrollBar();
    for (auto _ : state) {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        // When the last page is reached, the next iteration starts from the top again, so every
        // iteration scrolls. The small result reaches its end far sooner, so it pays for this jump
        // back more often.
        if (bar->value() == bar->maximum())
            bar->setValue(0);
        g->viewport()->render(&target);
    }
    state.counters["rows"] = rows;
}

// Column kinds cycle with c % 3 through integer, 20-character text and float, so 300 columns give
// 100 of each.
db::MemTablePtr wideResult(int columns, int rows)
{
    db::FieldDefs f;
    for (int c = 0; c < columns; ++c) {
        const QString name = QStringLiteral("col_%1").arg(c);
        switch (c % 3) {
        case 0: f << db::FieldDef{name, db::FieldType::Integer}; break;
        case 1: f << db::FieldDef{name, db::FieldType::WideString, 20}; break;
        default: f << db::FieldDef{name, db::FieldType::Float}; break;
        }
    }
    auto t = std::make_shared<db::MemTable>(f);
    char buf[32];
    for (int r = 0; r < rows; ++r) {
        t->beginRow();
        for (int c = 0; c < columns; ++c) {
            switch (c % 3) {
            case 0: t->addInt(r * 31 + c); break;
            case 1: {
                // For example, r = 1000 and c = 4 give "v23_4", because 1000 % 977 = 23.
                const int n = std::snprintf(buf, sizeof buf, "v%d_%d", r % 977, c);
                t->addText(buf, n);
                break;
            }
            default: t->addDouble(r * 0.5 + c); break;
            }
        }
        t->endRow();
    }
    t->finishAppend();
    return t;
}

// Scrolls the shown wide result from its first column to its last, one scroll-bar step (as a
// wheel or arrow click) at a time, each step painted through the event loop.
void horizontalScrollFrames(int rounds)
{
    TfraGridFrame frame;
    frame.resize(1280, 800);
    (void)frame.ShowDataset(wideResult(300, 100000));
    frame.show();
    QApplication::processEvents();
    TQoGrid* g = frame.ResultGrid();
    // Moves the view to the cell (0, 50000) before timing, so the steps do not start from the
    // first cell.
    g->ScrollToCell(0, 50000);
    QApplication::processEvents();
    QScrollBar* bar = g->horizontalScrollBar();
    std::vector<double> steps;
    for (int round = 0; round < rounds; ++round) {
        // Each round starts again at the first column, and the repaint for that jump is flushed
        // before any step is timed.
        bar->setValue(0);
        QApplication::processEvents();
        while (bar->value() < bar->maximum()) {
            QElapsedTimer t;
            t.start();
            // One step, then processEvents to run its paint. Each sample is therefore the UI
            // thread's time for one step including its repaint. The loop ends once the value
            // reaches the maximum.
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            QApplication::processEvents();
            steps.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    // After sorting, the longest step is the last element, the 99th percentile is at index
    // size*99/100 and the median is at size/2. For 500 steps these are indices 495 and 250.
    std::sort(steps.begin(), steps.end());
    std::printf("\nHorizontal scrolling of a 300-column x 100,000-row result (viewport %dx%d, %zu steps of "
                "%d px): longest step %.2f ms, 99th percentile %.2f ms, median %.2f ms (goal: longest <= 16 ms)\n",
                g->viewport()->width(), g->viewport()->height(), steps.size(), bar->singleStep(), steps.back(),
                steps[steps.size() * 99 / 100], steps[steps.size() / 2]);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Two benchmarks are registered per row count. Their 1K/1M suffixes form the names that the
    // ratio pairs below refer to, and each runs for at least 0.5 s.
    for (const int rows : {1000, 1000000}) {
        const std::string n = rows == 1000 ? "1K" : "1M";
        benchmark::RegisterBenchmark(("BM_UpdateGridRepaint_" + n).c_str(), updateGridAndRepaint, rows)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
        benchmark::RegisterBenchmark(("BM_ScrollPage_" + n).c_str(), scrollPageByPage, rows)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
    }
    // Each pair names the 1M benchmark as the subject and the 1K one as its reference, each with a
    // description of what it measures.
    const int status = runBenchmarksWithRatios(
        argc, argv,
        {{"BM_UpdateGridRepaint_1M", "BM_UpdateGridRepaint_1K",
          "the result frame of 1,000,000 rows: UpdateGrid and a repaint of its 1000 x 40-row viewport",
          "the same on a result of 1,000 rows with the same columns (1.0: the cost does not grow with rows)"},
         {"BM_ScrollPage_1M", "BM_ScrollPage_1K",
          "one page down in the 1,000,000-row result's grid and a repaint of the viewport",
          "the same in the 1,000-row result (1.0: the cost does not grow with rows)"}});
    // Runs after the registered benchmarks, and its output does not change the returned status.
    horizontalScrollFrames(2);
    return status;
}
