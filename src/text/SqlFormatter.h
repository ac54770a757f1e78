#pragma once

#include <QString>

#include <functional>

#include "SqlProtectedRegions.h"

namespace text {

// Width of a line of text as the editor would show it (any unit, the same as the viewport's).
using TextWidthFunction = std::function<qreal(const QString& line)>;

struct SqlFormatOptions {
    QString initialIndent;         // in front of every line's own indentation
    TextWidthFunction width;       // measures a line
    qreal viewportWidth = 0;       // lines are joined while they fit this width
    SqlRegionRules rules;          // how the dialect writes literals, names and comments
    QString lineBreak = QStringLiteral("\r\n"); // between the lines the formatter makes
};

// Re-lays out SQL text: line breaks before and after the main clause keywords, after commas and
// logical operators, one tab of indentation per parenthesised group with clauses inside, per
// BEGIN ... END and TRY/CATCH block; short lists and groups are joined back onto one line when
// `width` says the result fits `viewportWidth`. Lines get `initialIndent` in front of their own
// indentation. Returns the lines joined by CR LF, with CR LF after the last one.
//
// The formatter is textual (it does not parse SQL) but never changes what the SQL means: the
// characters of comments, literals, quoted names ("x", `x`, [x]) and dollar-quoted bodies are
// left exactly as they are, as read by `rules`, nothing is joined into a line comment, and only
// whitespace between tokens is inserted, removed or changed. The data lines of a COPY ... FROM
// STDIN (up to "\.") are left byte for byte. A BEGIN that starts a transaction is a statement,
// not a block. Indentation and the nesting of groups handled are bounded, and the text is
// formatted statement group by statement group, so cost is linear in the text length.
QString FormatSQLText(const QString& text, const QString& initialIndent, const TextWidthFunction& width,
                      qreal viewportWidth, const SqlRegionRules& rules = {});
QString FormatSQLText(const QString& text, const SqlFormatOptions& options);

} // namespace text
