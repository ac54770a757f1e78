/*
 * Paints a vertical list of fixed-height text rows and tracks one current index. Clicks and the
 * Up/Down keys both go through SetCurrentIndex, which ignores out-of-range or unchanged indexes,
 * repaints, and emits currentChanged. Painting and hit testing both use the same kItemHeight rows,
 * laid out by ItemRect.
 */
#include "TOptionsMenu.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "controls/Theme.h"

TOptionsMenu::TOptionsMenu(const QStringList& items, QWidget* parent) : QWidget(parent), m_items(items)
{
    setObjectName(QStringLiteral("lbMenu"));
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills the whole rect itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TOptionsMenu::SetCurrentIndex(int index)
{
    // Up on the first item (index -1) and Down on the last fall out here, and the signal fires
    // only on a real change.
    if (index < 0 || index >= Count() || index == m_current)
        return;
    m_current = index;
    update();
    Q_EMIT currentChanged(index);
}

QRect TOptionsMenu::ItemRect(int index) const
{
    return QRect(0, index * kItemHeight, width(), kItemHeight);
}

QSize TOptionsMenu::sizeHint() const
{
    // The width is fixed at 150, and the height grows with the items: 5 items give 160.
    return QSize(150, kItemHeight * Count());
}

void TOptionsMenu::paintEvent(QPaintEvent*)
{
    const Theme::Colors c = Theme::colors(Theme::isDark());
    QPainter p(this);
    p.fillRect(rect(), c.treeBG);
    for (int i = 0; i < Count(); ++i) {
        const QRect r = ItemRect(i);
        QFont f = font();
        f.setBold(i == m_current);
        p.setFont(f);
        p.setPen(c.treeText);
        p.drawText(r.adjusted(kTextIndent, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_items[i]);
        if (i == m_current)
            p.fillRect(QRect(r.left(), r.top(), kBarWidth, r.height()), c.selection);
    }
}

void TOptionsMenu::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // For example, a click at y 70 gives 70 / 32 = 2, the third item; clicks below the last row
    // are ignored.
    const int index = int(event->position().y()) / kItemHeight;
    if (index >= 0 && index < Count())
        SetCurrentIndex(index);
}

void TOptionsMenu::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up)
        SetCurrentIndex(m_current - 1);
    else if (event->key() == Qt::Key_Down)
        SetCurrentIndex(m_current + 1);
    else
        QWidget::keyPressEvent(event);
}
