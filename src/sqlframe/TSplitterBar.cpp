#include "TSplitterBar.h"

#include <QMouseEvent>
#include <QPainter>

TSplitterBar::TSplitterBar(TResizes resizes, QWidget* parent) : QWidget(parent), m_resizes(resizes)
{
    // In a layout the bar is 4 high; its owner may place it otherwise.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::SizeVerCursor);
}

QSize TSplitterBar::sizeHint() const
{
    return {10, 4};
}

void TSplitterBar::paintEvent(QPaintEvent*)
{
    if (!OnPaint)
        return;
    QPainter p(this);
    OnPaint(p);
}

void TSplitterBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_target) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    m_pressY = int(event->globalPosition().y());
    m_pressHeight = m_target->height();
}

void TSplitterBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !m_target)
        return;
    const int dy = int(event->globalPosition().y()) - m_pressY;
    const int height = std::max(0, m_resizes == rsBelow ? m_pressHeight - dy : m_pressHeight + dy);
    if (OnResize)
        OnResize(height);
}

void TSplitterBar::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void TSplitterBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        setCursor(isEnabled() ? Qt::SizeVerCursor : Qt::ArrowCursor);
        m_dragging = false;
        update();
    }
    QWidget::changeEvent(event);
}
