/*
 * Keeps one process-wide owner-only folder behind a mutex and uses it to choose permissions:
 * createFolder() makes missing folders below it 0700, and AtomicFileWriter checks the same folder
 * to choose its file mode. writeFileAtomically() calls open(), write() and commit() in that order
 * and returns the first error text.
 */
#include "AtomicFileWrite.h"

#include "AtomicFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace text {

namespace {

QMutex g_ownerOnlyMutex;
QString g_ownerOnlyFolder; // absolute, clean, without trailing "/"

} // namespace

void setOwnerOnlyFolder(const QString& folder)
{
    // The path is cleaned to an absolute form outside the lock, so isBelowOwnerOnlyFolder() can
    // compare plain text; an empty folder turns the rule off.
    const QString clean = folder.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QMutexLocker lock(&g_ownerOnlyMutex);
    g_ownerOnlyFolder = clean;
}

QString ownerOnlyFolder()
{
    QMutexLocker lock(&g_ownerOnlyMutex);
    return g_ownerOnlyFolder;
}

bool isBelowOwnerOnlyFolder(const QString& path)
{
    const QString folder = ownerOnlyFolder();
    if (folder.isEmpty() || path.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The added slash keeps a sibling such as /a/bc from counting as below /a/b.
    return clean == folder || clean.startsWith(folder + QLatin1Char('/'));
}

bool createFolder(const QString& path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).absolutePath();
    // Parents are made first, recursively; the root's parent is the root itself, which ends the
    // recursion.
    if (parent != clean && !createFolder(parent))
        return false;
    const mode_t mode = isBelowOwnerOnlyFolder(clean) ? 0700 : 0777;
    // EEXIST is accepted because another process may have made the folder in between; the isDir()
    // below still fails when a file has that name.
    if (::mkdir(QFile::encodeName(clean).constData(), mode) != 0 && errno != EEXIST)
        return false;
    return QFileInfo(clean).isDir();
}

QString writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    AtomicFileWriter writer;
    if (QString error = writer.open(path); !error.isEmpty())
        return error;
    if (QString error = writer.write(bytes); !error.isEmpty())
        return error;
    return writer.commit();
}

} // namespace text
