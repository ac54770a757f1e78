/*
 * Lays out the window's fixed buttons and then the tab headers in a TFlowLayout that wraps onto
 * more rows, keeping the widget's fixed height at what the layout needs for the current width.
 * Headers report a drag's start and moves by signal, and the strip swaps the dragged header with
 * the header under the pointer, so layout order is strip order. Dropped local files are passed on
 * as filesDropped.
 */
#include "TTabStrip.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QSpacerItem>
#include <QUrl>

#include "controls/TFlowLayout.h"
#include "TfraSQLTab.h"

TTabStrip::TTabStrip(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("floTabs"));
    m_layout = new TFlowLayout(this);
    setAcceptDrops(true);
    setFixedHeight(32);
}

void TTabStrip::AddFixedWidget(QWidget* widget, int spaceAfter)
{
    m_layout->addWidget(widget);
    if (spaceAfter > 0)
        m_layout->addItem(new QSpacerItem(spaceAfter, 32, QSizePolicy::Fixed, QSizePolicy::Fixed));
}

void TTabStrip::AddHeader(TfraSQLTab* header)
{
    m_layout->addWidget(header);
    connect(header, &TfraSQLTab::dragStarted, this, &TTabStrip::HeaderDragStarted);
    connect(header, &TfraSQLTab::dragMoved, this, &TTabStrip::HeaderDragMoved);
    header->show();
    ResizeTabsLayout();
}

void TTabStrip::RemoveHeader(TfraSQLTab* header)
{
    m_layout->removeWidget(header);
    // Cuts every connection from the header to this strip, which covers the two drag connections
    // made in AddHeader.
    header->disconnect(this);
    header->hide();
    ResizeTabsLayout();
}

QList<TfraSQLTab*> TTabStrip::Headers() const
{
    QList<TfraSQLTab*> result;
    // Fixed buttons and spacers fail the cast (a spacer's widget() is null), so only headers are
    // listed.
    for (int i = 0; i < m_layout->count(); ++i)
        if (auto* h = qobject_cast<TfraSQLTab*>(m_layout->itemAt(i)->widget()))
            result << h;
    return result;
}

int TTabStrip::ChildIndex(const QWidget* widget) const
{
    for (int i = 0; i < m_layout->count(); ++i)
        if (m_layout->itemAt(i)->widget() == widget)
            return i;
    return -1;
}

QWidget* TTabStrip::ChildAt(const QPoint& globalPos) const
{
    const QPoint pos = mapFromGlobal(globalPos);
    for (int i = 0; i < m_layout->count(); ++i) {
        QWidget* w = m_layout->itemAt(i)->widget();
        if (w && w->isVisible() && w->geometry().contains(pos))
            return w;
    }
    return nullptr;
}

void TTabStrip::ResizeTabsLayout()
{
    m_layout->activate();
    // activate() first, so heightForWidth counts the current items; an empty strip keeps 32, and
    // the max keeps the fixed height from reaching 0.
    const int h = m_layout->count() == 0 ? 32 : m_layout->heightForWidth(width());
    setFixedHeight(std::max(h, 1));
}

void TTabStrip::HeaderDragStarted(TfraSQLTab* header)
{
    // The index marks the drag as live: the header's mouse moves only ask for a swap while it is 0
    // or more.
    header->FDragObjectIndex = ChildIndex(header);
}

void TTabStrip::HeaderDragMoved(TfraSQLTab* header, const QPoint& globalPos)
{
    // Only headers trade places; the fixed buttons keep the start of the strip.
    auto* target = qobject_cast<TfraSQLTab*>(ChildAt(globalPos));
    if (!target || target == header)
        return;
    const int from = ChildIndex(header), to = ChildIndex(target);
    setUpdatesEnabled(false);
    m_layout->swapItems(from, to);
    m_layout->activate();
    setUpdatesEnabled(true);
    // The dragged header now holds the target's old index; e.g. with the header at 3 and the
    // target at 5, after the swap FDragObjectIndex is 5.
    header->FDragObjectIndex = to;
    ResizeTabsLayout();
}

void TTabStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ResizeTabsLayout();
}

QStringList TTabStrip::DroppedFiles(const QMimeData* mime)
{
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            files << url.toLocalFile();
    return files;
}

void TTabStrip::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TTabStrip::dropEvent(QDropEvent* event)
{
    const QStringList files = DroppedFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    Q_EMIT filesDropped(files);
}
