#pragma once

#include <QByteArray>
#include <QString>
#include <QStringConverter>
#include <QStringView>

class QStringEncoder;

namespace text {

// How a text file was (or is to be) encoded. A byte-order mark selects a Unicode encoding;
// without one the locale's encoding applies.
struct FileEncoding {
    QStringConverter::Encoding encoding = QStringConverter::System;
    bool hasBom = false;
};

// Decodes file bytes: a UTF-8, UTF-16 or UTF-32 byte-order mark selects that encoding (the mark
// itself is dropped); without one the locale's encoding is used. `used` receives what was found.
QString decodeFileText(const QByteArray& bytes, FileEncoding* used = nullptr);

// Encodes text for a file in the given encoding, with a byte-order mark when `enc.hasBom`.
QByteArray encodeFileText(const QString& text, const FileEncoding& enc);

// Bytes that are not text: EscapingUtf8Decoder keeps each byte of a file that is not valid UTF-8
// as the lone low surrogate U+DC00 + byte, which valid text never holds, so that the bytes can be
// written back exactly. These are the ways to it and back.

// UTF-8 bytes decoded, every byte that is not valid UTF-8 kept as an escape.
QString decodeUtf8Escaped(QByteArrayView bytes);
// UTF-8 of `text`, each escape written as the byte it stands for.
QByteArray encodeUtf8Escaped(QStringView text);
// `text` in the encoder's encoding, each escape written as the byte it stands for.
QByteArray encodeEscaped(QStringEncoder& encoder, QStringView text);
// The index of the first escape in `text`, -1 when there is none.
qsizetype firstEscapedByte(QStringView text);
inline bool hasEscapedBytes(QStringView text)
{
    return firstEscapedByte(text) >= 0;
}
// `text` with every code unit that is not valid UTF-16 (escapes among them) shown as U+FFFD, the
// length kept: for showing the text, and for regular expressions, which match nothing in text
// holding such units.
QString withInvalidUnitsShown(QStringView text);
// Whether `text` holds a code unit that is not valid UTF-16 (a surrogate without its pair).
bool hasInvalidUnits(QStringView text);
// A copy of `text` that regular expressions can read: withInvalidUnitsShown() when it holds such a
// unit, the text itself otherwise.
QString matchableText(QStringView text);

} // namespace text
