// The result frame's cost must not depend on the number of rows: rebuilding the grid and painting
// a viewport 1000 wide and 40 rows high, and scrolling page by page, for a 1,000,000-row result
// compared with a 1,000-row result of the same columns.
#include <QApplication>
#include <QDate>
#include <QPixmap>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <vector>

#include "BenchSupport.h"
#include "controls/TQoGrid.h"
#include "grid/TfraGridFrame.h"

namespace {

constexpr int kViewportWidth = 1000;
constexpr int kViewportRows = 40;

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
        int n = std::snprintf(buf, sizeof buf, "customer %d", r * 7 % 10007);
        t->addText(buf, n);
        n = std::snprintf(buf, sizeof buf, "%d.%02d", r % 1000, r % 100);
        t->addText(buf, n);
        t->addDouble(r * 0.25);
        t->addDate(QDate(2020, 1, 1).addDays(r % 2000));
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
    explicit ShownFrame(int rows)
    {
        frame.resize(kViewportWidth + 100, 600);
        (void)frame.ShowDataset(result(rows));
        frame.show();
        QApplication::processEvents();
        QWidget* vp = frame.ResultGrid()->viewport();
        const QSize want(kViewportWidth, kViewportRows * frame.ResultGrid()->RowHeight());
        frame.resize(frame.size() + want - vp->size());
        QApplication::processEvents();
        if (vp->size() != want)
            std::fprintf(stderr, "viewport %dx%d, wanted %dx%d\n", vp->width(), vp->height(),
                         want.width(), want.height());
    }
};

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

void scrollPageByPage(benchmark::State& state, int rows)
{
    ShownFrame s(rows);
    TQoGrid* g = s.frame.ResultGrid();
    QPixmap target(g->viewport()->size());
    QScrollBar* bar = g->verticalScrollBar();
    for (auto _ : state) {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        if (bar->value() == bar->maximum())
            bar->setValue(0);
        g->viewport()->render(&target);
    }
    state.counters["rows"] = rows;
}

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The same two measurements taken alternately on the 1,000,000-row and the 1,000-row frame and
// timed by this thread's CPU clock, so other load on the machine and its drift over time weigh
// the same on both; the counters are the medians and their ratio.
void interleaved(benchmark::State& state, bool scroll)
{
    ShownFrame big(1000000);
    ShownFrame small(1000);
    QPixmap target(big.frame.ResultGrid()->viewport()->size());
    std::vector<double> tBig, tSmall;
    const auto once = [&](ShownFrame& s) {
        const double t0 = threadCpuMs();
        TQoGrid* g = s.frame.ResultGrid();
        if (scroll) {
            QScrollBar* bar = g->verticalScrollBar();
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            if (bar->value() == bar->maximum())
                bar->setValue(0);
        } else {
            s.frame.UpdateGrid();
        }
        g->viewport()->render(&target);
        return threadCpuMs() - t0;
    };
    for (auto _ : state) {
        tBig.push_back(once(big));
        tSmall.push_back(once(small));
    }
    state.counters["1M_ms"] = median(tBig);
    state.counters["1K_ms"] = median(tSmall);
    state.counters["ratio"] = median(tSmall) > 0 ? median(tBig) / median(tSmall) : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("BM_UpdateGridRepaint_1K", updateGridAndRepaint, 1000)
        ->Unit(benchmark::kMillisecond)->MinTime(2.0);
    benchmark::RegisterBenchmark("BM_UpdateGridRepaint_1M", updateGridAndRepaint, 1000000)
        ->Unit(benchmark::kMillisecond)->MinTime(2.0);
    benchmark::RegisterBenchmark("BM_ScrollPage_1K", scrollPageByPage, 1000)
        ->Unit(benchmark::kMillisecond)->MinTime(2.0);
    benchmark::RegisterBenchmark("BM_ScrollPage_1M", scrollPageByPage, 1000000)
        ->Unit(benchmark::kMillisecond)->MinTime(2.0);
    benchmark::RegisterBenchmark("BM_Interleaved_UpdateGridRepaint", interleaved, false)
        ->Unit(benchmark::kMillisecond)->MinTime(2.0);
    benchmark::RegisterBenchmark("BM_Interleaved_ScrollPage", interleaved, true)
        ->Unit(benchmark::kMillisecond)->MinTime(2.0);
    return runBenchmarksWithRatios(argc, argv,
                                   {{"BM_UpdateGridRepaint_1M", "BM_UpdateGridRepaint_1K"},
                                    {"BM_ScrollPage_1M", "BM_ScrollPage_1K"}});
}
