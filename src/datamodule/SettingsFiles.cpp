#include "SettingsFiles.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

bool EnsureSettingsFile(const QString& target, const QString& source, const QString& message,
                        bool createEmpty, const ErrorDialogFn& showError)
{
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
    if (!message.isEmpty() && showError)
        showError(message);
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
    if (::lstat(name.constData(), &st) != 0 || S_ISLNK(st.st_mode) || (st.st_mode & 077) == 0)
        return false;
    return ::chmod(name.constData(), st.st_mode & 07700) == 0;
}
} // namespace

QStringList TightenSettingsFiles(const QString& dir)
{
    QStringList changed;
    const QDir root(dir);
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
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = base + QLatin1Char('-') + QString::number(n);
    QFile file(path);
    if (!file.rename(aside))
        return db::Error::make(QStringLiteral("Cannot rename \"%1\": %2").arg(path, file.errorString()));
    return aside;
}
