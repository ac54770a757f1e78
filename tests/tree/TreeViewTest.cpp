// The tree view driven with real key and mouse events.
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "TreeViewFixture.h"
#include "controls/TQoGrid.h"
#include "controls/TfMessageDlg.h"
#include "controls/TRunningBar.h"

namespace {

const QString kSales = "SQLite > Demo > Sales";
const QString kTables = kSales + " > NO_SCHEMA > Tables";

// Turns a visible row index into a viewport point at mid-height of its first cell.
QPoint textPoint(TTreeView& v, int row)
{
    // Well right of the expand mark.
    const QRect cell = v.grTree->CellRect(0, row);
    return QPoint(cell.left() + 120, cell.center().y());
}

// Clicks a row by its full path. If the path is not shown, the assertion ends the helper and
// records a failure, but the calling test goes on.
void click(TreeViewEnv& e, const QString& path)
{
    const int row = e.rowOf(path);
    ASSERT_GE(row, 0) << path.toStdString();
    QTest::mouseClick(e.view->grTree->viewport(), Qt::LeftButton, {}, textPoint(*e.view, row));
}

void doubleClick(TreeViewEnv& e, const QString& path)
{
    const int row = e.rowOf(path);
    ASSERT_GE(row, 0) << path.toStdString();
    QTest::mouseDClick(e.view->grTree->viewport(), Qt::LeftButton, {}, textPoint(*e.view, row));
}

void typeFilter(TreeViewEnv& e, const QString& text)
{
    // Keys go to the combo, as the user's do (its edit has the combo as focus proxy).
    QComboBox* box = e.view->ceTreeFilter;
    box->lineEdit()->selectAll(); // typed over, never empty on the way (emptying clears the filter)
    QTest::keyClicks(box, text);
    // Return applies the typed text as the filter.
    QTest::keyClick(box, Qt::Key_Return);
}

} // namespace

TEST(TreeView, FilterInSelectedDatabaseThenClearingReselects)
{
    TreeViewEnv e;
    // Selecting a database sets both the full path and the database name of the current item, and
    // the prompt names that database.
    click(e, kSales);
    EXPECT_EQ(e.view->CurrTreeId().FullName, kSales);
    EXPECT_EQ(e.view->CurrTreeId().Database, "Sales");
    EXPECT_EQ(e.view->FilterPrompt(), "Search in Sales...");

    // Scoped to Sales, only its two tables match.
    typeFilter(e, "orders");
    EXPECT_TRUE(e.view->TreeFiltered());
    EXPECT_EQ(e.host.status, "Items found: 2");
    EXPECT_TRUE(e.visible().contains(kTables + " > Orders"));
    EXPECT_FALSE(e.visible().contains("SQLite > Demo > SalesArchive")) << "a sibling that begins the same";
    // The applied text goes to the top of the combo's history.
    EXPECT_EQ(e.view->ceTreeFilter->itemText(0), "orders");
    // The re-query left no current item; a second filter then searches the whole tree.
    EXPECT_TRUE(e.view->CurrTreeId().FullName.isEmpty());
    EXPECT_EQ(e.view->FilterPrompt(), "Search in Sales...");
    // This time the whole tree is searched, so a match outside Sales is found too. The history now
    // holds both spellings.
    typeFilter(e, "Orders");
    EXPECT_EQ(e.host.status, "Items found: 3");
    EXPECT_EQ(e.view->ceTreeFilter->count(), 2);

    // Escape empties the box: the tree is back to three levels and the item current before the
    // filter is selected again.
    click(e, "SQLite > Demo > SalesArchive");
    // Scoped to SalesArchive, the same text finds one item.
    typeFilter(e, "Orders");
    EXPECT_EQ(e.host.status, "Items found: 1");
    QTest::keyClick(e.view->ceTreeFilter, Qt::Key_Escape);
    EXPECT_TRUE(e.view->ceTreeFilter->currentText().isEmpty());
    EXPECT_FALSE(e.view->TreeFiltered());
    EXPECT_EQ(e.view->CurrTreeId().FullName, "SQLite > Demo > SalesArchive");
    // Six rows are the top three levels of the sample tree.
    EXPECT_EQ(e.visible().size(), 6);
}

TEST(TreeView, DoubleClickExpandsCollapsesAndIgnoresColumns)
{
    TreeViewEnv e;
    // Double-clicking a collapsed database expands it.
    doubleClick(e, kSales);
    EXPECT_TRUE(e.visible().contains(kSales + " > NO_SCHEMA"));
    EXPECT_TRUE(e.view->CurrTreeId().FullName.isEmpty()) << "no item is current after an expand";
    // Enter on a selected row toggles it as well.
    click(e, kSales + " > NO_SCHEMA");
    QTest::keyClick(e.view->grTree, Qt::Key_Return);
    EXPECT_TRUE(e.visible().contains(kTables));
    // The expand mark of a row toggles it with a single click.
    const int row = e.rowOf(kTables);
    const int level = 4;
    // The expand mark's x position comes from the row height and the level. With a row height of
    // 20 at level 4 this is 14*4 + 10 = 66.
    const int x = (e.view->grTree->RowHeight() - 6) * level + e.view->grTree->RowHeight() / 2;
    QTest::mouseClick(e.view->grTree->viewport(), Qt::LeftButton, {},
                      QPoint(x, e.view->grTree->CellRect(0, row).center().y()));
    EXPECT_TRUE(e.visible().contains(kTables + " > Orders"));
    doubleClick(e, kTables + " > Orders");
    // Opening Orders and then its Columns category makes the column rows visible.
    doubleClick(e, kTables + " > Orders > Columns");
    const QStringList before = e.visible();
    ASSERT_TRUE(before.contains(kTables + " > Orders > Columns > id"));
    doubleClick(e, kTables + " > Orders > Columns > id");
    EXPECT_EQ(e.visible(), before) << "a column row has nothing to toggle";
    // The shown text of a column: name, then its type with line breaks as blanks.
    EXPECT_EQ(e.view->Line(e.rowOf(kTables + " > Orders > Columns > note")).Name, "note VARCHAR(50)  remark");

    // Collapse the database and expand it again: only its schema, collapsed.
    doubleClick(e, kSales);
    doubleClick(e, kSales);
    QStringList under;
    for (const QString& p : e.visible())
        if (p.startsWith(kSales + " > "))
            under << p;
    EXPECT_EQ(under, QStringList{kSales + " > NO_SCHEMA"});
}

TEST(TreeView, EscapeInTreeLeavesNoCurrentItem)
{
    TreeViewEnv e;
    // Key events reach the grid only when its window is active.
    QApplication::setActiveWindow(e.view.get());
    click(e, kSales);
    e.view->grTree->setFocus();
    // Escape in the grid clears the current item. The test expects Level -2147483647 for the empty
    // item, and the prompt falls back to the whole-tree text.
    QTest::keyClick(e.view->grTree, Qt::Key_Escape);
    EXPECT_TRUE(e.view->CurrTreeId().FullName.isEmpty());
    EXPECT_EQ(e.view->CurrTreeId().Level, -2147483647);
    EXPECT_EQ(e.view->FilterPrompt(), "Search whole tree or click tree item to apply filter on...");
    // "/" in the tree goes to the filter box.
    e.view->grTree->setFocus();
    QTest::keyClick(e.view->grTree, '/');
    EXPECT_TRUE(e.view->ceTreeFilter->hasFocus());
}

TEST(TreeView, RefreshErrorOfNonNativeTableKeepsRows)
{
    // The fake server is static, so it outlives the environment built below. reset clears whatever
    // an earlier test left before the IB driver is installed with an open error.
    static FakeServer server;
    server.reset();
    server.install("IB");
    server.openError = "[IB] unavailable database";
    TreeViewEnv e("[Emp]\nDriverID=IB\nDatabase=emp.fdb\n");
    const QString table = "InterBase > Emp > emp.fdb > NO_SCHEMA > Tables > T";
    for (const QString& p : {QString("InterBase"), QString("InterBase > Emp"), QString("InterBase > Emp > emp.fdb"),
                             QString("InterBase > Emp > emp.fdb > NO_SCHEMA"),
                             QString("InterBase > Emp > emp.fdb > NO_SCHEMA > Tables"), table,
                             QString(table + " > Columns"), QString(table + " > Columns > c")}) {
        // Each path's level is its count of separators, from 0 for the DBMS row to 7 for the
        // column. The level also picks the type from types[], where the Tables and Columns
        // category rows get -1.
        const int level = static_cast<int>(p.count(" > "));
        const int types[] = {0, 1, 2, 3, -1, 4, -1, 9};
        e.m.dm->AppendRecordToTree({p.section(" > ", -1), p, true, types[level], level, true, {}});
    }
    // Re-reads the store so the added rows appear.
    e.view->ReInitTree(TreeViewSql::VisibleRows());
    click(e, table);
    ASSERT_EQ(e.view->CurrTreeId().FullName, table);
    QStringList shown;
    // Answers every message box with OK and records its text, so the error is captured instead of
    // blocking the test.
    TfMessageDlg::ScopedResponder r([&](const TMessageDlgRequest& q) {
        shown << q.Message;
        return TMessageDlgReply{mrOk};
    });
    QSignalSpy finished(e.view.get(), &TTreeView::RefreshFinished);
    // The refresh runs in the background: right after the trigger the view is busy and its
    // progress bar is running.
    e.commands->acRefreshTreeItem->trigger();
    EXPECT_TRUE(e.view->IsTreeBusy());
    EXPECT_TRUE(e.view->loTreePB->IsRunning());
    // UpdateActions recomputes enable states, so the busy view disables refresh, connection
    // deletion and adding databases.
    e.commands->UpdateActions();
    EXPECT_FALSE(e.commands->acRefreshTreeItem->isEnabled()) << "refused while busy";
    EXPECT_FALSE(e.commands->acDeleteConnection->isEnabled()) << "no store writes beside the loader's";
    EXPECT_FALSE(e.commands->acAddDBToTree->isEnabled());
    // Waits up to ten seconds for RefreshFinished.
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(e.view->IsTreeBusy());
    EXPECT_FALSE(e.view->loTreePB->IsRunning());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains("unavailable database")) << shown[0].toStdString();
    EXPECT_TRUE(e.host.status.isEmpty());
    // The three existing rows of table T (T itself, its Columns and c) are still in the store
    // after the failed refresh.
    EXPECT_EQ(e.m.count("FullName LIKE 'InterBase > Emp > emp.fdb > NO_SCHEMA > Tables > T%'"), 3);
    EXPECT_EQ(e.view->CurrTreeId().FullName, table) << "the item is located again";
}

// A refresh writes its branch anew; the user's view of it stays: the selected item stays selected
// and what was open stays open.
TEST(TreeView, RefreshKeepsTheSelectionAndWhatWasOpen)
{
    // Uses a demo database file beside the test binary, so the refresh has a real catalogue to
    // load.
    TreeViewEnv e(QByteArray("[Shop]\nDriverID=SQLite\nDatabase=") + (binDir() + "/SkarvoDemo.db").toUtf8() + "\n");
    ASSERT_OK(e.m.dm->FillTree_Conn("SQLite > ", "Shop", {true, true, true}));
    e.view->ReInitTree(TreeViewSql::VisibleRows());
    QString db;
    // Picks a database row, a path under Shop with exactly two separators; if several exist, the
    // last one wins.
    for (const QString& p : e.visible())
        if (p.startsWith("SQLite > Shop > ") && p.count(" > ") == 2)
            db = p;
    ASSERT_FALSE(db.isEmpty());
    const QString tables = db + " > NO_SCHEMA > Tables";
    const QString customers = tables + " > customers";
    // Double-clicking each in turn opens the tree down to the columns of customers.
    for (const QString& p : QStringList{db, db + " > NO_SCHEMA", tables, customers, customers + " > Columns"})
        doubleClick(e, p);
    ASSERT_GE(e.rowOf(customers + " > Columns > customer_id"), 0);
    const QStringList before = e.visible();

    QSignalSpy finished(e.view.get(), &TTreeView::RefreshFinished);
    // The refresh is tried with a category, a column and the database selected. Each run must end
    // with the same selection and the same visible rows as before.
    for (const QString& selected : QStringList{tables, customers + " > Columns > customer_id", db}) {
        click(e, selected);
        ASSERT_EQ(e.view->CurrTreeId().FullName, selected);
        e.commands->UpdateActions();
        e.commands->acRefreshTreeItem->trigger();
        ASSERT_TRUE(finished.wait(10000)) << selected.toStdString();
        EXPECT_EQ(e.host.status, "Database tree updated");
        EXPECT_EQ(e.view->CurrTreeId().FullName, selected) << "the selection stays";
        EXPECT_EQ(e.view->Line(e.view->grTree->Row()).FullName, selected);
        EXPECT_EQ(e.visible(), before) << "what was open stays open, refreshing " << selected.toStdString();
    }
}

// Names read as they are: the selection band of the row below does not cover the underscore of
// "NO_SCHEMA".
TEST(TreeView, UnderscoresStayVisibleNextToTheSelectedRow)
{
    TreeViewEnv e;
    const QString schema = kSales + " > NO_SCHEMA";
    doubleClick(e, kSales);
    doubleClick(e, schema);
    const int row = e.rowOf(schema);
    ASSERT_GE(row, 0);
    ASSERT_GE(e.rowOf(kTables), row + 1);
    const auto brightPixels = [&] {
        // Counts the bright pixels in the schema row's first cell, taken from a grab of the
        // viewport.
        const QImage img = e.view->grTree->viewport()->grab().toImage();
        const QRect r = e.view->grTree->CellRect(0, row);
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += qGray(img.pixel(x, y)) > 170;
        return n;
    };
    // First the selection sits three rows below the schema row, giving a baseline count.
    click(e, e.visible().value(row + 3));
    const int apart = brightPixels();
    // Then the row directly below is selected; the schema row must show the same count, so the
    // selection band may not reach into it.
    click(e, e.visible().value(row + 1));
    ASSERT_GT(apart, 0);
    EXPECT_EQ(brightPixels(), apart) << "the band of the row below covered part of the name";
}

TEST(TreeView, F2ShowsTheNameReadOnlyAndMenuKeyOpensThePopup)
{
    TreeViewEnv e;
    QApplication::setActiveWindow(e.view.get());
    click(e, kSales);
    e.view->grTree->setFocus();
    // F2 opens the name editor, found by its object name. It must be read-only, with the whole
    // name selected.
    QTest::keyClick(e.view->grTree, Qt::Key_F2);
    auto* edit = e.view->grTree->findChild<QLineEdit*>("edTreeName");
    ASSERT_TRUE(edit);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->text(), "Sales");
    EXPECT_EQ(edit->selectedText(), "Sales");
    // Escape closes the editor and clears the grid's editing option.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(e.view->grTree->Options() & TQoGrid::goEditing) << "read-only again";

    e.view->grTree->setFocus();
    // The menu key opens the tree's popup.
    QTest::keyClick(e.view->grTree, Qt::Key_Menu);
    EXPECT_TRUE(e.commands->pmTree->isVisible());
    EXPECT_TRUE(e.commands->acDeleteDBFromTree->isEnabled()) << "enable states brought up to date";
    e.commands->pmTree->close();
}

// Connections written to Connections.ini by hand show up with nothing below them: expanding one
// loads its databases on a background task with the busy bar; a failure says why.
TEST(TreeView, ExpandingAConnectionWithNothingLoadedLoadsItsDatabasesInTheBackground)
{
    static FakeServer server;
    server.reset();
    server.install("IB");
    server.openError = "[IB] unavailable database";
    // Fresh points to a database file in a temporary directory and is opened in CreateUTF8 mode;
    // Broken uses the failing IB driver.
    QTemporaryDir dir;
    const QByteArray ini = "[Demo]\nDriverID=SQLite\nDatabase=demo.db\n"
                           "[Fresh]\nDriverID=SQLite\nOpenMode=CreateUTF8\nDatabase=" +
                           dir.filePath("fresh.db").toUtf8() + "\n[Broken]\nDriverID=IB\nDatabase=emp.fdb\n";
    TreeViewEnv e(ini);
    // Syncing adds rows for the connections in the ini with nothing loaded under them, as the
    // count below checks.
    e.m.dm->SyncTreeWithDefinitions();
    e.view->ReInitTree(TreeViewSql::VisibleRows());
    const QString fresh = "SQLite > Fresh", broken = "InterBase > Broken";
    ASSERT_GE(e.rowOf(fresh), 0);
    ASSERT_EQ(e.m.count("FullName LIKE 'SQLite > Fresh > %'"), 0);

    QSignalSpy finished(e.view.get(), &TTreeView::RefreshFinished);
    // The first double-click on an empty connection starts a load instead of expanding at once.
    doubleClick(e, fresh);
    EXPECT_TRUE(e.view->IsTreeBusy()) << "the databases are loaded off the UI thread";
    EXPECT_TRUE(e.view->loTreePB->IsRunning());
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(e.view->IsTreeBusy());
    EXPECT_FALSE(e.view->loTreePB->IsRunning());
    const QStringList shown = e.visible();
    const qsizetype at = shown.indexOf(fresh);
    ASSERT_GE(at, 0);
    ASSERT_LT(at + 1, shown.size());
    EXPECT_TRUE(shown[at + 1].startsWith(fresh + " > ")) << "the loaded database is shown below it";
    EXPECT_EQ(e.host.status, "Database tree updated");
    // Loaded now: the next double click collapses as usual.
    doubleClick(e, fresh);
    EXPECT_FALSE(e.view->IsTreeBusy());
    EXPECT_FALSE(e.visible().contains(shown[at + 1]));

    QStringList messages;
    // Captures the error box the failed load shows.
    TfMessageDlg::ScopedResponder r([&](const TMessageDlgRequest& q) {
        messages << q.Message;
        return TMessageDlgReply{mrOk};
    });
    doubleClick(e, broken);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(e.view->IsTreeBusy());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("unavailable database")) << messages[0].toStdString();
    EXPECT_GE(e.rowOf(broken), 0) << "the connection stays";
}
