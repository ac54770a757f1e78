#pragma once

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class IniFile;

// Whole days since 30 December 1899 (the "LastUpdateCheck" day number).
int DayNumber(QDate date);
// True when an update check is due: the last check's day number is lower than today minus 7.
bool UpdateCheckDue(int lastUpdateCheck, int today);

// Main window bounds as stored in "BoundsRect": left, top, right, bottom.
struct BoundsRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool isNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    bool operator==(const BoundsRect&) const = default;
};

// Every value of Settings.ini's section "Options" and of the sections "RecentFiles" and
// "HiddenToolTips". The options dialog, the tree filter box, the grids and the main window bind
// their controls to one instance; load() and save() are the only readers and writers of the file.
class Settings {
public:
    // Defaults that depend on the display and are given by the windowed program.
    struct Defaults {
        int tcrsHeight = 200;      // screen height / 4
        QString sqlFontFamily;     // the platform's default font family
    };

    static constexpr int kConnTOMin = 1, kConnTOMax = 1200;
    static constexpr qint64 kQueryExecTOMin = 1, kQueryExecTOMax = 4294967;
    static constexpr int kHistorySizeMin = 0, kHistorySizeMax = 10000000; // runs kept

    BoundsRect boundsRect;
    bool isMaximized = true;
    QString defaultDB;
    int treeWidth = 300;
    int tcrsHeight = 200;
    bool fsSkipAddInfo = true;
    bool gridCopyWithHeaders = true;
    bool gridCopyWithRowNum = false;
    int completionListHeight = 200;
    int completionListWidth = 360;
    bool darkTheme = true;
    QString sqlFontFamily;
    int sqlFontSize = 14;
    int connTO = 20;
    qint64 queryExecTO = 3600;
    int historySize = 100000;
    bool restoreConnsOnStart = true;
    bool showSystemObjects = false;
    int lastUpdateCheck = -1;
    QStringList recentFiles;
    QSet<int> hiddenToolTips; // indexes of closed status-bar notices

    // Reads every key; missing or unreadable values give their defaults, out-of-range time-outs
    // are clamped. Recent files keep file order, skipping duplicates and files for which
    // `fileExists` is false. Notice indexes outside 0..noticeCount-1 and non-integer keys are
    // skipped.
    void load(const IniFile& ini, const Defaults& defaults, int noticeCount,
              const std::function<bool(const QString&)>& fileExists);

    // Writes section "Options" (without "LastUpdateCheck"), then rewrites "RecentFiles" and
    // "HiddenToolTips". "TCRSHeight" is written only when `tcrsHeight` is given. The caller
    // flushes the file.
    void save(IniFile& ini, std::optional<int> tcrsHeight) const;

    // Writes "LastUpdateCheck" alone.
    void saveLastUpdateCheck(IniFile& ini) const;

    // Adds a recent file at the top (or the end) unless the list already holds it.
    void addRecentFile(const QString& path, bool atTop);
    // Puts a recent file at the top, removing an entry for it further down first.
    void moveRecentFileToTop(const QString& path);
};
