#pragma once

// The sizes a SQL tab's results area is made of, in pixels.
struct ResultsAreaMetrics {
    int tabHeight = 0;    // the tab below its database bar: editor, splitter and results
    int tabBarHeight = 0; // the "Datasets" / "Messages" tab row
    int frameChrome = 0;  // one result frame without its rows: tool bar, header, status bar
    int rowHeight = 0;    // one grid row
};

// Rows each result set shows at least when the results area opens.
constexpr int kMinResultRows = 10;

// The height of the results area when results are shown: `kept` (the height the user or the
// settings gave it), raised so that each of `resultSets` result sets shows kMinResultRows rows,
// the raise going no further than two thirds of the tab so that the editor stays usable. A
// height the user made larger is never reduced.
int ResultsAreaHeight(int kept, int resultSets, const ResultsAreaMetrics& m);
