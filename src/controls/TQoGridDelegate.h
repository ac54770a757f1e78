#pragma once

#include <QStyledItemDelegate>

class TQoGrid;

// The in-place editing of a TQoGrid: the owner may supply the editor (OnCreateEditor).
class TQoGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TQoGridDelegate(TQoGrid* grid);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

private:
    TQoGrid* m_grid;
};
