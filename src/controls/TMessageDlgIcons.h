#pragma once

#include <QPixmap>
#include <QRectF>

class QPainter;

// The four pictures of the message dialog, drawn as vector shapes so they stay sharp at any size
// and scale: 0 information, 1 confirmation, 2 warning, 3 error.
class TMessageDlgIcons {
public:
    static constexpr int Count = 4;

    // Draws picture `index` over the largest centred square of `rect`; an index out of range
    // draws nothing.
    static void Paint(QPainter& painter, const QRectF& rect, int index);
    // Picture `index` as a square pixmap of `size` logical pixels.
    static QPixmap Pixmap(int index, int size, qreal devicePixelRatio = 1.0);
};
