#pragma once

#include <QString>
#include <QRegularExpression>
#include <QStringList>

#include "db/Result.h"
#include "db/SqlFamily.h"

// Script commands inside SQL text: "{$CMD <name> <parameter>}". CONNECT switches the tab's
// database, DISCONNECT closes its connection, SHELLEXEC opens a file, address or program.

// What the commands act on; the SQL tab implements it (the console runner has its own).
class ScriptCommandTarget {
public:
    virtual ~ScriptCommandTarget() = default;
    // Switches to the database at tree path `path` and connects; a failure carries the
    // connection's error text.
    virtual db::Result<> ConnectToPath(const QString& path) = 0;
    virtual void CloseConnection() = 0;
    // Opens a file, document, address or program with the operating system's shell.
    virtual void ShellOpen(const QString& target) = 0;
};

// The command pattern "{$CMD <text>}" (case-insensitive; the text runs to the last "}" on its
// line).
QString SKVOCommandPattern();
// The pattern compiled (case-insensitive).
QRegularExpression SKVOCommandExpression();

// Cuts `text` into statements at `delimiter` and makes every script command an item of its own,
// reading the text as `family` writes it (ScriptReader): delimiters and commands inside literals,
// quoted names, comments and bodies do not cut. An empty delimiter cuts at commands only; "\n"
// (ignoring case) cuts at line feeds. With ";" (or the family's own delimiter) the family's
// directives count as well: DELIMITER and SET TERM lines change the delimiter, GO and "/" lines
// end a statement, routine bodies hold their inner delimiters. Comments between statements are
// dropped, those inside a statement stay. Empty items and lone delimiters are dropped. An open
// literal runs to the end of the text, an open block comment is text.
QStringList SplitCommandText(const QString& text, const QString& delimiter,
                             db::SqlFamily family = db::SqlFamily::Standard);

// True when `text` is a script command: it starts with one (blanks aside), as the command items
// of the splitter do. A statement holding the pattern in a literal or a comment is none.
bool TextIsSKVOCommand(const QString& text);

// True when `text` is a script command whose text starts with `command` (ignoring case).
bool SKVOCommandIs(const QString& text, const QString& command);

// The command's tokens: blank-separated, double quotes group a token (a doubled quote inside is
// one quote), every character up to the space character separates.
QStringList CommandTokens(const QString& commandText);

// The command text of the command `text` is (group 1 of the pattern), trimmed.
QString CommandText(const QString& text);

// Runs one command on `target` and returns its message: "Successfully connected to "<path>"\r\n",
// "Successfully disconnected\r\n", "Successfully launched <target>\r\n", "No parameters supplied",
// "Empty command", "Unknow command: "<name>"", or the connection error of CONNECT.
QString DoRunCommand(const QString& cmdText, ScriptCommandTarget& target);
