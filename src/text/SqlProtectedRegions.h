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
};

// The protected regions of `sql`, in text order, found in one left-to-right scan so that a
// comment marker inside a literal (and the reverse) is not taken for one. A region left open runs
// to the end of the text. "#" starts a comment where it cannot be part of a name: not after a
// name character, and first on its line, after ";" or followed by a blank or the line end
// ("#temp" tables stay names).
QList<SqlProtectedRegion> sqlProtectedRegions(const QString& sql);

} // namespace text
