/*
 * Keeps an ordered list of key/value pairs whose keys match ignoring case, and reads and writes it
 * as ODBC connection-string text. parse() only scans text into pairs and does not touch the
 * object. addText() checks the whole text with parse() first and then applies each pair through
 * set(), so a later duplicate replaces an earlier one and an empty value drops its key. text()
 * writes every pair, bracing values through escape(), and maskedText() writes a copy whose
 * password values are replaced.
 */
#include "OdbcConnectionString.h"

namespace db {

namespace {
// Only "PWD" and "Password", in any case, count as password keys; maskedText() hides the values of
// these keys and no others.
bool isPasswordKey(const QString& key)
{
    return key.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0 ||
           key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0;
}
} // namespace

void OdbcConnectionString::set(const QString& key, const QString& value)
{
    // The search ignores case, so setting "server" after "SERVER" changes the value in place and
    // keeps the first spelling and position.
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items[i].first.compare(key, Qt::CaseInsensitive) == 0) {
            // The function returns right after removeAt(), so the loop never steps on with indexes
            // that have shifted.
            if (value.isEmpty())
                m_items.removeAt(i);
            else
                m_items[i].second = value;
            return;
        }
    // An empty value for a key that is not present adds nothing, so set() never stores an empty
    // value.
    if (!value.isEmpty())
        m_items.append({key, value});
}

// Returns the first pair whose key matches ignoring case. The result is an empty QString when no
// key matches.
QString OdbcConnectionString::value(const QString& key) const
{
    for (const auto& [k, v] : m_items)
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

bool OdbcConnectionString::contains(const QString& key) const
{
    for (const auto& item : m_items)
        if (item.first.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Parsing first means malformed text adds nothing: "A=1;B={x" fails with no change to the object.
// With "A=1;a=2;B=", A ends as "2" under the spelling "A", and B is not added.
Result<> OdbcConnectionString::addText(const QString& text)
{
    const Result<QList<QPair<QString, QString>>> pairs = parse(text);
    if (!pairs.ok())
        return pairs.error();
    for (const auto& [k, v] : pairs.value())
        set(k, v);
    return {};
}

// Braces are needed for ';', '{', '}', '=', or a blank at either end, which parse() would
// otherwise trim. Only '}' is doubled, because parse() reads "}}" inside braces as one '}'.
// Example: "a}b " becomes "{a}}b }".
QString OdbcConnectionString::escape(const QString& value)
{
    bool braces = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{')) ||
                  value.contains(QLatin1Char('}')) || value.contains(QLatin1Char('=')) ||
                  (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!braces)
        return value;
    QString inner = value;
    inner.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + inner + QLatin1Char('}');
}

// Every pair ends with ';', the last one included. A DRIVER value that starts with '/' (a path)
// goes through escape() like the others. Any other DRIVER value is always braced: "My Driver"
// gives "DRIVER={My Driver};".
QString OdbcConnectionString::text() const
{
    QString out;
    for (const auto& [k, v] : m_items) {
        // The driver's name is always braced: names often hold blanks.
        if (k.compare(QLatin1String("DRIVER"), Qt::CaseInsensitive) == 0 &&
            !v.startsWith(QLatin1Char('/')))
            out += k + QStringLiteral("={") + QString(v).replace(QLatin1Char('}'), QLatin1String("}}")) +
                   QStringLiteral("};");
        else
            out += k + QLatin1Char('=') + escape(v) + QLatin1Char(';');
    }
    return out;
}

QString OdbcConnectionString::maskedText() const
{
    // The pairs are appended straight to the copy rather than through set(), which keeps their
    // order. text() then applies its usual bracing rules to "***".
    OdbcConnectionString masked;
    for (const auto& [k, v] : m_items)
        masked.m_items.append({k, isPasswordKey(k) ? QStringLiteral("***") : v});
    return masked.text();
}

// Pairs are separated by ';'. Each key runs up to '=' and is trimmed. Each value is either braced
// or runs to the next ';' and is trimmed. Duplicate keys are all returned in order. Any malformed
// pair fails the whole text.
Result<QList<QPair<QString, QString>>> OdbcConnectionString::parse(const QString& text)
{
    QList<QPair<QString, QString>> out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto fail = [](const QString& why) { return Error::make(why); };
    while (i < n) {
        // Skips empty parts such as ";;" and blanks before a key.
        while (i < n && (text[i] == QLatin1Char(';') || text[i].isSpace()))
            ++i;
        if (i >= n)
            break;
        const qsizetype keyStart = i;
        while (i < n && text[i] != QLatin1Char('=') && text[i] != QLatin1Char(';'))
            ++i;
        const QString key = text.mid(keyStart, i - keyStart).trimmed();
        // The key ran into ';' or the end without an '=': "A=1;B;" fails with "\"B\" has no
        // \"=\"".
        if (i >= n || text[i] != QLatin1Char('='))
            return fail(QStringLiteral("\"%1\" has no \"=\"").arg(key));
        // The position is 1-based and counts from after the skipped blanks: "=x" reports position
        // 1, and " =x" reports 2.
        if (key.isEmpty())
            return fail(QStringLiteral("a value without a key at position %1").arg(keyStart + 1));
        ++i; // '='
        // Only spaces are skipped here, so a tab before '{' makes the value unbraced.
        while (i < n && text[i] == QLatin1Char(' '))
            ++i;
        QString value;
        // Inside braces, text is kept as written, including ';', '=' and blanks. "}}" gives one
        // '}', and a single '}' closes the value: "PWD={a;}}b}" gives "a;}b".
        if (i < n && text[i] == QLatin1Char('{')) {
            ++i;
            bool closed = false;
            while (i < n) {
                if (text[i] == QLatin1Char('}')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('}')) {
                        value += QLatin1Char('}');
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += text[i++];
            }
            if (!closed)
                return fail(QStringLiteral("the value of \"%1\" opens a brace that is not closed").arg(key));
            // After the closing brace, only spaces and then ';' or the end may follow. "A={x}y"
            // fails.
            while (i < n && text[i] == QLatin1Char(' '))
                ++i;
            if (i < n && text[i] != QLatin1Char(';'))
                return fail(QStringLiteral("text after the braced value of \"%1\"").arg(key));
        } else {
            const qsizetype valueStart = i;
            while (i < n && text[i] != QLatin1Char(';'))
                ++i;
            // An unbraced value is trimmed: "A= 1 ;" gives "1", and "A=;" gives an empty value,
            // which addText() then drops.
            value = text.mid(valueStart, i - valueStart).trimmed();
        }
        out.append({key, value});
    }
    return out;
}

} // namespace db
