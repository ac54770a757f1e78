/*
 * Writes table rows as delimited text, quoting only the values that need it. The constructor
 * decides once per column whether its values must be scanned for special characters. appendRow
 * then writes each row straight into room reserved in the output. It hands the row to
 * appendRowByValues when db::ValueText gives no room for a value.
 */
#include "DelimitedRows.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "db/ValueText.h"

namespace {

// Characters of the texts of numbers, dates, times, booleans and hexadecimal bytes: a separator
// made of none of them never occurs in such a text.
bool occursInPlainTexts(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
           c == '-' || c == '+' || c == ':' || c == ' ' || c == '\\';
}

bool hasSpecial(const char* p, qsizetype n, char sep)
{
    for (qsizetype i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == sep || c == '"' || c == '\n' || c == '\r')
            return true;
    }
    return false;
}

} // namespace

DelimitedRows::DelimitedRows(const db::MemTable& table, QList<int> fields, Options options)
    : m_table(table), m_fields(std::move(fields)), m_options(std::move(options))
{
    // A separator made only of characters outside this set cannot occur in an Int, Double or Bytes
    // text, so those columns skip the scan. A tab or comma spares them; a space separator makes
    // every column scanned.
    bool plainSeparator = true;
    for (char c : std::as_const(m_options.separator))
        if (occursInPlainTexts(c))
            plainSeparator = false;
    m_scan.resize(size_t(m_fields.size()), true);
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        const db::StorageKind kind = db::storageKindOf(m_table.field(m_fields[i]).type);
        // Values kept aside in a numeric column may be any text: those columns are scanned.
        const bool plain = kind == db::StorageKind::Int || kind == db::StorageKind::Double ||
                           kind == db::StorageKind::Bytes;
        m_scan[size_t(i)] = !(plain && plainSeparator);
    }
}

bool DelimitedRows::needsQuotes(QByteArrayView value, QByteArrayView separator)
{
    // A one-character separator is found in the same pass as quotes and line ends; a longer one
    // needs a substring search after that pass. An empty separator never forces quotes.
    if (separator.size() == 1)
        return hasSpecial(value.data(), value.size(), separator[0]);
    if (hasSpecial(value.data(), value.size(), '"'))
        return true;
    return !separator.isEmpty() && value.indexOf(separator) >= 0;
}

void DelimitedRows::appendQuoted(QByteArray& out, QByteArrayView value)
{
    out += '"';
    const char* p = value.data();
    const char* end = p + value.size();
    while (p < end) {
        // Copies the runs between quotes in blocks and doubles each quote, so a"b becomes "a""b".
        const char* q = static_cast<const char*>(std::memchr(p, '"', size_t(end - p)));
        if (!q) {
            out.append(p, end - p);
            break;
        }
        out.append(p, q - p + 1);
        out += '"';
        p = q + 1;
    }
    out += '"';
}

void DelimitedRows::appendHeader(QByteArray& out, const QStringList& names, bool rowNumbers) const
{
    const QByteArray& sep = m_options.separator;
    bool first = true;
    auto field = [&](const QByteArray& text) {
        if (!first)
            out += sep;
        first = false;
        out += text;
    };
    if (rowNumbers)
        field(QByteArrayLiteral("#"));
    for (const QString& name : names)
        field(name.toUtf8());
    if (m_options.trailingSeparator && !first)
        out += sep;
}

void DelimitedRows::appendRow(QByteArray& out, int row, qint64 number) const
{
    // Written at a cursor in room made once for the row: the number, the separators and each
    // value's longest text, twice over for quotes a value may need doubled.
    const QByteArray& sep = m_options.separator;
    // The 24 bytes hold the row number. The separators are counted for the number, each field and
    // a trailing one. 2 × room + 2 covers a value made entirely of quotes plus its surrounding
    // quotes, or an empty "".
    qsizetype room = 24 + sep.size() * (m_fields.size() + 1);
    for (const int col : m_fields) {
        const qsizetype valueRoom = db::ValueText::putRoom(m_table, row, col);
        // A negative room sends the whole row to appendRowByValues; nothing has been written to
        // `out` yet.
        if (valueRoom < 0)
            return appendRowByValues(out, row, number);
        room += 2 * valueRoom + 2;
    }
    const qsizetype at = out.size();
    out.resize(at + room);
    char* p = out.data() + at;
    bool first = true;
    if (number >= 0) {
        p = std::to_chars(p, p + 24, number).ptr;
        first = false;
    }
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (!first) {
            std::memcpy(p, sep.constData(), size_t(sep.size()));
            p += sep.size();
        }
        first = false;
        const int col = m_fields[i];
        char* const start = p;
        p = db::ValueText::put(p, m_table, row, col);
        const qsizetype length = p - start;
        // An empty text stays empty unless quoteEmpty is set and the value is not NULL, so NULL
        // and empty text read back apart.
        if (length == 0) {
            if (m_options.quoteEmpty && !m_table.isNull(row, col)) {
                *p++ = '"';
                *p++ = '"';
            }
            continue;
        }
        if (m_scan[size_t(i)] && needsQuotes(QByteArrayView(start, length), sep)) {
            // In place from the end: the quotes around it, each inner quote doubled.
            const qsizetype quotes = std::count(start, p, '"');
            // Shifting right from the end lets the value grow in place, because every write lands
            // at or beyond the byte still to be read. E.g. a"b (3 bytes, 1 quote) ends 3 bytes
            // further on as "a""b".
            char* to = p + quotes + 2;
            const char* from = p;
            p = to;
            *--to = '"';
            while (from > start) {
                const char c = *--from;
                *--to = c;
                if (c == '"')
                    *--to = '"';
            }
            *--to = '"';
        }
    }
    if (m_options.trailingSeparator && !first) {
        std::memcpy(p, sep.constData(), size_t(sep.size()));
        p += sep.size();
    }
    // Drops the unused part of the reserved room.
    out.resize(p - out.constData());
}

void DelimitedRows::appendRowByValues(QByteArray& out, int row, qint64 number) const
{
    const QByteArray& sep = m_options.separator;
    bool first = true;
    if (number >= 0) {
        out += QByteArray::number(number);
        first = false;
    }
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (!first)
            out += sep;
        first = false;
        const int col = m_fields[i];
        const qsizetype start = out.size();
        db::ValueText::append(out, m_table, row, col);
        const qsizetype length = out.size() - start;
        if (length == 0) {
            if (m_options.quoteEmpty && !m_table.isNull(row, col))
                out += "\"\"";
            continue;
        }
        // The value is copied out before truncating, since `out` is rewritten from `start`.
        if (m_scan[size_t(i)] &&
            needsQuotes(QByteArrayView(out.constData() + start, length), sep)) {
            const QByteArray value = out.mid(start);
            out.truncate(start);
            appendQuoted(out, value);
        }
    }
    if (m_options.trailingSeparator && !first)
        out += sep;
}
