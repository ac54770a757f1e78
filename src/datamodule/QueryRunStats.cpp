/*
 * Keeps the shortest and longest run time while the same statement text runs again in a row,
 * telling texts apart by their lookup3 hash only.
 */
#include "QueryRunStats.h"

#include <algorithm>

#include "SqlRunMessages.h"
#include "text/Lookup3.h"

QString TQueryRunStats::Suffix(const QString& statement, qint64 elapsedMs)
{
    const quint32 h = text::hashTextUtf16(statement, 0);
    // The first statement, or one whose hash differs from the kept one, resets both times to this
    // run and gets no suffix.
    if (!m_hasStatement || h != FQueryTextHash) {
        m_hasStatement = true;
        FQueryTextHash = h;
        FQueryRTMin = elapsedMs;
        FQueryRTMax = elapsedMs;
        return {};
    }
    FQueryRTMin = std::min(FQueryRTMin, elapsedMs);
    FQueryRTMax = std::max(FQueryRTMax, elapsedMs);
    return QStringLiteral(" (Min: %1, Max: %2)")
        .arg(FormatRunTime(FQueryRTMin), FormatRunTime(FQueryRTMax));
}
