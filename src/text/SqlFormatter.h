#pragma once

#include <QString>

#include <functional>

namespace text {

// Width of a line of text as the editor would show it (any unit, the same as the viewport's).
using TextWidthFunction = std::function<qreal(const QString& line)>;

// Re-lays out SQL text: line breaks before and after the main clause keywords, after commas and
// logical operators, one tab of indentation per parenthesised group with clauses inside, per
// BEGIN ... END and TRY/CATCH block; short lists and groups are joined back onto one line when
// `width` says the result fits `viewportWidth`. Lines get `initialIndent` in front of their own
// indentation. Returns the lines joined by CR LF, with CR LF after the last one.
//
// The formatter is textual (it does not parse SQL) but never changes what the SQL means: the
// characters of comments, literals, quoted names ("x", `x`, [x]) and dollar-quoted bodies are
// left exactly as they are, nothing is joined into a line comment, and only whitespace between
// tokens is inserted, removed or changed. Cost is near-linear in the text length.
QString FormatSQLText(const QString& text, const QString& initialIndent,
                      const TextWidthFunction& width, qreal viewportWidth);

} // namespace text
