/*
 * Finds the first byte that is not well-formed UTF-8 and turns its offset into an error text with
 * the 1-based line; errorText() needs an offset inside the data, such as a firstInvalid() result
 * other than -1.
 */
#include "Utf8Check.h"

#include <cstring>

namespace db::Utf8Check {

qint64 lineOf(QByteArrayView data, qsizetype offset)
{
    qint64 line = 1;
    for (qsizetype i = 0; i < offset; ++i) {
        if (data[i] == '\n')
            ++line;
        else if (data[i] == '\r' && (i + 1 >= data.size() || data[i + 1] != '\n'))
            ++line;
    }
    return line;
}

qsizetype firstInvalid(QByteArrayView data)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    const qsizetype n = data.size();
    qsizetype i = 0;
    while (i < n) {
        // Plain ASCII eight bytes at a time.
        while (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, p + i, 8);
            // Any byte with its high bit set stops the fast path; memcpy reads the eight bytes
            // without an aligned load.
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        unsigned char lo = 0x80, hi = 0xBF;
        // The bounds on the second byte reject overlong forms (E0, F0), surrogates (ED) and code
        // points above U+10FFFF (F4); C0, C1, F5 and above and stray continuation bytes are
        // refused outright.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return i;
        }
        // A sequence cut short by the end of the data, or with a bad continuation byte, is
        // reported at its lead byte.
        if (i + extra >= n)
            return i;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return i;
        for (int k = 2; k <= extra; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return i;
        i += extra + 1;
    }
    return -1;
}

QString errorText(QByteArrayView data, qsizetype offset)
{
    return QStringLiteral(
               "Line %1 is not UTF-8 text (byte 0x%2): the file must be encoded in UTF-8")
        .arg(lineOf(data, offset))
        .arg(static_cast<unsigned char>(data[offset]), 2, 16, QLatin1Char('0'));
}

} // namespace db::Utf8Check
