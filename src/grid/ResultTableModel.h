#pragma once

#include <QAbstractTableModel>

#include "datamodule/GridCellValue.h"
#include "db/MemTable.h"

class TQoColumn;

// A table model over a result copy (db::MemTable): one row per record in the copy's current
// order, one column per field. It knows the table, binds a grid column to its field by field
// number (the name decides only when the number no longer fits), and produces what a cell shows:
// the display text (Qt::DisplayRole) and the painting's cell record (CellValRole). It holds no
// copy of the data; every value is read when asked for.
class ResultTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { CellValRole = Qt::UserRole + 1 };

    explicit ResultTableModel(QObject* parent = nullptr);

    const db::MemTablePtr& Table() const { return m_table; }
    // Shows `table` (a reset of the model).
    void SetTable(db::MemTablePtr table);
    // Shows `table`, which holds the rows shown now and more after them (a result that is
    // still fetched): the new rows are inserted, the shown ones stay where they are.
    void GrowTable(db::MemTablePtr table);
    // The table's records changed order or number (a sort, a refill): a reset of the model.
    void RecordsChanged();
    bool IsOpen() const { return m_table && m_table->fieldCount() > 0; }

    // The field a grid column shows, -1 when the table has none of that name.
    int FieldOf(const TQoColumn* column) const;
    // What a cell of field `field`, grid row `row` shows (moves the table's cursor).
    TCellVal CellVal(int field, int row, int limit = kGridTextLimit) const;
    // The display text of field `field` of the current record.
    QString CurrentText(int field, int limit) const;
    bool IsBinaryField(int field) const;
    bool IsReadOnlyField(int field) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    db::MemTablePtr m_table;
};
