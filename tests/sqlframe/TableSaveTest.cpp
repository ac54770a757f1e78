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

// The user answering questions and the frame's parts driven with real keys.
class TableSaveTools {
protected:
    SqlTabEnv env;
    QStringList asked;
    QList<int> answers;
    TfMessageDlg::ScopedResponder responder{[this](const TMessageDlgRequest& r) {
        asked << r.Message;
        return TMessageDlgReply{answers.isEmpty() ? int(mrOk) : answers.takeFirst(), false};
    }};

    // The rows of `sql` as the command-line tool of `kind` ("sqlite", "postgres", "mariadb")
    // prints them ("a|b" lines), read in a session of its own.
    QString ToolRows(const QString& kind, const QString& sql)
    {
        QProcess p;
        if (kind == "postgres") {
            const TestServer s = testServer("postgres");
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.insert("PGPASSWORD", s.password);
            p.setProcessEnvironment(e);
            p.start("psql", {"-X", "-At", "-F", "|", "-h", s.host, "-p", QString::number(s.port), "-U", s.user,
                             "-d", s.database, "-c", sql});
        } else if (kind == "mariadb") {
            const TestServer s = testServer("mariadb");
            p.start("mariadb", {"--no-defaults", "-N", "-B", "-h", s.host, "-P", QString::number(s.port), "-u", s.user,
                                "-p" + s.password, s.database, "-e", sql});
        } else {
            p.start("sqlite3", {"-separator", "|", env.localFile(), sql});
        }
        EXPECT_TRUE(p.waitForFinished(15000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        if (kind == "mariadb")
            out.replace('\t', '|');
        return out;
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

class TableSave : public ::testing::TestWithParam<const char*>, protected TableSaveTools {
protected:
    void SetUp() override
    {
        if (Pg() && !testServer("postgres").started)
            GTEST_SKIP() << "postgres test server is not running; start it with scripts/test-servers start";
    }
    bool Pg() const { return QString(GetParam()) == "postgres"; }
    QString Path() const { return Pg() ? SqlTabEnv::pgPath() : SqlTabEnv::localPath(); }
    QString ToolRows(const QString& sql) { return TableSaveTools::ToolRows(GetParam(), sql); }
};

TEST_P(TableSave, EditsAreSavedFailedSaveKeepsThemRefreshFetchesAgain)
{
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

// After the user's own BEGIN and UPDATE in the tab, a save works inside that transaction and
// leaves its end to the user: it commits nothing, a failing save takes back only its own part,
// and the user's COMMIT keeps both. Running the COMMIT asks about the edits still pending.
TEST_P(TableSave, InsideTheTabsOpenTransactionTheCommitIsLeftToTheUser)
{
    auto f = OpenSqlTab(Path());
    (void)RunAndWait(*f, "DROP TABLE IF EXISTS items");
    (void)RunAndWait(*f, "DROP TABLE IF EXISTS y2");
    ASSERT_TRUE(RunAndWait(*f, "CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(40))"));
    ASSERT_TRUE(RunAndWait(*f, "CREATE TABLE y2 (v VARCHAR(40))"));
    ASSERT_TRUE(RunAndWait(*f, "INSERT INTO items VALUES (1, 'one'), (2, 'two')"));
    ASSERT_TRUE(RunAndWait(*f, "INSERT INTO y2 VALUES ('before')"));
    ASSERT_TRUE(RunAndWait(*f, "BEGIN;\nUPDATE y2 SET v = 'mine';\nSELECT id, name FROM items ORDER BY id"));
    TfraGridFrame* g = Frame(*f);
    ASSERT_TRUE(g);

    Type(g, 1, 0, "uno");
    asked.clear();
    answers = {mrOk};
    Trigger(g, "acSaveTable");
    EXPECT_EQ(asked, QStringList{"Do you want to save your changes to current table?"});
    EXPECT_EQ(g->Dataset()->changeCount(), 0);
    EXPECT_TRUE(f->MessagesText().contains("Changes saved inside the open transaction; COMMIT to keep them."))
        << f->MessagesText().toStdString();
    EXPECT_EQ(ToolRows("SELECT name FROM items ORDER BY id"), "one\ntwo") << "nothing is committed";
    EXPECT_EQ(ToolRows("SELECT v FROM y2"), "before");

    // A save that fails takes back its own part only.
    Type(g, 1, 1, "dos");
    Trigger(g, "acNewRecord");
    Type(g, 0, 2, "1");
    Type(g, 1, 2, "taken");
    asked.clear();
    answers = {mrOk, mrOk};
    Trigger(g, "acSaveTable");
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(g->Dataset()->updateStatus(2), db::UpdateStatus::Modified) << "the changes stay pending";
    EXPECT_EQ(g->Dataset()->updateStatus(3), db::UpdateStatus::Inserted);

    // The user's COMMIT (the re-run asks about the pending edits first: Discard).
    asked.clear();
    answers = {mrNo};
    ASSERT_TRUE(RunAndWait(*f, "COMMIT"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith("Do you want to save your changes to table \"") && asked[0].contains("items"))
        << asked[0].toStdString();
    EXPECT_EQ(ToolRows("SELECT name FROM items ORDER BY id"), "uno\ntwo");
    EXPECT_EQ(ToolRows("SELECT v FROM y2"), "mine") << "the user's own change was neither lost nor committed early";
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

// A MyISAM table cannot take back what a failing save wrote: the question says so first, the
// error names what was written, and only the rest stays pending (tinted) for the next save.
TEST(TableSaveMyIsam, ATableThatCannotRollBackIsSaidSoAndKeepsTheRestPending)
{
    if (!testServer("mariadb").started)
        GTEST_SKIP() << "mariadb test server is not running; start it with scripts/test-servers start";
    struct Tools : TableSaveTools {
        using TableSaveTools::answers;
        using TableSaveTools::asked;
        using TableSaveTools::Frame;
        using TableSaveTools::ToolRows;
        using TableSaveTools::Trigger;
        using TableSaveTools::Type;
    } t;
    auto f = OpenSqlTab(SqlTabEnv::myPath());
    (void)RunAndWait(*f, "DROP TABLE IF EXISTS isam_items");
    ASSERT_TRUE(RunAndWait(*f, "CREATE TABLE isam_items (id INT PRIMARY KEY, name VARCHAR(40)) ENGINE=MyISAM"));
    ASSERT_TRUE(RunAndWait(*f, "INSERT INTO isam_items VALUES (1, 'one'), (2, 'two')"));
    ASSERT_TRUE(RunAndWait(*f, "SELECT id, name FROM isam_items ORDER BY id"));
    TfraGridFrame* g = t.Frame(*f);
    ASSERT_TRUE(g);

    // An edit, a record whose key exists, and one more.
    t.Type(g, 1, 0, "uno");
    t.Trigger(g, "acNewRecord");
    t.Type(g, 0, 2, "2");
    t.Type(g, 1, 2, "again");
    t.Trigger(g, "acNewRecord");
    t.Type(g, 0, 3, "4");
    t.Type(g, 1, 3, "four");
    t.asked.clear();
    t.answers = {mrOk, mrOk};
    t.Trigger(g, "acSaveTable");
    ASSERT_EQ(t.asked.size(), 2);
    EXPECT_EQ(t.asked[0], "Do you want to save your changes to current table? The table cannot roll back: "
                          "changes written before an error stay written.");
    EXPECT_TRUE(t.asked[1].contains("Duplicate entry")) << t.asked[1].toStdString();
    EXPECT_TRUE(t.asked[1].contains("the changes of record 1 were written before the error and stay written"))
        << t.asked[1].toStdString();
    EXPECT_EQ(t.ToolRows("mariadb", "SELECT id, name FROM isam_items ORDER BY id"), "1|uno\n2|two");
    const db::MemTablePtr rows = g->Dataset();
    EXPECT_EQ(rows->updateStatus(1), db::UpdateStatus::Unchanged) << "written: no longer pending";
    EXPECT_EQ(rows->updateStatus(3), db::UpdateStatus::Inserted);
    EXPECT_EQ(rows->updateStatus(4), db::UpdateStatus::Inserted);

    // Corrected, the next save writes the rest.
    t.Type(g, 0, 2, "3");
    t.answers = {mrOk};
    t.Trigger(g, "acSaveTable");
    EXPECT_EQ(rows->changeCount(), 0);
    EXPECT_EQ(t.ToolRows("mariadb", "SELECT id, name FROM isam_items ORDER BY id"), "1|uno\n2|two\n3|again\n4|four");
    (void)RunAndWait(*f, "DROP TABLE isam_items");
}

} // namespace
