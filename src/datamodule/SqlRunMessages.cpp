/*
 * Builds the user-visible texts of a SQL tab's run from counts and millisecond times.
 * FormatRunTime feeds RowsAffectedText and GridRunTimeText, and FormatProgressTime feeds
 * ProgressText. Each time formatter first clamps a negative time to zero.
 */
#include "SqlRunMessages.h"

#include <QLocale>

namespace {
// Pads with leading zeros to at least two places, so 5 gives "05" and 123 stays "123".
QString twoDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}
} // namespace

int ResultsTabIndex(int resultSets, bool runFailed)
{
    // Example: two result sets with a failed statement give 1, so the Messages tab shows the
    // error.
    return resultSets == 0 || runFailed ? 1 : 0;
}

QString FormatRunTime(qint64 ms)
{
    ms = std::max<qint64>(ms, 0);
    // Example: 999 ms gives "999 ms", and 1999 ms gives "1.9 s" because 1999 / 100 % 10 is 9.
    if (ms < 1000)
        return QStringLiteral("%1 ms").arg(ms);
    // Tenths are cut, not rounded, so a time never reads as the next unit up ("60.0 s").
    if (ms < 60000)
        return QStringLiteral("%1.%2 s").arg(ms / 1000).arg(ms / 100 % 10);
    // Example: 3725000 ms is 3725 s, which is at least 3600, so it reads "1 h 02 min 05 s" (3725 /
    // 60 % 60 = 2 and 3725 % 60 = 5).
    const qint64 seconds = ms / 1000;
    if (seconds < 3600)
        return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(twoDigits(seconds % 60));
    return QStringLiteral("%1 h %2 min %3 s")
        .arg(seconds / 3600)
        .arg(twoDigits(seconds / 60 % 60), twoDigits(seconds % 60));
}

QString FormatProgressTime(qint64 ms)
{
    ms = std::max<qint64>(ms, 0);
    // Minutes wrap at 60 and hours are dropped, so 3725000 ms reads "02:05".
    return twoDigits(ms / 60000 % 60) + QLatin1Char(':') + twoDigits(ms / 1000 % 60);
}

// A negative count is shown as 0.
QString RowsAffectedText(qint64 rows, qint64 ms)
{
    // A driver that cannot tell the count (DDL, for instance) reports -1: nothing was counted.
    return QStringLiteral("%1 rows affected. Query runtime: %2.\r\n")
        .arg(QString::number(std::max<qint64>(rows, 0)), FormatRunTime(ms));
}

QString GridRunTimeText(qint64 ms, const QString& statsSuffix)
{
    return QStringLiteral("Query runtime: %1.").arg(FormatRunTime(ms)) + statsSuffix;
}

QString RowsSelectedText(qint64 rows, const QString& gridLine)
{
    return QStringLiteral("%1 rows selected. ").arg(rows) + gridLine + QStringLiteral("\r\n");
}

QString DatasetLimitText()
{
    return QStringLiteral("The limit of %1 returned datasets has been exceeded").arg(kMaxResultSets);
}

QString StatementErrorText(const QString& error, const QString& sql)
{
    return error + QStringLiteral("\r\nSQL:\r\n") + sql + QStringLiteral("\r\n");
}

QString ProgressText(bool interrupting, qint64 ms)
{
    return (interrupting ? QStringLiteral("Interrupting query: %1 sec.")
                         : QStringLiteral("Executing query: %1 sec."))
        .arg(FormatProgressTime(ms));
}

namespace {
QString GroupedCount(qint64 n)
{
    // The C locale is chosen so the output does not depend on the user's locale. Clearing the
    // number options turns on its group separator, so 350000 prints as "350,000".
    QLocale c = QLocale::c();
    c.setNumberOptions({});
    return c.toString(n);
}
} // namespace

QString FetchingText(qint64 rows)
{
    return QStringLiteral("Fetching\u2026 %1 rows").arg(GroupedCount(rows));
}

QString FetchStoppedText(qint64 rows)
{
    return QStringLiteral("Fetch stopped after %1 rows").arg(GroupedCount(rows));
}

QString WholeResultHintText()
{
    return QStringLiteral("Available when all rows are fetched");
}

QString PartialResultMarkText()
{
    return QStringLiteral(" (partial result)");
}

QString DeleteAllQuestion(const QString& table)
{
    return QStringLiteral("Are you sure you want to delete ALL records from %1 table?").arg(table);
}

QString DeleteAllCheckText()
{
    return QStringLiteral("Don't show for this tab again");
}

QString ConnectionTimeoutText()
{
    return QStringLiteral("Connection timeout");
}

QString QueryAbortedText()
{
    return QStringLiteral("Query execution aborted");
}
