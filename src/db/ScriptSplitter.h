#pragma once

#include <QString>
#include <QStringList>

namespace db {

// Cuts an SQL script into commands. The delimiter (";" at first) ends a command unless it stands
// in a quoted literal ('...', "...", `...`), a comment (-- to the end of the line, /* ... */) or a
// dollar-quoted body ($$ ... $$, $tag$ ... $tag$). Two directives change the delimiter and are not
// commands themselves: "SET TERM <new> <old>" ended by the current delimiter, and a line
// "DELIMITER <new>". With `goSeparates`, a line holding only "GO" also ends a command.
class ScriptSplitter {
public:
    struct Command {
        QString text;  // without its delimiter, trimmed
        int line = 0;  // 1-based line where it starts
    };

    explicit ScriptSplitter(QString delimiter = QStringLiteral(";"), bool goSeparates = false)
        : m_delimiter(std::move(delimiter)), m_goSeparates(goSeparates)
    {
    }

    // All commands of `script`, in order; empty commands are dropped. A literal, comment or body
    // left open at the end becomes part of the last command.
    QList<Command> split(const QString& script);

    // Problems a split cannot repair: a literal, block comment or dollar body still open at the
    // end of the script (with the line it opened on). Empty when the script is well formed.
    static QString validate(const QString& script);

    const QString& delimiter() const { return m_delimiter; }

private:
    QString m_delimiter;
    bool m_goSeparates;
};

} // namespace db
