#pragma once

#include <QTextStream>

#include "CommandLine.h"

// Result of the console script runner: the text to print and whether the script succeeded.
struct ScriptRunResult {
    bool success = false;
    QString text;
};

// Runs a script file against a database tree path in the console (no data module, no window).
ScriptRunResult DoRunScriptFile(const QString& scriptFile, const QString& databasePath);

// The console road of the program: when the command line asks for the runner, runs it, prints
// its result text, prints "Press Enter to continue", reads one line (end of input counts) and
// returns the process exit code (1 on success, 0 on failure).
int RunConsoleRoad(const CommandLine& cl, QTextStream& out, QTextStream& in);
