#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

#include "Result.h"
#include "ScriptSource.h"
#include "SqlLexicon.h"

namespace db {

// Cuts a script into statements as the command-line client of its family does, reading the
// source as it goes: one lexer for every family, driven by the family's SqlLexicon.
//
// A statement ends at the delimiter (";" at first) outside literals, quoted names, comments and
// bodies, and at the family's directive lines (GO, "/"). Directives that set the delimiter
// (DELIMITER, SET TERM) are acted on and not returned. Comments between statements are dropped;
// a statement's text runs from its first character of code to its end (the delimiter, the
// directive line, the command or the end of the script, none of them included), so the comments
// inside it reach the server, which gets the text as the family's client sends it. Inline
// commands (a pattern such as "{$CMD ...}") become items of their own, also in the middle of a
// statement, which is then cut in two. Lines and offsets are those of the whole text (1-based
// lines; a line ends at a line feed, or at a CR that no line feed follows).
//
// A cross-DBMS table reference ("@@@" and bracketed names joined by dots, "]]" standing for a "]"
// of a name) is one token in every family: a delimiter or quote inside its brackets belongs to
// the name and neither ends the statement nor opens anything.
//
// After a PostgreSQL "COPY ... FROM STDIN" statement the lines up to "\." are its data, read
// with readData() (or skipped by the next call of next()), unless noDataFollows() says that the
// server refused the statement. Bytes of the source that are not UTF-8 reach the statements as
// escapes (text::EscapingUtf8Decoder), so that a driver can send them unchanged.
class ScriptReader {
public:
    struct Options {
        // The delimiter at the start and after every change of family; unset: the family's
        // own (empty for families that end statements by directive lines only). Empty: none.
        // "\n" cuts at every line feed.
        std::optional<QString> delimiter;
        // Directive lines and statements, routine bodies and COPY data are recognised.
        bool directives = true;
        // Inline commands: a match starting at "{" (an invalid pattern: none).
        QRegularExpression command;
        // A NUL character, or a literal, name, comment or body still open at the end, is a
        // problem item. Otherwise a NUL is text, an open literal, name or body runs to the end
        // of the text and an open block comment is text.
        bool strict = true;
    };

    struct Item {
        enum class Kind {
            Statement,
            Command, // an inline command, its whole matched text
            ClientCommand, // a command of the family's own client (psql's "\connect ..."): its line
            Problem, // the script cannot be read on from here (text: what is wrong)
        };
        Kind kind = Kind::Statement;
        QString text;
        int line = 0;     // 1-based line where the item starts
        qint64 offset = 0; // character offset in the whole text
        bool copyData = false; // data lines follow the statement
    };

    enum class Data { Chunk, End };

    ScriptReader(ScriptSource& source, SqlFamily family, Options options);

    // The next item; false at the end of the script (also after a problem item).
    bool next(Item& item);
    // The next item without taking it (next() returns it); null at the end of the script.
    const Item* peek();

    // The next piece of a COPY statement's data, whole lines with their line ends (at most about
    // a megabyte), without the closing "\.". End when the data is over (or none follows); a
    // failure says why the data cannot be read.
    Result<Data> readData(QString& chunk);
    // The COPY statement just read takes no data (the server refused it before asking for any, as
    // psql sees it): the lines after it are read as statements, not skipped as its data.
    void noDataFollows();

    // The family from the next item on; another family starts with its own delimiter.
    void setFamily(SqlFamily family);
    SqlFamily family() const { return m_lex->family; }
    // Whether a backslash escapes in ordinary literals, as the session says now (MySQL's sql_mode,
    // PostgreSQL's standard_conforming_strings); families without such a setting ignore it.
    void setBackslashEscapes(bool on) { m_backslash = on; }
    const QString& delimiter() const { return m_delimiter; }

    // `text` with each comment replaced by one blank, read as `family` writes it (executable
    // comments are code). A construct left open stays as it is.
    static QString withoutComments(const QString& text, SqlFamily family);

    // The problem text of a NUL character at `line`.
    static QString nulCharacterText(int line);

    // Reads a whole script: a failure carries its first problem, success means it can be read
    // to its end. Commands are passed to `onCommand`, which may switch the family. Runs nothing.
    static Result<> findProblem(ScriptReader& reader,
                                const std::function<void(const QString& command)>& onCommand = {});

private:
    struct Statement;
    enum class Scan { Code, Comment, Open };

    // Whether index i of the buffer holds a character, reading on as needed.
    bool has(qsizetype i) { return i < m_buf.size() || fill(i); }
    bool fill(qsizetype i);
    void compact();
    int lineOf(qsizetype i);
    qsizetype lineEnd(qsizetype i);
    qsizetype afterLineEnd(qsizetype end); // the index after the line end at `end`

    // What starts at i: code (a token), a comment, or a construct open at the end; `end`
    // receives the index after it, `open` what stayed open.
    Scan scan(qsizetype i, qsizetype& end, const char** open);
    qsizetype quotedEnd(qsizetype i, QChar close, bool backslash);
    qsizetype dollarTagLength(qsizetype i);
    qsizetype tableReferenceEnd(qsizetype i);
    qsizetype blockCommentEnd(qsizetype i);

    bool directiveLine(Statement& st, Item& item, bool& yielded);
    bool delimiterAt(qsizetype i) { return m_buf[i] == m_delimiter[0] && delimiterTail(i); }
    bool delimiterTail(qsizetype i);
    bool protectedDelimiter(const Statement& st) const;
    void addWord(Statement& st, const QString& word);
    bool finish(Statement& st, Item& item, qsizetype end);
    bool problem(Item& item, const QString& text);
    Result<> skipToDataStart();

    void useLexicon(SqlFamily family);

    ScriptSource& m_source;
    const SqlLexicon* m_lex = nullptr;
    std::array<bool, 128> m_quoteChar{}; // the lexicon's quote characters
    Options m_options;
    QString m_delimiter;
    bool m_backslash = true;

    QString m_buf;
    qint64 m_bufStart = 0; // offset of m_buf[0] in the whole text
    qsizetype m_pos = 0;
    bool m_eof = false;
    bool m_ended = false;
    bool m_lineBlank = true; // only blanks since the last line feed before m_pos
    qsizetype m_lineIdx = 0;  // lines are counted up to this index
    int m_line = 1;           // the line of m_lineIdx

    std::optional<Item> m_peeked;  // read by peek(), returned by the next next()
    std::optional<Item> m_pending; // a command found inside a statement, returned after it
    bool m_inData = false;
    bool m_dataStarted = false;
};

} // namespace db
