#include "EscapingUtf8Decoder.h"

namespace text {

namespace {

enum class Seq { Valid, Invalid, Incomplete };

// The UTF-8 sequence at p (n bytes available, n > 0, p[0] >= 0x80): valid (its length in `len`),
// invalid at its first byte, or a valid start cut off by the end of the input.
Seq sequenceAt(const uchar* p, qsizetype n, int& len, char32_t& code)
{
    const uchar b = p[0];
    uchar lo = 0x80, hi = 0xBF; // the range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        code = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        code = b & 0x0F;
        if (b == 0xE0)
            lo = 0xA0; // no overlong forms
        else if (b == 0xED)
            hi = 0x9F; // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        code = b & 0x07;
        if (b == 0xF0)
            lo = 0x90;
        else if (b == 0xF4)
            hi = 0x8F; // nothing above U+10FFFF
    } else {
        return Seq::Invalid;
    }
    for (int k = 1; k < len; ++k) {
        if (k >= n)
            return Seq::Incomplete;
        const uchar c = p[k];
        if (k == 1 ? (c < lo || c > hi) : (c < 0x80 || c > 0xBF))
            return Seq::Invalid;
        code = (code << 6) | (c & 0x3F);
    }
    return Seq::Valid;
}

// Where a trailing sequence cut off by the end of `d` starts (`n` when there is none).
qsizetype incompleteTail(const uchar* d, qsizetype n)
{
    for (qsizetype i = n - 1; i >= 0 && i >= n - 3; --i) {
        if ((d[i] & 0xC0) == 0x80)
            continue; // a continuation byte: look further back
        if (d[i] < 0x80)
            return n;
        int len = 0;
        char32_t code = 0;
        return sequenceAt(d + i, n - i, len, code) == Seq::Incomplete ? i : n;
    }
    return n;
}

} // namespace

QString EscapingUtf8Decoder::decode(QByteArrayView bytes)
{
    QByteArray joined;
    if (!m_pending.isEmpty()) {
        joined = m_pending + QByteArray(bytes.data(), bytes.size());
        m_pending.clear();
        bytes = joined;
    }
    const uchar* d = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype end = incompleteTail(d, bytes.size());
    if (end < bytes.size())
        m_pending = QByteArray(bytes.data() + end, bytes.size() - end);
    const QByteArrayView body = bytes.first(end);
    if (body.isValidUtf8())
        return QString::fromUtf8(body);

    QString out;
    out.reserve(end);
    for (qsizetype i = 0; i < end;) {
        const uchar b = d[i];
        if (b < 0x80) {
            out += QChar(b);
            ++i;
            continue;
        }
        int len = 0;
        char32_t code = 0;
        if (sequenceAt(d + i, end - i, len, code) == Seq::Valid) {
            if (code > 0xFFFF) {
                out += QChar::highSurrogate(code);
                out += QChar::lowSurrogate(code);
            } else {
                out += QChar(char16_t(code));
            }
            i += len;
        } else {
            m_invalid = true;
            out += QChar(char16_t(0xDC00 + b));
            ++i;
        }
    }
    return out;
}

QString EscapingUtf8Decoder::finish()
{
    QString out;
    for (char b : std::as_const(m_pending))
        out += QChar(char16_t(0xDC00 + uchar(b)));
    m_invalid = m_invalid || !m_pending.isEmpty();
    m_pending.clear();
    return out;
}

} // namespace text
