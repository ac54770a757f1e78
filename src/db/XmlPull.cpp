/*
 * Reads XML from a byte view one token at a time. next() skips comments and processing
 * instructions, checks a declared encoding, refuses document type declarations, and returns text
 * and CDATA as slices of the data. readTag() and readAttributes() parse a tag and keep its name
 * and raw attribute values as slices too. A stack of open element names makes each closing tag
 * match, refuses a second root and fails at the end when no root was seen. A self-closing tag sets
 * a flag so the next call gives its EndElement. decodeText() and attribute() read references only
 * when asked. The first failure is kept, and from then on next() returns Invalid.
 */
#include "XmlPull.h"

#include <cstring>

#include "Utf8Check.h"

namespace db {

namespace {

// White space as XML counts it; a form feed or vertical tab is not in it.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Any byte that ends neither a name nor the tag counts as a name byte, so bytes of multi-byte
// UTF-8 characters (all at or above 0x80) are taken into names unchecked.
bool isNameChar(char c)
{
    return !isSpace(c) && c != '>' && c != '/' && c != '=' && c != '<' && c != '"' && c != '\'' &&
           c != '\0';
}

// Writes the UTF-8 form of code point cp at o, 1 to 4 bytes by range, and returns the end; e.g.
// 0xE9 gives 0xC3 0xA9. The caller keeps cp at most 0x10FFFF and outside the surrogates.
char* putUtf8(char* o, uint cp)
{
    if (cp < 0x80) {
        *o++ = char(cp);
    } else if (cp < 0x800) {
        *o++ = char(0xC0 | (cp >> 6));
        *o++ = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *o++ = char(0xE0 | (cp >> 12));
        *o++ = char(0x80 | ((cp >> 6) & 0x3F));
        *o++ = char(0x80 | (cp & 0x3F));
    } else {
        *o++ = char(0xF0 | (cp >> 18));
        *o++ = char(0x80 | ((cp >> 12) & 0x3F));
        *o++ = char(0x80 | ((cp >> 6) & 0x3F));
        *o++ = char(0x80 | (cp & 0x3F));
    }
    return o;
}

} // namespace

XmlPull::XmlPull(QByteArrayView data) : m_data(data)
{
    // A UTF-8 byte order mark is stepped over, so the first token starts after it.
    if (m_data.startsWith("\xEF\xBB\xBF"))
        m_at = 3;
}

// The line where the token last begun starts, so a failure found deep inside a tag or a text names
// the line where that tag or text opens.
qint64 XmlPull::lineNumber() const
{
    return Utf8Check::lineOf(m_data, std::min(m_tokenStart, m_data.size()));
}

// Only the first message is kept, so a later failure does not replace the cause; returning Invalid
// lets callers write "return fail(...)".
XmlPull::Token XmlPull::fail(const QString& what)
{
    if (m_error.isEmpty())
        m_error = what;
    return Invalid;
}

// Moves m_at just past the next occurrence of end; on false m_at is left where it was, at the
// start of the unterminated construct's content.
bool XmlPull::skipTo(const char* end)
{
    const QByteArrayView rest = m_data.sliced(m_at);
    const qsizetype found = rest.indexOf(end);
    if (found < 0)
        return false;
    m_at += found + qsizetype(std::strlen(end));
    return true;
}

// Once an error is kept, each call returns Invalid without moving on.
XmlPull::Token XmlPull::next()
{
    if (!m_error.isEmpty())
        return Invalid;
    // The second half of a self-closing element: the name readTag() pushed is popped here, and
    // closing the last open element marks the root as done.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        m_open.pop_back();
        if (m_open.empty())
            m_rootDone = true;
        return EndElement;
    }
    for (;;) {
        // Reset on each pass, so a skipped comment or instruction does not become the start of the
        // token that follows it.
        m_tokenStart = m_at;
        if (m_at >= m_data.size()) {
            if (!m_open.empty())
                return fail(QStringLiteral("the element <%1> is not closed")
                                .arg(QString::fromUtf8(m_open.back())));
            if (!m_rootDone)
                return fail(QStringLiteral("no root element"));
            return EndOfDocument;
        }
        // Text runs up to the next '<' or the data's end; it is not decoded here, so a '&' in it
        // is only checked when decodeText() is called.
        if (m_data[m_at] != '<') {
            const char* p = m_data.data() + m_at;
            const void* lt = std::memchr(p, '<', size_t(m_data.size() - m_at));
            const qsizetype end = lt ? static_cast<const char*>(lt) - m_data.data() : m_data.size();
            m_text = m_data.sliced(m_at, end - m_at);
            m_cdata = false;
            m_at = end;
            // Outside the root only white space may appear; it is skipped, not returned.
            if (m_open.empty()) {
                for (char c : m_text)
                    if (!isSpace(c))
                        return fail(QStringLiteral("text outside the root element"));
                continue;
            }
            return Text;
        }
        const QByteArrayView rest = m_data.sliced(m_at);
        if (rest.startsWith("<!--")) {
            m_at += 4;
            if (!skipTo("-->"))
                return fail(QStringLiteral("a comment is not closed"));
            continue;
        }
        // The content lies between "<![CDATA[" (9 bytes) and "]]>" (3 bytes), e.g.
        // "<![CDATA[a<b]]>" gives "a<b"; isCData() then tells decodeText() to copy it unchanged.
        if (rest.startsWith("<![CDATA[")) {
            if (m_open.empty())
                return fail(QStringLiteral("a CDATA section outside the root element"));
            const qsizetype begin = m_at + 9;
            m_at = begin;
            if (!skipTo("]]>"))
                return fail(QStringLiteral("a CDATA section is not closed"));
            m_text = m_data.sliced(begin, m_at - 3 - begin);
            m_cdata = true;
            return Text;
        }
        if (rest.startsWith("<!")) // <!DOCTYPE and anything else that could declare entities
            return fail(QStringLiteral("the file declares a document type; entities are not read"));
        // Processing instructions are skipped; only the XML declaration is looked into, for its
        // encoding.
        if (rest.startsWith("<?")) {
            const qsizetype begin = m_at;
            m_at += 2;
            if (!skipTo("?>"))
                return fail(QStringLiteral("a processing instruction is not closed"));
            const QByteArrayView pi = m_data.sliced(begin, m_at - begin);
            // "<?xml" must be followed by white space, so an instruction named like
            // "<?xml-stylesheet" is not taken as the declaration.
            if (pi.startsWith("<?xml") && pi.size() > 5 && isSpace(pi[5])) {
                const qsizetype enc = pi.indexOf("encoding");
                if (enc >= 0) {
                    // Steps over white space and '=' after "encoding" and takes the quoted name
                    // (up to the instruction's end if the quote is not closed); "UTF-8" and "UTF8"
                    // in any case pass, any other name fails, and a declaration without an
                    // encoding passes.
                    qsizetype q = enc + 8;
                    while (q < pi.size() && (isSpace(pi[q]) || pi[q] == '='))
                        ++q;
                    if (q < pi.size() && (pi[q] == '"' || pi[q] == '\'')) {
                        const char quote = pi[q];
                        const qsizetype close = pi.indexOf(quote, q + 1);
                        const QByteArrayView name =
                            pi.sliced(q + 1, (close < 0 ? pi.size() : close) - q - 1);
                        if (name.compare("UTF-8", Qt::CaseInsensitive) != 0 &&
                            name.compare("UTF8", Qt::CaseInsensitive) != 0)
                            return fail(
                                QStringLiteral("the file is encoded in %1; dataset files are UTF-8")
                                    .arg(QString::fromUtf8(name)));
                    }
                }
            }
            continue;
        }
        return readTag();
    }
}

// m_at is at '<'. The name runs up to white space, '>', '/', '=', a quote or '<', and a tag with
// an empty name fails.
XmlPull::Token XmlPull::readTag()
{
    const char* d = m_data.data();
    const qsizetype n = m_data.size();
    const bool closing = m_at + 1 < n && d[m_at + 1] == '/';
    qsizetype i = m_at + (closing ? 2 : 1);
    const qsizetype nameStart = i;
    while (i < n && isNameChar(d[i]))
        ++i;
    if (i == nameStart)
        return fail(QStringLiteral("a tag without a name"));
    m_name = m_data.sliced(nameStart, i - nameStart);
    m_at = i;
    // A closing tag allows white space before '>' but nothing else, and must equal the innermost
    // open name byte for byte; e.g. "<a><b></a>" fails at "</a>".
    if (closing) {
        while (m_at < n && isSpace(d[m_at]))
            ++m_at;
        if (m_at >= n || d[m_at] != '>')
            return fail(QStringLiteral("a closing tag is not closed"));
        ++m_at;
        if (m_open.empty() || m_open.back() != m_name)
            return fail(
                QStringLiteral("</%1> closes no open element").arg(QString::fromUtf8(m_name)));
        m_open.pop_back();
        if (m_open.empty())
            m_rootDone = true;
        return EndElement;
    }
    // After the root has closed, any further start tag fails; m_rootDone is also what the end of
    // the data checks.
    if (m_open.empty() && m_rootDone)
        return fail(QStringLiteral("a second root element"));
    if (!readAttributes())
        return Invalid;
    // The name is pushed only once its attributes parse; a self-closing element is pushed too and
    // popped by the next call to next().
    m_open.push_back(m_name);
    if (m_selfClosing)
        m_pendingEnd = true;
    return StartElement;
}

// Reads name="value" pairs up to '>' or "/>", keeping both as slices; values are decoded only by
// attribute(). Repeated names are all kept, and attribute() returns the first.
bool XmlPull::readAttributes()
{
    const char* d = m_data.data();
    const qsizetype n = m_data.size();
    m_attributes.clear();
    m_selfClosing = false;
    for (;;) {
        while (m_at < n && isSpace(d[m_at]))
            ++m_at;
        if (m_at >= n) {
            fail(QStringLiteral("a tag is not closed"));
            return false;
        }
        if (d[m_at] == '>') {
            ++m_at;
            return true;
        }
        if (d[m_at] == '/' && m_at + 1 < n && d[m_at + 1] == '>') {
            m_at += 2;
            m_selfClosing = true;
            return true;
        }
        const qsizetype nameStart = m_at;
        while (m_at < n && isNameChar(d[m_at]))
            ++m_at;
        const QByteArrayView name = m_data.sliced(nameStart, m_at - nameStart);
        while (m_at < n && isSpace(d[m_at]))
            ++m_at;
        // A name must be followed, after white space, by '='; an attribute without a value such as
        // "<a b>", or a '/' not followed by '>', fails here.
        if (name.isEmpty() || m_at >= n || d[m_at] != '=') {
            fail(QStringLiteral("a malformed attribute"));
            return false;
        }
        ++m_at;
        while (m_at < n && isSpace(d[m_at]))
            ++m_at;
        if (m_at >= n || (d[m_at] != '"' && d[m_at] != '\'')) {
            fail(QStringLiteral("an attribute value without quotes"));
            return false;
        }
        // The value runs to the next byte equal to its opening quote, so the other kind of quote
        // may appear inside, e.g. 'say "hi"'.
        const char quote = d[m_at++];
        const void* close = std::memchr(d + m_at, quote, size_t(n - m_at));
        if (!close) {
            fail(QStringLiteral("an attribute value is not closed"));
            return false;
        }
        const qsizetype end = static_cast<const char*>(close) - d;
        m_attributes.emplace_back(name, m_data.sliced(m_at, end - m_at));
        m_at = end + 1;
    }
}

QString XmlPull::attribute(QByteArrayView name) const
{
    for (const auto& [n, raw] : m_attributes) {
        if (n != name)
            continue;
        // Literal white space in an attribute value reads as blanks (references keep theirs).
        QByteArray value = raw.toByteArray();
        for (char& c : value)
            if (c == '\t' || c == '\n' || c == '\r')
                c = ' ';
        // No reference is shorter than what it stands for, so the raw size is room enough. The
        // const_cast lets decodeText() keep a failure in m_error; a bad reference gives an empty
        // string, and after it next() returns Invalid.
        QByteArray out(value.size(), Qt::Uninitialized);
        const qsizetype length = const_cast<XmlPull*>(this)->decodeText(value, false, out.data());
        if (length < 0)
            return {};
        out.resize(length);
        return QString::fromUtf8(out);
    }
    return {};
}

// CDATA is copied as it is. Otherwise runs of text between '&'s are copied in blocks found with
// memchr, and each reference is replaced by its bytes.
qsizetype XmlPull::decodeText(QByteArrayView raw, bool cdata, char* out)
{
    if (cdata) {
        std::memcpy(out, raw.data(), size_t(raw.size()));
        return raw.size();
    }
    const char* p = raw.data();
    const char* end = p + raw.size();
    char* o = out;
    while (p < end) {
        const char* amp = static_cast<const char*>(std::memchr(p, '&', size_t(end - p)));
        if (!amp)
            amp = end;
        std::memcpy(o, p, size_t(amp - p));
        o += amp - p;
        p = amp;
        if (p >= end)
            break;
        // The ';' is looked for only in the 12 bytes from the '&', so a reference longer than
        // that, e.g. "&#x0000000041;", fails as a '&' that starts no reference.
        const char* semi =
            static_cast<const char*>(std::memchr(p, ';', size_t(std::min<qsizetype>(end - p, 12))));
        if (!semi) {
            fail(QStringLiteral("a '&' that starts no reference"));
            return -1;
        }
        const QByteArrayView ref(p + 1, semi - p - 1);
        if (ref == "lt") {
            *o++ = '<';
        } else if (ref == "gt") {
            *o++ = '>';
        } else if (ref == "amp") {
            *o++ = '&';
        } else if (ref == "quot") {
            *o++ = '"';
        } else if (ref == "apos") {
            *o++ = '\'';
        } else if (ref.startsWith('#')) {
            // "&#x41;" (hexadecimal) and "&#65;" (decimal) both give 'A'; an empty or non-digit
            // rest such as "&#;" leaves ok false.
            bool ok = false;
            const uint cp = ref.size() > 1 && (ref[1] == 'x' || ref[1] == 'X')
                                ? ref.sliced(2).toByteArray().toUInt(&ok, 16)
                                : ref.sliced(1).toByteArray().toUInt(&ok, 10);
            // Zero, the surrogate range and anything past U+10FFFF stand for no character and
            // fail.
            if (!ok || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
                fail(QStringLiteral("the character reference \"&%1;\" stands for no character")
                         .arg(QString::fromUtf8(ref)));
                return -1;
            }
            // The output never outgrows the reference: "&#65;" (5 bytes) gives 1 byte, and the
            // smallest 4-byte character needs "&#65536;" (8 bytes).
            o = putUtf8(o, cp);
        } else {
            // Any other named entity, such as "&nbsp;", fails, since no document type may declare
            // one.
            fail(QStringLiteral("the entity \"&%1;\" is not read").arg(QString::fromUtf8(ref)));
            return -1;
        }
        p = semi + 1;
    }
    return o - out;
}

} // namespace db
