/*
 * Paints the tab's connection state as a filled circle and reports left clicks released inside it.
 * SetState stores the state and repaints. StateColor gives each state an opaque color.
 */
#include "TDBStateIndicator.h"

#include <QMouseEvent>
#include <QPainter>

TDBStateIndicator::TDBStateIndicator(QWidget* parent) : QWidget(parent)
{
    setFixedSize(14, 14);
    setCursor(Qt::PointingHandCursor);
}

QColor TDBStateIndicator::StateColor(TDBConnState state)
{
    switch (state) {
    case dbcsConnected:
        return QColor::fromRgba(0xFF008000);
    case dbcsConnecting:
        return QColor::fromRgba(0xFFFFD700);
    case dbcsDisconnected:
        break;
    }
    // Disconnected, and any value outside the cases above, fall through to red.
    return QColor::fromRgba(0xFFFF0000);
}

void TDBStateIndicator::SetState(TDBConnState state)
{
    m_state = state;
    update();
}

void TDBStateIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor c = StateColor(m_state);
    // When disabled, the same color is drawn at half opacity.
    if (!isEnabled())
        c.setAlphaF(0.5f);
    p.setBrush(c);
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void TDBStateIndicator::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a release inside the box emits clicked, so dragging off before releasing cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QWidget::mouseReleaseEvent(event);
}
