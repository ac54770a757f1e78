#include "SqlProtectedRegions.h"

namespace text {

namespace {

using Kind = SqlProtectedRegion::Kind;

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#' || c == u'@';
}

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x85);
}

qsizetype lineEnd(QStringView s, qsizetype from)
{
    const qsizetype n = s.size();
    while (from < n && !isLineBreak(s[from]))
        ++from;
    return from;
}

// The length of a dollar-quote tag ("$$", "$body$") starting at `i`, or 0.
qsizetype dollarTag(QStringView s, qsizetype i)
{
    if (i > 0 && isNameChar(s[i - 1]))
        return 0;
    qsizetype j = i + 1;
    if (j < s.size() && (s[j].isDigit()))
        return 0;
    while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == u'_'))
        ++j;
    if (j < s.size() && s[j] == u'$')
        return j + 1 - i;
    return 0;
}

QChar closingOf(QChar open)
{
    switch (open.unicode()) {
    case '(': return u')';
    case '[': return u']';
    case '{': return u'}';
    case '<': return u'>';
    default: return open;
    }
}

// The end of a literal or name opened at `i` and closed by `close`, a doubled `close` standing for
// itself; -1 when it is not closed.
qsizetype quotedEnd(QStringView s, qsizetype i, QChar close, bool backslash)
{
    const qsizetype n = s.size();
    for (qsizetype j = i + 1; j < n; ++j) {
        const QChar c = s[j];
        if (backslash && c == u'\\') {
            ++j;
            continue;
        }
        if (c == close) {
            // "''" inside a literal stands for one quote (a name's "]]" likewise).
            if (j + 1 < n && s[j + 1] == close)
                ++j;
            else
                return j + 1;
        }
    }
    return -1;
}

bool startsWord(QStringView s, qsizetype i)
{
    return i == 0 || !isNameChar(s[i - 1]);
}

// A "#" comment runs to the line end. Where "#" is no comment but code (an operator, or a name
// character in another dialect), a quote after it on the line would open a literal that goes on
// past the line end: the region then covers that too, so it is protected either way.
SqlProtectedRegion hashComment(QStringView s, qsizetype i, const SqlRegionRules& rules)
{
    const qsizetype e = lineEnd(s, i);
    if (rules.hash == SqlRegionRules::Hash::Always)
        return {Kind::LineComment, i, e, true};
    SqlRegionRules inner = rules;
    inner.hash = SqlRegionRules::Hash::Never;
    qsizetype end = e;
    bool closed = true;
    for (qsizetype j = i + 1; j < e;) {
        SqlProtectedRegion r;
        if (sqlRegionAt(s, j, inner, r)) {
            end = std::max(end, r.end);
            closed = closed && r.closed;
            j = r.end;
        } else {
            ++j;
        }
    }
    return {end == e && closed ? Kind::LineComment : Kind::Quoted, i, end, closed};
}

} // namespace

bool sqlRegionAt(QStringView s, qsizetype i, const SqlRegionRules& rules, SqlProtectedRegion& out)
{
    const qsizetype n = s.size();
    const QChar c = s[i];
    const QChar next = i + 1 < n ? s[i + 1] : QChar();
    if (c == u'-' && next == u'-') {
        if (rules.dashNeedsBlank && i + 2 < n && s[i + 2].unicode() > ' ')
            return false;
        out = {Kind::LineComment, i, lineEnd(s, i)};
        return true;
    }
    if (c == u'#') {
        // After a name character "#" belongs to the name ("emp#", and the formatter's "~!@#").
        if (rules.hash == SqlRegionRules::Hash::Never ||
            (rules.hash == SqlRegionRules::Hash::AfterNonName && !startsWord(s, i)))
            return false;
        out = hashComment(s, i, rules);
        return true;
    }
    if (c == u'/' && next == u'*') {
        int depth = 1;
        qsizetype j = i + 2;
        while (j < n && depth > 0) {
            if (rules.nestedComments && s[j] == u'/' && j + 1 < n && s[j + 1] == u'*') {
                ++depth;
                j += 2;
            } else if (s[j] == u'*' && j + 1 < n && s[j + 1] == u'/') {
                --depth;
                j += 2;
            } else {
                ++j;
            }
        }
        out = {Kind::BlockComment, i, j, depth == 0};
        return true;
    }
    if (c == u'\'' && rules.qQuotes && i > 0 && (s[i - 1] == u'q' || s[i - 1] == u'Q') && startsWord(s, i - 1) &&
        i + 1 < n) {
        const QChar close = closingOf(s[i + 1]);
        for (qsizetype j = i + 2; j + 1 < n; ++j)
            if (s[j] == close && s[j + 1] == u'\'') {
                out = {Kind::Quoted, i, j + 2, true};
                return true;
            }
        out = {Kind::Quoted, i, n, false};
        return true;
    }
    if (c == u'\'' || c == u'"' || (c == u'`' && rules.backticks) || (c == u'[' && rules.brackets)) {
        const bool escaped = c == u'\'' && rules.escapeStrings && i > 0 && (s[i - 1] == u'E' || s[i - 1] == u'e') &&
                             startsWord(s, i - 1);
        const bool backslash = (rules.backslashEscapes && c != u'`' && c != u'[') || escaped;
        if (!backslash && !rules.backslashEscapes) {
            // A doubled quote inside is two adjacent regions, which protects the same characters.
            const qsizetype at = s.indexOf(c == u'[' ? QChar(u']') : c, i + 1);
            out = {Kind::Quoted, i, at < 0 ? n : at + 1, at >= 0};
            return true;
        }
        const qsizetype end = quotedEnd(s, i, c == u'[' ? QChar(u']') : c, backslash);
        out = {Kind::Quoted, i, end < 0 ? n : end, end >= 0};
        return true;
    }
    if (c == u'$' && rules.dollarQuotes) {
        const qsizetype tag = dollarTag(s, i);
        if (tag == 0)
            return false;
        const qsizetype close = s.indexOf(s.mid(i, tag), i + tag);
        out = {Kind::Quoted, i, close < 0 ? n : close + tag, close >= 0};
        return true;
    }
    return false;
}

QList<SqlProtectedRegion> sqlProtectedRegions(const QString& s, const SqlRegionRules& rules)
{
    QList<SqlProtectedRegion> regions;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        SqlProtectedRegion r;
        if (sqlRegionAt(s, i, rules, r)) {
            regions.append(r);
            i = r.end;
        } else {
            ++i;
        }
    }
    return regions;
}

} // namespace text
