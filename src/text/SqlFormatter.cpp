#include "SqlFormatter.h"

#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

#include "RegexSearch.h"
#include "SqlFormatChunk.h"
#include "SqlFormatStream.h"
#include "TextCodec.h"

namespace text {

namespace {

// Indentation stops growing at this depth (the markers beyond it are still counted, so that the
// closing ones match): unbalanced openers cannot make every following line longer and longer.
constexpr int kMaxIndentDepth = 20;
// Parenthesised groups nested deeper than this are left as they are inside the group at this
// depth; this bounds the work per character.
constexpr int kMaxGroupDepth = 20;

// The formatter works on two parallel copies of the text: the working text and a mask of the
// same length in which protected characters (and groups already handled) are replaced by a mask
// character, line breaks kept. Patterns are matched on the mask; every edit is applied to both.
constexpr QChar kMask = u'|';
// Line comments are masked with their own character so that nothing gets joined behind them.
constexpr QChar kCommentMask = QChar(0x01);

const QString kIndentMore = QStringLiteral("~!@#+");
const QString kIndentLess = QStringLiteral("~!@#-");

// The indentation markers of one run: "~!@#+" and "~!@#-", or, when the text holds "~!@#"
// itself, a longer stem the text does not hold, so that no text of the user is taken for one.
// Where "#" starts a comment wherever it stands (MySQL), the stem is "~!@%".
struct Markers {
    QString stem = QStringLiteral("~!@#");
    bool standard() const { return stem == kIndentMore.left(4); }
    // An insertion text of a rule with this run's markers.
    QString text(const QString& t) const
    {
        if (standard() || !t.contains(kIndentMore.left(4)))
            return t;
        QString out = t;
        out.replace(kIndentMore, stem + u'+');
        out.replace(kIndentLess, stem + u'-');
        return out;
    }
};

Markers markersFor(const QString& text, const SqlRegionRules& rules)
{
    Markers m;
    if (rules.hash == SqlRegionRules::Hash::Always)
        m.stem = QStringLiteral("~!@%");
    while (text.contains(m.stem))
        m.stem += u'~';
    return m;
}
const QString kCrLf = QStringLiteral("\r\n");

struct Pair {
    QString w; // working text
    QString m; // mask
};

bool isBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

void maskChars(QString& m, qsizetype start, qsizetype length, QChar with = kMask)
{
    QChar* d = m.data() + start;
    for (qsizetype i = 0; i < length; ++i) {
        if (!isBreak(d[i]))
            d[i] = with;
    }
}

struct Rule {
    QRegularExpression re;
    QString before, after;
    bool repeating = false;
};

Rule rule(const char* pattern, QString before, QString after, bool repeating = false,
          QRegularExpression::PatternOptions options = QRegularExpression::CaseInsensitiveOption |
                                                       QRegularExpression::MultilineOption)
{
    return {compileRegex(QString::fromLatin1(pattern), options), std::move(before), std::move(after),
            repeating};
}

// Inserts the rule's texts around every match in both copies and masks the matched characters.
// True when the rule matched.
bool applyOnce(Pair& p, const Rule& r, const Markers& markers)
{
    const QString before = markers.text(r.before), after = markers.text(r.after);
    QRegularExpressionMatchIterator it = r.re.globalMatch(p.m);
    if (!it.hasNext())
        return false;
    Pair out;
    out.w.reserve(p.w.size() + 64);
    out.m.reserve(p.m.size() + 64);
    qsizetype last = 0;
    bool any = false;
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const qsizetype s = match.capturedStart(), e = match.capturedEnd();
        if (e == s)
            continue;
        any = true;
        out.w.append(QStringView(p.w).mid(last, s - last));
        out.m.append(QStringView(p.m).mid(last, s - last));
        out.w.append(before);
        out.m.append(before);
        out.w.append(QStringView(p.w).mid(s, e - s));
        const qsizetype at = out.m.size();
        out.m.append(QStringView(p.m).mid(s, e - s));
        maskChars(out.m, at, e - s);
        out.w.append(after);
        out.m.append(after);
        last = e;
    }
    if (!any)
        return false;
    out.w.append(QStringView(p.w).mid(last));
    out.m.append(QStringView(p.m).mid(last));
    p = std::move(out);
    return true;
}

// A repeating rule is applied at most once per level of nesting the formatter handles: each
// application takes one level, and deeper ones are left as they are.
bool apply(Pair& p, const Rule& r, const Markers& markers = {})
{
    bool any = false;
    for (int round = 0; round <= kMaxGroupDepth && applyOnce(p, r, markers); ++round) {
        any = true;
        if (!r.repeating)
            break;
    }
    return any;
}

const std::vector<Rule>& clauseRules()
{
    static const std::vector<Rule> rules = [] {
        const QString crlf = kCrLf;
        std::vector<Rule> r;
        r.push_back(rule(R"(\b(SELECT\b|WHERE\b|GROUP\s+BY\b))", crlf, crlf));
        r.push_back(rule(R"(\b(FROM\b|HAVING\b|ORDER\s+BY\b|USE\b|VALUES\b|ALTER\b|DECLARE\b|INSERT\b|IF\b))",
                         crlf, {}));
        r.push_back(rule(R"(\b(LEFT\s+|RIGHT\s+|FULL\s+|INNER\s+|OUTER\s+|CROSS\s+)*JOIN\b)", crlf, {}));
        r.push_back(rule(",", {}, crlf));
        r.push_back(rule(R"(\b(AND\b|OR\b))", {}, crlf));
        // A BEGIN that starts a transaction is a statement of its own, not a block: BEGIN before
        // ";", BEGIN WORK / TRAN, and BEGIN with a transaction mode. END WORK / TRANSACTION ends
        // one.
        r.push_back(rule(R"(\b(GO\b|BEGIN\s+TRANSACTION\b|COMMIT\s+TRANSACTION\b|ROLLBACK\s+TRANSACTION\b|)"
                         R"(BEGIN\s+(WORK|TRAN)\b|END\s+(WORK|TRANSACTION)\b|)"
                         R"(BEGIN(?=\s*;|\s+(ISOLATION|READ|NOT|DEFERRABLE|DEFERRED|IMMEDIATE|EXCLUSIVE|DISTRIBUTED)\b)))",
                         crlf, crlf));
        // Within one line whatever its line ends ("[^\r\n]"), so that the search ends at the line
        // end; "\b" after ON and OFF: "SET OFFLINE" is no SET ... OFF.
        r.push_back(rule(R"(\bSET\b[^\r\n]*?\b(ON|OFF)\b)", crlf, crlf));
        // "\b" after ALL: "UNION alltypes" keeps its name whole.
        r.push_back(rule(R"(\bUNION\b(\s+ALL\b)*)", crlf, crlf));
        r.push_back(rule(R"(\b(BEGIN\s+TRY\b|BEGIN\s+CATCH\b|BEGIN\b))", crlf, crlf + kIndentMore));
        r.push_back(rule(R"(\b(END\s+TRY\b|END\s+CATCH\b|END\b))", crlf + kIndentLess, crlf));
        return r;
    }();
    return rules;
}

void applyClauseRules(Pair& p, const Markers& markers)
{
    for (const Rule& r : clauseRules())
        apply(p, r, markers);
}

// Comments, literals and quoted names are masked; nothing is inserted. So are names with "$", "#"
// or "@" in them ("@from", "v$end", "#select"): the patterns' "\b" would see a keyword inside.
void protectRegions(Pair& p, const SqlRegionRules& rules)
{
    for (const SqlProtectedRegion& region : sqlProtectedRegions(p.w, rules)) {
        maskChars(p.m, region.start, region.end - region.start,
                  region.kind == SqlProtectedRegion::Kind::LineComment ? kCommentMask : kMask);
    }
    // From the start of a name only, and without backtracking into its word characters.
    static const QRegularExpression sigilNames =
        compileRegex(QStringLiteral(R"((?<![\w$#@])\w*+[$#@][\w$#@]*+)"), {});
    for (auto it = sigilNames.globalMatch(p.m); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        maskChars(p.m, m.capturedStart(), m.capturedLength());
    }
}

// A line starting with a comma, AND or OR is joined to the end of the previous line, unless that
// line ends in a line comment.
void pullUpLeadingOperators(Pair& p)
{
    static const QRegularExpression re =
        compileRegex(QStringLiteral(R"(\s*$\s*(,|(\b(AND\b|OR\b))))"),
                     QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    for (;;) {
        QRegularExpressionMatchIterator it = re.globalMatch(p.m);
        Pair out;
        qsizetype last = 0;
        bool changed = false;
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            const qsizetype s = match.capturedStart(), e = match.capturedEnd();
            if (s > 0 && p.m[s - 1] == kCommentMask)
                continue;
            const QString joined =
                u' ' + QStringView(p.w).mid(s, e - s).trimmed().toString() + u' ';
            out.w.append(QStringView(p.w).mid(last, s - last));
            out.m.append(QStringView(p.m).mid(last, s - last));
            out.w.append(joined);
            out.m.append(joined);
            last = e;
            changed = true;
        }
        if (!changed)
            return;
        out.w.append(QStringView(p.w).mid(last));
        out.m.append(QStringView(p.m).mid(last));
        p = std::move(out);
    }
}

void protectSmallGroups(Pair& p)
{
    static const std::vector<Rule> rules = [] {
        std::vector<Rule> r;
        r.push_back(rule(R"(\(\s*\))", {}, {}, true));
        r.push_back(rule(R"(\([^\s\(\)=<>,]+\))", {}, {}, true));
        r.push_back(rule(R"(\(\s*\d+\s*,\s*\d+\s*\))", {}, {}));
        return r;
    }();
    for (const Rule& r : rules)
        apply(p, r);
}

// One parenthesised group, its inner groups already handled: the clause rules inside it; when
// one fired, its content goes on its own lines one level deeper and the whole group is masked.
void formatGroup(Pair& g, const Markers& markers)
{
    static const Rule open = rule(R"(\()", {}, kCrLf + kIndentMore);
    static const Rule close = rule(R"(\))", kCrLf + kIndentLess, {});
    const qsizetype before = g.m.size();
    applyClauseRules(g, markers);
    if (g.m.size() > before) {
        apply(g, open, markers);
        apply(g, close, markers);
        g.m = QString(g.w.size(), kMask);
    } else {
        maskChars(g.m, 0, g.m.size());
    }
}

// Handles the groups innermost first. An unmasked ")" closes the nearest open "(" (what the
// search for "\([^\(]*?\)" finds first, once the groups inside are masked); each group is built
// and formatted once, so the cost is the text length times the nesting depth, which is bounded:
// the parentheses of groups deeper than kMaxGroupDepth are masked and their text stays part of
// the group at that depth.
void formatGroups(Pair& p, const Markers& markers)
{
    int overflow = 0; // groups open beyond the deepest one handled
    std::vector<Pair> stack(1);
    stack.front().w.reserve(p.w.size());
    stack.front().m.reserve(p.m.size());
    const qsizetype n = p.m.size();
    qsizetype last = 0;
    auto flush = [&](qsizetype upTo) {
        stack.back().w.append(QStringView(p.w).mid(last, upTo - last));
        stack.back().m.append(QStringView(p.m).mid(last, upTo - last));
        last = upTo;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = p.m[i];
        if (c == u'(' && (overflow > 0 || stack.size() > size_t(kMaxGroupDepth))) {
            ++overflow;
            p.m[i] = kMask;
        } else if (c == u')' && overflow > 0) {
            --overflow;
            p.m[i] = kMask;
        } else if (c == u'(') {
            flush(i);
            stack.emplace_back();
        } else if (c == u')' && stack.size() > 1) {
            flush(i + 1);
            Pair g = std::move(stack.back());
            stack.pop_back();
            formatGroup(g, markers);
            stack.back().w.append(g.w);
            stack.back().m.append(g.m);
        }
    }
    flush(n);
    while (stack.size() > 1) { // "(" never closed: its text as it is
        Pair g = std::move(stack.back());
        stack.pop_back();
        stack.back().w.append(g.w);
        stack.back().m.append(g.m);
    }
    p = std::move(stack.front());
}

// Per character of the final working text: 0 for code, else the kind of protected region.
enum : char { kCode = 0, kLineComment = 'L', kBlockComment = 'B', kQuoted = 'Q' };

QByteArray protectionOf(const QString& w, const SqlRegionRules& rules)
{
    QByteArray kinds(w.size(), kCode);
    for (const SqlProtectedRegion& r : sqlProtectedRegions(w, rules)) {
        const char k = r.kind == SqlProtectedRegion::Kind::LineComment ? kLineComment
                       : r.kind == SqlProtectedRegion::Kind::BlockComment ? kBlockComment
                                                                           : kQuoted;
        std::fill(kinds.begin() + r.start, kinds.begin() + r.end, k);
    }
    return kinds;
}

// A semicolon that starts a line goes to the end of the previous one (not into a comment).
QString pullUpSemicolons(const QString& w, const SqlRegionRules& rules)
{
    static const QRegularExpression re =
        compileRegex(QStringLiteral(R"($\s*;)"), QRegularExpression::MultilineOption);
    const QByteArray kinds = protectionOf(w, rules);
    QString out;
    out.reserve(w.size());
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = re.globalMatch(w);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const qsizetype s = match.capturedStart(), e = match.capturedEnd();
        if (kinds[e - 1] != kCode || (s > 0 && kinds[s - 1] == kLineComment))
            continue;
        out.append(QStringView(w).mid(last, s - last));
        out.append(QStringLiteral(" ;"));
        last = e;
    }
    out.append(QStringView(w).mid(last));
    return out;
}

// A line with the protection kind of each character and of the line breaks around it.
struct Line {
    QString t;
    QByteArray k;
    char startIn = kCode; // kind of the line break before the line
    char endIn = kCode;   // kind of the line break after it
    QString breakAfter;   // the original line break, kept where it is protected

    bool codeAt(qsizetype i) const { return k[i] == kCode; }
    qsizetype firstNonBlank() const
    {
        qsizetype i = 0;
        while (i < t.size() && (t[i] == u' ' || t[i] == u'\t'))
            ++i;
        return i;
    }
    bool blank() const { return firstNonBlank() == t.size(); }
    // Starts with a line comment ("--" or "#") after its leading blanks.
    bool commentLine() const
    {
        if (startIn != kCode)
            return false;
        const qsizetype i = firstNonBlank();
        return i < t.size() && k[i] == kLineComment;
    }
    // Inside a block comment, or starts one.
    bool blockCommentLine() const
    {
        if (startIn == kBlockComment || endIn == kBlockComment)
            return true;
        const qsizetype i = firstNonBlank();
        return startIn == kCode && i < t.size() && k[i] == kBlockComment;
    }
    bool endsInLineComment() const { return !t.isEmpty() && k.back() == kLineComment; }
    void prepend(const QString& s)
    {
        t.prepend(s);
        k.prepend(QByteArray(s.size(), kCode));
    }
    void append(const Line& other)
    {
        t.append(other.t);
        k.append(other.k);
        endIn = other.endIn;
        breakAfter = other.breakAfter;
    }
    Line mid(qsizetype from, qsizetype length = -1) const
    {
        Line l;
        l.t = t.mid(from, length);
        l.k = k.mid(from, length);
        l.startIn = startIn;
        l.endIn = endIn;
        l.breakAfter = breakAfter;
        return l;
    }
    // Takes off blanks and tabs at the ends that are code (in place).
    void trim()
    {
        qsizetype b = 0, e = t.size();
        while (b < e && codeAt(b) && (t[b] == u' ' || t[b] == u'\t'))
            ++b;
        while (e > b && codeAt(e - 1) && (t[e - 1] == u' ' || t[e - 1] == u'\t'))
            --e;
        if (e < t.size()) {
            t.truncate(e);
            k.truncate(e);
        }
        if (b > 0) {
            t.remove(0, b);
            k.remove(0, b);
        }
    }
    // Without blanks and tabs at the ends that are code.
    Line trimmed() const
    {
        qsizetype b = 0, e = t.size();
        while (b < e && codeAt(b) && (t[b] == u' ' || t[b] == u'\t'))
            ++b;
        while (e > b && codeAt(e - 1) && (t[e - 1] == u' ' || t[e - 1] == u'\t'))
            --e;
        return mid(b, e - b);
    }
};

std::vector<Line> splitLines(const QString& w, const SqlRegionRules& rules)
{
    const QByteArray kinds = protectionOf(w, rules);
    std::vector<Line> lines;
    char before = kCode;
    qsizetype start = 0;
    const qsizetype n = w.size();
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && !isBreak(w[i]))
            continue;
        Line l;
        l.t = w.mid(start, i - start);
        l.k = kinds.mid(start, i - start);
        l.startIn = before;
        l.endIn = i < n ? kinds[i] : char(kCode);
        before = l.endIn;
        const qsizetype breakStart = i;
        if (i < n && w[i] == u'\r' && i + 1 < n && w[i + 1] == u'\n')
            ++i;
        l.breakAfter = w.mid(breakStart, i + 1 - breakStart);
        lines.push_back(std::move(l));
        start = i + 1;
    }
    return lines;
}

// The running indent: the initial indent plus one tab per level, at most kMaxIndentDepth of
// them; below level 0 the initial indent loses characters from its end.
class Indent {
public:
    Indent(const QString& initial, int level) : m_initial(initial), m_level(level) { update(); }
    const QString& text() const { return m_text; }
    int level() const { return m_level; }
    // All deeper steps first, then all shallower ones, never below no indent.
    void step(int more, int less)
    {
        m_level = std::max<int>(m_level + more - less, -int(m_initial.size()));
        update();
    }

private:
    void update()
    {
        m_text = m_level >= 0 ? m_initial + QString(std::min(m_level, kMaxIndentDepth), u'\t')
                              : m_initial.left(m_initial.size() + m_level);
    }
    QString m_initial;
    int m_level;
    QString m_text;
};

// Removes the indentation markers (code only) and adjusts the running indent.
void takeMarkers(Line& line, Indent& indent, const Markers& markers)
{
    const QString& stem = markers.stem;
    if (!line.t.contains(stem))
        return;
    int more = 0, less = 0;
    Line out;
    out.startIn = line.startIn;
    out.endIn = line.endIn;
    out.breakAfter = line.breakAfter;
    qsizetype last = 0;
    for (qsizetype i = 0; i + stem.size() + 1 <= line.t.size();) {
        if (line.codeAt(i) && line.t[i] == u'~' && QStringView(line.t).mid(i, stem.size()) == stem) {
            const QChar sign = line.t[i + stem.size()];
            if (sign == u'+' || sign == u'-') {
                (sign == u'+' ? more : less)++;
                out.t.append(QStringView(line.t).mid(last, i - last));
                out.k.append(line.k.mid(last, i - last));
                i += stem.size() + 1;
                last = i;
                continue;
            }
        }
        ++i;
    }
    if (more == 0 && less == 0)
        return;
    out.t.append(QStringView(line.t).mid(last));
    out.k.append(line.k.mid(last));
    line = std::move(out);
    indent.step(more, less);
}

// Runs of two or more blanks and tabs in code become one blank.
void collapseBlanks(Line& line)
{
    // Most lines have no run to collapse: leave them as they are.
    bool any = false;
    for (qsizetype i = 0; i + 1 < line.t.size() && !any; ++i) {
        const QChar a = line.t[i], b = line.t[i + 1];
        any = (a == u' ' || a == u'\t') && (b == u' ' || b == u'\t') && line.codeAt(i) && line.codeAt(i + 1);
    }
    if (!any)
        return;
    Line out = line.mid(0, 0);
    out.t.reserve(line.t.size());
    const qsizetype n = line.t.size();
    for (qsizetype i = 0; i < n;) {
        const bool blank = line.t[i] == u' ' || line.t[i] == u'\t';
        if (blank && line.codeAt(i)) {
            qsizetype j = i;
            while (j < n && line.codeAt(j) && (line.t[j] == u' ' || line.t[j] == u'\t'))
                ++j;
            if (j - i >= 2) {
                out.t.append(u' ');
                out.k.append(char(kCode));
            } else {
                out.t.append(line.t[i]);
                out.k.append(char(kCode));
            }
            i = j;
        } else {
            out.t.append(line.t[i]);
            out.k.append(line.k[i]);
            ++i;
        }
    }
    line = std::move(out);
}

// The line ends with a comma or an upper-case AND or OR of code.
bool endsWithJoiner(const Line& line)
{
    const QString& t = line.t;
    const qsizetype n = t.size();
    if (n == 0 || !line.codeAt(n - 1))
        return false;
    if (t[n - 1] == u',')
        return true;
    auto wordAtEnd = [&](QStringView word) {
        const qsizetype len = word.size();
        if (n < len || QStringView(t).mid(n - len) != word)
            return false;
        const qsizetype before = n - len - 1;
        return before < 0 || !(t[before].isLetterOrNumber() || t[before] == u'_');
    };
    return wordAtEnd(u"AND") || wordAtEnd(u"OR");
}

bool endsWithOpenParen(const Line& line)
{
    return !line.t.isEmpty() && line.t.back() == u'(' && line.codeAt(line.t.size() - 1);
}

std::vector<Line> indentAndJoin(std::vector<Line> lines, Indent& indent, const Markers& markers,
                                const TextWidthFunction& width, qreal viewportWidth)
{
    std::vector<Line> out;
    out.reserve(lines.size());
    auto fits = [&](const QString& s) { return width(s) <= viewportWidth; };
    const size_t n = lines.size();
    for (size_t i = 0; i < n; ++i) {
        Line cur = std::move(lines[i]);
        if (cur.startIn == kQuoted || cur.commentLine()) {
            out.push_back(std::move(cur));
            continue;
        }
        if (cur.blockCommentLine()) {
            if (cur.startIn == kCode)
                takeMarkers(cur, indent, markers);
            out.push_back(std::move(cur));
            continue;
        }
        bool finished = false;
        for (;;) {
            takeMarkers(cur, indent, markers);
            cur.trim();
            collapseBlanks(cur);
            cur.trim();
            if (cur.t.isEmpty()) {
                finished = true;
                break;
            }
            if (!endsWithJoiner(cur))
                break;
            if (i + 1 >= n) {
                cur.prepend(indent.text());
                out.push_back(std::move(cur));
                return out;
            }
            const Line next = lines[i + 1].trimmed();
            if (!fits(indent.text() + cur.t + u' ' + next.t)) {
                cur.prepend(indent.text());
                out.push_back(std::move(cur));
                finished = true;
                break;
            }
            Line blank;
            blank.t = QStringLiteral(" ");
            blank.k = QByteArray(1, kCode);
            cur.append(blank);
            cur.append(next);
            ++i;
        }
        if (finished)
            continue;
        if (!cur.t.startsWith(u')')) {
            cur.prepend(indent.text());
            out.push_back(std::move(cur));
            continue;
        }
        // A closing parenthesis: "(" + one line + ")" go onto one line when that fits.
        const size_t m = out.size();
        if (m >= 2 && endsWithOpenParen(out[m - 2]) && !out[m - 1].endsInLineComment() &&
            out[m - 1].endIn == kCode) {
            const Line middle = out[m - 1].trimmed();
            if (fits(out[m - 2].t + middle.t + cur.t)) {
                Line joined = std::move(out[m - 2]);
                joined.append(middle);
                joined.append(cur);
                out.pop_back();
                out.back() = std::move(joined);
                continue;
            }
        }
        cur.prepend(indent.text());
        out.push_back(std::move(cur));
    }
    return out;
}

int tabCount(const QString& s)
{
    return int(s.count(u'\t'));
}

// Whether a line may be followed by an empty line (it is code, not a comment) and its tabs.
void remember(const Line& line, detail::ChunkState& state)
{
    state.previous = !(line.commentLine() || line.blockCommentLine() || line.endIn != kCode);
    state.previousTabs = tabCount(line.t);
}

// An empty line between statements at the same level; `state` holds the line before the first
// one (from the chunk before) and takes the last one.
std::vector<Line> separateStatements(std::vector<Line> lines, detail::ChunkState& state)
{
    static const QRegularExpression firstWord = compileRegex(QStringLiteral(R"(^\s*(.*?)\s)"), {});
    static const QStringList starters = {
        QStringLiteral("SELECT"), QStringLiteral("ALTER"),  QStringLiteral("INSERT"),
        QStringLiteral("IF"),     QStringLiteral("BEGIN"),  QStringLiteral("COMMIT"),
        QStringLiteral("ROLLBACK"), QStringLiteral("UNION"), QStringLiteral("CREATE"),
        QStringLiteral("DELETE"), QStringLiteral("UPDATE")};
    std::vector<Line> out;
    out.reserve(lines.size() + lines.size() / 4);
    for (size_t k = 0; k < lines.size(); ++k) {
        const QString& next = lines[k].t;
        if (state.previous) {
            const QRegularExpressionMatch match = firstWord.match(next);
            if (match.hasMatch() && state.previousTabs == tabCount(next) &&
                starters.contains(match.captured(1), Qt::CaseInsensitive))
                out.push_back(Line{});
        }
        remember(lines[k], state);
        out.push_back(std::move(lines[k]));
    }
    return out;
}

} // namespace

namespace detail {

namespace {

// Regular expressions match nothing in text holding a code unit that is not valid UTF-16 (the
// escapes of bytes that are not UTF-8 among them): such units are formatted as characters of a
// block of the private use area that the text does not use, and put back afterwards.
class InvalidUnits {
public:
    explicit InvalidUnits(QString& text)
    {
        if (!hasInvalidUnits(text))
            return;
        for (char16_t base : {char16_t(0xE000), char16_t(0xE800), char16_t(0xF000)}) {
            if (std::none_of(text.cbegin(), text.cend(),
                             [base](QChar c) { return c.unicode() >= base && c.unicode() < base + kBlock; }))
                m_base = base;
        }
        if (m_base == 0)
            return; // left as they are: the rules then find less to do, and change nothing else
        const QString shown = withInvalidUnitsShown(text);
        for (qsizetype i = 0; i < text.size(); ++i)
            if (shown[i] == QChar::ReplacementCharacter && text[i] != QChar::ReplacementCharacter)
                text[i] = QChar(char16_t(m_base + (text[i].unicode() - 0xD800)));
    }
    // Puts the units back in out[from, end).
    void restore(QString& out, qsizetype from) const
    {
        if (m_base == 0)
            return;
        for (qsizetype i = from; i < out.size(); ++i)
            if (out[i].unicode() >= m_base && out[i].unicode() < m_base + kBlock)
                out[i] = QChar(char16_t(0xD800 + (out[i].unicode() - m_base)));
    }

private:
    static constexpr char16_t kBlock = 0x800; // as many as there are surrogates
    char16_t m_base = 0;
};

} // namespace

void formatChunk(const QString& original, bool last, const SqlFormatOptions& options, ChunkState& state, QString& out)
{
    QString text = original;
    const InvalidUnits invalid(text);
    const qsizetype outStart = out.size();
    const SqlRegionRules& rules = options.rules;
    const Markers markers = markersFor(text, rules);
    Pair p{text, text};
    protectRegions(p, rules);
    pullUpLeadingOperators(p);
    protectSmallGroups(p);
    formatGroups(p, markers);
    applyClauseRules(p, markers);
    const QString w = pullUpSemicolons(p.w, rules);
    p = Pair();
    bool openAtEnd = false;
    if (last) {
        const QList<SqlProtectedRegion> regions = sqlProtectedRegions(w, rules);
        openAtEnd = !regions.isEmpty() && !regions.back().closed &&
                    regions.back().kind != SqlProtectedRegion::Kind::LineComment;
    }

    std::vector<Line> lines;
    for (Line& l : splitLines(w, rules)) {
        if (l.startIn == kCode && l.blank())
            continue;
        lines.push_back(std::move(l));
    }
    Indent indent(options.initialIndent, state.level);
    lines = indentAndJoin(std::move(lines), indent, markers, options.width, options.viewportWidth);
    state.level = indent.level();
    lines = separateStatements(std::move(lines), state);

    qsizetype size = 0;
    for (const Line& l : lines)
        size += l.t.size() + options.lineBreak.size();
    out.reserve(out.size() + size);
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        out += l.t;
        // A line break inside a literal or comment is part of it; a text ending inside one (left
        // open) gets no line break added to it.
        if (l.endIn != kCode && !l.breakAfter.isEmpty())
            out += l.breakAfter;
        else if (i + 1 < lines.size() || !openAtEnd)
            out += options.lineBreak;
    }
    invalid.restore(out, outStart);
}

} // namespace detail

QString FormatSQLText(const QString& text, const SqlFormatOptions& options)
{
    QString result;
    SqlFormatStream stream(options, [&result](QStringView piece) { result += piece; });
    stream.write(text);
    stream.finish();
    return result;
}

QString FormatSQLText(const QString& text, const QString& initialIndent, const TextWidthFunction& width,
                      qreal viewportWidth, const SqlRegionRules& rules)
{
    SqlFormatOptions options;
    options.initialIndent = initialIndent;
    options.width = width;
    options.viewportWidth = viewportWidth;
    options.rules = rules;
    return FormatSQLText(text, options);
}

} // namespace text
