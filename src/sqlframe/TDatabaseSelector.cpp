/*
 * A combo box of database paths that only the mouse can change: key presses and wheel events are
 * ignored, and a right click opens a menu whose one action copies the current text. The activated
 * signal fires on each pick, including a pick of the current item, and is re-emitted as picked
 * with that item's text.
 */
#include "TDatabaseSelector.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>

TDatabaseSelector::TDatabaseSelector(QWidget* parent) : QComboBox(parent)
{
    setObjectName(QStringLiteral("ceDatabase"));
    setEditable(false);
    setMaxVisibleItems(30);
    setFocusPolicy(Qt::NoFocus);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_menu = new QMenu(this);
    m_copyPath = m_menu->addAction(QStringLiteral("Copy Database Path"));
    m_copyPath->setToolTip(QStringLiteral("Copy the database path to use it in scripts"));
    m_menu->setToolTipsVisible(true);
    connect(m_copyPath, &QAction::triggered, this, &TDatabaseSelector::CopyDatabasePath);
    connect(this, &QComboBox::activated, this, [this](int index) { Q_EMIT picked(itemText(index)); });
}

void TDatabaseSelector::CopyDatabasePath()
{
    QApplication::clipboard()->setText(currentText());
}

void TDatabaseSelector::keyPressEvent(QKeyEvent* event)
{
    // Ignored events go on to the parent widget, so typing here never changes the selection.
    event->ignore();
}

void TDatabaseSelector::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

void TDatabaseSelector::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu opens at the pointer and does not block; the copy runs through the action's
    // triggered connection.
    m_menu->popup(event->globalPos());
}
