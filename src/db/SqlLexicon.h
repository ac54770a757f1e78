#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>

#include "SqlFamily.h"
#include "text/SqlProtectedRegions.h"

namespace db {

// What a family's scripts look like to the script reader: which characters quote, which texts
// comment, which lines are client directives, and which statements carry a body whose inner
// delimiters do not end them. One entry per family, see sqlLexicon(); the reader has no other
// knowledge of the families.
struct SqlLexicon {
    // Client directives: lines (or statements) the family's command-line client acts on itself.
    enum Directive : unsigned {
        DelimiterLines = 1, // "DELIMITER <text>" sets the delimiter
        SetTerm = 2,        // the statement "SET TERM <new> [<old>]" sets the delimiter
        GoLines = 4,        // a line "GO" ends the statement (batch)
        SlashLines = 8,     // a line "/" ends the statement (block)
        BackslashLines = 16, // a line starting with "\" between statements is a client command
    };

    // A statement with a body: while its body is open, the delimiter does not end it.
    struct BodyRule {
        enum class Start {
            As,    // the body starts at AS outside parentheses; it is open until the END that
                   // closes its first BEGIN (BEGIN and CASE open, END closes)
            Begin, // the same, starting at the first BEGIN
            Head,  // the statement is a block: only a directive line ends it
        };
        // Matched against the statement's first words, upper case, joined by single blanks.
        QRegularExpression head;
        // The words a matching statement can start with (the rest are not looked at).
        QStringList firstWords;
        Start start = Start::Begin;
    };

    SqlFamily family = SqlFamily::Standard;
    QString delimiter = QStringLiteral(";"); // a statement's end at the start of a script
    // Characters that open a literal or quoted name closed by the same character, which doubled
    // inside stands for itself.
    QString quotes = QStringLiteral("'\"");
    bool bracketNames = false;        // [name], "]]" inside for "]"
    // A backslash escapes the next character in the literals quoted by these characters, at the
    // start of a session; a session setting may turn that off and on (SET sql_mode for MySQL,
    // standard_conforming_strings for PostgreSQL), see ScriptReader::setBackslashEscapes().
    bool backslashEscapes = false;
    QString backslashQuotes;          // empty: backslashes never escape (but in E'...')
    bool escapeStrings = false;       // E'...' literals with backslash escapes
    bool qQuotes = false;             // q'{...}' literals: the character after the quote pairs
    bool dollarQuotes = false;        // $$...$$ and $tag$...$tag$ bodies
    bool hashComments = false;        // # to the end of the line
    bool dashCommentNeedsBlank = false; // "--" comments only before a blank or control character
    bool nestedComments = false;      // /* /* */ */ is one comment
    bool executableComments = false;  // /*! ... */ and /*M! ... */ are code, not comments
    bool parenthesesProtect = false;  // the delimiter inside parentheses does not end a statement
    bool copyData = false;            // COPY ... FROM STDIN is followed by data lines up to "\."
    // A CR alone ends a line as a line feed does (a line comment ends there, a directive line
    // may follow), as the family's client and server read it.
    bool crEndsLine = false;
    unsigned directives = 0;
    // Client commands (BackslashLines) that change nothing the server receives, passed over;
    // every other client command is reported, not run.
    QStringList harmlessClientCommands;
    QList<BodyRule> bodies;
};

const SqlLexicon& sqlLexicon(SqlFamily family);

// How the SQL formatter reads the family's literals, names and comments. The standard family
// (also the one of unknown kinds) gets the formatter's default, which protects what any family
// would take for a literal or comment.
text::SqlRegionRules sqlRegionRules(SqlFamily family);

} // namespace db
