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

// A "#" at `i` that starts a comment rather than a name or an operator inside code.
bool hashStartsComment(const QString& s, qsizetype i)
{
    if (i > 0 && isNameChar(s[i - 1]))
        return false;
    if (i + 1 >= s.size() || s[i + 1] == u' ' || s[i + 1] == u'\t' || isLineBreak(s[i + 1]))
        return true;
    qsizetype j = i - 1;
    while (j >= 0 && (s[j] == u' ' || s[j] == u'\t'))
        --j;
    return j < 0 || isLineBreak(s[j]) || s[j] == u';';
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

qsizetype closeAfter(const QString& s, qsizetype from, QChar close)
{
    const qsizetype at = s.indexOf(close, from);
    return at < 0 ? s.size() : at + 1;
}

} // namespace

QList<SqlProtectedRegion> sqlProtectedRegions(const QString& s)
{
    using Kind = SqlProtectedRegion::Kind;
    QList<SqlProtectedRegion> regions;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        if (c == u'-' && next == u'-') {
            const qsizetype e = lineEnd(s, i);
            regions.append({Kind::LineComment, i, e});
            i = e;
        } else if (c == u'#' && hashStartsComment(s, i)) {
            const qsizetype e = lineEnd(s, i);
            regions.append({Kind::LineComment, i, e});
            i = e;
        } else if (c == u'/' && next == u'*') {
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
            regions.append({Kind::BlockComment, i, j});
            i = j;
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            // A doubled quote inside is two adjacent regions, which protects the same characters.
            const qsizetype e = closeAfter(s, i + 1, c);
            regions.append({Kind::Quoted, i, e});
            i = e;
        } else if (c == u'[') {
            const qsizetype e = closeAfter(s, i + 1, u']');
            regions.append({Kind::Quoted, i, e});
            i = e;
        } else if (c == u'$') {
            const qsizetype tag = dollarTag(s, i);
            if (tag == 0) {
                ++i;
                continue;
            }
            const qsizetype close = s.indexOf(QStringView(s).mid(i, tag), i + tag);
            const qsizetype e = close < 0 ? n : close + tag;
            regions.append({Kind::Quoted, i, e});
            i = e;
        } else {
            ++i;
        }
    }
    return regions;
}

} // namespace text
