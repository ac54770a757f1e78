/*
 * Runs Google Benchmark programs in rounds for ratio reports, and measures the heap.
 * runBenchmarksWithRatios picks the benchmarks the ratios name and runs each one alone per round
 * through a RoundReporter that keeps its times. It records those times into a RoundTimes, prints
 * the ratios, then runs the remaining benchmarks with the console table. HeapPeakSampler polls
 * heapInUse from its own thread until it is destroyed.
 */
#include "BenchSupport.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <regex>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Keeps the times of the runs and prints nothing: the rounds' figures are printed at the end.
class RoundReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration)
                continue;
            Kept k;
            k.name = r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
            k.error = r.error_occurred ? r.error_message : std::string();
            // GetTimeUnitMultiplier gives units per second, so a microsecond run of 250 becomes
            // 250 × 1e3 / 1e6 = 0.25 ms.
            const double toMs = 1e3 / benchmark::GetTimeUnitMultiplier(r.time_unit);
            k.realMs = r.GetAdjustedRealTime() * toMs;
            k.cpuMs = r.GetAdjustedCPUTime() * toMs;
            kept.push_back(k);
        }
    }
    struct Kept {
        std::string name, error;
        double realMs = 0, cpuMs = 0;
    };
    std::vector<Kept> kept;
};

// Escapes regular-expression characters so that a name matches literally: "a.b" becomes "a\.b".
std::string exactly(const std::string& name)
{
    std::string escaped;
    for (char c : name) {
        if (std::strchr(".[]()*+?{}|^$\\", c))
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

} // namespace

int runBenchmarksWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios, int rounds)
{
    rounds = benchRounds(argc, argv, rounds);
    benchmark::Initialize(&argc, argv);
    const std::string filter = benchmark::GetBenchmarkFilter();
    // An empty filter, "." or "all" selects everything; otherwise a ratio is kept only when both
    // of its names match. Each name is run once, even when several ratios share it.
    const bool filtered = !filter.empty() && filter != "." && filter != "all";
    std::vector<std::string> names;
    std::vector<Ratio> shown;
    for (const Ratio& r : ratios) {
        if (filtered && !(std::regex_search(r.subject, std::regex(filter)) &&
                          std::regex_search(r.reference, std::regex(filter))))
            continue;
        shown.push_back(r);
        for (const std::string& n : {r.subject, r.reference})
            if (std::find(names.begin(), names.end(), n) == names.end())
                names.push_back(n);
    }

    RoundTimes times;
    int failures = 0;
    std::printf("%d rounds, sides alternating\n", rounds);
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < names.size(); ++i) {
            // Even rounds go in first-appearance order and odd ones in reverse: with A, B, C,
            // round 1 runs C, B, A.
            const std::string& name = names[round % 2 ? names.size() - 1 - i : i];
            RoundReporter reporter;
            // The anchored filter takes this name and deeper argument lists but not longer
            // numbers: "^TypeAtEnd/1000(/|$)" skips "TypeAtEnd/10000", and the exact compare below
            // drops the deeper ones.
            benchmark::RunSpecifiedBenchmarks(&reporter, "^" + exactly(name) + "(/|$)");
            bool found = false;
            for (const RoundReporter::Kept& k : reporter.kept) {
                if (k.name != name)
                    continue;
                found = true;
                if (!k.error.empty()) {
                    std::fprintf(stderr, "%s failed: %s\n", name.c_str(), k.error.c_str());
                    ++failures;
                    continue;
                }
                times.record(name, k.realMs);
                times.record(name + ".cpu", k.cpuMs);
            }
            // A name that matched no run counts as a failure, just as a run that reported an error
            // does.
            if (!found) {
                std::fprintf(stderr, "%s: no such benchmark ran\n", name.c_str());
                ++failures;
            }
        }
        std::printf("round %d of %d done\n", round + 1, rounds);
        std::fflush(stdout);
    }
    std::printf("\n");
    for (const Ratio& r : shown)
        times.print(r);

    // The benchmarks no ratio names, once, with the library's own table.
    if (!filtered) {
        // A leading '-' makes the library's filter exclude the listed names; with no names, the
        // empty spec runs every benchmark.
        std::string others = "-^(";
        for (size_t i = 0; i < names.size(); ++i)
            others += (i ? "|" : "") + exactly(names[i]);
        others += ")(/|$)";
        benchmark::ConsoleReporter console;
        // When the ratios name every benchmark, the library says on standard error that the
        // filter matched none: that is expected, and kept out of the output.
        std::fflush(stderr);
        // Standard error is flushed, pointed at /dev/null for the run, and then restored; if dup
        // or open fails, it stays as it was.
        const int savedErr = dup(2);
        const int devNull = open("/dev/null", O_WRONLY);
        if (savedErr >= 0 && devNull >= 0)
            dup2(devNull, 2);
        benchmark::RunSpecifiedBenchmarks(&console, names.empty() ? std::string() : others);
        std::fflush(stderr);
        if (savedErr >= 0 && devNull >= 0)
            dup2(savedErr, 2);
        if (devNull >= 0)
            close(devNull);
        if (savedErr >= 0)
            close(savedErr);
    }
    benchmark::Shutdown();
    return failures ? 1 : 0;
}

size_t heapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    // Bytes in use from malloc's arenas plus the bytes held in mmapped blocks.
    return mi.uordblks + mi.hblkhd;
}

HeapPeakSampler::HeapPeakSampler()
{
    m_peak = heapInUse();
    // Samples every 500 microseconds, so a rise and fall between two samples is not seen; after
    // construction, only this thread writes m_peak.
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
    // Setting m_stop ends the loop, and the join waits for it before the members are destroyed.
    m_thread.join();
}
