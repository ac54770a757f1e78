/*
 * Pure string functions behind the SQL editor's commands: comment toggling, quoting, status-bar
 * texts, Replace All, and stepping between matches or changed lines. ToggleComment splits its
 * input with linesWithEnds so that the line ends survive the round trip. ReplaceAllText builds its
 * result from the edit list of ReplaceAllEdits, which compiles the pattern through PreparePattern
 * and compileRegex and expands group references with expandGroups. The navigation functions only
 * pick an index or a line from lists their callers have already built.
 */
#include "EditorTextCommands.h"

#include <QRegularExpression>
#include <QStringList>

#include <limits>

#include "RegexSearch.h"
#include "TextLines.h"

namespace text {

namespace {

// The lines of `s` with their line ends (the last piece has none); a final line end gives an
// empty last piece.
QStringList linesWithEnds(const QString& s)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'\n') {
            // Each piece keeps its LF and any CR before it, so joining the pieces gives back `s`
            // exactly; for example, "a\r\nb" gives "a\r\n" and "b".
            lines.append(s.mid(start, i + 1 - start));
            start = i + 1;
        }
    }
    lines.append(s.mid(start));
    return lines;
}

// Counts the blanks before the first other character and stops at CR or LF, so a blank line's
// break is never counted as indentation; the result is where a comment marker is looked for.
qsizetype leadingBlanks(const QString& line)
{
    qsizetype i = 0;
    while (i < line.size() && line[i] != u'\n' && line[i] != u'\r' && line[i].isSpace())
        ++i;
    return i;
}

// True for an empty piece and for a piece of only blanks plus its line end, since CR and LF count
// as space.
bool isBlankLine(const QString& line)
{
    for (QChar c : line) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

} // namespace

QString ToggleComment(const QString& target)
{
    QStringList lines = linesWithEnds(target);
    // `add` becomes true as soon as one non-blank line lacks "-- " after its indentation; blank
    // lines never decide.
    bool add = false;
    for (const QString& line : lines) {
        if (!isBlankLine(line) && !QStringView(line).mid(leadingBlanks(line)).startsWith(u"-- "))
            add = true;
    }
    // Markers come off in both directions: when adding, lines that already had one lose it first,
    // so "-- a\nb" becomes "-- a\n-- b" rather than "-- -- a".
    for (QString& line : lines) {
        const qsizetype at = leadingBlanks(line);
        // A marker is "--" plus one blank that is not a line end, so "--x" and a bare "--" at a
        // line end stay; only one blank goes, so "--  a" becomes " a".
        if (QStringView(line).mid(at).startsWith(u"--") && at + 2 < line.size() &&
            line[at + 2].isSpace() && line[at + 2] != u'\n' && line[at + 2] != u'\r')
            line.remove(at, 3);
    }
    QString out;
    out.reserve(target.size() + lines.size() * 3);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The empty piece after a final line end gets no marker, so a selection ending in a line
        // break does not reach into the next line; blank lines in between are marked when adding.
        const bool finalEmpty = i == lines.size() - 1 && i > 0 && lines[i].isEmpty();
        if (add && !finalEmpty)
            out += QStringLiteral("-- ");
        out += lines[i];
    }
    return out;
}

// Standard SQL string quoting: it's becomes 'it''s'.
QString QuoteText(const QString& s)
{
    QString doubled = s;
    doubled.replace(u'\'', QStringLiteral("''"));
    return u'\'' + doubled + u'\'';
}

QString DeQuoteText(const QString& s)
{
    // A lone apostrophe has size 1 and comes back as is; "''" gives the empty text.
    if (s.size() < 2 || !s.startsWith(u'\'') || !s.endsWith(u'\''))
        return s;
    QString inner = s.mid(1, s.size() - 2);
    // Each pair of apostrophes inside becomes one; an unpaired one is left as it is.
    inner.replace(QStringLiteral("''"), QStringLiteral("'"));
    return inner;
}

QString SQLToCode(const QString& s)
{
    QString out;
    for (const QString& line : splitTextLines(s)) {
        qsizetype end = line.size();
        // Trailing blanks are dropped before the single blank is appended, and QuoteText doubles
        // inner apostrophes, so "select x  " becomes 'select x '#13#10 + followed by CR LF.
        while (end > 0 && line[end - 1].isSpace())
            --end;
        out += QuoteText(line.left(end) + u' ') + QStringLiteral("#13#10 +\r\n");
    }
    return out;
}

QString MemoCurrPosText(int line, int column, qsizetype position, const QString& selection)
{
    QString text = QStringLiteral("Ln: %1    Col: %2    Pos: %3").arg(line).arg(column).arg(position);
    if (!selection.isEmpty()) {
        // A selection without LF is one line; each LF starts another line except a final CR LF, so
        // "a\r\nb" counts 2 and "a\r\n" counts 1.
        const qsizetype feeds = selection.count(u'\n');
        const qsizetype lines =
            feeds == 0 ? 1 : feeds + (selection.endsWith(QStringLiteral("\r\n")) ? 0 : 1);
        text += QStringLiteral("    Sel: %1 | %2").arg(selection.size()).arg(lines);
    }
    return text;
}

QString MemoTotalText(qsizetype charsWithoutBreaks, int lineCount)
{
    // Two characters are added per line for CR LF, widened before multiplying, so 10 characters on
    // 3 lines give "Length: 16    Lines: 3".
    return QStringLiteral("Length: %1    Lines: %2")
        .arg(charsWithoutBreaks + 2 * qsizetype(lineCount))
        .arg(lineCount);
}

QString ReplacementText(const QString& replace, bool isRegex)
{
    if (!isRegex)
        return replace;
    QString out = replace;
    // Only these three escapes become characters; other backslash sequences such as "\1" stay for
    // expandGroups.
    out.replace(QStringLiteral("\\t"), QStringLiteral("\t"));
    out.replace(QStringLiteral("\\r"), QStringLiteral("\r"));
    out.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return out;
}

namespace {

// The replacement of one match: "\0" ... "\99" are its groups (as QString::replace() takes them).
QString expandGroups(const QString& after, const QRegularExpressionMatch& m)
{
    QString out;
    for (qsizetype i = 0; i < after.size(); ++i) {
        // Two digits are taken only when that two-digit group exists, so with groups 0..3, "\12"
        // is group 1 followed by a literal "2".
        if (after[i] == u'\\' && i + 1 < after.size() && after[i + 1].isDigit()) {
            int group = after[i + 1].digitValue();
            qsizetype used = 2;
            if (i + 2 < after.size() && after[i + 2].isDigit() &&
                group * 10 + after[i + 2].digitValue() <= m.lastCapturedIndex()) {
                group = group * 10 + after[i + 2].digitValue();
                used = 3;
            }
            // A reference to a group the pattern lacks, such as "\5" with three groups, is copied
            // literally, backslash included.
            if (group <= m.lastCapturedIndex()) {
                out += m.captured(group);
                i += used - 1;
                continue;
            }
        }
        out += after[i];
    }
    return out;
}

} // namespace

base::Result<QList<TextEdit>> ReplaceAllEdits(const QString& text, const QString& search,
                                              const QString& replace, bool caseSensitive,
                                              bool isRegex, bool wholeWord)
{
    // DotMatchesEverything lets "." span line breaks; without the multiline option, "^" and "$"
    // match only at the ends of the whole text.
    QRegularExpression::PatternOptions options = QRegularExpression::DotMatchesEverythingOption;
    if (!caseSensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    const QRegularExpression re =
        compileRegex(PreparePattern(search, isRegex, wholeWord), options);
    if (!re.isValid())
        return base::Error::make(QStringLiteral("Invalid regular expression: %1").arg(re.errorString()));
    // A plain replacement is taken literally; in regular-expression mode groups are expanded.
    const QString after = ReplacementText(replace, isRegex);
    // Expansion runs only when a backslash is left after ReplacementText; otherwise every edit
    // shares the same replacement text.
    const bool groups = isRegex && after.contains(u'\\');
    QList<TextEdit> edits;
    // globalMatch yields non-overlapping matches in increasing start order, so the edits come
    // sorted and disjoint, which ReplaceAllText relies on.
    for (QRegularExpressionMatchIterator it = re.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        edits.append({m.capturedStart(), m.capturedLength(), groups ? expandGroups(after, m) : after});
    }
    return edits;
}

base::Result<QString> ReplaceAllText(const QString& text, const QString& search,
                                     const QString& replace, bool caseSensitive, bool isRegex,
                                     bool wholeWord)
{
    const auto edits = ReplaceAllEdits(text, search, replace, caseSensitive, isRegex, wholeWord);
    if (!edits.ok())
        return edits.error();
    QString result;
    result.reserve(text.size());
    // `last` is the end of the previous edit, and the untouched text between edits is copied. For
    // "aXbX" with X replaced by "YY", the output is "a", "YY", "b", "YY", then the empty rest.
    qsizetype last = 0;
    for (const TextEdit& e : *edits) {
        result.append(QStringView(text).mid(last, e.start - last));
        result.append(e.text);
        last = e.start + e.length;
    }
    result.append(QStringView(text).mid(last));
    return result;
}

int NextMatchIndex(const QList<TextRange>& matches, qsizetype caret, bool wrapAround)
{
    // With wrapping, when even the last match starts before the caret, the search restarts from 0
    // and the first match is chosen. This and the scan assume matches sorted by start. For
    // example, starts 3 and 9 with caret 12 give 0 when wrapping and -1 otherwise.
    if (wrapAround && !matches.isEmpty() && matches.back().start < caret)
        caret = 0;
    for (qsizetype i = 0; i < matches.size(); ++i) {
        if (matches[i].start >= caret)
            return int(i);
    }
    return -1;
}

int PrevMatchIndex(const QList<TextRange>& matches, qsizetype caret, bool wrapAround)
{
    // With wrapping, when even the first match starts at or after the caret, the caret moves past
    // every start and the last match is chosen; starts 3 and 9 with caret 2 give 1.
    if (wrapAround && !matches.isEmpty() && matches.front().start >= caret)
        caret = std::numeric_limits<qsizetype>::max();
    for (qsizetype i = matches.size() - 1; i >= 0; --i) {
        if (matches[i].start < caret)
            return int(i);
    }
    return -1;
}

// Returns the first entry above caretLine in list order, which is the nearest only for an
// ascending list; an entry equal to the caret line is skipped, and there is no wrapping.
int NextChangedLine(const QList<int>& changed, int caretLine)
{
    for (int line : changed) {
        if (line > caretLine)
            return line;
    }
    return -1;
}

// Scans from the end for the first entry below caretLine, so there is no wrapping and the first
// change returns -1.
int PrevChangedLine(const QList<int>& changed, int caretLine)
{
    for (qsizetype i = changed.size() - 1; i >= 0; --i) {
        if (changed[i] < caretLine)
            return changed[i];
    }
    return -1;
}

} // namespace text
