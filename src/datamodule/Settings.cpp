/*
 * Moves the Settings fields to and from an IniFile. load() fills each field from section
 * "Options", either falling back to the default or clamping out-of-range numbers, and rebuilds the
 * recent-file list and the set of hidden notices. save() writes the fields back and replaces the
 * two list sections whole. BoundsRect is kept as 16 little-endian bytes, four signed 32-bit
 * numbers in the order left, top, right, bottom. LastUpdateCheck is read by load() but written
 * only by saveLastUpdateCheck(). Recent-file comparisons ignore case on Windows only.
 */
#include "Settings.h"

#include <QtEndian>

#include "text/IniFile.h"

namespace {
const QString kOptions = QStringLiteral("Options");
const QString kRecent = QStringLiteral("RecentFiles");
const QString kHidden = QStringLiteral("HiddenToolTips");

Qt::CaseSensitivity fileNameCase()
{
#ifdef Q_OS_WIN
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

// A value outside lo..hi gives back the default rather than the nearest bound: SQLFontSize 0 or
// 900 both give 14.
int intInRange(const IniFile& ini, const QString& key, int def, qint64 lo, qint64 hi)
{
    const qint64 v = ini.readInteger(kOptions, key, def);
    return (v < lo || v > hi) ? def : static_cast<int>(v);
}
} // namespace

int DayNumber(QDate date)
{
    // 30 December 1899 is day 0, 31 December 1899 is day 1 and 1 January 1900 is day 2.
    return static_cast<int>(QDate(1899, 12, 30).daysTo(date));
}

bool UpdateCheckDue(int lastUpdateCheck, int today)
{
    // With today at 45000 a check is due when the last one was before day 44993. The value -1 for
    // "never" is due on any day from 7 on.
    return lastUpdateCheck < today - 7;
}

void Settings::load(const IniFile& ini, const Defaults& defaults, int noticeCount,
                    const std::function<bool(const QString&)>& fileExists)
{
    const QByteArray bounds = ini.readBinary(kOptions, QStringLiteral("BoundsRect"));
    // Reset first, so a missing value or one not exactly 16 bytes long leaves the all-zero rect
    // that isNull() reports.
    boundsRect = {};
    if (bounds.size() == 16) {
        const auto* p = reinterpret_cast<const uchar*>(bounds.constData());
        boundsRect.left = qFromLittleEndian<qint32>(p);
        boundsRect.top = qFromLittleEndian<qint32>(p + 4);
        boundsRect.right = qFromLittleEndian<qint32>(p + 8);
        boundsRect.bottom = qFromLittleEndian<qint32>(p + 12);
    }
    isMaximized = ini.readBool(kOptions, QStringLiteral("IsMaximized"), true);
    defaultDB = ini.readString(kOptions, QStringLiteral("DefaultDB"));
    treeWidth = intInRange(ini, QStringLiteral("TreeWidth"), 300, -100000, 100000);
    tcrsHeight = intInRange(ini, QStringLiteral("TCRSHeight"), defaults.tcrsHeight, -100000, 100000);
    fsSkipAddInfo = ini.readBool(kOptions, QStringLiteral("FSSkipAddInfo"), true);
    gridCopyWithHeaders = ini.readBool(kOptions, QStringLiteral("GridCopyWithHeaders"), true);
    gridCopyWithRowNum = ini.readBool(kOptions, QStringLiteral("GridCopyWithRowNum"), false);
    completionListHeight = intInRange(ini, QStringLiteral("CompletionListHeight"), 200, 1, 100000);
    completionListWidth = intInRange(ini, QStringLiteral("CompletionListWidth"), 360, 1, 100000);
    darkTheme = ini.readBool(kOptions, QStringLiteral("DarkTheme"), true);
    sqlFontFamily = ini.readString(kOptions, QStringLiteral("SQLFontFamily"), defaults.sqlFontFamily);
    // A family of blanks alone also falls back to the default.
    if (sqlFontFamily.trimmed().isEmpty())
        sqlFontFamily = defaults.sqlFontFamily;
    sqlFontSize = intInRange(ini, QStringLiteral("SQLFontSize"), 14, 1, 500);
    // The time-outs are spin-box values: out-of-range numbers are clamped to the box's range.
    connTO = static_cast<int>(std::clamp<qint64>(
        ini.readInteger(kOptions, QStringLiteral("ConnTO"), 20), kConnTOMin, kConnTOMax));
    queryExecTO = std::clamp<qint64>(ini.readInteger(kOptions, QStringLiteral("QueryExecTO"), 3600),
                                     kQueryExecTOMin, kQueryExecTOMax);
    historySize = static_cast<int>(std::clamp<qint64>(ini.readInteger(kOptions, QStringLiteral("HistorySize"), 100000),
                                                      kHistorySizeMin, kHistorySizeMax));
    restoreConnsOnStart = ini.readBool(kOptions, QStringLiteral("RestoreConnsOnStart"), true);
    showSystemObjects = ini.readBool(kOptions, QStringLiteral("ShowSystemObjects"), false);
    // The range starts at -1 so that the "never checked" value survives the check.
    lastUpdateCheck = intInRange(ini, QStringLiteral("LastUpdateCheck"), -1, -1, 10000000);

    recentFiles.clear();
    for (const auto& [key, value] : ini.values(kRecent)) {
        Q_UNUSED(key);
        // The first spelling of a path is kept, and a later one equal under the platform's case
        // rule is dropped. The key names play no part in the order.
        if (value.isEmpty() || recentFiles.contains(value, fileNameCase()))
            continue;
        // Without a fileExists function, no entry is dropped for being absent.
        if (fileExists && !fileExists(value))
            continue;
        recentFiles << value;
    }

    hiddenToolTips.clear();
    for (const QString& key : ini.keys(kHidden)) {
        bool ok = false;
        // Keys are parsed as integers after trimming and their values are ignored, so "3" and " 3
        // " both hide notice 3.
        const int index = key.trimmed().toInt(&ok);
        if (ok && index >= 0 && index < noticeCount)
            hiddenToolTips.insert(index);
    }
}

void Settings::save(IniFile& ini, std::optional<int> tcrs) const
{
    // The byte layout mirrors load(), so a saved rect reads back unchanged.
    QByteArray bounds(16, '\0');
    auto* p = reinterpret_cast<uchar*>(bounds.data());
    qToLittleEndian<qint32>(boundsRect.left, p);
    qToLittleEndian<qint32>(boundsRect.top, p + 4);
    qToLittleEndian<qint32>(boundsRect.right, p + 8);
    qToLittleEndian<qint32>(boundsRect.bottom, p + 12);
    ini.writeBinary(kOptions, QStringLiteral("BoundsRect"), bounds);
    ini.writeBool(kOptions, QStringLiteral("IsMaximized"), isMaximized);
    ini.writeString(kOptions, QStringLiteral("DefaultDB"), defaultDB);
    ini.writeInteger(kOptions, QStringLiteral("TreeWidth"), treeWidth);
    // std::nullopt leaves any stored TCRSHeight as it was.
    if (tcrs)
        ini.writeInteger(kOptions, QStringLiteral("TCRSHeight"), *tcrs);
    ini.writeBool(kOptions, QStringLiteral("FSSkipAddInfo"), fsSkipAddInfo);
    ini.writeBool(kOptions, QStringLiteral("DarkTheme"), darkTheme);
    ini.writeBool(kOptions, QStringLiteral("GridCopyWithHeaders"), gridCopyWithHeaders);
    ini.writeBool(kOptions, QStringLiteral("GridCopyWithRowNum"), gridCopyWithRowNum);
    ini.writeInteger(kOptions, QStringLiteral("CompletionListHeight"), completionListHeight);
    ini.writeInteger(kOptions, QStringLiteral("CompletionListWidth"), completionListWidth);
    ini.writeString(kOptions, QStringLiteral("SQLFontFamily"), sqlFontFamily);
    ini.writeInteger(kOptions, QStringLiteral("SQLFontSize"), sqlFontSize);
    ini.writeInteger(kOptions, QStringLiteral("ConnTO"), connTO);
    ini.writeInteger(kOptions, QStringLiteral("QueryExecTO"), queryExecTO);
    ini.writeInteger(kOptions, QStringLiteral("HistorySize"), historySize);
    ini.writeBool(kOptions, QStringLiteral("RestoreConnsOnStart"), restoreConnsOnStart);
    ini.writeBool(kOptions, QStringLiteral("ShowSystemObjects"), showSystemObjects);

    // The section is erased before rewriting, so entries removed from the list leave the file too.
    // Keys run 1, 2, 3 in list order.
    ini.eraseSection(kRecent);
    for (int i = 0; i < recentFiles.size(); ++i)
        ini.writeString(kRecent, QString::number(i + 1), recentFiles[i]);

    ini.eraseSection(kHidden);
    QList<int> hidden = hiddenToolTips.values();
    // QSet has no defined order; sorting makes the written section the same for the same set.
    std::sort(hidden.begin(), hidden.end());
    for (int index : hidden)
        ini.writeString(kHidden, QString::number(index), QString());
}

void Settings::saveLastUpdateCheck(IniFile& ini) const
{
    ini.writeInteger(kOptions, QStringLiteral("LastUpdateCheck"), lastUpdateCheck);
}

void Settings::addRecentFile(const QString& path, bool atTop)
{
    // A path already present, compared by the platform's case rule, keeps its place in the list,
    // and atTop then has no effect.
    if (recentFiles.contains(path, fileNameCase()))
        return;
    if (atTop)
        recentFiles.prepend(path);
    else
        recentFiles.append(path);
}

void Settings::moveRecentFileToTop(const QString& path)
{
    // Walking backwards keeps the not-yet-visited indexes valid after removeAt(). Every matching
    // entry is removed before the given spelling is put first.
    for (qsizetype i = recentFiles.size() - 1; i >= 0; --i)
        if (recentFiles[i].compare(path, fileNameCase()) == 0)
            recentFiles.removeAt(i);
    recentFiles.prepend(path);
}
