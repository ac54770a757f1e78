#pragma once

#include <QAbstractTableModel>

#include <functional>

class TQoGrid;

// The model of a TQoGrid. It holds no data: the row count is a number, the columns are the grid's
// columns, and every value is asked of the grid's owner when a view needs it.
class TQoGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TQoGridModel(TQoGrid* grid);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Announces a new row count.
    void SetRowCount(int count);
    // Runs `change` (which changes the grid's column list) announced as an insertion or removal
    // of the columns first..last.
    void InsertColumns(int first, int last, const std::function<void()>& change);
    void RemoveColumns(int first, int last, const std::function<void()>& change);
    // Runs `change` announced as a reset of the whole model (row count and columns).
    void Reset(const std::function<void()>& change);
    void SetRowCountDuringReset(int count) { m_rows = count; }
    void HeaderChanged(int logical);

private:
    TQoGrid* m_grid;
    int m_rows = 0;
};
