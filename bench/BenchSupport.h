#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "RoundTimes.h"

// Runs the registered benchmarks of `ratios` in alternating rounds: each round runs every one of
// them once (with its registered iteration count), in the order of first appearance in even
// rounds and in the reverse order in odd ones. Then prints each ratio (RoundTimes::print) and
// runs the benchmarks no ratio names once, with Google Benchmark's own table. A name is a
// benchmark's function name with its arguments ("BM_Fetch", "TypeAtEnd/1000"). The number of
// rounds is --rounds=N, else `rounds`. Returns 1 when a benchmark of a ratio failed.
int runBenchmarksWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios, int rounds = 5);

// Bytes the process heap holds now (malloc'd and mmapped).
size_t heapInUse();

// Samples heapInUse() on a background thread while alive; peak() is the highest value seen.
class HeapPeakSampler {
public:
    HeapPeakSampler();
    ~HeapPeakSampler();
    size_t peak() const { return m_peak.load(); }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<size_t> m_peak{0};
    std::thread m_thread;
};
