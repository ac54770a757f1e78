#pragma once

#include <QStyledItemDelegate>

#include <functional>

class QPainter;
class QRectF;
class TQoColumn;
class TQoGrid;
struct TCellDrawState;

// What a TQoGrid draws each cell and opens to edit one with. The grid asks its delegate to paint
// every visible cell (PaintCell) with the cell's index into the grid's model; without a painter of
// its own the cell's background and its display text are drawn in the grid's palette. The owner
// may supply the in-place editor (OnCreateEditor); the editor starts with the model's EditRole
// value and hands its value to the model's setData().
class TQoGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter& painter, const QRectF& bounds, const QModelIndex& index,
                                       TQoColumn* column, const TCellDrawState& state)>;

    explicit TQoGridDelegate(TQoGrid* grid);

    // Paints a cell entirely (background included). `bounds` excludes the grid lines.
    virtual void PaintCell(QPainter& painter, const QRectF& bounds, const QModelIndex& index,
                           TQoColumn* column, const TCellDrawState& state) const;
    // Paints cells with `painter` instead of the default drawing.
    void SetPainter(Painter painter) { m_painter = std::move(painter); }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

protected:
    TQoGrid* Grid() const { return m_grid; }

private:
    TQoGrid* m_grid;
    Painter m_painter;
};
