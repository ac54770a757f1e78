#pragma once

#include <QByteArrayView>
#include <QString>

namespace db {

// Checks that bytes read from a file are UTF-8 before they are taken for text, so that text in
// another encoding is refused with its line instead of turning into replacement characters.
namespace Utf8Check {

// The offset of the first byte that is not part of well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF), -1 when all are.
qsizetype firstInvalid(QByteArrayView data);
// The 1-based line of the byte at `offset` (line ends CR LF, LF or CR).
qint64 lineOf(QByteArrayView data, qsizetype offset);
// "Line <n> is not UTF-8 text (byte 0x<hh>): the file must be encoded in UTF-8".
QString errorText(QByteArrayView data, qsizetype offset);

} // namespace Utf8Check
} // namespace db
