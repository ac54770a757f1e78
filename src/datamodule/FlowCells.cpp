#include "FlowCells.h"

#include <algorithm>

namespace FlowCells {

std::array<quint32, 8> Colors(bool dark)
{
    if (dark)
        return {0xFF58A05F, 0xFFE75669, 0xFF448F91, 0xFFE69412,
                0xFF6083D6, 0xFFA6AB16, 0xFF795DC1, 0xFF3E96BB};
    return {0xFFA6E0AD, 0xFFFCB7C0, 0xFFA6DBE0, 0xFFFFC669,
            0xFFBBCDED, 0xFFE6E993, 0xFFD3C7F2, 0xFFA5D5EA};
}

QList<QRectF> Layout(const QList<double>& textWidths, double lineHeight, double boxWidth)
{
    const double m = kMargin;
    double x = m;
    double y = m;
    QList<QRectF> boxes;
    boxes.reserve(textWidths.size());
    for (double t : textWidths) {
        // A box is its text plus the margin on both sides. It moves to a new line when it does
        // not fit, unless it already starts one (a new line would only leave this one empty).
        double e = t + x + 2 * m;
        if (e > boxWidth && x > m) {
            x = m;
            y += lineHeight + m;
            e = t + x + 2 * m;
        }
        e = std::min(e, boxWidth - m);
        boxes.append(QRectF(QPointF(x, y), QPointF(e, y + lineHeight)));
        x = e + m;
    }
    return boxes;
}

} // namespace FlowCells
