#pragma once

#include <QIODevice>
#include <QTextStream>

#include <optional>

#include "CommandLine.h"
#include "db/SqlFamily.h"

// The family named by "-dialect": pg, mysql, sqlite, fb, mssql, ora (ignoring case; the long
// names postgresql, mariadb, firebird, sqlserver and oracle too); empty for the standard family.
// Unset for any other name.
std::optional<db::SqlFamily> FormatDialectFamily(const QString& name);

// The command-line formatter: formats the SQL of the named file (standard input when none) for
// a viewport of `-width` characters of a fixed-width font (100 by default; a tab advances to the
// next multiple of four), reading literals and comments as `-dialect` writes them, and writes it
// to `out` as it goes, so that a file of any size costs little more memory than its longest
// statement. The file's encoding comes from its byte-order mark, otherwise it is UTF-8; bytes
// that are not UTF-8 are written back unchanged, and the output is UTF-8. The line breaks the
// formatter makes follow the input's first line break (LF, or CR LF after a CR). Returns the
// process exit code as the console runner does: 1 on success, 0 when the file cannot be read or
// an option is not valid (with a message on `err`).
int RunFormatCommand(const CommandLine& cl, QIODevice& out, QTextStream& err, QIODevice& in);
