#pragma once

#include <map>
#include <string>
#include <vector>

// Times (ms) of the rounds of a benchmark, by name, and the figures its summary prints.
class RoundTimes {
public:
    void record(const std::string& name, double ms) { m_ms[name].push_back(ms); }
    bool empty(const std::string& name) const;
    // The best (lowest) time of `name`; 0 without one.
    double best(const std::string& name) const;
    // The median over the rounds of a / b, each round's two runs taken one right after the other.
    double medianRatio(const std::string& a, const std::string& b) const;

    // CPU time of this process (the client side of a fetch), in ms.
    static double cpuMs();

private:
    const std::vector<double>& times(const std::string& name) const;

    std::map<std::string, std::vector<double>> m_ms;
};
