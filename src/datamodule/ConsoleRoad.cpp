/*
 * Runs the command line's script on its database, prints the result, waits for Enter, returns the
 * exit code.
 */
#include "ConsoleRoad.h"

int RunConsoleRoad(const CommandLine& cl, QTextStream& out, QTextStream& in)
{
    const ScriptRunResult r = DoRunScriptFile(cl.scriptFile(), cl.databasePath(), out, cl.scriptEncoding);
    out << r.text << Qt::endl;
    out << "Press Enter to continue" << Qt::endl;
    in.readLine();
    return r.success ? 1 : 0;
}
