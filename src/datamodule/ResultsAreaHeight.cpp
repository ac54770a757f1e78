#include "ResultsAreaHeight.h"

#include <algorithm>

int ResultsAreaHeight(int kept, int resultSets, const ResultsAreaMetrics& m)
{
    const int sets = std::max(resultSets, 1); // the messages alone want as much room as one set
    const int wanted = m.tabBarHeight + sets * (m.frameChrome + kMinResultRows * m.rowHeight);
    const int limit = std::max(0, m.tabHeight * 2 / 3);
    return std::max(kept, std::min(wanted, limit));
}
