#include "ConsoleRoad.h"

ScriptRunResult DoRunScriptFile(const QString& scriptFile, const QString& databasePath)
{
    Q_UNUSED(scriptFile);
    Q_UNUSED(databasePath);
    return {false, QStringLiteral("The script file runner is not available in this build")};
}
