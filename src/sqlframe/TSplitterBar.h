#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

// A thin bar between two stacked parts of a SQL tab that the user drags to change the height of
// one of them: the part below it (the results area under the editor) or the part above it (a
// result frame above the next). The owner applies the height (OnResize) and may paint a mark on
// the bar (OnPaint). A disabled bar does not react.
class TSplitterBar : public QWidget {
    Q_OBJECT
public:
    enum TResizes { rsBelow, rsAbove };

    TSplitterBar(TResizes resizes, QWidget* parent = nullptr);

    void SetTarget(QWidget* target) { m_target = target; }
    QWidget* Target() const { return m_target; }
    TResizes Resizes() const { return m_resizes; }

    QSize sizeHint() const override;

    std::function<void(int height)> OnResize;
    std::function<void(QPainter& painter)> OnPaint;
    // A press and release without a drag, at `pos` (the bar's coordinates).
    std::function<void(const QPoint& pos)> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TResizes m_resizes;
    QPointer<QWidget> m_target;
    bool m_dragging = false;
    bool m_moved = false;
    int m_pressY = 0;
    int m_pressHeight = 0;
};
