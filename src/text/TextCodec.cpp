#include "TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace text {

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

} // namespace text
