#pragma once

#include <QByteArray>
#include <QString>

namespace text {

// Replaces the file at `path` with `bytes` so that a reader sees either the old content or the
// whole new content, never a part: the bytes go to a temporary file in the same folder, every
// write is checked, the file is synced to disk and only then renamed over the old one. On any
// failure (a full disk, a file-size limit, no permission) the temporary file is removed, the old
// file is left as it was and the error text is returned; empty on success.
//
// A symbolic link is followed: the file it points at is replaced and the link stays. An existing
// file keeps its permission bits.
//
// QSaveFile is not used because Qt 6.4's commit() reports success when flushing its buffer
// fails, and then renames a cut-off file over the old one.
QString writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace text
