#pragma once

#include <QByteArray>
#include <QString>
#include <QStringConverter>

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

} // namespace text
