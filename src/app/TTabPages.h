#pragma once

#include <QFont>
#include <QStackedWidget>

class TTabItem;

// The tab control ("TC") without a tab row of its own: one page per SQL tab, in creation order.
// With no page it shows how to start; it accepts dropped files like the strip.
class TTabPages : public QStackedWidget {
    Q_OBJECT
public:
    explicit TTabPages(QWidget* parent = nullptr);

    TTabItem* AddPage(int tag);
    TTabItem* Page(int index) const;
    TTabItem* PageByTag(int tag) const;
    TTabItem* ActivePage() const;
    int ActiveTag() const;

    static QString NoTabsHint();
    // The font of the hint shown without pages (the tree's font).
    void SetHintFont(const QFont& font);

Q_SIGNALS:
    void filesDropped(const QStringList& files);

protected:
    // Files dragged over a page's contents (the editor included) are the window's to open.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QFont m_hintFont;
};
