/*
 * Turns vertical mouse drags on a thin bar into a new height for a target widget, passed to
 * OnResize, and a press and release without a drag into OnClick. A press records the pointer's
 * global Y and the target's height; later moves measure from there, so the result does not drift.
 * Painting is left to OnPaint. Entering and leaving repaint the bar for its hover look, and
 * disabling it cancels a drag and swaps the cursor.
 */
#include "TSplitterBar.h"

#include <QApplication>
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
    m_moved = false;
    m_pressY = int(event->globalPosition().y());
    m_pressHeight = m_target->height();
}

void TSplitterBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !m_target)
        return;
    const int dy = int(event->globalPosition().y()) - m_pressY;
    // A drag starts only past the system drag distance; once started, smaller moves count too.
    if (!m_moved && std::abs(dy) < QApplication::startDragDistance())
        return;
    m_moved = true;
    // Example: rsBelow, target 200 high at press, pointer 30 px up (dy = -30) gives 230; rsAbove
    // gives 170. Results below 0 become 0.
    const int height = std::max(0, m_resizes == rsBelow ? m_pressHeight - dy : m_pressHeight + dy);
    if (OnResize)
        OnResize(height);
}

void TSplitterBar::mouseReleaseEvent(QMouseEvent* event)
{
    // Read before m_dragging is cleared: only a left release ending a press that never moved
    // counts as a click.
    const bool click = m_dragging && !m_moved && event->button() == Qt::LeftButton;
    m_dragging = false;
    if (click && OnClick)
        OnClick(event->position().toPoint());
    QWidget::mouseReleaseEvent(event);
}

void TSplitterBar::enterEvent(QEnterEvent* event)
{
    update();
    QWidget::enterEvent(event);
}

void TSplitterBar::leaveEvent(QEvent* event)
{
    update();
    QWidget::leaveEvent(event);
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
