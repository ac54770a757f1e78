// Saving edits of a SQL tab's results and re-fetching them, on the offscreen platform against a
// local SQLite file and PostgreSQL; what reached the table is read back with the DBMS's own tool.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "TfraSQLFrameProbe.h"

#include "SqlTabFixture.h"
#include "TestEnv.h"
#include "controls/ModalResult.h"
#include "controls/TfMessageDlg.h"
#include "grid/TfraGridFrame.h"
#include "sqlframe/TfraSQLFrame.h"

namespace {

class TableSave : public ::testing::TestWithParam<const char*> {
protected:
    SqlTabEnv env;
    QStringList asked;
    QList<int> answers;
    TfMessageDlg::ScopedResponder responder{[this](const TMessageDlgRequest& r) {
        asked << r.Message;
        return TMessageDlgReply{answers.isEmpty() ? int(mrOk) : answers.takeFirst(), false};
    }};

    bool Pg() const { return QString(GetParam()) == "postgres"; }
    QString Path() const { return Pg() ? SqlTabEnv::pgPath() : SqlTabEnv::localPath(); }

    // The rows of `sql` as the DBMS's command-line tool prints them ("a|b" lines).
    QString ToolRows(const QString& sql)
    {
        QProcess p;
        if (Pg()) {
            const TestServer s = testServer("postgres");
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.insert("PGPASSWORD", s.password);
            p.setProcessEnvironment(e);
            p.start("psql", {"-X", "-At", "-F", "|", "-h", s.host, "-p", QString::number(s.port), "-U", s.user,
                             "-d", s.database, "-c", sql});
        } else {
            p.start("sqlite3", {"-separator", "|", env.localFile(), sql});
        }
        EXPECT_TRUE(p.waitForFinished(15000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    static TfraGridFrame* Frame(TfraSQLFrame& f)
    {
        return f.ResultsArea()->findChild<TfraGridFrame*>(QStringLiteral("fraRS1"));
    }
    static void Trigger(TfraGridFrame* g, const char* name)
    {
        g->UpdateActions();
        QAction* a = g->findChild<QAction*>(QLatin1String(name));
        ASSERT_TRUE(a && a->isEnabled()) << name << (a ? a->toolTip().toStdString() : std::string());
        a->trigger();
        ASSERT_TRUE(WaitUntil([g] { return !g->IsTableBusy(); }));
    }
    // Types `text` into cell (col, row) of the frame's grid with the keyboard.
    static void Type(TfraGridFrame* g, int col, int row, const QString& text)
    {
        g->UpdateActions();
        TQoGrid* grid = g->ResultGrid();
        ASSERT_TRUE(grid->SelectCell(col, row));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::keyClick(grid, Qt::Key_F2);
        auto* editor = grid->findChild<QLineEdit*>(QStringLiteral("CellEditor"));
        ASSERT_TRUE(editor && grid->IsEditing());
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents(); // the editor closes when the event loop runs
    }
};

TEST_P(TableSave, EditsAreSavedFailedSaveKeepsThemRefreshFetchesAgain)
{
    if (Pg() && !testServer("postgres").started)
        GTEST_SKIP() << "postgres test server is not running; start it with scripts/test-servers start";
    auto f = OpenSqlTab(Path());
    (void)RunAndWait(*f, "DROP TABLE IF EXISTS items");
    ASSERT_TRUE(RunAndWait(*f, "CREATE TABLE items (id INTEGER, name VARCHAR(40))"));
    ASSERT_TRUE(RunAndWait(*f, "INSERT INTO items VALUES (1, 'one'), (2, 'two'), (3, 'three')"));
    ASSERT_TRUE(RunAndWait(*f, "SELECT id, name FROM items ORDER BY id"));
    TfraGridFrame* g = Frame(*f);
    ASSERT_TRUE(g);

    // An edit, a delete and an insert, saved in one go (the Edit Table panel open: its commands
    // and the editable columns' marks).
    g->findChild<QToolButton*>(QStringLiteral("sbEditTablePanel"))->click();
    Type(g, 1, 0, "it's \"one\"");
    ASSERT_TRUE(g->ResultGrid()->SelectCell(0, 1));
    answers = {mrYes};
    Trigger(g, "acDeleteRecord");
    Trigger(g, "acNewRecord");
    Type(g, 0, 3, "4");
    Type(g, 1, 3, "four");
    KeepShotOf(f.get(), "table_save_pending");
    asked.clear();
    answers = {mrOk};
    Trigger(g, "acSaveTable");
    EXPECT_EQ(asked, QStringList{"Do you want to save your changes to current table?"});
    EXPECT_EQ(g->Dataset()->changeCount(), 0);
    EXPECT_EQ(ToolRows("SELECT id, name FROM items ORDER BY id"), "1|it's \"one\"\n3|three\n4|four");
    EXPECT_EQ(g->ResultGrid()->RowCount(), 3) << "the deleted record went with the save";
    KeepShotOf(f.get(), "table_save_saved");

    // A row changed on the server meanwhile: nothing is written and the edits stay pending.
    Type(g, 1, 0, "mine");
    Type(g, 1, 1, "also mine");
    ToolRows("UPDATE items SET name = 'theirs' WHERE id = 3");
    asked.clear();
    answers = {mrOk, mrOk};
    Trigger(g, "acSaveTable");
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[1].contains("Record 2 was not saved")) << asked[1].toStdString();
    EXPECT_EQ(g->Dataset()->changeCount(), 2);
    EXPECT_EQ(g->Dataset()->updateStatus(1), db::UpdateStatus::Modified);
    EXPECT_EQ(ToolRows("SELECT name FROM items WHERE id = 1"), "it's \"one\"") << "rolled back";

    // Refresh, throwing the edits away: the rows as the server has them now.
    asked.clear();
    answers = {mrNo};
    Trigger(g, "acRefreshTable");
    EXPECT_EQ(asked, QStringList{"Do you want to save your changes to current table?"});
    ASSERT_EQ(Frame(*f), g) << "the same frame shows the fresh rows";
    EXPECT_EQ(g->Dataset()->changeCount(), 0);
    ASSERT_EQ(g->Dataset()->recordCount(), 3);
    EXPECT_EQ(g->Dataset()->value(g->Dataset()->storedRow(2), 1).toString(), "theirs");
    // The refreshed result saves again.
    Type(g, 1, 2, "cuatro");
    answers = {mrOk};
    Trigger(g, "acSaveTable");
    EXPECT_EQ(ToolRows("SELECT name FROM items WHERE id = 4"), "cuatro");

    // A Batch-mode copy is saved to the table its fields name.
    parts(f.get()).rbBatch->setChecked(true);
    ASSERT_TRUE(RunAndWait(*f, "SELECT id, name FROM items WHERE id = 3"));
    g = Frame(*f);
    ASSERT_TRUE(g);
    Type(g, 1, 0, "batch");
    answers = {mrOk};
    Trigger(g, "acSaveTable");
    EXPECT_EQ(ToolRows("SELECT name FROM items WHERE id = 3"), "batch");
}

INSTANTIATE_TEST_SUITE_P(Kinds, TableSave, ::testing::Values("sqlite", "postgres"));

TEST(TableSaveCrossDbms, AResultOverAnotherConnectionsTableIsNotSaved)
{
    SqlTabEnv env;
    {
        auto other = OpenSqlTab(SqlTabEnv::local2Path());
        ASSERT_TRUE(RunAndWait(*other, "CREATE TABLE src (id INTEGER PRIMARY KEY, v TEXT);"
                                       "INSERT INTO src VALUES (1, 'a'), (2, 'b')"));
    }
    auto f = OpenSqlTab(SqlTabEnv::localPath());
    ASSERT_TRUE(RunAndWait(*f, "SELECT id, v FROM @@@[SQLite].[Local2].[NO_DB_NAME].[main].[src]"));
    auto* g = f->ResultsArea()->findChild<TfraGridFrame*>(QStringLiteral("fraRS1"));
    ASSERT_TRUE(g);
    ASSERT_OK(g->Dataset()->setValue(1, 1, QStringLiteral("changed")));
    QStringList asked;
    TfMessageDlg::ScopedResponder responder([&](const TMessageDlgRequest& r) {
        asked << r.Message;
        return TMessageDlgReply{mrOk, false};
    });
    g->UpdateActions();
    auto* save = g->findChild<QAction*>(QStringLiteral("acSaveTable"));
    ASSERT_TRUE(save->isEnabled());
    save->trigger();
    ASSERT_TRUE(WaitUntil([g] { return !g->IsTableBusy(); }));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1], "Cannot save changes to cross-DBMS referenced table");
    EXPECT_EQ(g->Dataset()->changeCount(), 1) << "kept, to be thrown away by a refresh";
}

} // namespace
