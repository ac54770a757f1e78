// Statements of a SQL tab naming tables of other connections: the copies, the clean-up, the
// progress and Stop, on the offscreen platform against a local SQLite file and PostgreSQL.
#include <QLabel>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "TfraSQLFrameProbe.h"

#include "SqlTabFixture.h"
#include "TestEnv.h"
#include "controls/TQoMemo.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"
#include "grid/TfraGridFrame.h"
#include "sqlframe/TfraSQLFrame.h"

namespace {

// Each test gets its own SqlTabEnv; the helpers below read the tab's SQLite file over a separate
// connection and read single cells of the result grids.
class CrossDbmsRun : public ::testing::Test {
protected:
    SqlTabEnv env;

    // The temporary tables left in the tab's SQLite file.
    qint64 TempTablesInLocal()
    {
        // A second connection of its own, so the count does not go through the tab being tested;
        // value() assumes the driver could be created.
        auto c = db::DriverRegistry::create("SQLite", {{"Database", env.localFile()}}).value();
        EXPECT_OK(c->open());
        db::Query q(c.get());
        // In the C++ literal "\\_" becomes "\_" in SQL, and with ESCAPE '\' the underscore matches
        // itself instead of any one character. The query therefore counts only tables whose names
        // begin with "_skvo_", the prefix these tests look for to find copies.
        EXPECT_OK(q.exec("SELECT count(*) FROM sqlite_master WHERE name LIKE '\\_skvo\\_%' ESCAPE '\\'"));
        return q.value(0).toLongLong();
    }
    // Looks up the grid frame named "fraRS<frame>" in the results area. A missing frame gives an
    // empty QVariant, so toInt() gives 0 and the check fails instead of crashing.
    QVariant Cell(TfraSQLFrame& f, int frame, int col)
    {
        auto* g = f.ResultsArea()->findChild<TfraGridFrame*>(QStringLiteral("fraRS%1").arg(frame));
        if (!g)
            return {};
        return g->Dataset()->value(g->Dataset()->storedRow(1), col);
    }
};

// A reference to table src of connection Local2 in the bracketed "@@@" form that the first and
// third tests put into their statements.
const char* kRef = "@@@[SQLite].[Local2].[NO_DB_NAME].[main].[src]";

TEST_F(CrossDbmsRun, NormalAndBatchRunsCopyAndCleanUpScriptModeDoesNot)
{
    {
        // The inner block closes Local2's tab before the tab under test opens. The recursive CTE
        // fills src with ids 1 to 300.
        auto other = OpenSqlTab(SqlTabEnv::local2Path());
        ASSERT_TRUE(RunAndWait(*other, "CREATE TABLE src (id INTEGER PRIMARY KEY, v TEXT);\n"
                                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                                       "INSERT INTO src SELECT i, 'v' || i FROM n"));
    }
    auto f = OpenSqlTab(SqlTabEnv::localPath());
    // mine holds ids 1, 2 and 3, and all of them occur in src. The join therefore gives count 3
    // and sum 1+2+3 = 6 only if the copied src was read.
    ASSERT_TRUE(RunAndWait(*f, "CREATE TABLE mine (id INTEGER)"));
    ASSERT_TRUE(RunAndWait(*f, "INSERT INTO mine VALUES (1), (2), (3)"));

    // The same statement runs once in Normal mode and once in Batch mode. Each run must leave no
    // "_skvo_" table behind, and the editor must still hold the statement with its reference.
    for (QRadioButton* mode : {parts(f.get()).rbNormal, parts(f.get()).rbBatch}) {
        SCOPED_TRACE(mode->objectName().toStdString());
        mode->setChecked(true);
        const QString sql = QStringLiteral("SELECT count(*), sum(s.id) FROM %1 s JOIN mine m ON m.id = s.id").arg(kRef);
        ASSERT_TRUE(RunAndWait(*f, sql));
        EXPECT_EQ(Cell(*f, 1, 0).toInt(), 3) << f->MessagesText().toStdString();
        EXPECT_EQ(Cell(*f, 1, 1).toInt(), 6);
        EXPECT_EQ(TempTablesInLocal(), 0) << "the copy was not dropped";
        EXPECT_EQ(parts(f.get()).MemoCode->toPlainText(), sql) << "the editor shows the statement as written";
    }

    // Script mode sends the text as it is.
    parts(f.get()).rbScript->setChecked(true);
    // In Script mode the "@@@" text goes to SQLite as written, so SQLite rejects it as an
    // unrecognized token and no copy is made.
    ASSERT_TRUE(RunAndWait(*f, QStringLiteral("SELECT count(*) FROM %1;").arg(kRef)));
    EXPECT_TRUE(f->MessagesText().contains("unrecognized token")) << f->MessagesText().toStdString();
    EXPECT_EQ(TempTablesInLocal(), 0);
    // Back to Normal so that the next statement is rewritten again.
    parts(f.get()).rbNormal->setChecked(true);

    // A source that cannot be opened: its error is the statement's, without the "SQL:" block.
    ASSERT_TRUE(RunAndWait(*f, "SELECT * FROM @@@[SQLite].[NoSuchConnection].[NO_DB_NAME].[main].[src]"));
    // NoSuchConnection is a name that no connection has, so the copy's source cannot be opened and
    // the run reports error code 1002.
    EXPECT_TRUE(f->MessagesText().contains("[Error Code: 1002]")) << f->MessagesText().toStdString();
    EXPECT_FALSE(f->MessagesText().contains("SQL:")) << f->MessagesText().toStdString();
}

TEST_F(CrossDbmsRun, ProgressShowsWhileALargeTableIsCopiedAndStopEndsTheCopy)
{
    if (!testServer("postgres").started)
        GTEST_SKIP() << "postgres test server is not running; start it with scripts/test-servers start";
    {
        auto pg = OpenSqlTab(SqlTabEnv::pgPath());
        // A view over generate_series stores nothing on the server, but reading it yields
        // 20,000,000 rows, so the copy is still running when the test looks at the progress and
        // stops it.
        ASSERT_TRUE(RunAndWait(*pg, "CREATE OR REPLACE VIEW xdb_big AS SELECT n AS id, 'row ' || n AS label "
                                    "FROM generate_series(1, 20000000) n"));
    }
    auto f = OpenSqlTab(SqlTabEnv::localPath());
    const QString ref = "@@@[PostgreSQL].[PGTest].[" + testServer("postgres").database + "].[public].[xdb_big]";
    // A second statement follows the cross-connection one; after the Stop it must not run.
    parts(f.get()).MemoCode->setPlainText("SELECT count(*) FROM " + ref + ";\nCREATE TABLE never_made (a INTEGER)");
    // Refreshes the enabled state first, because QAction::trigger does nothing on a disabled
    // action.
    f->UpdateActions();
    parts(f.get()).acExecuteSQL->trigger();
    ASSERT_TRUE(WaitUntil([&] {
        // \Q...\E makes the brackets and dots of the reference literal. The count must begin with
        // a nonzero digit and may hold spaces as separators, for example "Copying ...: 1 234 567
        // rows".
        return QRegularExpression("^Copying \\Q" + ref + "\\E: [1-9][0-9 ]* rows$").match(parts(f.get()).lbSBMemoSimpleText->text()).hasMatch();
    })) << parts(f.get()).lbSBMemoSimpleText->text().toStdString();
    const QString first = parts(f.get()).lbSBMemoSimpleText->text();
    // A text different from the first within 3 s shows that the progress keeps updating and is not
    // set only once.
    EXPECT_TRUE(WaitUntil([&] { return parts(f.get()).lbSBMemoSimpleText->text() != first; }, 3000)) << "the count moves on";
    KeepShotOf(f.get(), "sqlframe_cross_dbms_progress");

    f->StopSQL();
    // The copy of 20,000,000 rows would run for minutes.
    ASSERT_TRUE(WaitUntil([&] { return !f->QueryInProgress() && !f->RunTaskActive(); }, 10000))
        << "the copy ran on after the stop";
    // Only the abort message is shown, with no error from the copy or from the next statement.
    EXPECT_EQ(f->MessagesText(), "Query execution aborted");
    EXPECT_EQ(TempTablesInLocal(), 0) << "the half-filled table is still there";
    // A separate connection checks the file, so the check does not depend on the tab's own state.
    auto lite = db::DriverRegistry::create("SQLite", {{"Database", env.localFile()}}).value();
    ASSERT_OK(lite->open());
    db::Query q(lite.get());
    EXPECT_FALSE(q.exec("SELECT * FROM never_made").ok()) << "the next statement ran";
}

TEST_F(CrossDbmsRun, ACopyThatCouldNotBeDroppedIsTriedAgainAndGoesWhenTheTabCloses)
{
    if (!testServer("postgres").started)
        GTEST_SKIP() << "postgres test server is not running; start it with scripts/test-servers start";
    {
        auto other = OpenSqlTab(SqlTabEnv::local2Path());
        // IF NOT EXISTS keeps this step from failing when src is already in Local2's file.
        ASSERT_TRUE(RunAndWait(*other, "CREATE TABLE IF NOT EXISTS src (id INTEGER PRIMARY KEY, v TEXT)"));
    }
    // Opens a fresh PostgreSQL tab on each call and counts public tables named "_skvo_...";
    // left(tablename, 6) avoids LIKE treating '_' as a wildcard. It gives -1 and records a failure
    // when no result frame appears.
    auto countCopies = [] {
        auto pg = OpenSqlTab(SqlTabEnv::pgPath());
        EXPECT_TRUE(RunAndWait(*pg, "SELECT count(*) FROM pg_tables WHERE schemaname = 'public' AND left(tablename, 6) = '_skvo_'"));
        auto* g = pg->ResultsArea()->findChild<TfraGridFrame*>(QStringLiteral("fraRS1"));
        if (!g)
            ADD_FAILURE() << pg->MessagesText().toStdString();
        return g ? g->Dataset()->value(0, 0).toInt() : -1;
    };
    // A baseline, since copies from other runs may already be on the server; the checks below
    // compare with it.
    const int before = countCopies();
    auto f = OpenSqlTab(SqlTabEnv::pgPath());
    // Removes a view that an earlier run may have left, so that the CREATE VIEW below succeeds.
    ASSERT_TRUE(RunAndWait(*f, "DROP VIEW IF EXISTS xdb_on_copy"));
    // The view keeps the copy from being dropped after the statement.
    ASSERT_TRUE(RunAndWait(*f, QStringLiteral("CREATE VIEW xdb_on_copy AS SELECT * FROM %1").arg(kRef)));
    EXPECT_FALSE(f->MessagesText().contains("Error")) << f->MessagesText().toStdString();
    EXPECT_EQ(countCopies(), before + 1) << f->MessagesText().toStdString();
    // Every later statement of the tab tries again; while the view stands, the copy stays.
    ASSERT_TRUE(RunAndWait(*f, "SELECT 1"));
    EXPECT_EQ(countCopies(), before + 1);
    // The view goes through another tab: the next try is the tab's close.
    {
        auto other = OpenSqlTab(SqlTabEnv::pgPath());
        ASSERT_TRUE(RunAndWait(*other, "DROP VIEW xdb_on_copy"));
    }
    EXPECT_EQ(countCopies(), before + 1);
    // Destroying the tab is the close; its drop attempt now succeeds because the view is gone.
    f.reset();
    EXPECT_EQ(countCopies(), before);
}

} // namespace
