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
// file keeps its permission bits, except below the owner-only folder (see setOwnerOnlyFolder()),
// where every file written is readable and writable by its owner only (0600), whatever the umask
// and the old file's bits.
//
// QSaveFile is not used because Qt 6.4's commit() reports success when flushing its buffer
// fails, and then renames a cut-off file over the old one.
QString writeFileAtomically(const QString& path, const QByteArray& bytes);

// Names the folder whose files hold secrets (the settings directory); empty for none. Files
// written atomically below it become 0600, folders made by createFolder() below it 0700.
// Thread-safe.
void setOwnerOnlyFolder(const QString& folder);
QString ownerOnlyFolder();
// Whether `path` is the owner-only folder or lies below it.
bool isBelowOwnerOnlyFolder(const QString& path);

// Creates `path` with all missing parents, like QDir::mkpath; the folders it creates below the
// owner-only folder are 0700. True when the folder exists afterwards.
bool createFolder(const QString& path);

} // namespace text
