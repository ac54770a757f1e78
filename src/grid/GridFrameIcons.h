#pragma once

#include <QColor>
#include <QIcon>

// The result frame's tool-bar images, drawn as simple strokes in one colour (the theme's text
// colour), so they suit both themes.
namespace GridFrameIcons {

enum Kind {
    Search,
    Selection,
    GoTo,
    GridView,
    EditTable,
    ImportExport,
    Navigator,
    FindNext,
    FindPrev,
    CaseSensitive,
    WholeWord,
    RegEx,
    WrapAround,
    NextCol,
    PrevCol,
    Tabular,
    FlowCells,
    Record,
    NewRecord,
    DeleteRecord,
    Refresh,
    Undo,
    Save,
    First,
    Prior,
    Next,
    Last,
    Close,
};

QIcon Icon(Kind kind, const QColor& color);

} // namespace GridFrameIcons
