#include "SqlCommands.h"

#include <QRegularExpression>

#include "CommandLine.h"
#include "text/RegexSearch.h"

namespace {

// Marks the characters that lie inside a string literal, quoted name or dollar-quoted body.
std::vector<bool> protectedMask(const QString& s, bool dollarBodies)
{
    std::vector<bool> mask(s.size(), false);
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            qsizetype j = i + 1;
            while (j < s.size()) {
                if (s[j] == c) {
                    if (j + 1 < s.size() && s[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const qsizetype end = std::min(j + 1, s.size());
            for (qsizetype k = i; k < end; ++k)
                mask[k] = true;
            i = end;
            continue;
        }
        if (c == QLatin1Char('$') && dollarBodies) {
            qsizetype j = i + 1;
            if (j < s.size() && !s[j].isDigit()) {
                while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_')))
                    ++j;
                if (j < s.size() && s[j] == QLatin1Char('$')) {
                    const QString tag = s.mid(i, j - i + 1);
                    const qsizetype close = s.indexOf(tag, j + 1);
                    const qsizetype end = close < 0 ? s.size() : close + tag.size();
                    for (qsizetype k = i; k < end; ++k)
                        mask[k] = true;
                    i = end;
                    continue;
                }
            }
        }
        ++i;
    }
    return mask;
}

const QRegularExpression& commandRegex()
{
    static const QRegularExpression re = text::compileRegex(SKVOCommandPattern(),
                                                            QRegularExpression::CaseInsensitiveOption);
    return re;
}

} // namespace

QString SKVOCommandPattern()
{
    return QStringLiteral("{\\$CMD\\s+(.*)}");
}

QString RemoveSqlComments(const QString& s)
{
    QString out;
    out.reserve(s.size());
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        qsizetype end = -1; // end of a protected piece starting here
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            qsizetype j = i + 1;
            while (j < n && !(s[j] == c && !(j + 1 < n && s[j + 1] == c)))
                j += s[j] == c ? 2 : 1;
            end = std::min(j + 1, n);
        } else if (c == QLatin1Char('$') && i + 1 < n && !next.isDigit()) {
            qsizetype j = i + 1;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_')))
                ++j;
            if (j < n && s[j] == QLatin1Char('$')) {
                const QString tag = s.mid(i, j - i + 1);
                const qsizetype close = s.indexOf(tag, j + 1);
                end = close < 0 ? n : close + tag.size();
            }
        }
        if (end > i) {
            out += QStringView(s).mid(i, end - i);
            i = end;
            continue;
        }
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n') && s[i] != QLatin1Char('\r'))
                ++i;
            out += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype close = s.indexOf(QLatin1String("*/"), i + 2);
            if (close >= 0) {
                out += QLatin1Char(' ');
                i = close + 2;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

QStringList SplitCommandText(const QString& input, const QString& delimiter)
{
    QStringList items;
    QString text = TrimControl(RemoveSqlComments(input));
    if (text.isEmpty())
        return items;

    const QString command = QStringLiteral("(?i:") + SKVOCommandPattern() + QLatin1Char(')');
    QString pattern;
    if (delimiter.isEmpty()) {
        pattern = command;
    } else if (delimiter.compare(QLatin1String("\\n"), Qt::CaseInsensitive) == 0) {
        pattern = QStringLiteral("\\n|") + command;
    } else {
        QString d = QRegularExpression::escape(delimiter);
        d.replace(QLatin1String("\\\r\\\n"), QLatin1String("\\r\\n"));
        pattern = d + QLatin1Char('|') + command;
    }
    const QRegularExpression re = text::compileRegex(pattern, QRegularExpression::NoPatternOption);

    auto add = [&](const QString& item) {
        const QString t = TrimControl(item);
        if (!t.isEmpty() && t != delimiter)
            items << t;
    };

    // A delimiter such as "$$" is a delimiter, not the start of a dollar-quoted body.
    const std::vector<bool> mask = protectedMask(text, !delimiter.startsWith(QLatin1Char('$')));
    qsizetype pos = 0;
    while (pos < text.size()) {
        QRegularExpressionMatch m;
        qsizetype from = pos;
        bool found = false;
        while (from < text.size()) {
            m = re.match(text, from);
            if (!m.hasMatch())
                break;
            if (!mask[m.capturedStart()] && m.capturedLength() > 0) {
                found = true;
                break;
            }
            from = m.capturedStart() + 1;
        }
        if (!found) {
            add(text.mid(pos));
            break;
        }
        add(text.mid(pos, m.capturedStart() - pos));
        if (m.captured() != delimiter)
            add(m.captured());
        pos = m.capturedEnd();
    }
    return items;
}

bool TextIsSKVOCommand(const QString& text)
{
    return commandRegex().match(text).hasMatch();
}

QString CommandText(const QString& text)
{
    const QRegularExpressionMatch m = commandRegex().match(text);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

bool SKVOCommandIs(const QString& text, const QString& command)
{
    const QRegularExpressionMatch m = commandRegex().match(text);
    return m.hasMatch() && m.captured(1).trimmed().startsWith(command, Qt::CaseInsensitive);
}

QStringList CommandTokens(const QString& s)
{
    QStringList tokens;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        while (i < n && s[i].unicode() <= 32)
            ++i;
        if (i >= n)
            break;
        QString token;
        if (s[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (s[i] == QLatin1Char('"')) {
                    if (i + 1 < n && s[i + 1] == QLatin1Char('"')) {
                        token += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                token += s[i++];
            }
        } else {
            while (i < n && s[i].unicode() > 32)
                token += s[i++];
        }
        tokens << token;
    }
    return tokens;
}

QString DoRunCommand(const QString& cmdText, ScriptCommandTarget& target)
{
    QStringList tokens = CommandTokens(CommandText(cmdText));
    if (tokens.isEmpty())
        return QStringLiteral("Empty command");
    for (int i = 0; i < 5; ++i)
        tokens << QString();
    const QString name = tokens[0];
    const QString param = tokens[1].trimmed();
    if (name.compare(QLatin1String("CONNECT"), Qt::CaseInsensitive) == 0) {
        if (param.isEmpty())
            return QStringLiteral("No parameters supplied");
        if (auto e = target.ConnectToPath(param); !e.ok())
            return e.message();
        return QStringLiteral("Successfully connected to \"%1\"\r\n").arg(param);
    }
    if (name.compare(QLatin1String("DISCONNECT"), Qt::CaseInsensitive) == 0) {
        target.CloseConnection();
        return QStringLiteral("Successfully disconnected\r\n");
    }
    if (name.compare(QLatin1String("SHELLEXEC"), Qt::CaseInsensitive) == 0) {
        if (param.isEmpty())
            return QStringLiteral("No parameters supplied");
        target.ShellOpen(param);
        return QStringLiteral("Successfully launched ") + param + QStringLiteral("\r\n");
    }
    return QStringLiteral("Unknow command: \"%1\"").arg(name);
}
