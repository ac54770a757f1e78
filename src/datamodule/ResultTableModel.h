#pragma once

#include <QAbstractTableModel>

#include "datamodule/GridCellValue.h"
#include "db/MemTable.h"

// The table model of a result (db::MemTable): one row per record in the table's current order,
// one column per field. It is the only holder of the result a grid shows; every value is read
// from the table when a view asks for it (display text, the painting's TCellVal, the text an
// in-place editor starts with) and edits are written to the table as pending changes.
//
// The table may grow (a result still fetched), change order or lose and gain records (a sort,
// an edit, a refill): the model announces each as rows inserted, rows removed or a layout
// change, never as a reset, so a view keeps its columns, their widths and its position.
class ResultTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Editing {
        None,     // no cell opens an editor
        ReadOnly, // editors open to read and copy a value; nothing is written back
        Write,    // editors write their value into the table as a pending change
    };

    explicit ResultTableModel(QObject* parent = nullptr);

    const db::MemTablePtr& Table() const { return m_table; }
    // Shows `table` (a reset of the model: new fields).
    void SetTable(db::MemTablePtr table);
    // Shows `table`, which holds the fields and the rows shown now and more after them (a
    // result that is still fetched): the new rows are inserted, the shown ones stay. Any other
    // table is shown as by SetTable().
    void GrowTable(db::MemTablePtr table);
    // The table's records changed order or number (a sort, an edit, a refill).
    void RecordsChanged();
    bool IsOpen() const { return m_table && m_table->fieldCount() > 0; }
    void SetEditing(Editing editing) { m_editing = editing; }
    Editing EditingMode() const { return m_editing; }

    // The field named `fieldname` that a column built from field `hint` shows, -1 when the
    // table has none of that name.
    int FieldOf(const QString& fieldname, int hint) const;
    // What a cell of field `field`, row `row` shows (moves the table's cursor).
    TCellVal CellVal(int field, int row, int limit = kGridTextLimit) const;
    // The display text of field `field` of the current record.
    QString CurrentText(int field, int limit) const;
    bool IsBinaryField(int field) const;
    bool IsReadOnlyField(int field) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // Writing an edited value failed; `message` says why (the cell keeps its value).
    void EditFailed(const QString& message);

private:
    QString EditText(int field, int row) const;

    db::MemTablePtr m_table;
    // The rows announced to views; the table may hold others until RecordsChanged().
    int m_rows = 0;
    int m_fields = 0;
    Editing m_editing = Editing::None;
};
