#pragma once

#include <QTextStream>

#include "CommandLine.h"

// The command-line formatter: formats the SQL of the named file (standard input when none) for
// a viewport of `-width` characters of a fixed-width font (100 by default; a tab advances to the
// next multiple of four) and writes it to `out`. The output keeps the input's line-end style:
// LF when the input has no CR. Returns the process exit code as the console runner does: 1 on
// success, 0 when the file cannot be read or the width is not a positive number (with a message
// on `err`).
int RunFormatCommand(const CommandLine& cl, QTextStream& out, QTextStream& err, QIODevice& in);
