/*
 * Passes the grid header's section drawing and presses on to the grid owner's callbacks. Right
 * presses are handled here and swallowed. Other presses go to QHeaderView, whose sectionPressed
 * signal reaches SectionPressed, which reuses the modifiers and screen position saved in
 * mousePressEvent.
 */
#include "TQoGridHeader.h"

#include <QMouseEvent>
#include <QPainter>

#include "TQoGrid.h"

TQoGridHeader::TQoGridHeader(TQoGrid* grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setMinimumSectionSize(8);
    // A press on a section (not on a resize handle) is reported here by the base class.
    connect(this, &QHeaderView::sectionPressed, this, &TQoGridHeader::SectionPressed);
}

void TQoGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    TQoColumn* column = m_grid->ColumnAtLogical(logicalIndex);
    // Sections without a column, or a grid without a header drawer, get Qt's default look.
    if (!column || !m_grid->OnDrawColumnHeader) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // The painter state is saved so the owner's drawing cannot carry pen, brush or clip into the
    // next section.
    painter->save();
    painter->setFont(m_grid->font());
    m_grid->OnDrawColumnHeader(m_grid, *painter, QRectF(rect), column);
    painter->restore();
}

void TQoGridHeader::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        const QPoint pos = event->position().toPoint();
        TQoColumn* column = m_grid->ColumnAtLogical(logicalIndexAt(pos));
        if (column && m_grid->OnHeaderPress)
            m_grid->OnHeaderPress(m_grid, column, Qt::RightButton, event->modifiers(),
                                  event->globalPosition().toPoint());
        // Accepted without calling the base class, so a right press never selects, moves or
        // resizes a section.
        event->accept();
        return;
    }
    m_pressModifiers = event->modifiers();
    m_pressGlobalPos = event->globalPosition().toPoint();
    QHeaderView::mousePressEvent(event);
}

void TQoGridHeader::SectionPressed(int logicalIndex)
{
    TQoColumn* column = m_grid->ColumnAtLogical(logicalIndex);
    if (column && m_grid->OnHeaderPress)
        m_grid->OnHeaderPress(m_grid, column, Qt::LeftButton, m_pressModifiers, m_pressGlobalPos);
}
