#include "ScriptSplitter.h"

#include <QRegularExpression>

namespace db {

namespace {

bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Length of a dollar-quote tag ("$$" or "$tag$") starting at i, 0 when there is none. A "$"
// followed by a digit is a parameter, not a tag.
qsizetype dollarTag(const QString& s, qsizetype i)
{
    if (s[i] != QLatin1Char('$'))
        return 0;
    qsizetype j = i + 1;
    if (j < s.size() && s[j].isDigit())
        return 0;
    while (j < s.size() && isIdentChar(s[j]))
        ++j;
    if (j < s.size() && s[j] == QLatin1Char('$'))
        return j - i + 1;
    return 0;
}

bool atLineStart(const QString& s, qsizetype i)
{
    qsizetype k = i - 1;
    while (k >= 0 && (s[k] == QLatin1Char(' ') || s[k] == QLatin1Char('\t')))
        --k;
    return k < 0 || s[k] == QLatin1Char('\n') || s[k] == QLatin1Char('\r');
}

qsizetype lineEnd(const QString& s, qsizetype i)
{
    while (i < s.size() && s[i] != QLatin1Char('\n') && s[i] != QLatin1Char('\r'))
        ++i;
    return i;
}

// Skips a literal, comment or body starting at i; returns the index after it (s.size() when it
// stays open) or i when nothing starts here. `open` receives what stayed open.
qsizetype skipNonCode(const QString& s, qsizetype i, QString* open)
{
    const QChar c = s[i];
    const QChar next = i + 1 < s.size() ? s[i + 1] : QChar();
    if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
        qsizetype j = i + 1;
        while (j < s.size()) {
            if (s[j] == c) {
                if (j + 1 < s.size() && s[j + 1] == c) { // doubled quote
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        if (open)
            *open = c == QLatin1Char('\'') ? QStringLiteral("string literal") : QStringLiteral("quoted name");
        return s.size();
    }
    if (c == QLatin1Char('-') && next == QLatin1Char('-'))
        return lineEnd(s, i);
    if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
        const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
        if (end < 0) {
            if (open)
                *open = QStringLiteral("comment");
            return s.size();
        }
        return end + 2;
    }
    if (const qsizetype tag = dollarTag(s, i)) {
        const QString t = s.mid(i, tag);
        const qsizetype end = s.indexOf(t, i + tag);
        if (end < 0) {
            if (open)
                *open = QStringLiteral("dollar-quoted body");
            return s.size();
        }
        return end + tag;
    }
    return i;
}

int lineOf(const QString& s, qsizetype pos)
{
    return 1 + static_cast<int>(QStringView(s).left(pos).count(QLatin1Char('\n')));
}

} // namespace

QList<ScriptSplitter::Command> ScriptSplitter::split(const QString& s)
{
    QList<Command> commands;
    qsizetype start = 0;
    // Line numbers are counted incrementally: lineAt is the line of position countedTo.
    qsizetype countedTo = 0;
    int lineAt = 1;
    auto lineOfPos = [&](qsizetype pos) {
        for (; countedTo < pos; ++countedTo)
            if (s[countedTo] == QLatin1Char('\n'))
                ++lineAt;
        return lineAt;
    };
    auto add = [&](qsizetype end) {
        const QString text = s.mid(start, end - start).trimmed();
        if (!text.isEmpty()) {
            qsizetype first = start;
            while (first < end && s[first].isSpace())
                ++first;
            commands.append({text, lineOfPos(first)});
        }
    };
    static const QRegularExpression setTerm(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)(\\s+\\S+)?\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    qsizetype i = 0;
    while (i < s.size()) {
        const qsizetype skipped = skipNonCode(s, i, nullptr);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        if (atLineStart(s, i)) {
            // DELIMITER <new>: a whole line, no terminator.
            if (s.mid(i, 10).compare(QLatin1String("DELIMITER "), Qt::CaseInsensitive) == 0 ||
                s.mid(i, 10).compare(QLatin1String("DELIMITER\t"), Qt::CaseInsensitive) == 0) {
                const qsizetype end = lineEnd(s, i);
                const QString d = s.mid(i + 10, end - i - 10).trimmed();
                if (!d.isEmpty()) {
                    add(i);
                    m_delimiter = d;
                    start = i = end;
                    continue;
                }
            }
            if (m_goSeparates && s.mid(i, 2).compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0) {
                const qsizetype end = lineEnd(s, i);
                if (s.mid(i, end - i).trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0) {
                    add(i);
                    start = i = end;
                    continue;
                }
            }
        }
        if (!m_delimiter.isEmpty() && QStringView(s).mid(i).startsWith(m_delimiter)) {
            const QString command = s.mid(start, i - start);
            const qsizetype after = i + m_delimiter.size();
            const QRegularExpressionMatch m = setTerm.match(command);
            if (m.hasMatch())
                m_delimiter = m.captured(1);
            else
                add(i);
            start = i = after;
            continue;
        }
        ++i;
    }
    add(s.size());
    return commands;
}

QString ScriptSplitter::validate(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size()) {
        QString open;
        const qsizetype skipped = skipNonCode(s, i, &open);
        if (!open.isEmpty())
            return QStringLiteral("Unterminated %1 starting at line %2").arg(open).arg(lineOf(s, i));
        i = skipped != i ? skipped : i + 1;
    }
    return {};
}

} // namespace db
