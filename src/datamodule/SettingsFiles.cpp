#include "SettingsFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

bool EnsureSettingsFile(const QString& target, const QString& source, const QString& message,
                        bool createEmpty, const ErrorDialogFn& showError)
{
    if (QFileInfo::exists(target))
        return true;
    if (QFileInfo(source).isFile()) {
        if (QFile::copy(source, target)) {
            // A shipped file may be read-only where the program is installed.
            QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner |
                                              QFileDevice::ReadOwner);
            return true;
        }
    }
    if (!message.isEmpty() && showError)
        showError(message);
    if (createEmpty) {
        QFile f(target);
        if (f.open(QIODevice::WriteOnly))
            f.close();
    }
    return false;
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
