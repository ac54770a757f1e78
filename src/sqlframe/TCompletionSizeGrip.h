#pragma once

#include <QPoint>
#include <QSize>
#include <QWidget>

// The grip at the right end of the completion list's status strip: three diagonal strokes; a drag
// with the left button grows or shrinks `target` by the pointer's movement since the press.
class TCompletionSizeGrip : public QWidget {
    Q_OBJECT
public:
    TCompletionSizeGrip(QWidget* target, QWidget* parent);

Q_SIGNALS:
    // The user resized the target.
    void Resized(const QSize& size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QWidget* m_target;
    QPoint m_pressGlobal;
    QSize m_pressSize;
    bool m_pressed = false;
};
