#include "SqlProtectedRegions.h"

namespace text {

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#' || c == u'@';
}

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x85);
}

qsizetype lineEnd(const QString& s, qsizetype from)
{
    const qsizetype n = s.size();
    while (from < n && !isLineBreak(s[from]))
        ++from;
    return from;
}

// The length of a dollar-quote tag ("$$", "$body$") starting at `i`, or 0.
qsizetype dollarTag(const QString& s, qsizetype i)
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

// The region starting at `i`, if one does (`hashComments`: "#" may start a comment).
bool regionAt(const QString& s, qsizetype i, bool hashComments, SqlProtectedRegion& out);

// A "#" comment runs to the line end. Where "#" is no comment but code (an operator, or a name
// character in another dialect), a quote after it on the line would open a literal that goes on
// past the line end: the region then covers that too, so it is protected either way.
SqlProtectedRegion hashComment(const QString& s, qsizetype i)
{
    using Kind = SqlProtectedRegion::Kind;
    const qsizetype e = lineEnd(s, i);
    qsizetype end = e;
    bool closed = true;
    for (qsizetype j = i + 1; j < e;) {
        SqlProtectedRegion inner;
        if (regionAt(s, j, false, inner)) {
            end = std::max(end, inner.end);
            closed = closed && inner.closed;
            j = inner.end;
        } else {
            ++j;
        }
    }
    return {end == e && closed ? Kind::LineComment : Kind::Quoted, i, end, closed};
}

bool regionAt(const QString& s, qsizetype i, bool hashComments, SqlProtectedRegion& out)
{
    using Kind = SqlProtectedRegion::Kind;
    const qsizetype n = s.size();
    const QChar c = s[i];
    const QChar next = i + 1 < n ? s[i + 1] : QChar();
    if (c == u'-' && next == u'-') {
        out = {Kind::LineComment, i, lineEnd(s, i)};
        return true;
    }
    if (c == u'#') {
        // After a name character "#" belongs to the name ("emp#", and the formatter's "~!@#").
        if (!hashComments || (i > 0 && isNameChar(s[i - 1])))
            return false;
        out = hashComment(s, i);
        return true;
    }
    if (c == u'/' && next == u'*') {
        int depth = 1;
        qsizetype j = i + 2;
        while (j < n && depth > 0) {
            if (s[j] == u'/' && j + 1 < n && s[j + 1] == u'*') {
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
    if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
        // A doubled quote inside is two adjacent regions, which protects the same characters.
        const qsizetype at = s.indexOf(c == u'[' ? QChar(u']') : c, i + 1);
        out = {Kind::Quoted, i, at < 0 ? n : at + 1, at >= 0};
        return true;
    }
    if (c == u'$') {
        const qsizetype tag = dollarTag(s, i);
        if (tag == 0)
            return false;
        const qsizetype close = s.indexOf(QStringView(s).mid(i, tag), i + tag);
        out = {Kind::Quoted, i, close < 0 ? n : close + tag, close >= 0};
        return true;
    }
    return false;
}

} // namespace

QList<SqlProtectedRegion> sqlProtectedRegions(const QString& s)
{
    QList<SqlProtectedRegion> regions;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        SqlProtectedRegion r;
        if (regionAt(s, i, true, r)) {
            regions.append(r);
            i = r.end;
        } else {
            ++i;
        }
    }
    return regions;
}

} // namespace text
