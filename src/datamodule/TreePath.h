#pragma once

#include <QString>

// Tree paths: the names of a tree item and its ancestors from the DBMS kind down, joined by
// " > " (blank, greater-than sign, blank).

inline const QString& TreeSep()
{
    static const QString sep = QStringLiteral(" > ");
    return sep;
}

// Placeholders for a connection without database names and a database without schemas.
inline QString NoDbName() { return QStringLiteral("NO_DB_NAME"); }
inline QString NoSchema() { return QStringLiteral("NO_SCHEMA"); }

// The text with every single quote doubled, for placing between single quotes in SQL.
QString QuotedSqlText(const QString& text);

// The name at 0-based position `index` of a path, empty when there is no such position.
QString PathSegment(int index, const QString& path);

// The first `level` + 1 names of `id` joined by `sep`; empty when the path has fewer names or
// `level` is negative.
QString CutIdToLevel(const QString& id, int level, const QString& sep = TreeSep());

// The path as bracketed, dot-joined names for SQL text: the names at positions 0, 1, 2, 3, 5, 7
// and 8 (4 and 6 are category levels), each non-empty one as "[name]" with a "]" inside written
// twice, as cross-DBMS references read it.
QString TreeFullNameToPath(const QString& fullName);

// The name at position 3 of a path containing " > ", else the text itself; empty when that name
// is "NO_SCHEMA" (ignoring case).
QString SchemaOfPath(const QString& path);
