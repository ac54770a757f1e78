#pragma once

#include <QTextStream>

#include "CommandLine.h"

// Result of the console script runner: the text to print and whether the script succeeded
// (every statement and every CONNECT did, and the run reached the end of the script).
struct ScriptRunResult {
    bool success = false;
    QString text;
};

// Runs a script file against a database tree path (DBMS > connection > database) without the
// data module or any window: its own connection manager on the settings directory's definition
// files, its own connection and script engine. Engine output lines are written to `out`, then a
// closing line with the number of statements run and failed. Only the script command CONNECT is
// understood. The file is read as a stream: once to find a NUL character (then nothing runs), once
// to run it, statement by statement. `encoding` names the file's encoding when it has no
// byte-order mark (empty: the locale's); bytes that are not UTF-8 in a UTF-8 script reach the
// server unchanged, as with the database's own client. Each statement's output is on `out` (flushed)
// before the next one starts, so that one that does not finish can be seen. A lost connection
// ends the run. The settings' connection and command time-outs apply.
ScriptRunResult DoRunScriptFile(const QString& scriptFile, const QString& databasePath, QTextStream& out,
                                const QString& encoding = {});

// The console road of the program: runs the runner, prints its result text, prints "Press Enter
// to continue", reads one line (end of input counts) and returns the process exit code (1 on
// success, 0 on failure).
int RunConsoleRoad(const CommandLine& cl, QTextStream& out, QTextStream& in);
