#pragma once

#include <QRegularExpression>

#include <functional>

#include "controls/TQoGridDelegate.h"
#include "controls/Theme.h"

// How the cells of a result look at the moment: the theme's colours and, while a search marks
// its matches, the search's matcher (null otherwise; asked once per cell, so it must be cheap).
// The result frame keeps it current.
struct TResultCellLook {
    Theme::Colors colors;
    std::function<const QRegularExpression*()> marks;
};

// Draws the cells of a result grid from the model's kCellValRole: the value (NULL, binary data and
// read errors in italics, long values elided), the search's matches, the tint of a pending
// change (modified, inserted, deleted), the selection and the current cell's frame.
class TResultCellDelegate : public TQoGridDelegate {
    Q_OBJECT
public:
    TResultCellDelegate(TQoGrid* grid, const TResultCellLook& look);

    void PaintCell(QPainter& painter, const QRectF& bounds, const QModelIndex& index,
                   TQoColumn* column, const TCellDrawState& state) const override;

    // Fills, in `color`, the regions that the matches of `re` occupy in `text` laid out from
    // `origin` (the left end of the text, the top of its line); also the headers' marks.
    static void MarkMatches(QPainter& painter, const QRegularExpression& re, const QString& text,
                            const QPointF& origin, const QFontMetricsF& fm, const QColor& color);

private:
    const TResultCellLook& m_look;
};
