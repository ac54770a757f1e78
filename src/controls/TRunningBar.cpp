/*
 * The strip's bar is driven by a looping animation whose value is the bar's left edge, and each
 * new value repaints the strip. The animation's range, from minus to plus the bar's width, is
 * refitted when the running state or the size changes.
 */
#include "TRunningBar.h"

#include <QPainter>
#include <QVariantAnimation>

TRunningBar::TRunningBar(QWidget* parent, int barWidth, int passMs)
    : QWidget(parent), m_animation(new QVariantAnimation(this)), m_barWidth(barWidth)
{
    setFixedHeight(4);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_animation->setDuration(passMs);
    // A loop count of -1 repeats the pass until stop().
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_offset = v.toReal();
        update();
    });
    hide();
}

void TRunningBar::SetColor(const QColor& color)
{
    m_color = color;
    update();
}

int TRunningBar::BarWidth() const
{
    return m_barWidth > 0 ? m_barWidth : width();
}

void TRunningBar::SetRunning(bool running)
{
    m_running = running;
    setVisible(running);
    Refit();
    if (running)
        m_animation->start();
    else
        m_animation->stop();
}

void TRunningBar::Refit()
{
    const qreal w = BarWidth();
    m_animation->setStartValue(-w);
    m_animation->setEndValue(w);
}

void TRunningBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Refit();
}

void TRunningBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // With a 100-pixel strip and no fixed bar width, the bar is 100 pixels wide and its left edge
    // runs from -100 to 100.
    p.fillRect(QRectF(m_offset, 0, BarWidth(), height()), m_color);
}
