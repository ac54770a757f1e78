/*
 * Recognises and runs script commands of the form "{$CMD ...}", and splits script text into items.
 * One case-insensitive expression, compiled once, serves the reader options, the splitter and the
 * checks. A command counts only when the match starts at the text's first non-blank character.
 * DoRunCommand splits the command body with CommandTokens and passes CONNECT, DISCONNECT and
 * SHELLEXEC to a ScriptCommandTarget, returning the text to show.
 */
#include "SqlCommands.h"

#include <QRegularExpression>

#include "CommandLine.h"
#include "db/ScriptReader.h"
#include "text/RegexSearch.h"

namespace {

const QRegularExpression& commandRegex()
{
    static const QRegularExpression re = text::compileRegex(SKVOCommandPattern(),
                                                            QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The command an item of the splitter is: a match at its start (blanks aside). A statement that
// merely holds the pattern in a literal or comment is no command.
QRegularExpressionMatch commandMatch(const QString& text)
{
    qsizetype start = 0;
    // Every character with a code of 32 or less counts as a blank, including tabs, line ends and
    // other control characters.
    while (start < text.size() && text[start].unicode() <= 32)
        ++start;
    return commandRegex().match(text, start, QRegularExpression::NormalMatch,
                                QRegularExpression::AnchorAtOffsetMatchOption);
}

} // namespace

QString SKVOCommandPattern()
{
    return QStringLiteral("{\\$CMD\\s+(.*)}");
}

QRegularExpression SKVOCommandExpression()
{
    return commandRegex();
}

QStringList SplitCommandText(const QString& input, const QString& delimiter, db::SqlFamily family)
{
    // The two-character text "\n" as delimiter means one item per line.
    const bool lines = delimiter.compare(QLatin1String("\\n"), Qt::CaseInsensitive) == 0;
    db::ScriptReader::Options options;
    options.delimiter = lines ? QStringLiteral("\n") : delimiter;
    // The family's own directives and bodies count where the text is cut the family's way.
    options.directives =
        !lines && (delimiter == QLatin1String(";") || delimiter == db::sqlLexicon(family).delimiter);
    options.command = commandRegex();
    options.strict = false;
    db::ScriptSource source(input);
    db::ScriptReader reader(source, family, options);

    QStringList items;
    db::ScriptReader::Item item;
    QString data;
    while (reader.next(item)) {
        QString text = TrimControl(item.text);
        // The item becomes the statement, the delimiter, a line end, every data chunk, and a
        // closing "\." line marker.
        if (item.copyData) {
            // The data lines stay with their COPY statement, so no part of the text is lost or
            // sent as statements of its own.
            text += delimiter + QLatin1Char('\n');
            for (;;) {
                const db::Result<db::ScriptReader::Data> d = reader.readData(data);
                // An error or any result other than a chunk ends the data.
                if (!d.ok() || d.value() != db::ScriptReader::Data::Chunk)
                    break;
                text += data;
            }
            text += QLatin1String("\\.");
        }
        // Empty items and items holding only the delimiter are dropped.
        if (!text.isEmpty() && text != delimiter)
            items << text;
    }
    return items;
}

bool TextIsSKVOCommand(const QString& text)
{
    return commandMatch(text).hasMatch();
}

QString CommandText(const QString& text)
{
    const QRegularExpressionMatch m = commandMatch(text);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

bool SKVOCommandIs(const QString& text, const QString& command)
{
    const QRegularExpressionMatch m = commandMatch(text);
    // This is a prefix test on the trimmed body: "{$CMD connect x}" is CONNECT, and so is any
    // command whose body starts with "CONNECT".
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
        // A quoted token runs to the next lone quote, with "" standing for one quote, so `"a ""b""
        // c"` gives `a "b" c`. A quote left open takes the rest of the text.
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
    // The padding makes tokens[1] exist for a command given without parameters.
    for (int i = 0; i < 5; ++i)
        tokens << QString();
    const QString name = tokens[0];
    const QString param = tokens[1].trimmed();
    if (name.compare(QLatin1String("CONNECT"), Qt::CaseInsensitive) == 0) {
        if (param.isEmpty())
            return QStringLiteral("No parameters supplied");
        if (auto e = target.ConnectToPath(param); !e.ok())
            return e.message();
        // Texts for success end with CR LF; the failure texts do not.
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
