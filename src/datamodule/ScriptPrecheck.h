#pragma once

#include <QString>

#include <functional>

#include "db/Result.h"
#include "db/ScriptReader.h"

class QIODevice;

// How the console runner and a tab's Script mode read a script: the family's delimiter and
// directives, "{$CMD ...}" commands as items, problems reported.
db::ScriptReader::Options ScriptRunReaderOptions();

// The family of the database at tree path `path` (DBMS > connection > database):
// `baseDriverOfConnection` gives the base driver of the path's connection; without one, the DBMS
// display name decides.
db::SqlFamily SqlFamilyOfPath(const QString& path,
                              const std::function<QString(const QString& connection)>& baseDriverOfConnection);

// Fails at the first NUL character of a script, the error naming its line. A NUL is never SQL:
// the file is binary, or UTF-16 text without a byte-order mark, and nothing of it is to run. The
// device is read from its start to its end, as a stream.
db::Result<> CheckNoNulCharacter(QIODevice& device);
db::Result<> CheckNoNulCharacter(const QString& text);

// The text shown for a script that cannot run: the problem, and that nothing was run.
QString ScriptNotRunText(const QString& problem);
