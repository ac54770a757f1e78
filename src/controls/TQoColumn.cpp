/*
 * Holds a grid column's own data: header text, field name, font style and colour, flags and
 * alignment. Width, visibility and positions are not stored. They are forwarded to the owning
 * TQoGrid, which finds the column's header section by its position in the grid's column list.
 * Construction registers the column with the grid, and destruction unregisters it. DefaultDrawCell
 * paints a value as single-line elided text.
 */
#include "TQoColumn.h"

#include <QPainter>

#include "ElidedText.h"
#include "TQoGrid.h"

TQoColumn::TQoColumn(TQoGrid* grid) : QObject(grid), m_grid(grid)
{
    FontColor = grid->FontColor();
    // This is read before AddColumn, so it is the grid's column count without this column.
    FCreationIndex = grid->ColumnCount();
    grid->AddColumn(this);
}

TQoColumn::~TQoColumn()
{
    // The grid ignores this call while it is being destroyed itself.
    if (m_grid)
        m_grid->ColumnDestroyed(this);
}

TQoColumn* TQoColumn::CreateColumn(TQoGrid* grid, const QString& header, bool hidden, bool readOnly,
                                   bool rightAligned, bool enabled, int width,
                                   const QString& fieldname)
{
    auto* column = new TQoColumn(grid);
    // The constructor has already added the column to the grid, so the width and visibility
    // setters below find its logical index.
    column->SetHeader(header);
    column->Fieldname = fieldname;
    column->SetWidth(width);
    column->SetEnabled(enabled);
    column->SetHorzAlign(rightAligned ? Qt::AlignRight : Qt::AlignLeft);
    column->SetReadOnly(readOnly);
    column->SetVisible(!hidden);
    return column;
}

void TQoColumn::SetIsSelected(bool value)
{
    m_isSelected = value;
    if (m_grid)
        m_grid->SetColumnSelected(Fieldname, value);
}

void TQoColumn::SetHeader(const QString& text)
{
    m_header = text;
    if (m_grid)
        m_grid->ColumnHeaderChanged(this);
}

int TQoColumn::Width() const
{
    // The width is read from the grid's header section, and is 0 without a grid.
    return m_grid ? m_grid->ColumnWidth(this) : 0;
}

void TQoColumn::SetWidth(int width)
{
    if (m_grid)
        m_grid->SetColumnWidth(this, width);
}

bool TQoColumn::Visible() const
{
    return m_grid && m_grid->ColumnVisible(this);
}

void TQoColumn::SetVisible(bool visible)
{
    if (m_grid)
        m_grid->SetColumnVisible(this, visible);
}

int TQoColumn::Index() const
{
    return m_grid ? m_grid->ColumnDisplayIndex(this) : -1;
}

void TQoColumn::SetIndex(int index)
{
    if (m_grid)
        m_grid->MoveColumn(this, index);
}

int TQoColumn::LogicalIndex() const
{
    return m_grid ? m_grid->ColumnLogicalIndex(this) : -1;
}

void TQoColumn::DefaultDrawCell(QPainter& painter, const QRectF& bounds, int row,
                                const QVariant& value, const TCellDrawState& state)
{
    QFont font = painter.font();
    font.setBold(FontStyles & fsBold);
    font.setItalic(FontStyles & fsItalic);
    font.setUnderline(FontStyles & fsUnderline);
    font.setStrikeOut(FontStyles & fsStrikeOut);
    painter.save();
    painter.setFont(font);
    // On the highlighted current row of a grid without its own drawing the text takes the
    // highlight's text colour.
    const bool highlighted = m_grid && state.CurrentRow && m_grid->HighlightsCurrentRow();
    // On the highlighted row the text takes the palette's HighlightedText colour instead of
    // FontColor.
    painter.setPen(highlighted ? m_grid->palette().color(QPalette::HighlightedText) : FontColor);
    painter.setClipRect(bounds, Qt::IntersectClip);
    // The text is inset 3 pixels on each side and elided to fit the remaining width.
    const QRectF textRect = bounds.adjusted(3, 0, -3, 0);
    painter.drawText(textRect, int(m_horzAlign | Qt::AlignVCenter) | Qt::TextSingleLine,
                     ElidedText(value.toString(), QFontMetricsF(font), textRect.width()));
    painter.restore();
}
