#include "BenchSupport.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                times[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};
} // namespace

int runBenchmarksWithRatios(int argc, char** argv,
                            const std::vector<std::pair<std::string, std::string>>& pairs)
{
    benchmark::Initialize(&argc, argv);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (const auto& [subject, reference] : pairs) {
        auto s = reporter.times.find(subject), r = reporter.times.find(reference);
        if (s != reporter.times.end() && r != reporter.times.end() && r->second > 0)
            std::printf("ratio %s / %s = %.3f\n", subject.c_str(), reference.c_str(), s->second / r->second);
    }
    benchmark::Shutdown();
    return 0;
}

namespace {
double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    if (v.empty())
        return 0;
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}
} // namespace

void printAlternatingRatio(const char* what, const std::vector<double>& subject,
                           const std::vector<double>& reference, double target)
{
    const double s = medianOf(subject), r = medianOf(reference);
    std::vector<double> ratios;
    for (size_t i = 0; i < subject.size() && i < reference.size(); ++i)
        if (reference[i] > 0)
            ratios.push_back(subject[i] / reference[i]);
    const auto [sMin, sMax] = std::minmax_element(subject.begin(), subject.end());
    const auto [rMin, rMax] = std::minmax_element(reference.begin(), reference.end());
    const auto [qMin, qMax] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("%s\n  subject   median %9.1f ms  (%.1f .. %.1f)\n  reference median %9.1f ms  (%.1f .. %.1f)\n"
                "  ratio of medians %.2f  (rounds %.2f .. %.2f, %zu rounds)",
                what, s, subject.empty() ? 0 : *sMin, subject.empty() ? 0 : *sMax, r,
                reference.empty() ? 0 : *rMin, reference.empty() ? 0 : *rMax, r > 0 ? s / r : 0,
                ratios.empty() ? 0 : *qMin, ratios.empty() ? 0 : *qMax, ratios.size());
    if (target > 0)
        std::printf("  target <= %.1f", target);
    std::printf("\n");
}

size_t heapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

HeapPeakSampler::HeapPeakSampler()
{
    m_peak = heapInUse();
    m_thread = std::thread([this] {
        while (!m_stop) {
            const size_t now = heapInUse();
            if (now > m_peak)
                m_peak = now;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
}

HeapPeakSampler::~HeapPeakSampler()
{
    m_stop = true;
    m_thread.join();
}
