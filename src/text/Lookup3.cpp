/*
 * Computes a 32-bit hash of a byte buffer. Each 12-byte block is read as three little-endian words
 * and added into three state words, which mix() then stirs. The last 0 to 12 bytes are added the
 * same way, and finalMix() produces the result. hashTextUtf16() feeds it UTF-16 code units as
 * little-endian bytes, so a string hashes to the same value on either byte order.
 */
#include "Lookup3.h"

#include <QtEndian>

namespace text {

namespace {

inline quint32 rot(quint32 x, int k)
{
    // k is always between 1 and 31 at the call sites, so neither shift reaches 32.
    return (x << k) | (x >> (32 - k));
}

// Mixes three 32-bit values reversibly.
inline void mix(quint32& a, quint32& b, quint32& c)
{
    a -= c; a ^= rot(c, 4);  c += b;
    b -= a; b ^= rot(a, 6);  a += c;
    c -= b; c ^= rot(b, 8);  b += a;
    a -= c; a ^= rot(c, 16); c += b;
    b -= a; b ^= rot(a, 19); a += c;
    c -= b; c ^= rot(b, 4);  b += a;
}

// Final mixing of three 32-bit values into c.
inline void finalMix(quint32& a, quint32& b, quint32& c)
{
    c ^= b; c -= rot(b, 14);
    a ^= c; a -= rot(c, 11);
    b ^= a; b -= rot(a, 25);
    c ^= b; c -= rot(b, 16);
    a ^= c; a -= rot(c, 4);
    b ^= a; b -= rot(a, 14);
    c ^= b; c -= rot(b, 24);
}

inline quint32 word(const quint8* k)
{
    return quint32(k[0]) | (quint32(k[1]) << 8) | (quint32(k[2]) << 16) | (quint32(k[3]) << 24);
}

} // namespace

quint32 hashlittle(const void* key, size_t length, quint32 initval)
{
    const auto* k = static_cast<const quint8*>(key);
    quint32 a, b, c;
    // Folding the length into the start makes buffers that differ only by trailing zero bytes,
    // such as "a" and "a\0", hash differently.
    a = b = c = 0xdeadbeefu + quint32(length) + initval;

    // Using > rather than >= means a length that is a multiple of 12, such as 24, leaves a full
    // block of 12 for the switch and finalMix() instead of an empty one.
    while (length > 12) {
        a += word(k);
        b += word(k + 4);
        c += word(k + 8);
        mix(a, b, c);
        length -= 12;
        k += 12;
    }

    // The last block: 0 to 12 bytes, the missing high bytes of a word count as zero.
    switch (length) {
    case 12: c += quint32(k[11]) << 24; [[fallthrough]];
    case 11: c += quint32(k[10]) << 16; [[fallthrough]];
    case 10: c += quint32(k[9]) << 8;   [[fallthrough]];
    case 9:  c += k[8];                 [[fallthrough]];
    case 8:  b += quint32(k[7]) << 24;  [[fallthrough]];
    case 7:  b += quint32(k[6]) << 16;  [[fallthrough]];
    case 6:  b += quint32(k[5]) << 8;   [[fallthrough]];
    case 5:  b += k[4];                 [[fallthrough]];
    case 4:  a += quint32(k[3]) << 24;  [[fallthrough]];
    case 3:  a += quint32(k[2]) << 16;  [[fallthrough]];
    case 2:  a += quint32(k[1]) << 8;   [[fallthrough]];
    case 1:  a += k[0];                 break;
    case 0:  return c; // nothing left to add: no final mixing
    }
    finalMix(a, b, c);
    return c;
}

quint32 hashTextUtf16(const QString& text, quint32 initval)
{
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        // On a little-endian host the string's UTF-16 storage already has the required byte
        // layout, so it is hashed in place without a copy.
        return hashlittle(text.utf16(), size_t(text.size()) * 2, initval);
    } else {
        QByteArray bytes(text.size() * 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            qToLittleEndian<quint16>(text.at(i).unicode(), bytes.data() + 2 * i);
        return hashlittle(bytes.constData(), size_t(bytes.size()), initval);
    }
}

} // namespace text
