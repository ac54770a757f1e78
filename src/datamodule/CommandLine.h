#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What the command line asks for.
struct CommandLine {
    bool console = false;      // first argument equals "-scriptfile" ignoring case
    bool runScript = false;    // ... and exactly "-scriptfile": run the console script runner
    bool showSplash = true;    // false whenever the console flag is set
    QString startupFile;       // an existing file named by the first argument
    // The console runner's argument list: arguments 0 to the last, trimmed, then six empty
    // entries (so entries 2 and 3 always exist).
    QStringList consoleArgs;
    // "-format [FILE] [-width N] [-dialect D]": print FILE (standard input without one)
    // formatted as SQL.
    bool formatSql = false;
    QString formatFile;
    QString formatWidth; // as given; empty: the default

    // "-encoding NAME" after the database path: the script file's encoding when it has no
    // byte-order mark (empty: the locale's, UTF-8 on Linux).
    QString scriptEncoding;
    // "-dialect pg|mysql|sqlite|fb|mssql|ora" of "-format": how the SQL writes literals and
    // comments (empty: the standard family).
    QString formatDialect;

    QString scriptFile() const { return consoleArgs.value(2); }
    QString databasePath() const { return consoleArgs.value(3); }
};

// Removes leading and trailing blanks and control characters (codes up to 32).
QString TrimControl(const QString& text);

// Evaluates the process arguments (argument 0 is the program). `isFile` tells whether a path
// names an existing file.
CommandLine ParseCommandLine(const QStringList& args,
                             const std::function<bool(const QString&)>& isFile);
