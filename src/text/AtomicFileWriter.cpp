#include "AtomicFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AtomicFileWrite.h"

namespace text {

namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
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

// Gives the unnamed file `fd` a fresh name beside `target` (stored in `name`); 0 or an errno.
int linkUnnamed(int fd, const QByteArray& target, QByteArray* name)
{
    const QByteArray procPath = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate =
            target + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        if (::linkat(AT_FDCWD, procPath.constData(), AT_FDCWD, candidate.constData(), AT_SYMLINK_FOLLOW) == 0) {
            *name = candidate;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

} // namespace

AtomicFileWriter::~AtomicFileWriter()
{
    discard();
}

QString AtomicFileWriter::fail(int error)
{
    discard();
    return errnoText(error);
}

QString AtomicFileWriter::open(const QString& path)
{
    discard();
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
    m_target = QFile::encodeName(target);
    m_dir = QFile::encodeName(info.absolutePath());

    // An unnamed file in the target's folder: a process killed while writing leaves nothing
    // behind. It gets a name only in commit(). File systems without unnamed files get a named
    // temporary file instead.
    m_fd = ::open(m_dir.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        m_temp = m_target + ".XXXXXX";
        m_fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
        if (m_fd < 0) {
            m_temp.clear();
            return errnoText(errno);
        }
    }

    // The new file gets the old one's permissions; a new file the usual ones for this user. A
    // file of the owner-only folder is the owner's alone.
    struct stat old {};
    mode_t mode;
    if (isBelowOwnerOnlyFolder(target)) {
        mode = 0600;
    } else if (::stat(m_target.constData(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // A folder that does not allow it (some network mounts): the content counts.
    if (::fchmod(m_fd, mode) != 0 && errno != EPERM)
        return fail(errno);
    return QString();
}

QString AtomicFileWriter::write(const char* data, qsizetype size)
{
    if (m_fd < 0)
        return QStringLiteral("The file is not open");
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (n == 0)
            return fail(ENOSPC);
        data += n;
        size -= n;
    }
    return QString();
}

QString AtomicFileWriter::commit()
{
    if (m_fd < 0)
        return QStringLiteral("The file is not open");
    int error = 0;
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS)
        error = errno;
    if (error == 0 && m_temp.isEmpty())
        error = linkUnnamed(m_fd, m_target, &m_temp);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error == 0 && ::rename(m_temp.constData(), m_target.constData()) != 0)
        error = errno;
    if (error != 0) {
        if (!m_temp.isEmpty())
            ::unlink(m_temp.constData());
        m_temp.clear();
        return errnoText(error);
    }
    m_temp.clear();
    syncDirectory(m_dir);
    return QString();
}

void AtomicFileWriter::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.isEmpty()) {
        ::unlink(m_temp.constData());
        m_temp.clear();
    }
}

} // namespace text
