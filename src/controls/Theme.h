#pragma once

#include <QColor>

class QApplication;

// The two themes of the program: the Fusion style with a dark or light palette and style sheet.
namespace Theme {

// Colours shared by every custom-painted control (ARGB).
struct Colors {
    QColor treeBG;        // tree background, options menu background
    QColor treeText;      // tree text and marks, tab close button, font preview
    QColor selection;     // tab underline, options menu bar
    QColor treeBGAlt;     // band behind level-0 tree rows
    QColor gridHeader;    // grid headers, tab close-button background
    QColor gray;          // NULL cells, cell frames, separator lines
    QColor searchResult;  // search hits
    QColor changeTrack;   // changed-line marks
};

// The colours of a theme. The search-hit colour is the one last given to setSearchResultColor()
// (the SQL editor's found-text colour), 0xFFB8860B before that.
Colors colors(bool dark);
void setSearchResultColor(const QColor& color);

// Applies the palette and style sheet of the theme to the whole application.
void apply(QApplication& app, bool dark);
bool isDark();

// Switches the running program to the theme: applies it when it is not the applied one, then
// tells every subscriber of TThemeNotifier (ApplyNewStyle).
void select(bool dark);
// Tells every subscriber that the style changed without a theme switch (a new SQL font).
void notifyStyleChanged();

} // namespace Theme
