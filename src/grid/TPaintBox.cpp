/*
 * Hands each paint event to the OnPaint callback with an antialiased painter; while OnPaint is
 * unset, nothing is drawn.
 */
#include "TPaintBox.h"

#include <QPainter>

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) {}

void TPaintBox::paintEvent(QPaintEvent*)
{
    if (!OnPaint)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    OnPaint(painter);
}
