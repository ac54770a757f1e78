// Editing a result in the frame with real keys: the cell editor, the value-changed rules,
// delete / undo / new record, and the commands that need a host.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "GridFrameFixture.h"
#include "controls/ModalResult.h"
#include "controls/TfMessageDlg.h"
#include "datamodule/TableEditing.h"
#include "grid/TfraGridFrame.h"

namespace {

// A frame over SampleResult (record 4's Name is NULL, Active is read-only), shown and focused;
// message boxes answered by `answers` in turn (then Yes), their texts kept in `asked`.
struct EditFrame {
    TfraGridFrame frame;
    QStringList asked;
    QList<int> answers;
    TfMessageDlg::ScopedResponder responder{[this](const TMessageDlgRequest& r) {
        asked << r.Message;
        return TMessageDlgReply{answers.isEmpty() ? int(mrYes) : answers.takeFirst(), false};
    }};

    explicit EditFrame(int rows = 10)
    {
        frame.resize(1000, 500);
        EXPECT_OK(frame.ShowDataset(SampleResult(rows)));
        frame.show();
        QApplication::setActiveWindow(&frame);
        grid()->setFocus();
        QApplication::processEvents();
    }
    TQoGrid* grid() { return frame.ResultGrid(); }
    db::MemTable& data() { return *frame.Dataset(); }
    QAction* action(const char* name) { return frame.findChild<QAction*>(QLatin1String(name)); }
    void trigger(const char* name)
    {
        frame.UpdateActions();
        QAction* a = action(name);
        ASSERT_TRUE(a && a->isEnabled()) << name;
        a->trigger();
        QApplication::processEvents();
    }
    // Opens the editor of (col, row) with F2.
    QLineEdit* edit(int col, int row)
    {
        frame.UpdateActions();
        EXPECT_TRUE(grid()->SelectCell(col, row));
        // Closed editors go first: the one found is the one just opened.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::keyClick(grid(), Qt::Key_F2);
        auto* editor = grid()->findChild<QLineEdit*>(QStringLiteral("CellEditor"));
        EXPECT_TRUE(editor && grid()->IsEditing());
        return editor;
    }
    QString text(int recNo, int col)
    {
        return data().value(data().storedRow(recNo), col).toString();
    }
};

TEST(GridFrameEdit, EditorKeepsRealChangesOnlyAndMovesWithUpDown)
{
    EditFrame f;
    // A typed value is kept when Up leaves the editor; row 0 stays current.
    QLineEdit* e = f.edit(1, 0);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->text(), "banana");
    EXPECT_EQ(e->selectedText(), "banana");
    QTest::keyClicks(e, "kiwi");
    QTest::keyClick(e, Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_FALSE(f.grid()->IsEditing());
    EXPECT_EQ(f.grid()->Row(), 0);
    EXPECT_EQ(f.text(1, 1), "kiwi");
    EXPECT_EQ(f.data().updateStatus(1), db::UpdateStatus::Modified);

    // Opening and leaving an editor changes nothing (Down moves on).
    e = f.edit(6, 0); // binary data shown as text
    ASSERT_TRUE(e);
    QTest::keyClick(e, Qt::Key_Down);
    EXPECT_EQ(f.grid()->Row(), 1);
    // An empty text typed into a NULL cell is no change.
    e = f.edit(1, 3);
    QTest::keyClicks(e, "a");
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClick(e, Qt::Key_Down);
    EXPECT_EQ(f.grid()->Row(), 4);
    EXPECT_EQ(f.data().updateStatus(4), db::UpdateStatus::Unchanged);
    EXPECT_EQ(f.data().changeCount(), 1);

    // A read-only field: the error names it and the value stays.
    e = f.edit(7, 0);
    QTest::keyClicks(e, "False");
    QTest::keyClick(e, Qt::Key_Down);
    QApplication::processEvents();
    ASSERT_EQ(f.asked.size(), 1);
    EXPECT_EQ(f.asked[0], "Cannot modify \"Active\" field. Perhaps, it belongs to joined table");
    EXPECT_EQ(f.data().value(f.data().storedRow(1), 7).toBool(), true);
    EXPECT_EQ(f.data().changeCount(), 1);

    // A deleted record takes no value, silently.
    ASSERT_OK(f.data().deleteRecord(6));
    e = f.edit(1, 5);
    QTest::keyClicks(e, "plum");
    QTest::keyClick(e, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(f.asked.size(), 1);
    EXPECT_NE(f.text(6, 1), "plum");
    EXPECT_EQ(f.data().changeCount(), 2);
}

TEST(GridFrameEdit, DeleteUndoAndNewRecord)
{
    EditFrame f;
    TQoGrid* g = f.grid();
    // Records 3 and 5 as rows, a complete block over records 5 and 6, a picked cell on record 9.
    g->AddOrRemoveSelectedRowNum(2);
    g->AddOrRemoveSelectedRowNum(4);
    g->ExtendBlockSelection({0, 4}, {2, 5});
    g->FinishBlockSelection();
    g->SelectedCells << TCellCoord{1, 8};
    f.answers = {mrNo, mrYes};
    f.trigger("acDeleteRecord");
    EXPECT_EQ(f.data().changeCount(), 0) << "No deletes nothing";
    f.trigger("acDeleteRecord");
    ASSERT_EQ(f.asked.size(), 2);
    EXPECT_EQ(f.asked[1], "Are you sure you want to delete 4 selected rows?");
    for (int recNo = 1; recNo <= 10; ++recNo)
        EXPECT_EQ(f.data().updateStatus(recNo) == db::UpdateStatus::Deleted,
                  recNo == 3 || recNo == 5 || recNo == 6 || recNo == 9)
            << recNo;
    EXPECT_EQ(g->RowCount(), 10) << "deleted records stay, marked";

    // The current row, already deleted: asked about, nothing more happens.
    f.frame.ResetSelection();
    ASSERT_TRUE(g->SelectCell(0, 2));
    f.trigger("acDeleteRecord");
    EXPECT_EQ(f.asked.last(), "Are you sure you want to delete current row?");
    EXPECT_EQ(f.data().changeCount(), 4);

    // Undo brings back the last one and goes to it.
    ASSERT_TRUE(g->SelectCell(1, 0));
    f.trigger("acUndoLastChange");
    EXPECT_EQ(f.data().updateStatus(9), db::UpdateStatus::Unchanged);
    EXPECT_EQ(g->Row(), 8);
    EXPECT_EQ(g->ColumnIndex(), 1);

    // Ctrl+I appends a record and makes its cell current.
    f.frame.UpdateActions();
    QTest::keyClick(g, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(g->RowCount(), 11);
    EXPECT_EQ(g->Row(), 10);
    EXPECT_EQ(f.data().updateStatus(11), db::UpdateStatus::Inserted);
    QLineEdit* e = f.edit(1, 10);
    QTest::keyClicks(e, "new one");
    QTest::keyClick(e, Qt::Key_Return); // the editor closes when the event loop runs
    QApplication::processEvents();
    EXPECT_EQ(f.text(11, 1), "new one");
    EXPECT_EQ(f.data().updateStatus(11), db::UpdateStatus::Inserted);
    // Undoing the append removes the record.
    f.trigger("acUndoLastChange");
    f.trigger("acUndoLastChange");
    EXPECT_EQ(g->RowCount(), 10);
    EXPECT_EQ(g->Row(), 9);
}

TEST(GridFrameEdit, RefreshCancelSaveWithoutHostAndFetching)
{
    EditFrame f;
    ASSERT_OK(f.data().setValue(2, 1, QStringLiteral("changed")));
    // Refresh asks about the pending changes; Cancel leaves everything as it was.
    f.answers = {mrCancel};
    f.trigger("acRefreshTable");
    ASSERT_EQ(f.asked.size(), 1);
    EXPECT_EQ(f.asked[0], "Do you want to save your changes to current table?");
    EXPECT_EQ(f.data().changeCount(), 1);
    EXPECT_EQ(f.text(2, 1), "changed");

    // The sample's fields name no base table: nothing to save to.
    f.frame.UpdateActions();
    EXPECT_FALSE(f.action("acSaveTable")->isEnabled());
    EXPECT_TRUE(f.action("acSaveTable")->toolTip().contains(TableEditing::NoSaveTargetHintText()));

    // While the result is still fetched, editing waits.
    f.frame.SetFetching(true);
    for (const char* name : {"acNewRecord", "acDeleteRecord", "acRefreshTable", "acUndoLastChange", "acSaveTable"})
        EXPECT_FALSE(f.action(name)->isEnabled()) << name;
    EXPECT_FALSE(f.grid()->Options() & TQoGrid::goEditing);
    f.frame.SetFetching(false);
    EXPECT_TRUE(f.grid()->Options() & TQoGrid::goEditing);
}

TEST(GridFrameEdit, FrameWithoutHostCannotSave)
{
    db::FieldDef id{QStringLiteral("id"), db::FieldType::Integer};
    id.baseTable = QStringLiteral("items");
    auto t = std::make_shared<db::MemTable>(db::FieldDefs{id});
    t->beginRow();
    t->addInt(1);
    t->endRow();
    EditFrame f(0);
    ASSERT_OK(f.frame.ShowDataset(t));
    ASSERT_OK(t->setValue(1, 0, 2));
    f.answers = {mrOk};
    f.trigger("acSaveTable");
    ASSERT_EQ(f.asked.size(), 2);
    EXPECT_EQ(f.asked[1], TableEditing::NoHostSaveText());
    EXPECT_EQ(t->changeCount(), 1) << "the changes stay pending";
    EXPECT_EQ(t->updateStatus(1), db::UpdateStatus::Modified);
}

} // namespace
