/*
 * Draws the main window's icons as line strokes on a 24-unit square in one colour, and packs them
 * into a QIcon at 1× and 2× pixel density. setButtonImage stores the icon's kind on a button as a
 * dynamic property. updateImages later finds every button below a widget that carries a kind and
 * redraws it in the current theme's tree text colour, so a theme change only needs one call on the
 * window.
 */
#include "AppIcons.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "controls/Theme.h"

namespace AppIcons {

namespace {
// Holds the kind as an int. A widget without the property reads as 0, which is None.
const char* const kImageProperty = "skarvoImage";

// All coordinates are in the 24 by 24 logical box that icon() sets up. Round caps and joins keep
// the 1.6-unit strokes soft at both scales.
void draw(QPainter& p, Kind kind, const QColor& color)
{
    QPen pen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case MainMenu:
        for (qreal y : {7.0, 12.0, 17.0})
            p.drawLine(QPointF(5, y), QPointF(19, y));
        break;
    case OpenFile: {
        QPainterPath folder;
        folder.moveTo(4, 18);
        folder.lineTo(4, 6);
        folder.lineTo(9, 6);
        folder.lineTo(11, 8);
        folder.lineTo(19, 8);
        folder.lineTo(19, 11);
        p.drawPath(folder);
        QPainterPath front;
        front.moveTo(4, 18);
        front.lineTo(7, 11);
        front.lineTo(21, 11);
        front.lineTo(18, 18);
        front.closeSubpath();
        p.drawPath(front);
        break;
    }
    case NewQuery:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case Info:
        p.drawEllipse(QPointF(12, 12), 8, 8);
        p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        // The brush is set only for the dot over the stem; the circle above was already drawn
        // unfilled.
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 7.8), 0.6, 0.6);
        break;
    case Close:
        p.drawLine(QPointF(7, 7), QPointF(17, 17));
        p.drawLine(QPointF(17, 7), QPointF(7, 17));
        break;
    case None:
        break;
    }
}
} // namespace

QIcon icon(Kind kind, const QColor& color)
{
    QIcon result;
    // Makes a 24-pixel and a 48-pixel pixmap, both 24 units in logical size, so high-density
    // screens get the sharp one.
    for (qreal scale : {1.0, 2.0}) {
        QPixmap pm(int(24 * scale), int(24 * scale));
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, kind, color);
        p.end();
        result.addPixmap(pm);
    }
    return result;
}

QIcon themed(Kind kind)
{
    return icon(kind, Theme::colors(Theme::isDark()).treeText);
}

void setButtonImage(QWidget* button, Kind kind)
{
    // The kind is stored even on a widget that is not a button, but only buttons get an icon here
    // and only buttons are found by updateImages.
    button->setProperty(kImageProperty, int(kind));
    if (auto* b = qobject_cast<QAbstractButton*>(button))
        b->setIcon(themed(kind));
}

void updateImages(QWidget* parent)
{
    if (!parent)
        return;
    for (QAbstractButton* b : parent->findChildren<QAbstractButton*>()) {
        const int kind = b->property(kImageProperty).toInt();
        // Buttons never given a kind read 0 and keep whatever icon they have.
        if (kind != None)
            b->setIcon(themed(Kind(kind)));
    }
}

} // namespace AppIcons
