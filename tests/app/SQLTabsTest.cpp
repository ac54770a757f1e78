// The main window's SQL tabs on the offscreen platform: creating, numbering, restoring, the file
// commands, the close questions, and the automatic files that keep typed text.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <deque>

#include "MainWindowFixture.h"
#include "app/TMainActions.h"
#include "app/TMainMenuPanel.h"
#include "app/TMainStatusBar.h"
#include "app/TRecentFilesPanel.h"
#include "app/TSQLTabFile.h"
#include "app/TSQLTabs.h"
#include "app/TTabItem.h"
#include "app/TTabPages.h"
#include "app/TTabStrip.h"
#include "app/TTreeArea.h"
#include "app/TfraSQLTab.h"
#include "controls/THtmlLabel.h"
#include "controls/TQoGrid.h"
#include "controls/TQoMemo.h"
#include "controls/TfMessageDlg.h"
#include "datamodule/TabFiles.h"
#include "datamodule/TabJournal.h"
#include "grid/TfraGridFrame.h"
#include "sqlframe/TDatabaseSelector.h"
#include "datamodule/TTabConnection.h"
#include "sqlframe/TfraSQLFrame.h"
#include "text/IniFile.h"
#include "TfraSQLFrameProbe.h"

namespace {

// The user answering questions: every question asked is kept, answers are taken in order
// (No when none is left).
struct ScriptedUser {
    // Every question's message text is kept in the order asked, so a test can check both how many
    // questions came and their exact wording.
    QStringList asked;
    // Answers are used front to back, one per question.
    std::deque<int> answers;
    // Each message-dialog request made while this member lives reaches the lambda, and the reply
    // it returns stands for the user's answer.
    TfMessageDlg::ScopedResponder responder{[this](const TMessageDlgRequest& r) {
        asked << r.Message;
        TMessageDlgReply reply;
        // No is the default: with answers {mrYes}, the first question gets Yes and every later one
        // No.
        reply.Result = mrNo;
        if (!answers.empty()) {
            reply.Result = answers.front();
            answers.pop_front();
        }
        return reply;
    }};
};

// Helpers over the fixture's main window w and data module dm, used by the tests below to create
// tabs, type into them and find their files.
struct SQLTabs : MainWindowFixture {
    // Answers No to whatever the closing window asks at the end of a test.
    ScriptedUser user;
    TSQLTabs& tabs() { return w->Tabs(); }
    TSQLTabFile* current() { return tabs().CurrentFile(); }
    QStringList captions()
    {
        QStringList result;
        for (TfraSQLTab* h : w->floTabs->Headers())
            result << h->Caption();
        return result;
    }
    // AppIdle runs first so the action's enabled state is refreshed before the trigger; the tab it
    // creates becomes current and is returned.
    TSQLTabFile* newQuery()
    {
        w->AppIdle();
        w->Actions->acNewQuery->trigger();
        return current();
    }
    // Sends the text as key presses into the tab's editor, the way a user types it.
    void type(TSQLTabFile* tab, const QString& text) { QTest::keyClicks(parts(tab->Frame()).MemoCode, text); }
    QString text(TSQLTabFile* tab) { return parts(tab->Frame()).MemoCode->toPlainText(); }
    // The path the program gives an automatic file for a tab caption in the settings directory;
    // tests compare Filename() and on-disk contents against it.
    QString autoFile(const QString& caption) { return AutomaticFileName(iso.settingsDir(), caption); }
    // User files go under a work folder of the isolated root, outside the settings directory where
    // automatic files live.
    QString userFile(const QString& name, const QByteArray& bytes)
    {
        return writeFile(iso.root() + "/work/" + name, bytes);
    }
    // Waits for both the query and the run task to finish; false means they were still busy after
    // 15 seconds.
    bool runAndWait(TSQLTabFile* tab)
    {
        TfraSQLFrame* f = tab->Frame();
        f->ExecuteSQL();
        return QTest::qWaitFor([f] { return !f->QueryInProgress() && !f->RunTaskActive(); }, 15000);
    }
};

TEST_F(SQLTabs, NewQueriesAreNumberedAndARestartContinuesAboveTheHighest)
{
    Show();
    TSQLTabFile* first = newQuery();
    TSQLTabFile* second = newQuery();
    ASSERT_TRUE(first && second && first != second);
    // Captions count up from 1 in creation order.
    EXPECT_EQ(captions(), QStringList({"Query1", "Query2"}));
    // The tab's number also ends the object names of its header and frame, so Query2 gives
    // fraSQLTab2 and fraSQLFrame2.
    EXPECT_EQ(second->Header()->objectName(), "fraSQLTab2");
    EXPECT_EQ(second->Frame()->objectName(), "fraSQLFrame2");
    EXPECT_EQ(second->Filename(), autoFile("Query2"));
    // A new query opens on the default database, here the demo connection.
    EXPECT_EQ(second->Frame()->Database(), "SQLite > Demo > MAIN");
    EXPECT_TRUE(second->Header()->IsCurrent());
    EXPECT_FALSE(first->Header()->IsCurrent());

    type(second, "select 2");
    tabs().ActivateTab(first);
    // The typed text is still too fresh for the pause-based write, so the file here comes from the
    // switch away from the tab.
    EXPECT_EQ(readFile(autoFile("Query2")), "select 2") << "a tab switch writes the automatic file";
    EXPECT_TRUE(second->Header()->CanSave()) << "and the tab stays marked as changed";
    EXPECT_EQ(tabs().CurrentSQLFrame(), first->Frame());

    // Restart closes the window and starts a new one over the same settings directory.
    Restart();
    EXPECT_EQ(captions(), QStringList({"Query2"})) << "the blank tab is not kept";
    EXPECT_FALSE(QFile::exists(autoFile("Query1")));
    ASSERT_TRUE(current());
    EXPECT_EQ(text(current()), "select 2");
    // Text loaded back from the automatic file counts as unchanged after a restart.
    EXPECT_FALSE(current()->Header()->CanSave());
    newQuery();
    // The next number is one above the highest caption left, Query2 plus one gives Query3, not the
    // tab count plus one.
    EXPECT_EQ(captions(), QStringList({"Query2", "Query3"}));
}

// Run as a child process by the test below: types into a new tab, waits for the automatic file,
// then dies without any tab switch or close.
void TypeAndGetKilled()
{
    // The child's message callback ignores everything, so a startup message cannot stop it before
    // the kill.
    TDM dm(TDM::Environment{binDir(), [](const QString&) {}});
    ASSERT_TRUE(dm.DataModuleCreate());
    TfrmSKVO w(dm);
    w.show();
    w.AppIdle();
    w.Actions->acNewQuery->trigger();
    TSQLTabFile* tab = w.Tabs().CurrentFile();
    ASSERT_TRUE(tab);
    QTest::keyClicks(parts(tab->Frame()).MemoCode, "SELECT 42 AS answer");
    const QString file = tab->Filename();
    // Waits up to 10 seconds for the automatic file; the result is not checked here because the
    // parent checks the text after the restart.
    QTest::qWaitFor([&] { return readFile(file) == "SELECT 42 AS answer"; }, 10000);
    // SIGKILL cannot be caught, so no close handler or tab switch runs; only what was written
    // while typing can survive, and the parent checks for a crash exit.
    std::raise(SIGKILL);
}

// The same test binary runs twice: the parent takes the normal branch, and the child, started with
// SKARVO_TEST_VICTIM set, takes the first branch and dies.
TEST(SQLTabsProcess, TypedTextSurvivesAKillWithoutATabSwitch)
{
    if (qEnvironmentVariableIsSet("SKARVO_TEST_VICTIM")) {
        TypeAndGetKilled();
        return;
    }
    IsolatedSettings iso;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SKARVO_TEST_VICTIM", "1");
    // HOME and XDG_CONFIG_HOME point at the isolated root so the child writes into the settings
    // directory the parent reads afterwards.
    env.insert("XDG_CONFIG_HOME", iso.root());
    env.insert("HOME", iso.root());
    // The offscreen platform lets the child create its window without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    // Starts this very executable with a filter that runs this test alone, so the child reaches
    // the victim branch.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=SQLTabsProcess.TypedTextSurvivesAKillWithoutATabSwitch"});
    ASSERT_TRUE(child.waitForFinished(60000));
    // A crash exit proves the child was killed and did not end normally, where closing could have
    // written the file; its output is shown if not.
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();

    TDM dm(TDM::Environment{binDir(), [](const QString&) {}});
    ASSERT_TRUE(dm.DataModuleCreate());
    TfrmSKVO w(dm);
    TSQLTabFile* tab = w.Tabs().CurrentFile();
    ASSERT_TRUE(tab) << "the automatic file is reopened at the next start";
    EXPECT_EQ(parts(tab->Frame()).MemoCode->toPlainText(), "SELECT 42 AS answer");
    // The reopened tab keeps the caption of its file, Query1.
    EXPECT_EQ(tab->Header()->Caption(), "Query1");
    w.AppIdle();
    w.Actions->acNewQuery->trigger();
    // Numbering continues above the restored tab, so the next new query is Query2.
    EXPECT_EQ(w.Tabs().CurrentHeader()->Caption(), "Query2");
    w.close();
}

// Run as a child process by the test below: opens the user file named in SKARVO_TEST_FILE, types
// a line without saving, waits for its recovery copy, then dies.
void EditUserFileAndGetKilled()
{
    TDM dm(TDM::Environment{binDir(), [](const QString&) {}});
    ASSERT_TRUE(dm.DataModuleCreate());
    TfrmSKVO w(dm);
    w.show();
    w.AppIdle();
    // The user file to edit comes from the parent through SKARVO_TEST_FILE.
    const QString file = qEnvironmentVariable("SKARVO_TEST_FILE");
    w.Tabs().OpenMultipleFiles({file});
    TSQLTabFile* tab = w.Tabs().CurrentFile();
    ASSERT_TRUE(tab && tab->Filename() == file);
    // Moving to the end and pressing Return puts the typed line after the file's text, giving
    // "select 1;\nselect sum(amount) from sales;".
    parts(tab->Frame()).MemoCode->moveCursor(QTextCursor::End);
    QTest::keyClick(parts(tab->Frame()).MemoCode, Qt::Key_Return);
    QTest::keyClicks(parts(tab->Frame()).MemoCode, "select sum(amount) from sales;");
    // The recovery copy's path is derived from the settings directory and the user file's path; it
    // is never the user file itself.
    const QString copy = TabJournal::RecoveryFileName(dm.SettingsDir(), file);
    // The kill happens only once the copy holds the typed line; if it never does, the child
    // returns normally and the parent's crash-exit check fails.
    if (QTest::qWaitFor([&] { return readFile(copy).endsWith("from sales;"); }, 10000))
        std::raise(SIGKILL);
}

TEST(SQLTabsProcess, UnsavedEditsOfAUserFileSurviveAKill)
{
    // The value "edit" keeps this victim branch apart from the other process test, which sets the
    // variable to "1".
    if (qEnvironmentVariable("SKARVO_TEST_VICTIM") == "edit") {
        EditUserFileAndGetKilled();
        return;
    }
    IsolatedSettings iso;
    const QString revenue = writeFile(iso.root() + "/work/revenue.sql", "select 1;");
    // Both rounds reuse this lambda, each killing a child that edited the file while it held
    // "select 1;".
    auto killAfterEditing = [&] {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SKARVO_TEST_VICTIM", "edit");
        env.insert("SKARVO_TEST_FILE", revenue);
        env.insert("XDG_CONFIG_HOME", iso.root());
        env.insert("HOME", iso.root());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=SQLTabsProcess.UnsavedEditsOfAUserFileSurviveAKill"});
        EXPECT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();
    };
    // The question quotes the file's path with native separators, the same wording in both rounds.
    const QString question = "\"" + QDir::toNativeSeparators(revenue) +
                             "\" has unsaved changes from the last run: restore them?";
    killAfterEditing();
    {
        // Yes to the restore question; anything asked later gets No.
        ScriptedUser user;
        user.answers = {mrYes};
        TDM dm(TDM::Environment{binDir(), [](const QString&) {}});
        ASSERT_TRUE(dm.DataModuleCreate());
        TfrmSKVO w(dm);
        w.show();
        // Processing events lets the question that follows showing the window be asked before it
        // is checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(user.asked, QStringList{question});
        TSQLTabFile* tab = w.Tabs().CurrentFile();
        ASSERT_TRUE(tab);
        EXPECT_EQ(tab->Filename(), revenue);
        EXPECT_EQ(parts(tab->Frame()).MemoCode->toPlainText(), "select 1;\nselect sum(amount) from sales;");
        EXPECT_TRUE(tab->Header()->CanSave()) << "restored as unsaved changes";
        // The restored lines are only in the editor; the file on disk still holds what was there
        // before the kill.
        EXPECT_EQ(readFile(revenue), "select 1;") << "the user's file is written only by Save";
        // Saving ends the recovery; a normal exit asks nothing more.
        w.Tabs().acSaveFileExecute();
        // Saving writes the file and removes the recovery copy, so the normal close that follows
        // has nothing to ask.
        EXPECT_FALSE(QFile::exists(TabJournal::RecoveryFileName(dm.SettingsDir(), revenue)));
        EXPECT_TRUE(w.close());
    }
    // After the window is destroyed, the user file holds exactly what the save wrote.
    EXPECT_EQ(readFile(revenue), "select 1;\nselect sum(amount) from sales;");

    // Declined: the copy goes and the question does not come again.
    writeFile(revenue, "select 1;");
    // The file is put back to its first text before the second kill, so only the declined edit
    // could change it.
    killAfterEditing();
    // Two starts: the first asks once and gets No, which deletes the copy; the second finds no
    // copy and asks nothing.
    for (int run = 0; run < 2; ++run) {
        ScriptedUser user; // answers No
        TDM dm(TDM::Environment{binDir(), [](const QString&) {}});
        ASSERT_TRUE(dm.DataModuleCreate());
        TfrmSKVO w(dm);
        w.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(user.asked, run == 0 ? QStringList{question} : QStringList{});
        EXPECT_FALSE(QFile::exists(TabJournal::RecoveryFileName(dm.SettingsDir(), revenue)));
        EXPECT_TRUE(w.close());
    }
    // Declining leaves the user file exactly as written before the kill.
    EXPECT_EQ(readFile(revenue), "select 1;");
}

TEST_F(SQLTabs, RestoredTabsReturnOnTheirDatabase)
{
    const QString other = "SQLite > Other > MAIN", gone = "SQLite > Gone > MAIN";
    // Two more SQLite connections besides the demo one; OpenMode=CreateUTF8 lets their database
    // files be created.
    writeFile(iso.settingsDir() + "Connections.ini",
              "[Demo]\nDriverID=SQLite\nDatabase=SkarvoDemo.db\n\n"
              "[Other]\nDriverID=SQLite\nOpenMode=CreateUTF8\nDatabase=other.db\n\n"
              "[Gone]\nDriverID=SQLite\nOpenMode=CreateUTF8\nDatabase=gone.db\n");
    // Adds both databases to the tree; the restart that follows builds the window over the new
    // connections.
    dm->AppendRecordToTree({"MAIN", other, true, 2, 2, false, ""});
    dm->AppendRecordToTree({"MAIN", gone, true, 2, 2, false, ""});
    Restart();
    Show();
    // The default database is still the demo one, which the lost tab must fall back to.
    ASSERT_EQ(w->DefaultDB(), "SQLite > Demo > MAIN");

    // A table's tab as "Open Table..." makes it, a user file, a new query switched over by the
    // selector, and a tab on a database that leaves the tree.
    ASSERT_TRUE(tabs().OpenTableInNewTab(other + " > NO_SCHEMA > orders", "orders", QString()));
    // Typing gives the table's tab text, so it is kept across the restart.
    type(current(), "select * from orders");
    const QString mine = userFile("mine.sql", "select 1");
    // A user file opened directly on the other database rather than the default.
    tabs().DoNewQuery(other, mine, nullptr, QString(), true);
    TSQLTabFile* picked = newQuery();
    type(picked, "select 2");
    // Emitting the selector's signal acts as if the user picked the other database in the tab.
    Q_EMIT parts(picked->Frame()).ceDatabase->picked(other);
    ASSERT_EQ(picked->Frame()->Database(), other);
    TSQLTabFile* lost = newQuery();
    type(lost, "select 3");
    ASSERT_OK(lost->Frame()->SetDatabase(gone, false, false));
    // The numbered captions are kept before the restart because the map below is keyed by caption.
    const QString pickedCaption = picked->Header()->Caption(), lostCaption = lost->Header()->Caption();
    // Deleting the record takes the tab's database out of the tree before the restart.
    ASSERT_OK(dm->DeleteFromTreeById(gone));

    Restart();
    QMap<QString, QString> databases;
    // Maps each restored tab's caption to the database it came back on.
    for (TSQLTabFile* tab : tabs().Tabs())
        databases[tab->Header()->Caption()] = tab->Frame()->Database();
    EXPECT_EQ(databases, (QMap<QString, QString>{{"orders", other},
                                                 {"mine.sql", other},
                                                 {pickedCaption, other},
                                                 {lostCaption, "SQLite > Demo > MAIN"}}))
        << "a database gone from the tree falls back to the default one";
}

TEST_F(SQLTabs, TypingWritesOnlyAutomaticFilesAfterAPause)
{
    Show();
    TSQLTabFile* tab = newQuery();
    type(tab, "select 1");
    // Checked straight after typing: the automatic file waits for a pause, so it does not exist
    // yet.
    EXPECT_FALSE(QFile::exists(tab->Filename())) << "not while typing";
    // Within 3 seconds the pause has passed and the file holds the typed text.
    EXPECT_TRUE(QTest::qWaitFor([&] { return readFile(tab->Filename()) == "select 1"; }, 3000));
    EXPECT_TRUE(tab->Header()->CanSave()) << "still unsaved for the user";
    // AppIdle refreshes the actions, and Save is enabled because the automatic write is not a
    // save.
    w->AppIdle();
    EXPECT_TRUE(w->Actions->acSaveFile->isEnabled());

    // A user file is written by the user only.
    const QString mine = userFile("mine.sql", "select 'disk'");
    tabs().OpenMultipleFiles({mine});
    TSQLTabFile* user = current();
    ASSERT_EQ(user->Filename(), mine);
    type(user, "-- edit ");
    // Waits half a second past the automatic save delay, so a timer-based write of this tab would
    // have run.
    QTest::qWait(TSQLTabFile::kAutoSaveDelayMs + 500);
    // A tab switch writes automatic files, but the user file must still hold its text from disk.
    tabs().ActivateTab(tab);
    EXPECT_EQ(readFile(mine), "select 'disk'");
    EXPECT_TRUE(user->Header()->CanSave());
}

TEST_F(SQLTabs, AnAutomaticFileThatCannotBeWrittenKeepsTheTextAndTheWindow)
{
    Show();
    TSQLTabFile* tab = newQuery();
    // A folder where the file should go: the write fails as on a full or read-only disk.
    ASSERT_TRUE(QDir().mkpath(tab->Filename()));
    type(tab, "select 'precious'");
    // The failed write returns false and puts a message in the status bar instead of raising an
    // error.
    EXPECT_FALSE(tab->WriteAutomaticFile());
    EXPECT_TRUE(w->StatusText().contains("Could not save")) << w->StatusText().toStdString();

    // Close is refused because the tab's text could not be kept on disk.
    EXPECT_FALSE(w->close()) << "closing would lose the text";
    EXPECT_EQ(text(tab), "select 'precious'");
    // One question, with the default No answer, is asked while closing.
    ASSERT_EQ(user.asked.size(), 1);
    EXPECT_TRUE(user.asked[0].startsWith("Could not save")) << user.asked[0].toStdString();

    // With the folder gone, the write at the restart's close can succeed, so the text comes back
    // in the new window.
    ASSERT_TRUE(QDir(tab->Filename()).removeRecursively());
    Restart();
    ASSERT_TRUE(current());
    EXPECT_EQ(text(current()), "select 'precious'");
}

TEST_F(SQLTabs, AFullDiskLeavesTabFilesAndSettingsAsTheyWere)
{
    Show();
    TSQLTabFile* tab = newQuery();
    const QByteArray saved = "select 'SAVED BEFORE FULL' as a;";
    type(tab, saved);
    // The first write succeeds with only this text, the contents the failed write must leave in
    // place.
    ASSERT_TRUE(tab->WriteAutomaticFile());
    type(tab, " -- typed when the disk was full");
    bool written = true;
    {
        // While this guard lives, files may not grow past 8 bytes, so the longer text cannot be
        // written.
        FileSizeLimit disk(8);
        written = tab->WriteAutomaticFile();
    }
    EXPECT_FALSE(written);
    // The earlier contents are still there in full, so a failed write does not truncate the old
    // file.
    EXPECT_EQ(readFile(tab->Filename()), saved);
    EXPECT_TRUE(w->StatusText().startsWith("Could not save")) << w->StatusText().toStdString();
    // Once the limit is lifted, the same text writes normally.
    ASSERT_TRUE(tab->WriteAutomaticFile());

    // The settings written at close do not fit; the tab's file does.
    w->SaveObligatoryParameters();
    const QString settingsFile = iso.settingsDir() + "Settings.ini";
    const QByteArray settingsBefore = readFile(settingsFile);
    ASSERT_FALSE(settingsBefore.isEmpty());
    // Forty recent files make the settings larger than the 200-byte limit below, while the tab's
    // file still fits under it.
    for (int i = 0; i < 40; ++i)
        w->AddRecentFilesMenuItem(QStringLiteral("/data/reports/monthly/report%1.sql").arg(i), false);
    bool closed = false;
    {
        FileSizeLimit disk(200);
        // The window still closes under the limit; the failed settings write is reported in one
        // question.
        closed = CloseWindow();
    }
    EXPECT_TRUE(closed);
    ASSERT_EQ(user.asked.size(), 1);
    EXPECT_TRUE(user.asked[0].startsWith("Could not save the settings")) << user.asked[0].toStdString();
    // The settings file is unchanged byte for byte, not cut short by the failed write.
    EXPECT_EQ(readFile(settingsFile), settingsBefore);

    // The window was already closed by CloseWindow, so Start is used rather than Restart.
    Start();
    ASSERT_TRUE(current());
    EXPECT_EQ(text(current()), QString(saved + " -- typed when the disk was full"));
}

TEST_F(SQLTabs, AnEmptyAutomaticFileIsNeverTakenForABlankTab)
{
    Show();
    // Emptying a tab removes its file instead of writing it empty.
    TSQLTabFile* tab = newQuery();
    type(tab, "select 1");
    ASSERT_TRUE(tab->WriteAutomaticFile());
    // Selecting all and deleting empties the editor before the next write.
    parts(tab->Frame()).MemoCode->selectAll();
    QTest::keyClick(parts(tab->Frame()).MemoCode, Qt::Key_Delete);
    // Writing an empty tab succeeds by deleting its file, so no empty automatic file is ever left
    // by the program.
    ASSERT_TRUE(tab->WriteAutomaticFile());
    EXPECT_FALSE(QFile::exists(tab->Filename()));

    // So an empty one found at start lost its text: no blank tab, the file stays, the user is told.
    writeFile(autoFile("Query5"), "");
    writeFile(autoFile("Query6"), "select 6");
    Restart();
    // Only Query6 comes back; Query5 stays on disk and its name appears in the status text.
    EXPECT_EQ(captions(), QStringList({"Query6"}));
    EXPECT_TRUE(QFile::exists(autoFile("Query5")));
    EXPECT_TRUE(w->StatusText().contains("\"Query5.sql\" found empty")) << w->StatusText().toStdString();
}

TEST_F(SQLTabs, UserFilesOpenOnceWithTheirNamePathAndReadOnlyState)
{
    Show();
    // This file starts with a UTF-8 byte-order mark, and the line below checks the accented text
    // it decodes to.
    const QString a = userFile("a.sql", "\xEF\xBB\xBFselect '\xC3\xA9t\xC3\xA9'");
    const QString b = userFile("b.sql", "select 'b'");
    const QString locked = userFile("locked.sql", "select 'locked'");
    // Read permission only, so the program must open this file read-only.
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    tabs().OpenMultipleFiles({a});
    // Two files in one call open two tabs, and the last one opened becomes current.
    tabs().OpenMultipleFiles({b, locked});
    EXPECT_EQ(captions(), QStringList({"a.sql", "b.sql", "locked.sql"}));
    EXPECT_EQ(text(tabs().Tabs()[0]), QString::fromUtf8("select 'été'")) << "the byte-order mark decides";

    // Files already open add no tab, and since two were named the active tab stays where it was.
    tabs().OpenMultipleFiles({a, b});
    EXPECT_EQ(tabs().Count(), 3);
    EXPECT_EQ(current()->Filename(), locked) << "several files do not change the active tab";
    // Naming just one already-open file brings its tab to the front.
    tabs().OpenMultipleFiles({a});
    EXPECT_EQ(tabs().Count(), 3);
    EXPECT_EQ(current()->Filename(), a) << "one open file is brought to the front";
    EXPECT_EQ(current()->Header()->CaptionHint(), QDir::toNativeSeparators(a));
    EXPECT_FALSE(current()->Header()->IsReadOnly());

    // The third tab, in opening order, is the locked file.
    TSQLTabFile* ro = tabs().Tabs()[2];
    EXPECT_TRUE(ro->Header()->IsReadOnly());
    EXPECT_EQ(ro->Header()->CurrentCloseGlyph(), TfraSQLTab::CloseGlyph::Padlock);
    EXPECT_TRUE(parts(ro->Frame()).MemoCode->isReadOnly());
    EXPECT_FALSE(parts(tabs().Tabs()[1]->Frame()).MemoCode->isReadOnly());

    // Names that look like patterns or mark-up are shown as they are.
    const QString odd = userFile("<b>50%1 off<b>.sql", "select 50");
    tabs().OpenMultipleFiles({odd});
    EXPECT_EQ(current()->Header()->Caption(), "<b>50%1 off<b>.sql");
    EXPECT_EQ(current()->Header()->lbCaption->text(), "<b>50%1 off<b>.sql");
    EXPECT_EQ(current()->Header()->lbCaption->textFormat(), Qt::PlainText);
    // Closing it puts the count back to three for the recent-file check below.
    tabs().CloseTab(current()->Header(), false);

    // A file that vanished from the recent list is reported and kept there.
    w->AddRecentFilesMenuItem(iso.root() + "/work/gone.sql", true);
    tabs().OpenRecentFile(iso.root() + "/work/gone.sql");
    ASSERT_EQ(user.asked.size(), 1);
    EXPECT_EQ(user.asked[0], "File \"" + QDir::toNativeSeparators(iso.root() + "/work/gone.sql") + "\" not found");
    EXPECT_EQ(tabs().Count(), 3);
}

TEST_F(SQLTabs, SavingANewQueryMovesItToTheUserFile)
{
    Show();
    TSQLTabFile* tab = newQuery();
    type(tab, "select 'kept'");
    ASSERT_TRUE(tab->WriteAutomaticFile());
    ASSERT_TRUE(QFile::exists(autoFile("Query1")));
    const QString chosen = iso.root() + "/work/report.sql";
    QDir().mkpath(iso.root() + "/work");
    QStringList proposed;
    // OnSaveDialog stands in for the file dialog: it gets the proposed name and returns the chosen
    // path, and an empty string cancels.
    tabs().OnSaveDialog = [&](const QString& p) {
        proposed << p;
        return chosen;
    };
    w->AppIdle();
    ASSERT_TRUE(w->Actions->acSaveFile->isEnabled());
    w->Actions->acSaveFile->trigger();

    // The proposed name is the tab's caption, Query1.
    EXPECT_EQ(proposed, QStringList({"Query1"}));
    // The save moves the text into the user file and deletes the automatic file.
    EXPECT_FALSE(QFile::exists(autoFile("Query1")));
    EXPECT_EQ(readFile(chosen), "select 'kept'") << "UTF-8 without byte-order mark";
    EXPECT_EQ(tab->Header()->Caption(), "report.sql");
    EXPECT_EQ(tab->Header()->CaptionHint(), QDir::toNativeSeparators(chosen));
    // From now on the tab is tied to a user-defined file, so later edits save there.
    EXPECT_TRUE(tab->FilenameIsUserDefined());
    EXPECT_FALSE(tab->Header()->CanSave());
    w->AppIdle();
    // With nothing changed since the save, AppIdle disables Save again.
    EXPECT_FALSE(w->Actions->acSaveFile->isEnabled());

    // Closing it puts it at the top of the recent files.
    tabs().CloseTab(tab->Header(), false);
    // Closing the saved tab puts its path first in the recent files.
    EXPECT_EQ(w->settings().recentFiles.value(0), chosen);
}

TEST_F(SQLTabs, ClosingATabAsksOnlyWhenTextWouldBeLost)
{
    Show();

    // A blank new tab goes without a question, and so does its file.
    TSQLTabFile* blank = newQuery();
    const QString blankFile = blank->Filename();
    // Closing a tab with no text asks nothing and deletes its automatic file.
    EXPECT_TRUE(tabs().CloseTab(blank->Header(), false));
    EXPECT_TRUE(user.asked.isEmpty());
    EXPECT_FALSE(QFile::exists(blankFile));

    // An automatic file with text but no changes (as after a restart): asked; No deletes it.
    writeFile(autoFile("Query7"), "select 7");
    tabs().OpenMultipleFiles({autoFile("Query7")});
    ASSERT_EQ(current()->Header()->Caption(), "Query7");
    // Not changed, yet closing still asks, since deleting the file would lose the text.
    EXPECT_FALSE(current()->CanSave());
    user.answers = {mrNo};
    EXPECT_TRUE(tabs().CloseTab(current()->Header(), false));
    EXPECT_EQ(user.asked, QStringList({"Do you want to save changes to \"Query7.sql\"?"}));
    // Answering No deletes the automatic file with the tab.
    EXPECT_FALSE(QFile::exists(autoFile("Query7")));

    // A changed tab, Yes, then the save dialog is cancelled: the tab stays, changed and usable.
    user.asked.clear();
    TSQLTabFile* tab = newQuery();
    type(tab, "SELECT 5 AS five");
    // The save dialog is cancelled by returning an empty path.
    tabs().OnSaveDialog = [](const QString&) { return QString(); };
    user.answers = {mrYes};
    // Yes followed by a cancelled save dialog stops the close, so CloseTab returns false.
    EXPECT_FALSE(tabs().CloseTab(tab->Header(), false));
    ASSERT_EQ(user.asked.size(), 1);
    EXPECT_EQ(tabs().Count(), 1);
    EXPECT_TRUE(tab->Header()->CanSave());
    // The stopped close left no query being aborted, so the tab can still run SQL.
    EXPECT_FALSE(tab->Frame()->AbortingQuery());
    // A query still runs in the tab and returns its one row.
    ASSERT_TRUE(runAndWait(tab));
    ASSERT_EQ(tab->Frame()->ResultFrames().size(), 1);
    EXPECT_EQ(tab->Frame()->ResultFrames()[0]->Dataset()->recordCount(), 1);

    // A changed user file names its full path; Cancel keeps it.
    const QString mine = userFile("mine.sql", "select 1");
    tabs().OpenMultipleFiles({mine});
    type(current(), "-- more ");
    user.asked.clear();
    // Cancel keeps the changed user file open, next to the changed query tab from before.
    user.answers = {mrCancel};
    EXPECT_FALSE(tabs().CloseTab(current()->Header(), false));
    EXPECT_EQ(user.asked, QStringList({"Do you want to save changes to \"" + QDir::toNativeSeparators(mine) + "\"?"}));
    // Two tabs remain: the query tab kept above and the user file.
    EXPECT_EQ(tabs().Count(), 2);
}

TEST_F(SQLTabs, CancelAtAnExitQuestionKeepsEveryTabAsItWas)
{
    Show();
    // The four tabs are a query with text, changed a.sql, changed b.sql and a second query with
    // text.
    type(newQuery(), "select 1");
    tabs().OpenMultipleFiles({userFile("a.sql", "select 'a'")});
    type(current(), "-- a ");
    tabs().OpenMultipleFiles({userFile("b.sql", "select 'b'")});
    type(current(), "-- b ");
    type(newQuery(), "select 4");
    const QStringList before = captions();
    QStringList texts;
    for (TSQLTabFile* tab : tabs().Tabs())
        texts << text(tab);

    // Only the two changed user files are asked about; the query tabs raise no question when the
    // window closes.
    user.answers = {mrNo, mrCancel}; // a.sql: not saved; b.sql: Cancel
    EXPECT_FALSE(w->close());
    // Cancel at b.sql ends the questions, so exactly two were asked.
    EXPECT_EQ(user.asked.size(), 2);
    EXPECT_EQ(captions(), before);
    QStringList after;
    for (TSQLTabFile* tab : tabs().Tabs()) {
        after << text(tab);
        // Every tab is still marked changed, including a.sql, whose No answer was undone by the
        // later Cancel.
        EXPECT_EQ(tab->Header()->CanSave(), true) << tab->Header()->Caption().toStdString();
        EXPECT_FALSE(tab->Frame()->AbortingQuery());
    }
    EXPECT_EQ(after, texts);
    ASSERT_TRUE(current());
    // The current tab still runs a query after the aborted close.
    EXPECT_TRUE(runAndWait(current())) << "the tabs still work";

    user.asked.clear();
    // The second close asks the same two questions and No to both lets the window close.
    user.answers = {mrNo, mrNo};
    EXPECT_TRUE(CloseWindow());
    EXPECT_EQ(user.asked.size(), 2);
}

// Edits of a result still waiting to be saved are asked about before they would be lost: a re-run
// (F5), closing the tab (Alt+C) and closing the window. Yes saves them and goes on, No drops them
// and goes on, Cancel stops and keeps everything as it was.
TEST_F(SQLTabs, PendingEditsAreAskedAboutBeforeTheyWouldGo)
{
    const QString db = "SQLite > Edits > MAIN";
    // A separate SQLite database holds the table edited in every case.
    writeFile(iso.settingsDir() + "Connections.ini",
              "[Demo]\nDriverID=SQLite\nDatabase=SkarvoDemo.db\n\n"
              "[Edits]\nDriverID=SQLite\nOpenMode=CreateUTF8\nDatabase=edits.db\n");
    dm->AppendRecordToTree({"MAIN", db, true, 2, 2, false, ""});
    // Restart builds the window over the new connection.
    Restart();
    // Reads the table with the sqlite3 command-line tool, outside the program, so only committed
    // changes are seen.
    const auto stored = [&] {
        QProcess p;
        p.start("sqlite3", {iso.settingsDir() + "edits.db", "SELECT name FROM items"});
        EXPECT_TRUE(p.waitForFinished(15000));
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    enum How { F5, CloseTab, CloseWindow };
    struct Case {
        How how;
        int answer;
        bool goesOn;       // the run starts, the tab or the window closes
        const char* after; // the table then
    };
    // Nine cases, one per answer for each way: Yes commits the edit as "saved", No and Cancel
    // leave "before" in the table.
    const Case cases[] = {
        {F5, mrYes, true, "saved"},          {F5, mrNo, true, "before"},          {F5, mrCancel, false, "before"},
        {CloseTab, mrYes, true, "saved"},    {CloseTab, mrNo, true, "before"},    {CloseTab, mrCancel, false, "before"},
        {CloseWindow, mrYes, true, "saved"}, {CloseWindow, mrNo, true, "before"}, {CloseWindow, mrCancel, false, "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1, answer %2").arg(c.how == F5 ? "F5" : c.how == CloseTab ? "Alt+C" : "window closed").arg(c.answer).toStdString());
        // A case that closed the window reset it, so the next case starts a new one.
        if (!w)
            Start();
        Show();
        // The window is made active so the key presses below reach its shortcuts.
        QApplication::setActiveWindow(w.get());
        // A result of the table with one edit typed into it.
        TfraSQLFrame* f = tabs().DoNewQuery(db, QString(), nullptr, QString(), true);
        TSQLTabFile* tab = current();
        ASSERT_TRUE(f && tab && tab->Frame() == f);
        // Each case recreates the table with one row holding "before", then selects it into a
        // result grid.
        parts(f).MemoCode->setPlainText("DROP TABLE IF EXISTS items;\nCREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT);\n"
                                        "INSERT INTO items VALUES (1, 'before')");
        ASSERT_TRUE(runAndWait(tab));
        parts(f).MemoCode->setPlainText("SELECT id, name FROM items");
        ASSERT_TRUE(runAndWait(tab));
        ASSERT_EQ(f->ResultFrames().size(), 1);
        TfraGridFrame* g = f->ResultFrames()[0];
        TQoGrid* grid = g->ResultGrid();
        g->UpdateActions();
        ASSERT_TRUE(grid->SelectCell(1, 0));
        // F2 opens the grid's cell editor; Return commits the typed value as one pending change,
        // not yet written to the table.
        QTest::keyClick(grid, Qt::Key_F2);
        auto* editor = grid->findChild<QLineEdit*>("CellEditor");
        ASSERT_TRUE(editor);
        QTest::keyClicks(editor, "saved");
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        ASSERT_EQ(g->Dataset()->changeCount(), 1);
        // The QPointer becomes null when the result frame is deleted, which shows whether the
        // re-run replaced the results.
        const QPointer<TfraGridFrame> edited(g);

        user.asked.clear();
        user.answers = {c.answer};
        bool closed = false;
        switch (c.how) {
        case F5:
            QTest::keyClick(parts(f).MemoCode, Qt::Key_F5);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !f->QueryInProgress() && !f->RunTaskActive(); }, 15000));
            break;
        case CloseTab: {
            const int before = tabs().Count();
            // Alt+C closes the current tab; whether it closed is read from the tab count.
            QTest::keyClick(parts(f).MemoCode, Qt::Key_C, Qt::AltModifier);
            closed = tabs().Count() < before;
            break;
        }
        case CloseWindow:
            closed = w->close();
            break;
        }
        // The first question is about the table's pending edit; any later ones get No from the
        // empty queue.
        ASSERT_GE(user.asked.size(), 1);
        EXPECT_EQ(user.asked[0], "Do you want to save your changes to table \"main.items\"?");
        EXPECT_EQ(stored(), c.after);
        if (c.how == F5) {
            // Frames scheduled for deletion are deleted now, so the QPointer and the result list
            // show the state after the run.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_EQ(f->ResultFrames().size(), 1);
            TfraGridFrame* now = f->ResultFrames()[0];
            EXPECT_EQ(edited.isNull(), c.goesOn) << "a run that went on made new results";
            // A run that went on made a new result with no pending changes; a cancelled one kept
            // the old result with its one edit.
            EXPECT_EQ(now->Dataset()->changeCount(), c.goesOn ? 0 : 1);
            if (c.goesOn)
                EXPECT_EQ(now->Dataset()->value(0, 1).toString(), c.after) << "the run shows the table as it is now";
        } else {
            EXPECT_EQ(closed, c.goesOn);
            if (!c.goesOn) {
                EXPECT_EQ(g->Dataset()->changeCount(), 1) << "the edit stays pending";
                EXPECT_EQ(user.asked.size(), 1) << "nothing else was asked";
            }
        }
        // Next case from a clean state: no edits pending, no tab.
        if (c.how == CloseWindow && closed) {
            w.reset();
            dm.reset();
            continue;
        }
        // Dropping pending edits first keeps the table question from coming up when all tabs
        // close.
        for (TSQLTabFile* open : tabs().Tabs())
            for (TfraGridFrame* frame : open->Frame()->ResultFrames())
                frame->Dataset()->cancelUpdates();
        // With the queue empty, every question the closing tabs ask gets No.
        user.answers.clear(); // No to whatever else is asked
        tabs().CloseAllTabs(false);
        ASSERT_EQ(tabs().Count(), 0);
    }
}

TEST_F(SQLTabs, NextTabCyclesInCreationOrderAndKeepsASingleTab)
{
    Show();
    TSQLTabFile* only = newQuery();
    // With only one tab, Next tab keeps it current.
    w->Actions->acNextTab->trigger();
    EXPECT_EQ(current(), only);
    EXPECT_TRUE(only->Header()->IsCurrent());

    type(only, "select 'first'");
    TSQLTabFile* second = newQuery();
    // Creating a new tab leaves the current one, and that writes its automatic file.
    EXPECT_EQ(readFile(only->Filename()), "select 'first'") << "leaving a tab for a new one is a switch";
    TSQLTabFile* third = newQuery();
    QList<TSQLTabFile*> seen;
    // From the third tab, Next tab wraps to the first, then goes to the second and third.
    for (int i = 0; i < 3; ++i) {
        w->Actions->acNextTab->trigger();
        seen << current();
    }
    EXPECT_EQ(seen, QList<TSQLTabFile*>({only, second, third}));

    // Closing the active middle tab activates the one after it.
    tabs().ActivateTab(second);
    tabs().CloseTab(second->Header(), false);
    EXPECT_EQ(current(), third);
    EXPECT_TRUE(third->Header()->IsCurrent());
    // The active page's tag is 3, the number of the tab that was Query3.
    EXPECT_EQ(w->TC->ActivePage()->Tag(), 3);
}

TEST_F(SQLTabs, QueryThisDatasetOpensATabOverACopyOfTheResult)
{
    Show();
    TSQLTabFile* tab = newQuery();
    parts(tab->Frame()).MemoCode->setPlainText("SELECT 1 AS n UNION ALL SELECT 2 UNION ALL SELECT 3");
    ASSERT_TRUE(runAndWait(tab));
    ASSERT_EQ(tab->Frame()->ResultFrames().size(), 1);
    // Opens a new tab over a copy of this result.
    tab->Frame()->ResultFrames()[0]->QueryThisDataset();

    TSQLTabFile* local = current();
    ASSERT_NE(local, tab);
    EXPECT_EQ(local->Header()->Caption(), "Local Query1");
    // The new tab's frame is internal, working on the copied data rather than a connection from
    // the tree.
    EXPECT_TRUE(local->Frame()->Internal());
    EXPECT_EQ(text(local), "SELECT * FROM MemTable");
    EXPECT_EQ(local->Filename(), autoFile("Local Query1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return local->Frame()->ResultFrames().size() == 1; }, 15000));
    // The copy holds all three rows of the result.
    EXPECT_EQ(local->Frame()->ResultFrames()[0]->Dataset()->recordCount(), 3);

    tabs().ActivateTab(tab);
    tab->Frame()->ResultFrames()[0]->QueryThisDataset();
    // "Local Query1" is already used by the first local tab, so the second gets the suffix " 2"
    // and its own file.
    EXPECT_EQ(current()->Header()->Caption(), "Local Query1 2") << "two tabs never share a file";
}

TEST_F(SQLTabs, ExceptionHandlerWritesChangedAutomaticFilesFirst)
{
    Show();
    TSQLTabFile* tab = newQuery();
    type(tab, "select 'before the crash'");
    const QString mine = userFile("mine.sql", "select 1");
    tabs().OpenMultipleFiles({mine});
    type(current(), "-- not saved ");
    // The hook runs while the exception is being shown, so finding the text on disk here proves it
    // was written before that.
    w->OnShowException = [&](const QString&) {
        EXPECT_EQ(readFile(tab->Filename()), "select 'before the crash'");
    };
    try {
        throw std::runtime_error("boom");
    } catch (...) {
        // The exception is handed to the window's handler as it would arrive from the application.
        w->AppException(std::current_exception());
    }
    EXPECT_EQ(readFile(tab->Filename()), "select 'before the crash'");
    EXPECT_EQ(readFile(mine), "select 1") << "user files are never written here";
    // The automatic write does not count as saving; the tab stays marked changed.
    EXPECT_TRUE(tab->Header()->CanSave());
}

TEST_F(SQLTabs, TreeItemAndTableTabs)
{
    Show();
    // A tree path that ends in a table gives a query on the database part of the path.
    TfraSQLFrame* f = tabs().NewQueryForTreeItem("SQLite > Demo > MAIN > customers");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Database(), "SQLite > Demo > MAIN");
    EXPECT_EQ(tabs().CurrentHeader()->Caption(), "Query1");

    // A table's tab is named after the table and gets an automatic file with that name.
    f = tabs().OpenTableInNewTab("SQLite > Demo > MAIN > customers", "customers", "NO_SCHEMA");
    ASSERT_TRUE(f);
    EXPECT_EQ(tabs().CurrentHeader()->Caption(), "customers");
    EXPECT_EQ(current()->Filename(), autoFile("customers"));
    const QStringList lines = parts(f).MemoCode->toPlainText().split('\n');
    EXPECT_EQ(lines.value(0), "-- Change or remove the limitation clause according to your preference:");
    EXPECT_TRUE(lines.value(1).contains("customers") && lines.value(1).contains("1000")) << lines.value(1).toStdString();
    // The tab runs its query on its own; only waiting is needed to get rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f->QueryInProgress() && !f->RunTaskActive() && !f->ResultFrames().isEmpty(); }, 15000))
        << parts(f).MemoCode->toPlainText().toStdString() << "\n" << f->MessagesText().toStdString();
    EXPECT_GT(f->ResultFrames()[0]->Dataset()->recordCount(), 0);

    // Odd table names still give one file of the settings directory per tab.
    for (const char* expected : {"odd%1_name", "odd%1_name 2"}) {
        ASSERT_TRUE(tabs().OpenTableInNewTab("SQLite > Demo > MAIN > x", "odd%1/name", ""));
        EXPECT_EQ(tabs().CurrentHeader()->Caption(), expected);
        EXPECT_EQ(current()->Filename(), autoFile(expected));
        // Even from a table name, the file is automatic and lives in the settings directory.
        EXPECT_FALSE(current()->FilenameIsUserDefined());
    }
}

TEST_F(SQLTabs, WindowKeysReachTheCurrentTabWhereverTheFocusIs)
{
    Show();
    TSQLTabFile* tab = newQuery();
    parts(tab->Frame()).MemoCode->setPlainText("SELECT 1 AS one");
    TfraSQLFrame* f = tab->Frame();
    w->AppIdle();
    f->UpdateActions();
    // The same keys are tried with the focus in the tree and then in the editor.
    for (QWidget* focus : {static_cast<QWidget*>(w->loLeft->grTree), static_cast<QWidget*>(parts(f).MemoCode)}) {
        SCOPED_TRACE(focus->objectName().toStdString());
        // Destroying the results first makes the wait for a new result show that F5 ran.
        f->DestroyRSComponents();
        QTest::keyClick(focus, Qt::Key_F5);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f->QueryInProgress() && !f->RunTaskActive() && !f->ResultFrames().isEmpty(); }, 15000));
        f->UpdateActions();

        const int before = f->BottomHeight();
        // The first Ctrl+R changes the bottom height and the second brings it back to where it
        // was.
        QTest::keyClick(focus, Qt::Key_R, Qt::ControlModifier);
        EXPECT_NE(f->BottomHeight(), before) << "Ctrl+R shows or hides the results";
        QTest::keyClick(focus, Qt::Key_R, Qt::ControlModifier);
        EXPECT_EQ(f->BottomHeight(), before);
    }
}


TEST_F(SQLTabs, KeysMoveBetweenPanesTabsAndMenuEntries)
{
    Show();
    QApplication::setActiveWindow(w.get());
    TSQLTabFile* first = newQuery();
    type(first, "SELECT 1 AS one");
    ASSERT_TRUE(runAndWait(first));
    TfraSQLFrame* f = first->Frame();
    ASSERT_EQ(f->ResultFrames().size(), 1);
    QWidget* grid = f->ResultFrames()[0]->ResultGrid();
    QWidget* tree = w->loLeft->grTree;

    // F6 and Shift+F6: tree, editor, results, round.
    tree->setFocus();
    const auto focusAfter = [&](Qt::KeyboardModifiers mods) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, mods);
        return QApplication::focusWidget();
    };
    // F6 goes tree, editor, results and back to the tree; Shift+F6 goes the other way.
    EXPECT_EQ(focusAfter({}), parts(f).MemoCode);
    EXPECT_EQ(focusAfter({}), grid);
    EXPECT_EQ(focusAfter({}), tree);
    EXPECT_EQ(focusAfter(Qt::ShiftModifier), grid);
    EXPECT_EQ(focusAfter(Qt::ShiftModifier), parts(f).MemoCode);
    // With the results hidden, F6 goes from the editor straight to the tree.
    parts(f).acShowHideRS->trigger(); // results hidden: skipped
    EXPECT_EQ(focusAfter({}), tree);

    // Ctrl+Shift+Tab: the previous tab, the last before the first.
    newQuery();
    newQuery();
    const QStringList order = captions();
    // Ctrl+Shift+Tab is delivered as Backtab; AppIdle runs before the caption is read.
    auto previous = [&] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        w->AppIdle();
        return w->CurrentSQLTabCaption();
    };
    // The newest tab is current, so going back gives the second, then the first, then wraps to the
    // last.
    EXPECT_EQ(previous(), order[1]);
    EXPECT_EQ(previous(), order[0]);
    EXPECT_EQ(previous(), order[2]);

    // The menu panel: a highlight that keys move, Return runs the entry, Escape and a click
    // outside close it.
    QWidget* editor = parts(current()->Frame()).MemoCode;
    editor->setFocus();
    QTest::mouseClick(w->sbMainMenu, Qt::LeftButton);
    ASSERT_TRUE(w->pnMM->isVisible());
    // Opening the menu highlights its first enabled entry.
    EXPECT_EQ(w->pnMM->CurrentEntry(), w->pnMM->EntryOf(w->Actions->acSaveFileAs)) << "the first enabled entry";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(w->pnMM->CurrentEntry(), w->pnMM->EntryOf(w->Actions->acZenMode));
    EXPECT_TRUE(w->pnMM->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(w->pnMM->isVisible());
    EXPECT_FALSE(w->sbMainMenu->isChecked());
    // Escape closes the panel, unchecks its button and returns the focus to the editor.
    EXPECT_EQ(QApplication::focusWidget(), editor) << "the focus goes back";

    QTest::mouseClick(w->sbMainMenu, Qt::LeftButton);
    ASSERT_TRUE(w->pnMM->isVisible());
    // A click near the right end of the tab strip lands outside the panel.
    QTest::mouseClick(w->floTabs, Qt::LeftButton, {}, QPoint(w->floTabs->width() - 5, 5));
    EXPECT_FALSE(w->pnMM->isVisible()) << "a click outside closes it";
    EXPECT_FALSE(w->sbMainMenu->isChecked());

    // The clipboard is cleared so any text found later can only come from the entry that ran.
    QApplication::clipboard()->clear();
    QTest::mouseClick(w->sbMainMenu, Qt::LeftButton);
    // Up is pressed at most ten times to reach the entry, so a missing entry fails the assert
    // instead of looping.
    for (int i = 0; i < 10 && w->pnMM->CurrentEntry() != w->pnMM->EntryOf(w->Actions->acNewGUID); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    ASSERT_EQ(w->pnMM->CurrentEntry(), w->pnMM->EntryOf(w->Actions->acNewGUID));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(w->pnMM->isVisible());
    // 36 characters is the length of a GUID written with hyphens.
    EXPECT_EQ(QApplication::clipboard()->text().size(), 36) << "the entry ran";
}

TEST_F(SQLTabs, EscapeClosesTheRecentFilesPanel)
{
    Show();
    QApplication::setActiveWindow(w.get());
    TSQLTabFile* tab = newQuery();
    w->sbRecentFiles->click();
    ASSERT_TRUE(w->pnRecentFiles->isVisible());
    // The filter box takes the focus within 2 seconds of the panel opening.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->pnRecentFiles->sbxRecentFilesFilter->hasFocus(); }, 2000));
    QTest::keyClick(w->pnRecentFiles->sbxRecentFilesFilter, Qt::Key_Escape);
    EXPECT_FALSE(w->pnRecentFiles->isVisible());
    EXPECT_FALSE(w->sbRecentFiles->isChecked());
    // After Escape, the focus goes back to the current tab's editor.
    EXPECT_TRUE(parts(tab->Frame()).MemoCode->hasFocus());
}

TEST_F(SQLTabs, DisconnectAllAsksFirstAndKeepsTheTabs)
{
    Show();
    TSQLTabFile* a = newQuery();
    TSQLTabFile* b = newQuery();
    type(b, "select 'still here'");
    auto connected = [](TSQLTabFile* t) { return t->Frame()->DBConnState() == dbcsConnected; };
    // Both tabs must be connected before the command, or the checks below would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return connected(a) && connected(b); }, 15000));
    w->AppIdle();

    user.answers = {mrCancel};
    w->Actions->acDisconnectAll->trigger();
    // Cancel at the question leaves both tabs connected.
    ASSERT_EQ(user.asked, QStringList({"Are you sure you want to disconnect all tabs?"}));
    EXPECT_TRUE(connected(a) && connected(b));

    user.answers = {mrOk};
    w->Actions->acDisconnectAll->trigger();
    EXPECT_EQ(a->Frame()->DBConnState(), dbcsDisconnected);
    EXPECT_EQ(b->Frame()->DBConnState(), dbcsDisconnected);
    EXPECT_EQ(tabs().Count(), 2);
    // OK disconnects both tabs but keeps them and their text.
    EXPECT_EQ(text(b), "select 'still here'");
}

TEST_F(SQLTabs, AFileNamedOnTheCommandLineOpensWhenIdle)
{
    const QString file = userFile("start.sql", "select 'from the command line'");
    // The file is set before the window is shown, and it opens only once the program is idle.
    w->SetStartUpFile(file);
    Show();
    w->AppIdle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabs().Count() == 1; }, 2000));
    EXPECT_EQ(current()->Filename(), file);
    // The file opens on the default database.
    EXPECT_EQ(current()->Frame()->Database(), w->DefaultDB());
    w->AppIdle();
    // A second idle pass with a short wait must not open the file again.
    QTest::qWait(50);
    EXPECT_EQ(tabs().Count(), 1) << "opened once";
}

TEST_F(SQLTabs, AFileTooLargeToEditIsRefusedWithAMessage)
{
    Show();
    const QString huge = userFile("huge.sql", "select 1");
    {
        QFile f(huge);
        // One byte over the limit, so the size check rejects it.
        ASSERT_TRUE(f.resize(kMaxTabFileSize + 1)); // sparse: no disk space used
    }
    tabs().OpenMultipleFiles({huge});
    // No tab opens and one "Could not open" message names the file.
    EXPECT_EQ(tabs().Count(), 0);
    ASSERT_EQ(user.asked.size(), 1);
    EXPECT_TRUE(user.asked[0].startsWith("Could not open \"" + QDir::toNativeSeparators(huge) + "\"")) << user.asked[0].toStdString();
    // The refused file is not truncated or rewritten.
    EXPECT_EQ(QFileInfo(huge).size(), kMaxTabFileSize + 1) << "the file is left alone";
}

} // namespace
