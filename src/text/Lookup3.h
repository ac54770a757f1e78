#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>

namespace text {

// Bob Jenkins' lookup3 hash of `length` bytes at `key` (the function hashlittle of lookup3.c):
// bytes are read in little-endian groups of four, so the result is the same on every machine.
quint32 hashlittle(const void* key, size_t length, quint32 initval);

// hashlittle over the UTF-16 little-endian bytes of `text` (2 bytes per UTF-16 code unit).
quint32 hashTextUtf16(const QString& text, quint32 initval = 0);

} // namespace text
