/*
 * Tests the grid control: its columns map display positions to model fields, a text-elision
 * helper, a rows model fed by a callback, column-width fitting over an in-memory table, and the
 * grid's status bar. ServingModel returns text built from each cell's row and column and records
 * every cell it is asked for. Painting tests use that record to check that only visible rows are
 * fetched. ServedGrid attaches such a model to a grid and creates one column per field, so display
 * position, creation index and field can be compared after columns move.
 */
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/ElidedText.h"
#include "controls/TQoColumn.h"
#include "controls/TQoGrid.h"
#include "controls/TQoGridHeader.h"
#include "controls/TQoRowsModel.h"
#include "datamodule/ResultTableModel.h"
#include "controls/TQoGridStatusBar.h"

namespace {

// A model serving "r<row>c<field>" that records which cells were asked for.
class ServingModel : public QAbstractTableModel {
public:
    // A set, so it only shows which rows were fetched, not how often or in what order.
    QSet<int> askedRows;
    // Unlike the rows, columns are kept as a list in call order, duplicates included.
    QList<int> askedCols;
    int rows = 0;
    int columns = 0;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : columns;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        // data() is const, but recording must change the members, so constness is cast away; the
        // model itself is never declared const here.
        auto* self = const_cast<ServingModel*>(this);
        self->askedRows.insert(index.row());
        self->askedCols.append(index.column());
        // Row 4, column 0 gives "r4cF0", which is what the moved-column check expects.
        return QStringLiteral("r%1cF%2").arg(index.row()).arg(index.column());
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Every valid cell is editable here, so only the grid's own column flags decide whether an
        // editor may open.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::NoItemFlags;
    }
    void SetRows(int count)
    {
        // The reset makes attached views query rowCount again; the scroll-range checks rely on
        // this rather than on telling the grid.
        beginResetModel();
        rows = count;
        endResetModel();
    }
};

// A grid over a ServingModel whose columns H<i> describe the model's fields F<i>.
struct ServedGrid {
    ServingModel model;
    TQoGrid grid;
    // These references bind to the model's members; model is declared first, so it is constructed
    // before they bind.
    QSet<int>& askedRows = model.askedRows;
    QList<int>& askedCols = model.askedCols;
    // Sizes are set before SetModel so the grid sees them when it attaches; each column Hi gets
    // width 60 and field Fi.
    explicit ServedGrid(int columns = 3, int rows = 0)
    {
        model.columns = columns;
        model.rows = rows;
        grid.SetModel(&model);
        for (int i = 0; i < columns; ++i)
            TQoColumn::CreateColumn(&grid, QStringLiteral("H%1").arg(i), false, false, false, true, 60,
                                    QStringLiteral("F%1").arg(i));
    }
};

TEST(QoGrid, ElidedTextEndsInAnEllipsisOnlyWhenCut)
{
    // The five cases are: one unit wider than the text (not cut), only as wide as "1500" (cut),
    // empty, 200,000 characters, and 500 zero-width spaces before "tail".
    const QFontMetricsF fm(QApplication::font());
    const QChar ellipsis(0x2026);
    struct Case {
        QString text;
        qreal width;
        bool cut;
    };
    const QString huge(200000, QLatin1Char('x'));
    for (const Case& c : {Case{"1500000.0", fm.horizontalAdvance("1500000.0") + 1, false},
                          Case{"1500000.0", fm.horizontalAdvance("1500"), true},
                          Case{"", 10, false},
                          Case{huge, 300, true},
                          Case{QString(500, QChar(0x200B)) + "tail", 20, true}}) {
        const QString shown = ElidedText(c.text, fm, c.width);
        // Half a unit of slack absorbs rounding of fractional advances.
        EXPECT_LE(fm.horizontalAdvance(shown), c.width + 0.5) << c.text.left(20).toStdString();
        EXPECT_EQ(shown.endsWith(ellipsis), c.cut) << c.text.left(20).toStdString();
        if (!c.cut)
            EXPECT_EQ(shown, c.text);
        else
            EXPECT_TRUE(c.text.startsWith(shown.chopped(1))) << shown.toStdString();
    }
}

TEST(QoGrid, ShowsItsModelThroughColumnsThatDescribeIt)
{
    ServedGrid s(3, 5);
    s.grid.resize(300, 200);
    EXPECT_EQ(s.grid.RowCount(), 5);
    EXPECT_EQ(s.grid.ColumnCount(), 3);
    // Moving column 0 to position 2 gives the display order H1 H2 H0, so position 2, row 4 reads
    // field F0 as "r4cF0".
    s.grid.MoveColumn(s.grid.GetColumn(0), 2);
    EXPECT_EQ(s.grid.CellValue(2, 4).toString(), "r4cF0") << "display position 2 shows the model's field 0";

    // The model grows and shrinks: the scroll range follows without the grid being told.
    s.model.SetRows(10000);
    EXPECT_EQ(s.grid.RowCount(), 10000);
    // With 10,000 rows the range is large; with 2 rows in a 200-pixel grid everything fits and the
    // maximum drops to 0.
    EXPECT_GT(s.grid.verticalScrollBar()->maximum(), 9000);
    s.model.SetRows(2);
    EXPECT_EQ(s.grid.verticalScrollBar()->maximum(), 0);

    // A column shown read-only opens no editor, whatever the model allows; an editable one does
    // while the grid edits.
    TQoColumn::CreateColumn(&s.grid, "H3", false, true, true, true, 60, "F3");
    // The model has only fields F0 to F2, so a column for F3 is not added.
    EXPECT_EQ(s.grid.ColumnCount(), 3) << "a column describes a field the model does not have";
    // Without the editing option, edit() would open no editor in either column.
    s.grid.SetOptions(s.grid.Options() | TQoGrid::goEditing);
    s.grid.GetColumn(1)->SetReadOnly(true);
    s.grid.show();
    s.grid.edit(s.grid.CellIndex(1, 0));
    EXPECT_FALSE(s.grid.IsEditing());
    s.grid.edit(s.grid.CellIndex(0, 0));
    EXPECT_TRUE(s.grid.IsEditing());

    // Removes only the grid's columns; the model keeps its three fields.
    s.grid.ClearColumns();
    EXPECT_EQ(s.model.columnCount(), 3) << "the columns are the grid's, the fields the model's";
    TQoColumn::CreateColumn(&s.grid, "A", false, false, false, true, 60, "A");
    EXPECT_EQ(s.grid.GetColumn(0)->FCreationIndex, 0) << "creation indexes start again after clearing";
    // Positions outside the column list, above or below, yield nullptr.
    EXPECT_EQ(s.grid.GetColumn(1), nullptr);
    EXPECT_EQ(s.grid.GetColumn(-1), nullptr);
}

TEST(QoGrid, RowsModelAnnouncesEveryChangeOfItsRows)
{
    QStringList names{"a", "b", "c"};
    // The lambda captures names by reference, so reassigning names later changes what each row
    // returns.
    TQoRowsModel model([&](int row) { return QVariant(names.value(row)); }, nullptr);
    // In fatal mode the tester aborts as soon as a row-count change is announced inconsistently.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    TQoGrid grid;
    grid.SetModel(&model);
    TQoColumn::CreateColumn(&grid, "Name", false, true, false, true, 60, "Name");
    model.SetRowCount(3);
    EXPECT_EQ(grid.RowCount(), 3);
    // Column 0, row 2 is "c".
    EXPECT_EQ(grid.CellValue(0, 2).toString(), "c");
    names = {"x"};
    model.SetRowCount(1);
    EXPECT_EQ(grid.CellValue(0, 0).toString(), "x");
    model.SetRowCount(0);
    EXPECT_EQ(grid.RowCount(), 0);
}

TEST(QoGrid, PaintingAsksOnlyForVisibleCellsAtDisplayPositions)
{
    // A million rows make any fetch of off-screen rows show up in askedRows.
    ServedGrid s(4, 1000000);
    // The height fits about ten rows plus the header, with a margin.
    s.grid.resize(400, 10 * s.grid.RowHeight() + s.grid.HeaderHeight() + 20);
    s.grid.show();
    (void)s.grid.grab();
    ASSERT_FALSE(s.askedRows.isEmpty());
    for (int r : std::as_const(s.askedRows))
        EXPECT_LE(r, s.grid.BottomRow());

    s.askedRows.clear();
    s.grid.ScrollToCell(0, 600000);
    (void)s.grid.grab();
    // The top row is within one page of row 600,000, so the scroll brought that row into view.
    EXPECT_GE(s.grid.TopRow(), 600000 - s.grid.VisibleRows());
    for (int r : std::as_const(s.askedRows)) {
        EXPECT_GE(r, s.grid.TopRow());
        EXPECT_LE(r, s.grid.BottomRow());
    }

    // Moving a column changes display positions, not the columns' fields.
    s.grid.GetColumn(3)->SetIndex(0);
    // GetColumn goes by display position; after the move, position 0 holds the column created
    // third, still bound to F3.
    EXPECT_EQ(s.grid.GetColumn(0)->Fieldname, "F3");
    EXPECT_EQ(s.grid.GetColumn(0)->FCreationIndex, 3);
    EXPECT_EQ(s.grid.GetColumn(1)->Fieldname, "F0");
    QAbstractItemModel* m = s.grid.model();
    // The model's own column 3 is unchanged: moving a column reorders the display only.
    EXPECT_EQ(m->data(m->index(7, 3)).toString(), "r7cF3");
}

TEST(QoGrid, DefaultDrawingUsesTheColumnsColourAndHighlightsTheCurrentRow)
{
    ServedGrid s(2, 3);
    s.grid.resize(300, 200);
    // Opaque red in ARGB; the same value is the exact pixel colour counted below.
    s.grid.GetColumn(1)->FontColor = QColor(0xFFFF0000);
    s.grid.GetColumn(1)->FontStyles = fsBold;
    // Makes row 2 the current row; its cells should paint in the palette's highlight colour.
    s.grid.SelectCell(0, 2);
    const QImage img = s.grid.viewport()->grab().toImage();
    // Counts the pixels of one exact colour in a rectangle, inclusive of both edges.
    const auto count = [&](const QRect& r, QRgb colour) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += img.pixel(x, y) == colour;
        return n;
    };
    EXPECT_GT(count(s.grid.CellRect(1, 0), 0xFFFF0000u), 5) << "text in the column's colour";
    EXPECT_EQ(count(s.grid.CellRect(0, 0), 0xFFFF0000u), 0);
    const QRgb highlight = s.grid.palette().color(QPalette::Highlight).rgb();
    EXPECT_GT(count(s.grid.CellRect(0, 2), highlight), 20) << "the current row is highlighted";
    EXPECT_EQ(count(s.grid.CellRect(0, 1), highlight), 0);
}

TEST(QoGrid, ColumnSelectionListFollowsTheColumnsFlags)
{
    ServedGrid s(4, 3);
    s.grid.GetColumn(2)->SetIsSelected(true);
    s.grid.GetColumn(0)->SetIsSelected(true);
    // The list follows the order of selection (F2, then F0), not the display order.
    EXPECT_EQ(s.grid.SelectedCols, (QStringList{"F2", "F0"}));
    s.grid.GetColumn(2)->SetIsSelected(false);
    s.grid.GetColumn(0)->SetIsSelected(false);
    EXPECT_TRUE(s.grid.SelectedCols.isEmpty());

    s.grid.GetColumn(3)->SetIsSelected(true);
    s.grid.GetColumn(1)->SetIndex(3); // display order F0 F2 F3 F1
    s.grid.SelectAllColumns();
    // Selecting all columns lists them in display order, so the moved F1 comes last.
    EXPECT_EQ(s.grid.SelectedCols, (QStringList{"F0", "F2", "F3", "F1"}));
    // A cell counts as selected once its column is selected.
    EXPECT_TRUE(s.grid.IsCellSelected(2, 1));
    s.grid.ResetColumnSelection();
    EXPECT_TRUE(s.grid.SelectedCols.isEmpty());
    for (TQoColumn* c : s.grid.Columns())
        EXPECT_FALSE(c->IsSelected());
    EXPECT_FALSE(s.grid.IsCellSelected(2, 1));
}

TEST(QoGrid, CursorMovesRefusalsAndHitTesting)
{
    ServedGrid s(3, 100);
    s.grid.resize(300, 10 * s.grid.RowHeight() + s.grid.HeaderHeight() + 20);
    s.grid.show();
    // SelectCell takes column then row and returns whether the move was accepted.
    ASSERT_TRUE(s.grid.SelectCell(1, 5));
    EXPECT_EQ(s.grid.Row(), 5);
    EXPECT_EQ(s.grid.ColumnIndex(), 1);
    const int visible = s.grid.VisibleRows();
    QTest::keyClick(&s.grid, Qt::Key_PageDown);
    // For example, with 10 visible rows, PageDown moves from row 5 to row 14.
    EXPECT_EQ(s.grid.Row(), 5 + visible - 1) << "a page key moves one row short of a page";
    QTest::keyClick(&s.grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(s.grid.Row(), 99);
    EXPECT_GE(s.grid.BottomRow(), 99);

    int refusedCol = -1;
    // Returning false refuses the move; refusedCol is read through the reference on every call.
    s.grid.OnSelectCell = [&](TQoGrid*, int col, int) { return col != refusedCol; };
    refusedCol = 2;
    QTest::keyClick(&s.grid, Qt::Key_Right);
    EXPECT_EQ(s.grid.ColumnIndex(), 1) << "the owner refused the move";
    EXPECT_FALSE(s.grid.SelectCell(2, 0));
    refusedCol = -1;
    QTest::keyClick(&s.grid, Qt::Key_Right);
    EXPECT_EQ(s.grid.ColumnIndex(), 2);

    s.grid.ScrollToCell(0, 0);
    const QRect cell = s.grid.CellRect(1, 3);
    EXPECT_EQ(s.grid.CellAt(cell.center()), (TCellCoord{1, 3}));
    // The three 60-pixel columns end at x 180, so x 299 hits no cell.
    EXPECT_EQ(s.grid.CellAt(QPoint(299, cell.center().y())), (TCellCoord{-1, -1})) << "right of the columns";
    QTest::mouseClick(s.grid.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(s.grid.Row(), 3);
    EXPECT_EQ(s.grid.ColumnIndex(), 1);
}

TEST(QoGrid, HeaderPressesReachTheOwner)
{
    ServedGrid s(3, 10);
    s.grid.resize(300, 200);
    s.grid.show();
    QList<std::tuple<QString, Qt::MouseButton, Qt::KeyboardModifiers>> presses;
    s.grid.OnHeaderPress = [&](TQoGrid*, TQoColumn* c, Qt::MouseButton b, Qt::KeyboardModifiers m, const QPoint&) {
        presses.append({c->Fieldname, b, m});
    };
    QHeaderView* header = s.grid.Header();
    // 20 pixels into the second section's visible start, at half the header's height.
    const QPoint second(header->sectionViewportPosition(1) + 20, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::ControlModifier, second);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::ControlModifier, second);
    QTest::mousePress(header->viewport(), Qt::RightButton, {}, second);
    // The press and release count as one call, and the right press adds the second.
    ASSERT_EQ(presses.size(), 2);
    EXPECT_EQ(presses[0], std::make_tuple(QString("F1"), Qt::LeftButton, Qt::KeyboardModifiers(Qt::ControlModifier)));
    EXPECT_EQ(presses[1], std::make_tuple(QString("F1"), Qt::RightButton, Qt::KeyboardModifiers()));
}

// Width fitting over a dataset: ten character-wide "W"s are far wider than a header "A".
db::MemTablePtr textTable(const QStringList& values)
{
    // Field A holds the text to measure; every row also gets 1 in the integer field B.
    db::FieldDefs f;
    f << db::FieldDef{"A", db::FieldType::WideString} << db::FieldDef{"B", db::FieldType::Integer};
    auto t = std::make_shared<db::MemTable>(f);
    for (const QString& v : values) {
        t->beginRow();
        t->addText(QStringView(v));
        t->addInt(1);
        t->endRow();
    }
    return t;
}

TEST(QoGrid, WidthFittingMeasuresVisibleRowsWithCaps)
{
    ResultTableModel model;
    model.SetTable(textTable({}));
    TQoGrid grid;
    grid.SetModel(&model);
    TQoColumn::CreateColumn(&grid, "A", false, false, false, true, 80, "A");
    // An empty field name binds no data, so only the header text is measured.
    TQoColumn::CreateColumn(&grid, "Unbound header", false, false, false, true, 80, "");
    // The expected widths use the same metrics the grid measures with, so they can match exactly.
    const QFontMetricsF fm = grid.MeasureMetrics();
    const auto fitted = [&](int col) { return grid.GetColumn(col)->Width(); };

    // No rows: header widths + 10, whatever the grid's width.
    grid.AdjustColWidthsByVisibleRows();
    // For an empty table the width is ceil(header advance + 10).
    EXPECT_EQ(fitted(0), int(std::ceil(fm.horizontalAdvance("A") + 10)));
    EXPECT_EQ(fitted(1), int(std::ceil(fm.horizontalAdvance("Unbound header") + 10)));

    // Three rows: all measured.
    model.GrowTable(textTable({"x", "wider value", "y"}));
    grid.AdjustColWidthsByVisibleRows();
    EXPECT_EQ(fitted(0), int(std::ceil(fm.horizontalAdvance("wider value") + 10)));
    // Measuring three rows leaves the table's record position at 3.
    EXPECT_EQ(model.Table()->recNo(), 3);

    // A value 2,000 units wide: capped by a 450-wide grid, else at 600.
    QString wide;
    // Appends W until the text is at least 2,000 units wide.
    while (fm.horizontalAdvance(wide) < 2000)
        wide += QLatin1Char('W');
    model.GrowTable(textTable({"a", wide}));
    grid.resize(450, 300);
    grid.show();
    grid.AdjustColWidthsByVisibleRows();
    // The wide value is capped at the 450-pixel grid width; on a 900-pixel grid the cap is 600.
    EXPECT_EQ(fitted(0), 450);
    grid.resize(900, 300);
    grid.AdjustColWidthsByVisibleRows();
    EXPECT_EQ(fitted(0), 600);

    // Only rows up to the visible ones (at least 11) are measured.
    QStringList many(40, QStringLiteral("a"));
    many[30] = wide;
    model.GrowTable(textTable(many));
    // About five rows are visible, but at least 11 are measured, so row 30 is left out and the
    // record position ends at 11.
    grid.resize(900, grid.HeaderHeight() + 5 * grid.RowHeight() + 20);
    grid.AdjustColWidthsByVisibleRows();
    EXPECT_LT(fitted(0), 100) << "row 30 is not visible";
    EXPECT_EQ(model.Table()->recNo(), 11);
}

TEST(QoGridStatusBar, TextsAndLabelPlacement)
{
    // The current default is saved so it can be restored at the end, leaving other tests
    // unaffected.
    const QLocale saved;
    // US English groups thousands with commas, as the expected texts assume.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TQoGridStatusBar bar;
    bar.resize(800, 22);
    bar.SetRow(1234);
    bar.SetRowCount(1234567);
    EXPECT_EQ(bar.lbRows->text(), "Row 1,234 of 1,234,567");
    bar.FieldType = QStringLiteral("BCD (X, 2)");
    // Assigning the FieldType member alone leaves the label unchanged; the next SetField call
    // copies it into the label.
    EXPECT_EQ(bar.lbFieldType->text(), "") << "the type shows at the next field assignment";
    bar.SetField(3);
    bar.SetFieldCount(12);
    EXPECT_EQ(bar.lbFields->text(), "Col 3 of 12");
    EXPECT_EQ(bar.lbFieldType->text(), "BCD (X, 2)");
    bar.SetSimpleText(QStringLiteral("Found"));
    EXPECT_EQ(bar.lbSimpleText->text(), "Found");
    bar.show();
    QApplication::processEvents();
    // The labels are laid out right to left: rows, then fields, then type, with the simple text
    // further left.
    EXPECT_GT(bar.lbRows->x(), bar.lbFields->x());
    EXPECT_GT(bar.lbFields->x(), bar.lbFieldType->x());
    EXPECT_LT(bar.lbSimpleText->x(), bar.lbFieldType->x());
    EXPECT_GE(bar.lbRows->width(), 150);
    EXPECT_GE(bar.lbFields->width(), 120);
    // The largest counts are not cut off by the labels' widths.
    bar.SetRowCount(1000000);
    bar.SetRow(1000000);
    bar.FieldType = QStringLiteral("WideMemo (X, 2147483647)");
    bar.SetFieldCount(1000);
    bar.SetField(1000);
    QApplication::processEvents();
    for (const QLabel* label : {bar.lbRows, bar.lbFields, bar.lbFieldType})
        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
            << label->text().toStdString();
    QLocale::setDefault(saved);
}

} // namespace
