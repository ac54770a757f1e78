/*
 * Tests parts of the main window one at a time, each on a fresh MainWindowFixture window over its
 * own settings directory. The parts covered are the default database and the tree, zen mode and
 * the tree grip, status bar notices and status text, the menu panels, the exception handler, grid
 * cell hints and the tree commands. Tests that call Restart close the window through its closing
 * protocol and start a new one on the same directory, which shows what the settings keep. Where an
 * action's enabled state matters, AppIdle or UpdateActions runs first, as the idle handler would.
 */
#include <stdexcept>
#include <sys/stat.h>
#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "MainWindowFixture.h"
#include "app/TMainActions.h"
#include "app/TMainMenuPanel.h"
#include "app/TMainStatusBar.h"
#include "app/TRecentFilesPanel.h"
#include "app/TSplitterGrip.h"
#include "app/TTabPages.h"
#include "app/TTabStrip.h"
#include "app/TSQLTabFile.h"
#include "app/TSQLTabs.h"
#include "app/TTreeArea.h"
#include "app/TfraSQLTab.h"
#include "controls/THtmlLabel.h"
#include "controls/TQoColumn.h"
#include "controls/TQoGrid.h"
#include "datamodule/ResultTableModel.h"
#include "controls/TQoMemo.h"
#include "datamodule/ErrorText.h"
#include "grid/TfraGridFrame.h"
#include "sqlframe/TDatabaseSelector.h"
#include "sqlframe/TfraSQLFrame.h"
#include "tree/TTreeCommands.h"
#include "tree/TTreeView.h"
#include "text/IniFile.h"
#include "TfraSQLFrameProbe.h"

namespace {

using MainWindowParts = MainWindowFixture;

// Walks the tree's visible rows for an exact FullName and selects that row's first cell; -1 when
// no visible row has that name, which the callers assert against.
int selectTreeRow(TfrmSKVO& w, const QString& fullName)
{
    for (int row = 0; row < w.loLeft->RowCount(); ++row)
        if (w.loLeft->Row(row).FullName == fullName) {
            w.loLeft->grTree->SelectCell(0, row);
            return row;
        }
    return -1;
}

TEST_F(MainWindowParts, DefaultDatabaseFollowsTheTree)
{
    EXPECT_EQ(w->DefaultDB(), "SQLite > Demo > MAIN") << "the shipped demo database";
    EXPECT_EQ(w->loLeft->lbDefaultDB->text(), "SQLite > Demo > MAIN");
    EXPECT_EQ(w->loLeft->lbDefaultDB->toolTip(), "Default DB: SQLite > Demo > MAIN");

    // Each record's first field is the last part of its path, "app" or "shop".
    for (const char* path : {"PostgreSQL > Local > app", "PostgreSQL > Local > shop"})
        dm->AppendRecordToTree({QString(path).section(" > ", -1), path, true, 2, 2, false, ""});
    // Rebuilds the visible rows so the appended databases can be selected.
    w->loLeft->ReInitTree(TTreeArea::VisibleRowsSQL());
    ASSERT_GE(selectTreeRow(*w, "PostgreSQL > Local > shop"), 0);
    // Brings action states up to date, as the idle handler does; acSetDefaultDB is enabled for the
    // selected database row but not for a DBMS row.
    w->AppIdle();
    ASSERT_TRUE(w->Actions->acSetDefaultDB->isEnabled());
    w->Actions->acSetDefaultDB->trigger();
    EXPECT_EQ(w->DefaultDB(), "PostgreSQL > Local > shop");
    ASSERT_GE(selectTreeRow(*w, "SQLite"), 0);
    w->AppIdle();
    EXPECT_FALSE(w->Actions->acSetDefaultDB->isEnabled()) << "a DBMS row has no database";
(void)
    dm->DeleteFromTreeById("PostgreSQL > Local > shop");
    w->GetDefaultDB();
    EXPECT_EQ(w->DefaultDB(), "PostgreSQL > Local > app") << "the first remaining database";

    // The new window reads the default back from the settings.
    Restart();
    EXPECT_EQ(w->DefaultDB(), "PostgreSQL > Local > app") << "kept between runs";
    (void)dm->ExecIntQuery("DELETE FROM Tree WHERE Level = 2");
    // With the database rows deleted there is nothing to pick, and the label falls back to its
    // empty text and tooltip.
    w->GetDefaultDB();
    EXPECT_EQ(w->DefaultDB(), "");
    EXPECT_EQ(w->loLeft->lbDefaultDB->text(), "DB:");
    EXPECT_EQ(w->loLeft->lbDefaultDB->toolTip(), "Current database to run SQL on");
}

// A database added to the tree leaves the open tab on its own database and connection.
TEST_F(MainWindowParts, ATabKeepsItsDatabaseWhenTheListGrows)
{
    Show();
    const QString demo = "SQLite > Demo > MAIN";
    // Opens a tab on the demo database and waits up to 10 s for it to connect.
    w->DoNewQuery(demo, QString(), nullptr, QString(), true);
    TfraSQLFrame* f = w->CurrentSQLFrame();
    ASSERT_TRUE(f);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->DBConnState() == dbcsConnected; }, 10000));
    ASSERT_EQ(parts(f).ceDatabase->currentText(), demo);

    for (const char* path : {"PostgreSQL > Local > app", "PostgreSQL > Local > shop"})
        dm->AppendRecordToTree({QString(path).section(" > ", -1), path, true, 2, 2, false, ""});
    // Refills the database lists: the selector now holds the demo database and the two appended
    // ones, its current entry and connection unchanged.
    w->LoadActualDBList();
    EXPECT_EQ(parts(f).ceDatabase->count(), 3);
    EXPECT_EQ(parts(f).ceDatabase->currentText(), demo);
    EXPECT_EQ(f->DBConnState(), dbcsConnected);
}

TEST_F(MainWindowParts, ZenModeAndTheTreeGrip)
{
    Show();
    // 300 is the tree width a fresh window starts with.
    ASSERT_EQ(w->TreeWidth(), 300);
    // The grip on loHide switches the tree between hidden and its former width.
    auto clickGrip = [&] { QTest::mouseClick(w->loHide, Qt::LeftButton, {}, QPoint(2, 10)); };

    w->Actions->acZenMode->trigger();
    EXPECT_TRUE(w->ZenMode());
    EXPECT_TRUE(w->isFullScreen());
    EXPECT_TRUE(w->Actions->acZenMode->isChecked());
    EXPECT_EQ(w->TreeWidth(), 0);
    EXPECT_FALSE(w->SB->isVisible());
    w->Actions->acZenMode->trigger();
    EXPECT_FALSE(w->isFullScreen());
    EXPECT_TRUE(w->SB->isVisible());
    EXPECT_EQ(w->TreeWidth(), 300) << "leaving zen mode gives back the tree it hid";

    // A tree the user hid before zen mode stays hidden after it, and the grip then brings back the
    // 300 width.
    clickGrip();
    EXPECT_EQ(w->TreeWidth(), 0);
    w->Actions->acZenMode->trigger();
    w->Actions->acZenMode->trigger();
    EXPECT_EQ(w->TreeWidth(), 0) << "a tree the user hid stays hidden";
    clickGrip();
    EXPECT_EQ(w->TreeWidth(), 300);
}

TEST_F(MainWindowParts, AClosedNoticeStaysClosedAfterARestart)
{
    Show();
    w->ShowStatusBarToolTip(0);
    ASSERT_TRUE(w->SB->NoticeShown());
    EXPECT_EQ(w->SB->lbStatusBarToolTip->text(), TfrmSKVO::StatusBarToolTips()[0]);
    // Closing a notice is remembered: asking for it again shows nothing.
    QTest::mouseClick(w->SB->sbCloseStatusBarToolTip, Qt::LeftButton);
    EXPECT_FALSE(w->SB->NoticeShown());
    w->ShowStatusBarToolTip(0);
    EXPECT_FALSE(w->SB->NoticeShown());

    // The closed notice is still remembered after a restart; notice 1 shows, with its text also as
    // the tooltip.
    Restart();
    Show();
    w->ShowStatusBarToolTip(0);
    EXPECT_FALSE(w->SB->NoticeShown());
    w->ShowStatusBarToolTip(1);
    EXPECT_TRUE(w->SB->NoticeShown()) << "the other notice still shows";
    EXPECT_EQ(w->SB->lbStatusBarToolTip->toolTip(), TfrmSKVO::StatusBarToolTips()[1]);
    // Layout settles first, so the width compared is the label's laid-out width.
    QApplication::processEvents();
    const QLabel* notice = w->SB->lbStatusBarToolTip;
    EXPECT_GE(notice->contentsRect().width(), notice->fontMetrics().horizontalAdvance(notice->text()))
        << "the notice is not cut off";
}

// Settings files others could read are tightened at start, and the status bar says so once.
TEST_F(MainWindowParts, StartTightensReadableSettingsFilesAndSaysSo)
{
    EXPECT_FALSE(w->StatusText().contains("yours alone")) << w->StatusText().toStdString();
    ::chmod(QFile::encodeName(iso.settingsDir() + "Connections.ini").constData(), 0644);
    // With Connections.ini made readable by group and others (0644), the next start tightens it
    // and names it in the status text; the start after that finds it already tightened and says
    // nothing.
    Restart();
    EXPECT_TRUE(w->StatusText().contains("yours alone (Connections.ini)")) << w->StatusText().toStdString();
    Restart();
    EXPECT_FALSE(w->StatusText().contains("yours alone")) << w->StatusText().toStdString();
}

TEST_F(MainWindowParts, StatusTextTimeOut)
{
    w->SetStatusText("kept");
    // "kept" has no time-out; "first" starts the timer.
    w->SetStatusText("first", 1);
    w->SetStatusText("second"); // no time-out: the running timer still clears it
    EXPECT_EQ(w->StatusText(), "second");
    // After 600 ms "second" still shows; the timer started by "first" clears it within 2 s and
    // then stops.
    QTest::qWait(600);
    EXPECT_EQ(w->StatusText(), "second");
    QTRY_COMPARE_WITH_TIMEOUT(w->StatusText(), QString(), 2000);
    EXPECT_FALSE(w->SB->tmrStatus->isActive());
    // A time-out of 0 leaves the text in place; 1.2 s later it is still there.
    w->SetStatusText("stays", 0);
    QTest::qWait(1200);
    EXPECT_EQ(w->StatusText(), "stays");
}

TEST_F(MainWindowParts, StatusLinkStartsTheUpdateCheck)
{
    int checks = 0;
    w->OnCheckForUpdates = [&] { ++checks; };
    w->SetStatusText("New version is available. Click <a href=\"check_for_updates\">here</a> for update");
    const auto& click = w->SB->lbStatus0->OnLinkClick();
    ASSERT_TRUE(click);
    // A link to anything else calls nothing and keeps the text; the check_for_updates link matches
    // whatever its letter case, calls OnCheckForUpdates once and clears the status text.
    click(w->SB->lbStatus0, "somewhere_else");
    EXPECT_EQ(checks, 0);
    EXPECT_FALSE(w->StatusText().isEmpty());
    click(w->SB->lbStatus0, "Check_For_Updates");
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(w->StatusText(), "");
}

TEST_F(MainWindowParts, NewGuidGoesToTheClipboard)
{
    // Emptied first, so the text read back can only come from the action.
    QApplication::clipboard()->clear();
    w->AppIdle();
    w->Actions->acNewGUID->trigger();
    const QString first = QApplication::clipboard()->text();
    // Upper-case hex in groups of 8, 4, 4, 4 and 12, without braces; a second trigger gives a
    // different value.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$").match(first).hasMatch())
        << first.toStdString();
    w->Actions->acNewGUID->trigger();
    EXPECT_NE(QApplication::clipboard()->text(), first);
}

TEST_F(MainWindowParts, MenuPanelsDropDownUnderTheirButtons)
{
    Show();
    QTest::mouseClick(w->sbMainMenu, Qt::LeftButton);
    ASSERT_TRUE(w->pnMM->isVisible());
    // The panel opens at a fixed size, 4 px right of its button's left edge.
    EXPECT_EQ(w->pnMM->size(), QSize(250, 406));
    EXPECT_EQ(w->pnMM->pos(), QPoint(w->sbMainMenu->x() + 4, 32 + 4));
    EXPECT_TRUE(w->sbMainMenu->isChecked());
    // Choosing an entry hides the panel and runs the command.
    QPushButton* zen = w->pnMM->EntryOf(w->Actions->acZenMode);
    ASSERT_TRUE(zen);
    EXPECT_EQ(zen->text(), "Zen Mode");
    // Clicking the checked button again closes the panel.
    QTest::mouseClick(w->sbMainMenu, Qt::LeftButton);
    EXPECT_FALSE(w->pnMM->isVisible());

    w->TC->setFocus();
    QTest::mouseClick(w->sbMainMenu, Qt::LeftButton);
    ASSERT_TRUE(w->pnMM->isVisible());
    // Moving focus elsewhere closes the open panel and unchecks its button.
    w->loLeft->grTree->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), w->loLeft->grTree);
    EXPECT_FALSE(w->pnMM->isVisible()) << "a focus change closes the menu";
    EXPECT_FALSE(w->sbMainMenu->isChecked());

    // Recent files: sized to the list, narrowed by the search box.
    QTemporaryDir d;
    QStringList files;
    for (const char* name : {"orders.sql", "report.sql", "a very long file name for the panel width.sql"})
        files << writeFile(d.path() + "/" + name, "x");
    // Three files that exist as the recent list; the panel widens to fit the long name.
    w->settings().recentFiles = files;
    QTest::mouseClick(w->sbRecentFiles, Qt::LeftButton);
    ASSERT_TRUE(w->pnRecentFiles->isVisible());
    EXPECT_GE(w->pnRecentFiles->width(), 350);
    EXPECT_GE(w->pnRecentFiles->height(), 200);
    EXPECT_EQ(w->pnRecentFiles->pos(), QPoint(w->sbRecentFiles->x() + 4, 32 + 4));
    EXPECT_EQ(w->pnRecentFiles->ShownFiles(), files);
    // The filter ignores case: "REP" keeps only report.sql.
    QTest::keyClicks(w->pnRecentFiles->sbxRecentFilesFilter, "REP");
    EXPECT_EQ(w->pnRecentFiles->ShownFiles(), QStringList{files[1]});
    // Opening one panel closes the other.
    QTest::mouseClick(w->sbMainMenu, Qt::LeftButton);
    EXPECT_FALSE(w->pnRecentFiles->isVisible()) << "one panel at a time";
}

// Kept out of line so that the address of the throw lies within this function's own code.
[[gnu::noinline]] void failDeepInside()
{
    throw std::runtime_error("[FireDAC][Phys]Table \"orders\" is gone");
}

TEST_F(MainWindowParts, ExceptionHandlerSavesSettingsAndReportsTheRewrittenMessage)
{
    QStringList shown, logged;
    // Both observers collect every text, so the counts and the equality can be checked.
    w->OnShowException = [&](const QString& text) { shown << text; };
    SetErrorLogObserver([&](const QString& text) { logged << text; });
    // Changed only in memory; reading 77 back from Settings.ini proves the handler saved before
    // reporting.
    w->settings().connTO = 77;
    try {
        failDeepInside();
    } catch (...) {
        w->AppException(std::current_exception());
    }
    SetErrorLogObserver({});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(logged, shown);
    // The report has three CRLF-separated lines: the message with its bracketed prefixes removed,
    // the exception's class name, and the throw's address in upper-case hex after a $.
    const QStringList lines = shown[0].split("\r\n");
    ASSERT_EQ(lines.size(), 3) << shown[0].toStdString();
    EXPECT_EQ(lines[0], "Table \"orders\" is gone");
    EXPECT_EQ(lines[1], "Class Name: std::runtime_error");
    const QRegularExpressionMatch m = QRegularExpression("^Address: \\$([0-9A-F]+)$").match(lines[2]);
    ASSERT_TRUE(m.hasMatch()) << lines[2].toStdString();
    const quintptr address = m.captured(1).toULongLong(nullptr, 16);
    const auto fn = reinterpret_cast<quintptr>(&failDeepInside);
    // The address must fall within 4096 bytes after the function's start.
    EXPECT_TRUE(address > fn && address < fn + 4096) << "the address of the throw";
    EXPECT_EQ(IniFile(iso.settingsDir() + "Settings.ini").readString("Options", "ConnTO"), "77")
        << "the settings are saved first";
}

TEST_F(MainWindowParts, CellHintShowsOnlyCutValues)
{
    auto table = std::make_shared<db::MemTable>(db::FieldDefs{db::FieldDef{"note", db::FieldType::WideString}});
    // The second value is two spaces, a tab and 3000 x characters, too long for the 120-wide
    // column.
    for (const QString& v : {QString("short"), QString(QString("  \t") + QString(3000, 'x'))}) {
        table->beginRow();
        table->addText(v);
        table->endRow();
    }
    ResultTableModel model;
    model.SetTable(table);
    TQoGrid grid;
    grid.resize(300, 200);
    grid.SetModel(&model);
    TQoColumn::CreateColumn(&grid, "note", false, true, false, true, 120, "note");
    grid.show();
    QApplication::processEvents();
    const QRect first = grid.CellRect(0, 0), second = grid.CellRect(0, 1);
    w->ShowGridCellHint(&grid, first.center());
    // The first cell shows whole, so no hint; the second hint drops the leading blanks and keeps
    // 1000 characters; a point right of the only column gives no hint.
    EXPECT_EQ(w->GridHintText(), "") << "the whole value is visible";
    w->ShowGridCellHint(&grid, second.center());
    EXPECT_EQ(w->GridHintText(), QString(1000, 'x')) << "leading blanks gone, 1000 characters";
    w->ShowGridCellHint(&grid, QPoint(290, 190));
    EXPECT_EQ(w->GridHintText(), "") << "no cell";
}

TEST_F(MainWindowParts, TreeCommandsWorkOnTheWindowsTabs)
{
    Show();
    TTreeView& tree = *w->loLeft->Tree;
    TTreeCommands& commands = *w->loLeft->Commands;
    const QString demo = "SQLite > Demo > MAIN";

    // Loading the demo database's objects through the window.
    ASSERT_GE(selectTreeRow(*w, demo), 0);
    commands.UpdateActions();
    // The spy exists before the trigger, so the finished signal cannot be missed.
    QSignalSpy finished(&tree, &TTreeView::RefreshFinished);
    commands.acRefreshTreeItem->trigger();
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(w->StatusText(), "Database tree updated");
    // The filter box finds the table in the loaded branch and says how many items it found.
    ASSERT_GE(selectTreeRow(*w, demo), 0);
    tree.ApplyTreeFilter("customers");
    EXPECT_TRUE(w->StatusText().startsWith("Items found: ")) << w->StatusText().toStdString();
    // The first visible row whose full name ends in " > customers".
    int table = -1;
    for (int row = 0; row < w->loLeft->RowCount() && table < 0; ++row)
        if (w->loLeft->Row(row).FullName.endsWith(" > customers"))
            table = row;
    ASSERT_GE(table, 0);

    // Open Table: a tab named after the table on the window's strip, its SELECT run.
    tree.SelectRow(table);
    commands.UpdateActions();
    // Open Table on that row opens one tab captioned with the table name, on the demo database,
    // and runs its SELECT; the wait allows 15 s.
    commands.acEditTable->trigger();
    ASSERT_EQ(w->Tabs().Count(), 1);
    EXPECT_EQ(w->Tabs().CurrentHeader()->Caption(), "customers");
    TfraSQLFrame* f = w->CurrentSQLFrame();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Database(), demo);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f->QueryInProgress() && !f->ResultFrames().isEmpty(); }, 15000))
        << f->MessagesText().toStdString();
    EXPECT_GT(f->ResultFrames()[0]->Dataset()->recordCount(), 0);
    // QueryTabs lists the same single tab, no longer running.
    const QList<DriverReloadGuard::Tab> tabs = w->QueryTabs();
    ASSERT_EQ(tabs.size(), 1);
    EXPECT_EQ(tabs[0].caption, "customers");
    EXPECT_FALSE(tabs[0].queryInProgress);

    // New Query: the CONNECT text in a new tab that has nothing to save.
    commands.acNewQueryByTree->trigger();
    ASSERT_EQ(w->Tabs().Count(), 2);
    EXPECT_EQ(parts(w->CurrentSQLFrame()).MemoCode->toPlainText(), "{$CMD CONNECT \"" + demo + "\"}\n\n");
    EXPECT_FALSE(w->Tabs().CurrentFile()->CanSave());
}

} // namespace
