#include "ReferenceColouring.h"

#include <QRegularExpression>

#include "text/RegexSearch.h"

namespace reference {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QRegularExpression rx(const QString& pattern, QRegularExpression::PatternOptions options)
{
    return text::compileRegex(pattern, options);
}

// 1-based position of `marker` in `t` at or after 0-based `from`, 0 when absent (as Pos does).
qsizetype pos1(const QString& t, const QString& marker, qsizetype from)
{
    if (marker.isEmpty())
        return 0;
    return t.indexOf(marker, from) + 1;
}

} // namespace

Document::Document(QStringList lines, Rules rules) : m_lines(std::move(lines)), m_rules(std::move(rules))
{
    // The two cleaning expressions cannot reach across a line break (their dots do not match
    // one), so cleaning the text above a line equals cleaning each line above it on its own; the
    // cleaned lines are therefore computed once.
    const QRegularExpression::PatternOptions dotAll = QRegularExpression::DotMatchesEverythingOption;
    m_tokens = {
        {m_rules.stringConst, rx(QStringLiteral("'[^']*?(?:'|$)"), dotAll), kString},
        {m_rules.multiLineCommentStart, rx(QStringLiteral("/\\*.*?(?:(\\*/)|$)"), dotAll), kComment},
        {QStringLiteral("--"), rx(QStringLiteral("--.*?(?=$)"), dotAll | QRegularExpression::MultilineOption), kComment},
    };
    for (const QString& p : std::as_const(m_rules.specialPatterns))
        m_specials << text::specialRuleExpression(p);

    const QRegularExpression str = rx(m_rules.mlStrConstOnSingleLineRegEx, {});
    const QRegularExpression comm = rx(m_rules.mlCommOnSingleLineRegEx, {});
    for (const QString& line : std::as_const(m_lines)) {
        m_rawStart << m_raw.size();
        m_cleanStart << m_clean.size();
        QString c = line;
        c.remove(str);
        c.remove(comm);
        m_raw += line + kCrLf;
        m_clean += c + kCrLf;
    }
}

QList<int> Document::lineColours(int i, bool cleanAbove) const
{
    const QString& line = m_lines.at(i);
    QList<int> attrs(line.size(), kNone);
    auto colour = [&](qsizetype start0, qsizetype length, int attr) {
        for (qsizetype k = start0; k < start0 + length && k < attrs.size(); ++k)
            attrs[k] = attr;
    };

    // Step 2: the working copy.
    qsizetype tl = line.size();
    while (tl > 0 && line.at(tl - 1).unicode() < 33)
        --tl;
    QString L = line.left(tl) + QLatin1Char(' ');

    // Step 3: strings and comments, with the text above the line.
    if (!m_rules.mlStrConstOnSingleLineRegEx.isEmpty() && !m_rules.mlCommOnSingleLineRegEx.isEmpty()) {
        const QString P = cleanAbove ? m_clean.left(m_cleanStart.at(i)) : m_raw.left(m_rawStart.at(i));
        QString T = P + L;
        const qsizetype n = P.size();
        const auto& tokens = m_tokens;
        // Everything before the end of the last blanked match holds no marker any more (the match
        // started at the smallest marker position and is now blanks), so searching from there
        // gives the same positions as searching T from its start, and a position that still lies
        // ahead stays valid until the scan passes it.
        qsizetype from = 0;
        qsizetype position[3];
        for (int k = 0; k < 3; ++k)
            position[k] = pos1(T, tokens[k].marker, 0);
        for (;;) {
            qsizetype m = 0;
            int which = -1;
            for (int k = 0; k < 3; ++k) {
                if (position[k] > 0 && (m == 0 || position[k] < m)) {
                    m = position[k];
                    which = k;
                }
            }
            if (which < 0)
                break;
            qsizetype index, length;
            bool matched;
            {
                // (The subject is valid UTF-16; checking it on every call would read the whole
                // text each time. The match is dropped before T is written, so T is not copied.)
                const QRegularExpressionMatch match = tokens[which].re.match(
                    T, from, QRegularExpression::NormalMatch,
                    QRegularExpression::DontCheckSubjectStringMatchOption);
                matched = match.hasMatch();
                index = match.capturedStart() + 1;
                length = match.capturedLength();
            }
            if (matched) {
                if (n < index + length) {
                    qsizetype start1, len;
                    if (n < index) {
                        start1 = index - n;
                        len = length;
                    } else {
                        start1 = 1;
                        len = index + length - n - 1;
                    }
                    colour(start1 - 1, len, tokens[which].attr);
                    for (qsizetype k = start1 - 1; k < start1 - 1 + len && k < L.size(); ++k)
                        L[k] = QLatin1Char(' ');
                }
            } else {
                // A marker its pattern does not match: blank the marker so the loop ends.
                index = m;
                length = tokens[which].marker.size();
            }
            for (qsizetype k = index - 1; k < index - 1 + length; ++k)
                T[k] = QLatin1Char(' ');
            from = index - 1 + length;
            for (int k = 0; k < 3; ++k) {
                if (position[k] > 0 && position[k] - 1 < from)
                    position[k] = pos1(T, tokens[k].marker, from);
            }
        }
    }

    // Step 4: words between delimiters.
    qsizetype ws = 0;
    for (qsizetype k = 0; k < L.size(); ++k) {
        if (!m_rules.wordDelims.contains(L.at(k)))
            continue;
        const QString word = L.mid(ws, k - ws);
        if (!word.isEmpty()) {
            if (m_rules.keyWords && m_rules.keyWords->contains(word))
                colour(ws, word.size(), kKeyWord);
            else if (m_rules.functions && m_rules.functions->contains(word))
                colour(ws, word.size(), kFunction);
        }
        ws = k + 1;
    }

    // Step 5: special rules in order.
    for (int r = 0; r < m_rules.specialPatterns.size(); ++r) {
        const QRegularExpression& re = m_specials.at(r);
        const QString subject = L;
        for (auto it = re.globalMatch(subject); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const qsizetype s = match.capturedStart(), len = match.capturedLength();
            if (len == 0 || s >= line.size())
                continue;
            colour(s, len, kSpecial + r);
            for (qsizetype k = s; k < s + len; ++k)
                L[k] = QLatin1Char(' ');
        }
    }
    return attrs;
}

Rules sqlRules(const text::WordList* keyWords, const text::WordList* functions)
{
    Rules r;
    r.wordDelims = QStringLiteral(" '/*(),=;:^\t");
    r.stringConst = QStringLiteral("'");
    r.multiLineCommentStart = QStringLiteral("/*");
    r.mlCommOnSingleLineRegEx = QStringLiteral("/\\*.*?\\*/");
    r.mlStrConstOnSingleLineRegEx = QStringLiteral("'.*?'");
    r.keyWords = keyWords;
    r.functions = functions;
    r.specialPatterns = {
        QStringLiteral("@@@\\[([^\\]]+)\\]\\.\\[([^\\]]+)\\]\\.\\[([^\\]]+)\\]\\.\\[([^\\]]+)\\]\\.\\[([^\\]]+)\\]"),
        QStringLiteral("{\\$CMD\\s+(.*)}"),
    };
    return r;
}

text::SqlLexRules lexRules(const Rules& rules)
{
    text::SqlLexRules r;
    r.wordDelims = rules.wordDelims;
    r.stringConst = rules.stringConst;
    r.blockCommentStart = rules.multiLineCommentStart;
    r.blockCommentEnd = QStringLiteral("*/");
    r.multiLine = !rules.mlCommOnSingleLineRegEx.isEmpty() && !rules.mlStrConstOnSingleLineRegEx.isEmpty();
    r.keyWords = rules.keyWords;
    r.functions = rules.functions;
    for (const QString& p : rules.specialPatterns)
        r.specials << text::specialRuleExpression(p);
    return r;
}

QList<int> spansToAttrs(const QList<text::LexSpan>& spans, qsizetype lineLength)
{
    QList<int> attrs(lineLength, kNone);
    for (const text::LexSpan& s : spans) {
        int attr = kNone;
        switch (s.kind) {
        case text::SpanKind::String: attr = kString; break;
        case text::SpanKind::Comment: attr = kComment; break;
        case text::SpanKind::KeyWord: attr = kKeyWord; break;
        case text::SpanKind::Function: attr = kFunction; break;
        case text::SpanKind::Special: attr = kSpecial + s.rule; break;
        }
        for (qsizetype k = s.start; k < s.start + s.length && k < lineLength; ++k)
            attrs[k] = attr;
    }
    return attrs;
}

QList<QList<int>> lexerColours(const QStringList& lines, const text::SqlLexRules& rules)
{
    QList<QList<int>> out;
    text::LexState state = text::LexState::Normal;
    for (const QString& line : lines) {
        const text::LexLine r = text::lexSqlLine(line, state, rules);
        out << spansToAttrs(r.spans, line.size());
        state = r.state;
    }
    return out;
}

QString describe(const QString& line, const QList<int>& attrs)
{
    static const char codes[] = ".sckf";
    QString s;
    for (int a : attrs)
        s += a >= kSpecial ? QChar(u'0' + (a - kSpecial)) : QChar::fromLatin1(codes[a]);
    return QStringLiteral("\n  |%1|\n  |%2|").arg(line, s);
}

} // namespace reference
