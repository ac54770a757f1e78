/*
 * Locates the per-user settings folder and creates it with owner-only rights. RoamingAppDataDir
 * prefers APPDATA on Windows, then an absolute XDG_CONFIG_HOME, then ~/.config under the home
 * folder. ForceSettingsDir appends the folder name, restricts and creates the folder, and throws
 * SettingsDirError when the path still is not a directory.
 */
#include "SettingsDir.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "text/AtomicFileWrite.h"

QString ApplicationTitle()
{
    return QStringLiteral("Skarvo 32bit");
}

QString RoamingAppDataDir()
{
#ifdef Q_OS_WIN
    const QString appData = qEnvironmentVariable("APPDATA");
    if (!appData.isEmpty())
        return QDir::fromNativeSeparators(appData);
#endif
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored and the ~/.config fallback is used.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir::homePath() + QStringLiteral("/.config");
}

QString ForceSettingsDir(const QString& dirName)
{
    const QString path = RoamingAppDataDir() + QLatin1Char('/') + dirName;
    // The directory holds passwords: it and everything written into it are the user's alone.
    text::setOwnerOnlyFolder(path);
    const QFileInfo info(path);
    // The last isDir() check also fails when the path exists as a file or creation reported
    // success without a folder appearing.
    if (!(info.isDir() || text::createFolder(path)) || !QFileInfo(path).isDir())
        throw SettingsDirError(
            QStringLiteral("Could not create settings directory \"%1\"").arg(QDir::toNativeSeparators(path)));
    return path + QLatin1Char('/');
}
