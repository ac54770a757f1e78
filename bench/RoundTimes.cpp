/*
 * Keeps benchmark times in a map from name to times in recording order, and derives from them the
 * figures a summary prints: best, median, and the per-round ratios of two names with their median
 * and range. A ratio pairs the i-th time of one name with the i-th of another, so both sides must
 * be recorded once in each round. alternate runs timing callbacks in alternating order and records
 * their results, and print reads everything back. Free helpers take the --rounds= argument and end
 * the program on failure.
 */
#include "RoundTimes.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Sorts a copy, so the caller's order stays. For example, {3,1,2} gives 2, {4,1,3,2} gives 2.5,
// and empty gives 0.
double medianOf(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

const std::vector<double>& RoundTimes::times(const std::string& name) const
{
    // Unknown names get this static empty vector, so the returned reference stays valid and the
    // map gains no entry.
    static const std::vector<double> none;
    const auto it = m_ms.find(name);
    return it == m_ms.end() ? none : it->second;
}

bool RoundTimes::empty(const std::string& name) const
{
    return times(name).empty();
}

double RoundTimes::best(const std::string& name) const
{
    const std::vector<double>& v = times(name);
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

double RoundTimes::median(const std::string& name) const
{
    return medianOf(times(name));
}

namespace {

// Pairs as many rounds as the shorter list has, and drops rounds whose reference time is not
// positive. For example, x={10,12,9} and y={5,0} give {2}.
std::vector<double> roundRatios(const std::vector<double>& x, const std::vector<double>& y)
{
    std::vector<double> r;
    for (size_t i = 0; i < std::min(x.size(), y.size()); ++i)
        if (y[i] > 0)
            r.push_back(x[i] / y[i]);
    return r;
}

} // namespace

double RoundTimes::medianRatio(const std::string& a, const std::string& b) const
{
    return medianOf(roundRatios(times(a), times(b)));
}

std::pair<double, double> RoundTimes::ratioSpread(const std::string& a, const std::string& b) const
{
    const std::vector<double> r = roundRatios(times(a), times(b));
    if (r.empty())
        return {0, 0};
    const auto [lo, hi] = std::minmax_element(r.begin(), r.end());
    return {*lo, *hi};
}

void RoundTimes::alternate(int rounds, const std::vector<Side>& sides)
{
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < sides.size(); ++i) {
            // Odd rounds run the sides backwards: with A, B, C, round 0 runs A B C and round 1
            // runs C B A.
            const Side& side = sides[round % 2 ? sides.size() - 1 - i : i];
            record(side.first, side.second());
        }
    }
}

void RoundTimes::print(const Ratio& ratio) const
{
    auto side = [this](const std::string& name, const std::string& does) {
        const std::vector<double>& v = times(name);
        std::printf("  %s: %s\n", name.c_str(), does.c_str());
        if (v.empty()) {
            std::printf("      no time\n");
            return;
        }
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        std::printf("      median %.1f ms (%.1f .. %.1f)\n", median(name), *lo, *hi);
    };
    // The CPU variant reads the names with ".cpu" that the benchmarks record beside the real
    // times.
    const std::string a = ratio.subject + (ratio.cpuTime ? ".cpu" : "");
    const std::string b = ratio.reference + (ratio.cpuTime ? ".cpu" : "");
    side(a, ratio.subjectDoes);
    side(b, ratio.referenceDoes);
    const auto [lo, hi] = ratioSpread(a, b);
    // The round count printed is the number of usable ratios, which can be fewer than the rounds
    // run.
    std::printf("  ratio %s / %s: median %.2f, spread %.2f .. %.2f (%zu rounds%s)", ratio.subject.c_str(),
                ratio.reference.c_str(), medianRatio(a, b), lo, hi, roundRatios(times(a), times(b)).size(),
                ratio.cpuTime ? ", CPU time" : "");
    if (ratio.goal > 0)
        std::printf("  goal <= %.2g", ratio.goal);
    std::printf("\n\n");
    std::fflush(stdout);
}

double RoundTimes::timeMs(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double RoundTimes::cpuMs()
{
    timespec ts{};
    // Counts CPU time of all threads of the process, so work on driver threads is included.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Takes every --rounds= argument out of argv, closing the gaps; the last one wins. Values below 1
// or non-numbers become 1, e.g. "--rounds=0" gives 1.
int benchRounds(int& argc, char** argv, int fallback)
{
    int rounds = fallback;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return rounds;
}

void benchFail(const char* format, ...)
{
    // Flushes stdout first, so figures already printed appear before the error.
    std::fflush(stdout);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::exit(1);
}
