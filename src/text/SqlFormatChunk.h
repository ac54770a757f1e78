#pragma once

#include <QString>

#include "SqlFormatter.h"

// The formatter's work on one piece of text, for SqlFormatStream: the piece is whole statements,
// cut outside any literal, comment and parenthesised group and not before a line that the passes
// would join to the one before, so that formatting the pieces one after the other gives the text
// that formatting them together would.
namespace text::detail {

// What one piece hands to the next.
struct ChunkState {
    int level = 0;         // indentation level reached (below 0: the initial indent shortened)
    bool previous = false; // the last line may be followed by an empty line between statements
    int previousTabs = 0;  // ... and its tab characters
};

// Formats `text` and appends the result to `out`; `last`: nothing follows it.
void formatChunk(const QString& text, bool last, const SqlFormatOptions& options, ChunkState& state, QString& out);

} // namespace text::detail
