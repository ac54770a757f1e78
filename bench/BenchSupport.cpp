#include "BenchSupport.h"

#include <malloc.h>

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
