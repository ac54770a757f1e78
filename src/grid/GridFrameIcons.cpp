/*
 * Draws the grid frame's toolbar glyphs with QPainter on a 24-unit square and packs them into a
 * QIcon. Icon paints the same vector drawing twice, at device pixel ratios 1 and 2, so Qt can
 * choose a sharp pixmap on high-density screens. paint has one case per Kind, sets a shared stroke
 * style, and builds shapes from arrowHead, drawText and gridLines.
 */
#include "GridFrameIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace GridFrameIcons {

namespace {

// Logical size of every glyph. All coordinates below are in this 24 by 24 space, whatever the
// pixmap scale.
constexpr int kSize = 24;

void arrowHead(QPainter& p, QPointF tip, double dx, double dy)
{
    // Two strokes forming an arrow head pointing along (dx, dy) (unit steps).
    const QPointF back(tip.x() - 4 * dx, tip.y() - 4 * dy);
    // side is (dx, dy) turned 90 degrees and scaled to 4, so the strokes spread 4 units to each
    // side of the shaft. A tip at (20,12) pointing right gives back (16,12) and stroke ends
    // (16,16) and (16,8).
    const QPointF side(-dy * 4, dx * 4);
    p.drawLine(tip, back + side);
    p.drawLine(tip, back - side);
}

void drawText(QPainter& p, const QString& text, int pixelSize, bool underline = false)
{
    // The painter's current font is kept, and only its size, weight and underline change. The text
    // is centred in the whole 24-unit square.
    QFont f = p.font();
    f.setPixelSize(pixelSize);
    f.setBold(true);
    f.setUnderline(underline);
    p.setFont(f);
    p.drawText(QRectF(0, 0, kSize, kSize), Qt::AlignCenter, text);
}

void gridLines(QPainter& p, const QRectF& r, int rows, int cols)
{
    p.drawRect(r);
    for (int i = 1; i < rows; ++i) {
        // Dividers sit at equal fractions. Three rows over height 14 starting at 5 put lines at
        // about 9.67 and 14.33.
        const double y = r.top() + r.height() * i / rows;
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    }
    for (int i = 1; i < cols; ++i) {
        const double x = r.left() + r.width() * i / cols;
        p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
    }
}

void paint(QPainter& p, Kind kind, const QColor& color)
{
    // Round caps and joins soften the short strokes. The empty brush keeps rectangles and ellipses
    // as outlines, and Selection fills its band explicitly.
    QPen pen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case Search:
        p.drawEllipse(QPointF(10, 10), 5.5, 5.5);
        p.drawLine(QPointF(14, 14), QPointF(20, 20));
        break;
    case Selection:
        gridLines(p, QRectF(4, 5, 16, 14), 3, 1);
        // Fills the middle of the three rows drawn above: 9.7 to 14.4 covers the band between the
        // dividers at about 9.67 and 14.33.
        p.fillRect(QRectF(4, 9.7, 16, 4.7), color);
        break;
    case GoTo:
        p.drawLine(QPointF(4, 12), QPointF(19, 12));
        arrowHead(p, QPointF(20, 12), 1, 0);
        p.drawLine(QPointF(4, 6), QPointF(4, 18));
        break;
    case GridView:
    case Tabular:
        gridLines(p, QRectF(4, 5, 16, 14), 3, 3);
        break;
    case FlowCells:
        p.drawRoundedRect(QRectF(3, 5, 9, 6), 2, 2);
        p.drawRoundedRect(QRectF(14, 5, 7, 6), 2, 2);
        p.drawRoundedRect(QRectF(3, 13, 13, 6), 2, 2);
        break;
    case Record:
        gridLines(p, QRectF(4, 4, 16, 16), 4, 1);
        p.drawLine(QPointF(10, 4), QPointF(10, 20));
        break;
    case EditTable:
        p.drawLine(QPointF(5, 19), QPointF(17, 7));
        p.drawLine(QPointF(15, 5), QPointF(19, 9));
        p.drawLine(QPointF(5, 19), QPointF(5, 15));
        p.drawLine(QPointF(5, 19), QPointF(9, 19));
        break;
    case ImportExport:
        p.drawLine(QPointF(8, 4), QPointF(8, 19));
        arrowHead(p, QPointF(8, 20), 0, 1);
        p.drawLine(QPointF(16, 20), QPointF(16, 5));
        arrowHead(p, QPointF(16, 4), 0, -1);
        break;
    case Navigator:
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        arrowHead(p, QPointF(4, 12), -1, 0);
        arrowHead(p, QPointF(20, 12), 1, 0);
        break;
    case FindNext:
    case Next:
        arrowHead(p, QPointF(12, 16), 0, 1);
        break;
    case FindPrev:
    case Prior:
        arrowHead(p, QPointF(12, 8), 0, -1);
        break;
    case First:
        arrowHead(p, QPointF(12, 10), 0, -1);
        p.drawLine(QPointF(7, 7), QPointF(17, 7));
        break;
    case Last:
        arrowHead(p, QPointF(12, 14), 0, 1);
        p.drawLine(QPointF(7, 17), QPointF(17, 17));
        break;
    case NextCol:
        arrowHead(p, QPointF(16, 12), 1, 0);
        break;
    case PrevCol:
        arrowHead(p, QPointF(8, 12), -1, 0);
        break;
    case CaseSensitive:
        drawText(p, QStringLiteral("Aa"), 12);
        break;
    case WholeWord:
        drawText(p, QStringLiteral("ab"), 12, true);
        break;
    case RegEx:
        drawText(p, QStringLiteral(".*"), 14);
        break;
    case WrapAround: {
        QPainterPath path;
        path.moveTo(6, 9);
        path.lineTo(18, 9);
        // The arc's box centres at (16,13) with radius 4. Starting at its top (16,9) and sweeping
        // -180 degrees clockwise, it ends at the bottom (16,17), where the return stroke runs left
        // toward the arrow head at (7,17).
        path.arcTo(QRectF(12, 9, 8, 8), 90, -180);
        path.lineTo(8, 17);
        p.drawPath(path);
        arrowHead(p, QPointF(7, 17), -1, 0);
        break;
    }
    case NewRecord:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case DeleteRecord:
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case Refresh: {
        // drawArc takes angles in sixteenths of a degree. Starting at 60 degrees and spanning 280
        // leaves an 80-degree gap where the arrow head sits.
        p.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 280 * 16);
        // A step of 0.7 on both axes is close to a unit vector at 45 degrees, so each head stroke
        // is about 4 units long.
        arrowHead(p, QPointF(16.5, 6.5), 0.7, 0.7);
        break;
    }
    case Undo: {
        QPainterPath path;
        path.moveTo(6, 10);
        path.lineTo(14, 10);
        // Box centre (14,14), radius 4: the arc starts at (14,10), where the line ends, and turns
        // down to (14,18) before the stroke back to the left.
        path.arcTo(QRectF(10, 10, 8, 8), 90, -180);
        path.lineTo(9, 18);
        p.drawPath(path);
        arrowHead(p, QPointF(5, 10), -1, 0);
        break;
    }
    case Save:
        p.drawRect(QRectF(5, 5, 14, 14));
        p.drawRect(QRectF(8, 5, 8, 5));
        p.drawRect(QRectF(8, 13, 8, 6));
        break;
    case Close:
        p.drawLine(QPointF(7, 7), QPointF(17, 17));
        p.drawLine(QPointF(17, 7), QPointF(7, 17));
        break;
    }
}

} // namespace

QIcon Icon(Kind kind, const QColor& color)
{
    QIcon icon;
    for (qreal scale : {1.0, 2.0}) {
        // kSize times scale gives 24 and 48 pixels. setDevicePixelRatio makes the 48-pixel map
        // paint in the same 24 logical units, so paint needs no scaling of its own.
        QPixmap pixmap(int(kSize * scale), int(kSize * scale));
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        paint(p, kind, color);
        // The painter is ended before the pixmap is added, so painting on it is finished when the
        // icon takes it.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace GridFrameIcons
