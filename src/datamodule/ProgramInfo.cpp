/*
 * Builds the version texts from the build-time version macro and the build number.
 */
#include "ProgramInfo.h"

#include <QStringList>

#include "text/UpdatePage.h"

namespace ProgramInfo {

QString VersionString()
{
    const QStringList parts = QStringLiteral(SKARVO_VERSION).split(QLatin1Char('.'));
    if (parts.size() < 2)
        return QString();
    // toInt drops leading zeros, so "01.02" gives "1.2".
    return QStringLiteral("%1.%2").arg(parts[0].toInt()).arg(parts[1].toInt());
}

QString VersionText()
{
    return QStringLiteral("Version %1 (Build %2)").arg(VersionString()).arg(kBuildNumber);
}

int CurrentVersionNumber()
{
    return text::CurrentVersionNumber(VersionString(), kBuildNumber);
}

} // namespace ProgramInfo
