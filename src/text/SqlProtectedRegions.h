#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace text {

// How a dialect writes the regions a textual formatter must not touch. The defaults take the
// union of the dialects, so that text of an unknown dialect is protected whichever way it is
// read: '...', "...", `...`, [...] and $tag$ ... $tag$ are quoted, block comments nest, and "#"
// starts a comment unless it follows a name character.
struct SqlRegionRules {
    enum class Hash {
        Never,         // "#" is code (an operator, or part of a name)
        Always,        // "#" starts a comment to the line end (MySQL)
        AfterNonName,  // "#" not after a name character: a comment, or code whose literal opened on
                       // that line is protected too (see sqlProtectedRegions)
    };
    bool backticks = true;         // `name`
    bool brackets = true;          // [name]
    bool dollarQuotes = true;      // $$ ... $$, $tag$ ... $tag$
    bool nestedComments = true;    // /* /* */ */ is one comment
    bool backslashEscapes = false; // a backslash escapes the next character in '...' and "..."
    bool escapeStrings = false;    // E'...' with backslash escapes
    bool qQuotes = false;          // q'[...]' with a pair of delimiters of the user's choice
    bool dashNeedsBlank = false;   // "--" starts a comment only before a blank or control character
    bool copyData = true;          // COPY ... FROM STDIN is followed by data lines up to "\."
    Hash hash = Hash::AfterNonName;
};

// A region of SQL text whose characters a textual formatter must never split, join into or
// otherwise touch: comments, literals, quoted names and dollar-quoted bodies.
struct SqlProtectedRegion {
    enum class Kind {
        LineComment,  // "-- ..." or "# ..." up to the line end (the line break not included)
        BlockComment, // "/* ... */", nested ones counted where the dialect nests them
        Quoted,       // '...', "...", `...`, [...], $tag$ ... $tag$
    };
    Kind kind = Kind::Quoted;
    qsizetype start = 0;
    qsizetype end = 0; // exclusive
    bool closed = true; // false: left open, running to the end of the text
};

// The protected regions of `sql`, in text order, found in one left-to-right scan so that a
// comment marker inside a literal (and the reverse) is not taken for one. A region left open runs
// to the end of the text. With the default rules every "#" outside a region that does not follow
// a name character is taken for a comment, up to the line end and beyond it as far as a literal
// opened on that line after the "#" goes: its text is protected whichever way it is read.
QList<SqlProtectedRegion> sqlProtectedRegions(const QString& sql, const SqlRegionRules& rules = {});

// The region starting at index `i` of `sql`, if one does. A line comment ends at the line end, or
// at the end of `sql` (a text read in pieces may go on after it).
bool sqlRegionAt(QStringView sql, qsizetype i, const SqlRegionRules& rules, SqlProtectedRegion& out);

} // namespace text
