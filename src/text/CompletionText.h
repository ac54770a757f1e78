#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include "SqlLexer.h"

namespace text {

// Text rules of the editor's code completion: where the list is triggered, what it is filtered by,
// and which aliases the statement around the caret declares. Positions are UTF-16 offsets.

// Where the caret stands for the lexer of the editor's highlighting.
enum class CaretLexContext { Code, String, Comment };

// The construct the end of `lineBeforeCaret` (the caret's line up to the caret) lies in, given the
// state the line above leaves (`lineIn`). A construct closed before the caret does not count, so an
// apostrophe in an earlier comment or a closed literal leave the caret in code.
CaretLexContext caretLexContext(QStringView lineBeforeCaret, LexState lineIn, const SqlLexRules& rules);

// The word a typed space ends: `lineBeforeCaret` ends with that space; the word runs from the
// previous blank or tab of the line (or the line start) up to it.
QString wordBeforeTypedSpace(QStringView lineBeforeCaret);

// True for the words after which the table list opens (compared ignoring case) and for a word
// ending with a comma.
bool isCompletionTrigger(QStringView word);

// The word a typed full stop ends: from after the last blank, tab, full stop or opening
// parenthesis before the dot up to the dot; a quoted name ("...", `...`, [...]) before the dot is
// taken whole, blanks and dots inside it included. `lineBeforeCaret` ends with the dot.
QString wordBeforeTypedDot(QStringView lineBeforeCaret);

// A name as written in SQL without its quotes: "a b", `a b` and [a b] give a b (doubled closing
// quotes inside become one); any other text is returned as it is.
QString unquotedName(QStringView name);

// The filter prefix at the caret. `clear` when the line up to the caret ends with a full stop (all
// rows shown); otherwise the text after the last blank, tab, full stop or comma.
struct CompletionPrefix {
    bool clear = false;
    QString prefix;
};
CompletionPrefix completionPrefix(QStringView lineBeforeCaret);

// The statement around the caret: [start, end). It starts at the last statement keyword (SELECT,
// UPDATE, DELETE, INSERT, CREATE, ALTER, DROP, TRUNCATE) or empty line before the caret, and ends
// at the first such boundary found from the character before the caret on (the end of the text
// when there is none, so a last statement lends the aliases written after the caret).
struct TextSpan {
    int start = 0;
    int end = 0;
    bool operator==(const TextSpan&) const = default;
};
TextSpan completionStatementBounds(QStringView text, int caret);

// A "FROM|JOIN table alias" pair of a statement ("table AS alias" reads the same). The table may
// be qualified and quoted ("public.customers", "sales"."Order Details", [dbo].[t]): `table` is its
// last name and `schema` the name before it (empty when unqualified), both without quotes.
struct CompletionAlias {
    QString table;
    QString alias;
    QString schema;
    bool operator==(const CompletionAlias&) const = default;
};
QList<CompletionAlias> completionAliases(QStringView text, int caret);

// The LIKE pattern (escape character "\") that keeps the names beginning with `prefix`, or
// containing it when not `fromStart`; "%", "_" and "\" of the prefix match literally.
QString completionLikePattern(const QString& prefix, bool fromStart);

// The filter expression of the completion list for `prefix`: "<column> LIKE '<lead><prefix>%'
// ESCAPE '\'" with "%" and "_" of the prefix escaped, column NameOnly or Name, lead "%%" unless
// matching from the start; apostrophes of the prefix are doubled. Empty for an empty prefix.
QString completionFilterText(const QString& prefix, bool fromStart, bool skipAddInfo);

} // namespace text
