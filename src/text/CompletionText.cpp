/*
 * Text helpers for the SQL editor's completion list. From the line up to the caret they decide
 * whether a list opens, which word or name it is for and what prefix filters it; they also find
 * the statement around the caret and its FROM/JOIN aliases. caretLexContext() reuses lexSqlLine()
 * so quoting and comments agree with highlighting, completionAliases() builds on
 * completionStatementBounds() and unquotedName(), and completionFilterText() builds on
 * completionLikePattern(). The only state kept is the compiled patterns held in function-local
 * statics.
 */
#include "CompletionText.h"
#include "LikePattern.h"

#include <QRegularExpression>

#include <array>

namespace text {

namespace {

// Index just after the last character of `line` (before `end`) that is in `stops`; 0 if none.
qsizetype afterLastOf(QStringView line, qsizetype end, QStringView stops)
{
    // The scan runs backward, so the nearest stop character wins; `end` lets callers leave out the
    // character just typed.
    for (qsizetype i = end - 1; i >= 0; --i)
        if (stops.contains(line.at(i)))
            return i + 1;
    return 0;
}

const QRegularExpression& boundaryPattern()
{
    // A statement keyword, or an empty line (two line ends in a row, whatever their kind).
    static const QRegularExpression re(
        QStringLiteral("(?:\\bSELECT\\b)|(?:\\bUPDATE\\b)|(?:\\bDELETE\\b)|(?:\\bINSERT\\b)|"
                       "(?:\\bCREATE\\b)|(?:\\bALTER\\b)|(?:\\bDROP\\b)|(?:\\bTRUNCATE\\b)|"
                       "(?:(?:\\r\\n?|\\n)[ \\t]*(?:\\r\\n?|\\n))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

} // namespace

CaretLexContext caretLexContext(QStringView lineBeforeCaret, LexState lineIn, const SqlLexRules& rules)
{
    // A fresh rule set takes only the string and comment markers from `rules`; its other fields
    // keep their defaults, and multiLine is set.
    SqlLexRules r;
    r.stringConst = rules.stringConst;
    r.blockCommentStart = rules.blockCommentStart;
    r.blockCommentEnd = rules.blockCommentEnd;
    r.lineCommentStart = rules.lineCommentStart;
    r.multiLine = true;
    const LexLine lexed = lexSqlLine(lineBeforeCaret, lineIn, r);
    qsizetype trimmed = lineBeforeCaret.size();
    // Trailing blanks, tabs and control characters (codes below 33) are dropped, so spans are
    // measured against the end of the visible text, not against the caret.
    while (trimmed > 0 && lineBeforeCaret.at(trimmed - 1).unicode() < 33)
        --trimmed;
    // A construct left open runs to one past the trimmed text; a closed one ends within it.
    for (auto it = lexed.spans.crbegin(); it != lexed.spans.crend(); ++it) {
        if (it->start + it->length < trimmed + 1)
            continue;
        // The last span that reaches past the trimmed text decides; spans of other kinds are
        // passed over.
        if (it->kind == SpanKind::String)
            return CaretLexContext::String;
        if (it->kind == SpanKind::Comment)
            return CaretLexContext::Comment;
    }
    return CaretLexContext::Code;
}

QString wordBeforeTypedSpace(QStringView lineBeforeCaret)
{
    // The typed space is left out of both the scan and the word. Example: "SELECT a FROM " gives
    // end 13 and start 9, so the word is "FROM".
    const qsizetype end = lineBeforeCaret.isEmpty() ? 0 : lineBeforeCaret.size() - 1;
    const qsizetype start = afterLastOf(lineBeforeCaret, end, u" \t");
    return lineBeforeCaret.mid(start, end - start).toString();
}

bool isCompletionTrigger(QStringView word)
{
    static const std::array<QStringView, 22> kWords = {
        u"SELECT", u"FROM", u"JOIN",  u"ON",     u"WHERE", u"AND",    u"OR",       u"=",
        u"<",      u">",    u"<>",    u">=",     u"<=",    u",",      u"UPDATE",   u"SET",
        u"TABLE",  u"INTO", u"BY",    u"HAVING", u"TRUNCATE", u"DISTINCT"};
    // Covers a list item just typed, such as "a," or "t.id,".
    if (word.endsWith(QLatin1Char(',')))
        return true;
    for (const QStringView w : kWords)
        if (word.compare(w, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString wordBeforeTypedDot(QStringView lineBeforeCaret)
{
    const qsizetype end = lineBeforeCaret.isEmpty() ? 0 : lineBeforeCaret.size() - 1;
    if (end > 0) {
        // A quoted name ends right before the dot: it runs back to its opening quote.
        const QChar close = lineBeforeCaret.at(end - 1);
        // For brackets only "[" ends the scan, so a "]]" inside the name needs no skipping.
        const QChar open = close == QLatin1Char(']') ? QLatin1Char('[') : close;
        if (close == QLatin1Char('"') || close == QLatin1Char('`') || close == QLatin1Char(']')) {
            // Back to the opening quote; a doubled quote inside the name is part of it.
            for (qsizetype i = end - 2; i >= 0; --i) {
                if (lineBeforeCaret.at(i) != open)
                    continue;
                // Example: in x "a""b". the quotes at 4 and 5 are stepped over together and the
                // scan ends at the quote at 2, giving "a""b".
                if (open == close && i > 0 && lineBeforeCaret.at(i - 1) == open) {
                    --i;
                    continue;
                }
                return lineBeforeCaret.mid(i, end - i).toString();
            }
        }
    }
    // When there is no quoted name, or its opening quote is missing, the plain word rule applies.
    const qsizetype start = afterLastOf(lineBeforeCaret, end, u" \t.(");
    return lineBeforeCaret.mid(start, end - start).toString();
}

QString unquotedName(QStringView name)
{
    if (name.size() >= 2) {
        const QChar open = name.front();
        const QChar close = name.back();
        if ((open == QLatin1Char('"') && close == QLatin1Char('"')) ||
            (open == QLatin1Char('`') && close == QLatin1Char('`')) ||
            (open == QLatin1Char('[') && close == QLatin1Char(']'))) {
            QString inner = name.mid(1, name.size() - 2).toString();
            // Example: [a]]b] gives a]b.
            inner.replace(QString(2, close), QString(close));
            return inner;
        }
    }
    return name.toString();
}

CompletionPrefix completionPrefix(QStringView lineBeforeCaret)
{
    if (lineBeforeCaret.endsWith(QLatin1Char('.')))
        return {true, {}};
    // Example: "WHERE c.na" gives prefix "na".
    const qsizetype start = afterLastOf(lineBeforeCaret, lineBeforeCaret.size(), u" \t.,");
    return {false, lineBeforeCaret.mid(start).toString()};
}

TextSpan completionStatementBounds(QStringView text, int caret)
{
    // A caret outside the text is moved to the nearer end.
    caret = std::clamp(caret, 0, int(text.size()));
    int start = 0;
    // Only the start of the last boundary before the caret is kept.
    for (auto it = boundaryPattern().globalMatch(text.left(caret)); it.hasNext();)
        start = int(it.next().capturedStart());
    int end = int(text.size());
    // The search starts one character early so that a boundary split by the caret is still found.
    // With the caret between the two line breaks of an empty line, the left part holds only the
    // first break, and the statement ends at it.
    const int from = std::max(0, caret - 1);
    const QRegularExpressionMatch m = boundaryPattern().match(text.mid(from));
    if (m.hasMatch())
        end = from + int(m.capturedStart());
    return {start, std::max(start, end)};
}

QList<CompletionAlias> completionAliases(QStringView text, int caret)
{
    static const QRegularExpression as(QStringLiteral("\\s+AS\\s+"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::UseUnicodePropertiesOption);
    // A table: names joined by dots, each a word or a quoted name (a doubled quote inside a quoted
    // name stands for one); then its alias.
    static const QString sqlName =
        QStringLiteral("(?:\\w+|\"(?:[^\"]|\"\")+\"|`(?:[^`]|``)+`|\\[(?:[^\\]]|\\]\\])+\\])");
    static const QRegularExpression alias(
        QStringLiteral("(?:(?:\\bFROM\\b)|(?:\\bJOIN\\b))\\s+(%1(?:\\s*\\.\\s*%1)*)\\s+(\\w+)").arg(sqlName),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression name(sqlName, QRegularExpression::UseUnicodePropertiesOption);
    const TextSpan span = completionStatementBounds(text, caret);
    QString statement = text.mid(span.start, span.end - span.start).toString();
    // " AS " collapses to one blank, so "FROM t AS a" matches the same pattern as "FROM t a".
    statement.replace(as, QStringLiteral(" "));
    QList<CompletionAlias> out;
    for (auto it = alias.globalMatch(statement); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QStringList names;
        // Splits the captured table into its names; the dots and blanks between them are not
        // matched. Example: "sales"."Order Details" od gives table Order Details, schema sales and
        // alias od.
        for (auto n = name.globalMatch(m.captured(1)); n.hasNext();)
            names << unquotedName(n.next().capturedView());
        if (names.isEmpty())
            continue;
        out.append({names.last(), m.captured(2), names.size() > 1 ? names.at(names.size() - 2) : QString()});
    }
    return out;
}

QString completionLikePattern(const QString& prefix, bool fromStart)
{
    // Example: prefix ord gives ord% from the start and %%ord% otherwise.
    return (fromStart ? QString() : QStringLiteral("%%")) + likeEscaped(prefix) + QLatin1Char('%');
}

QString completionFilterText(const QString& prefix, bool fromStart, bool skipAddInfo)
{
    if (prefix.isEmpty())
        return {};
    QString pattern = completionLikePattern(prefix, fromStart);
    // Doubling apostrophes keeps the pattern inside the quoted SQL literal built below.
    pattern.replace(QLatin1Char('\''), QStringLiteral("''"));
    // The two-argument arg() fills both places in one pass, so a %1 typed in the prefix stays as
    // text. Example: prefix o'b from the start, without skipAddInfo, gives Name LIKE 'o''b%'
    // ESCAPE '\'.
    return QStringLiteral("%1 LIKE '%2' ESCAPE '\\'")
        .arg(skipAddInfo ? QStringLiteral("NameOnly") : QStringLiteral("Name"), pattern);
}

} // namespace text
