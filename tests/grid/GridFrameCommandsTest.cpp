// The result frame's sorting, search, go-to, navigator, column order and copying, driven with
// real key and mouse events on the offscreen platform.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "GridFrameFixture.h"
#include "controls/TQoGridHeader.h"
#include "datamodule/ResultTableModel.h"
#include "grid/TfraGridFrame.h"

namespace {

// Looks up a child by type and object name; if none is found, it records a non-fatal failure
// naming the child and still returns null.
template <typename T>
T* part(QObject& frame, const char* name)
{
    T* p = frame.findChild<T*>(QLatin1String(name));
    EXPECT_NE(p, nullptr) << name;
    return p;
}

// Six records with Id 1 to 6. A null City pointer in the row table becomes a NULL field (dave),
// and O'Brien carries an apostrophe for the search and copy tests.
db::MemTablePtr people()
{
    db::FieldDefs f;
    f << db::FieldDef{"Id", db::FieldType::Integer} << db::FieldDef{"Name", db::FieldType::WideString, 40}
      << db::FieldDef{"City", db::FieldType::WideString, 40};
    auto t = std::make_shared<db::MemTable>(f);
    const char* rows[][2] = {{"anna", "Oslo"}, {"O'Brien", "Cork"}, {"carl", "Oslo"}, {"dave", nullptr},
                             {"erin", "Bergen"}, {"fred", "Oslo"}};
    for (int i = 0; i < 6; ++i) {
        t->beginRow();
        t->addInt(i + 1);
        t->addText(QString::fromUtf8(rows[i][0]));
        if (rows[i][1])
            t->addText(QString::fromUtf8(rows[i][1]));
        else
            t->addNull();
        t->endRow();
    }
    return t;
}

// Shows a table in a real frame, makes it the active window, focuses the grid and drains pending
// events, so the later synthetic key and mouse events reach a laid-out, focused grid.
struct Shown {
    TfraGridFrame f;
    explicit Shown(db::MemTablePtr table)
    {
        f.resize(1000, 400);
        EXPECT_OK(f.ShowDataset(std::move(table)));
        f.show();
        QApplication::setActiveWindow(&f);
        grid()->setFocus();
        QApplication::processEvents();
    }
    TQoGrid* grid() { return f.ResultGrid(); }
    void clickHeader(int col, Qt::KeyboardModifiers mods = {})
    {
        TQoGridHeader* h = grid()->Header();
        // `col` is a display position, but header sections are placed by logical index, so it is
        // mapped first. The click lands 8 pixels inside the section's left edge at half the header
        // height.
        const int l = grid()->DisplayToLogical(col);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, mods,
                          QPoint(h->sectionViewportPosition(l) + 8, h->height() / 2));
    }
    void clickCell(int col, int row, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, mods, grid()->CellRect(col, row).center());
    }
    // Reads the value through kCellValRole, not the display role.
    QString text(int col, int row) { return grid()->CellIndex(col, row).data(kCellValRole).value<TCellVal>().Value; }
    // The first three displayed rows of one column, comma-joined.
    QString column(int col) { return text(col, 0) + "," + text(col, 1) + "," + text(col, 2); }
    // One entry per column: the SortDirection number, followed by the SortIndex when the column is
    // sorted. For example, "Name:A" shows as "10" and "Name:D" as "20", while an unsorted column
    // shows as "0".
    QString marks()
    {
        QStringList m;
        for (TQoColumn* c : grid()->Columns())
            m << QString::number(int(c->SortDirection)) + (c->SortDirection ? QString::number(c->SortIndex()) : "");
        return m.join(' ');
    }
    // Evaluates the enable rules before looking the action up, and requires it to be enabled,
    // because triggering a disabled QAction does nothing and the step would pass silently.
    void trigger(const char* action)
    {
        f.UpdateActions();
        QAction* a = part<QAction>(f, action);
        EXPECT_TRUE(a->isEnabled()) << action;
        a->trigger();
    }
    // Types into the box as a user does: the keys go to the focused widget (an editable combo
    // box keeps the focus itself).
    void typeInto(const char* box, const QString& text, Qt::KeyboardModifiers enterMods = {})
    {
        QLineEdit* edit = part<QComboBox>(f, box)->lineEdit();
        edit->setFocus();
        edit->clear();
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClicks(focused, text);
        QTest::keyClick(focused, Qt::Key_Return, enterMods);
    }
    QString status() { return f.StatusText(); }
    // What the frame does whenever the event loop idles: evaluate the actions' enable rules.
    void idle() { f.UpdateActions(); }
    // Runs the idle update first, so a shortcut whose action became enabled after the last state
    // change can fire.
    void key(int k, Qt::KeyboardModifiers mods = {})
    {
        idle();
        QTest::keyClick(grid(), Qt::Key(k), mods);
    }
};

// Both fields are named "id", so a lookup by name could not tell them apart; reading 101 from
// column 1 shows that columns bind by field number.
TEST(GridFrameModel, TheTableModelPassesTheModelTesterAndBindsByFieldNumber)
{
    db::FieldDefs fields;
    fields << db::FieldDef{"id", db::FieldType::Integer} << db::FieldDef{"id", db::FieldType::Integer};
    auto t = std::make_shared<db::MemTable>(fields);
    for (int i = 0; i < 3; ++i) {
        t->beginRow();
        t->addInt(i);
        t->addInt(100 + i);
        t->endRow();
    }
    ResultTableModel model;
    // The tester is attached before SetTable, so the reset that SetTable causes is checked as
    // well; Fatal mode aborts on any model rule violation.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetTable(t);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(1, 1).data().toString(), "101");
    ASSERT_OK(t->setSort("id:D"));
    // After the table is re-sorted, the model is told with RecordsChanged; with "id:D", row 0 then
    // holds the record whose first field is 2.
    model.RecordsChanged();
    EXPECT_EQ(model.index(0, 0).data().toString(), "2");

    Shown s(t);
    EXPECT_EQ(s.text(1, 0), "102") << "the second id column shows the second field";
}

TEST(GridFrameCommands, HeaderClicksSortAndMarkTheColumns)
{
    Shown s(people());
    s.clickHeader(1);
    EXPECT_EQ(s.f.Dataset()->sortSpec(), "Name:A");
    EXPECT_EQ(s.column(1), "O'Brien,anna,carl") << "text compares case-sensitively";
    EXPECT_EQ(s.marks(), "0 10 0");
    s.clickHeader(1);
    EXPECT_EQ(s.f.Dataset()->sortSpec(), "Name:D");
    EXPECT_EQ(s.marks(), "0 20 0");
    // A plain click on another column replaces the whole order.
    s.clickHeader(2);
    EXPECT_EQ(s.f.Dataset()->sortSpec(), "City:A");
    EXPECT_EQ(s.column(1), "dave,erin,O'Brien") << "NULL first ascending";
    // Two Ctrl-clicks on Id add it as a second key, then flip it to descending. In "21 0 10", Id
    // has direction 2 and index 1, and City has direction 1 and index 0.
    s.clickHeader(0, Qt::ControlModifier);
    s.clickHeader(0, Qt::ControlModifier);
    EXPECT_EQ(s.f.Dataset()->sortSpec(), "City:A;Id:D");
    EXPECT_EQ(s.marks(), "21 0 10");
    EXPECT_EQ(s.text(1, 3), "fred") << "Oslo rows by Id descending";

    // In row-selection mode a header click selects the column and leaves the order alone.
    part<QToolButton>(s.f, "sbSelectionPanel")->click();
    s.clickHeader(1);
    EXPECT_EQ(s.grid()->SelectedCols, QStringList{"Name"});
    // In this mode a Ctrl-click adds the column to the selection instead of a sort key.
    s.clickHeader(2, Qt::ControlModifier);
    EXPECT_EQ(s.grid()->SelectedCols, (QStringList{"Name", "City"}));
    EXPECT_EQ(s.f.Dataset()->sortSpec(), "City:A;Id:D");
}

TEST(GridFrameCommands, SearchPanelFindsInDisplayedOrderWithKeysAndStatusTexts)
{
    Shown s(people());
    s.clickHeader(0);
    s.clickHeader(0); // Id descending: fred, erin, dave, carl, O'Brien, anna
    // Ctrl+F shows the search panel and puts the focus in the find box.
    s.key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(part<QWidget>(s.f, "pnSearch")->isVisible());
    EXPECT_TRUE(part<QComboBox>(s.f, "ceFind")->lineEdit()->hasFocus());

    // Lowercase "oslo" finds "Oslo", so the default search ignores case. From row 0 it stops on
    // fred's City, column 2.
    s.typeInto("ceFind", "oslo");
    EXPECT_EQ(s.status(), "Found");
    EXPECT_EQ(s.grid()->Row(), 0);
    EXPECT_EQ(s.grid()->ColumnIndex(), 2);
    EXPECT_EQ(part<QComboBox>(s.f, "ceFind")->itemText(0), "oslo") << "the history";
    // typeInto left the focus in the find box, and F3 is sent to the grid.
    s.grid()->setFocus();
    s.key(Qt::Key_F3);
    EXPECT_EQ(s.grid()->Row(), 3) << "carl, skipping erin and dave";
    s.key(Qt::Key_F3);
    EXPECT_EQ(s.grid()->Row(), 5) << "anna";
    s.key(Qt::Key_F3);
    EXPECT_EQ(s.grid()->Row(), 0) << "wrapped around";
    s.key(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(s.grid()->Row(), 5) << "previous, wrapped back";
    // With wrap-around off, nothing matches after anna in row 5, so the status is "Not found" and
    // the row stays.
    part<QToolButton>(s.f, "sbFRSWrapAround")->click();
    s.grid()->setFocus();
    s.key(Qt::Key_F3);
    EXPECT_EQ(s.status(), "Not found");
    EXPECT_EQ(s.grid()->Row(), 5);

    // An apostrophe is text; Shift+Enter finds backwards.
    s.typeInto("ceFind", "O'Brien", Qt::ShiftModifier);
    EXPECT_EQ(s.status(), "Found");
    // Searching backwards from row 5, O'Brien is the first match, at display row 4.
    EXPECT_EQ(s.grid()->Row(), 4);
    // An invalid pattern ends as "Not found".
    part<QToolButton>(s.f, "sbFRSRegEx")->click();
    s.typeInto("ceFind", "(");
    EXPECT_EQ(s.status(), "Not found");
    // The failed pattern leaves no search running.
    EXPECT_FALSE(s.f.IsSearchInProgress());
}

TEST(GridFrameCommands, GoToRowColumnAndNavigator)
{
    // An English locale makes the range text group digits as "1,500"; the default is reset to C at
    // the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Shown s(SampleResult(1500));
    // Ctrl+G shows the go-to panel, but the panel's toolbar button stays unchecked.
    s.key(Qt::Key_G, Qt::ControlModifier);
    EXPECT_TRUE(part<QWidget>(s.f, "pnGoTo")->isVisible());
    EXPECT_FALSE(part<QToolButton>(s.f, "sbGoToPanel")->isChecked());

    QLineEdit* row = part<QComboBox>(s.f, "ceGoToRow")->lineEdit();
    row->setFocus();
    QTest::keyClicks(row, "ab");
    EXPECT_EQ(row->text(), "") << "letters are not taken";
    s.typeInto("ceGoToRow", "0");
    EXPECT_EQ(s.status(), "Row number is out of range (1 - 1,500)");
    s.typeInto("ceGoToRow", "1501");
    EXPECT_EQ(s.status(), "Row number is out of range (1 - 1,500)");
    s.typeInto("ceGoToRow", "1200");
    // The box takes 1-based numbers and the grid row is 0-based: 1200 becomes 1199.
    EXPECT_EQ(s.grid()->Row(), 1199);
    EXPECT_EQ(s.status(), "");
    // The button beside the row box goes there too.
    part<QComboBox>(s.f, "ceGoToRow")->setEditText("5");
    // The idle update lets the button's enable rule see the new text before the click.
    s.idle();
    QTest::mouseClick(part<QToolButton>(s.f, "sbGoToRow"), Qt::LeftButton);
    EXPECT_EQ(s.grid()->Row(), 4);

    // Each Enter moves to the next column whose name matches "a", and Shift+Enter moves back to
    // the previous one.
    s.typeInto("ceGoToCol", "a");
    EXPECT_EQ(s.grid()->GetColumn(s.grid()->ColumnIndex())->Fieldname, "Name");
    s.typeInto("ceGoToCol", "a");
    EXPECT_EQ(s.grid()->GetColumn(s.grid()->ColumnIndex())->Fieldname, "Amount");
    s.typeInto("ceGoToCol", "a", Qt::ShiftModifier);
    EXPECT_EQ(s.grid()->GetColumn(s.grid()->ColumnIndex())->Fieldname, "Name");
    s.typeInto("ceGoToCol", "zz");
    EXPECT_EQ(s.status(), "Not found");

    // At the last row Next is disabled, and at the first row Prev is disabled.
    s.trigger("acNavLast");
    EXPECT_EQ(s.grid()->Row(), 1499);
    s.f.UpdateActions();
    EXPECT_FALSE(part<QAction>(s.f, "acNavNext")->isEnabled());
    s.trigger("acNavPrev");
    EXPECT_EQ(s.grid()->Row(), 1498);
    s.trigger("acNavFirst");
    EXPECT_EQ(s.grid()->Row(), 0);
    s.f.UpdateActions();
    EXPECT_FALSE(part<QAction>(s.f, "acNavPrev")->isEnabled());
    QLocale::setDefault(QLocale::c());
}

TEST(GridFrameCommands, ColumnOrderAlphabeticalAndBackToCreation)
{
    Shown s(SampleResult(5));
    const auto names = [&] {
        QStringList n;
        for (TQoColumn* c : s.grid()->Columns())
            n << c->Fieldname;
        return n.join(',');
    };
    const QString original = names();
    // A hand move first, so both reorder actions start from an order that differs from the
    // creation order.
    s.grid()->MoveColumn(s.grid()->GetColumn(0), 5); // by hand
    s.trigger("acOrderColsAlphabet");
    EXPECT_EQ(names(), "Active,Amount,Changed,Day,Id,Name,Note,Photo,Price");
    s.trigger("acOrderColsOriginal");
    EXPECT_EQ(names(), original);
}

TEST(GridFrameCommands, CopyingCellsBlocksRowsColumnsAndNames)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    Shown s(people());
    part<QCheckBox>(s.f, "cbCopyWithHeaders")->setChecked(true);
    part<QCheckBox>(s.f, "cbCopyWithRowNum")->setChecked(true);
    // Cell (2,3) is dave's NULL City, so it copies as empty text. A single cell is copied without
    // a header or row number, even with both boxes checked.
    s.clickCell(2, 3);
    s.key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "") << "a NULL cell, no header";
    s.clickCell(1, 0);
    // Shift-click extends a block from (1,0) to (2,1). The block copies with a header and row
    // numbers, and without a final line break.
    s.clickCell(2, 1, Qt::ShiftModifier);
    s.key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "#\tName\tCity\r\n1\tanna\tOslo\r\n2\tO'Brien\tCork");

    // Copy Rows after a sort: the selected rows as shown, numbered as shown.
    s.clickHeader(0);
    s.clickHeader(0); // fred, erin, dave, carl, O'Brien, anna
    part<QToolButton>(s.f, "sbSelectionPanel")->click();
    // Ctrl-clicks in row-selection mode pick display rows 3 and 1. The copy lists them in display
    // order, numbered 1-based: erin (Id 5) as 2, carl as 4.
    s.clickCell(0, 3, Qt::ControlModifier);
    s.clickCell(0, 1, Qt::ControlModifier);
    s.trigger("acCopyRows");
    EXPECT_EQ(clipboard->text(), "#\tId\tName\tCity\r\n2\t5\terin\tBergen\r\n4\t3\tcarl\tOslo\r\n");

    // Copy Columns: stored order, every value followed by a Tab, NULL empty.
    s.clickHeader(2);
    part<QCheckBox>(s.f, "cbCopyWithRowNum")->setChecked(false);
    s.trigger("acCopyCols");
    EXPECT_EQ(clipboard->text(), "City\r\nOslo\t\r\nCork\t\r\nOslo\t\r\n\t\r\nBergen\t\r\nOslo\t\r\n");
    // "Select All" makes Copy copy every column.
    s.grid()->setFocus();
    // Ctrl+A selects everything, so the next Ctrl+C copies every column, including the header.
    s.key(Qt::Key_A, Qt::ControlModifier);
    s.key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(clipboard->text().startsWith("Id\tName\tCity\r\n1\tanna\tOslo\t\r\n")) << qPrintable(clipboard->text());

    // The current cell is in column 1, so the copied name is "Name".
    s.grid()->SelectCell(1, 0);
    s.trigger("acCopyColName");
    EXPECT_EQ(clipboard->text(), "Name");
}

} // namespace
