/*
 * Draws search and change marks over a standard vertical scroll bar after the bar paints itself,
 * asking MarksSource for the lines at each paint.
 */
#include "TMarkScrollBar.h"

#include <QPainter>

#include <algorithm>
#include <vector>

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
    // Many lines share a pixel row on long texts: each row is drawn once.
    const int rows = std::max(1, height());
    auto draw = [&](const QList<int>& lines, qreal x, qreal w, const QColor& color) {
        std::vector<bool> done(size_t(rows) + 1, false);
        for (int line : lines) {
            const qreal y = top + line * share;
            const int row = std::clamp(int(y), 0, rows);
            // Repeats on a row are skipped only when marks are one pixel high; taller marks are
            // all drawn.
            if (h <= 1 && done[size_t(row)])
                continue;
            done[size_t(row)] = true;
            p.fillRect(QRectF(x, y, w, h), color);
        }
    };
    draw(marks.matchLines, 2, width() - 4, marks.matchColor);
    draw(marks.changedLines, width() - 2, 2, marks.changeColor);
}
