#pragma once

#include <QColor>
#include <QPen>
#include <QString>

#include <optional>

// One extra pattern rule of an editor's highlighting: the text its pattern matches gets its own
// colour and style and, when a frame pen is given, a frame around it.
struct TSpecialHL {
    // Font styles of TextStyle (combinable; 0 is regular).
    enum FontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

    QString RegEx; // matched ignoring case, dot matching line breaks
    QColor TextColor;
    int TextStyle = 0;
    std::optional<QPen> RectBrush;
};
