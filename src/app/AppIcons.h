#pragma once

#include <QColor>
#include <QIcon>

class QWidget;

// The main window's images, drawn as strokes in one colour. The light and dark sets differ only
// in that colour (the theme's text colour), like two image lists of the same drawings.
namespace AppIcons {

enum Kind {
    None = 0, // buttons without a theme image
    MainMenu,
    OpenFile,
    NewQuery,
    Info,
    Close,
};

QIcon icon(Kind kind, const QColor& color);
// The image in the current theme's colour.
QIcon themed(Kind kind);

// Gives a button a themed image; UpdateImages() recolours it after a theme change.
void setButtonImage(QWidget* button, Kind kind);
// Recolours the themed images of every button below `parent` (UpdateImages).
void updateImages(QWidget* parent);

} // namespace AppIcons
