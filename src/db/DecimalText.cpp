/*
 * Parses decimal text into a sign, a kind and its significant digits with their decimal exponent.
 * It then orders two texts first by rank (-Infinity, finite, Infinity, NaN, no number) and only
 * after that by sign and magnitude. Finite values are compared digit by digit on the text itself,
 * so no precision is lost and scale makes no difference: "1.50" and "1.5" both give the digits
 * "15" with exponent 1. Texts that are no number fall back to a byte comparison.
 */
#include "DecimalText.h"

#include <algorithm>
#include <cstring>

namespace db::DecimalText {

namespace {

// A decimal number taken apart: 0.d1d2d3... x 10^point, the digits without leading or trailing
// zeros.
struct Parsed {
    // The order of the kinds matches the ranks that rank() gives and compare() uses.
    enum Kind : quint8 { Invalid, NegInfinity, Finite, Infinity, NaN } kind = Invalid;
    bool negative = false;
    const char* digits = nullptr; // points into the text; may contain one '.'
    // For "12.30" this is 4 bytes, "12.3", with the '.' counted and the trailing zero excluded.
    qsizetype length = 0;         // bytes from `digits` up to the last significant digit
    qint64 point = 0;             // decimal exponent of the digits read as 0.d1d2...
    bool zero = true;
};

// `word` must be in lower case, because OR-ing 0x20 lowers only the text side; that is how "NaN"
// matches "nan".
bool equalsIgnoringCase(const char* p, qsizetype n, const char* word)
{
    const qsizetype w = qsizetype(std::strlen(word));
    if (n != w)
        return false;
    for (qsizetype i = 0; i < n; ++i)
        if ((p[i] | 0x20) != word[i])
            return false;
    return true;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

Parsed parse(const char* p, qsizetype n)
{
    Parsed r;
    qsizetype i = 0;
    // Blanks are trimmed from the end and then from the start, so "  -inf\n" is read as "-inf".
    while (n > 0 && isBlank(p[n - 1]))
        --n;
    while (i < n && isBlank(p[i]))
        ++i;
    if (i < n && (p[i] == '+' || p[i] == '-')) {
        r.negative = p[i] == '-';
        ++i;
    }
    const char* word = p + i;
    const qsizetype wordLength = n - i;
    // A sign before NaN is accepted, but compare() treats every NaN as equal whatever its sign.
    if (equalsIgnoringCase(word, wordLength, "nan")) {
        r.kind = Parsed::NaN;
        return r;
    }
    if (equalsIgnoringCase(word, wordLength, "infinity") ||
        equalsIgnoringCase(word, wordLength, "inf")) {
        r.kind = r.negative ? Parsed::NegInfinity : Parsed::Infinity;
        return r;
    }
    // Digits, at most one point.
    qint64 intDigits = 0; // digits before the point, leading zeros not counted
    qsizetype first = -1, last = -1;
    bool seenPoint = false, anyDigit = false;
    qint64 leadingFractionZeros = 0; // zeros after the point before the first significant digit
    // The loop stops at the first byte that is neither a digit nor the first point. That byte must
    // start the exponent or be the end of the text, so a second '.' makes the text invalid at the
    // check further down.
    for (; i < n; ++i) {
        const char c = p[i];
        if (c >= '0' && c <= '9') {
            anyDigit = true;
            if (c != '0') {
                if (first < 0)
                    first = i;
                last = i;
            } else if (first < 0 && seenPoint) {
                ++leadingFractionZeros;
            }
            // Digits before the point are counted only from the first non-zero one, so "007.5"
            // gives 1.
            if (!seenPoint && first >= 0)
                ++intDigits;
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return r;
    qint64 exponent = 0;
    if (i < n && (p[i] == 'e' || p[i] == 'E')) {
        ++i;
        bool negExp = false;
        if (i < n && (p[i] == '+' || p[i] == '-')) {
            negExp = p[i] == '-';
            ++i;
        }
        if (i >= n)
            return r;
        // Once the cap is reached, further exponent digits are consumed but no longer added, which
        // keeps the qint64 from overflowing for an input such as "1e999999999999".
        for (; i < n && p[i] >= '0' && p[i] <= '9'; ++i)
            if (exponent < 100000000)
                exponent = exponent * 10 + (p[i] - '0');
        if (negExp)
            exponent = -exponent;
    }
    if (i != n)
        return r;
    r.kind = Parsed::Finite;
    // When every digit is zero ("0.000", "-0e5"), the value is Finite and `zero` stays true; the
    // sign is ignored later.
    if (first < 0)
        return r; // zero
    r.zero = false;
    r.digits = p + first;
    r.length = last - first + 1;
    // Worked examples: "12.34" has intDigits 2, so point is 2 (0.1234 x 10^2). "0.00123" has 2
    // leading fraction zeros, so point is -2. "1.5e3" gives 1 + 3 = 4.
    r.point = (intDigits > 0 ? intDigits : -leadingFractionZeros) + exponent;
    return r;
}

int compareMagnitudes(const Parsed& a, const Parsed& b)
{
    // Zero is below every non-zero magnitude, and two zeros are equal.
    if (a.zero || b.zero)
        return a.zero == b.zero ? 0 : (a.zero ? -1 : 1);
    // Because the digits are normalised to 0.d1d2..., a larger point always means a larger
    // magnitude; for example 0.9 x 10^2 is above 0.1 x 10^1.
    if (a.point != b.point)
        return a.point < b.point ? -1 : 1;
    // Each digit run may hold one '.', which is skipped on both sides. So "1.05" (point 1) and
    // "10.5e-1" (point 1) both compare as the digits 1, 0, 5 and come out equal.
    qsizetype i = 0, j = 0;
    for (;;) {
        while (i < a.length && a.digits[i] == '.')
            ++i;
        while (j < b.length && b.digits[j] == '.')
            ++j;
        const bool aEnd = i >= a.length, bEnd = j >= b.length;
        if (aEnd || bEnd)
            return aEnd == bEnd ? 0 : (aEnd ? -1 : 1); // the other has a further non-zero digit
        if (a.digits[i] != b.digits[j])
            return a.digits[i] < b.digits[j] ? -1 : 1;
        ++i;
        ++j;
    }
}

int rank(const Parsed& p)
{
    switch (p.kind) {
    case Parsed::NegInfinity:
        return 0;
    case Parsed::Finite:
        return 1;
    case Parsed::Infinity:
        return 2;
    case Parsed::NaN:
        return 3;
    case Parsed::Invalid:
        return 4;
    }
    // This is reached only for a kind value outside the enum, which is ranked like an invalid
    // text.
    return 4;
}

} // namespace

bool isValid(const char* text, qsizetype length)
{
    return parse(text, length).kind != Parsed::Invalid;
}

int compare(const char* a, qsizetype aLength, const char* b, qsizetype bLength)
{
    const Parsed x = parse(a, aLength);
    const Parsed y = parse(b, bLength);
    const int rx = rank(x), ry = rank(y);
    if (rx != ry)
        return rx < ry ? -1 : 1;
    // Both texts are invalid here. Their raw bytes decide, blanks included, and when one is a
    // prefix of the other the shorter one comes first.
    if (x.kind == Parsed::Invalid) {
        const int c = std::memcmp(a, b, size_t(std::min(aLength, bLength)));
        if (c != 0)
            return c < 0 ? -1 : 1;
        return aLength == bLength ? 0 : (aLength < bLength ? -1 : 1);
    }
    // Both are NaN, or both are the same infinity, so they are equal.
    if (x.kind != Parsed::Finite)
        return 0;
    // A negative zero counts as zero, so "-0" equals "0".
    const bool xNeg = x.negative && !x.zero, yNeg = y.negative && !y.zero;
    if (xNeg != yNeg)
        return xNeg ? -1 : 1;
    const int m = compareMagnitudes(x, y);
    // Between two negatives, the larger magnitude is the smaller value.
    return xNeg ? -m : m;
}

} // namespace db::DecimalText
