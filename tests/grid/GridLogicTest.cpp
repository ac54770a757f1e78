/*
 * Checks the grid's logic without a window: display and status-bar texts, row, column, block and
 * cell selection, column width fitting, flow-cell colours and layout, reading cells from an
 * in-memory table, search match ranges and edit, delete and save decisions. Each test builds its
 * own input, mostly a GridSelection or the five-field table from sampleTable, and compares results
 * with expected values. Tests that read cells rely on record numbers starting at 1 while the row
 * arguments of ReadCellVal and the selection start at 0.
 */
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "datamodule/ColumnWidthFit.h"
#include "datamodule/FlowCells.h"
#include "datamodule/GridCellValue.h"
#include "datamodule/GridSelection.h"
#include "datamodule/GridTexts.h"
#include "datamodule/TableEditing.h"
#include "text/MatchRanges.h"
#include "text/RegexSearch.h"

namespace {

// ---- texts

TEST(GridTexts, CellDisplayTextStripsLeadingControlsCutsThenFlattensLineBreaks)
{
    // One case per input: the raw text, the character limit passed to CellDisplayText and the text
    // expected back.
    struct Case {
        const char* in;
        int limit;
        const char* out;
    } cases[] = {
        {"a\r\nb", 100, "a  b"},       // CR and LF each become a space
        {"\r\n\t  x y", 100, "x y"},   // leading blanks and controls go, inner ones stay
        {"abcdef", 3, "abc"},
        {"ab\r\ncd", 3, "ab "},         // cut before replacing
        {"  \r\n", 100, ""},
        {"", 10, ""},
    };
    // Streaming the input after the check names the failing case in the test output.
    for (const Case& c : cases)
        EXPECT_EQ(CellDisplayText(QString::fromUtf8(c.in), c.limit), QString::fromUtf8(c.out)) << c.in;
}

// Each QVariant kind has its own text form: NULL gives an empty string, bytes are shown as hex
// after a \x prefix, dates and times use ISO order.
TEST(GridTexts, FieldValueTextOfEachKind)
{
    EXPECT_EQ(FieldValueText(QVariant()), "");
    EXPECT_EQ(FieldValueText(true), "true");
    // 0.1 + 0.2 is not exactly 0.3 as a double, so the expected text keeps every digit needed to
    // read the same double back.
    EXPECT_EQ(FieldValueText(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(FieldValueText(QByteArray("\xde\xad", 2)), "\\xdead");
    EXPECT_EQ(FieldValueText(qint64(-1234567890123)), "-1234567890123");
    EXPECT_EQ(FieldValueText(QDate(2024, 1, 31)), "2024-01-31");
    // Zero milliseconds are left out of a time, while 20 ms are shown with three digits as .020.
    EXPECT_EQ(FieldValueText(QTime(13, 5)), "13:05:00");
    EXPECT_EQ(FieldValueText(QTime(13, 5, 1, 20)), "13:05:01.020");
    // A UTC date-time is written with a space between date and time and no zone suffix.
    EXPECT_EQ(FieldValueText(QDateTime(QDate(2024, 1, 31), QTime(23, 59, 58), Qt::UTC)),
              "2024-01-31 23:59:58");
    EXPECT_EQ(FieldValueText(QStringLiteral("Grüße")), "Grüße");
}

// Sized string, memo and blob types get the size in brackets and kUnlimited shows as MAX; BCD and
// FMTBcd show the size after an X; other types, such as Integer with size 4, never get a suffix.
TEST(GridTexts, FieldTypeTextForTheStatusBar)
{
    using db::FieldType;
    struct Case {
        FieldType type;
        int size;
        const char* text;
    } cases[] = {
        {FieldType::WideString, 50, "WideString (50)"},
        {FieldType::Memo, db::FieldDef::kUnlimited, "Memo (MAX)"},
        {FieldType::WideMemo, 0, "WideMemo"},       // not a sized type
        {FieldType::String, 0, "String"},           // size below 1: no suffix
        {FieldType::Blob, 16, "Blob (16)"},
        {FieldType::BCD, 2, "BCD (X, 2)"},
        {FieldType::FMTBcd, 4, "FMTBcd (X, 4)"},
        {FieldType::Integer, 4, "Integer"},
        {FieldType::Largeint, 0, "Largeint"},
    };
    // A fresh FieldDef for each case, so only type and size differ between cases.
    for (const Case& c : cases) {
        db::FieldDef f;
        f.type = c.type;
        f.size = c.size;
        EXPECT_EQ(FieldTypeText(f), c.text);
    }
}

TEST(GridTexts, StatusBarTexts)
{
    // A fixed locale makes the group separators independent of the machine's own locale; 1234
    // becomes 1,234.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(StatusRowsText(1234, 1234567, english), "Row 1,234 of 1,234,567");
    EXPECT_EQ(StatusRowsText(0, 0, english), "Row 0 of 0");
    // The same numbers in German use dots as group separators.
    EXPECT_EQ(StatusRowsText(1234, 1234567, QLocale(QLocale::German)), "Row 1.234 of 1.234.567");
    EXPECT_EQ(StatusFieldsText(3, 12), "Col 3 of 12");
}

// ---- selection lists

TEST(GridSelectionTest, RowTogglingKeepsOrderAndUniqueness)
{
    // Selected rows are 0-based and kept in the order they were first picked; picking a selected
    // row again removes it.
    GridSelection s;
    s.AddOrRemoveSelectedRowNum(5);
    s.AddOrRemoveSelectedRowNum(2);
    s.AddOrRemoveSelectedRowNum(9);
    // Row 2 was added after 5 and before 9, so removing it leaves {5, 9}.
    s.AddOrRemoveSelectedRowNum(2);
    EXPECT_EQ(s.SelectedRows(), (QList<int>{5, 9}));
    EXPECT_FALSE(s.IsRowSelected(2));
    s.AddOrRemoveSelectedRowNum(2);
    s.AddOrRemoveSelectedRowNum(2);
    EXPECT_EQ(s.SelectedRows(), (QList<int>{5, 9})) << "toggling twice leaves the list as it was";

    // A range walks from its first row to its last, either way, within the rows that exist.
    s.ToggleSelectedRows(7, 3, 100);
    // Walking 7, 6, 5, 4, 3: row 5 was already selected and is removed, the others are appended in
    // walk order after 9.
    EXPECT_EQ(s.SelectedRows(), (QList<int>{9, 7, 6, 4, 3}));
    // The start -2 is clamped to row 0, so only rows 0 and 1 are toggled and appended.
    s.ToggleSelectedRows(-2, 1, 100);
    // The end 120 is clamped to the last row, 99, of the 100 rows.
    s.ToggleSelectedRows(98, 120, 100);
    EXPECT_EQ(s.SelectedRows(), (QList<int>{9, 7, 6, 4, 3, 0, 1, 98, 99}));
    // Toggling every row removes the nine selected ones and appends the other 91 from row 2 up, as
    // rows 0 and 1 were among those removed.
    s.ToggleSelectedRows(0, 99, 100);
    EXPECT_EQ(s.SelectedRows().size(), 100 - 9);
    EXPECT_EQ(s.SelectedRows().first(), 2);
    EXPECT_FALSE(s.IsRowSelected(99));
    s.ClearSelectedRows();
    EXPECT_TRUE(s.SelectedRows().isEmpty());
    EXPECT_FALSE(s.IsRowSelected(2));
}

TEST(GridSelectionTest, ColumnsBlockAndCellTestInOrder)
{
    GridSelection s;
    s.SetColumnSelected("B", true);
    s.SetColumnSelected("A", true);
    s.SetColumnSelected("B", true);
    EXPECT_EQ(s.SelectedCols, (QStringList{"B", "A"}));
    s.SetColumnSelected("B", false);
    EXPECT_EQ(s.SelectedCols, QStringList{"A"});

    // With the first argument true every cell counts as selected, even with nothing picked.
    EXPECT_TRUE(s.IsCellSelected(true, 0, 0));
    EXPECT_FALSE(s.IsCellSelected(false, 0, 0));

    // A block is anchored at the first call; later calls move its end only.
    s.ExtendBlockSelection({4, 8}, {2, 5});
    // The first argument of a later call is ignored and only the end moves, to {6, 6}.
    s.ExtendBlockSelection({0, 0}, {6, 6});
    EXPECT_EQ(s.FBlockSelectionStart, (TCellCoord{4, 8}));
    EXPECT_EQ(s.FBlockSelectionEnd, (TCellCoord{6, 6}));
    // While a block is still being extended it is "selecting" but not yet "selected".
    EXPECT_TRUE(s.FBlockSelecting);
    EXPECT_FALSE(s.FBlockSelected);
    // The block covers columns 4 to 6 and rows 6 to 8 whichever corner comes first, so (5, 7) and
    // (4, 6) are inside while (3, 7) and (5, 9) are not.
    EXPECT_TRUE(s.IsCellSelected(false, 5, 7));
    EXPECT_TRUE(s.IsCellSelected(false, 4, 6));
    EXPECT_FALSE(s.IsCellSelected(false, 3, 7));
    EXPECT_FALSE(s.IsCellSelected(false, 5, 9));
    s.FinishBlockSelection();
    EXPECT_TRUE(s.FBlockSelected);

    // Picked cells may hold duplicates; the lookup still finds the cell.
    s.SelectedCells.append({1, 1});
    s.SelectedCells.append({1, 1});
    EXPECT_TRUE(s.IsCellSelected(false, 1, 1));
    // A selected row makes every cell in it selected, here column 9 of row 20.
    s.AddOrRemoveSelectedRowNum(20);
    EXPECT_TRUE(s.IsCellSelected(false, 9, 20));

    // Reset clears both block flags, sets the start to {-1, -1} and empties the picked cells, but
    // keeps the selected rows.
    s.ResetBlockSelection();
    EXPECT_FALSE(s.FBlockSelecting || s.FBlockSelected);
    EXPECT_EQ(s.FBlockSelectionStart, (TCellCoord{-1, -1}));
    EXPECT_TRUE(s.SelectedCells.isEmpty()) << "resetting the block also forgets picked cells";
    EXPECT_FALSE(s.IsCellSelected(false, 5, 7));
    EXPECT_TRUE(s.IsCellSelected(false, 0, 20)) << "rows are independent of the block";
}

// ---- width fitting

TEST(ColumnWidthFitTest, MeasuredRowsCoverAtLeastElevenRowsThatExist)
{
    using ColumnWidthFit::MeasuredRows;
    // Row count, first and last visible row, and the range expected back; an empty table gives 0
    // to -1.
    struct Case {
        int rows, first, last, wantFirst, wantLast;
    } cases[] = {
        {0, 0, -1, 0, -1}, {3, 0, 2, 0, 2}, {100, 0, 5, 0, 10}, {100, 50, 80, 50, 80},
        {1000000, 999960, 999999, 999960, 999999},
    };
    for (const Case& c : cases) {
        // A range shorter than eleven rows is extended downwards, so 0..5 becomes 0..10; longer
        // ranges and ranges capped by the row count, like 0..2 of 3 rows, are kept as given.
        const auto r = MeasuredRows(c.rows, c.first, c.last);
        EXPECT_EQ(r.first, c.wantFirst) << c.rows;
        EXPECT_EQ(r.last, c.wantLast) << c.rows;
    }
}

// Each width is the larger of the header width and the widest measured value plus 10; once a value
// is measured it is capped at 600 and at the grid width.
TEST(ColumnWidthFitTest, HeaderWidthsUncappedValuesCappedAt600AndGridWidth)
{
    using ColumnWidthFit::Fit;
    // Counts measure calls, so the test can show that an empty row range measures nothing.
    int calls = 0;
    const auto none = [&](int, int) -> std::optional<double> {
        ++calls;
        return 1;
    };
    // With no rows both header widths only gain 10, so 700 becomes 710 with no cap, above both 600
    // and the grid width 450.
    EXPECT_EQ(Fit({20, 700}, ColumnWidthFit::MeasuredRows(0, 0, -1), 450, none),
              (QList<double>{30, 710}));
    EXPECT_EQ(calls, 0) << "no rows, nothing measured";

    // Column 0 holds a 2000-unit value in row 1; column 1 is bound to no field; column 2 short.
    const auto cells = [&](int row, int col) -> std::optional<double> {
        // std::nullopt marks a column bound to no field; its width comes from the header alone, 30
        // + 10 = 40.
        if (col == 1)
            return std::nullopt;
        if (col == 0)
            return row == 1 ? 2000 : 5;
        return 40;
    };
    const auto rows = ColumnWidthFit::MeasuredRows(3, 0, 2);
    // Column 0 needs 2000 + 10 and is cut to the grid width 450; column 2 takes its value 40 over
    // the header 20, plus 10 gives 50.
    EXPECT_EQ(Fit({20, 30, 20}, rows, 450, cells), (QList<double>{450, 40, 50}));
    // With a 900-unit grid the fixed cap of 600 is the smaller limit.
    EXPECT_EQ(Fit({20, 30, 20}, rows, 900, cells), (QList<double>{600, 40, 50}));
    // A grid width of 0 leaves only the cap of 600.
    EXPECT_EQ(Fit({20, 30, 20}, rows, 0, cells), (QList<double>{600, 40, 50}));
    // Once a value is measured, the cap applies to a wide header's width too.
    EXPECT_EQ(Fit({700}, rows, 900, [](int, int) { return std::optional<double>(5); }),
              (QList<double>{600}));
}

// ---- flow cells

TEST(FlowCellsTest, ColoursPerThemeRepeatEveryEightColumns)
{
    // One palette of ARGB colours per theme, each with full alpha.
    const auto dark = FlowCells::Colors(true);
    const auto light = FlowCells::Colors(false);
    EXPECT_EQ(dark[0], 0xFF58A05Fu);
    EXPECT_EQ(dark[7], 0xFF3E96BBu);
    EXPECT_EQ(light[1], 0xFFFCB7C0u);
    EXPECT_EQ(light[6], 0xFFD3C7F2u);
    // The palette has eight entries, so column 8 takes the colour of column 0.
    EXPECT_EQ(dark[8 % 8], dark[0]);
}

TEST(FlowCellsTest, BoxesWrapAndAreCutAtTheRightMargin)
{
    // h is the line height and m the margin used around and between boxes.
    const double h = 20, m = FlowCells::kMargin;
    // Text widths 50, 50, 50, 1000 and 30 in a paint box 200 wide.
    const auto boxes = FlowCells::Layout({50, 50, 50, 1000, 30}, h, 200);
    ASSERT_EQ(boxes.size(), 5);
    // A box is its text width plus a margin on each side, one line high, with its left and top
    // edges set in by one margin.
    EXPECT_EQ(boxes[0], QRectF(QPointF(m, m), QPointF(m + 50 + 2 * m, m + h)));
    EXPECT_EQ(boxes[1].left(), boxes[0].right() + m);
    EXPECT_EQ(boxes[1].top(), m);
    // The third does not fit: a new line, its box still text plus both margins.
    EXPECT_EQ(boxes[2], QRectF(QPointF(m, 2 * m + h), QPointF(m + 50 + 2 * m, 2 * m + 2 * h)));
    // Too wide for any line: its own line, cut at the width minus the margin.
    EXPECT_EQ(boxes[3].top(), 3 * m + 2 * h);
    // The overwide box starts a line of its own at the left margin and is cut at the width minus
    // one margin.
    EXPECT_EQ(boxes[3].left(), m);
    EXPECT_EQ(boxes[3].right(), 200 - m);
    // The box after an overwide one starts a new line.
    EXPECT_EQ(boxes[4].top(), 4 * m + 3 * h);

    // A first box wider than the paint box stays on the first line.
    const auto wide = FlowCells::Layout({1000}, h, 200);
    // The first box gets no empty line before it even though it does not fit.
    EXPECT_EQ(wide[0], QRectF(QPointF(m, m), QPointF(200 - m, m + h)));
}

// ---- cell values

db::MemTablePtr sampleTable()
{
    // Fields 0 and 3 share the name Id, so lookups by name alone cannot tell them apart; field 3
    // holds the id times 100.
    db::FieldDefs f;
    f << db::FieldDef{"Id", db::FieldType::Integer} << db::FieldDef{"Name", db::FieldType::WideString, 20}
      << db::FieldDef{"Data", db::FieldType::Blob} << db::FieldDef{"Id", db::FieldType::Integer}
      << db::FieldDef{"Note", db::FieldType::WideMemo, db::FieldDef::kUnlimited};
    auto t = std::make_shared<db::MemTable>(f);
    // Adds one row with values in field order: id, name, two binary bytes, id times 100, note.
    const auto row = [&](int id, const QVariant& name, const QVariant& note) {
        t->beginRow();
        t->addInt(id);
        t->addValue(name);
        t->addBytes("\x01\x02", 2);
        t->addInt(id * 100);
        t->addValue(note);
        t->endRow();
    };
    row(1, "Ann", QStringLiteral("line one\r\nline two"));
    // The second row has a NULL name and a 200000-character note, longer than either text limit.
    row(2, QVariant(), QString(200000, QLatin1Char('x')));
    row(3, "", QStringLiteral("  \t lead"));
    return t;
}

TEST(GridCellValueTest, NullBinaryTextAndErrors)
{
    auto t = sampleTable();
    // ReadCellVal takes a 0-based row and a field index.
    TCellVal c = ReadCellVal(*t, 0, 1);
    EXPECT_EQ(c.Value, "Ann");
    EXPECT_FALSE(c.IsNull || c.IsBinary || c.IsError);
    // Reading row 0 leaves the table on record 1, as records are numbered from 1.
    EXPECT_EQ(t->recNo(), 1) << "the dataset is moved to the cell's record";

    c = ReadCellVal(*t, 1, 1);
    EXPECT_TRUE(c.IsNull);
    EXPECT_EQ(c.Value, "");
    c = ReadCellVal(*t, 2, 1);
    EXPECT_FALSE(c.IsNull) << "an empty string is not NULL";
    EXPECT_EQ(c.Value, "");

    c = ReadCellVal(*t, 0, 2);
    EXPECT_TRUE(c.IsBinary);
    EXPECT_EQ(c.Value, "BINARY DATA");

    // The CR and LF of the note each become a space, as in CellDisplayText.
    EXPECT_EQ(ReadCellVal(*t, 0, 4).Value, "line one  line two");
    // The 200000-character note is cut to kGridTextLimit unless a limit is passed.
    EXPECT_EQ(ReadCellVal(*t, 1, 4).Value.size(), kGridTextLimit);
    EXPECT_EQ(ReadCellVal(*t, 1, 4, kFlowTextLimit).Value.size(), kFlowTextLimit);
    EXPECT_EQ(ReadCellVal(*t, 2, 4).Value, "lead");
    EXPECT_EQ(ReadCellVal(*t, 2, 0).Value, "3");

    // Row 3 is past the three rows, field 5 past the five fields, and negative indexes are out of
    // range too; each gives an error cell reading ERROR.
    for (auto [row, field] : {std::pair{3, 0}, std::pair{0, 5}, std::pair{0, -1}, std::pair{-1, 0}}) {
        c = ReadCellVal(*t, row, field);
        EXPECT_TRUE(c.IsError) << row << "," << field;
        EXPECT_EQ(c.Value, "ERROR");
    }
}

TEST(GridCellValueTest, UpdateStatusOfEditedRecords)
{
    auto t = sampleTable();
    // setValue takes a 1-based record number, so record 1 is row 0.
    ASSERT_OK(t->setValue(1, 1, QStringLiteral("Bea")));
    // appendRecord returns the new record's number; as row it is one less.
    const int inserted = t->appendRecord();
    ASSERT_OK(t->deleteRecord(3));
    // Update statuses read as numbers: 0 for an untouched record, 1 edited, 2 inserted, 3 deleted.
    EXPECT_EQ(ReadCellVal(*t, 0, 1).UpdateStatus, 1);
    EXPECT_EQ(ReadCellVal(*t, 0, 1).Value, "Bea");
    EXPECT_EQ(ReadCellVal(*t, 1, 1).UpdateStatus, 0);
    EXPECT_EQ(ReadCellVal(*t, 2, 1).UpdateStatus, 3);
    EXPECT_EQ(ReadCellVal(*t, inserted - 1, 1).UpdateStatus, 2);
    EXPECT_TRUE(ReadCellVal(*t, inserted - 1, 1).IsNull);
}

TEST(GridCellValueTest, EquallyNamedFieldsKeepTheirOwnColumns)
{
    auto t = sampleTable();
    // The hint is checked first and names match without regard to case, so "id" with hint 3 finds
    // the second Id field.
    EXPECT_EQ(ColumnFieldIndex(*t, "id", 3), 3);
    EXPECT_EQ(ColumnFieldIndex(*t, "Id", -1), 0);
    // Field 3 is Id, not Name, so the name lookup gives field 1.
    EXPECT_EQ(ColumnFieldIndex(*t, "Name", 3), 1) << "a stale hint falls back to the name";
    EXPECT_EQ(ColumnFieldIndex(*t, "Nope", 0), -1);
    // Row 1 with id 2 holds 200 in the second Id field.
    EXPECT_EQ(ReadCellVal(*t, 1, ColumnFieldIndex(*t, "Id", 3)).Value, "200");
}

TEST(GridCellValueTest, CurrentFieldTextIsWhatTheCellShows)
{
    auto t = sampleTable();
    // CurrentFieldDisplayText reads the current record, set here to record 1, that is row 0.
    t->setRecNo(1);
    EXPECT_EQ(CurrentFieldDisplayText(*t, 2, 100), "BINARY DATA");
    EXPECT_EQ(CurrentFieldDisplayText(*t, 4, 4), "line");
    t->setRecNo(2);
    EXPECT_EQ(CurrentFieldDisplayText(*t, 1, 100), "");
}

// ---- search marks

TEST(MatchRangesTest, EveryNonEmptyMatch)
{
    using text::TextRange;
    // The flags are case sensitivity, pattern search and whole word; ranges are {start, length}
    // pairs, here the two "an" of banana at 1 and 3.
    EXPECT_EQ(text::matchRanges(text::searchExpression("an", false, false, false), "banana"),
              (QList<TextRange>{{1, 2}, {3, 2}}));
    EXPECT_EQ(text::matchRanges(text::searchExpression("AN", true, false, false), "banana"),
              QList<TextRange>{});
    // Without the pattern flag the dot matches only a dot.
    EXPECT_EQ(text::matchRanges(text::searchExpression("a.", false, false, false), "a.ba."),
              (QList<TextRange>{{0, 2}, {3, 2}})) << "plain text is not a pattern";
    EXPECT_EQ(text::matchRanges(text::searchExpression("x*", false, true, false), "abc"),
              QList<TextRange>{}) << "empty matches mark nothing";
    EXPECT_EQ(text::matchRanges(text::searchExpression("(", false, true, false), "(a)"),
              QList<TextRange>{}) << "an invalid pattern marks nothing";
    // The whole-word flag skips the "id" inside "idx" at 3.
    EXPECT_EQ(text::matchRanges(text::searchExpression("id", false, false, true), "id idx id"),
              (QList<TextRange>{{0, 2}, {7, 2}}));
}

} // namespace

// ---- table editing decisions

namespace {

// The typed text is compared with the old value as text: 042 against 42 is a change, and only NULL
// counts an empty text as no change.
TEST(TableEditing, WhatCountsAsAChange)
{
    const struct {
        QVariant old;
        const char* typed;
        bool change;
    } cases[] = {
        {QVariant(), "", false},                 // empty text into NULL
        {QVariant(), "x", true},
        {QVariant(QStringLiteral("abc")), "abc", false},
        {QVariant(QStringLiteral("abc")), "", true}, // an empty text is a value
        {QVariant(qint64(42)), "42", false},
        {QVariant(qint64(42)), "042", true},
        {QVariant(QDate(2024, 1, 31)), "2024-01-31", false},
        {QVariant(true), "true", false},
    };
    // A default FieldDef is passed, so only the old value and the text decide.
    for (const auto& c : cases)
        EXPECT_EQ(TableEditing::IsValueChange(c.old, db::FieldDef(), QString::fromUtf8(c.typed)), c.change)
            << c.old.toString().toStdString() << " <- " << c.typed;
}

TEST(TableEditing, DeleteTakesRowsBlockAndPickedCellsOnceInOrder)
{
    GridSelection s;
    s.AddOrRemoveSelectedRowNum(4); // record 5
    s.AddOrRemoveSelectedRowNum(2); // record 3
    s.ExtendBlockSelection({1, 4}, {2, 5});
    // A block still being extended does not count.
    EXPECT_EQ(TableEditing::DeleteRecNos(s, false, 10), (QList<int>{3, 5}));
    s.FinishBlockSelection();
    // The finished block covers rows 4 and 5, records 5 and 6; 5 appears once.
    EXPECT_EQ(TableEditing::DeleteRecNos(s, false, 10), (QList<int>{3, 5, 6}));
    // Picked cells are {column, row}: row 8 gives record 9, row 2 repeats record 3 and row 12
    // gives record 13, past the 10 records.
    s.SelectedCells << TCellCoord{0, 8} << TCellCoord{3, 2} << TCellCoord{0, 12};
    EXPECT_EQ(TableEditing::DeleteRecNos(s, false, 10), (QList<int>{3, 5, 6, 9}));
    // "Select All" takes every row whatever is selected.
    EXPECT_EQ(TableEditing::DeleteRecNos(s, true, 4), (QList<int>{1, 2, 3, 4}));
    // An empty selection deletes nothing.
    EXPECT_TRUE(TableEditing::DeleteRecNos(GridSelection(), false, 10).isEmpty());
}

TEST(TableEditing, SaveTargetAndCrossDbmsTables)
{
    // A field with no base table, such as a computed one, names no target.
    db::FieldDef computed{QStringLiteral("total"), db::FieldType::Integer};
    db::FieldDef joined{QStringLiteral("name"), db::FieldType::String, 20};
    joined.baseTable = QStringLiteral("other");
    // The read-only field's table "other" is passed over.
    joined.readOnly = true;
    db::FieldDef own{QStringLiteral("id"), db::FieldType::Integer};
    own.baseTable = QStringLiteral("items");
    own.baseSchema = QStringLiteral("public");
    // The target joins schema and table with a dot.
    EXPECT_EQ(TableEditing::SaveTargetTable({computed, joined, own}), QStringLiteral("public.items"));
    EXPECT_EQ(TableEditing::SaveTargetTable({computed, joined}), QString());
    // The prefix is matched without regard to case, at the start or inside a statement after #.
    EXPECT_TRUE(TableEditing::IsCrossDbmsTableName(QStringLiteral("_SKVO_240101120000000")));
    EXPECT_TRUE(TableEditing::IsCrossDbmsTableName(QStringLiteral("select * from #_skvo_1 t")));
    // skvo without the leading underscore and prefix does not count.
    EXPECT_FALSE(TableEditing::IsCrossDbmsTableName(QStringLiteral("public.skvo_items")));
}

} // namespace
