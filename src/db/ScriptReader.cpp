/*
 * Splits a script, read piece by piece from a ScriptSource, into statement, inline command, client
 * command and problem items, with the family's SqlLexicon deciding quoting, comments, delimiters,
 * directive lines and routine bodies. next() walks the buffer: it skips blanks, tries directive
 * lines at the start of a line, stops at a delimiter that no body or parenthesis protects, and
 * otherwise lets scan() measure the next token, feeding words to addWord() and handing the
 * collected span to finish(). has()/fill() grow m_buf and compact() cuts it back between items,
 * while m_bufStart and the lazy counter m_lineIdx/m_line keep offsets and lines relative to the
 * whole text. After a COPY ... FROM STDIN statement its data lines must be consumed by readData()
 * (next() does so itself otherwise), and peek() and m_pending hold one item back.
 */
#include "ScriptReader.h"

#include <algorithm>

#include "text/SqlLexer.h"
#include "text/TextCodec.h"

namespace db {

namespace {

// The buffer is cut back once this much of it has been read.
constexpr qsizetype kCompactAt = 1 << 18;
// A statement's body rule is chosen by its first words, at most this many.
constexpr int kHeadWords = 6;
// A COPY data chunk ends at the first line end after this many characters.
constexpr qsizetype kDataChunk = 1 << 19;

// ASCII letters, digits, "_" and "$" form words; beyond ASCII any Unicode letter or number does,
// so a name such as "café" stays one token.
inline bool isWordChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 128)
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
               u == '$';
    return c.isLetterOrNumber();
}

// Blanks and control characters other than the line feed (and NUL) separate tokens.
inline bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    // Tab and CR count as blanks here; next() tests the line feed (and a CR where the family ends
    // lines with it) before this, and NUL is left out so that strict mode can report it.
    return (u < 32 && u != '\n' && u != 0) || u == ' ' || (u > 127 && c.isSpace());
}

// For the q'...' literal: a bracket opener is closed by its partner, any other character closes
// itself, so q'[x]' ends at "]'" and q'!x!' at "!'".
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

// PostgreSQL's SET or RESET of standard_conforming_strings: whether backslashes escape in
// ordinary literals afterwards; unset for any other statement.
std::optional<bool> backslashesAfter(QStringView statement)
{
    // A cheap prefix test keeps the regular expression off most statements.
    if (!statement.startsWith(QLatin1String("SET"), Qt::CaseInsensitive) &&
        !statement.startsWith(QLatin1String("RESET"), Qt::CaseInsensitive))
        return std::nullopt;
    static const QRegularExpression set(
        QStringLiteral("^SET\\s+(?:SESSION\\s+|LOCAL\\s+)?standard_conforming_strings\\s*(?:=|\\bTO\\b)\\s*"
                       "'?(\\w+)'?\\s*$|^RESET\\s+(?:standard_conforming_strings|ALL)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = set.match(text::matchableText(statement));
    if (!m.hasMatch())
        return std::nullopt;
    // For "SET standard_conforming_strings = off" the capture is "off"; for RESET the first group
    // takes no part, so the value is empty and not in the list below.
    const QString value = m.captured(1).toLower();
    static const QStringList off = {QStringLiteral("off"), QStringLiteral("false"), QStringLiteral("no"),
                                    QStringLiteral("0")};
    return off.contains(value); // RESET, DEFAULT and "on" bring the standard back
}

} // namespace

// The statement being collected by next(): where its code starts, and the head words, rule, body
// and nesting state that protectedDelimiter() consults before a delimiter may end it.
struct ScriptReader::Statement {
    // Index in m_buf of the statement's first code character; -1 while only blanks and comments
    // were seen, which makes empty() true and finish() yield nothing.
    qsizetype codeStart = -1;
    QStringList words; // the first words, upper case, until a body rule matches
    int rule = -1;     // the body rule of the statement
    bool inBody = false;
    bool opened = false; // the body's first BEGIN (or CASE) was seen
    // BEGIN/CASE nesting inside the body, lowered by END and kept at zero or above.
    int depth = 0;
    // Open parentheses, kept at zero or above; where the family's parentheses protect, a delimiter
    // inside them does not end the statement.
    int parens = 0;

    bool empty() const { return codeStart < 0; }
    // Only the first call sets the start, so later tokens never move it.
    void code(qsizetype from)
    {
        if (codeStart < 0)
            codeStart = from;
    }
};

QString ScriptReader::nulCharacterText(int line)
{
    return QStringLiteral("NUL character at line %1 (the file is not text, or UTF-16 text without a "
                          "byte-order mark)")
        .arg(line);
}

ScriptReader::ScriptReader(ScriptSource& source, SqlFamily family, Options options)
    : m_source(source), m_options(std::move(options))
{
    useLexicon(family);
}

// Only a real change resets the delimiter and backslash mode; setting the same family keeps a
// delimiter chosen by DELIMITER or SET TERM.
void ScriptReader::setFamily(SqlFamily family)
{
    if (m_lex->family != family)
        useLexicon(family);
}

void ScriptReader::useLexicon(SqlFamily family)
{
    m_lex = &sqlLexicon(family);
    // The option wins over the family's default delimiter, and the backslash mode returns to the
    // family's default, dropping a value given by setBackslashEscapes().
    m_delimiter = m_options.delimiter.value_or(m_lex->delimiter);
    m_backslash = m_lex->backslashEscapes;
    // An ASCII lookup table lets scan() test most characters without searching the quote list;
    // non-ASCII quotes are still found in the list.
    m_quoteChar.fill(false);
    for (QChar q : m_lex->quotes)
        if (q.unicode() < 128)
            m_quoteChar[q.unicode()] = true;
}

// ---------------------------------------------------------------------------------------------
// the buffer

bool ScriptReader::fill(qsizetype i)
{
    // Reads until index i exists; the loop relies on each successful read growing m_buf. m_eof
    // latches, so later calls do not touch the source again.
    while (i >= m_buf.size()) {
        if (m_eof)
            return false;
        if (!m_source.read(m_buf)) {
            m_eof = true;
            return false;
        }
    }
    return true;
}

void ScriptReader::compact()
{
    // The consumed prefix is dropped only after 262144 characters have been read past.
    if (m_pos < kCompactAt)
        return;
    // Counting lines up to m_pos first keeps m_line right once the counted text is gone; this runs
    // before next() starts a statement and between data lines, where m_pos is the only buffer
    // index in use.
    lineOf(m_pos);
    // Up to where the lines are counted (a CR at the end of the buffer waits for its neighbour).
    const qsizetype cut = m_lineIdx;
    m_buf.remove(0, cut);
    // Offsets stay absolute: a cut of 300000 with m_pos at 300010 leaves m_pos at 10 and adds
    // 300000 to m_bufStart.
    m_bufStart += cut;
    m_pos -= cut;
    m_lineIdx = 0;
}

// Lines end at a line feed, and at a CR that no line feed follows (a text with CR line ends).
int ScriptReader::lineOf(qsizetype i)
{
    // Counts lines incrementally from m_lineIdx to i, forward or backward, so calls at nearby
    // indexes cost only the distance between them.
    const char16_t* d = reinterpret_cast<const char16_t*>(m_buf.constData());
    const qsizetype n = m_buf.size();
    auto endsLine = [&](qsizetype k) {
        // A CR ends a line only when no line feed follows; a CR that is last in the buffer counts
        // only at the end of the text.
        return d[k] == u'\n' || (d[k] == u'\r' && (k + 1 < n ? d[k + 1] != u'\n' : m_eof));
    };
    // A CR that ends what is read so far is counted once the character after it is read.
    const qsizetype upTo = i > 0 && i == n && !m_eof && d[i - 1] == u'\r' ? i - 1 : i;
    if (m_lineIdx < upTo) {
        m_line += int(std::count(d + m_lineIdx, d + upTo, u'\n'));
        if (std::find(d + m_lineIdx, d + upTo, u'\r') != d + upTo)
            for (qsizetype k = m_lineIdx; k < upTo; ++k)
                m_line += d[k] == u'\r' && endsLine(k);
        m_lineIdx = upTo;
    }
    // Moving back subtracts each line end passed, so lineOf(start) after lineOf(m_pos) gives the
    // start's own line.
    for (; m_lineIdx > upTo; --m_lineIdx)
        if (endsLine(m_lineIdx - 1))
            --m_line;
    return m_line;
}

// Index of the first line end at or after i (a line feed, or a CR where the family ends lines with
// it), reading on as needed; the buffer size at the end of the text. With CR line ends the CR of a
// CRLF is found first and afterLineEnd() skips both.
qsizetype ScriptReader::lineEnd(qsizetype i)
{
    qsizetype from = i;
    for (;;) {
        qsizetype at = m_buf.indexOf(QLatin1Char('\n'), from);
        if (m_lex->crEndsLine) {
            const qsizetype cr = m_buf.indexOf(QLatin1Char('\r'), from);
            if (cr >= 0 && (at < 0 || cr < at))
                at = cr;
        }
        if (at >= 0)
            return at;
        // The next search covers only the text that the following read appends.
        from = std::max(from, m_buf.size());
        if (!has(from))
            return m_buf.size();
    }
}

qsizetype ScriptReader::afterLineEnd(qsizetype end)
{
    if (!has(end))
        return end;
    // A CRLF counts as one line end two characters long.
    if (m_buf[end] == QLatin1Char('\r') && has(end + 1) && m_buf[end + 1] == QLatin1Char('\n'))
        return end + 2;
    return end + 1;
}

// ---------------------------------------------------------------------------------------------
// tokens

qsizetype ScriptReader::quotedEnd(qsizetype i, QChar close, bool backslash)
{
    // i is the opening quote; the result is the index after the closing quote, or -1 when the text
    // ends first. A doubled closer stays inside ("'it''s'"), and with backslash escapes a
    // backslash skips the next character.
    qsizetype j = i + 1;
    for (;;) {
        if (!has(j))
            return -1;
        const QChar ch = m_buf[j];
        if (backslash && ch == QLatin1Char('\\')) {
            j += 2;
            continue;
        }
        if (ch == close) {
            if (has(j + 1) && m_buf[j + 1] == close) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
}

// Length of the tag at i with both dollars: 2 for "$$", 6 for "$body$", 0 when no tag starts here.
qsizetype ScriptReader::dollarTagLength(qsizetype i)
{
    qsizetype j = i + 1;
    if (!has(j))
        return 0;
    if (m_buf[j] == QLatin1Char('$'))
        return 2;
    if (!(m_buf[j].isLetter() || m_buf[j] == QLatin1Char('_')))
        return 0; // "$1" is a parameter
    while (has(j) && (m_buf[j].isLetterOrNumber() || m_buf[j] == QLatin1Char('_')))
        ++j;
    // Letters not closed by "$", as in "$abc ", make no tag.
    return has(j) && m_buf[j] == QLatin1Char('$') ? j - i + 1 : 0;
}

// i is the first "@"; each bracketed name is read by quotedEnd(), so "]]" stays inside it. For
// "@@@[a].[b]" the first name ends at 6, a ".[" follows, and the second ends at 10, which is
// returned.
qsizetype ScriptReader::tableReferenceEnd(qsizetype i)
{
    qsizetype j = i + 3; // the "[" after "@@@"
    for (;;) {
        const qsizetype end = quotedEnd(j, QLatin1Char(']'), false);
        if (end < 0)
            return -1;
        if (!(has(end + 1) && m_buf[end] == QLatin1Char('.') && m_buf[end + 1] == QLatin1Char('[')))
            return end;
        j = end + 1;
    }
}

qsizetype ScriptReader::blockCommentEnd(qsizetype i)
{
    if (!m_lex->nestedComments) {
        qsizetype from = i + 2;
        for (;;) {
            const qsizetype at = m_buf.indexOf(QLatin1String("*/"), from);
            if (at >= 0)
                return at + 2;
            from = std::max(from, m_buf.size() - 1);
            if (!has(m_buf.size()))
                return -1;
        }
    }
    int depth = 1;
    qsizetype j = i + 2;
    while (has(j + 1)) {
        if (m_buf[j] == QLatin1Char('*') && m_buf[j + 1] == QLatin1Char('/')) {
            j += 2;
            if (--depth == 0)
                return j;
        } else if (m_buf[j] == QLatin1Char('/') && m_buf[j + 1] == QLatin1Char('*')) {
            j += 2;
            ++depth;
        } else {
            ++j;
        }
    }
    return -1;
}

// Returns the token's kind and sets end; Open means a literal, name, comment or body reached the
// end of the text, and open then names it for the problem text.
ScriptReader::Scan ScriptReader::scan(qsizetype i, qsizetype& end, const char** open)
{
    const QChar c = m_buf[i];
    // Words are most of a script: they go first unless they may open something.
    if (const char16_t u = c.unicode(); u < 128 && u != '$' && isWordChar(c) &&
                                        !(m_lex->escapeStrings && (u == 'E' || u == 'e')) &&
                                        !(m_lex->qQuotes && (u == 'Q' || u == 'q'))) {
        qsizetype j = i + 1;
        while (has(j) && isWordChar(m_buf[j]))
            ++j;
        end = j;
        return Scan::Code;
    }
    const QChar next = has(i + 1) ? m_buf[i + 1] : QChar();
    // Dollar quotes and E'/Q' prefixes count only at a token boundary, so the "E" of "WHERE'x'"
    // stays part of the word.
    const bool tokenStart = i == 0 || !isWordChar(m_buf[i - 1]);
    auto result = [&](qsizetype e, const char* what, Scan kind) {
        if (e < 0) {
            *open = what;
            return Scan::Open;
        }
        end = e;
        return kind;
    };

    // Where the family needs a blank after "--", "x--1" is code; a line comment stops before its
    // line end.
    if ((c == QLatin1Char('-') && next == QLatin1Char('-') &&
         (!m_lex->dashCommentNeedsBlank || !has(i + 2) || m_buf[i + 2].unicode() <= ' ')) ||
        (c == QLatin1Char('#') && m_lex->hashComments)) {
        end = lineEnd(i);
        return Scan::Comment;
    }
    if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
        const bool executable =
            m_lex->executableComments && has(i + 2) &&
            (m_buf[i + 2] == QLatin1Char('!') ||
             (m_buf[i + 2] == QLatin1Char('M') && has(i + 3) && m_buf[i + 3] == QLatin1Char('!')));
        return result(blockCommentEnd(i), "comment", executable ? Scan::Code : Scan::Comment);
    }
    if (c.unicode() < 128 ? m_quoteChar[c.unicode()] : m_lex->quotes.contains(c)) {
        // A backslash escapes only while the session mode is on and this quote character is one
        // the family escapes with it.
        const bool backslash = m_backslash && m_lex->backslashQuotes.contains(c);
        return result(quotedEnd(i, c, backslash), c == QLatin1Char('\'') ? "string literal" : "quoted name",
                      Scan::Code);
    }
    // "@@@[" opens a table reference in any family, also one without bracketed names.
    if (c == QLatin1Char('@') && next == QLatin1Char('@') && has(i + 3) && m_buf[i + 2] == QLatin1Char('@') &&
        m_buf[i + 3] == QLatin1Char('['))
        return result(tableReferenceEnd(i), "table reference", Scan::Code);
    if (c == QLatin1Char('[') && m_lex->bracketNames)
        return result(quotedEnd(i, QLatin1Char(']'), false), "quoted name", Scan::Code);
    if (c == QLatin1Char('$') && m_lex->dollarQuotes && tokenStart) {
        if (const qsizetype tag = dollarTagLength(i)) {
            const QString tagText = m_buf.mid(i, tag);
            qsizetype from = i + tag;
            for (;;) {
                const qsizetype at = m_buf.indexOf(tagText, from);
                if (at >= 0)
                    return result(at + tag, "dollar-quoted body", Scan::Code);
                // The search restarts tag-1 characters back, so a closing tag split between reads
                // is still found.
                from = std::max(from, m_buf.size() - tag + 1);
                if (!has(m_buf.size()))
                    return result(-1, "dollar-quoted body", Scan::Code);
            }
        }
    }
    if (tokenStart && next == QLatin1Char('\'')) {
        // An E'...' string takes backslash escapes whatever the session mode says.
        if (m_lex->escapeStrings && (c == QLatin1Char('E') || c == QLatin1Char('e')))
            return result(quotedEnd(i + 1, QLatin1Char('\''), true), "string literal", Scan::Code);
        if (m_lex->qQuotes && (c == QLatin1Char('Q') || c == QLatin1Char('q')) && has(i + 2)) {
            // The q-literal ends at the closer followed by a quote, searched from the character
            // after the opener.
            const QChar close = closingOf(m_buf[i + 2]);
            qsizetype j = i + 3;
            while (has(j + 1) && !(m_buf[j] == close && m_buf[j + 1] == QLatin1Char('\'')))
                ++j;
            return result(has(j + 1) ? j + 2 : -1, "string literal", Scan::Code);
        }
    }
    // Non-ASCII words, words starting with "$", and an E or Q with no quote after it end up here.
    if (isWordChar(c)) {
        qsizetype j = i + 1;
        while (has(j) && isWordChar(m_buf[j]))
            ++j;
        end = j;
        return Scan::Code;
    }
    // Any other character is a one-character token, such as an operator or a parenthesis.
    end = i + 1;
    return Scan::Code;
}

// ---------------------------------------------------------------------------------------------
// statements

bool ScriptReader::delimiterTail(qsizetype i)
{
    const qsizetype n = m_delimiter.size();
    // The first character was matched by delimiterAt(); a longer delimiter such as "//" is
    // compared whole, reading on as needed.
    return n == 1 || (has(i + n - 1) && QStringView(m_buf).mid(i, n) == m_delimiter);
}

bool ScriptReader::protectedDelimiter(const Statement& st) const
{
    // Without directives no delimiter is protected.
    if (!m_options.directives)
        return false;
    if (m_lex->parenthesesProtect && st.parens > 0)
        return true;
    if (st.rule < 0)
        return false;
    // A Head rule protects every delimiter once its head words matched, so the statement runs to a
    // directive line or the end of the text.
    if (m_lex->bodies[st.rule].start == SqlLexicon::BodyRule::Start::Head)
        return true;
    // Otherwise the body is protected until its first BEGIN or CASE is closed again: with a Begin
    // rule, the ";" after "SELECT 1" in "BEGIN SELECT 1; END;" is at depth 1, and the one after
    // END at depth 0 ends the statement.
    return st.inBody && (!st.opened || st.depth > 0);
}

// Two phases: up to kHeadWords first words choose a body rule, then words track entering the body
// and its BEGIN/CASE/END nesting.
void ScriptReader::addWord(Statement& st, const QString& word)
{
    if (st.rule < 0) {
        if (st.words.size() >= kHeadWords)
            return;
        if (st.words.isEmpty()) {
            bool possible = false;
            for (const SqlLexicon::BodyRule& r : m_lex->bodies)
                possible = possible || r.firstWords.contains(word, Qt::CaseInsensitive);
            if (!possible) {
                // Filling the list also stops next() from calling here again for this statement.
                st.words.resize(kHeadWords); // no body: the words are not looked at again
                return;
            }
        }
        st.words << word.toUpper();
        // Words joined as "CREATE OR REPLACE FUNCTION" are matched against each rule's head in
        // order; the first match wins.
        const QString heads = st.words.join(QLatin1Char(' '));
        for (int r = 0; r < m_lex->bodies.size(); ++r)
            if (m_lex->bodies[r].head.match(heads).hasMatch()) {
                st.rule = r;
                break;
            }
        if (st.rule < 0)
            return;
        st.words.clear();
    }
    auto is = [&](const char* w) { return word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0; };
    if (!st.inBody) {
        const SqlLexicon::BodyRule::Start start = m_lex->bodies[st.rule].start;
        // An As body starts at an AS outside parentheses, so one inside "CAST(x AS int)" in a
        // parameter list does not count. A BEGIN that starts a Begin body goes on below and is
        // counted as the first opener.
        if (start == SqlLexicon::BodyRule::Start::As && st.parens == 0 && is("AS"))
            st.inBody = true;
        else if (start == SqlLexicon::BodyRule::Start::Begin && is("BEGIN"))
            st.inBody = true;
        else
            return;
        if (is("AS"))
            return;
    }
    if (is("BEGIN") || is("CASE")) {
        ++st.depth;
        st.opened = true;
    } else if (is("END")) {
        st.depth = std::max(0, st.depth - 1);
    }
}

bool ScriptReader::finish(Statement& st, Item& item, qsizetype end)
{
    // Returns false when there is nothing to yield: no code was seen, or the statement was a SET
    // TERM directive.
    if (st.empty())
        return false;
    // Up to where the statement ends, blanks and comments before its end included: a server may
    // keep the text as it came (SQLite's schema does).
    const qsizetype start = st.codeStart;
    const QStringView view = QStringView(m_buf).mid(start, end - start);
    // st is reset before returning so the next statement starts fresh; view still points into
    // m_buf, which nothing here changes.
    st = Statement();
    if ((m_lex->directives & SqlLexicon::SetTerm) && m_options.directives &&
        view.startsWith(QLatin1String("SET"), Qt::CaseInsensitive)) {
        // The new terminator is the first token: "SET TERM ^ ;" reaches here as "SET TERM ^ " and
        // sets "^"; a second token is ignored.
        static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)(\\s+\\S+)?\\s*$"),
                                                QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = setTerm.match(text::matchableText(view));
        if (m.hasMatch()) {
            m_delimiter = m.captured(1);
            return false;
        }
    }
    // PostgreSQL's client reads literals as the session's standard_conforming_strings says; a
    // script run follows the server's value after each statement (setBackslashEscapes()), a
    // script only read follows its SET statements.
    if (m_lex->family == SqlFamily::PostgreSQL)
        if (const std::optional<bool> backslashes = backslashesAfter(view))
            m_backslash = *backslashes;
    item.kind = Item::Kind::Statement;
    // lineOf() moves its counter back from m_pos to the statement's start.
    item.line = lineOf(start);
    item.offset = m_bufStart + start;
    item.copyData = m_lex->copyData && m_options.directives && text::isCopyFromStdin(view);
    if (item.copyData) {
        // Data mode begins, and readData() will first check the rest of the statement's line.
        m_inData = true;
        m_dataStarted = false;
    }
    item.text = view.toString();
    return true;
}

bool ScriptReader::problem(Item& item, const QString& text)
{
    item = Item();
    item.kind = Item::Kind::Problem;
    item.text = text;
    // m_pos may equal the buffer size at the end of the text, hence the clamp.
    item.line = lineOf(std::min(m_pos, m_buf.size()));
    item.offset = m_bufStart + m_pos;
    // After a problem, next() returns only queued items and then false.
    m_ended = true;
    m_inData = false;
    return true;
}

bool ScriptReader::directiveLine(Statement& st, Item& item, bool& yielded)
{
    // Called only at a line's first non-blank character. Returns true when the line was consumed;
    // yielded says whether item was filled. The first-character tests below keep the regular
    // expressions off most lines.
    const QChar c = m_buf[m_pos];
    const unsigned directives = m_lex->directives;
    const bool go = (directives & SqlLexicon::GoLines) && (c == QLatin1Char('G') || c == QLatin1Char('g'));
    const bool slash = (directives & SqlLexicon::SlashLines) && c == QLatin1Char('/');
    const bool delimiter = (directives & SqlLexicon::DelimiterLines) && st.empty() &&
                           (c == QLatin1Char('D') || c == QLatin1Char('d'));
    const bool client = (directives & SqlLexicon::BackslashLines) && c == QLatin1Char('\\');
    if (!go && !slash && !delimiter && !client)
        return false;
    const qsizetype end = lineEnd(m_pos);
    const QString line = m_buf.mid(m_pos, end - m_pos);
    // A statement ended by the line ends before the line's leading blanks.
    qsizetype lineStart = m_pos;
    // The statement before the directive ends before the line's leading blanks.
    while (lineStart > 0 && isBlank(m_buf[lineStart - 1]))
        --lineStart;
    if (client) {
        // The line ends a statement in progress (which comes first).
        const QString text = line.trimmed();
        const qsizetype start = m_pos;
        m_pos = end;
        Item command;
        command.kind = Item::Kind::ClientCommand;
        command.text = text;
        command.line = lineOf(start);
        command.offset = m_bufStart + start;
        // A harmless command, judged by its first word, is dropped; any other becomes an item,
        // queued in m_pending when the finished statement must go first.
        const bool harmless = m_lex->harmlessClientCommands.contains(text.section(QLatin1Char(' '), 0, 0));
        yielded = finish(st, item, lineStart);
        if (!harmless) {
            if (yielded)
                m_pending = std::move(command);
            else
                item = std::move(command);
            yielded = true;
        }
        return true;
    }
    if (go || slash) {
        static const QRegularExpression goLine(QStringLiteral("^GO(\\s+\\d+)?\\s*(--.*)?$"),
                                               QRegularExpression::CaseInsensitiveOption);
        // A GO line may carry a count and a trailing comment ("GO 5 -- again"); a slash line holds
        // only "/" and blanks. Any other line, such as "GOTO x", is scanned as code.
        const bool matched = go ? goLine.match(text::matchableText(line)).hasMatch() : line.mid(1).trimmed().isEmpty();
        if (!matched)
            return false;
        m_pos = end;
        yielded = finish(st, item, lineStart);
        return true;
    }
    // Reached only with no statement in progress; "DELIMITER //" sets "//" and yields nothing.
    static const QRegularExpression delimiterLine(QStringLiteral("^DELIMITER[ \\t]+(\\S+)"),
                                                  QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = delimiterLine.match(text::matchableText(line));
    if (!m.hasMatch())
        return false;
    m_delimiter = m.captured(1);
    m_pos = end;
    return true;
}

// Takes one item ahead into m_peeked; the pointer refers to it until next() hands it out.
const ScriptReader::Item* ScriptReader::peek()
{
    if (!m_peeked) {
        Item item;
        if (!next(item))
            return nullptr;
        m_peeked = std::move(item);
    }
    return &*m_peeked;
}

bool ScriptReader::next(Item& item)
{
    // Queued items go first, so a peeked item precedes a pending command and both come before the
    // ended check.
    if (m_peeked) {
        item = std::move(*m_peeked);
        m_peeked.reset();
        return true;
    }
    if (m_pending) {
        item = std::move(*m_pending);
        m_pending.reset();
        return true;
    }
    if (m_ended)
        return false;
    // COPY data that the caller did not read is skipped here.
    if (m_inData) {
        QString skipped;
        for (;;) {
            const Result<Data> d = readData(skipped);
            if (!d.ok())
                return problem(item, d.message());
            if (d.value() == Data::End)
                break;
        }
    }
    compact();
    Statement st;
    for (;;) {
        if (!has(m_pos)) {
            if (finish(st, item, m_buf.size()))
                return true;
            m_ended = true;
            return false;
        }
        const QChar c = m_buf[m_pos];
        if (c.unicode() == 0 && m_options.strict)
            return problem(item, nulCharacterText(lineOf(m_pos)));
        // Directive lines are looked for only at the first non-blank character of a line.
        if (m_options.directives && m_lineBlank && m_lex->directives && !isBlank(c) && c != QLatin1Char('\n')) {
            bool yielded = false;
            if (directiveLine(st, item, yielded)) {
                if (yielded)
                    return true;
                continue;
            }
        }
        // The delimiter is tested before the line-feed case so that a "\n" delimiter can end
        // statements.
        if (!m_delimiter.isEmpty() && delimiterAt(m_pos) && !protectedDelimiter(st)) {
            const qsizetype end = m_pos;
            m_pos += m_delimiter.size();
            // After a delimiter ending in a line feed the next line starts blank, so directives on
            // it are seen.
            m_lineBlank = m_delimiter.endsWith(QLatin1Char('\n'));
            if (finish(st, item, end))
                return true;
            continue;
        }
        if (c == QLatin1Char('\n') || (c == QLatin1Char('\r') && m_lex->crEndsLine)) {
            m_lineBlank = true;
            ++m_pos;
            continue;
        }
        if (isBlank(c)) {
            ++m_pos;
            continue;
        }
        m_lineBlank = false;
        // The pattern is matched anchored at "{" against the text up to the end of the following
        // line. A statement before the command is yielded first; code after it starts a new
        // statement.
        if (c == QLatin1Char('{') && m_options.command.isValid()) {
            // The command's text may run to the end of the line after the next one.
            const qsizetype eol = lineEnd(m_pos);
            const qsizetype stop = has(eol + 1) ? lineEnd(eol + 1) : eol;
            const QRegularExpressionMatch m = m_options.command.match(
                text::matchableText(QStringView(m_buf).mid(m_pos, stop - m_pos)), 0, QRegularExpression::NormalMatch,
                QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch()) {
                Item command;
                command.kind = Item::Kind::Command;
                command.text = m_buf.mid(m_pos, m.capturedLength(0)).trimmed();
                command.line = lineOf(m_pos);
                command.offset = m_bufStart + m_pos;
                const qsizetype start = m_pos;
                m_pos += m.capturedEnd(0);
                if (finish(st, item, start)) {
                    m_pending = std::move(command);
                    return true;
                }
                item = std::move(command);
                return true;
            }
        }
        qsizetype end = m_pos + 1;
        const char* open = nullptr;
        switch (scan(m_pos, end, &open)) {
        case Scan::Comment:
            m_pos = end;
            break;
        case Scan::Open:
            if (m_options.strict)
                return problem(item, QStringLiteral("Unterminated %1 starting at line %2")
                                         .arg(QLatin1String(open))
                                         .arg(lineOf(m_pos)));
            if (qstrcmp(open, "comment") == 0) {
                st.code(m_pos); // an open block comment is text
                m_pos += 2;
            } else {
                st.code(m_pos);
                m_pos = m_buf.size();
            }
            break;
        case Scan::Code:
            // Parentheses come from scan() as one-character tokens; only words of two or more
            // characters starting with a letter reach addWord().
            if (c == QLatin1Char('('))
                ++st.parens;
            else if (c == QLatin1Char(')'))
                st.parens = std::max(0, st.parens - 1);
            else if (m_options.directives && !m_lex->bodies.isEmpty() && end - m_pos > 1 && c.isLetter() &&
                     (st.rule >= 0 || st.words.size() < kHeadWords))
                addWord(st, m_buf.mid(m_pos, end - m_pos));
            st.code(m_pos);
            m_pos = end;
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// COPY data

Result<> ScriptReader::skipToDataStart()
{
    // The data starts on the line after the statement; the rest of its line must be empty.
    const qsizetype end = lineEnd(m_pos);
    // Only blanks or a "--" comment may follow the statement on its line.
    const QString rest = m_buf.mid(m_pos, end - m_pos).trimmed();
    if (!rest.isEmpty() && !rest.startsWith(QLatin1String("--")))
        return Error::make(
            QStringLiteral("Text after COPY ... FROM STDIN at line %1 (its data must start on the next line)")
                .arg(lineOf(m_pos)));
    m_pos = afterLineEnd(end);
    m_lineBlank = true;
    return {};
}

void ScriptReader::noDataFollows()
{
    // Refusal counts only before readData() has started the data.
    if (m_inData && !m_dataStarted)
        m_inData = false;
}

Result<ScriptReader::Data> ScriptReader::readData(QString& chunk)
{
    // Lines are copied with their line ends, and a chunk is returned once it holds at least 524288
    // characters.
    chunk.clear();
    if (!m_inData)
        return Data::End;
    if (!m_dataStarted) {
        m_dataStarted = true;
        if (Result<> start = skipToDataStart(); !start.ok()) {
            m_inData = false;
            m_ended = true;
            return start.error();
        }
    }
    for (;;) {
        compact();
        if (!has(m_pos)) {
            m_inData = false;
            // Data ending with the text, without "\.", ends too; a nonempty last chunk is returned
            // first, and the following call gives End because m_inData is off.
            return chunk.isEmpty() ? Data::End : Data::Chunk;
        }
        const qsizetype end = lineEnd(m_pos);
        const qsizetype after = afterLineEnd(end);
        QStringView line = QStringView(m_buf).mid(m_pos, end - m_pos);
        // A NUL in data is an error in strict and non-strict mode alike.
        if (line.contains(QChar(0))) {
            m_pos += line.indexOf(QChar(0));
            m_inData = false;
            m_ended = true;
            return Error::make(nulCharacterText(lineOf(m_pos)));
        }
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // A CR before the line feed is ignored when recognising the closing "\." line, which stays
        // out of the chunk.
        if (line == QLatin1String("\\.")) {
            m_pos = after;
            m_inData = false;
            return chunk.isEmpty() ? Data::End : Data::Chunk;
        }
        chunk += QStringView(m_buf).mid(m_pos, after - m_pos);
        m_pos = after;
        if (chunk.size() >= kDataChunk)
            return Data::Chunk;
    }
}

// A private reader with default options is walked with scan() directly, not next(), so delimiters
// and directives play no part. Blanks, line feeds and NULs are copied; a line comment stops before
// its line end, so the line count is kept.
QString ScriptReader::withoutComments(const QString& text, SqlFamily family)
{
    ScriptSource source(text);
    ScriptReader reader(source, family, {});
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (reader.has(i)) {
        const QChar c = reader.m_buf[i];
        if (isBlank(c) || c == QLatin1Char('\n') || c.unicode() == 0) {
            out += c;
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        const char* open = nullptr;
        switch (reader.scan(i, end, &open)) {
        case Scan::Comment:
            out += QLatin1Char(' ');
            break;
        case Scan::Open:
            // An open construct is copied as it is to the end of the text.
            end = reader.m_buf.size();
            Q_FALLTHROUGH();
        case Scan::Code:
            out += QStringView(reader.m_buf).mid(i, end - i);
            break;
        }
        i = end;
    }
    return out;
}

// Problem items fail the read; inline commands go to onCommand, which may switch the reader's
// family; client commands are passed over; COPY data is read and dropped so that the lines after
// it are checked as statements.
Result<> ScriptReader::findProblem(ScriptReader& reader, const std::function<void(const QString&)>& onCommand)
{
    Item item;
    QString chunk;
    while (reader.next(item)) {
        if (item.kind == Item::Kind::Problem)
            return Error::make(item.text);
        if (item.kind == Item::Kind::Command && onCommand)
            onCommand(item.text);
        if (item.copyData) {
            for (;;) {
                const Result<Data> d = reader.readData(chunk);
                if (!d.ok())
                    return d.error();
                if (d.value() == Data::End)
                    break;
            }
        }
    }
    return {};
}

} // namespace db
