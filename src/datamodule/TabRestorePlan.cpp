/*
 * Plans which files a start reopens and in what order. The 'OpenedFiles' entries come first as
 * recorded, then the settings directory's '*.sql' files by tab number and name, without catalogue
 * replacements. Each path becomes one step. A missing path, an empty automatic file, or a path
 * already opened under any letter case gives a step that does not open. The plan also tracks the
 * highest automatic tab number, so the tab counter never reuses one, and gives a progress
 * increment per opened entry.
 */
#include "TabRestorePlan.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>

#include "TabFiles.h"
#include "text/IniFile.h"

TabRestorePlan::TabRestorePlan(const QStringList& openedFiles, const QStringList& autoFiles,
                               const QString& settingsDir,
                               const std::function<bool(const QString&)>& fileExists)
{
    // Only the 'OpenedFiles' entries count toward progress.
    m_openedCount = static_cast<int>(openedFiles.size());
    // Automatic query files by tab number, the others after them by name.
    QStringList sortedAuto = autoFiles;
    auto key = [&](const QString& path) {
        const auto n = AutomaticTabNumber(path, settingsDir);
        // Numbered files come first as ints, so 'Query2' sorts before 'Query10'. Unnumbered files
        // follow, sorted by lower-cased path.
        return std::make_pair(n ? *n : std::numeric_limits<int>::max(), path.toLower());
    };
    std::stable_sort(sortedAuto.begin(), sortedAuto.end(),
                     [&](const QString& a, const QString& b) { return key(a) < key(b); });

    QStringList opened;
    auto take = [&](const QString& path) {
        // Every path gets a step, including one that will not open.
        Step step{path, false};
        if (!path.isEmpty() && fileExists(path)) {
            const QFileInfo info(path);
            step.emptyAutomatic = IsInSettingsDir(path, settingsDir) && info.isFile() && info.size() == 0;
            if (!step.emptyAutomatic && !opened.contains(path, Qt::CaseInsensitive)) {
                step.open = true;
                opened << path;
            }
            // The number is taken even from duplicates and empty files, so a new tab never reuses
            // it.
            if (const auto n = AutomaticTabNumber(path, settingsDir))
                m_maxNumber = std::max(m_maxNumber, *n);
        }
        m_steps << step;
    };
    for (const QString& path : openedFiles)
        take(path);
    for (const QString& path : sortedAuto)
        if (!IsCatalogReplacementFile(path, settingsDir))
            take(path);
}

int TabRestorePlan::progressStep() const
{
    // Example: 3 opened entries give 100 / 4 = 25; none give 100.
    return m_openedCount == 0 ? 100 : 100 / (m_openedCount + 1);
}

int TabRestorePlan::tabCounter(int counter) const
{
    return std::max(counter, m_maxNumber);
}

QStringList TabRestorePlan::OpenedFilesEntries(const IniFile& ini)
{
    QStringList paths;
    for (const auto& [key, value] : ini.values(QStringLiteral("OpenedFiles")))
        paths << (value.isEmpty() ? key : value);
    return paths;
}

QStringList TabRestorePlan::AutomaticFilesIn(const QString& settingsDir)
{
    QStringList paths;
    const QDir dir(settingsDir);
    for (const QString& name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files))
        paths << dir.filePath(name);
    return paths;
}
