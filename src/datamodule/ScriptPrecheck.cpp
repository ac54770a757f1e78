#include "ScriptPrecheck.h"

#include "DriverCatalog.h"
#include "SqlCommands.h"
#include "TreePath.h"

db::ScriptReader::Options ScriptRunReaderOptions()
{
    db::ScriptReader::Options options;
    options.command = SKVOCommandExpression();
    return options;
}

db::SqlFamily SqlFamilyOfPath(const QString& path,
                              const std::function<QString(const QString& connection)>& baseDriverOfConnection)
{
    const QString dbms = PathSegment(0, path);
    if (dbms.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
        return db::SqlFamily::SQLite;
    QString driver = baseDriverOfConnection ? baseDriverOfConnection(PathSegment(1, path)) : QString();
    if (driver.isEmpty())
        driver = RDBMSNameToDriverID(dbms);
    return db::sqlFamilyOfDriverId(driver);
}

ScriptPrecheck PrecheckScript(db::ScriptSource& source, db::SqlFamily family,
                              const std::function<db::SqlFamily(const QString& path)>& familyOfPath)
{
    ScriptPrecheck result;
    db::ScriptReader reader(source, family, ScriptRunReaderOptions());
    result.problem = db::ScriptReader::findProblem(reader, [&](const QString& command) {
        if (result.items == 1)
            result.firstCommand = command;
        if (!familyOfPath || !SKVOCommandIs(command, QStringLiteral("CONNECT")))
            return;
        const QStringList tokens = CommandTokens(CommandText(command));
        if (tokens.size() > 1 && !tokens[1].trimmed().isEmpty())
            reader.setFamily(familyOfPath(tokens[1].trimmed()));
    }, &result.items);
    return result;
}

QString ScriptNotRunText(const QString& problem)
{
    return QStringLiteral("The script cannot be run: %1. Nothing was run.").arg(problem);
}

QString NulCharacterProblem(const QString& text)
{
    const qsizetype at = text.indexOf(QChar(0));
    if (at < 0)
        return {};
    return db::ScriptReader::nulCharacterText(1 + int(QStringView(text).left(at).count(QLatin1Char('\n'))));
}
