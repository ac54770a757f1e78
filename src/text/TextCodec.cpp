/*
 * Converts between bytes and text. File decoding picks a Unicode encoding from a byte-order mark
 * and falls back to the locale's. The escape functions carry bytes that are not valid UTF-8 as
 * lone surrogates from U+DC80 to U+DCFF. unpairedAt and escapeAt decide which units are escapes,
 * so encoding writes each one back as its raw byte while a paired surrogate is encoded normally.
 * hasInvalidUnits and withInvalidUnitsShown give regular expressions a same-length copy with every
 * lone surrogate replaced.
 */
#include "TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include "EscapingUtf8Decoder.h"

namespace text {

namespace {

// The escape range: byte b from 0x80 to 0xFF is held as 0xDC00 + b, so byte 0x9F becomes 0xDC9F.
constexpr char16_t kEscapeFirst = 0xDC80;
constexpr char16_t kEscapeLast = 0xDCFF;

// Whether the unit at `i` is a surrogate without its pair.
bool unpairedAt(const char16_t* d, qsizetype n, qsizetype i)
{
    const char16_t u = d[i];
    if (u < 0xD800 || u > 0xDFFF)
        return false;
    if (u <= 0xDBFF)
        return !(i + 1 < n && d[i + 1] >= 0xDC00 && d[i + 1] <= 0xDFFF);
    // A low surrogate is unpaired unless a high surrogate comes just before it.
    return !(i > 0 && d[i - 1] >= 0xD800 && d[i - 1] <= 0xDBFF);
}

bool escapeAt(const char16_t* d, qsizetype n, qsizetype i)
{
    return d[i] >= kEscapeFirst && d[i] <= kEscapeLast && unpairedAt(d, n, i);
}

bool anySurrogate(QStringView text)
{
    for (const QChar c : text)
        if (c.isSurrogate())
            return true;
    return false;
}

} // namespace

QString decodeFileText(const QByteArray& bytes, FileEncoding* used)
{
    FileEncoding found;
    if (auto bom = QStringConverter::encodingForData(bytes)) {
        found.encoding = *bom;
        found.hasBom = true;
    }
    // The decoder drops a leading byte-order mark by default.
    QStringDecoder decoder(found.encoding);
    QString result = decoder.decode(bytes);
    if (used)
        *used = found;
    return result;
}

QByteArray encodeFileText(const QString& text, const FileEncoding& enc)
{
    QStringEncoder encoder(enc.encoding, enc.hasBom ? QStringConverter::Flag::WriteBom
                                                    : QStringConverter::Flag::Default);
    return encoder.encode(text);
}

QString decodeUtf8Escaped(QByteArrayView bytes)
{
    EscapingUtf8Decoder decoder;
    QString text = decoder.decode(bytes);
    text += decoder.finish();
    return text;
}

QByteArray encodeUtf8Escaped(QStringView text)
{
    // With no surrogate there can be no escape, so plain UTF-8 conversion gives the same bytes.
    if (!anySurrogate(text))
        return text.toUtf8();
    QStringEncoder encoder(QStringConverter::Utf8);
    return encodeEscaped(encoder, text);
}

QByteArray encodeEscaped(QStringEncoder& encoder, QStringView text)
{
    const char16_t* d = reinterpret_cast<const char16_t*>(text.data());
    const qsizetype n = text.size();
    QByteArray out;
    qsizetype last = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (!escapeAt(d, n, i))
            continue;
        if (i > last)
            out += QByteArray(encoder.encode(text.mid(last, i - last)));
        // Escape 0xDC9F becomes byte 0x9F; the text before it is encoded first, so the bytes keep
        // their order.
        out += char(d[i] - 0xDC00);
        last = i + 1;
    }
    // No escape was found, so the whole text is encoded in one call.
    if (last == 0)
        return encoder.encode(text);
    if (last < n)
        out += QByteArray(encoder.encode(text.mid(last)));
    return out;
}

qsizetype firstEscapedByte(QStringView text)
{
    const char16_t* d = reinterpret_cast<const char16_t*>(text.data());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i)
        if (d[i] >= kEscapeFirst && d[i] <= kEscapeLast && escapeAt(d, n, i))
            return i;
    return -1;
}

QString matchableText(QStringView text)
{
    return hasInvalidUnits(text) ? withInvalidUnitsShown(text) : text.toString();
}

bool hasInvalidUnits(QStringView text)
{
    const char16_t* d = reinterpret_cast<const char16_t*>(text.data());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i)
        if (d[i] >= 0xD800 && d[i] <= 0xDFFF && unpairedAt(d, n, i))
            return true;
    return false;
}

QString withInvalidUnitsShown(QStringView text)
{
    QString out = text.toString();
    if (!hasInvalidUnits(text))
        return out;
    const char16_t* d = reinterpret_cast<const char16_t*>(text.data());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i)
        if (unpairedAt(d, n, i))
            out[i] = QChar::ReplacementCharacter;
    return out;
}

} // namespace text
