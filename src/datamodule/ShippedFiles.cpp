/*
 * Picks the folder of shipped files by looking for the shipped database file. It tries the
 * executable's folder first, then share/skarvo one level above it, and falls back to the
 * executable's folder when neither holds the file.
 */
#include "ShippedFiles.h"

#include <QDir>
#include <QFileInfo>

QString ShippedFilesDir(const QString& executableDir)
{
    const QDir bin(executableDir);
    if (QFileInfo(bin.filePath(QStringLiteral("skvo.db"))).isFile())
        return bin.absolutePath();
    const QString installed = QDir::cleanPath(bin.absoluteFilePath(QStringLiteral("../share/skarvo")));
    if (QFileInfo(installed + QStringLiteral("/skvo.db")).isFile())
        return installed;
    return bin.absolutePath();
}
