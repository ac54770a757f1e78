#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace text {

// Decodes UTF-8 without losing a byte: a byte that is not part of a valid UTF-8 sequence becomes
// the lone low surrogate U+DC00 + byte (U+DC80 .. U+DCFF), which no valid UTF-8 text decodes to,
// so encodeUtf8Escaped() gives back exactly the bytes that came in. Text that is valid UTF-8
// decodes as QString::fromUtf8() does. The input may come in pieces: a sequence split between two
// pieces is decoded whole.
class EscapingUtf8Decoder {
public:
    // Decodes the next piece of the input; an incomplete sequence at its end waits for the next.
    QString decode(QByteArrayView bytes);
    // The rest of an incomplete sequence at the end of the input, as escapes (empty when none).
    QString finish();
    // Whether some byte decoded so far was not valid UTF-8.
    bool sawInvalidBytes() const { return m_invalid; }

private:
    QByteArray m_pending; // the start of a sequence the last piece ended in (at most 3 bytes)
    bool m_invalid = false;
};

} // namespace text
