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

constexpr int kRows = 3000000;

QString GeneratedRows(int rows)
{
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "SELECT i, 'row ' || i AS label FROM n")
        .arg(rows);
}

TfraGridFrame* ResultFrame(TfraSQLFrame& f)
{
    return f.ResultsArea()->findChild<TfraGridFrame*>(QStringLiteral("fraRS1"));
}

void Start(TfraSQLFrame& f, const QString& sql)
{
    parts(&f).MemoCode->setPlainText(sql);
    f.UpdateActions();
    parts(&f).acExecuteSQL->trigger();
}

// SQLite steps through a generated result; PostgreSQL sends it row by row (single-row mode).
struct Source {
    const char* name;
    QString (*path)();
    QString sql;
};

class ProgressiveResultOn : public ::testing::TestWithParam<int> {};

Source SourceOf(int index)
{
    if (index == 0)
        return {"SQLite", &SqlTabEnv::localPath, GeneratedRows(kRows)};
    return {"PostgreSQL", &SqlTabEnv::pgPath,
            QStringLiteral("SELECT n AS i, 'row ' || n AS label FROM generate_series(1, %1) n").arg(kRows)};
}

TEST_P(ProgressiveResultOn, RowsShowAndGrowWhileFetchedAndWholeResultActionsWaitForTheEnd)
{
    const Source source = SourceOf(GetParam());
    if (GetParam() == 1 && !testServer("postgres").started)
        GTEST_SKIP() << "postgres test server is not running; start it with scripts/test-servers start";
    SqlTabEnv env;
    auto f = OpenSqlTab(source.path());
    Start(*f, source.sql);

    ASSERT_TRUE(WaitUntil([&] { return ResultFrame(*f) && ResultFrame(*f)->Dataset()->recordCount() > 0; }));
    TfraGridFrame* frame = ResultFrame(*f);
    ASSERT_TRUE(f->QueryInProgress()) << "the frame appeared only after the fetch";
    EXPECT_TRUE(frame->Fetching());
    const int first = frame->Dataset()->recordCount();
    EXPECT_LT(first, kRows);
    EXPECT_EQ(frame->Dataset()->textValue(first - 1, 1), QStringLiteral("row %1").arg(first));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Fetching\u2026 [0-9,]+ rows$"))
                    .match(parts(f.get()).lbSBMemoSimpleText->text())
                    .hasMatch())
        << parts(f.get()).lbSBMemoSimpleText->text().toStdString();
    auto* find = frame->findChild<QAction*>(QStringLiteral("acFind"));
    ASSERT_NE(find, nullptr);
    EXPECT_FALSE(find->isEnabled()) << "search waits for the whole result";
    EXPECT_TRUE(find->toolTip().contains(WholeResultHintText()));
    EXPECT_TRUE(WaitUntil([&] { return frame->Dataset()->recordCount() > first || !f->QueryInProgress(); }));
    EXPECT_TRUE(frame->Dataset()->recordCount() > first) << "the count did not grow";
    KeepShotOf(f.get(), "sqlframe_progressive_fetch");

    ASSERT_TRUE(WaitUntil([&] { return !f->QueryInProgress(); }, 60000));
    EXPECT_EQ(ResultFrame(*f), frame) << "the growing frame was replaced";
    EXPECT_EQ(frame->Dataset()->recordCount(), kRows);
    EXPECT_FALSE(frame->Fetching());
    EXPECT_TRUE(find->isEnabled());
    EXPECT_FALSE(find->toolTip().contains(WholeResultHintText()));
    EXPECT_TRUE(f->MessagesText().contains(QStringLiteral("%1 rows selected").arg(kRows)))
        << f->MessagesText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Drivers, ProgressiveResultOn, ::testing::Values(0, 1),
                         [](const auto& info) { return std::string(SourceOf(info.param).name); });

TEST(ProgressiveResult, StopDuringTheFetchKeepsTheRowsAndSaysSo)
{
    SqlTabEnv env;
    auto f = OpenSqlTab(SqlTabEnv::localPath());
    Start(*f, GeneratedRows(50000000));
    ASSERT_TRUE(WaitUntil([&] { return ResultFrame(*f) && ResultFrame(*f)->Dataset()->recordCount() > 0; }));
    f->StopSQL();
    ASSERT_TRUE(WaitUntil([&] { return !f->QueryInProgress() && !f->RunTaskActive(); }, 10000));

    TfraGridFrame* frame = ResultFrame(*f);
    ASSERT_NE(frame, nullptr);
    const int rows = frame->Dataset()->recordCount();
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 50000000);
    EXPECT_EQ(frame->Dataset()->textValue(rows - 1, 1), QStringLiteral("row %1").arg(rows));
    EXPECT_TRUE(f->MessagesText().contains(FetchStoppedText(rows))) << f->MessagesText().toStdString();
    EXPECT_TRUE(frame->StatusText().endsWith(PartialResultMarkText())) << frame->StatusText().toStdString();
    EXPECT_FALSE(frame->Fetching());
}

} // namespace
