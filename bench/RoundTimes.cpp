#include "RoundTimes.h"

#include <algorithm>
#include <ctime>

const std::vector<double>& RoundTimes::times(const std::string& name) const
{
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

double RoundTimes::medianRatio(const std::string& a, const std::string& b) const
{
    const std::vector<double>& x = times(a);
    const std::vector<double>& y = times(b);
    std::vector<double> r;
    for (size_t i = 0; i < std::min(x.size(), y.size()); ++i)
        if (y[i] > 0)
            r.push_back(x[i] / y[i]);
    if (r.empty())
        return 0;
    std::sort(r.begin(), r.end());
    return r.size() % 2 ? r[r.size() / 2] : (r[r.size() / 2 - 1] + r[r.size() / 2]) / 2;
}

double RoundTimes::cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}
