/*
 * Draws the popup's resize grip and turns a left-button drag on it into a new size for the target
 * widget. A press stores the pointer's global position and the target's size. Each later move sets
 * the size to that start size plus the pointer's offset, and emits Resized only when the size
 * really changes.
 */
#include "TCompletionSizeGrip.h"

#include <QMouseEvent>
#include <QPainter>

#include "controls/Theme.h"

TCompletionSizeGrip::TCompletionSizeGrip(QWidget* target, QWidget* parent) : QWidget(parent), m_target(target)
{
    setCursor(Qt::SizeFDiagCursor);
}

void TCompletionSizeGrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::colors(Theme::isDark()).gray, 1));
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Spacing of the strokes: a 16-px grip gives r a height of 15, so a is about 3.3 and the
    // strokes sit 3.3, 6.7 and 10 px from the edges.
    const qreal a = r.height() / 4.5;
    for (int i = 1; i <= 3; ++i)
        p.drawLine(QPointF(r.right() - a, r.top() + a * i), QPointF(r.left() + a * i, r.bottom() - a));
}

void TCompletionSizeGrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_pressGlobal = event->globalPosition().toPoint();
    m_pressSize = m_target->size();
    event->accept();
}

void TCompletionSizeGrip::mouseMoveEvent(QMouseEvent* event)
{
    // A move without the left button held ends the drag, so moving after a release resizes
    // nothing.
    if (!m_pressed || !(event->buttons() & Qt::LeftButton)) {
        m_pressed = false;
        return;
    }
    const QPoint d = event->globalPosition().toPoint() - m_pressGlobal;
    // For example, a start size of 360x177 dragged by (-300, 0) gives 120x177, not 60x177.
    const QSize size(std::max(120, m_pressSize.width() + d.x()), std::max(60, m_pressSize.height() + d.y()));
    if (size == m_target->size())
        return;
    m_target->resize(size);
    Q_EMIT Resized(size);
}
