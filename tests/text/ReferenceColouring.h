#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "text/SqlLexer.h"
#include "text/WordList.h"

// A plain implementation of the editor's line colouring that rescans the whole text above every
// line: that text is cleaned of one-line strings and comments with two regular expressions and
// scanned together with the line. Tests compare the incremental lexer with it.
namespace reference {

// The rule set as the editor's options hold it (patterns, not a compiled lexer).
struct Rules {
    QString wordDelims;
    QString stringConst;
    QString multiLineCommentStart;
    QString mlCommOnSingleLineRegEx;
    QString mlStrConstOnSingleLineRegEx;
    const text::WordList* keyWords = nullptr;
    const text::WordList* functions = nullptr;
    QStringList specialPatterns;
};

// The attribute of one character: 0 none, then the colours below; special rule k is kSpecial + k.
enum Attr : int { kNone = 0, kString = 1, kComment = 2, kKeyWord = 3, kFunction = 4, kSpecial = 10 };

class Document {
public:
    Document(QStringList lines, Rules rules);

    // Attributes of the characters of line `i`. With `cleanAbove` false the text above the line
    // is used without removing its one-line strings and comments.
    QList<int> lineColours(int i, bool cleanAbove = true) const;

    const QStringList& lines() const { return m_lines; }
    // Line `i` with its one-line strings and comments removed, as the text above later lines has.
    QString cleanLine(int i) const
    {
        return m_clean.mid(m_cleanStart.at(i), (i + 1 < m_cleanStart.size() ? m_cleanStart.at(i + 1) : m_clean.size()) - m_cleanStart.at(i) - 2);
    }

private:
    QStringList m_lines;
    Rules m_rules;
    // The text above each line, raw and cleaned, as one string with line starts (CR LF joins).
    QString m_raw, m_clean;
    QList<qsizetype> m_rawStart, m_cleanStart;
    // The three constructs in their order of precedence: start marker, pattern, colour.
    struct Token {
        QString marker;
        QRegularExpression re;
        int attr;
    };
    QList<Token> m_tokens;
    QList<QRegularExpression> m_specials;
};

// The rule set of the SQL editor with the given lists.
Rules sqlRules(const text::WordList* keyWords, const text::WordList* functions);

// The same rule set compiled for the lexer.
text::SqlLexRules lexRules(const Rules& rules);

// Attributes of every line as the lexer colours them, line after line.
QList<QList<int>> lexerColours(const QStringList& lines, const text::SqlLexRules& rules);

// Attributes of one line from lexer spans (later spans win, clipped to the line).
QList<int> spansToAttrs(const QList<text::LexSpan>& spans, qsizetype lineLength);

// One line of attributes as text for failure messages: the line, then a code per character.
QString describe(const QString& line, const QList<int>& attrs);

} // namespace reference
