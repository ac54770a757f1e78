#pragma once

#include <QProxyStyle>
#include <QSize>

// The application's style with a few measures of its own for one widget: a fixed size for every
// tab of a tab bar, no frames around the items of a status bar. Unlike a style sheet it leaves
// the widget's palette alone, so the widget follows every theme switch like the rest.
class TStyleTweaks : public QProxyStyle {
    Q_OBJECT
public:
    explicit TStyleTweaks(QStyle* base = nullptr);

    // Every tab of a tab bar is this big (an invalid size: as the application's style says).
    void SetTabSize(const QSize& size) { m_tabSize = size; }
    // A status bar draws no frame around its items.
    void SetNoStatusItemFrames(bool on) { m_noStatusItemFrames = on; }

    // Gives `widget` a tweaked style owned by it and returns the style.
    static TStyleTweaks* Install(QWidget* widget);

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;

private:
    QSize m_tabSize;
    bool m_noStatusItemFrames = false;
};
