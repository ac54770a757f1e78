// A result shown while its rows are fetched: the frame appears with the first rows and grows,
// the actions that need the whole result wait, Stop keeps what was fetched.
#include <QAction>
#include <QLabel>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "TfraSQLFrameProbe.h"

#include "SqlTabFixture.h"
#include "TestEnv.h"
#include "controls/TQoMemo.h"
#include "datamodule/SqlRunMessages.h"
#include "grid/TfraGridFrame.h"
#include "sqlframe/TfraSQLFrame.h"

namespace {

// Large enough that the fetch is still running when the first rows show.
constexpr int kRows = 3000000;

// Builds rows 1..rows with labels "row i" through a recursive CTE; it is used for SQLite.
QString GeneratedRows(int rows)
{
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "SELECT i, 'row ' || i AS label FROM n")
        .arg(rows);
}

// The first result frame, or null while no result has been shown.
TfraGridFrame* ResultFrame(TfraSQLFrame& f)
{
    return f.ResultsArea()->findChild<TfraGridFrame*>(QStringLiteral("fraRS1"));
}

// Starts the run without waiting, unlike RunAndWait, so the test can look at the tab in the middle
// of the run. UpdateActions comes first because a disabled action ignores trigger().
void Start(TfraSQLFrame& f, const QString& sql)
{
    parts(&f).MemoCode->setPlainText(sql);
    f.UpdateActions();
    parts(&f).acExecuteSQL->trigger();
}

// A generated result of `rows` rows "i, 'row ' || i" on every driver kind: SQLite steps through
// it, PostgreSQL sends it row by row (single-row mode), MariaDB row by row (mysql_use_result),
// Firebird in the batches of its wire protocol, ODBC in blocks.
struct Source {
    const char* name;
    // A null server means the case never skips.
    const char* server; // the test server it needs, none for SQLite
    // Returns the connection path that the tab opens.
    QString (*path)();
    // The row count the finished result must have.
    int rows;
    QString sql;
};

Source SourceOf(int index)
{
    // Index 0 to 3 picks SQLite, PostgreSQL, MariaDB and ODBC; any other index picks Firebird.
    switch (index) {
    case 0:
        return {"SQLite", nullptr, &SqlTabEnv::localPath, kRows, GeneratedRows(kRows)};
    case 1:
        return {"PostgreSQL", "postgres", &SqlTabEnv::pgPath, kRows,
                QStringLiteral("SELECT n AS i, 'row ' || n AS label FROM generate_series(1, %1) n").arg(kRows)};
    case 2:
        // seq_1_to_1000000 is the MariaDB sequence table of 1 to 1,000,000.
        return {"MariaDB", "mariadb", &SqlTabEnv::myPath, 1000000,
                QStringLiteral("SELECT seq AS i, CONCAT('row ', seq) AS label FROM seq_1_to_1000000")};
    case 3:
        // The same query text as MariaDB, so the same 1,000,000 rows are expected.
        return {"ODBC", "odbc", &SqlTabEnv::odbcMyPath, 1000000,
                QStringLiteral("SELECT seq AS i, CONCAT('row ', seq) AS label FROM seq_1_to_1000000")};
    default:
        // Recursion is limited to 1024 levels: a thousand rows crossed with themselves.
        return {"Firebird", "firebird", &SqlTabEnv::fbPath, 1000000,
                QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 FROM RDB$DATABASE UNION ALL "
                               "SELECT i + 1 FROM n WHERE i < 1000) "
                               "SELECT a.i + 1000 * (b.i - 1) AS i, 'row ' || (a.i + 1000 * (b.i - 1)) AS label "
                               "FROM n b CROSS JOIN n a")};
    }
}

// The parameter is the index passed to SourceOf.
class ProgressiveResultOn : public ::testing::TestWithParam<int> {};

// Each row's label names its own number (the row order is the server's).
bool RowReadsRight(const db::MemTable& t, int row)
{
    // It compares a row only with itself, so the check holds whatever order the server sends the
    // rows in.
    return t.textValue(row, 1) == QStringLiteral("row ") + t.textValue(row, 0);
}

TEST_P(ProgressiveResultOn, RowsShowAndGrowWhileFetchedAndWholeResultActionsWaitForTheEnd)
{
    const Source source = SourceOf(GetParam());
    // Skips when the case needs a test server that is not running.
    if (source.server && !testServer(QString::fromLatin1(source.server)).started)
        GTEST_SKIP() << source.server << " test server is not running; start it with scripts/test-servers start";
    const int total = source.rows;
    SqlTabEnv env;
    auto f = OpenSqlTab(source.path());
    Start(*f, source.sql);

    ASSERT_TRUE(WaitUntil([&] { return ResultFrame(*f) && ResultFrame(*f)->Dataset()->recordCount() > 0; }));
    TfraGridFrame* frame = ResultFrame(*f);
    // The query is still running, so the frame appeared before the fetch ended.
    ASSERT_TRUE(f->QueryInProgress()) << "the frame appeared only after the fetch";
    EXPECT_TRUE(frame->Fetching());
    const int first = frame->Dataset()->recordCount();
    // Fewer rows than the total show that the frame holds only part of the result.
    EXPECT_LT(first, total);
    EXPECT_TRUE(RowReadsRight(*frame->Dataset(), 0));
    EXPECT_TRUE(RowReadsRight(*frame->Dataset(), first - 1));
    // The status reads "Fetching…" (U+2026), a count that may hold commas, and "rows".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Fetching\u2026 [0-9,]+ rows$"))
                    .match(parts(f.get()).lbSBMemoSimpleText->text())
                    .hasMatch())
        << parts(f.get()).lbSBMemoSimpleText->text().toStdString();
    auto* find = frame->findChild<QAction*>(QStringLiteral("acFind"));
    ASSERT_NE(find, nullptr);
    // Search stays disabled while rows are still coming, and its tooltip carries the hint saying
    // why.
    EXPECT_FALSE(find->isEnabled()) << "search waits for the whole result";
    EXPECT_TRUE(find->toolTip().contains(WholeResultHintText()));
    // Stops waiting when the count grows or the query ends; the next check tells which of the two
    // happened.
    EXPECT_TRUE(WaitUntil([&] { return frame->Dataset()->recordCount() > first || !f->QueryInProgress(); }));
    EXPECT_TRUE(frame->Dataset()->recordCount() > first) << "the count did not grow";
    KeepShotOf(f.get(), "sqlframe_progressive_fetch");

    ASSERT_TRUE(WaitUntil([&] { return !f->QueryInProgress(); }, 60000));
    // The same pointer shows that the frame kept growing and was not replaced by a new one at the
    // end.
    EXPECT_EQ(ResultFrame(*f), frame) << "the growing frame was replaced";
    EXPECT_EQ(frame->Dataset()->recordCount(), total);
    EXPECT_TRUE(RowReadsRight(*frame->Dataset(), total - 1));
    EXPECT_FALSE(frame->Fetching());
    EXPECT_TRUE(find->isEnabled());
    // The hint leaves the tooltip once search is enabled.
    EXPECT_FALSE(find->toolTip().contains(WholeResultHintText()));
    EXPECT_TRUE(f->MessagesText().contains(QStringLiteral("%1 rows selected").arg(total)))
        << f->MessagesText().toStdString();
}

// Range(0, 5) gives 0 to 4, one case per driver, and the test names are the drivers' names.
INSTANTIATE_TEST_SUITE_P(Drivers, ProgressiveResultOn, ::testing::Range(0, 5),
                         [](const auto& info) { return std::string(SourceOf(info.param).name); });

// Batch mode: every result set of a piece shows while it is fetched, in the order of the sets
// (an empty one first), each set's frame kept for its whole result at the end.
TEST(ProgressiveResult, BatchModeShowsEachResultSetWhileItIsFetched)
{
    SqlTabEnv env;
    auto f = OpenSqlTab(SqlTabEnv::localPath());
    f->SetRunMode(rmBatch);
    // Three result sets in one piece: an empty one (WHERE 0), one row of 'small', and kRows
    // generated rows.
    Start(*f, QStringLiteral("SELECT 1 AS none WHERE 0; SELECT 'small' AS a; ") + GeneratedRows(kRows));
    const auto frameOf = [&](int n) {
        return f->ResultsArea()->findChild<TfraGridFrame*>(QStringLiteral("fraRS%1").arg(n));
    };
    // Waits for the third set's frame to hold rows, which needs the first two sets to have been
    // shown before it.
    ASSERT_TRUE(WaitUntil([&] { return frameOf(3) && frameOf(3)->Dataset()->recordCount() > 0; }));
    ASSERT_TRUE(f->QueryInProgress()) << "the last set appeared only after the fetch";
    TfraGridFrame* big = frameOf(3);
    EXPECT_TRUE(big->Fetching());
    ASSERT_NE(frameOf(1), nullptr);
    ASSERT_NE(frameOf(2), nullptr);
    EXPECT_EQ(frameOf(1)->Dataset()->recordCount(), 0);
    EXPECT_EQ(frameOf(2)->Dataset()->textValue(0, 0), QStringLiteral("small"));
    const int first = big->Dataset()->recordCount();
    EXPECT_TRUE(WaitUntil([&] { return big->Dataset()->recordCount() > first || !f->QueryInProgress(); }));
    EXPECT_GT(big->Dataset()->recordCount(), first) << "the count did not grow";

    ASSERT_TRUE(WaitUntil([&] { return !f->QueryInProgress(); }, 60000));
    EXPECT_EQ(frameOf(3), big) << "the growing frame was replaced";
    // No fourth frame, since the piece yields exactly three sets.
    EXPECT_EQ(frameOf(4), nullptr);
    // Exactly two widgets whose names begin with "splGrids" for the three frames.
    EXPECT_EQ(f->ResultsArea()->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^splGrids"))).size(), 2);
    EXPECT_EQ(big->Dataset()->recordCount(), kRows);
    EXPECT_EQ(frameOf(2)->Dataset()->recordCount(), 1);
    for (int n = 1; n <= 3; ++n)
        EXPECT_FALSE(frameOf(n)->Fetching()) << n;
    // One "rows selected" message per set, the empty one included.
    EXPECT_EQ(f->MessagesText().count(QStringLiteral("rows selected")), 3) << f->MessagesText().toStdString();
}

TEST(ProgressiveResult, StopDuringTheFetchKeepsTheRowsAndSaysSo)
{
    SqlTabEnv env;
    auto f = OpenSqlTab(SqlTabEnv::localPath());
    // 50,000,000 rows, so the fetch is still running when Stop comes.
    Start(*f, GeneratedRows(50000000));
    ASSERT_TRUE(WaitUntil([&] { return ResultFrame(*f) && ResultFrame(*f)->Dataset()->recordCount() > 0; }));
    f->StopSQL();
    // The stop must end both the query and the run task within 10 s.
    ASSERT_TRUE(WaitUntil([&] { return !f->QueryInProgress() && !f->RunTaskActive(); }, 10000));

    TfraGridFrame* frame = ResultFrame(*f);
    ASSERT_NE(frame, nullptr);
    const int rows = frame->Dataset()->recordCount();
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 50000000);
    // SQLite gives the generated rows in order 1..N, so the kept rows are an unbroken prefix and
    // the last one reads "row <rows>".
    EXPECT_EQ(frame->Dataset()->textValue(rows - 1, 1), QStringLiteral("row %1").arg(rows));
    EXPECT_TRUE(f->MessagesText().contains(FetchStoppedText(rows))) << f->MessagesText().toStdString();
    // The frame's status ends with the partial-result mark, and the frame is no longer fetching.
    EXPECT_TRUE(frame->StatusText().endsWith(PartialResultMarkText())) << frame->StatusText().toStdString();
    EXPECT_FALSE(frame->Fetching());
}

} // namespace
