#pragma once

#include <QRegularExpression>
#include <QString>

namespace text {

// The pattern of a search text: a regular expression as given; plain text with its
// metacharacters escaped (a CR LF as "\r\n") and, for whole words, enclosed in "\b". Whole word
// has no effect on a regular expression.
QString PreparePattern(const QString& AStr, bool ARegEx, bool AWholeWord);

// Builds the expression every search of the program uses (tree filter, editor find, grid search,
// match marks). Plain text is escaped and, for whole words, wrapped in "\b"; a regular expression
// is used as given (whole-word is then ignored). Options: multi-line and dot-matches-line-break,
// case-insensitive unless `caseSensitive`. Every Unicode line end counts as a line break.
// The result may be invalid (a pattern that does not compile); callers treat that as "no match".
QRegularExpression searchExpression(const QString& search, bool caseSensitive, bool isRegex,
                                    bool wholeWord);

// Compiles a user's regular expression with explicit options; every Unicode line end counts as a
// line break for "^", "$" and ".".
QRegularExpression compileRegex(const QString& pattern,
                                QRegularExpression::PatternOptions options);

// True when `re` is valid and finds at least one match (an empty match counts) in `subject`.
bool hasMatch(const QRegularExpression& re, const QString& subject);

// The matcher behind the SQL function DoFindRegEx: true when `subject` contains a match of the
// expression built from `search` as searchExpression() does.
bool findRegEx(const QString& search, const QString& subject, bool caseSensitive, bool isRegex,
               bool wholeWord);

} // namespace text
