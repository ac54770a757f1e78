#pragma once

#include <QLayout>
#include <QList>

// A left-to-right layout that wraps its items onto further rows when the width runs out (the tab
// strip, the result frame's tool bar). Items keep their size hints, so none is squeezed or laid
// over another; rows are as high as their tallest item; items of a row are `spacing()` apart
// (none by default) and top-aligned.
class TFlowLayout : public QLayout {
public:
    explicit TFlowLayout(QWidget* parent = nullptr);
    ~TFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    // Inserts a widget at layout position `index` (appended when out of range).
    void insertWidget(int index, QWidget* widget);
    // Swaps the items at two positions.
    void swapItems(int a, int b);
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // The bottom of the last item when laid out in `width` (0 without items).
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int doLayout(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
};
