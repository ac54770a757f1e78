#pragma once

#include <QString>

#include <functional>

#include "db/ScriptReader.h"

// How the console runner and a tab's Script mode read a script: the family's delimiter and
// directives, "{$CMD ...}" commands as items, problems reported.
db::ScriptReader::Options ScriptRunReaderOptions();

// The family of the database at tree path `path` (DBMS > connection > database):
// `baseDriverOfConnection` gives the base driver of the path's connection; without one, the DBMS
// display name decides.
db::SqlFamily SqlFamilyOfPath(const QString& path,
                              const std::function<QString(const QString& connection)>& baseDriverOfConnection);

// What a run learns from reading the whole script once without running anything.
struct ScriptPrecheck {
    QString problem; // the first thing that keeps the script from running, with its line
    int items = 0;   // statements and commands
    QString firstCommand; // the first item's text when it is a command
};

// Reads `source` as a run would, starting with `family`; a CONNECT command switches the family
// to its path's (`familyOfPath`).
ScriptPrecheck PrecheckScript(db::ScriptSource& source, db::SqlFamily family,
                              const std::function<db::SqlFamily(const QString& path)>& familyOfPath);

// The text shown for a script that cannot run: the problem, and that nothing was run.
QString ScriptNotRunText(const QString& problem);

// The NUL-character problem of `text` (with its line), empty when it has none.
QString NulCharacterProblem(const QString& text);
