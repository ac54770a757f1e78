/*
 * Drives a shown result frame through real mouse, key and paint events and checks its grid, status
 * bar, record and flow-cell views, selections, tool-bar panels and the hooks it calls on a host
 * and on main-window services. ShownFrame builds a frame over a generated MemTable, shows it,
 * activates it and focuses the grid. FakeHost and FakeServices record the calls the frame makes to
 * them. Painting is checked in two ways: pixels of viewport grabs compared with theme colours
 * through looksLike and countColour, and drawn strings caught by TextRecorder's paint engine. Some
 * tests change the default locale or the application theme for the whole process.
 */
#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPaintEngine>
#include <QPropertyAnimation>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "GridFrameFixture.h"
#include "controls/Theme.h"
#include "controls/TQoGridDelegate.h"
#include "controls/TQoGridHeader.h"
#include "controls/TQoGridStatusBar.h"
#include "datamodule/FlowCells.h"
#include "grid/GridFrameHost.h"
#include "grid/GridFrameServices.h"
#include "grid/TPaintBox.h"
#include "grid/TfraGridFrame.h"

namespace {

// A named part of a frame (its widgets, actions and menus carry their names).
template <typename T>
T* part(QObject& frame, const char* name)
{
    // A missing child fails the test and comes back as null.
    T* p = frame.findChild<T*>(QLatin1String(name));
    EXPECT_NE(p, nullptr) << name;
    return p;
}

// A frame over a result, shown and active, with the grid focused.
struct ShownFrame {
    TfraGridFrame frame;
    explicit ShownFrame(db::MemTablePtr table, QSize size = QSize(1000, 500))
    {
        frame.resize(size);
        EXPECT_OK(frame.ShowDataset(std::move(table)));
        frame.show();
        QApplication::setActiveWindow(&frame);
        frame.ResultGrid()->setFocus();
        QApplication::processEvents();
    }
    TQoGrid* grid() { return frame.ResultGrid(); }
    // The middle of a cell's rectangle, used as the click and hover point.
    QPoint center(int col, int row) { return grid()->CellRect(col, row).center(); }
    void click(int col, int row, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, mods, center(col, row));
    }
    // Reads the cell through kCellValRole, the text and flags the painting uses, not the raw field
    // value.
    TCellVal value(TQoGrid* g, int col, int row) { return g->CellIndex(col, row).data(kCellValRole).value<TCellVal>(); }
};

// Fields with the status bar's interesting types and a value with a line break.
db::MemTablePtr typedResult()
{
    db::FieldDefs f;
    // Two fields are named "Num" (columns 0 and 4), so a column must bind to its field by
    // position; "Exact" is an FMTBcd with scale 4.
    f << db::FieldDef{"Num", db::FieldType::Integer} << db::FieldDef{"Amount", db::FieldType::BCD, 2, 10, 2}
      << db::FieldDef{"Text", db::FieldType::Memo, db::FieldDef::kUnlimited}
      << db::FieldDef{"Exact", db::FieldType::FMTBcd, 4, 18, 4} << db::FieldDef{"Num", db::FieldType::Integer};
    auto t = std::make_shared<db::MemTable>(f);
    for (int i = 0; i < 5; ++i) {
        t->beginRow();
        t->addInt(i);
        // The BCD value goes in as text: row i holds "i.50".
        t->addText(QStringLiteral("%1.50").arg(i));
        t->addText(QStringLiteral("a\r\nb"));
        t->addText(QStringLiteral("0.1234"));
        t->addInt(100 + i);
        t->endRow();
    }
    return t;
}

TEST(GridFrame, UpdateGridBuildsColumnsStatusBarAndLocalSql)
{
    // The locale is set to US English so the status texts and the number formats come out fixed;
    // the saved default is set back at the end.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ShownFrame s(typedResult());
    TQoGrid* g = s.grid();
    // Fatal reporting makes any breach of the item-model rules stop the test at once.
    QAbstractItemModelTester tester(g->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(g->ColumnCount(), 5);
    EXPECT_EQ(g->RowCount(), 5);
    EXPECT_EQ(g->GetColumn(0)->HorzAlign(), Qt::AlignRight) << "Integer";
    EXPECT_EQ(g->GetColumn(1)->HorzAlign(), Qt::AlignRight) << "BCD";
    EXPECT_EQ(g->GetColumn(3)->HorzAlign(), Qt::AlignLeft) << "FMTBcd is not numeric";
    EXPECT_EQ(part<QComboBox>(s.frame, "ceGoToCol")->count(), 5);
    EXPECT_EQ(part<QComboBox>(s.frame, "ceGoToCol")->itemText(3), "Exact");
    EXPECT_EQ(g->Row(), 0);
    EXPECT_EQ(g->ColumnIndex(), 0);
    TQoGridStatusBar* sb = part<TQoGridStatusBar>(s.frame, "StatusBar");
    EXPECT_EQ(sb->lbRows->text(), "Row 1 of 5");
    EXPECT_EQ(sb->lbFields->text(), "Col 1 of 5");
    EXPECT_EQ(sb->lbFieldType->text(), "Integer");

    // The type texts show the scale, "X" for the precision and "MAX" for an unlimited memo.
    const struct {
        int col;
        const char* type;
    } types[] = {{1, "BCD (X, 2)"}, {2, "Memo (MAX)"}, {3, "FMTBcd (X, 4)"}};
    for (const auto& t : types) {
        // Row index 3 appears as "Row 4 of 5": the status bar counts from 1.
        g->SelectCell(t.col, 3);
        EXPECT_EQ(sb->lbFieldType->text(), t.type);
        EXPECT_EQ(sb->lbFields->text(), QStringLiteral("Col %1 of 5").arg(t.col + 1));
        EXPECT_EQ(sb->lbRows->text(), "Row 4 of 5");
    }

    // Two fields named "Num": each column shows its own field.
    EXPECT_EQ(s.value(g, 0, 2).Value, "2");
    EXPECT_EQ(s.value(g, 4, 2).Value, "102");
    // A line break shows as two spaces.
    EXPECT_EQ(s.value(g, 2, 0).Value, "a  b");

    // Copy Rows reads the result copy itself: local SQL still costs nothing.
    EXPECT_FALSE(s.frame.IsLocalSqlOpen());
    // The separator is given escaped as "\\t" and comes out as a real tab in the text.
    const db::Result<QString> rows = s.frame.BuildDelimitedText("\\t", false, false, false);
    ASSERT_OK(rows);
    // Each value's own text: decimals with their scale, a line break kept inside quotes, no
    // separator after the last field.
    EXPECT_TRUE(rows.value().startsWith("0\t0.50\t\"a\r\nb\"\t0.1234\t100\r\n1\t")) << qPrintable(rows.value().left(80));
    EXPECT_TRUE(rows.value().endsWith("4\t4.50\t\"a\r\nb\"\t0.1234\t104\r\n"));
    EXPECT_FALSE(s.frame.IsLocalSqlOpen());
    QLocale::setDefault(saved);
}

TEST(GridFrame, RecordViewFollowsTheGridAndHandsBackItsLine)
{
    ShownFrame s(typedResult());
    TfraGridFrame& f = s.frame;
    f.ResultGrid()->SelectCell(1, 4);
    f.SetGridViewMode(gvmRecord);
    EXPECT_EQ(f.ActiveGrid(), part<TQoGrid>(f, "grRecord"));
    EXPECT_TRUE(part<TQoGrid>(f, "grRecord")->isVisible());
    EXPECT_FALSE(f.ResultGrid()->isVisible());
    ASSERT_EQ(part<TQoGrid>(f, "grRecord")->RowCount(), 5);
    // Column 0 of the record view holds field names and column 1 holds the current record's
    // values.
    EXPECT_EQ(part<TQoGrid>(f, "grRecord")->Row(), 1) << "the line of the grid's current column";
    EXPECT_EQ(s.value(part<TQoGrid>(f, "grRecord"), 0, 2).Value, "Text");
    EXPECT_EQ(s.value(part<TQoGrid>(f, "grRecord"), 1, 2).Value, "a  b");
    EXPECT_EQ(s.value(part<TQoGrid>(f, "grRecord"), 1, 4).Value, "104");
    EXPECT_EQ(part<TQoGridStatusBar>(f, "StatusBar")->lbFields->text(), "Col 2 of 5");

    // The record view's editor shows the value; what is typed is not written back.
    const QModelIndex valueIndex = part<TQoGrid>(f, "grRecord")->model()->index(2, 1);
    // The editor may be set as the index widget or be a plain child line edit of the viewport, so
    // both places are searched.
    part<TQoGrid>(f, "grRecord")->edit(valueIndex);
    auto* editor = qobject_cast<QLineEdit*>(part<TQoGrid>(f, "grRecord")->indexWidget(valueIndex));
    if (!editor)
        editor = part<TQoGrid>(f, "grRecord")->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "a  b");
    editor->setText(QStringLiteral("typed"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(s.value(part<TQoGrid>(f, "grRecord"), 1, 2).Value, "a  b");
    EXPECT_EQ(s.value(f.ResultGrid(), 2, 4).Value, "a  b");

    part<TQoGrid>(f, "grRecord")->SelectCell(0, 3);
    EXPECT_EQ(part<TQoGridStatusBar>(f, "StatusBar")->lbFieldType->text(), "FMTBcd (X, 4)");
    EXPECT_EQ(part<TQoGridStatusBar>(f, "StatusBar")->lbFields->text(), "Col 4 of 5");
    f.SetGridViewMode(gvmRegular);
    EXPECT_EQ(f.ResultGrid()->ColumnIndex(), 3);
    EXPECT_EQ(f.ResultGrid()->Row(), 4);
    EXPECT_TRUE(f.ResultGrid()->isVisible());
    EXPECT_FALSE(part<TQoGrid>(f, "grRecord")->isVisible());

    // In flow-cells view the result grid stays the active grid, while both grids hide and the
    // paint box shows.
    f.SetGridViewMode(gvmFlowCells);
    EXPECT_EQ(f.ActiveGrid(), f.ResultGrid());
    EXPECT_FALSE(f.ResultGrid()->isVisible() || part<TQoGrid>(f, "grRecord")->isVisible());
    EXPECT_TRUE(part<TPaintBox>(f, "pbGrid")->isVisible());
    EXPECT_TRUE(part<QToolButton>(f, "sbFlowCellsView")->isChecked());
}

TEST(GridFrame, MouseGesturesBuildBlocksAndPickedCells)
{
    ShownFrame s(SampleResult(30));
    TQoGrid* g = s.grid();
    s.click(1, 2);
    // Two Ctrl+clicks on the same cell add it twice; the second click neither removes it nor is
    // refused.
    s.click(3, 4, Qt::ControlModifier);
    s.click(3, 4, Qt::ControlModifier);
    EXPECT_EQ(g->SelectedCells, (QList<TCellCoord>{{3, 4}, {3, 4}})) << "no toggling, no duplicate check";
    EXPECT_EQ(g->Row(), 4);
    // A plain click clears the picked cells and any block.
    s.click(0, 0);
    EXPECT_TRUE(g->SelectedCells.isEmpty());
    EXPECT_FALSE(g->HasBlock());

    // Shift+click: a block from the cell current before the click.
    s.click(2, 3, Qt::ShiftModifier);
    // The block starts at (0, 0), the cell made current by the plain click before.
    EXPECT_EQ(g->FBlockSelectionStart, (TCellCoord{0, 0}));
    EXPECT_EQ(g->FBlockSelectionEnd, (TCellCoord{2, 3}));
    EXPECT_TRUE(g->FBlockSelected);
    EXPECT_TRUE(g->IsCellSelected(1, 2));
    s.click(1, 5, Qt::ShiftModifier);
    EXPECT_EQ(g->FBlockSelectionStart, (TCellCoord{0, 0})) << "later extensions move the end only";
    EXPECT_EQ(g->FBlockSelectionEnd, (TCellCoord{1, 5}));

    // Dragging: the block follows the pointer; outside the cells it takes the nearest edge.
    s.click(0, 6);
    // A press and a move of a few pixels inside the same cell do not start a block yet.
    QTest::mousePress(g->viewport(), Qt::LeftButton, {}, s.center(0, 6));
    QTest::mouseMove(g->viewport(), s.center(0, 6) + QPoint(2, 1));
    EXPECT_FALSE(g->HasBlock()) << "still inside the pressed cell";
    QTest::mouseMove(g->viewport(), s.center(2, 8));
    EXPECT_TRUE(g->FBlockSelecting);
    EXPECT_FALSE(g->FBlockSelected);
    EXPECT_EQ(g->FBlockSelectionEnd, (TCellCoord{2, 8}));
    // A pointer past the bottom-right corner clamps the end to the last column and row 29 of 30;
    // past the top-left corner it clamps to (0, 0).
    QTest::mouseMove(g->viewport(), QPoint(g->viewport()->width() + 30, g->viewport()->height() + 30));
    EXPECT_EQ(g->FBlockSelectionEnd, (TCellCoord{g->ColumnCount() - 1, 29}));
    QTest::mouseMove(g->viewport(), QPoint(-5, -5));
    EXPECT_EQ(g->FBlockSelectionEnd, (TCellCoord{0, 0}));
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, QPoint(-5, -5));
    // Releasing the button turns the block from selecting to selected.
    EXPECT_TRUE(g->FBlockSelected);
    EXPECT_EQ(g->FBlockSelectionStart, (TCellCoord{0, 6}));
    // The button is up: moving the pointer no longer extends the block.
    QTest::mouseMove(g->viewport(), s.center(3, 3));
    EXPECT_EQ(g->FBlockSelectionEnd, (TCellCoord{0, 0}));

    // The right click opens pmGrid while the current row stays at 6, set by the click at (0, 6).
    QTest::mouseClick(g->viewport(), Qt::RightButton, {}, s.center(1, 1));
    EXPECT_TRUE(part<QMenu>(s.frame, "pmGrid")->isVisible());
    EXPECT_EQ(g->Row(), 6) << "a right click does not move the cursor";
    part<QMenu>(s.frame, "pmGrid")->close();
}

TEST(GridFrame, RowSelectionModeTogglesRowsAndColumns)
{
    ShownFrame s(SampleResult(60));
    TfraGridFrame& f = s.frame;
    TQoGrid* g = s.grid();
    // Opening the selection panel switches the grid into row-selection mode.
    part<QToolButton>(f, "sbSelectionPanel")->click();
    ASSERT_TRUE(f.IsRowSelectionMode());
    EXPECT_TRUE(part<QWidget>(f, "pnSelection")->isVisible());
    s.click(0, 2);
    // Ctrl+click toggles row 5 on; row 2, reached by a plain click, is not added.
    s.click(0, 5, Qt::ControlModifier);
    EXPECT_EQ(g->SelectedRows(), QList<int>{5});
    s.click(0, 5, Qt::ControlModifier);
    EXPECT_TRUE(g->SelectedRows().isEmpty());
    // Shift+click adds rows 5 to 8 inclusive, starting from the current row 5.
    s.click(0, 8, Qt::ShiftModifier);
    EXPECT_EQ(g->SelectedRows(), (QList<int>{5, 6, 7, 8})) << "from the row current before the click";
    EXPECT_FALSE(g->HasBlock());

    // Shift+Down toggles the row it leaves (8, now off) and moves on to row 9.
    QTest::keyClick(g, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(g->SelectedRows(), (QList<int>{5, 6, 7}));
    EXPECT_EQ(g->Row(), 9);
    const int visible = g->VisibleRows();
    // Shift+PageDown toggles one page of rows from the current row on: with 20 visible rows, rows
    // 9..28 are added, the cursor goes to 29 and 23 rows are selected.
    QTest::keyClick(g, Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_EQ(g->Row(), 9 + visible) << "the next page starts right after the toggled rows";
    EXPECT_EQ(g->SelectedRows().size(), 3 + visible);
    EXPECT_TRUE(g->IsRowSelected(9) && g->IsRowSelected(8 + visible));
    QTest::keyClick(g, Qt::Key_PageUp, Qt::ShiftModifier);
    // With 20 visible rows the row checked here is 27, toggled off again by the page up.
    EXPECT_FALSE(g->IsRowSelected(9 + visible - 1 - 1)) << "a page up toggles the same rows back";

    // Header clicks select columns.
    QHeaderView* header = g->Header();
    // Clicks 10 px inside the header section shown at display position col, halfway down.
    const auto headerClick = [&](int col, Qt::KeyboardModifiers mods) {
        const QPoint p(header->sectionViewportPosition(header->logicalIndex(col)) + 10, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, mods, p);
    };
    // A plain click selects one column, Ctrl+click adds or removes one, and a plain click on the
    // only selected column clears the selection.
    headerClick(1, {});
    headerClick(3, Qt::ControlModifier);
    EXPECT_EQ(g->SelectedCols, (QStringList{"Name", "Amount"}));
    headerClick(3, Qt::ControlModifier);
    EXPECT_EQ(g->SelectedCols, QStringList{"Name"});
    headerClick(2, {});
    EXPECT_EQ(g->SelectedCols, QStringList{"Price"});
    headerClick(2, {});
    EXPECT_TRUE(g->SelectedCols.isEmpty());
}

TEST(GridFrame, KeysExtendTheBlockAndSelectAllResets)
{
    ShownFrame s(SampleResult(30));
    TfraGridFrame& f = s.frame;
    TQoGrid* g = s.grid();
    // Shift+Right starts a block on the key press and finishes it on the release.
    g->SelectCell(1, 1);
    QTest::keyPress(g, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(g->FBlockSelecting);
    EXPECT_FALSE(g->FBlockSelected);
    QTest::keyRelease(g, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(g->FBlockSelected);
    // Shift+Down extends the block: it starts at (1, 1) and ends at (2, 2), since Shift+Right
    // already moved to column 2.
    QTest::keyClick(g, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(g->FBlockSelectionStart, (TCellCoord{1, 1}));
    EXPECT_EQ(g->FBlockSelectionEnd, (TCellCoord{2, 2}));
    EXPECT_EQ(g->ColumnIndex(), 2);
    EXPECT_EQ(g->Row(), 2);
    // An unshifted move drops the block.
    QTest::keyClick(g, Qt::Key_Down);
    EXPECT_FALSE(g->HasBlock());

    // Select All and Reset Selection through their shortcuts.
    f.UpdateActions();
    ASSERT_TRUE(part<QAction>(f, "acGridSelectAll")->isEnabled());
    QTest::keyClick(g, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(f.IsSelectedAll());
    EXPECT_EQ(g->SelectedCols.size(), g->ColumnCount());
    // A selected row is added so the check below shows that Escape clears rows as well as columns.
    g->AddOrRemoveSelectedRowNum(4);
    QTest::keyClick(g, Qt::Key_Escape);
    EXPECT_FALSE(f.IsSelectedAll()) << "after a reset nothing counts as selected";
    EXPECT_TRUE(g->SelectedCols.isEmpty());
    EXPECT_TRUE(g->SelectedRows().isEmpty());

    // A click or a navigation key ends "Select All".
    f.GridSelectAll();
    // Select All is called directly here; a plain click ends it, and so does the Up key below.
    s.click(0, 3);
    EXPECT_FALSE(f.IsSelectedAll());
    EXPECT_TRUE(g->SelectedCols.isEmpty());
    f.GridSelectAll();
    QTest::keyClick(g, Qt::Key_Up);
    EXPECT_FALSE(f.IsSelectedAll());
}

// A SQL frame's results area with three result frames and two splitters.
struct FakeHost : GridFrameHost {
    QWidget area;
    // The result-set count the frame reads and changes through the host interface.
    int count = 3;
    int showHideCalls = 0;
    // Raised by BeginResultsUpdate and lowered by EndResultsUpdate; back at 0 means the calls were
    // paired.
    int updateDepth = 0;
    // The frame last passed to FillRemainingSpace, or null if none.
    QWidget* filled = nullptr;
    QWidget* lastActive = nullptr;
    QList<TfraGridFrame*> frames;
    FakeHost()
    {
        // Frames fraRS1..3 with splitter placeholders splGrids1 and splGrids2, all children of the
        // area and found again by their names.
        for (int n = 1; n <= 3; ++n) {
            auto* frame = new TfraGridFrame(&area);
            frame->setObjectName(QStringLiteral("fraRS%1").arg(n));
            frame->SetResultSetNumber(n);
            frame->SetUseInSQLFrame(true);
            frame->SetHost(this);
            frames.append(frame);
            if (n < 3) {
                auto* splitter = new QWidget(&area);
                splitter->setObjectName(QStringLiteral("splGrids%1").arg(n));
            }
        }
    }
    int ResultSetsCount() const override { return count; }
    void SetResultSetsCount(int c) override { count = c; }
    void ShowHideResults() override { ++showHideCalls; }
    QWidget* ResultsArea() override { return &area; }
    void FillRemainingSpace(QWidget* frame) override { filled = frame; }
    void BeginResultsUpdate() override { ++updateDepth; }
    void EndResultsUpdate() override { --updateDepth; }
    void SetLastActiveControl(QWidget* control) override { lastActive = control; }
    bool has(const QString& name) { return area.findChild<QWidget*>(name) != nullptr; }
};

TEST(GridFrame, ClosingDatasetsRemovesTheirSplitters)
{
    {
        FakeHost host;
        // The QPointer turns null once the frame is deleted.
        QPointer<TfraGridFrame> last = host.frames[2];
        EXPECT_TRUE(part<QToolButton>(*last, "sbCloseGridFrame")->isVisibleTo(last));
        part<QToolButton>(*last, "sbCloseGridFrame")->click();
        // Deletion is deferred, so the posted delete events are flushed to make it happen now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(last.isNull());
        EXPECT_FALSE(host.has("splGrids2"));
        EXPECT_TRUE(host.has("splGrids1"));
        // Closing the last frame removes the splitter before it, hands the space to frame 2,
        // lowers the count from 3 to 2 and leaves the update calls balanced.
        EXPECT_EQ(host.filled, host.frames[1]) << "the frame before fills the space";
        EXPECT_EQ(host.count, 2);
        EXPECT_EQ(host.updateDepth, 0);
        EXPECT_FALSE(host.has("fraRS3"));
    }
    {
        FakeHost host;
        // Closing the middle frame also removes splGrids2 and keeps splGrids1, with no frame asked
        // to fill the space.
        part<QToolButton>(*host.frames[1], "sbCloseGridFrame")->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(host.has("splGrids2"));
        EXPECT_TRUE(host.has("splGrids1"));
        EXPECT_EQ(host.filled, nullptr);
        EXPECT_EQ(host.count, 2);
        EXPECT_FALSE(host.has("fraRS2"));
    }
    {
        FakeHost host;
        // With a count of 1, closing calls ShowHideResults and keeps the frame and its splitter.
        host.count = 1;
        part<QToolButton>(*host.frames[0], "sbCloseGridFrame")->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(host.showHideCalls, 1) << "a single result set hides the results instead";
        EXPECT_TRUE(host.has("fraRS1"));
        EXPECT_TRUE(host.has("splGrids1"));
    }
    {
        // A frame without a host keeps its close button hidden.
        TfraGridFrame alone;
        EXPECT_FALSE(part<QToolButton>(alone, "sbCloseGridFrame")->isVisibleTo(&alone));
    }
}

// Blends `tint` at `opacity` over `base` the way the painting does, and compares with a margin.
bool looksLike(QRgb actual, QColor base, QColor tint, double opacity)
{
    // A linear blend per channel: base 255, tint 0 at opacity 0.2 gives 204, and each channel may
    // differ by up to 3.
    const auto ch = [&](int b, int t) { return b * (1 - opacity) + t * opacity; };
    return std::abs(qRed(actual) - ch(base.red(), tint.red())) <= 3 &&
           std::abs(qGreen(actual) - ch(base.green(), tint.green())) <= 3 &&
           std::abs(qBlue(actual) - ch(base.blue(), tint.blue())) <= 3;
}

int countColour(const QImage& image, const QRect& area, QRgb colour)
{
    int n = 0;
    // Compares the RGB part only, masking off alpha on both sides.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

TEST(GridFrame, PaintingTintsMarksNullsAndBinaries)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Applies the dark theme to the whole application before the frame is built.
    Theme::apply(*app, true);
    const Theme::Colors c = Theme::colors(true);
    // With edits: record 3 (row 2) is modified, record 5 (row 4) deleted and record 31 (row 30)
    // inserted.
    ShownFrame s(SampleResult(30, true));
    TQoGrid* g = s.grid();
    // Hiding the wide Note column brings Photo and Active into view.
    g->GetColumn(5)->SetVisible(false); // the wide Note column
    g->SelectCell(2, 10);
    // Row 6 is selected as a row while the current cell sits at (2, 10).
    g->AddOrRemoveSelectedRowNum(6);
    const QImage img = g->viewport()->grab().toImage();
    // A point of a cell clear of text: the left edge of the right-aligned Amount column.
    const auto blank = [&](int row) { return g->CellRect(3, row).topLeft() + QPoint(2, 4); };
    // Unchanged rows alternate between treeBG on even rows and treeBGAlt on odd ones.
    EXPECT_TRUE(looksLike(img.pixel(blank(0)), c.treeBG, c.treeBG, 0)) << "even row, no tint";
    EXPECT_TRUE(looksLike(img.pixel(blank(1)), c.treeBGAlt, c.treeBGAlt, 0)) << "odd row";
    // Modified, deleted, inserted and selected rows each blend their own tint at 0.2 over the
    // background.
    EXPECT_TRUE(looksLike(img.pixel(blank(2)), c.treeBG, QColor(0xFFFFFF00), 0.2)) << "modified";
    EXPECT_TRUE(looksLike(img.pixel(blank(4)), c.treeBG, QColor(0xFFFF0000), 0.2)) << "deleted";
    EXPECT_TRUE(looksLike(img.pixel(blank(6)), c.treeBG, c.selection, 0.2)) << "selected row";
    // Scrolls to row 30, the inserted record, and grabs again, since it is outside the first
    // picture.
    g->ScrollToCell(0, 30);
    const QImage end = g->viewport()->grab().toImage();
    EXPECT_TRUE(looksLike(end.pixel(blank(30)), c.treeBG, QColor(0xFF00FF7F), 0.2)) << "inserted";
    g->ScrollToCell(0, 0);

    // NULL in gray, binary in gray, both distinct from text.
    EXPECT_TRUE(s.value(g, 1, 3).IsNull);
    // Row 3's Name is NULL (i = 3 in the sample), and its cell must show gray pixels.
    EXPECT_GT(countColour(img, g->CellRect(1, 3), c.gray.rgb()), 0) << "NULL in gray";
    EXPECT_TRUE(s.value(g, 6, 0).IsBinary);
    EXPECT_EQ(s.value(g, 6, 0).Value, "BINARY DATA");

    // Search marks: "an" twice in banana; never in a binary cell; right-aligned under the text.
    part<QComboBox>(s.frame, "ceFind")->setEditText(QStringLiteral("an"));
    // Setting the find text redraws the search marks before this grab.
    QImage marked = g->viewport()->grab().toImage();
    const QRect banana = g->CellRect(1, 0);
    EXPECT_GT(countColour(marked, banana, c.searchResult.rgb()), 20);
    // "Apple" holds no "an", so its cell has no marks.
    EXPECT_EQ(countColour(marked, g->CellRect(1, 1), c.searchResult.rgb()), 0) << "Apple";
    part<QComboBox>(s.frame, "ceFind")->setEditText(QStringLiteral("BINARY"));
    marked = g->viewport()->grab().toImage();
    EXPECT_EQ(countColour(marked, g->CellRect(6, 0), c.searchResult.rgb()), 0);
    part<QComboBox>(s.frame, "ceFind")->setEditText(QStringLiteral("-3"));
    marked = g->viewport()->grab().toImage();
    const QRect amount = g->CellRect(3, 0); // "-3000", right-aligned
    const QFontMetricsF fm(g->font());
    // The right-aligned text starts at the cell's right edge, less 1 and 3 px of padding and the
    // width of "-3000"; the mark for "-3" starts 1 px before it and is 2 px wider than "-3".
    const int textLeft = amount.right() - 1 - 3 - int(fm.horizontalAdvance("-3000"));
    const QRect beforeText(amount.left(), amount.top(), textLeft - 1 - amount.left(), amount.height());
    const QRect underMatch(textLeft - 1, amount.top(), int(fm.horizontalAdvance("-3")) + 2, amount.height());
    // Guards that there is room left of the text where no mark may appear.
    ASSERT_GT(beforeText.width(), 5);
    EXPECT_GT(countColour(marked, underMatch, c.searchResult.rgb()), 10);
    EXPECT_EQ(countColour(marked, beforeText, c.searchResult.rgb()), 0);
    part<QComboBox>(s.frame, "ceFind")->setEditText(QString());
}

// A paint device that keeps the texts drawn on it.
class TextRecorder : public QPaintDevice {
public:
    // A paint device whose engine keeps the text of each drawTextItem call and drops all other
    // drawing.
    explicit TextRecorder(QSize size) : m_size(size) {}
    QStringList texts() const { return m_engine.texts; }
    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        // 96 dpi, 32 bits and a pixel ratio of 1, so text is laid out as on a plain screen.
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    struct Engine : QPaintEngine {
        QStringList texts;
        Engine() : QPaintEngine(AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
        Type type() const override { return User; }
    };
    QSize m_size;
    // Mutable because paintEngine() is const yet returns a pointer to the engine.
    mutable Engine m_engine;
};

// A value too wide for its cell ends in "…"; clipped at the cell's edge it would read as another
// value (1500000 as "1500" or "000"). Column names likewise.
TEST(GridFrame, ValuesTooWideForTheirCellsAreElidedNotClipped)
{
    db::FieldDefs f;
    f << db::FieldDef{"id", db::FieldType::Integer} << db::FieldDef{"n", db::FieldType::Float}
      << db::FieldDef{"t", db::FieldType::WideMemo, db::FieldDef::kUnlimited}
      << db::FieldDef{"quantity_ordered", db::FieldType::Integer};
    auto t = std::make_shared<db::MemTable>(f);
    QStringList values;
    for (int i = 0; i < 3; ++i) {
        t->beginRow();
        // Ids 1000000..1000002, doubles 1500000.5 and up, and memos "row N " followed by 100000
        // x's.
        t->addInt(1000000 + i);
        t->addDouble(1500000.5 + i);
        t->addText(QStringView(QString(QString("row %1 ").arg(1000000 + i) + QString(100000, QLatin1Char('x')))));
        t->addInt(7);
        t->endRow();
    }
    ShownFrame s(t);
    TQoGrid* g = s.grid();
    const QFontMetricsF fm(g->font());
    // Every column is as wide as "1500" plus 6 px, too narrow for any of the values.
    for (int col = 0; col < 4; ++col)
        g->GetColumn(col)->SetWidth(int(fm.horizontalAdvance("1500")) + 6);
    // The shown texts of the first three columns on three rows: nine values.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            values << s.value(g, col, row).Value;
    ASSERT_EQ(values[1], "1500000.5");
    KeepShot(g->viewport()->grab().toImage(), "elided-values");

    const QChar ellipsis(0x2026);
    // Renders the area into a recorder and counts the drawn texts ending in an ellipsis; any other
    // drawn text may not be a leading or trailing cut of a whole value unless it equals it.
    auto check = [&](QWidget* area, const QStringList& whole) {
        TextRecorder recorder(area->size());
        area->render(&recorder);
        int elided = 0;
        for (const QString& drawn : recorder.texts()) {
            const bool cut = drawn.endsWith(ellipsis);
            elided += cut;
            for (const QString& v : whole) {
                if (cut)
                    continue;
                EXPECT_FALSE(v != drawn && (v.startsWith(drawn) || v.endsWith(drawn)))
                    << "\"" << drawn.left(20).toStdString() << "\" is a cut of " << v.left(20).toStdString();
            }
        }
        return elided;
    };
    // All nine values are elided.
    EXPECT_EQ(check(g->viewport(), values), 9) << "every wide value ends in an ellipsis";
    // The column name "quantity_ordered" is elided once in the header.
    EXPECT_EQ(check(g->Header()->viewport(), {"quantity_ordered"}), 1);
}

TEST(GridFrame, HeaderMarksEditableColumnsWhileTheEditPanelIsOpen)
{
    ShownFrame s(SampleResult(5));
    TQoGrid* g = s.grid();
    g->GetColumn(5)->SetVisible(false); // the wide Note column
    // The header pixel 2 px in from the left of the section shown at display position col, 2 px
    // down.
    const auto corner = [&](int col) {
        const QImage h = g->Header()->viewport()->grab().toImage();
        return h.pixel(g->Header()->sectionViewportPosition(g->DisplayToLogical(col)) + 2, 2);
    };
    const QRgb header = Theme::colors(Theme::isDark()).gridHeader.rgb();
    EXPECT_EQ(corner(0), header);
    part<QToolButton>(s.frame, "sbEditTablePanel")->click();
    // While the edit panel is open, the corner of an editable column takes one marker colour and a
    // read-only column another.
    EXPECT_EQ(corner(0), 0xFF008000u) << "Id is editable";
    EXPECT_EQ(corner(7), 0xFFFF0000u) << "Active is read-only";
    part<QToolButton>(s.frame, "sbEditTablePanel")->click();
    EXPECT_EQ(corner(7), header);

    // Sort marks: a chevron near the right edge, and the sort number while the sort order
    // names more than one column.
    TQoColumn* name = g->GetColumn(1);
    // Counts pixels clearly brighter than the header background in a strip `width` wide that
    // starts `fromRight` px left of the Name section's right edge, leaving out the outer 2 px at
    // the top and bottom.
    const auto marks = [&](int fromRight, int width) {
        const QImage h = g->Header()->viewport()->grab().toImage();
        const int right = g->Header()->sectionViewportPosition(name->LogicalIndex()) + name->Width();
        int n = 0;
        for (int y = 2; y < h.height() - 2; ++y) // inside the section's 1-unit frame
            for (int x = right - fromRight; x < right - fromRight + width; ++x)
                n += h.pixel(x, y) != header && qGray(h.pixel(x, y)) > qGray(header) + 60;
        return n;
    };
    name->SetWidth(160);
    const int hh = g->Header()->height();
    // With a header 25 px high the chevron strip begins 30 px left of the section's right edge.
    const int square = hh + hh / 5; // the chevron's square ends hh/5 before the right edge
    EXPECT_EQ(marks(square, hh), 0);
    // The column's direction and the dataset's sort are both set before the chevron is looked for.
    name->SortDirection = sdAsc;
    ASSERT_OK(s.frame.Dataset()->setSort("Name:A"));
    EXPECT_GT(marks(square, hh), 3) << "chevron";
    EXPECT_EQ(marks(square + hh, hh), 0) << "no number for a single sort column";
    // With two columns in the sort order, a number appears in the strip to the left of the
    // chevron.
    ASSERT_OK(s.frame.Dataset()->setSort("Name:A;Id:D"));
    name->SetSortIndex(0);
    EXPECT_GT(marks(square + hh, hh), 3) << "sort number";
}

TEST(GridFrame, ThemeSwitchRecoloursCellsAndFlowCells)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Starts dark, so the first pass to light and the second back to dark are each a real switch.
    Theme::apply(*app, true);
    ShownFrame s(SampleResult(5), QSize(700, 400));
    ASSERT_EQ(s.grid()->ColumnCount(), 9);
    for (bool dark : {false, true}) {
        Theme::apply(*app, dark);
        const Theme::Colors c = Theme::colors(dark);
        s.frame.SetGridViewMode(gvmRegular);
        const QImage cells = s.grid()->viewport()->grab().toImage();
        EXPECT_EQ(cells.pixel(s.grid()->CellRect(3, 0).topLeft() + QPoint(2, 3)), c.treeBG.rgba());
        EXPECT_EQ(cells.pixel(s.grid()->CellRect(3, 1).topLeft() + QPoint(2, 3)), c.treeBGAlt.rgba());

        s.frame.SetGridViewMode(gvmFlowCells);
        // Eight colours: column i takes colour i % 8, so the ninth column reuses the first.
        const auto colours = FlowCells::Colors(dark);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(s.frame.FlowCellColor(i).rgba(), colours[i]);
        const QImage img = part<TPaintBox>(s.frame, "pbGrid")->grab().toImage();
        // Walk a line through the boxes: the colours of the boxes in the order met.
        QList<QRgb> seen;
        const QRgb background = img.pixel(1, 1);
        for (int line = 0; line < 4; ++line) {
            // Each y lies 4 px below the top margin of one line of boxes, one font height plus two
            // margins apart.
            const int y = int(FlowCells::kMargin + 4 + line * (QFontMetricsF(s.grid()->font()).height() + 2 * FlowCells::kMargin));
            if (y >= img.height())
                break;
            for (int x = 0; x + 3 < img.width(); ++x) {
                const QRgb p = img.pixel(x, y);
                // A pixel counts as a box when it differs from the background, the pixel 3 px to
                // its right is the same colour (which skips blended edges), it differs from the
                // last colour seen and it is one of the palette colours.
                if (p != background && img.pixel(x + 3, y) == p && (seen.isEmpty() || seen.last() != p) &&
                    std::find(colours.begin(), colours.end(), p) != colours.end())
                    seen.append(p);
            }
        }
        // Nine boxes in column order; the boxes of columns 7 and 8 differ in colour, so no two
        // neighbours merge.
        ASSERT_EQ(seen.size(), 9) << "one box per column";
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(seen[i], colours[i % 8]) << "column " << i;
        KeepShot(img, dark ? QStringLiteral("flow-cells-dark") : QStringLiteral("flow-cells-light"));
    }
}

// Stands in for the main window, logging each call as a string in `calls`.
struct FakeServices : GridFrameServices {
    QStringList calls;
    QString caption;
    db::MemTablePtr table;
    void ShowGridCellHint(TQoGrid* grid, const QPoint&) override { calls << "hint " + grid->objectName(); }
    void HideGridCellHint() override { calls << "hide"; }
    void DoNewQuery(const QString& dbName, const QString& fileName, db::MemTablePtr t,
                    const QString& connStr, bool doConnect) override
    {
        // The database name, file name, connection string and connect flag joined by '|'.
        calls << QStringList{dbName, fileName, connStr, doConnect ? "connect" : "no"}.join('|');
        table = t;
    }
    QString CurrentSQLTabCaption() const override { return caption; }
    void UpdateImages(QWidget*) override {}
};

TEST(GridFrame, PanelsActionsAndMainWindowServices)
{
    ShownFrame s(SampleResult(5));
    TfraGridFrame& f = s.frame;
    // All seven panels start hidden.
    for (QWidget* panel : {part<QWidget>(f, "pnSearch"), part<QWidget>(f, "pnSelection"), part<QWidget>(f, "pnGoTo"), part<QWidget>(f, "pnGridView"), part<QWidget>(f, "pnEditTable"), part<QWidget>(f, "pnImpExp"),
                           part<QWidget>(f, "pnNavigator")})
        EXPECT_FALSE(panel->isVisible()) << panel->objectName().toStdString();
    part<QToolButton>(f, "sbSearchPanel")->click();
    EXPECT_TRUE(part<QWidget>(f, "pnSearch")->isVisible());
    // Either the combo box or its line edit may hold the focus.
    EXPECT_TRUE(part<QComboBox>(f, "ceFind")->hasFocus() || part<QComboBox>(f, "ceFind")->lineEdit()->hasFocus());
    part<QToolButton>(f, "sbSearchPanel")->click();
    EXPECT_FALSE(part<QWidget>(f, "pnSearch")->isVisible());
    EXPECT_TRUE(f.ResultGrid()->hasFocus());
    EXPECT_TRUE(part<QCheckBox>(f, "cbCopyWithHeaders")->isChecked());
    EXPECT_FALSE(part<QCheckBox>(f, "cbCopyWithRowNum")->isChecked());
    EXPECT_TRUE(part<QToolButton>(f, "sbFRSWrapAround")->isChecked());
    EXPECT_TRUE(part<QCheckBox>(f, "cbExpWithHeader")->isChecked());
    EXPECT_EQ(part<QLineEdit>(f, "edExpSep")->text(), "\\t");

    f.UpdateActions();
    EXPECT_TRUE(part<QAction>(f, "acFitColWidths")->isEnabled());
    EXPECT_TRUE(part<QAction>(f, "acCopy")->isEnabled()) << "the grid has the focus";
    EXPECT_TRUE(part<QAction>(f, "acNewRecord")->isEnabled());
    EXPECT_FALSE(part<QAction>(f, "acUndoLastChange")->isEnabled()) << "nothing to undo yet";
    // Without services there is no main window to open a local query in, so the action stays off.
    EXPECT_FALSE(part<QAction>(f, "acIntQuery")->isEnabled()) << "no main window to open a tab in";

    FakeServices services;
    f.SetServices(&services);
    f.UpdateActions();
    ASSERT_TRUE(part<QAction>(f, "acIntQuery")->isEnabled());
    part<QAction>(f, "acIntQuery")->trigger();
    // With a caption set, the name stays "Local Query" until the frame is in SQL-frame use, and
    // then becomes "Local Query3".
    services.caption = "Query3";
    part<QAction>(f, "acIntQuery")->trigger();
    f.SetUseInSQLFrame(true);
    part<QAction>(f, "acIntQuery")->trigger();
    EXPECT_EQ(services.calls, (QStringList{"Local Dataset|Local Query|DriverID=SQLite;Database=:memory:|connect",
                                           "Local Dataset|Local Query|DriverID=SQLite;Database=:memory:|connect",
                                           "Local Dataset|Local Query3|DriverID=SQLite;Database=:memory:|connect"}));
    EXPECT_EQ(services.table, f.Dataset());

    services.calls.clear();
    // Hovering over a cell asks the services for a hint with the grid's object name, "Grid".
    QTest::mouseMove(f.ResultGrid()->viewport(), s.center(1, 1));
    ASSERT_FALSE(services.calls.isEmpty());
    EXPECT_EQ(services.calls.last(), "hint Grid");
    // Detaches the services, which are destroyed before the frame at the end of the test.
    f.SetServices(nullptr);

    f.SetShowProgressBar(true);
    EXPECT_TRUE(part<QWidget>(f, "loPB")->isVisible());
    // The progress strip is 4 px high and its animation runs only while it is shown.
    EXPECT_EQ(part<QWidget>(f, "loPB")->height(), 4);
    EXPECT_EQ(part<QPropertyAnimation>(f, "aniPB")->state(), QAbstractAnimation::Running);
    f.SetShowProgressBar(false);
    EXPECT_FALSE(part<QWidget>(f, "loPB")->isVisible());
    EXPECT_EQ(part<QPropertyAnimation>(f, "aniPB")->state(), QAbstractAnimation::Stopped);
}

// With every panel expanded in a narrow frame, the panels wrap onto further rows of the tool bar:
// no control lies over another or is squeezed, and the grid starts below the tool bar.
TEST(GridFrame, ExpandedPanelsWrapAndNeverOverlap)
{
    ShownFrame s(SampleResult(5), QSize(700, 400));
    TfraGridFrame& f = s.frame;
    for (const char* button : {"sbSearchPanel", "sbSelectionPanel", "sbGoToPanel", "sbGridViewPanel",
                               "sbEditTablePanel", "sbImpExpPanel", "sbNavigatorPanel"})
        part<QToolButton>(f, button)->click();
    QApplication::processEvents();
    QWidget* bar = part<QWidget>(f, "ToolBar");
    QList<QWidget*> controls;
    // Only leaves count: buttons, combo boxes, labels and line edits that are not part of a combo,
    // leaving out Qt's internal "qt_" children.
    for (QWidget* w : bar->findChildren<QWidget*>()) {
        const bool leaf = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                          qobject_cast<QLabel*>(w) ||
                          (qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w->parentWidget()));
        if (leaf && w->isVisibleTo(bar) && !w->objectName().startsWith("qt_"))
            controls << w;
    }
    ASSERT_GT(controls.size(), 25);
    const auto rectOf = [&](QWidget* w) { return QRect(w->mapTo(bar, QPoint(0, 0)), w->size()); };
    for (QWidget* a : controls) {
        EXPECT_TRUE(bar->rect().contains(rectOf(a))) << a->objectName().toStdString();
        if (qobject_cast<QCheckBox*>(a) || qobject_cast<QLabel*>(a))
            EXPECT_GE(a->width(), a->sizeHint().width()) << a->objectName().toStdString() << " squeezed";
        // Pairs where one control contains the other are skipped, since those rectangles overlap
        // by design.
        for (QWidget* b : controls)
            if (a != b && !a->isAncestorOf(b) && !b->isAncestorOf(a))
                EXPECT_FALSE(rectOf(a).intersects(rectOf(b)))
                    << a->objectName().toStdString() << " over " << b->objectName().toStdString();
    }
    // A bar taller than 34 px means the panels moved onto a second row.
    EXPECT_GT(bar->height(), 34) << "the panels took a second row";
    // The grid's top is not above the bar's bottom edge.
    EXPECT_GE(f.ResultGrid()->mapTo(&f, QPoint(0, 0)).y(), bar->geometry().bottom());
}

// An id that grows with the row number and a column of NULLs under a one-letter header.
db::MemTablePtr idsAndNulls(int rows, const QString& longTextAt = {}, int longRow = -1)
{
    db::FieldDefs f;
    f << db::FieldDef{"id", db::FieldType::Integer} << db::FieldDef{"x", db::FieldType::WideString, 40}
      << db::FieldDef{"t", db::FieldType::WideString, 200};
    auto t = std::make_shared<db::MemTable>(f);
    // Ids 1..rows, x always NULL, and t "t" except on the 0-based row longRow, which gets
    // longTextAt.
    for (int i = 1; i <= rows; ++i) {
        t->beginRow();
        t->addInt(i);
        t->addNull();
        t->addText(i - 1 == longRow ? longTextAt : QStringLiteral("t"));
        t->endRow();
    }
    return t;
}

// Widths follow the widest values seen while the rows arrive, not the first rows only, and a
// NULL is never cut; a column the user sized keeps its width.
TEST(GridFrame, ColumnWidthsFollowWiderRowsAndNeverCutNull)
{
    ShownFrame s(idsAndNulls(20), QSize(1200, 400));
    TQoGrid* g = s.grid();
    const QFontMetricsF fm(g->font());
    QFont italic = g->font();
    italic.setItalic(true);
    const auto fitsIn = [](TQoGrid* grid, int col, const QString& text, const QFontMetricsF& m) {
        // A column fits a text when its width is at least the text's advance plus 6 px of cell
        // padding.
        return grid->GetColumn(col)->Width() >= m.horizontalAdvance(text) + 6; // the cell's padding
    };
    const auto fits = [&](int col, const QString& text, const QFontMetricsF& m) { return fitsIn(g, col, text, m); };
    // After the first 20 rows the italic "NULL" fits and "1000000" does not yet.
    EXPECT_TRUE(fits(1, "NULL", QFontMetricsF(italic))) << g->GetColumn(1)->Width();
    EXPECT_FALSE(fits(0, "1000000", fm));

    // The rows arrive: the last id is the widest, the width grows to it.
    ASSERT_OK(s.frame.GrowDataset(idsAndNulls(1000)));
    // Growing the dataset to a million rows makes the last id, 1000000, the widest value.
    ASSERT_OK(s.frame.GrowDataset(idsAndNulls(1000000)));
    EXPECT_TRUE(fits(0, "1000000", fm)) << g->GetColumn(0)->Width();
    EXPECT_TRUE(fits(1, "NULL", QFontMetricsF(italic)));
    // The dataset's cursor ends no further than record 11.
    EXPECT_LE(s.frame.Dataset()->recNo(), 11) << "measuring left the dataset where the fit left it";

    // A column the user narrowed stays as the user left it.
    g->GetColumn(0)->SetWidth(30);
    // The width of 30 the user set survives another growth of the rows.
    ASSERT_OK(s.frame.GrowDataset(idsAndNulls(1200000)));
    EXPECT_EQ(g->GetColumn(0)->Width(), 30);

    // A result shown at once: a wide value far down (here the last row) widens its column too.
    const QString wide(60, QLatin1Char('w'));
    // 5000 rows with a 60-character text only in the last one (index 4999).
    ShownFrame once(idsAndNulls(5000, wide, 4999), QSize(1200, 400));
    EXPECT_TRUE(fitsIn(once.grid(), 2, wide, QFontMetricsF(once.grid()->font()))) << once.grid()->GetColumn(2)->Width();
}

TEST(GridFrame, AMillionRowsCostOnlyTheVisibleOnes)
{
    ShownFrame s(WideResult(1000000, 6), QSize(900, 400));
    TQoGrid* g = s.grid();
    EXPECT_EQ(g->RowCount(), 1000000);
    // The cursor ends no further than record 11 or the row after the bottom visible one, whichever
    // is greater.
    EXPECT_LE(s.frame.Dataset()->recNo(), std::max(11, g->BottomRow() + 1)) << "width fitting measured only the first rows";
    QSet<int> rows;
    // A delegate whose painter records each painted row index and reads that cell's value, in
    // place of the grid's own painting.
    auto* counting = new TQoGridDelegate(g);
    counting->SetPainter([&](QPainter&, const QRectF&, const QModelIndex& index, TQoColumn*, const TCellDrawState&) {
        rows.insert(index.row());
        (void)index.data(kCellValRole);
    });
    g->SetDelegate(counting);
    // Scrolls to the last row, and the grab forces the paint.
    g->ScrollToCell(0, 999999);
    (void)g->viewport()->grab();
    ASSERT_FALSE(rows.isEmpty());
    // Every painted row is at or below the top visible row, so no earlier row was read.
    for (int r : std::as_const(rows))
        EXPECT_GE(r, g->TopRow());
    EXPECT_EQ(part<TQoGridStatusBar>(s.frame, "StatusBar")->RowCount(), 1000000);
}

} // namespace
