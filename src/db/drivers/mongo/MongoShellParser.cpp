/*
 * Turns mongo-shell-style text into MongoStatement values whose commandJson is an Extended JSON
 * command document. split first cuts the text into statements at ";" or at line ends outside
 * brackets. parseOne rejects text that starts with neither "{" nor "db.", then tokenizes the rest
 * and walks the tokens with Reader. Reader rewrites shell literals such as unquoted keys, regexes
 * and NumberLong(...) as JSON text. parseOne then maps db.<collection>.<method>(...) forms onto
 * find, aggregate, count, insert, update and delete commands. parse stops at the first failing
 * statement and wraps its error with the statement's start and the list of supported forms.
 */
#include "MongoShellParser.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace db {

namespace {

struct Token {
    // End also marks the default token that Reader::peek returns past the last token.
    enum Type { End, Ident, String, Number, Punct, Regex } type = End;
    QString text;  // identifier, string value, number text, punctuation character, regex pattern
    QString flags; // regex options
};

bool isIdentStart(QChar c)
{
    // "$" counts as an identifier character, so operator keys like $gt need no quotes.
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

bool isIdentPart(QChar c)
{
    return isIdentStart(c) || c.isDigit();
}

// Punctuation after which a "/" starts a regular expression rather than dividing.
bool regexMayFollow(const QList<Token>& tokens)
{
    // At the start of input a "/" begins a regex.
    if (tokens.isEmpty())
        return true;
    const Token& t = tokens.last();
    // After any other token a lone "/" is not taken as a regex. Since "/" is not in the
    // punctuation set, it ends up as an "Unexpected character" error.
    return t.type == Token::Punct && QStringLiteral("(,[{:").contains(t.text);
}

Result<QList<Token>> tokenize(const QString& s)
{
    QList<Token> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    // Positions in messages are 1-based and use i at the time of the call.
    auto fail = [&](const QString& what) {
        return Error::make(QStringLiteral("%1 at position %2").arg(what).arg(i + 1));
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('/')) {
            // Stops at the newline without consuming it, so the next pass skips it as space.
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const qsizetype e = s.indexOf(QStringLiteral("*/"), i + 2);
            if (e < 0)
                return fail(QStringLiteral("Unterminated comment"));
            i = e + 2;
        } else if (c == QLatin1Char('/') && regexMayFollow(out)) {
            Token t{Token::Regex, {}, {}};
            ++i;
            bool inClass = false;
            // A "/" inside a [...] class does not end the pattern, so /[/]x/ gives the pattern
            // "[/]x".
            while (i < n && (inClass || s[i] != QLatin1Char('/'))) {
                if (s[i] == QLatin1Char('\n'))
                    return fail(QStringLiteral("Unterminated regular expression"));
                // A backslash and the character after it are both copied, so /a\/b/ keeps "a\/b"
                // as the pattern, and an escaped "[" or "]" does not toggle the class state.
                if (s[i] == QLatin1Char('\\') && i + 1 < n) {
                    t.text += s[i];
                    ++i;
                } else if (s[i] == QLatin1Char('['))
                    inClass = true;
                else if (s[i] == QLatin1Char(']'))
                    inClass = false;
                t.text += s[i];
                ++i;
            }
            if (i >= n)
                return fail(QStringLiteral("Unterminated regular expression"));
            ++i;
            // Letters straight after the closing slash become the options, so /ab/i has the flags
            // "i".
            while (i < n && s[i].isLetter())
                t.flags += s[i++];
            out.append(t);
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            Token t{Token::String, {}, {}};
            const qsizetype start = i;
            ++i;
            // The closing quote must match the opening one, so 'say "hi"' needs no escapes.
            while (i < n && s[i] != c) {
                if (s[i] == QLatin1Char('\\') && i + 1 < n) {
                    const QChar e = s[i + 1];
                    i += 2;
                    // Escapes are decoded to raw characters here. jsonQuote re-escapes them when
                    // the value is written out.
                    switch (e.unicode()) {
                    case 'n': t.text += QLatin1Char('\n'); break;
                    case 't': t.text += QLatin1Char('\t'); break;
                    case 'r': t.text += QLatin1Char('\r'); break;
                    case 'b': t.text += QLatin1Char('\b'); break;
                    case 'f': t.text += QLatin1Char('\f'); break;
                    case '0': t.text += QChar(0); break;
                    case 'u': {
                        bool ok = false;
                        const uint code = s.mid(i, 4).toUInt(&ok, 16);
                        if (!ok || i + 4 > n)
                            return fail(QStringLiteral("Bad \\u escape"));
                        t.text += QChar(char16_t(code));
                        i += 4;
                        break;
                    }
                    default: t.text += e; break;
                    }
                } else {
                    t.text += s[i++];
                }
            }
            if (i >= n) {
                // Rewinding to the opening quote makes the error position point at where the
                // string began.
                i = start;
                return fail(QStringLiteral("Unterminated string"));
            }
            ++i;
            out.append(t);
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            // \G anchors the match at i, and a leading digit or ".digit" guarantees a match.
            // "1.5e3" is one token, and a sign is never part of it.
            static const QRegularExpression number(
                QStringLiteral("\\G(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?"));
            const auto m = number.match(s, i);
            Token t{Token::Number, m.captured(), {}};
            i += m.capturedLength();
            // A number running straight into letters or digits, as in "12abc", is an error rather
            // than two tokens.
            if (i < n && isIdentPart(s[i]))
                return fail(QStringLiteral("Bad number"));
            out.append(t);
        } else if (isIdentStart(c)) {
            Token t{Token::Ident, {}, {}};
            while (i < n && isIdentPart(s[i]))
                t.text += s[i++];
            out.append(t);
        } else if (QStringLiteral("{}[](),:.;-+").contains(c)) {
            // Each punctuation token holds exactly one character.
            out.append(Token{Token::Punct, QString(c), {}});
            ++i;
        } else {
            return fail(QStringLiteral("Unexpected character '%1'").arg(c));
        }
    }
    return out;
}

QString jsonQuote(const QString& s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

// Documents and arrays nest at most this deep (the depth MongoDB itself stores): the reader
// recurses once per level, so deeper text is an error rather than an exhausted stack.
constexpr int kMaxNesting = 100;

// Recursive descent over the tokens of one statement.
class Reader {
public:
    // Every parse method returns JSON text for what it read and leaves m_pos just past it. On
    // failure it returns an Error naming the current token.
    explicit Reader(QList<Token> tokens) : m_t(std::move(tokens)) {}

    const Token& peek(int ahead = 0) const
    {
        static const Token end;
        // A static End token past the end lets callers test types and text without bounds checks.
        return m_pos + ahead < m_t.size() ? m_t[m_pos + ahead] : end;
    }
    bool atEnd() const { return m_pos >= m_t.size(); }
    bool isPunct(const char* p, int ahead = 0) const
    {
        return peek(ahead).type == Token::Punct && peek(ahead).text == QLatin1String(p);
    }
    // Advances only on a match, so callers can try optional punctuation.
    bool take(const char* p)
    {
        if (!isPunct(p))
            return false;
        ++m_pos;
        return true;
    }
    // At the end it returns an End token and does not advance.
    Token next() { return atEnd() ? Token{} : m_t[m_pos++]; }
    Error expected(const QString& what) const
    {
        const Token& t = peek();
        // Messages read like: Expected ":", found "x" or Expected a value, found the end.
        const QString got = t.type == Token::End ? QStringLiteral("the end") : QStringLiteral("\"%1\"").arg(t.text);
        return Error::make(QStringLiteral("Expected %1, found %2").arg(what, got));
    }

    Result<QString> value()
    {
        // The counter is restored on every return, so it measures only the chain of open
        // containers around the current value.
        if (m_depth >= kMaxNesting)
            return Error::make(QStringLiteral("Values are nested deeper than %1 levels").arg(kMaxNesting));
        ++m_depth;
        Result<QString> v = valueHere();
        --m_depth;
        return v;
    }

    // Arguments of a call, the "(" already read; reads the ")".
    Result<QStringList> arguments()
    {
        QStringList args;
        // An empty "()" gives no arguments, and a trailing comma before ")" is accepted: (1, 2,)
        // gives ["1","2"].
        while (!take(")")) {
            Result<QString> v = value();
            if (!v.ok())
                return v.error();
            args.append(v.value());
            if (!take(",") && !isPunct(")"))
                return expected(QStringLiteral("\",\" or \")\""));
        }
        return args;
    }

private:
    Result<QString> valueHere()
    {
        const Token t = peek();
        switch (t.type) {
        case Token::End: return expected(QStringLiteral("a value"));
        // Strings come out re-quoted as JSON. Regexes come out as $regularExpression with the
        // pattern and the options.
        case Token::String: ++m_pos; return jsonQuote(t.text);
        case Token::Number: ++m_pos; return number(t.text);
        case Token::Regex:
            ++m_pos;
            return QStringLiteral("{\"$regularExpression\":{\"pattern\":%1,\"options\":%2}}")
                .arg(jsonQuote(t.text), jsonQuote(t.flags));
        case Token::Punct:
            if (t.text == QLatin1String("{"))
                return object();
            if (t.text == QLatin1String("["))
                return array();
            if (t.text == QLatin1String("-") || t.text == QLatin1String("+")) {
                // A sign is accepted only in front of a number token: "-5" gives -5 and "+.5"
                // gives 0.5.
                ++m_pos;
                if (peek().type != Token::Number)
                    return expected(QStringLiteral("a number"));
                const QString n = number(next().text);
                return t.text == QLatin1String("-") ? QLatin1Char('-') + n : n;
            }
            return expected(QStringLiteral("a value"));
        case Token::Ident: return identValue();
        }
        return expected(QStringLiteral("a value"));
    }

    static QString number(const QString& text)
    {
        // JSON wants a digit on both sides of the point.
        QString n = text;
        // ".5" becomes "0.5".
        if (n.startsWith(QLatin1Char('.')))
            n.prepend(QLatin1Char('0'));
        const qsizetype dot = n.indexOf(QLatin1Char('.'));
        // A point with no digit after it gets a zero: "1." becomes "1.0" and "1.e5" becomes
        // "1.0e5".
        if (dot >= 0 && (dot + 1 == n.size() || !n[dot + 1].isDigit()))
            n.insert(dot + 1, QLatin1Char('0'));
        return n;
    }

    Result<QString> object()
    {
        ++m_pos; // {
        QString out = QStringLiteral("{");
        bool first = true;
        while (!take("}")) {
            const Token k = next();
            QString key;
            // Keys may be identifiers, strings or numbers, and all of them come out quoted: {a:1,
            // 'b c':2, 3:4} gives {"a":1,"b c":2,"3":4}. Repeated keys are kept as written.
            if (k.type == Token::Ident || k.type == Token::String || k.type == Token::Number)
                key = k.text;
            else {
                --m_pos;
                return expected(QStringLiteral("a field name"));
            }
            if (!take(":"))
                return expected(QStringLiteral("\":\""));
            Result<QString> v = value();
            if (!v.ok())
                return v.error();
            if (!first)
                out += QLatin1Char(',');
            first = false;
            out += jsonQuote(key) + QLatin1Char(':') + v.value();
            if (!take(",") && !isPunct("}"))
                return expected(QStringLiteral("\",\" or \"}\""));
        }
        return out + QLatin1Char('}');
    }

    Result<QString> array()
    {
        ++m_pos; // [
        QStringList items;
        // A trailing comma before "]" is accepted, and "[]" gives an empty array.
        while (!take("]")) {
            Result<QString> v = value();
            if (!v.ok())
                return v.error();
            items.append(v.value());
            if (!take(",") && !isPunct("]"))
                return expected(QStringLiteral("\",\" or \"]\""));
        }
        return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
    }

    Result<QString> identValue()
    {
        QString name = next().text;
        // These three identifiers are already valid JSON. The next two names map to Extended JSON
        // wrappers.
        if (name == QLatin1String("true") || name == QLatin1String("false") || name == QLatin1String("null"))
            return name;
        if (name == QLatin1String("undefined"))
            return QStringLiteral("{\"$undefined\":true}");
        if (name == QLatin1String("Infinity") || name == QLatin1String("NaN"))
            return QStringLiteral("{\"$numberDouble\":\"%1\"}").arg(name);
        // "new" before a constructor name is dropped, so new Date(0) reads as Date(0).
        if (name == QLatin1String("new") && peek().type == Token::Ident)
            name = next().text;
        if (!take("(")) {
            // Steps back to the identifier so the message names it: {a: foo} gives Expected a
            // value, found "foo".
            --m_pos;
            return expected(QStringLiteral("a value"));
        }
        Result<QStringList> a = arguments();
        if (!a.ok())
            return a.error();
        const QStringList& args = a.value();
        // Constructors whose single argument is kept as text inside a wrapper.
        struct Wrapper {
            const char* name;
            const char* key;
        };
        // The argument is already JSON text. An unquoted one, such as a number, is quoted before
        // wrapping, so NumberLong(5) and NumberLong("5") both give {"$numberLong":"5"}.
        static const Wrapper wrappers[] = {
            {"ObjectId", "$oid"},          {"NumberLong", "$numberLong"},
            {"NumberInt", "$numberInt"},   {"NumberDecimal", "$numberDecimal"},
            {"Decimal128", "$numberDecimal"}, {"Long", "$numberLong"},
        };
        for (const Wrapper& w : wrappers) {
            if (name != QLatin1String(w.name))
                continue;
            if (args.size() != 1)
                return Error::make(QStringLiteral("%1() takes one argument").arg(name));
            QString arg = args[0];
            if (!arg.startsWith(QLatin1Char('"')))
                arg = jsonQuote(arg);
            return QStringLiteral("{\"%1\":%2}").arg(QLatin1String(w.key), arg);
        }
        if (name == QLatin1String("ISODate") || name == QLatin1String("Date")) {
            if (args.size() != 1)
                return Error::make(QStringLiteral("%1() takes one argument").arg(name));
            // A string argument is kept as the $date value. A number is wrapped as $numberLong, so
            // Date(0) gives {"$date":{"$numberLong":"0"}}.
            if (args[0].startsWith(QLatin1Char('"')))
                return QStringLiteral("{\"$date\":%1}").arg(args[0]);
            return QStringLiteral("{\"$date\":{\"$numberLong\":\"%1\"}}").arg(args[0]);
        }
        // Timestamp(1, 2) gives {"$timestamp":{"t":1,"i":2}}. Any other argument count falls
        // through to the unknown-function error.
        if (name == QLatin1String("Timestamp") && args.size() == 2)
            return QStringLiteral("{\"$timestamp\":{\"t\":%1,\"i\":%2}}").arg(args[0], args[1]);
        return Error::make(QStringLiteral("Unknown function %1()").arg(name));
    }

    QList<Token> m_t;
    int m_pos = 0;
    // The depth of the current value() nesting, checked against kMaxNesting.
    int m_depth = 0;
};

// parseOne's error for text of no supported form.
const QString kUnsupported = QStringLiteral("Unsupported statement");

bool isWhitespaceOnly(const QString& s)
{
    for (const QChar c : s)
        if (!c.isSpace())
            return false;
    return true;
}

// A statement holding nothing but comments and blanks.
bool isEmptyStatement(const QString& s)
{
    Result<QList<Token>> t = tokenize(s);
    // If the text does not tokenize, such as an unterminated string, it counts as empty only when
    // blank. Otherwise the faulty text stays a statement so that parseOne reports the error.
    return t.ok() ? t.value().isEmpty() : isWhitespaceOnly(s);
}

Result<MongoStatement> parseOne(const QString& text)
{
    // Text of another language (SQL, shell helpers) is reported as unsupported, not by the
    // first character this reader does not know.
    static const QRegularExpression known(QStringLiteral("^\\s*(\\{|db\\s*\\.)"));
    if (!known.match(text).hasMatch() && !text.trimmed().startsWith(QLatin1String("//"))
        && !text.trimmed().startsWith(QLatin1String("/*")))
        return Error::make(kUnsupported);
    Result<QList<Token>> tokens = tokenize(text);
    if (!tokens.ok())
        return tokens.error();
    Reader r(tokens.value());
    MongoStatement st;
    st.text = text.trimmed();
    // Allows one trailing ";" and nothing after it.
    auto finish = [&](MongoStatement s) -> Result<MongoStatement> {
        r.take(";");
        if (!r.atEnd())
            return r.expected(QStringLiteral("the end of the statement"));
        return s;
    };

    // A bare document is sent as the command unchanged apart from the JSON rewriting.
    if (r.isPunct("{")) {
        Result<QString> doc = r.value();
        if (!doc.ok())
            return doc.error();
        st.commandJson = doc.value();
        return finish(st);
    }
    if (!(r.peek().type == Token::Ident && r.peek().text == QLatin1String("db") && r.isPunct(".", 1)))
        return Error::make(kUnsupported);
    // Consumes "db" and ".", which the test above has already confirmed.
    r.next();
    r.next();

    // db.runCommand(...)
    if (r.peek().text == QLatin1String("runCommand") && r.isPunct("(", 1)) {
        r.next();
        r.next();
        Result<QStringList> a = r.arguments();
        if (!a.ok())
            return a.error();
        if (a.value().size() != 1)
            return Error::make(QStringLiteral("runCommand() takes one command document"));
        QString doc = a.value()[0];
        // A string argument names a command to run with the value 1: runCommand("ping") gives
        // {"ping":1}.
        if (doc.startsWith(QLatin1Char('"')))
            doc = QStringLiteral("{%1:1}").arg(doc);
        else if (!doc.startsWith(QLatin1Char('{')))
            return Error::make(QStringLiteral("runCommand() takes one command document"));
        st.commandJson = doc;
        return finish(st);
    }

    // The collection: db.getCollection("name") or the dotted name before the method.
    QString collection;
    QString method;
    // getCollection accepts names that are not identifiers, which the dotted form cannot express.
    if (r.peek().text == QLatin1String("getCollection") && r.isPunct("(", 1)) {
        r.next();
        r.next();
        if (r.peek().type != Token::String)
            return r.expected(QStringLiteral("a collection name"));
        collection = r.next().text;
        if (!r.take(")") || !r.take("."))
            return r.expected(QStringLiteral("\").\" and a method"));
        if (r.peek().type != Token::Ident)
            return r.expected(QStringLiteral("a method"));
        method = r.next().text;
    } else {
        QStringList parts;
        // Dotted identifiers are gathered up to the "(": db.a.b.find( gives the collection "a.b"
        // and the method "find". db.find( yields only one part and is unsupported.
        while (r.peek().type == Token::Ident) {
            parts.append(r.next().text);
            if (r.isPunct("("))
                break;
            if (!r.take("."))
                return r.expected(QStringLiteral("\".\" or \"(\""));
        }
        if (parts.size() < 2)
            return Error::make(kUnsupported);
        method = parts.takeLast();
        collection = parts.join(QLatin1Char('.'));
    }
    if (!r.take("("))
        return r.expected(QStringLiteral("\"(\""));
    Result<QStringList> a = r.arguments();
    if (!a.ok())
        return a.error();
    const QStringList args = a.value();
    st.collection = collection;
    const QString coll = jsonQuote(collection);
    // Failure messages read like "find() takes 0 to 2 argument(s)".
    auto argCount = [&](int min, int max) -> Result<> {
        if (args.size() < min || args.size() > max)
            return Error::make(QStringLiteral("%1() takes %2 argument(s)")
                                   .arg(method, min == max ? QString::number(min)
                                                           : QStringLiteral("%1 to %2").arg(min).arg(max)));
        return {};
    };
    auto isDoc = [](const QString& json) { return json.startsWith(QLatin1Char('{')); };
    // A missing argument defaults to an empty document. A present one must be an object.
    auto docArg = [&](int i, const char* what) -> Result<QString> {
        if (i >= args.size())
            return QStringLiteral("{}");
        if (!isDoc(args[i]))
            return Error::make(QStringLiteral("%1(): the %2 must be a document").arg(method, QLatin1String(what)));
        return args[i];
    };

    if (method == QLatin1String("find")) {
        if (Result<> c = argCount(0, 2); !c.ok())
            return c.error();
        Result<QString> filter = docArg(0, "filter");
        if (!filter.ok())
            return filter.error();
        QString cmd = QStringLiteral("{\"find\":%1,\"filter\":%2").arg(coll, filter.value());
        if (args.size() > 1) {
            Result<QString> proj = docArg(1, "projection");
            if (!proj.ok())
                return proj.error();
            cmd += QStringLiteral(",\"projection\":") + proj.value();
        }
        QString sort, skip, limit;
        // Chained cursor methods may come in any order, and a repeated one overwrites the earlier
        // value. db.o.find({a:1}).sort({b:-1}).limit(5) gives
        // {"find":"o","filter":{"a":1},"sort":{"b":-1},"limit":5}.
        while (r.take(".")) {
            if (r.peek().type != Token::Ident || !r.isPunct("(", 1))
                return r.expected(QStringLiteral("a cursor method"));
            const QString m = r.next().text;
            r.next();
            Result<QStringList> ma = r.arguments();
            if (!ma.ok())
                return ma.error();
            const QStringList& v = ma.value();
            // limit and skip take only plain digit strings. pretty() and toArray() are accepted
            // and add nothing.
            static const QRegularExpression integer(QStringLiteral("^\\d+$"));
            if (m == QLatin1String("sort") && v.size() == 1 && isDoc(v[0]))
                sort = v[0];
            else if ((m == QLatin1String("limit") || m == QLatin1String("skip")) && v.size() == 1
                     && integer.match(v[0]).hasMatch())
                (m == QLatin1String("limit") ? limit : skip) = v[0];
            else if ((m == QLatin1String("pretty") || m == QLatin1String("toArray")) && v.isEmpty())
                continue;
            else
                return Error::make(QStringLiteral("Unsupported cursor method .%1(%2): use .sort({...}), "
                                                  ".limit(n) or .skip(n)")
                                       .arg(m, v.join(QLatin1Char(','))));
        }
        // The keys are appended in the fixed order sort, skip, limit, whatever the call order was.
        if (!sort.isEmpty())
            cmd += QStringLiteral(",\"sort\":") + sort;
        if (!skip.isEmpty())
            cmd += QStringLiteral(",\"skip\":") + skip;
        // limit(0) adds no limit field at all.
        if (!limit.isEmpty() && limit != QLatin1String("0"))
            cmd += QStringLiteral(",\"limit\":") + limit;
        st.commandJson = cmd + QLatin1Char('}');
        return finish(st);
    }
    if (method == QLatin1String("aggregate")) {
        if (Result<> c = argCount(0, 1); !c.ok())
            return c.error();
        const QString pipeline = args.isEmpty() ? QStringLiteral("[]") : args[0];
        if (!pipeline.startsWith(QLatin1Char('[')))
            return Error::make(QStringLiteral("aggregate(): the pipeline must be an array"));
        // The aggregate command requires a cursor option, so an empty one is always added.
        st.commandJson = QStringLiteral("{\"aggregate\":%1,\"pipeline\":%2,\"cursor\":{}}").arg(coll, pipeline);
        return finish(st);
    }
    if (method == QLatin1String("countDocuments")) {
        if (Result<> c = argCount(0, 1); !c.ok())
            return c.error();
        Result<QString> filter = docArg(0, "filter");
        if (!filter.ok())
            return filter.error();
        st.kind = MongoStatement::Kind::Count;
        // countDocuments maps to the count command with the filter as its query.
        st.commandJson = QStringLiteral("{\"count\":%1,\"query\":%2}").arg(coll, filter.value());
        return finish(st);
    }
    if (method == QLatin1String("insertOne") || method == QLatin1String("insertMany")) {
        if (Result<> c = argCount(1, 2); !c.ok())
            return c.error();
        const bool one = method == QLatin1String("insertOne");
        // insertOne takes one document and wraps it in an array, while insertMany must already
        // pass an array.
        if (one ? !isDoc(args[0]) : !args[0].startsWith(QLatin1Char('[')))
            return Error::make(QStringLiteral("%1() takes %2").arg(
                method, one ? QStringLiteral("a document") : QStringLiteral("an array of documents")));
        st.kind = MongoStatement::Kind::Insert;
        st.commandJson = QStringLiteral("{\"insert\":%1,\"documents\":%2}")
                             .arg(coll, one ? QLatin1Char('[') + args[0] + QLatin1Char(']') : args[0]);
        return finish(st);
    }
    if (method == QLatin1String("updateOne") || method == QLatin1String("updateMany")) {
        if (Result<> c = argCount(2, 3); !c.ok())
            return c.error();
        // The update may be a document or a pipeline array.
        if (!isDoc(args[0]) || !(isDoc(args[1]) || args[1].startsWith(QLatin1Char('['))))
            return Error::make(QStringLiteral("%1() takes a filter and an update").arg(method));
        QString entry = QStringLiteral("{\"q\":%1,\"u\":%2,\"multi\":%3")
                            .arg(args[0], args[1],
                                 method == QLatin1String("updateMany") ? QStringLiteral("true")
                                                                       : QStringLiteral("false"));
        if (args.size() > 2) {
            // Only "upsert" is read from the options document. Text that does not parse as a JSON
            // object yields no upsert.
            const QJsonObject options = QJsonDocument::fromJson(args[2].toUtf8()).object();
            if (options.value(QStringLiteral("upsert")).toBool())
                entry += QStringLiteral(",\"upsert\":true");
        }
        st.kind = MongoStatement::Kind::Update;
        // The entry was left without its closing brace so that upsert could be appended. The
        // template closes it here.
        st.commandJson = QStringLiteral("{\"update\":%1,\"updates\":[%2}]}").arg(coll, entry);
        return finish(st);
    }
    if (method == QLatin1String("deleteOne") || method == QLatin1String("deleteMany")) {
        if (Result<> c = argCount(1, 1); !c.ok())
            return c.error();
        Result<QString> filter = docArg(0, "filter");
        if (!filter.ok())
            return filter.error();
        st.kind = MongoStatement::Kind::Delete;
        // The delete limit is 1 for deleteOne and 0 for deleteMany, where 0 removes every match.
        st.commandJson = QStringLiteral("{\"delete\":%1,\"deletes\":[{\"q\":%2,\"limit\":%3}]}")
                             .arg(coll, filter.value(),
                                  method == QLatin1String("deleteOne") ? QStringLiteral("1")
                                                                       : QStringLiteral("0"));
        return finish(st);
    }
    return Error::make(QStringLiteral("Unsupported method %1()").arg(method));
}

} // namespace

QString MongoShellParser::supportedFormsText()
{
    // Appended to every error that parse reports.
    return QStringLiteral(
        "Supported statements: a command document in Extended JSON ({\"find\": \"orders\", "
        "\"filter\": {...}}); db.<collection>.find(filter, projection) with .sort(), .limit(), "
        ".skip(); db.<collection>.aggregate([...]); db.<collection>.countDocuments(filter); "
        "db.<collection>.insertOne/insertMany/updateOne/updateMany/deleteOne/deleteMany(...); "
        "db.runCommand({...})");
}

// Cuts the text into statement strings, skipping over quotes and comments. It splits at a ";"
// outside brackets, and at a line end outside brackets when the statement looks complete.
// "db.a.find()\n  .limit(2)\ndb.b.find()" gives two statements, because the first line end is
// followed by ".".
QStringList MongoShellParser::split(const QString& text)
{
    QStringList out;
    const qsizetype n = text.size();
    int depth = 0;
    qsizetype start = 0;
    QChar lastSignificant; // last character outside blanks and comments
    // Drops pieces holding only blanks or comments. The next piece starts after the separator
    // character.
    auto flush = [&](qsizetype end) {
        const QString s = text.mid(start, end - start);
        if (!isEmptyStatement(s))
            out.append(s.trimmed());
        start = end + 1;
        lastSignificant = QChar();
    };
    // The next character after blanks and comments, from position i.
    auto nextSignificant = [&](qsizetype i) -> QChar {
        while (i < n) {
            if (text[i].isSpace())
                ++i;
            else if (text.mid(i, 2) == QLatin1String("//")) {
                while (i < n && text[i] != QLatin1Char('\n'))
                    ++i;
            } else if (text.mid(i, 2) == QLatin1String("/*")) {
                const qsizetype e = text.indexOf(QStringLiteral("*/"), i + 2);
                i = e < 0 ? n : e + 2;
            } else
                return text[i];
        }
        return QChar();
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // The quote scan also stops at a line end, so an unclosed quote cannot swallow later
            // lines. A backslash skips the character after it.
            for (++i; i < n && text[i] != c && text[i] != QLatin1Char('\n'); ++i)
                if (text[i] == QLatin1Char('\\'))
                    ++i;
            lastSignificant = c;
        } else if (text.mid(i, 2) == QLatin1String("//")) {
            // Stops before the newline so that the newline can still end the statement.
            while (i + 1 < n && text[i + 1] != QLatin1Char('\n'))
                ++i;
        } else if (text.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype e = text.indexOf(QStringLiteral("*/"), i + 2);
            i = e < 0 ? n : e + 1;
        } else if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
            ++depth;
            lastSignificant = c;
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
            // Clamped at zero so that a stray closer cannot block every later split.
            depth = qMax(0, depth - 1);
            lastSignificant = c;
        } else if (c == QLatin1Char(';') && depth == 0) {
            flush(i);
        } else if (c == QLatin1Char('\n') && depth == 0) {
            // A line end ends a complete call unless the next line goes on with ".method()".
            const QChar next = nextSignificant(i + 1);
            // A line end does not split when nothing significant has appeared since the last
            // split, when the line ends with "." or ",", or when the next line starts with ".".
            if (!lastSignificant.isNull() && lastSignificant != QLatin1Char('.')
                && lastSignificant != QLatin1Char(',') && next != QLatin1Char('.'))
                flush(i);
        } else if (!c.isSpace()) {
            lastSignificant = c;
        }
    }
    // Text after the last separator becomes the final statement.
    if (start < n)
        flush(n);
    return out;
}

Result<QList<MongoStatement>> MongoShellParser::parse(const QString& text)
{
    QList<MongoStatement> out;
    for (const QString& s : split(text)) {
        Result<MongoStatement> st = parseOne(s);
        if (!st.ok()) {
            // Statements longer than 60 characters are shown as their first 57 plus "...", so the
            // quoted head never exceeds 60.
            const QString head = s.size() > 60 ? s.left(57) + QStringLiteral("...") : s;
            const QString why = st.error().message;
            // kUnsupported is recognised by its message text and gets its own wording. Other
            // errors keep their message and name the statement.
            return Error::make(why == kUnsupported
                                   ? QStringLiteral("Unsupported statement \"%1\". %2").arg(head, supportedFormsText())
                                   : QStringLiteral("%1 in \"%2\". %3").arg(why, head, supportedFormsText()));
        }
        out.append(st.value());
    }
    return out;
}

// Converts one shell value to JSON, such as "NumberLong(5)" to {"$numberLong":"5"}. Anything left
// after the value is an error.
Result<QString> MongoShellParser::literalToJson(const QString& literal)
{
    Result<QList<Token>> tokens = tokenize(literal);
    if (!tokens.ok())
        return tokens.error();
    Reader r(tokens.value());
    Result<QString> v = r.value();
    if (!v.ok())
        return v.error();
    if (!r.atEnd())
        return r.expected(QStringLiteral("the end"));
    return v;
}

} // namespace db
