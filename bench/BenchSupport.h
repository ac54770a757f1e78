#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Runs the registered benchmarks and prints, after Google Benchmark's own table, the ratio of
// each (subject, reference) pair's real time: "ratio <subject> / <reference> = x".
int runBenchmarksWithRatios(int argc, char** argv,
                            const std::vector<std::pair<std::string, std::string>>& pairs);

// Prints a ratio measured in alternating rounds (subject, reference, subject, ...): each side's
// median and range in ms, the ratio of the medians, the range of the rounds' own ratios, and the
// target when one is given (> 0).
void printAlternatingRatio(const char* what, const std::vector<double>& subject,
                           const std::vector<double>& reference, double target = 0);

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
