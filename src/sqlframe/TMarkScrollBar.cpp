#include "TMarkScrollBar.h"

#include <QPainter>

TMarkScrollBar::TMarkScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

void TMarkScrollBar::paintEvent(QPaintEvent* event)
{
    QScrollBar::paintEvent(event);
    if (!MarksSource)
        return;
    const Marks marks = MarksSource();
    if (marks.lineCount <= 0 || (marks.matchLines.isEmpty() && marks.changedLines.isEmpty()))
        return;
    const qreal top = width();
    const qreal track = std::max<qreal>(0, height() - 2 * top);
    const qreal share = track / marks.lineCount;
    const qreal h = std::max<qreal>(1, share);
    QPainter p(this);
    for (int line : marks.matchLines)
        p.fillRect(QRectF(2, top + line * share, width() - 4, h), marks.matchColor);
    for (int line : marks.changedLines)
        p.fillRect(QRectF(width() - 2, top + line * share, 2, h), marks.changeColor);
}
