#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// One ratio a benchmark reports: the names under which the two sides' round times are kept, what
// each side does (printed with the figures, so that the output says what was compared), and the
// goal (none when 0).
struct Ratio {
    std::string subject;
    std::string reference;
    std::string subjectDoes;
    std::string referenceDoes;
    double goal = 0;
    // Compare the sides' CPU time of this process instead of their real time.
    bool cpuTime = false;
};

// Times (ms) of the rounds of a benchmark, by name, and the figures its summary prints. The two
// sides of a ratio run in alternating rounds (subject, reference, subject, ...), so a slow phase of
// the shared machine hits both alike; a ratio is the median of the rounds' own ratios, and its
// spread is their range.
class RoundTimes {
public:
    // One side of an alternation: does its work once and returns the time (ms) to keep, so that
    // preparation before or after the timed part stays out of it.
    using Side = std::pair<std::string, std::function<double()>>;

    void record(const std::string& name, double ms) { m_ms[name].push_back(ms); }
    bool empty(const std::string& name) const;
    const std::vector<double>& times(const std::string& name) const;
    // The best (lowest) time of `name`; 0 without one.
    double best(const std::string& name) const;
    double median(const std::string& name) const;
    // The median over the rounds of a / b, each round's two runs taken one right after the other.
    double medianRatio(const std::string& a, const std::string& b) const;
    // The lowest and highest of the rounds' ratios a / b.
    std::pair<double, double> ratioSpread(const std::string& a, const std::string& b) const;

    // Runs `rounds` rounds of `sides`, each side once per round, in the given order in even rounds
    // and in the reverse order in odd ones, and records each side's time under its name.
    void alternate(int rounds, const std::vector<Side>& sides);

    // Prints what the two sides do, each side's median and range, and the ratio's median and
    // spread with its goal:
    //   <subject>: <what it does>
    //       median 123.4 ms (120.0 .. 130.2)
    //   <reference>: <what it does>
    //       median 100.1 ms (98.0 .. 104.5)
    //   ratio <subject> / <reference>: median 1.23, spread 1.15 .. 1.31 (5 rounds)  goal <= 1.5
    void print(const Ratio& ratio) const;

    // The time `f` takes, in ms.
    static double timeMs(const std::function<void()>& f);
    // CPU time of this process (the client side of a fetch), in ms.
    static double cpuMs();

private:
    std::map<std::string, std::vector<double>> m_ms;
};

// The number of rounds: the argument --rounds=N when given (it is taken out of argv), else
// `fallback`.
int benchRounds(int& argc, char** argv, int fallback);

// Prints the message to standard error and ends the benchmark with exit code 1: a benchmark whose
// input or reference cannot be had reports no figure.
[[noreturn]] void benchFail(const char* format, ...) __attribute__((format(printf, 1, 2)));
