/*
 * File-system helpers for the settings folder. They seed a settings file from a shipped copy,
 * remove group and other permission bits, move a damaged file aside, test whether a folder accepts
 * new files, and copy a folder's contents with owner-only rights; they also word the texts shown
 * in these cases. The POSIX calls (lstat, chmod, access, open) take paths encoded with
 * QFile::encodeName.
 */
#include "SettingsFiles.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool EnsureSettingsFile(const QString& target, const QString& source, const QString& message,
                        bool createEmpty, const ErrorDialogFn& showError)
{
    // Any existing entry counts, so an existing settings file is never replaced by the shipped
    // one.
    if (QFileInfo::exists(target))
        return true;
    if (QFileInfo(source).isFile()) {
        if (QFile::copy(source, target)) {
            // A shipped file may be read-only where the program is installed; a settings file
            // may hold passwords and is the user's alone.
            QFile::setPermissions(target, QFileDevice::WriteOwner | QFileDevice::ReadOwner);
            return true;
        }
    }
    // The message is shown both when the source is missing and when copying it failed.
    if (!message.isEmpty() && showError)
        showError(message);
    // The empty file still gives false, so the caller knows no content was copied.
    if (createEmpty) {
        QFile f(target);
        if (f.open(QIODevice::WriteOnly)) {
            f.close();
            QFile::setPermissions(target, QFileDevice::WriteOwner | QFileDevice::ReadOwner);
        }
    }
    return false;
}

namespace {
// Drops the group and other bits of `path` (not following a link); true when it changed.
bool tighten(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // Links and entries already without group or other bits are left alone. 07700 keeps the owner
    // bits and the setuid, setgid and sticky bits, so 0644 becomes 0600 and 0755 becomes 0700.
    if (::lstat(name.constData(), &st) != 0 || S_ISLNK(st.st_mode) || (st.st_mode & 077) == 0)
        return false;
    return ::chmod(name.constData(), st.st_mode & 07700) == 0;
}
} // namespace

QStringList TightenSettingsFiles(const QString& dir)
{
    QStringList changed;
    const QDir root(dir);
    // The directory itself is checked first and reported as ".".
    if (tighten(root.absolutePath()))
        changed << QStringLiteral(".");
    QDirIterator it(root.absolutePath(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (tighten(path))
            changed << root.relativeFilePath(path);
    }
    return changed;
}

QString TightenedFilesText(const QStringList& paths)
{
    QStringList shown;
    for (const QString& p : paths)
        shown << (p == QLatin1String(".") ? QStringLiteral("the settings directory") : QDir::toNativeSeparators(p));
    // Five paths show the first three and then "2 more".
    const int more = int(shown.size()) - 3;
    if (more > 0) {
        shown = shown.mid(0, 3);
        shown << QStringLiteral("%1 more").arg(more);
    }
    return QStringLiteral("Other users could read your settings files; they are now yours alone (%1).")
        .arg(shown.join(QStringLiteral(", ")));
}

db::Result<QString> MoveDamagedFileAside(const QString& path)
{
    const QString base = path + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = base;
    // When the timestamped name is taken, "-2", then "-3" and so on are appended until a free name
    // is found.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = base + QLatin1Char('-') + QString::number(n);
    QFile file(path);
    if (!file.rename(aside))
        return db::Error::make(QStringLiteral("Cannot rename \"%1\": %2").arg(path, file.errorString()));
    return aside;
}

bool FolderIsWritable(const QString& dir)
{
    const QByteArray name = QFile::encodeName(dir);
    // When access() already says no, nothing is tried.
    if (::access(name.constData(), W_OK) != 0)
        return false;
    // access() trusts the mode bits; an immutable folder or a file system refusing writes for
    // another reason is found by trying.
    const int fd = ::open(name.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // Only errors that mean writing is refused give false. Any other error, such as a file system
    // that cannot make unnamed files, leaves access()'s yes standing.
    return errno != EROFS && errno != EACCES && errno != EPERM;
}

db::Result<> CopyFolderContents(const QString& from, const QString& to)
{
    const QDir source(from);
    const QDir target(to);
    QDirIterator it(source.absolutePath(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // Symbolic links, including links to folders, are neither copied nor recreated.
        if (info.isSymLink())
            continue;
        const QString copy = target.filePath(source.relativeFilePath(path));
        if (info.isDir()) {
            // mkpath creates any missing parents as well and succeeds when the folder already
            // exists.
            if (!QDir().mkpath(copy))
                return db::Error::make(QStringLiteral("Could not create \"%1\"").arg(QDir::toNativeSeparators(copy)));
            continue;
        }
        // QFile::copy does not overwrite, so an existing copy is removed first.
        QFile::remove(copy);
        if (!QFile::copy(path, copy))
            return db::Error::make(QStringLiteral("Could not copy \"%1\" to \"%2\"")
                                       .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(copy)));
        QFile::setPermissions(copy, QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    }
    return db::Ok();
}

QString ReadOnlySettingsText(const QString& dir, const QString& copy)
{
    return QStringLiteral("The settings folder \"%1\" is read-only. The program works on a copy of it in \"%2\": "
                          "settings, connections, the database tree and the texts of tabs changed in this "
                          "session are not kept after it ends.")
        .arg(QDir::toNativeSeparators(dir), QDir::toNativeSeparators(copy));
}
