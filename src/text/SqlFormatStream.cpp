#include "SqlFormatStream.h"

#include <QRegularExpression>

#include "SqlLexer.h"
#include "TextCodec.h"

#include <utility>

namespace text {

namespace {

// A piece is formatted once it holds about this many characters and a place to cut is found.
constexpr qsizetype kPiece = 1 << 16;
// Data lines are handed out in runs of about this many characters.
constexpr qsizetype kDataRun = 1 << 16;

bool isBreak(QChar c)
{
    return c == u'\n' || c == u'\r';
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\f' || c == u'\v';
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#' || c == u'@';
}

bool isWord(QStringView word, const char* w)
{
    return word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}

} // namespace

SqlFormatStream::SqlFormatStream(SqlFormatOptions options, Output output)
    : m_options(std::move(options)), m_output(std::move(output))
{
}

void SqlFormatStream::write(QStringView text)
{
    if (text.isEmpty())
        return;
    m_buf.append(text);
    // What waits for more text (a literal not closed yet, say) is looked at again once the text
    // after it has doubled, so that a long one costs linear time.
    if (m_buf.size() - m_pos >= m_waitFor)
        scan(false);
}

void SqlFormatStream::finish()
{
    scan(true);
    if (m_mode == Mode::Data)
        emitVerbatim(m_buf.size());
    else
        emitFormatted(m_buf.size(), true);
    m_buf.clear();
    m_base = m_pos = 0;
}

qsizetype SqlFormatStream::lineBreakAt(qsizetype from) const
{
    const qsizetype n = m_buf.size();
    const QChar* d = m_buf.constData();
    for (qsizetype i = from; i < n; ++i)
        if (isBreak(d[i]))
            return i;
    return -1;
}

qsizetype SqlFormatStream::afterLineBreak(qsizetype at) const
{
    if (m_buf[at] == u'\r' && at + 1 < m_buf.size() && m_buf[at + 1] == u'\n')
        return at + 2;
    return at + 1;
}

void SqlFormatStream::scan(bool atEnd)
{
    for (;;) {
        const bool more = m_mode == Mode::Code ? scanCode(atEnd) : scanData(atEnd);
        if (!more)
            break;
    }
    compact();
    m_waitFor = 2 * (m_buf.size() - m_pos);
}

void SqlFormatStream::takeCut(qsizetype cut)
{
    if (cut - m_base >= kPiece)
        emitFormatted(cut, false);
}

// Scans code from m_pos; true when the mode changed (scan on), false when more text is needed.
bool SqlFormatStream::scanCode(bool atEnd)
{
    const SqlRegionRules& rules = m_options.rules;
    const qsizetype n = m_buf.size();
    while (m_pos < n) {
        const QChar c = m_buf[m_pos];
        if (isBreak(c)) {
            m_lineStart = true;
            ++m_pos;
            continue;
        }
        if (isBlank(c)) {
            ++m_pos;
            continue;
        }
        SqlProtectedRegion region;
        if (sqlRegionAt(QStringView(m_buf), m_pos, rules, region)) {
            const bool open = !region.closed ||
                              (region.kind == SqlProtectedRegion::Kind::LineComment && region.end == n);
            if (open && !atEnd)
                return false;
            if (m_candidate >= 0)
                takeCut(std::exchange(m_candidate, -1));
            if (region.kind == SqlProtectedRegion::Kind::Quoted && m_statement < 0)
                m_statement = m_pos;
            m_lineStart = false;
            m_pos = region.end;
            continue;
        }
        // A word, or one character of code.
        qsizetype end = m_pos + 1;
        if (isWordChar(c)) {
            while (end < n && isWordChar(m_buf[end]))
                ++end;
            if (end == n && !atEnd)
                return false; // the word may go on
        }
        const QStringView word = QStringView(m_buf).mid(m_pos, end - m_pos);
        const bool ends = m_parens == 0 && (c == u';' || (m_lineStart && isWord(word, "GO")));
        // What follows an end on its line: only blanks (then the line after it may start a piece
        // of its own), or more.
        qsizetype next = -1; // after the line break, when only blanks come before it
        bool blankRest = false;
        const bool copy = ends && c == u';' && rules.copyData && m_statement >= 0 &&
                          isCopyFromStdin(QStringView(m_buf).mid(m_statement, m_pos - m_statement));
        if (ends) {
            qsizetype j = end;
            while (j < n && isBlank(m_buf[j]))
                ++j;
            if (j == n && !atEnd)
                return false;
            blankRest = j == n || isBreak(m_buf[j]);
            if (blankRest && j < n) {
                if (m_buf[j] == u'\r' && j + 1 == n && !atEnd)
                    return false; // a CR that may be followed by its LF
                next = afterLineBreak(j);
            } else if (blankRest) {
                next = n;
            } else if (copy) {
                // The data starts on the next line, whatever the rest of this one holds.
                const qsizetype eol = lineBreakAt(j);
                if (eol < 0 && !atEnd)
                    return false;
                next = eol < 0 ? n : afterLineBreak(eol);
                if (eol >= 0 && next == n && m_buf[eol] == u'\r' && !atEnd)
                    return false;
            }
        }
        if (m_candidate >= 0) {
            // No cut before a line the passes join to the one before.
            const bool joins = c == u';' || c == u',' || c == u')' || isWord(word, "AND") || isWord(word, "OR");
            const qsizetype candidate = std::exchange(m_candidate, -1);
            if (!joins)
                takeCut(candidate);
        }
        m_lineStart = false;
        if (m_statement < 0)
            m_statement = m_pos;
        if (c == u'(')
            ++m_parens;
        else if (c == u')')
            m_parens = std::max(0, m_parens - 1);
        if (ends) {
            m_statement = -1;
            if (copy) {
                m_pos = next;
                m_lineStart = true;
                emitFormatted(next, false);
                m_mode = Mode::Data;
                return true;
            }
            if (blankRest)
                m_candidate = next;
        }
        m_pos = end;
    }
    return false;
}

// Hands out data lines up to the line "\." (included); true when the data ended.
bool SqlFormatStream::scanData(bool atEnd)
{
    while (m_pos < m_buf.size()) {
        const qsizetype eol = lineBreakAt(m_pos);
        if (eol < 0 && !atEnd)
            break;
        qsizetype next = eol < 0 ? m_buf.size() : afterLineBreak(eol);
        if (eol >= 0 && next == m_buf.size() && m_buf[eol] == u'\r' && !atEnd)
            break; // a CR that may be followed by its LF
        const QStringView line = QStringView(m_buf).mid(m_pos, (eol < 0 ? m_buf.size() : eol) - m_pos);
        m_pos = next;
        if (line == QLatin1String("\\.")) {
            emitVerbatim(m_pos);
            m_mode = Mode::Code;
            m_lineStart = true;
            m_state.previous = false;
            return true;
        }
        if (m_pos - m_base >= kDataRun)
            emitVerbatim(m_pos);
    }
    emitVerbatim(m_pos);
    return false;
}

void SqlFormatStream::emitFormatted(qsizetype end, bool last)
{
    if (end <= m_base && !last)
        return;
    QString out;
    detail::formatChunk(m_buf.mid(m_base, end - m_base), last, m_options, m_state, out);
    m_base = end;
    if (!out.isEmpty() && m_output)
        m_output(out);
}

void SqlFormatStream::emitVerbatim(qsizetype end)
{
    if (end > m_base && m_output)
        m_output(QStringView(m_buf).mid(m_base, end - m_base));
    m_base = std::max(m_base, end);
}

void SqlFormatStream::compact()
{
    if (m_base == 0 || (m_base < kPiece && m_base * 2 < m_buf.size()))
        return;
    m_buf.remove(0, m_base);
    m_pos -= m_base;
    if (m_statement >= 0)
        m_statement -= m_base;
    if (m_candidate >= 0)
        m_candidate -= m_base;
    m_base = 0;
}

} // namespace text
