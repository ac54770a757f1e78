// The history of runs: kept newest first within its limit, secrets scrubbed, filtered, and a
// damaged store or a full disk never stands in a run's way.
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

#include "TestEnv.h"
#include "datamodule/RunHistory.h"

namespace {

// Builds one run with fixed fields besides the three given, so any run read back can be compared
// field by field with what went in.
HistoryEntry entry(const QString& statement, const QString& connection = "PostgreSQL > Sales > shop",
                   HistoryEntry::Outcome outcome = HistoryEntry::Outcome::Ok, const QString& error = {})
{
    HistoryEntry e;
    // A fixed UTC time with milliseconds lets the round trip through the store be checked exactly,
    // down to the millisecond.
    e.started = QDateTime(QDate(2026, 12, 14), QTime(10, 11, 12, 345), Qt::UTC);
    e.durationMs = 42;
    e.connection = connection;
    e.statement = statement;
    e.rows = 7;
    e.outcome = outcome;
    e.error = error;
    return e;
}

// Reduces runs to their statements in the order given, so a whole load can be compared against one
// expected list.
QStringList statements(const QList<HistoryEntry>& entries)
{
    QStringList out;
    for (const HistoryEntry& e : entries)
        out << e.statement;
    return out;
}

// Nine runs into a store limited to five: only the five last recorded remain, newest first, and
// the failed run keeps its connection, outcome, error, time, duration and row count.
TEST(RunHistory, KeepsTheNewestRunsWithEveryFieldUpToItsLimit)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(RunHistory::fileName());
    {
        RunHistory h(file, 5);
        for (int i = 1; i <= 8; ++i)
            h.record(entry(QString("select %1").arg(i)));
        h.record(entry("select nope", "SQLite > Demo > MAIN", HistoryEntry::Outcome::Error, "[SQLite] no such column"));
        const QList<HistoryEntry> runs = h.load().value();
        // Of the nine runs recorded, the four oldest ("select 1" to "select 4") fall past the
        // limit of five.
        EXPECT_EQ(statements(runs), (QStringList{"select nope", "select 8", "select 7", "select 6", "select 5"}));
        const HistoryEntry& failed = runs[0];
        EXPECT_EQ(failed.connection, "SQLite > Demo > MAIN");
        EXPECT_EQ(failed.outcome, HistoryEntry::Outcome::Error);
        EXPECT_EQ(failed.error, "[SQLite] no such column");
        // Every entry() carries the same start time, so any entry's time serves as the expected
        // value.
        EXPECT_EQ(failed.started, entry("x").started);
        EXPECT_EQ(failed.durationMs, 42);
        EXPECT_EQ(failed.rows, 7);
    }
    // What was written outlives the object.
    RunHistory again(file, 5);
    again.record(entry("select 9"));
    EXPECT_EQ(again.load().value().size(), 5);
    EXPECT_EQ(again.load().value().first().statement, "select 9");
}

TEST(RunHistory, SecretsAreScrubbedBeforeTheyAreStored)
{
    // Each pair is a statement and its expected scrubbed form: quoted, double-quoted,
    // doubled-quote and unquoted password values all become '***', while a statement that only
    // names a password column is left as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"CREATE USER bob PASSWORD 'hunter2'", "CREATE USER bob PASSWORD '***'"},
        {"ALTER ROLE bob WITH ENCRYPTED PASSWORD 'it''s secret' VALID UNTIL 'infinity'",
         "ALTER ROLE bob WITH ENCRYPTED PASSWORD '***' VALID UNTIL 'infinity'"},
        {"CREATE USER 'bob'@'%' IDENTIFIED BY 'hunter2'", "CREATE USER 'bob'@'%' IDENTIFIED BY '***'"},
        {"ALTER USER bob IDENTIFIED WITH mysql_native_password BY \"pw\"",
         "ALTER USER bob IDENTIFIED WITH mysql_native_password BY '***'"},
        {"SET PASSWORD FOR bob = PASSWORD('pw')", "SET PASSWORD FOR bob = PASSWORD('***')"},
        {"create user scott identified by tiger;", "create user scott identified by '***';"},
        {"SELECT password FROM users WHERE name = 'x'", "SELECT password FROM users WHERE name = 'x'"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(RunHistory::scrub(in), out) << in;

    // Scrubbing also happens on record, so the secret is absent both from what load returns and
    // from the file's raw bytes.
    QTemporaryDir dir;
    RunHistory h(dir.filePath(RunHistory::fileName()), 10);
    h.record(entry("CREATE USER bob PASSWORD 'hunter2'"));
    EXPECT_EQ(h.load().value().first().statement, "CREATE USER bob PASSWORD '***'");
    EXPECT_FALSE(readFile(dir.filePath(RunHistory::fileName())).contains("hunter2"));
}

TEST(RunHistory, FiltersByTextExpressionAndConnection)
{
    const QList<HistoryEntry> runs{
        entry("SELECT * FROM customers"),
        entry("update orders set x = 1", "MySQL > Shop > shop"),
        entry("select nope", "SQLite > Demo > MAIN", HistoryEntry::Outcome::Error, "no such column: nope"),
        entry("SELECT count(*) FROM Orders"),
    };
    // A filter and the positions in runs it must keep, in their original order.
    struct Case {
        HistoryFilter filter;
        QList<int> expected;
    };
    // A filter's fields, as these cases use them: the text, whether it is a regular expression,
    // whether matching is case-sensitive, and a connection matched without regard to case. The
    // text is searched in the statement, the error and the connection, so "shop" finds the three
    // runs whose connection holds it and "such column" finds the failed run by its error.
    const Case cases[] = {
        {{"", false, false, ""}, {0, 1, 2, 3}},
        {{"orders", false, false, ""}, {1, 3}},
        {{"Orders", false, true, ""}, {3}},
        {{"^select", true, false, ""}, {0, 2, 3}},
        {{"^select", true, true, ""}, {2}},
        {{"such column", false, false, ""}, {2}},
        {{"shop", false, false, ""}, {0, 1, 3}},
        {{"", false, false, "postgresql > sales > SHOP"}, {0, 3}},
        {{"count", false, false, "PostgreSQL > Sales > shop"}, {3}},
        // A match is one of a run's texts, never the end of one and the start of the next.
        {{"customers\\s+PostgreSQL", true, false, ""}, {}},
        {{"nope\\s", true, false, ""}, {}},
        {{"orders$", true, false, ""}, {3}},
    };
    // Each filter is applied twice, by scanning and through this index, and both must give the
    // same positions.
    const HistorySearchIndex index(runs);
    for (const Case& c : cases) {
        EXPECT_EQ(c.filter.apply(runs).value(), c.expected) << c.filter.text.toStdString();
        EXPECT_EQ(c.filter.apply(runs, &index).value(), c.expected) << "indexed: " << c.filter.text.toStdString();
    }
    // A byte a script kept (a lone surrogate) in a run's text is searched like any other text.
    const QList<HistoryEntry> kept{entry(QStringLiteral("select '") + QChar(0xDC80) + QStringLiteral("' x"))};
    const HistorySearchIndex keptIndex(kept);
    // "x$" still matches at the end of a statement that holds an unpaired surrogate.
    EXPECT_EQ(HistoryFilter({"x$", true, false, ""}).apply(kept, &keptIndex).value(), QList<int>{0});

    // An unbalanced parenthesis in a regular expression is refused with a message rather than an
    // empty result.
    const db::Result<QList<int>> invalid = HistoryFilter{"select (", true, false, ""}.apply(runs);
    ASSERT_FALSE(invalid.ok());
    EXPECT_TRUE(invalid.message().startsWith("Invalid regular expression"));
}

// A store file filled with 4096 'x' bytes cannot be read; recording must still work, the user gets
// a notice, and the bad file is kept beside the new one unchanged.
TEST(RunHistory, ADamagedStoreIsMovedAsideAndStartedAnew)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir.filePath(RunHistory::fileName()), QByteArray(4096, 'x'));
    RunHistory h(file, 10);
    h.record(entry("select 1"));
    EXPECT_EQ(statements(h.load().value()), QStringList{"select 1"});
    EXPECT_TRUE(h.damagedNotice().contains("was damaged")) << h.damagedNotice().toStdString();
    // The moved file takes the store's name with a "damaged-" suffix; exactly one such file must
    // exist.
    const QStringList aside = QDir(dir.path()).entryList({"History.db.damaged-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(dir.filePath(aside[0])), QByteArray(4096, 'x')) << "kept as it was";
}

// A run recorded before the disk fills, three that cannot be written, then one after: the callback
// fires once for the whole failing streak, and recording resumes afterwards.
TEST(RunHistory, AFullDiskIsReportedOnceAndRecordingGoesOn)
{
    QTemporaryDir dir;
    RunHistory h(dir.filePath(RunHistory::fileName()), 100);
    std::atomic<int> failures{0};
    QString reason;
    h.onWriteFailed = [&](const QString& r) {
        reason = r;
        ++failures;
    };
    h.record(entry("select 'before'"));
    h.flush();
    {
        // While this scoped size limit is in force, each flush of a 200000-character statement
        // fails.
        FileSizeLimit disk(1);
        for (int i = 0; i < 3; ++i) {
            h.record(entry(QString(200000, QChar('y'))));
            h.flush();
        }
    }
    EXPECT_EQ(failures.load(), 1) << "a failing streak is told once";
    EXPECT_FALSE(reason.isEmpty());
    h.record(entry("select 'after'"));
    // Only the runs written outside the limit are in the store; the three large ones are not, and
    // the limit of 100 plays no part here.
    EXPECT_EQ(statements(h.load().value()), (QStringList{"select 'after'", "select 'before'"}));
}

} // namespace
