#include "AtomicFileWrite.h"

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

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes all of `bytes` to `fd`; the errno of the first failure, 0 on success.
int writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return ENOSPC;
        data += n;
        left -= n;
    }
    return 0;
}

// Makes the rename itself durable; failures here do not undo a complete write.
void syncDirectory(const QByteArray& dir)
{
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QMutex g_ownerOnlyMutex;
QString g_ownerOnlyFolder; // absolute, clean, without trailing "/"

} // namespace

void setOwnerOnlyFolder(const QString& folder)
{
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
    return clean == folder || clean.startsWith(folder + QLatin1Char('/'));
}

bool createFolder(const QString& path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).absolutePath();
    if (parent != clean && !createFolder(parent))
        return false;
    const mode_t mode = isBelowOwnerOnlyFolder(clean) ? 0700 : 0777;
    if (::mkdir(QFile::encodeName(clean).constData(), mode) != 0 && errno != EEXIST)
        return false;
    return QFileInfo(clean).isDir();
}

QString writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        return QStringLiteral("No file name");
    QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.symLinkTarget();
        if (!target.isEmpty())
            info = QFileInfo(target);
    }
    const QString target = info.absoluteFilePath();
    if (info.isDir())
        return QStringLiteral("\"%1\" is a folder").arg(target);
    const QByteArray targetName = QFile::encodeName(target);
    const QByteArray dirName = QFile::encodeName(info.absolutePath());

    QByteArray temp = targetName + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return errnoText(errno);

    // The new file gets the old one's permissions; a new file the usual ones for this user. A
    // file of the owner-only folder is the owner's alone.
    struct stat old {};
    mode_t mode;
    if (isBelowOwnerOnlyFolder(target)) {
        mode = 0600;
    } else if (::stat(targetName.constData(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    int error = ::fchmod(fd, mode) == 0 ? 0 : errno;
    if (error == EPERM)
        error = 0; // a folder that does not allow it (some network mounts): the content counts
    if (error == 0)
        error = writeAll(fd, bytes);
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        error = errno;
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error == 0 && ::rename(temp.constData(), targetName.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temp.constData());
        return errnoText(error);
    }
    syncDirectory(dirName);
    return QString();
}

} // namespace text
