// The plan page of a SQL tab and the history of runs, on a local SQLite file: Explain of the
// statement at the caret, runs of every mode in the history, and the History window's list.
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextCursor>
#include <QTreeView>

#include <gtest/gtest.h>

#include "SqlTabFixture.h"
#include "TestEnv.h"
#include "TfraSQLFrameProbe.h"
#include "datamodule/ExplainRun.h"
#include "datamodule/HistoryListModel.h"
#include "datamodule/PlanModel.h"
#include "datamodule/RunHistory.h"
#include "datamodule/TDM.h"
#include "sqlframe/TPlanView.h"
#include "tools/TfrmHistory.h"

namespace {

// Each test gets its own SqlTabEnv, and with it its own history store, reached through env.dm().
class PlanAndHistory : public ::testing::Test {
protected:
    SqlTabEnv env;

    // Flushes before loading so that entries from the last run are included. On a failed load it
    // records the failure and returns an empty list.
    QList<HistoryEntry> history()
    {
        env.dm().History()->flush();
        db::Result<QList<HistoryEntry>> runs = env.dm().History()->load();
        EXPECT_OK(runs);
        return runs.ok() ? runs.value() : QList<HistoryEntry>();
    }
};

// A run has ended only when no query is in progress and no run task is active; it waits up to 30
// s.
bool WaitForRunEnd(TfraSQLFrame& f)
{
    return WaitUntil([&] { return !f.QueryInProgress() && !f.RunTaskActive(); }, 30000);
}

TEST(StatementAtCaret, ThePieceTheCaretIsInOrRightAfter)
{
    // "SELECT 1" spans 0–7 with ';' at 8, then two line breaks at 9 and 10. "SELECT 2" starts at
    // 13 after two spaces, and "SELECT 3" runs from 24 to the end at 32.
    const QString text = "SELECT 1;\n\n  SELECT 2 ;\nSELECT 3";
    // The statement texts are passed in ready split; statementAt only works out which one the
    // caret belongs to.
    const QStringList pieces = {"SELECT 1", "SELECT 2", "SELECT 3"};
    const struct {
        int caret;
        const char* expected;
    } cases[] = {
        {0, "SELECT 1"},  {4, "SELECT 1"},  {9, "SELECT 1"},  // in it and right after its ';'
        {10, "SELECT 1"}, {13, "SELECT 2"}, {20, "SELECT 2"}, // the blank line belongs to the one before
        {int(text.size()), "SELECT 3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExplainRun::statementAt(text, pieces, c.caret), c.expected) << c.caret;
    // Text with only blanks and no statements gives an empty string.
    EXPECT_EQ(ExplainRun::statementAt("   ", {}, 1), "");
}

TEST_F(PlanAndHistory, CtrlEShowsThePlanOfTheStatementAtTheCaretOnThePlanPage)
{
    auto f = OpenSqlTab(SqlTabEnv::localPath());
    // The index p_a lets the plan of the second statement name it for "a = 5", which separates
    // that plan from the first statement's.
    ASSERT_TRUE(RunAndWait(*f, "CREATE TABLE p(a INTEGER, b TEXT); CREATE INDEX p_a ON p(a)"));
    TQoMemo* memo = parts(f).MemoCode;
    memo->setPlainText("SELECT count(*) FROM p;\nSELECT b FROM p WHERE a = 5;\n");
    QTextCursor c = memo->textCursor();
    // Puts the caret inside the second statement, so Explain must pick it and not the first.
    c.setPosition(int(memo->toPlainText().indexOf("WHERE")));
    memo->setTextCursor(c);
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_E, Qt::ControlModifier);
    // The plan view appears before the run ends, so the test waits for both.
    ASSERT_TRUE(WaitUntil([&] { return f->findChild<TPlanView*>() != nullptr; }));
    ASSERT_TRUE(WaitForRunEnd(*f));

    auto* view = f->findChild<TPlanView*>();
    QTabWidget* tabs = parts(f).tcRS;
    EXPECT_EQ(tabs->currentWidget(), view);
    EXPECT_EQ(tabs->tabText(tabs->indexOf(view)), "Plan");
    // The Fatal mode aborts as soon as the plan model breaks a model rule.
    QAbstractItemModelTester tester(view->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(view->model()->rowCount(), 1);
    const QModelIndex root = view->model()->index(0, 0);
    EXPECT_EQ(root.siblingAtColumn(PlanModel::Relation).data().toString(), "p");
    EXPECT_EQ(root.siblingAtColumn(PlanModel::Index).data().toString(), "p_a") << "the second statement's plan";
    EXPECT_TRUE(view->rawText()->toPlainText().contains("p_a"));
    KeepShotOf(f.get(), "sqlframe_plan");
    // The raw toggle swaps the tree for the plain text.
    view->rawButton()->click();
    EXPECT_TRUE(view->rawText()->isVisible());
    EXPECT_FALSE(view->tree()->isVisible());

    // A statement the server refuses: its error on Messages, the plan page as it was.
    memo->setPlainText("SELECT nope FROM p");
    // The column nope does not exist, so the server refuses the statement. Its error goes to
    // Messages (tab index 1), and the plan page does not become current.
    QTest::keyClick(memo, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(WaitUntil([&] { return !f->MessagesText().isEmpty(); }));
    ASSERT_TRUE(WaitForRunEnd(*f));
    EXPECT_TRUE(f->MessagesText().contains("nope")) << f->MessagesText().toStdString();
    EXPECT_EQ(tabs->currentIndex(), 1) << "Messages";
}

TEST_F(PlanAndHistory, EveryStatementOfARunGoesIntoTheHistoryWithItsOutcome)
{
    auto f = OpenSqlTab(SqlTabEnv::localPath());
    // Four statements in one run, the last one refused by SQLite.
    ASSERT_TRUE(RunAndWait(*f, "CREATE TABLE h(v INTEGER);\nINSERT INTO h VALUES (1), (2);\nSELECT v FROM h;\n"
                               "SELECT nope FROM h"));
    parts(f).rbScript->click();
    // Script mode still gives one history entry per statement. The password literal is stored as
    // '***', and SQLite refuses CREATE USER.
    ASSERT_TRUE(RunAndWait(*f, "INSERT INTO h VALUES (3);\nCREATE USER x PASSWORD 'hunter2';"));

    const QList<HistoryEntry> runs = history();
    // Four entries from the first run and two from the script run.
    ASSERT_EQ(runs.size(), 6);
    // Newest first.
    const struct {
        const char* statement;
        qint64 rows;
        HistoryEntry::Outcome outcome;
    } expected[] = {
        {"CREATE USER x PASSWORD '***'", -1, HistoryEntry::Outcome::Error},
        {"INSERT INTO h VALUES (3)", 1, HistoryEntry::Outcome::Ok},
        {"SELECT nope FROM h", -1, HistoryEntry::Outcome::Error},
        {"SELECT v FROM h", 2, HistoryEntry::Outcome::Ok},
        {"INSERT INTO h VALUES (1), (2)", 2, HistoryEntry::Outcome::Ok},
        {"CREATE TABLE h(v INTEGER)", 0, HistoryEntry::Outcome::Ok},
    };
    for (int i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i].statement.trimmed(), expected[i].statement);
        // Refused statements carry -1 and their row count is not checked.
        if (expected[i].rows >= 0)
            EXPECT_EQ(runs[i].rows, expected[i].rows);
        EXPECT_EQ(runs[i].outcome, expected[i].outcome);
        EXPECT_EQ(runs[i].connection, SqlTabEnv::localPath());
        EXPECT_GE(runs[i].durationMs, 0);
    }
    EXPECT_TRUE(runs[2].error.contains("nope")) << runs[2].error.toStdString();
    // Newest first: the entry at index 1 started no later than the one at index 0, with 1 ms of
    // slack.
    EXPECT_LE(runs[1].started, runs[0].started.addMSecs(1));
}

TEST_F(PlanAndHistory, TheHistoryWindowFiltersAndHandsOverARunsText)
{
    auto f = OpenSqlTab(SqlTabEnv::localPath());
    ASSERT_TRUE(RunAndWait(*f, "SELECT 'alpha' AS w;\nSELECT 'beta' AS w;\nSELECT 'Alphabet' AS w"));

    // The window reads the same history store. Its OpenInNewTab and InsertAtCaret callbacks are
    // replaced below so that the test can see what they receive.
    TfrmHistory window(env.dm().History(), nullptr);
    QAbstractItemModelTester tester(window.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QString opened, openedPath, inserted;
    window.OpenInNewTab = [&](const QString& path, const QString& text) {
        openedPath = path;
        opened = text;
    };
    window.InsertAtCaret = [&](const QString& text) { inserted = text; };
    // Fills the model before the window is shown.
    window.Reload();
    window.show();
    EXPECT_EQ(window.model()->rowCount(), 3);

    auto* filter = window.findChild<QLineEdit*>("edFilter");
    // Plain filtering ignores case, so "ALPHA" matches 'alpha' and 'Alphabet' but not 'beta'.
    QTest::keyClicks(filter, "ALPHA");
    QTest::keyClick(filter, Qt::Key_Return);
    ASSERT_EQ(window.model()->rowCount(), 2) << "plain text ignores case";
    // Row 0 is 'Alphabet' because it ran last and the list is newest first.
    EXPECT_EQ(window.model()->entryAt(0)->statement.trimmed(), "SELECT 'Alphabet' AS w");

    window.findChild<QPushButton*>("btInsert")->click();
    EXPECT_EQ(inserted.trimmed(), "SELECT 'Alphabet' AS w");
    window.findChild<QPushButton*>("btOpen")->click();
    EXPECT_EQ(opened, inserted);
    // Open hands over the entry's connection together with its text.
    EXPECT_EQ(openedPath, SqlTabEnv::localPath());

    // A broken expression keeps the list and says why.
    window.findChild<QCheckBox*>("cbRegex")->setChecked(true);
    // "(unclosed" is not a valid expression, so the two rows stay and the tooltip gives the
    // reason.
    filter->setText("(unclosed");
    QTest::keyClick(filter, Qt::Key_Return);
    EXPECT_EQ(window.model()->rowCount(), 2);
    EXPECT_FALSE(filter->toolTip().isEmpty());
    // Anchored at the start of the statement, this matches only 'beta', which was not among the
    // two rows shown; the filter is applied to the whole history.
    filter->setText("^SELECT 'b");
    QTest::keyClick(filter, Qt::Key_Return);
    EXPECT_EQ(window.model()->rowCount(), 1);
}

} // namespace
