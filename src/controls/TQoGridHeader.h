#pragma once

#include <QHeaderView>

class TQoGrid;

// The column header of a TQoGrid: sections are the grid's columns; painting and presses go to
// the grid's owner (OnDrawColumnHeader, OnHeaderPress).
class TQoGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TQoGridHeader(TQoGrid* grid);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void SectionPressed(int logicalIndex);

    TQoGrid* m_grid;
    Qt::KeyboardModifiers m_pressModifiers;
    QPoint m_pressGlobalPos;
};
