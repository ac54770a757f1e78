// The headers and the flow-cells view of the result frame.
#include "TfraGridFrame.h"

#include <QComboBox>
#include <QPainter>
#include <QPainterPath>

#include "datamodule/ResultTableModel.h"
#include "TPaintBox.h"
#include "controls/ElidedText.h"
#include "datamodule/FlowCells.h"
#include "text/MatchRanges.h"

namespace {

// ARGB fills for the header's corner mark: the first for read-only columns, the second for
// editable ones.
constexpr quint32 kReadOnlyMark = 0xFFFF0000;
constexpr quint32 kEditableMark = 0xFF008000;

} // namespace

// Paints one header section in order: the inset background, the edit mark, the elided name with
// go-to matches highlighted, then the sort chevron and, for multi-field sorts, the sort position.
void TfraGridFrame::RSDrawColumnHeader(TQoGrid* grid, QPainter& painter, const QRectF& bounds,
                                       TQoColumn* column)
{
    const Theme::Colors& c = m_colors;
    const QRectF r = bounds.adjusted(1, 1, -1, -1);
    painter.fillRect(r, c.gridHeader);
    painter.setRenderHint(QPainter::Antialiasing);
    const db::MemTablePtr& query = TableOf(grid);

    // The mark shows only while the Edit Table panel is expanded; ShowToolbarPanel repaints the
    // headers when it toggles.
    if (pnEditTable->isVisible()) {
        const ResultTableModel* model = ModelOf(grid);
        const bool readOnly =
            column->ReadOnly() || (model && model->IsReadOnlyField(FieldOf(model, column)));
        // The triangle's legs are a third of the inset height; a 24-pixel section gives 8-pixel
        // legs.
        const double side = r.height() / 3;
        QPainterPath triangle;
        triangle.moveTo(r.topLeft());
        triangle.lineTo(r.left() + side, r.top());
        triangle.lineTo(r.left(), r.top() + side);
        triangle.closeSubpath();
        painter.fillPath(triangle, QColor::fromRgba(readOnly ? kReadOnlyMark : kEditableMark));
    }

    const QFont font = grid->font();
    painter.setFont(font);
    const QFontMetricsF fm(font);
    // The name ends in "…" when it does not fit, clear of the sort marks.
    const double sortMarks = column->SortDirection == sdNone ? 0 : bounds.height() * 1.2;
    // Centred on the whole section as the cells' texts are: the underscores of a name sit at the
    // bottom of the font's descent, which the section's edge would otherwise cover.
    const QRectF textRect = bounds.adjusted(5, 0, -1 - sortMarks, 0);
    const QString name = ElidedText(column->Fieldname, fm, textRect.width());
    // Matches are highlighted only when the column box holds text and its expression is valid. The
    // origin is the top of a text line centred vertically in the section.
    if (!ceGoToCol->currentText().isEmpty() && m_goToRe.isValid()) {
        const QPointF origin(textRect.left(), textRect.center().y() - fm.height() / 2);
        TResultCellDelegate::MarkMatches(painter, m_goToRe, name, origin, fm, c.searchResult);
    }
    painter.setPen(c.treeText);
    painter.drawText(textRect, int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine, name);

    if (column->SortDirection == sdNone)
        return;
    const double h = bounds.height();
    // An h-by-h square that ends h/5 from the right edge. With h = 25 it spans right - 30 to right
    // - 5. The chevron fills its middle third vertically and is inset h/6 on each side.
    const QRectF square(bounds.right() - h / 5 - h, bounds.top(), h, h);
    const double top = square.top() + h / 3;
    const double bottom = square.top() + 2 * h / 3;
    const double left = square.left() + h / 6;
    const double right = square.right() - h / 6;
    const double middle = square.center().x();
    painter.setPen(QPen(c.treeText, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // An ascending sort points up and a descending one points down.
    if (column->SortDirection == sdAsc) {
        painter.drawLine(QPointF(left, bottom), QPointF(middle, top));
        painter.drawLine(QPointF(middle, top), QPointF(right, bottom));
    } else {
        painter.drawLine(QPointF(left, top), QPointF(middle, bottom));
        painter.drawLine(QPointF(middle, bottom), QPointF(right, top));
    }
    // The position number appears only when the sort spec lists more than one non-empty field. The
    // cheap ';' count is checked before splitting.
    if (IsDatasetOpen(query) && query->sortSpec().count(QLatin1Char(';')) >= 1 &&
        query->sortSpec().split(QLatin1Char(';'), Qt::SkipEmptyParts).size() > 1) {
        // The number gets the width of two digits, right-aligned just left of the chevron.
        // SortIndex is 0-based, so the first sort field shows 1.
        const double w = fm.horizontalAdvance(QStringLiteral("00"));
        painter.setPen(c.treeText);
        painter.drawText(QRectF(square.left() - w, bounds.top(), w, h),
                         int(Qt::AlignRight | Qt::AlignVCenter) | Qt::TextSingleLine,
                         QString::number(column->SortIndex() + 1));
    }
}

// Draws Grid's current row as one rounded box per column, reading "name = value" and cut to
// kFlowTextLimit characters. It draws nothing outside the flow-cells view, with no open dataset or
// with no current row.
void TfraGridFrame::pbGridPaint(QPainter& painter)
{
    const db::MemTablePtr& query = Table();
    if (FGridViewMode != gvmFlowCells || !IsDatasetOpen(query) || Grid->Row() < 0)
        return;
    // The table's record pointer is moved to the current row (1-based) so CurrentText reads that
    // row.
    query->setRecNo(Grid->Row() + 1);
    const QFont font = Grid->font();
    painter.setFont(font);
    const QFontMetricsF fm(font);
    const double m = FlowCells::kMargin;
    const double h = fm.height() + m;
    QStringList texts;
    QList<double> widths;
    for (const TQoColumn* column : Grid->Columns()) {
        const QString t = column->Fieldname + QStringLiteral(" = ") +
                          m_model->CurrentText(FieldOf(m_model, column), kFlowTextLimit);
        texts.append(t);
        widths.append(fm.horizontalAdvance(t));
    }
    // FlowCells::Layout places the measured widths in rows of height font height plus margin,
    // wrapped at the paint box's width.
    const QList<QRectF> boxes = FlowCells::Layout(widths, h, pbGrid->width());
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        painter.setPen(Qt::NoPen);
        // Each box's fill depends only on its index.
        painter.setBrush(FlowCellColor(int(i)));
        painter.drawRoundedRect(boxes[i], m, m);
        painter.setPen(m_colors.treeText);
        const QRectF box = boxes[i].adjusted(m, 0, -m, 0);
        painter.drawText(box, int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine,
                         ElidedText(texts[i], fm, box.width()));
    }
}
