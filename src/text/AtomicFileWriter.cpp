#include "AtomicFileWriter.h"

#include <QFile>
#include <QFileInfo>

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

    m_temp = m_target + ".XXXXXX";
    m_fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
    if (m_fd < 0)
        return errnoText(errno);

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
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error == 0 && ::rename(m_temp.constData(), m_target.constData()) != 0)
        error = errno;
    if (error != 0) {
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
