#pragma once

#include <QFont>
#include <QRectF>
#include <QRegularExpression>
#include <QString>

#include "controls/Theme.h"
#include "datamodule/TTreeLine.h"

class QPainter;

// Paints one row of the tree view: the band of level-0 rows, the indent by level, the expand
// mark, the name with its additional text (bold for the default database) and the search marks.
//
// Geometry: a row of height R draws its marks and text in a box of height H = R - 6 centred in
// the row; every level indents by H, and the expand mark fills the first H x H square of the
// indented box. OnExpandMark() uses the same numbers, so a click hits what is drawn.
class TTreeRowPainter {
public:
    struct Style {
        Theme::Colors colors;
        QFont font;
        QString defaultDB;      // the row with this path is bold
        QRegularExpression marks; // search marks (none when invalid or empty)
    };

    static void Paint(QPainter& painter, const QRectF& bounds, const TTreeLine& line, bool current,
                      bool focused, const Style& style);

    // True when viewport x `x` lies on the expand mark zone of a row at `level` in a grid with
    // rows of `rowHeight`: E < x < E + rowHeight with E = (rowHeight - 6) * level.
    static bool OnExpandMark(int x, int level, int rowHeight);
    // The left edge of a row's text relative to the cell.
    static qreal TextLeft(int level, int rowHeight);
};
