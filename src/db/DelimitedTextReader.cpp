/*
 * Turns delimited text into a MemTable of text columns. read() checks that the bytes are UTF-8, or
 * converts them from the locale's encoding. readUtf8() then picks or sniffs the separator from the
 * first line and drives Parser one record at a time: the first record with fields names the
 * columns, and every later record becomes a row. Parser keeps only a cursor and a line counter
 * over the caller's bytes and hands out Spans that point into them, so the data must stay alive
 * while the table is built. Quoted fields with doubled quotes are undoubled only when they are
 * stored.
 */
#include "DelimitedTextReader.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Utf8Check.h"

namespace db {

namespace {

Error readError(const QString& text)
{
    return Error::make(text);
}

bool isUtf8Locale()
{
    // An encoder that cannot be made counts as UTF-8, which turns off the locale fallback in
    // read().
    QStringEncoder system(QStringConverter::System);
    return !system.isValid() ||
           QByteArray(system.name()).compare("UTF-8", Qt::CaseInsensitive) == 0;
}

// One field of a record as it stands in the data.
struct Span {
    // Points into the parsed data and owns no bytes.
    const char* p = nullptr;
    qsizetype n = 0;
    bool quoted = false;
    // When this is false, the n bytes can be stored as they are.
    bool escaped = false; // holds doubled quotes (or text after the closing quote)
};

class Parser {
public:
    // The separator must not be empty, because m_sep[0] is read; readUtf8() guarantees this by
    // sniffing one when it is empty.
    Parser(QByteArrayView data, QByteArray separator) : m_data(data), m_sep(std::move(separator))
    {
        // Marks the bytes that may end a field (the separator's first byte, CR and LF), so
        // isFieldEnd() rejects most bytes with a single table lookup.
        std::memset(m_special, 0, sizeof m_special);
        m_special[static_cast<unsigned char>(m_sep[0])] = 1;
        m_special[static_cast<unsigned char>('\r')] = 1;
        m_special[static_cast<unsigned char>('\n')] = 1;
    }

    bool atEnd() const { return m_at >= m_data.size(); }
    qint64 line() const { return m_line; }

    // Reads the next record's fields; false with an error text when it is malformed. A record
    // that is an empty line gives no fields.
    bool next(std::vector<Span>& fields, QString* error)
    {
        fields.clear();
        const char* base = m_data.data();
        const qsizetype n = m_data.size();
        // A record that starts at a line end, or at the end of the data, is an empty line: it is
        // consumed and gives no fields.
        if (isLineEnd(m_at)) {
            skipLineEnd();
            return true;
        }
        for (;;) {
            Span s;
            if (m_at < n && base[m_at] == '"') {
                const qint64 startLine = m_line;
                s.quoted = true;
                qsizetype i = m_at + 1;
                s.p = base + i;
                for (;;) {
                    // memchr jumps straight to the next quote. When no quote remains, the field is
                    // unclosed, and the error names the line on which the field began.
                    const void* q = i < n ? std::memchr(base + i, '"', size_t(n - i)) : nullptr;
                    if (!q) {
                        *error =
                            QStringLiteral("Line %1: a quoted field is not closed").arg(startLine);
                        return false;
                    }
                    const qsizetype at = static_cast<const char*>(q) - base;
                    // Line breaks inside the quoted text are counted so that line numbers in later
                    // errors stay right.
                    countLines(i, at);
                    // A doubled quote is part of the content, so the search continues after the
                    // pair.
                    if (at + 1 < n && base[at + 1] == '"') {
                        s.escaped = true;
                        i = at + 2;
                        continue;
                    }
                    // At this point s.n covers only the text between the quotes, without the
                    // closing quote.
                    s.n = at - (s.p - base);
                    i = at + 1;
                    break;
                }
                // Text after the closing quote belongs to the field (as spreadsheets read it).
                qsizetype j = i;
                while (j < n && !isFieldEnd(j))
                    ++j;
                // For `"ab"cd,` the index i sits after the closing quote and j at the comma. s.n
                // grows to cover `ab"cd`, and `escaped` makes unescape() drop the closing quote.
                if (j > i) {
                    s.escaped = true;
                    s.n = j - (s.p - base);
                }
                m_at = j;
            } else {
                qsizetype i = m_at;
                while (i < n && !isFieldEnd(i))
                    ++i;
                s.p = base + m_at;
                s.n = i - m_at;
                m_at = i;
            }
            fields.push_back(s);
            // After a field comes either the separator, skipped whole even when it is several
            // bytes, or a line end. A separator just before a line end yields one more empty field
            // on the next pass of the loop.
            if (m_at < n && !isLineEnd(m_at)) { // the separator
                m_at += m_sep.size();
                continue;
            }
            skipLineEnd();
            return true;
        }
    }

    // The text of a quoted field with doubled quotes: quotes undoubled, text after the closing
    // quote appended; written to `out` (room for s.n bytes), its length returned.
    static qsizetype unescape(const Span& s, char* out)
    {
        // The output never needs more than s.n bytes, because each doubled pair shrinks to one
        // byte and the closing quote is dropped.
        const char* p = s.p;
        const char* end = s.p + s.n;
        char* o = out;
        bool inQuotes = true;
        while (p < end) {
            // After the closing quote, the rest is copied in one piece, quotes included.
            const char* q =
                inQuotes ? static_cast<const char*>(std::memchr(p, '"', size_t(end - p))) : end;
            if (!q)
                q = end;
            std::memcpy(o, p, size_t(q - p));
            o += q - p;
            p = q;
            if (p >= end)
                break;
            // For a""b this copies "a", emits one quote, skips the pair and copies "b".
            if (p + 1 < end && p[1] == '"') {
                *o++ = '"';
                p += 2;
                continue;
            }
            inQuotes = false; // the closing quote
            ++p;
        }
        return o - out;
    }
    static void unescape(const Span& s, QByteArray& out)
    {
        // The buffer is sized to the upper bound first and then shrunk to the bytes actually
        // written.
        out.resize(s.n);
        out.resize(unescape(s, out.data()));
    }

private:
    bool isLineEnd(qsizetype i) const
    {
        // The end of the data counts as a line end, so the last record needs no final line break.
        return i >= m_data.size() || m_data[i] == '\n' || m_data[i] == '\r';
    }
    bool isFieldEnd(qsizetype i) const
    {
        if (!m_special[static_cast<unsigned char>(m_data[i])])
            return false;
        const char c = m_data[i];
        if (c == '\n' || c == '\r')
            return true;
        // For a separator of several bytes, the whole separator is compared at i. The comparison
        // is clipped at the end of the data, so a partial separator there is ordinary text.
        return m_sep.size() == 1 ||
               QByteArrayView(m_data.data() + i, std::min(m_data.size() - i, m_sep.size())) ==
                   QByteArrayView(m_sep);
    }
    void skipLineEnd()
    {
        // CR LF, LF and a lone CR each end exactly one line.
        if (m_at < m_data.size() && m_data[m_at] == '\r')
            ++m_at;
        if (m_at < m_data.size() && m_data[m_at] == '\n')
            ++m_at;
        ++m_line;
    }
    void countLines(qsizetype from, qsizetype to)
    {
        for (qsizetype i = from; i < to; ++i) {
            // A CR LF pair is counted once, at its LF; a CR is counted on its own only when no LF
            // follows it inside the range.
            if (m_data[i] == '\n')
                ++m_line;
            else if (m_data[i] == '\r' && (i + 1 >= to || m_data[i + 1] != '\n'))
                ++m_line;
        }
    }

    QByteArrayView m_data;
    QByteArray m_sep;
    // Indexed by byte value; non-zero for the bytes that may end a field.
    unsigned char m_special[256];
    qsizetype m_at = 0;
    qint64 m_line = 1;
};

Result<MemTablePtr> readUtf8(QByteArrayView data, QByteArray separator, bool sniff)
{
    // Stripping the mark here keeps it out of the first column's name.
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    qsizetype headerEnd = 0;
    // The header is the text before the first CR or LF; it is used only for sniffing the
    // separator.
    while (headerEnd < data.size() && data[headerEnd] != '\n' && data[headerEnd] != '\r')
        ++headerEnd;
    if (data.trimmed().isEmpty())
        return readError(QStringLiteral("The file is empty: it has no header line"));
    const QByteArrayView header = data.first(headerEnd);
    // The separator is replaced when it is empty, or when sniffing is on and the header does not
    // contain it. sniffSeparator() always returns one byte, so Parser never gets an empty
    // separator.
    if (separator.isEmpty() || (sniff && separator.size() == 1 && !header.contains(separator[0])) ||
        (sniff && separator.size() > 1 && !header.contains(separator)))
        separator = DelimitedTextReader::sniffSeparator(header);

    Parser parser(data, separator);
    std::vector<Span> spans;
    QString error;
    QByteArray scratch;
    FieldDefs fields;
    // Empty lines before the header give no fields, so this loop runs on until a record with
    // fields names the columns.
    while (fields.isEmpty() && !parser.atEnd()) {
        if (!parser.next(spans, &error))
            return readError(error);
        for (const Span& s : spans) {
            FieldDef f;
            if (s.escaped) {
                Parser::unescape(s, scratch);
                f.name = QString::fromUtf8(scratch);
            } else {
                f.name = QString::fromUtf8(s.p, s.n);
            }
            // Every column is unlimited wide text; no types are inferred from the values.
            f.type = FieldType::WideMemo;
            f.size = FieldDef::kUnlimited;
            fields << f;
        }
    }
    auto table = std::make_shared<MemTable>(fields);
    const int columns = int(fields.size());
    while (!parser.atEnd()) {
        // The line is taken before next() so that an error names the line where the record starts,
        // even when a quoted field spans several lines.
        const qint64 line = parser.line();
        if (!parser.next(spans, &error))
            return readError(error);
        if (spans.empty())
            continue; // an empty line
        // Fewer fields than the header is allowed (the rest become NULL below); more fields is an
        // error.
        if (int(spans.size()) > columns)
            return readError(QStringLiteral("Line %1 has %2 fields, but the header line has %3")
                                 .arg(line)
                                 .arg(spans.size())
                                 .arg(columns));
        table->beginRow();
        for (int c = 0; c < columns; ++c) {
            if (c >= int(spans.size())) {
                table->addNull();
                continue;
            }
            const Span& s = spans[size_t(c)];
            // Only an unquoted empty field or an unquoted \N becomes NULL; a quoted "" reaches
            // addText() as empty text.
            if (!s.quoted && (s.n == 0 || (s.n == 2 && s.p[0] == '\\' && s.p[1] == 'N'))) {
                table->addNull();
            } else if (s.escaped) {
                // Undoubled straight into the table: a long value costs no copy on the side.
                if (char* room = table->reserveValue(s.n)) {
                    table->commitValue(Parser::unescape(s, room));
                } else {
                    Parser::unescape(s, scratch);
                    table->addText(scratch.constData(), scratch.size());
                }
            } else {
                table->addText(s.p, s.n);
            }
        }
        table->endRow();
    }
    // Scratch may have grown to the longest escaped value, so it is released rather than kept.
    if (scratch.capacity() > 0)
        scratch = QByteArray();
    // The table is finished before it is positioned at its first row and returned.
    table->finishAppend();
    table->first();
    return table;
}

} // namespace

QByteArray DelimitedTextReader::sniffSeparator(QByteArrayView headerLine)
{
    // The order of the candidates decides ties, with the earlier one winning. When no candidate
    // occurs at all, every count stays zero and best stays 0, which is the comma.
    const char candidates[] = {',', '\t', ';', '|'};
    int counts[4] = {};
    bool quoted = false;
    for (char c : headerLine) {
        // Quotes toggle a flag so that separators inside a quoted name are not counted. For
        // example, `"a;b",c;d` counts one ',' and one ';', and the tie gives the comma.
        if (c == '"')
            quoted = !quoted;
        else if (!quoted)
            for (int k = 0; k < 4; ++k)
                if (c == candidates[k])
                    ++counts[k];
    }
    int best = 0;
    for (int k = 1; k < 4; ++k)
        if (counts[k] > counts[best])
            best = k;
    return QByteArray(1, candidates[best]);
}

Result<MemTablePtr> DelimitedTextReader::read(QByteArrayView data, const Options& options)
{
    QByteArrayView body = data;
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    // A negative result means the whole body passed the check; any other value is passed on to
    // errorText().
    const qsizetype bad = Utf8Check::firstInvalid(body);
    if (bad < 0)
        return readUtf8(body, options.separator, options.sniff);
    // Conversion happens only when it is allowed and the locale is not UTF-8. The whole of `data`
    // is decoded, mark included, and a decoding error falls through to the UTF-8 error.
    if (options.localeEncoding && !isUtf8Locale()) {
        QStringDecoder decode(QStringConverter::System);
        const QByteArray utf8 = QString(decode(data)).toUtf8();
        if (!decode.hasError())
            return readUtf8(utf8, options.separator, options.sniff);
    }
    return readError(Utf8Check::errorText(body, bad));
}

Result<MemTablePtr> DelimitedTextReader::load(const QString& path, const Options& options)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return readError(QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString()));
    const qint64 size = file.size();
    // An empty file is not mapped; read() on no bytes reports that the file is empty.
    if (size == 0)
        return read({}, options);
    // Mapped: the pages are the file's own and are given back as soon as the table is built.
    if (uchar* mapped = file.map(0, size)) {
        Result<MemTablePtr> table =
            read(QByteArrayView(reinterpret_cast<const char*>(mapped), size), options);
        // The view is unmapped only after read() has returned, so the whole parse works on the
        // mapped bytes.
        file.unmap(mapped);
        return table;
    }
    // Mapping can fail; the file's bytes are then read into memory instead.
    return read(file.readAll(), options);
}

} // namespace db
