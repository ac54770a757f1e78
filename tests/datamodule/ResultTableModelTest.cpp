#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "datamodule/ResultTableModel.h"

namespace {

db::MemTablePtr people(int rows)
{
    db::FieldDef id{"id", db::FieldType::Integer};
    db::FieldDef name{"name", db::FieldType::WideString, 40};
    db::FieldDef born{"born", db::FieldType::Integer};
    born.readOnly = true;
    auto t = std::make_shared<db::MemTable>(db::FieldDefs{id, name, born});
    for (int i = 0; i < rows; ++i) {
        t->beginRow();
        t->addInt(i);
        if (i % 3 == 2)
            t->addNull();
        else
            t->addText(QStringLiteral("p%1").arg(rows - i));
        t->addInt(1900 + i);
        t->endRow();
    }
    return t;
}

// The model as views see it, checked by Qt's model tester at every step: rows arriving in
// slices, a sort, edits (written, refused, failed) and deletions, then another result.
TEST(ResultTableModel, RowsArriveAreSortedEditedAndDeletedWithoutAReset)
{
    ResultTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.SetTable(people(0));
    ASSERT_EQ(resets.size(), 1);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "name");

    // A result still fetched grows: the new rows are inserted, nothing is reset.
    for (int rows : {10, 250, 1000}) {
        model.GrowTable(people(rows));
        EXPECT_EQ(model.rowCount(), rows);
    }
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(inserted.size(), 3);
    EXPECT_EQ(model.index(999, 0).data().toString(), "999");
    EXPECT_EQ(model.index(2, 1).data().toString(), "") << "NULL shows no text";
    EXPECT_TRUE(model.index(2, 1).data(kCellValRole).value<TCellVal>().IsNull);
    EXPECT_EQ(model.index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignRight | Qt::AlignVCenter);

    // A sort changes what the rows hold, as a layout change.
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
    ASSERT_TRUE(model.Table()->setSort("id:D").ok());
    model.RecordsChanged();
    EXPECT_EQ(layouts.size(), 1);
    EXPECT_EQ(model.index(0, 0).data().toString(), "999");

    // Editing: nothing opens until the owner allows it.
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 1), "x"));
    model.SetEditing(ResultTableModel::Editing::Write);
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy failed(&model, &ResultTableModel::EditFailed);
    // A read-only field opens an editor whose value is refused with the reason.
    EXPECT_FALSE(model.setData(model.index(0, 2), "1800"));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0][0].toString().contains("\"born\"")) << failed[0][0].toString().toStdString();
    EXPECT_EQ(model.index(0, 1).data(Qt::EditRole).toString(), "p1") << "the editor starts with the value";
    EXPECT_TRUE(model.setData(model.index(0, 1), "renamed"));
    EXPECT_EQ(model.index(0, 1).data().toString(), "renamed");
    EXPECT_EQ(model.index(0, 1).data(kCellValRole).value<TCellVal>().UpdateStatus, 1) << "modified";
    EXPECT_FALSE(model.setData(model.index(1, 1), model.index(1, 1).data(Qt::EditRole))) << "the same value is no change";
    EXPECT_FALSE(model.setData(model.index(1, 0), "not a number"));
    EXPECT_EQ(failed.size(), 2) << "a value that does not convert says why";
    EXPECT_EQ(model.Table()->changeCount(), 1);

    // The record view's editors open to read; nothing is written.
    model.SetEditing(ResultTableModel::Editing::ReadOnly);
    EXPECT_TRUE(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 1), "again"));
    model.SetEditing(ResultTableModel::Editing::Write);

    // A deleted record keeps its row (marked) and refuses edits; an appended one is a new row.
    ASSERT_TRUE(model.Table()->deleteRecord(2).ok());
    model.RecordsChanged();
    EXPECT_EQ(model.index(1, 0).data(kCellValRole).value<TCellVal>().UpdateStatus, 3);
    EXPECT_FALSE(model.setData(model.index(1, 1), "ghost"));
    model.Table()->appendRecord();
    model.RecordsChanged();
    EXPECT_EQ(model.rowCount(), 1001);
    model.Table()->cancelUpdates();
    model.RecordsChanged();
    EXPECT_EQ(model.rowCount(), 1000);
    EXPECT_EQ(resets.size(), 1) << "no step reset the model";

    // A result of other fields resets.
    model.GrowTable(std::make_shared<db::MemTable>(db::FieldDefs{db::FieldDef{"x", db::FieldType::Integer}}));
    EXPECT_EQ(resets.size(), 2);
    EXPECT_EQ(model.columnCount(), 1);
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
