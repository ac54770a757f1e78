/*
 * A page stack with no tab row of its own: AddPage makes one tagged TTabItem per tab, and pages
 * are found by index or by scanning for the tag. With no pages, paintEvent draws the
 * getting-started hint. Local files dropped on the stack or on any widget inside a page come out
 * as filesDropped, using TTabStrip::DroppedFiles to pick the files.
 */
#include "TTabPages.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QPainter>

#include "TTabItem.h"
#include "TTabStrip.h"
#include "controls/Theme.h"

TTabPages::TTabPages(QWidget* parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("TC"));
    setAcceptDrops(true);
    // Filtering the whole application lets drags aimed at child widgets, such as the editor, be
    // caught here before those widgets act on them.
    qApp->installEventFilter(this);
}

bool TTabPages::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only descendants are taken over; drags over the stack itself go to dragEnterEvent and
    // dropEvent.
    if (!widget || widget == this || !isAncestorOf(widget))
        return false;
    auto* drop = static_cast<QDropEvent*>(event);
    const QStringList files = TTabStrip::DroppedFiles(drop->mimeData());
    // Drags that carry no local files are left to the widget under the pointer.
    if (files.isEmpty())
        return false;
    drop->acceptProposedAction();
    if (type == QEvent::Drop)
        Q_EMIT filesDropped(files);
    // Returning true consumes enter, move and drop, so the child never handles a drag that carries
    // files.
    return true;
}

QString TTabPages::NoTabsHint()
{
    return QStringLiteral(
        "Right-click the database tree and use the \"Connection\" menu to add new connection\r\n\r\n"
        "Click \"New Query\" button (Ctrl + N) to create new SQL code\r\n\r\n"
        "Click \"Open File\" menu item (Ctrl + O) to open existing SQL file\r\n\r\n"
        "Drag and drop one or several *.SQL files to open them");
}

void TTabPages::SetHintFont(const QFont& font)
{
    m_hintFont = font;
    update();
}

TTabItem* TTabPages::AddPage(int tag)
{
    auto* page = new TTabItem(tag, this);
    page->setObjectName(QStringLiteral("TabItem%1").arg(tag));
    addWidget(page);
    update();
    return page;
}

TTabItem* TTabPages::Page(int index) const
{
    // Out of range, widget() returns null, so this returns null too.
    return static_cast<TTabItem*>(widget(index));
}

TTabItem* TTabPages::PageByTag(int tag) const
{
    for (int i = 0; i < count(); ++i)
        if (Page(i)->Tag() == tag)
            return Page(i);
    return nullptr;
}

TTabItem* TTabPages::ActivePage() const
{
    return static_cast<TTabItem*>(currentWidget());
}

int TTabPages::ActiveTag() const
{
    const TTabItem* page = ActivePage();
    return page ? page->Tag() : 0;
}

void TTabPages::paintEvent(QPaintEvent* event)
{
    QStackedWidget::paintEvent(event);
    if (count() > 0)
        return;
    QPainter p(this);
    p.setFont(m_hintFont);
    p.setPen(Theme::colors(Theme::isDark()).treeText);
    QString text = NoTabsHint();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    p.drawText(rect(), Qt::AlignCenter, text);
}

void TTabPages::dragEnterEvent(QDragEnterEvent* event)
{
    if (!TTabStrip::DroppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TTabPages::dropEvent(QDropEvent* event)
{
    const QStringList files = TTabStrip::DroppedFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    Q_EMIT filesDropped(files);
}
