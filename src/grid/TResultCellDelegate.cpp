/*
 * Paints one result-grid cell from its TCellVal in this order: the alternating row background,
 * then the value's text, then translucent overlays for the record's update status and for
 * selection, and finally a frame around the current cell. Error, NULL and binary values are drawn
 * in italics; other text is elided to fit, with search matches highlighted. Colours come from the
 * look's theme, and the optional marks callback supplies the highlight pattern.
 */
#include "TResultCellDelegate.h"

#include <QPainter>

#include "controls/ElidedText.h"
#include "controls/TQoGrid.h"
#include "datamodule/GridCellValue.h"
#include "text/MatchRanges.h"

namespace {

// Text is drawn this far inside a cell's left and right edges.
constexpr double kCellPadding = 3;
constexpr quint32 kErrorColor = 0xFFFF0000;
constexpr quint32 kModifiedColor = 0xFFFFFF00;
constexpr quint32 kInsertedColor = 0xFF00FF7F;
constexpr quint32 kDeletedColor = 0xFFFF0000;

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace

// Fills one rectangle behind each match. The x position is the advance of the text before the
// match, and the width is the match's own advance, measured from `origin`, the text's top-left
// corner.
void TResultCellDelegate::MarkMatches(QPainter& painter, const QRegularExpression& re, const QString& text,
                                      const QPointF& origin, const QFontMetricsF& fm, const QColor& color)
{
    for (const text::TextRange& r : text::matchRanges(re, text)) {
        const double x = origin.x() + fm.horizontalAdvance(text.left(r.start));
        const double w = fm.horizontalAdvance(text.mid(r.start, r.length));
        // Each region is shortened by 2 at its bottom.
        painter.fillRect(QRectF(x, origin.y(), w, fm.height() - 2), color);
    }
}

TResultCellDelegate::TResultCellDelegate(TQoGrid* grid, const TResultCellLook& look)
    : TQoGridDelegate(grid), m_look(look)
{
}

void TResultCellDelegate::PaintCell(QPainter& painter, const QRectF& bounds, const QModelIndex& index,
                                    TQoColumn* column, const TCellDrawState& state) const
{
    const Theme::Colors& c = m_look.colors;
    painter.fillRect(bounds, index.row() % 2 ? c.treeBGAlt : c.treeBG);
    const QVariant value = index.data(kCellValRole);
    // A cell with no cell record, or with no column, keeps only its background.
    if (!value.isValid() || !column)
        return;
    const TCellVal cell = value.value<TCellVal>();
    const TQoGrid* grid = Grid();

    // The save and restore keep the clip and font changes from reaching the overlays drawn later.
    painter.save();
    painter.setClipRect(bounds, Qt::IntersectClip);
    QFont font = grid->font();
    const QRectF textRect = bounds.adjusted(kCellPadding, 0, -kCellPadding, 0);
    const bool trailing = column->HorzAlign() & Qt::AlignRight;
    const int flags = int((trailing ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter) |
                      Qt::TextSingleLine;
    // An error is drawn in the error colour; NULL and binary values are drawn in gray. A NULL
    // shows the word NULL instead of its Value.
    if (cell.IsError || cell.IsNull || cell.IsBinary) {
        font.setItalic(true);
        painter.setFont(font);
        painter.setPen(cell.IsError ? QColor::fromRgba(kErrorColor) : c.gray);
        painter.drawText(textRect, flags,
                         ElidedText(cell.IsNull ? QStringLiteral("NULL") : cell.Value, QFontMetricsF(font),
                                    textRect.width()));
    } else {
        painter.setFont(font);
        const QFontMetricsF fm(font);
        // A value wider than the cell ends in "…" rather than being clipped into another value.
        const QString text = ElidedText(cell.Value, fm, textRect.width());
        const QRegularExpression* marks = m_look.marks ? m_look.marks() : nullptr;
        // Only the elided text is searched, so a match that lies past the ellipsis gets no
        // highlight.
        if (marks && !text.isEmpty() && marks->isValid()) {
            // A right-aligned text starts where its whole width ends at the right edge.
            const double shift = trailing ? textRect.width() - fm.horizontalAdvance(text) : 0;
            // The marks start where the vertically centred line begins. For example, a cell
            // centred at y 50 with a line height of 16 starts its marks at y 42.
            const QPointF origin(textRect.left() + shift, textRect.center().y() - fm.height() / 2);
            MarkMatches(painter, *marks, text, origin, fm, c.searchResult);
        }
        painter.setPen(c.treeText);
        painter.drawText(textRect, flags, text);
    }
    painter.restore();

    // Index 0 is unused: UpdateStatus 1, 2 and 3 select the modified, inserted and deleted tints,
    // and any other value adds no tint.
    static const quint32 tints[] = {0, kModifiedColor, kInsertedColor, kDeletedColor};
    if (cell.UpdateStatus >= 1 && cell.UpdateStatus <= 3)
        painter.fillRect(bounds, withOpacity(QColor::fromRgba(tints[cell.UpdateStatus]), 0.2));
    // The selection overlay is laid over any status tint at 20% opacity, so both show and the
    // value stays readable.
    if (state.Selected)
        painter.fillRect(bounds, withOpacity(c.selection, 0.2));
    if (state.CurrentCell) {
        painter.setPen(QPen(c.selection, 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset keeps the 1-pixel frame fully inside the cell's bounds.
        painter.drawRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

