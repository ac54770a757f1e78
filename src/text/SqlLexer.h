#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringView>

namespace text {

class WordList;

// What a line leaves open for the line below it.
enum class LexState : quint8 { Normal = 0, String = 1, BlockComment = 2 };

enum class SpanKind : quint8 { String, Comment, KeyWord, Function, Special };

// A coloured range of a line. Ranges may reach one character past the line's trimmed text (the
// blank that ends the last word); consumers clip them to the line.
struct LexSpan {
    int start = 0;
    int length = 0;
    SpanKind kind = SpanKind::String;
    int rule = -1; // index into SqlLexRules::specials for SpanKind::Special
    bool operator==(const LexSpan&) const = default;
};

struct LexLine {
    QList<LexSpan> spans; // in the order they apply: where spans overlap the later one wins
    LexState state = LexState::Normal;
};

// The rule set of the line colouring. The word lists are not owned and must outlive the rules.
struct SqlLexRules {
    QString wordDelims;
    QString stringConst;        // opens and closes a string literal
    QString blockCommentStart;  // opens a block comment
    QString blockCommentEnd;    // closes it
    QString lineCommentStart = QStringLiteral("--");
    // Strings and comments are coloured only when this is set (the rule set names patterns for
    // both constructs); otherwise only words and special rules are.
    bool multiLine = false;
    const WordList* keyWords = nullptr;
    const WordList* functions = nullptr;
    // Extra pattern rules in list order; see specialRuleExpression().
    QList<QRegularExpression> specials;
};

// Colours one line from its text and the state left by the line above.
//
// The working copy L of the line is the text without trailing characters of code below 33, plus
// one blank. Scanning L from the left, the earliest of the string, block-comment and line-comment
// start markers opens its construct (a tie goes to that order); a string runs to the next string
// marker, a block comment to the end marker, a line comment to the next line break inside the
// line or the end of L; a construct that does not close runs to the end of L and leaves its state
// open. Coloured characters are blanked in L. Then every word between two characters of
// `wordDelims` is looked up, in the keywords first and then in the functions. Last, each special
// rule in order colours its matches in L that touch the line's text and blanks them, so neither a
// later rule nor a later match claims them again.
LexLine lexSqlLine(QStringView line, LexState in, const SqlLexRules& rules);

// The state lexSqlLine() leaves, without computing any colour.
LexState lexSqlLineState(QStringView line, LexState in, const SqlLexRules& rules);

// Compiles a special rule's pattern: case-insensitive, dot matching line breaks.
QRegularExpression specialRuleExpression(const QString& pattern);

// Whether `statement` is a PostgreSQL COPY ... FROM STDIN, whose data lines (up to "\.") follow it.
bool isCopyFromStdin(QStringView statement);

} // namespace text
