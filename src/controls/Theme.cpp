/*
 * Holds the process-wide theme state and turns it into colours. colors() builds a fixed colour set
 * for dark or light. apply() installs the Fusion style and a palette built from that set. select()
 * records the choice, applies it only when needed and then notifies every listener through
 * TThemeNotifier.
 */
#include "Theme.h"

#include "TThemeNotifier.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace Theme {

namespace {
// Dark until select or apply says otherwise; isDark reports it even before any application exists.
bool g_dark = true;
bool g_applied = false;
// The only colour in the set that can change at run time, through setSearchResultColor.
QColor g_searchResult = QColor::fromRgba(0xFFB8860B);
} // namespace

void setSearchResultColor(const QColor& color)
{
    // An invalid colour is ignored and the previous one is kept.
    if (color.isValid())
        g_searchResult = color;
}

Colors colors(bool dark)
{
    Colors c;
    c.treeBG = QColor::fromRgba(dark ? 0xFF20262F : 0xFFFFFFFF);
    c.treeText = QColor::fromRgba(dark ? 0xFFFFFFFF : 0xFF3F454B);
    c.selection = QColor::fromRgba(dark ? 0xFF14A9F5 : 0xFF3B99FD);
    c.treeBGAlt = QColor::fromRgba(dark ? 0xFF262D37 : 0xFFF3F3F3);
    c.gridHeader = QColor::fromRgba(dark ? 0xFF2B333E : 0xFFFAFBFC);
    c.gray = QColor::fromRgba(0xFFA0A0A0);
    c.searchResult = g_searchResult;
    c.changeTrack = QColor::fromRgba(0xFFFFFF00);
    return c;
}

void apply(QApplication& app, bool dark)
{
    g_dark = dark;
    g_applied = true;
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const Colors c = colors(dark);
    // Starts from a default palette, so roles not set below keep their defaults. Only the dark
    // branch sets Mid, Dark, Light and the disabled text roles.
    QPalette p;
    if (dark) {
        const QColor window = QColor::fromRgba(0xFF2B333E);
        const QColor text = c.treeText;
        p.setColor(QPalette::Window, window);
        p.setColor(QPalette::WindowText, text);
        p.setColor(QPalette::Base, c.treeBG);
        p.setColor(QPalette::AlternateBase, c.treeBGAlt);
        p.setColor(QPalette::Text, QColor::fromRgba(0xFFF8F8FF));
        p.setColor(QPalette::Button, window);
        p.setColor(QPalette::ButtonText, text);
        p.setColor(QPalette::BrightText, Qt::white);
        p.setColor(QPalette::Highlight, c.selection);
        p.setColor(QPalette::HighlightedText, Qt::white);
        p.setColor(QPalette::ToolTipBase, window);
        p.setColor(QPalette::ToolTipText, text);
        p.setColor(QPalette::PlaceholderText, QColor::fromRgba(0xFF8A939E));
        p.setColor(QPalette::Link, QColor::fromRgba(0xFF14A9F5));
        p.setColor(QPalette::Mid, QColor::fromRgba(0xFF3A434F));
        p.setColor(QPalette::Dark, QColor::fromRgba(0xFF1A1F26));
        p.setColor(QPalette::Light, QColor::fromRgba(0xFF3A434F));
        p.setColor(QPalette::Disabled, QPalette::Text, QColor::fromRgba(0xFF6B737D));
        p.setColor(QPalette::Disabled, QPalette::WindowText, QColor::fromRgba(0xFF6B737D));
        p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor::fromRgba(0xFF6B737D));
    } else {
        const QColor window = QColor::fromRgba(0xFFF3F3F3);
        p.setColor(QPalette::Window, window);
        p.setColor(QPalette::WindowText, c.treeText);
        p.setColor(QPalette::Base, c.treeBG);
        p.setColor(QPalette::AlternateBase, c.treeBGAlt);
        p.setColor(QPalette::Text, Qt::black);
        p.setColor(QPalette::Button, c.gridHeader);
        p.setColor(QPalette::ButtonText, c.treeText);
        p.setColor(QPalette::Highlight, c.selection);
        p.setColor(QPalette::HighlightedText, Qt::white);
        p.setColor(QPalette::ToolTipBase, Qt::white);
        p.setColor(QPalette::ToolTipText, c.treeText);
        p.setColor(QPalette::Link, QColor::fromRgba(0xFF14A9F5));
    }
    app.setPalette(p);
}

bool isDark()
{
    return g_dark;
}

void select(bool dark)
{
    // Applies only when a QApplication exists and the theme was never applied or differs from the
    // current one. The choice is stored and listeners are notified every time, even when nothing
    // changed.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        if (!g_applied || dark != g_dark)
            apply(*app, dark);
    g_dark = dark;
    notifyStyleChanged();
}

void notifyStyleChanged()
{
    Q_EMIT TThemeNotifier::instance().styleChanged();
}

} // namespace Theme
