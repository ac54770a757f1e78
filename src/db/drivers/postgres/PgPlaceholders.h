#pragma once

#include <QString>

namespace db {

// Rewrites the layer's positional "?" parameters as PostgreSQL's "$1", "$2", ... A "?" inside a
// string literal ('...', E'...' with backslash escapes, $tag$...$tag$), a quoted identifier or a
// comment (-- to the end of the line, nested /* */) is left alone.
class PgPlaceholders {
public:
    // The rewritten text; `count` (when given) receives the number of parameters found.
    static QString translate(const QString& sql, int* count = nullptr);
};

} // namespace db
