#pragma once

#include <QStringList>
#include <QWidget>

class QMimeData;
class TFlowLayout;
class TfraSQLTab;

// The flow strip above the tab pages ("floTabs"): the window's fixed buttons first, then the tab
// headers, wrapping onto further rows when they do not fit. It reorders headers dragged over
// others and accepts dropped files.
class TTabStrip : public QWidget {
    Q_OBJECT
public:
    explicit TTabStrip(QWidget* parent = nullptr);

    // A fixed button at the start of the strip, followed by `spaceAfter` units of space.
    void AddFixedWidget(QWidget* widget, int spaceAfter = 0);
    void AddHeader(TfraSQLTab* header);
    // Takes the header out of the strip (the caller frees it).
    void RemoveHeader(TfraSQLTab* header);
    // The headers in strip order.
    QList<TfraSQLTab*> Headers() const;
    // Position of a widget among the strip's items, -1 when absent.
    int ChildIndex(const QWidget* widget) const;
    // The strip item under a global position (a fixed button, a header or null).
    QWidget* ChildAt(const QPoint& globalPos) const;

    // Height: 32 without items, else the bottom of the last item.
    void ResizeTabsLayout();

    // The local files a drop carries (empty when it carries none).
    static QStringList DroppedFiles(const QMimeData* mime);

Q_SIGNALS:
    void filesDropped(const QStringList& files);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // A dragged header trades places with the header under the pointer.
    void HeaderDragStarted(TfraSQLTab* header);
    void HeaderDragMoved(TfraSQLTab* header, const QPoint& globalPos);

    TFlowLayout* m_layout;
};
