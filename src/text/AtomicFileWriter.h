#pragma once

#include <QByteArray>
#include <QString>

namespace text {

// Writes a file in pieces so that a reader of `path` sees either the old content or the whole new
// content, never a part (see writeFileAtomically, which is built on it): open() creates an
// unnamed temporary file in the target's folder (a named one where the file system has no unnamed
// files), write() appends to it with every write checked, commit() syncs it, names it and renames
// it over the target; a process killed before commit() leaves no file behind. A writer destroyed or discarded before commit()
// removes the temporary file and leaves the target as it was. Every call returns an error text,
// empty on success; after a failure the writer is discarded.
//
// A symbolic link is followed; an existing file keeps its permission bits, a file below the
// owner-only folder becomes 0600. Not thread-safe; one writer may be used on any one thread.
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    QString open(const QString& path);
    QString write(const char* data, qsizetype size);
    QString write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    QString commit();
    // Removes the temporary file; the target stays as it was.
    void discard();
    bool isOpen() const { return m_fd >= 0; }

private:
    QString fail(int error);

    int m_fd = -1;
    QByteArray m_temp;   // the temporary file's name; empty while it is unnamed
    QByteArray m_target; // the file it replaces
    QByteArray m_dir;
};

} // namespace text
