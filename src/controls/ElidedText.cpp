#include "ElidedText.h"

#include <QFontMetricsF>

QString ElidedText(const QString& text, const QFontMetricsF& fm, qreal width)
{
    if (width <= 0)
        return QString();
    // No visible character is narrower than a pixel here; the rest cannot be seen anyway.
    const qsizetype visible = qsizetype(width) + 64;
    if (text.size() <= visible)
        return fm.elidedText(text, Qt::ElideRight, width, Qt::TextSingleLine);
    QString cut = fm.elidedText(text.left(visible), Qt::ElideRight, width, Qt::TextSingleLine);
    const QChar ellipsis(0x2026);
    if (!cut.endsWith(ellipsis)) {
        // Fitted only because the tail was dropped before measuring: it still is cut.
        cut = fm.elidedText(cut + ellipsis + ellipsis, Qt::ElideRight, width, Qt::TextSingleLine);
    }
    return cut;
}
