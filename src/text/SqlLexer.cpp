#include "SqlLexer.h"

#include "RegexSearch.h"
#include "TextCodec.h"
#include "WordList.h"

namespace text {

namespace {

// Line ends a pattern's "$" recognises inside one line of the editor (CR and LF never occur there,
// the others may: vertical tab, form feed, NEL, line and paragraph separators).
bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x0B || u == 0x0C || u == 0x85 || u == 0x2028 ||
           u == 0x2029;
}

qsizetype trimmedLength(QStringView line)
{
    qsizetype n = line.size();
    while (n > 0 && line.at(n - 1).unicode() < 33)
        --n;
    return n;
}

// Finds `marker` in `l` from `from`; -1 when the marker is empty or absent.
qsizetype find(QStringView l, const QString& marker, qsizetype from)
{
    if (marker.isEmpty() || from >= l.size())
        return -1;
    return l.indexOf(marker, from);
}

// Scans the strings and comments of a line. `l` is the trimmed line; the working copy has one more
// character (the appended blank), which never belongs to a marker. `onSpan(start, length, kind)`
// receives every coloured range in order.
template <typename OnSpan>
LexState scanConstructs(QStringView l, LexState in, const SqlLexRules& r, OnSpan&& onSpan)
{
    if (!r.multiLine)
        return LexState::Normal;
    const qsizetype n = l.size() + 1;
    qsizetype pos = 0;
    if (in == LexState::String || in == LexState::BlockComment) {
        const QString& close = in == LexState::String ? r.stringConst : r.blockCommentEnd;
        const SpanKind kind = in == LexState::String ? SpanKind::String : SpanKind::Comment;
        const qsizetype c = find(l, close, 0);
        if (c < 0) {
            onSpan(0, n, kind);
            return in;
        }
        pos = c + close.size();
        onSpan(0, pos, kind);
    }

    // First occurrence of each start marker at or after `pos`; recomputed only once the scan has
    // passed it, so the whole line is searched at most once per marker.
    qsizetype ps = -2, pb = -2, pl = -2;
    auto refresh = [&](qsizetype& p, const QString& marker) {
        if (p == -2 || (p >= 0 && p < pos))
            p = find(l, marker, pos);
    };
    while (pos < n) {
        refresh(ps, r.stringConst);
        refresh(pb, r.blockCommentStart);
        refresh(pl, r.lineCommentStart);
        qsizetype m = -1;
        int which = -1;
        const qsizetype cand[3] = {ps, pb, pl};
        for (int i = 0; i < 3; ++i) {
            if (cand[i] >= 0 && (m < 0 || cand[i] < m)) {
                m = cand[i];
                which = i;
            }
        }
        if (which < 0)
            break;
        if (which == 2) {
            qsizetype e = m + r.lineCommentStart.size();
            while (e < l.size() && !isLineBreak(l.at(e)))
                ++e;
            if (e >= l.size())
                e = n;
            onSpan(m, e - m, SpanKind::Comment);
            pos = e;
            continue;
        }
        const QString& open = which == 0 ? r.stringConst : r.blockCommentStart;
        const QString& close = which == 0 ? r.stringConst : r.blockCommentEnd;
        const SpanKind kind = which == 0 ? SpanKind::String : SpanKind::Comment;
        const qsizetype c = find(l, close, m + open.size());
        if (c < 0) {
            onSpan(m, n - m, kind);
            return which == 0 ? LexState::String : LexState::BlockComment;
        }
        pos = c + close.size();
        onSpan(m, pos - m, kind);
    }
    return LexState::Normal;
}

} // namespace

LexLine lexSqlLine(QStringView line, LexState in, const SqlLexRules& rules)
{
    LexLine out;
    const qsizetype tl = trimmedLength(line);
    QString work = line.left(tl).toString();
    work.append(QLatin1Char(' '));
    QChar* w = work.data();

    out.state = scanConstructs(line.left(tl), in, rules,
                               [&](qsizetype s, qsizetype len, SpanKind kind) {
                                   out.spans.append({int(s), int(len), kind, -1});
                                   for (qsizetype i = s; i < s + len; ++i)
                                       w[i] = QLatin1Char(' ');
                               });

    if ((rules.keyWords && !rules.keyWords->isEmpty()) ||
        (rules.functions && !rules.functions->isEmpty())) {
        const QString& delims = rules.wordDelims;
        const QStringView view(work);
        qsizetype ws = 0;
        for (qsizetype i = 0; i < view.size(); ++i) {
            if (!delims.contains(view.at(i)))
                continue;
            if (i > ws) {
                const QStringView word = view.mid(ws, i - ws);
                if (rules.keyWords && rules.keyWords->contains(word))
                    out.spans.append({int(ws), int(i - ws), SpanKind::KeyWord, -1});
                else if (rules.functions && rules.functions->contains(word))
                    out.spans.append({int(ws), int(i - ws), SpanKind::Function, -1});
            }
            ws = i + 1;
        }
    }

    for (int k = 0; k < rules.specials.size(); ++k) {
        const QRegularExpression& re = rules.specials.at(k);
        if (!re.isValid())
            continue;
        // The matches are those of L as it is when the rule starts; blanking a match cannot
        // change the later ones, which never overlap it.
        QList<std::pair<qsizetype, qsizetype>> hits;
        for (QRegularExpressionMatchIterator it = re.globalMatch(work); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const qsizetype s = m.capturedStart();
            const qsizetype len = m.capturedLength();
            if (len > 0 && s < line.size()) // it covers some of the line's text
                hits.append({s, len});
        }
        if (hits.isEmpty())
            continue;
        QChar* wk = work.data();
        for (const auto& [s, len] : std::as_const(hits)) {
            out.spans.append({int(s), int(len), SpanKind::Special, k});
            for (qsizetype i = s; i < s + len; ++i)
                wk[i] = QLatin1Char(' ');
        }
    }
    return out;
}

LexState lexSqlLineState(QStringView line, LexState in, const SqlLexRules& rules)
{
    return scanConstructs(line.left(trimmedLength(line)), in, rules,
                          [](qsizetype, qsizetype, SpanKind) {});
}

QRegularExpression specialRuleExpression(const QString& pattern)
{
    return compileRegex(pattern, QRegularExpression::CaseInsensitiveOption |
                                     QRegularExpression::DotMatchesEverythingOption);
}

bool isCopyFromStdin(QStringView statement)
{
    if (!statement.startsWith(QLatin1String("COPY"), Qt::CaseInsensitive))
        return false;
    static const QRegularExpression re(QStringLiteral("^COPY\\b.*\\bFROM\\s+STDIN\\b"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption);
    return re.match(matchableText(statement)).hasMatch();
}

} // namespace text
