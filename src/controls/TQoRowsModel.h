#pragma once

#include <QAbstractTableModel>

#include <functional>

// A one-column model of rows its owner keeps elsewhere (the tree's visible lines, the completion
// list): the owner announces how many rows there are, and a row's value is read from the owner
// when a view asks for it. Changing the number announces the rows inserted or removed at the end;
// Refresh() says every row may show something else.
class TQoRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using ValueOf = std::function<QVariant(int row)>;

    TQoRowsModel(ValueOf value, QObject* parent);

    void SetValueOf(ValueOf value) { m_value = std::move(value); }
    void SetRowCount(int count);
    // Rows kept their number but not their values.
    void Refresh();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    ValueOf m_value;
    int m_rows = 0;
};
