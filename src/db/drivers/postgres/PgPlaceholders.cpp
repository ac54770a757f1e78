/*
 * Scans the SQL text once, left to right, copying characters to the output and replacing each bare
 * "?" with the next "$n". When a single-quoted string, quoted identifier, line comment, block
 * comment or dollar-quoted string starts, the whole span is copied unchanged in one step through
 * copyUntil, so no "?" inside it is counted. dollarTag decides whether a "$" opens a dollar quote;
 * any other "$" is copied as an ordinary character. A span with no closing delimiter runs to the
 * end of the text.
 */
#include "PgPlaceholders.h"

namespace db {

namespace {

bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The dollar-quote tag starting at `i` ("$$" or "$name$"), empty when there is none.
QString dollarTag(const QString& s, qsizetype i)
{
    if (i > 0 && (isIdentChar(s[i - 1]) || s[i - 1] == QLatin1Char('$')))
        return {}; // part of an identifier such as a$b, or a parameter like $1
    qsizetype j = i + 1;
    // A digit right after "$" makes it a positional parameter such as $1, not a tag.
    if (j < s.size() && s[j].isDigit())
        return {};
    while (j < s.size() && isIdentChar(s[j]))
        ++j;
    // Returns the tag including both dollars: for "$fn$" the loop stops on the second "$" and four
    // characters are returned, and for "$$" the loop does not run and two are returned.
    if (j < s.size() && s[j] == QLatin1Char('$'))
        return s.mid(i, j - i + 1);
    return {};
}

} // namespace

QString PgPlaceholders::translate(const QString& sql, int* count)
{
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    const qsizetype len = sql.size();
    qsizetype i = 0;
    // Appends sql[i, end) and moves i to end; every skipped span goes through this, so i and the
    // output stay in step.
    auto copyUntil = [&](qsizetype end) {
        out.append(QStringView(sql).mid(i, end - i));
        i = end;
    };
    while (i < len) {
        const QChar c = sql[i];
        if (c == QLatin1Char('?')) {
            // Numbering follows the order of appearance: "a = ? and b = ?" becomes "a = $1 and b =
            // $2".
            out.append(QLatin1Char('$') + QString::number(++n));
            ++i;
        } else if (c == QLatin1Char('\'')) {
            // E'...' allows backslash escapes; the E was already copied.
            const bool escapes =
                i > 0 && (sql[i - 1] == QLatin1Char('E') || sql[i - 1] == QLatin1Char('e')) &&
                (i < 2 || !isIdentChar(sql[i - 2]));
            qsizetype j = i + 1;
            while (j < len) {
                // A backslash skips the next character, so \' does not end an E string.
                if (escapes && sql[j] == QLatin1Char('\\')) {
                    j += 2;
                    continue;
                }
                if (sql[j] == QLatin1Char('\'')) {
                    // A doubled quote is a quote inside the string, not its end.
                    if (j + 1 < len && sql[j + 1] == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // j can pass len after a backslash at the very end, and equals len when the string is
            // unterminated; min keeps the copy inside the text.
            copyUntil(std::min(j + 1, len));
        } else if (c == QLatin1Char('"')) {
            qsizetype j = sql.indexOf(QLatin1Char('"'), i + 1);
            copyUntil(j < 0 ? len : j + 1);
        } else if (c == QLatin1Char('-') && i + 1 < len && sql[i + 1] == QLatin1Char('-')) {
            qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            copyUntil(j < 0 ? len : j);
        } else if (c == QLatin1Char('/') && i + 1 < len && sql[i + 1] == QLatin1Char('*')) {
            int depth = 0;
            qsizetype j = i;
            while (j < len) {
                if (sql[j] == QLatin1Char('/') && j + 1 < len && sql[j + 1] == QLatin1Char('*')) {
                    ++depth;
                    j += 2;
                } else if (sql[j] == QLatin1Char('*') && j + 1 < len &&
                           sql[j + 1] == QLatin1Char('/')) {
                    j += 2;
                    if (--depth == 0)
                        break;
                } else {
                    ++j;
                }
            }
            copyUntil(std::min(j, len));
        } else if (c == QLatin1Char('$')) {
            const QString tag = dollarTag(sql, i);
            if (tag.isEmpty()) {
                out.append(c);
                ++i;
            } else {
                // The closing tag is searched for after the opening one; without it the rest of
                // the text is copied.
                const qsizetype end = sql.indexOf(tag, i + tag.size());
                copyUntil(end < 0 ? len : end + tag.size());
            }
        } else {
            out.append(c);
            ++i;
        }
    }
    if (count)
        *count = n;
    return out;
}

} // namespace db
