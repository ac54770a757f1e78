/*
 * A 5 by 20 child of a splitter handle that stays centred on the handle by filtering the handle's
 * resize and show events. It swallows presses so the splitter does not begin a drag on it, and
 * emits clicked() on a left-button release inside it.
 */
#include "TSplitterGrip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSplitterHandle>

TSplitterGrip::TSplitterGrip(QSplitterHandle* handle) : QWidget(handle)
{
    setObjectName(QStringLiteral("loHide"));
    setFixedSize(5, 20);
    setToolTip(QStringLiteral("Click to hide or show DB tree"));
    setCursor(Qt::PointingHandCursor);
    handle->installEventFilter(this);
    Center();
}

void TSplitterGrip::SetLineColor(const QColor& color)
{
    m_color = color;
    update();
}

void TSplitterGrip::Center()
{
    const QWidget* handle = parentWidget();
    move((handle->width() - width()) / 2, (handle->height() - height()) / 2);
}

bool TSplitterGrip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        Center();
    return QWidget::eventFilter(watched, event);
}

void TSplitterGrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(QPen(m_color, 1));
    // x = 2.5 is the middle of the 5-pixel width, so the 1-pixel line runs down the grip's centre.
    p.drawLine(QPointF(2.5, 0), QPointF(2.5, height()));
}

void TSplitterGrip::mousePressEvent(QMouseEvent* event)
{
    // The press stays here so the splitter does not start a resize.
    event->accept();
}

void TSplitterGrip::mouseReleaseEvent(QMouseEvent* event)
{
    // The release must still be over the grip, so a press dragged off it is not a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    event->accept();
}
