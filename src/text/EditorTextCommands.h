#pragma once

#include <QList>
#include <QString>

#include "TextRange.h"
#include "base/Result.h"

namespace text {

// Text-to-text work of the SQL editor's commands; the editor only applies the results as undo
// steps.

// Toggles "-- " line comments: when some non-blank line does not start with "-- " after its
// leading blanks, every line gets one (after one marker is taken off the lines that had one);
// otherwise one marker ("--" and one blank after it) is taken off every line.
QString ToggleComment(const QString& target);

// Every apostrophe doubled, one apostrophe added at each end.
QString QuoteText(const QString& s);
// The reverse of QuoteText for a text that starts and ends with an apostrophe; any other text is
// returned unchanged.
QString DeQuoteText(const QString& s);

// Each line trimmed at its end, one blank appended, quoted, followed by "#13#10 +"; the lines
// joined by CR LF, with CR LF after the last.
QString SQLToCode(const QString& s);

// "Ln: %d    Col: %d    Pos: %d" with 1-based figures, and with a selection (its text with CR LF
// line breaks) "    Sel: %d | %d": its length and line count.
QString MemoCurrPosText(int line, int column, qsizetype position, const QString& selection);
// "Length: %d    Lines: %d": the length counts two characters per line break, one after the last
// line too.
QString MemoTotalText(qsizetype charsWithoutBreaks, int lineCount);

// The replacement text of the find panel: in regular-expression mode "\t", "\r" and "\n" become
// TAB, CR and LF.
QString ReplacementText(const QString& replace, bool isRegex);

// One replacement of Replace All: `length` characters at `start` become `text`.
struct TextEdit {
    qsizetype start = 0;
    qsizetype length = 0;
    QString text;
    bool operator==(const TextEdit&) const = default;
};

// The replacements ReplaceAllText() makes, in text order (see there); an invalid pattern fails
// with "Invalid regular expression: " and the engine's reason.
base::Result<QList<TextEdit>> ReplaceAllEdits(const QString& text, const QString& search,
                                              const QString& replace, bool caseSensitive,
                                              bool isRegex, bool wholeWord);

// `text` with every match of the search replaced (group references in `replace` expanded);
// matching is case-insensitive unless `caseSensitive`, "." matches line breaks, "^" and "$" only
// at the ends. Fails as ReplaceAllEdits() for an invalid pattern.
base::Result<QString> ReplaceAllText(const QString& text, const QString& search,
                                     const QString& replace, bool caseSensitive, bool isRegex,
                                     bool wholeWord);

// The match find-next selects from `caret` on: the first starting at or after it (from the text
// start when wrapping and none is left). -1 when there is none.
int NextMatchIndex(const QList<TextRange>& matches, qsizetype caret, bool wrapAround);
// The match find-previous selects: the last starting before `caret` (from the end when wrapping
// and none is left). -1 when there is none.
int PrevMatchIndex(const QList<TextRange>& matches, qsizetype caret, bool wrapAround);

// The changed line to go to from `caretLine`: walking the list in its stored order, the first one
// after the caret line (next) or, from the end, the first one before it (previous); -1 if none.
int NextChangedLine(const QList<int>& changed, int caretLine);
int PrevChangedLine(const QList<int>& changed, int caretLine);

} // namespace text
