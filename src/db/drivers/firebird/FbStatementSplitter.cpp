#include "FbStatementSplitter.h"

#include <QRegularExpression>

#include "db/ScriptSplitter.h"

namespace db {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The closing delimiter of a Q'x...x' literal's opening one.
QChar closingOf(QChar open)
{
    switch (open.unicode()) {
    case '(':
        return QLatin1Char(')');
    case '[':
        return QLatin1Char(']');
    case '{':
        return QLatin1Char('}');
    case '<':
        return QLatin1Char('>');
    default:
        return open;
    }
}

// Whether a statement starting with these words carries a PSQL body.
bool hasBody(const QStringList& words)
{
    static const QStringList objects{QStringLiteral("PROCEDURE"), QStringLiteral("TRIGGER"),
                                     QStringLiteral("FUNCTION"), QStringLiteral("PACKAGE")};
    if (words.size() >= 2 && words[0] == QLatin1String("EXECUTE") && words[1] == QLatin1String("BLOCK"))
        return true;
    int i = 0;
    if (words.value(0) == QLatin1String("CREATE") && words.value(1) == QLatin1String("OR") &&
        words.value(2) == QLatin1String("ALTER"))
        i = 3;
    else if (words.value(0) == QLatin1String("CREATE") || words.value(0) == QLatin1String("ALTER") ||
             words.value(0) == QLatin1String("RECREATE"))
        i = 1;
    else
        return false;
    return objects.contains(words.value(i));
}

} // namespace

QStringList FbStatementSplitter::split(const QString& text)
{
    static const QRegularExpression setTerm(QStringLiteral("(^|\\n)\\s*SET\\s+TERM\\s"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (setTerm.match(text).hasMatch()) {
        QStringList out;
        for (const ScriptSplitter::Command& c : ScriptSplitter().split(text))
            out << c.text;
        return out;
    }

    QStringList out;
    const qsizetype n = text.size();
    qsizetype start = 0, i = 0;
    QStringList words;    // the statement's first words, upper case
    bool body = false;    // the statement has a PSQL body
    bool inBody = false;  // its AS was passed
    int blocks = 0;       // open BEGIN/CASE ... END
    bool opened = false;  // a BEGIN was seen in the body
    int parens = 0;

    auto finish = [&](qsizetype end) {
        const QString s = text.mid(start, end - start).trimmed();
        if (!s.isEmpty())
            out << s;
        words.clear();
        body = inBody = opened = false;
        blocks = parens = 0;
    };

    while (i < n) {
        const QChar c = text[i];
        // Comments.
        if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
            while (i < n && text[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            continue;
        }
        // Literals and quoted names.
        if ((c == QLatin1Char('q') || c == QLatin1Char('Q')) && i + 2 < n && text[i + 1] == QLatin1Char('\'') &&
            (i == 0 || !isWordChar(text[i - 1]))) {
            const QChar close = closingOf(text[i + 2]);
            qsizetype j = i + 3;
            while (j + 1 < n && !(text[j] == close && text[j + 1] == QLatin1Char('\'')))
                ++j;
            i = j + 2;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < n) {
                if (text[j] == c) {
                    if (j + 1 < n && text[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('(')) {
            ++parens;
        } else if (c == QLatin1Char(')')) {
            parens = std::max(0, parens - 1);
        } else if (c == QLatin1Char(';')) {
            const bool bodyOpen = body && inBody && (!opened || blocks > 0);
            if (!bodyOpen) {
                finish(i);
                start = i + 1;
            }
        } else if (isWordChar(c) && (i == 0 || !isWordChar(text[i - 1]))) {
            qsizetype j = i;
            while (j < n && isWordChar(text[j]))
                ++j;
            const QString word = text.mid(i, j - i).toUpper();
            if (words.size() < 4) {
                words << word;
                if (words.size() <= 4)
                    body = hasBody(words);
            }
            if (body) {
                if (!inBody && parens == 0 && word == QLatin1String("AS"))
                    inBody = true;
                else if (inBody && (word == QLatin1String("BEGIN") || word == QLatin1String("CASE"))) {
                    ++blocks;
                    opened = true;
                } else if (inBody && word == QLatin1String("END")) {
                    blocks = std::max(0, blocks - 1);
                }
            }
            i = j;
            continue;
        }
        ++i;
    }
    finish(n);
    return out;
}

} // namespace db
