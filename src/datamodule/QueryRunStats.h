#pragma once

#include <QString>

// Run-time statistics of the statement run last: while the same statement text runs again and
// again, its shortest and longest run time are kept and shown after the run time; any other
// statement starts them afresh. Statements are told apart by the lookup3 hash of their UTF-16LE
// text.
class TQueryRunStats {
public:
    // The suffix for a run of `statement` that took `elapsedMs`: empty for a statement other than
    // the one before (which now becomes the kept one), else " (Min: <t>, Max: <t>)"
    // with the updated times.
    QString Suffix(const QString& statement, qint64 elapsedMs);

    quint32 QueryTextHash() const { return FQueryTextHash; }
    qint64 QueryRTMin() const { return FQueryRTMin; }
    qint64 QueryRTMax() const { return FQueryRTMax; }

private:
    bool m_hasStatement = false;
    quint32 FQueryTextHash = 0;
    qint64 FQueryRTMin = 0;
    qint64 FQueryRTMax = 0;
};
