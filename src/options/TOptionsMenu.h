#pragma once

#include <QStringList>
#include <QWidget>

// The options dialog's menu list (`lbMenu`): one 32-unit item per page, painted in the theme's
// tree colours; the selected item is bold with a 4-unit bar in the selection colour on its left.
// Clicking an item (or Up/Down) selects its page; the item's index is the page index.
class TOptionsMenu : public QWidget {
    Q_OBJECT
public:
    static constexpr int kItemHeight = 32;
    static constexpr int kTextIndent = 10;
    static constexpr int kBarWidth = 4;

    explicit TOptionsMenu(const QStringList& items, QWidget* parent = nullptr);

    int CurrentIndex() const { return m_current; }
    void SetCurrentIndex(int index);
    QRect ItemRect(int index) const;
    int Count() const { return int(m_items.size()); }

    QSize sizeHint() const override;

Q_SIGNALS:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QStringList m_items;
    int m_current = 0;
};
