#pragma once

#include <QString>

namespace text {

struct TabIndentResult {
    QString text;   // the replacement of the selected text
    int added = 0;  // Tab characters added
};

// Indents a selected text that holds line breaks ("\n"): a Tab in front of it and one after every
// line break except a line break that ends the text. The first line is thus indented where the
// selection starts, not at its line start.
TabIndentResult indentSelectedText(const QString& selected);

} // namespace text
