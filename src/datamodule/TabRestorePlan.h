#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class IniFile;

// The files of the previous run's tabs, in the order they are reopened at start: the paths
// recorded in section "OpenedFiles" (an entry's value, or its key when the value is empty), then
// every "*.sql" file of the settings directory, so automatic files left by an abnormal end come
// back as well (catalogue-query replacements excepted).
class TabRestorePlan {
public:
    struct Step {
        QString path;
        bool open = false;  // the file exists and is not opened by an earlier step
        // An automatic file found empty. A blank tab's automatic file is removed, never written
        // empty, so an empty one lost its text (a write cut short before writes were atomic):
        // it is not reopened as a blank tab, and it is left where it is.
        bool emptyAutomatic = false;
    };

    // `autoFiles`: the "*.sql" files of the settings directory (full paths, any order; automatic
    // query files are taken by tab number, so "Query2" comes before "Query10", others by name).
    TabRestorePlan(const QStringList& openedFiles, const QStringList& autoFiles,
                   const QString& settingsDir, const std::function<bool(const QString&)>& fileExists);

    const QList<Step>& steps() const { return m_steps; }
    // Number of "OpenedFiles" entries (the splash progress is counted on them).
    int openedFilesCount() const { return m_openedCount; }
    // 100 div (entries + 1), 100 without entries.
    int progressStep() const;
    // The tab counter after the restore: at least `counter`, and at least the number of every
    // automatic "Query<N>.sql" file met, opened or not.
    int tabCounter(int counter) const;

    // The paths of section "OpenedFiles" in file order.
    static QStringList OpenedFilesEntries(const IniFile& ini);
    // The "*.sql" files of a directory (full paths).
    static QStringList AutomaticFilesIn(const QString& settingsDir);

private:
    QList<Step> m_steps;
    int m_openedCount = 0;
    int m_maxNumber = 0;
};
