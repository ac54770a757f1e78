/*
 * Lays out items left to right in rows. doLayout walks the items in list order and starts a new
 * row when the next item would cross the right edge. heightForWidth uses it only to measure, and
 * setGeometry uses it to also place the items. The layout owns the QLayoutItem wrappers in m_items
 * and deletes them when it is destroyed. Every change to the list calls invalidate so that the
 * parent lays out again.
 */
#include "TFlowLayout.h"

#include <QWidget>

#include <algorithm>

TFlowLayout::TFlowLayout(QWidget* parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

TFlowLayout::~TFlowLayout()
{
    // takeAt shrinks the list on each call, so index 0 is always the next item. Deleting a
    // QWidgetItem leaves its widget alive.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void TFlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

void TFlowLayout::insertWidget(int index, QWidget* widget)
{
    // addChildWidget makes the widget a child of the layout's parent widget before its item is
    // created.
    addChildWidget(widget);
    auto* item = new QWidgetItem(widget);
    if (index < 0 || index > m_items.size())
        m_items.append(item);
    else
        m_items.insert(index, item);
    invalidate();
}

void TFlowLayout::swapItems(int a, int b)
{
    if (a == b || a < 0 || b < 0 || a >= m_items.size() || b >= m_items.size())
        return;
    m_items.swapItemsAt(a, b);
    invalidate();
}

QLayoutItem* TFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* TFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

int TFlowLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), false);
}

QSize TFlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

QSize TFlowLayout::sizeHint() const
{
    int width = 0, height = 0;
    for (const QLayoutItem* item : std::as_const(m_items)) {
        if (item->widget() && item->isEmpty())
            continue;
        // The hint is one unwrapped row. Three 40-pixel items with spacing 4 give 40 + 44 + 44 =
        // 128.
        width += item->sizeHint().width() + (width > 0 ? std::max(0, spacing()) : 0);
        height = std::max(height, item->sizeHint().height());
    }
    return {width, height};
}

void TFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

int TFlowLayout::doLayout(const QRect& rect, bool apply) const
{
    const int gap = std::max(0, spacing());
    int x = rect.x(), y = rect.y(), rowHeight = 0, bottom = rect.y();
    for (QLayoutItem* item : m_items) {
        if (item->widget() && item->isEmpty()) // a hidden widget
            continue;
        const QSize size = item->sizeHint();
        // A row only breaks after its first item. An item wider than the whole rect still gets its
        // own row and overflows it. Example: with width 100 and items 60 and 50 wide, the second
        // would end at 110, so it starts the next row.
        if (x > rect.x() && x + size.width() > rect.right() + 1) {
            x = rect.x();
            y += rowHeight;
            rowHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + gap;
        rowHeight = std::max(rowHeight, size.height());
        bottom = y + rowHeight;
    }
    // The height is measured from the rect's top, so heightForWidth's rect at y 0 yields the total
    // height.
    return bottom - rect.y();
}
