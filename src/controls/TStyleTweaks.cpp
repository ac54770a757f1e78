#include "TStyleTweaks.h"

#include <QApplication>
#include <QStyleFactory>
#include <QWidget>

TStyleTweaks::TStyleTweaks(QStyle* base) : QProxyStyle(base) {}

TStyleTweaks* TStyleTweaks::Install(QWidget* widget)
{
    // Based on a fresh instance of the application's style (a proxy takes ownership of its base,
    // so it cannot share the application's own); without one it would fall back to the desktop
    // style, which may not be the one the rest of the window is drawn with.
    auto* style = new TStyleTweaks(QStyleFactory::create(QApplication::style()->name()));
    style->setParent(widget);
    widget->setStyle(style);
    return style;
}

QSize TStyleTweaks::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                     const QWidget* widget) const
{
    if (type == CT_TabBarTab && m_tabSize.isValid())
        return m_tabSize;
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

void TStyleTweaks::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    if (element == PE_FrameStatusBarItem && m_noStatusItemFrames)
        return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}
