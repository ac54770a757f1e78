/*
 * Draws the four message-dialog pictures as vector shapes in a 100 by 100 unit box. Paint maps
 * that box onto the largest centred square of the target rect and picks one drawing function by
 * index. Pixmap renders through Paint into a transparent pixmap for a device pixel ratio. Each
 * drawing function sets its own pen and brush, and Paint saves and restores the painter around
 * them, so the caller's state is unchanged.
 */
#include "TMessageDlgIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The glyph colours sit on strongly coloured shapes and do not depend on the theme.
const QColor kInfo = QColor::fromRgba(0xFF1E88E5);
const QColor kConfirm = QColor::fromRgba(0xFF2E9D5B);
const QColor kWarning = QColor::fromRgba(0xFFF5B400);
const QColor kWarningGlyph = QColor::fromRgba(0xFF3A2C00);
const QColor kError = QColor::fromRgba(0xFFE0393E);
const QColor kGlyph = Qt::white;

QPen glyphPen(const QColor& color, qreal width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void disc(QPainter& p, const QColor& color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The disc leaves two units on each side inside the 100-unit box.
    p.drawEllipse(QRectF(2, 2, 96, 96));
}

void dot(QPainter& p, const QColor& color, QPointF center, qreal radius)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(center, radius, radius);
}

void information(QPainter& p)
{
    disc(p, kInfo);
    dot(p, kGlyph, QPointF(50, 27), 7);
    p.setPen(glyphPen(kGlyph, 13));
    p.drawLine(QPointF(50, 46), QPointF(50, 74));
}

void confirmation(QPainter& p)
{
    disc(p, kConfirm);
    QPainterPath q;
    q.moveTo(34, 37);
    q.cubicTo(34, 18, 66, 18, 66, 37);
    q.cubicTo(66, 50, 50, 50, 50, 63);
    p.setPen(glyphPen(kGlyph, 11));
    p.setBrush(Qt::NoBrush);
    p.drawPath(q);
    dot(p, kGlyph, QPointF(50, 78), 6.5);
}

void warning(QPainter& p)
{
    QPainterPath triangle;
    triangle.moveTo(50, 8);
    triangle.lineTo(95, 90);
    triangle.lineTo(5, 90);
    triangle.closeSubpath();
    QPen edge(kWarning, 9);
    edge.setJoinStyle(Qt::RoundJoin);
    p.setPen(edge);
    // A 9-unit outline with round joins, filled in the same colour, rounds the triangle's corners.
    p.setBrush(kWarning);
    p.drawPath(triangle);
    p.setPen(glyphPen(kWarningGlyph, 11));
    p.drawLine(QPointF(50, 36), QPointF(50, 62));
    dot(p, kWarningGlyph, QPointF(50, 77), 6);
}

void error(QPainter& p)
{
    disc(p, kError);
    p.setPen(glyphPen(kGlyph, 12));
    p.drawLine(QPointF(33, 33), QPointF(67, 67));
    p.drawLine(QPointF(67, 33), QPointF(33, 67));
}

} // namespace

void TMessageDlgIcons::Paint(QPainter& painter, const QRectF& rect, int index)
{
    if (index < 0 || index >= Count || rect.isEmpty())
        return;
    // Example: a 40 by 20 rect at the origin gives side 20. The origin moves to (10, 0) and the
    // scale is 0.2, so the 100-unit box covers (10, 0) to (30, 20).
    const qreal side = std::min(rect.width(), rect.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center() - QPointF(side / 2, side / 2));
    painter.scale(side / 100, side / 100); // shapes are drawn in a 100 x 100 box
    switch (index) {
    case 0:
        information(painter);
        break;
    case 1:
        confirmation(painter);
        break;
    case 2:
        warning(painter);
        break;
    case 3:
        error(painter);
        break;
    }
    painter.restore();
}

QPixmap TMessageDlgIcons::Pixmap(int index, int size, qreal devicePixelRatio)
{
    // The pixmap holds size times the ratio in device pixels but is painted in logical units. Size
    // 32 at ratio 2 gives 64 by 64 pixels drawn through a 32 by 32 rect.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // The transparent fill keeps the area outside the shape clear.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    Paint(p, QRectF(0, 0, size, size), index);
    return pixmap;
}
