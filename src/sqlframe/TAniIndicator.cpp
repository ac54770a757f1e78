/*
 * Draws a faint full ring with a brighter 100-degree arc over it. A timer turns the arc, and it
 * runs only while the widget is shown, so a hidden indicator neither ticks nor repaints.
 */
#include "TAniIndicator.h"

#include <QPainter>
#include <QTimer>

TAniIndicator::TAniIndicator(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this))
{
    m_color = QColor::fromRgba(0xFF14A9F5);
    // Each 40 ms tick advances the arc 12 degrees, so one full turn takes 30 ticks, which is 1.2
    // s.
    m_timer->setInterval(40);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 12) % 360;
        update();
    });
}

void TAniIndicator::SetColor(const QColor& color)
{
    m_color = color;
    update();
}

bool TAniIndicator::IsSpinning() const
{
    return m_timer->isActive();
}

void TAniIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The ring is centred in the widget, using the smaller side less 10 pixels to leave room for
    // the 3-pixel pens.
    const qreal side = std::min(width(), height()) - 10;
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    QColor faint = m_color;
    faint.setAlphaF(0.25f);
    p.setPen(QPen(faint, 3));
    p.drawEllipse(box);
    p.setPen(QPen(m_color, 3, Qt::SolidLine, Qt::RoundCap));
    // Qt measures angles in sixteenths of a degree, with positive values running
    // counter-clockwise. The negated angle therefore turns the arc clockwise.
    p.drawArc(box, -m_angle * 16, 100 * 16);
}

void TAniIndicator::showEvent(QShowEvent* event)
{
    m_timer->start();
    QWidget::showEvent(event);
}

void TAniIndicator::hideEvent(QHideEvent* event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}
