#pragma once

#include <QColor>
#include <QWidget>

class QSplitterHandle;

// The small grip in the middle of the tree splitter ("loHide"): a 5 x 20 strip drawn as one
// vertical line; clicking it hides or shows the tree.
class TSplitterGrip : public QWidget {
    Q_OBJECT
public:
    explicit TSplitterGrip(QSplitterHandle* handle);

    void SetLineColor(const QColor& color);

Q_SIGNALS:
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Center();

    QColor m_color;
};
