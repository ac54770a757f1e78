#pragma once

#include <QList>
#include <QString>

namespace text {

// A region of SQL text whose characters a textual formatter must never split, join into or
// otherwise touch: comments, literals, quoted names and dollar-quoted bodies.
struct SqlProtectedRegion {
    enum class Kind {
        LineComment,  // "-- ..." or "# ..." up to the line end (the line break not included)
        BlockComment, // "/* ... */", nested ones counted
        Quoted,       // '...', "...", `...`, [...], $tag$ ... $tag$
    };
    Kind kind = Kind::Quoted;
    qsizetype start = 0;
    qsizetype end = 0; // exclusive
    bool closed = true; // false: left open, running to the end of the text
};

// The protected regions of `sql`, in text order, found in one left-to-right scan so that a
// comment marker inside a literal (and the reverse) is not taken for one. A region left open runs
// to the end of the text. Whether "#" starts a comment depends on the dialect (MySQL: always;
// elsewhere it is an operator or part of a name such as "#temp"), so every "#" outside a region
// that does not follow a name character is taken for one, up to the line end and beyond it as far as a literal opened on that line
// after the "#" goes: its text is protected whichever way it is read.
QList<SqlProtectedRegion> sqlProtectedRegions(const QString& sql);

} // namespace text
