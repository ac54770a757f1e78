/*
 * Tests how Settings reads and writes an in-memory IniFile: the defaults for an empty file, the
 * fallbacks for unreadable values, the clamping of timeouts, the filtering of tool-tip and
 * recent-file keys, a save-then-load round trip, and the helpers that number days and decide when
 * an update check is due. Each load goes through IniFile::setText and then Settings::load. The
 * values {180, "Sans"} passed to load come back as tcrsHeight and sqlFontFamily when the file is
 * empty.
 */
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "datamodule/Settings.h"
#include "text/IniFile.h"

namespace {

Settings load(const QString& text, const std::function<bool(const QString&)>& exists = {})
{
    IniFile ini;
    ini.setText(text);
    Settings s;
    // With no predicate given, every path counts as existing, so recent files are only dropped
    // when a test passes its own check.
    s.load(ini, {180, "Sans"}, 2, exists ? exists : [](const QString&) { return true; });
    return s;
}

TEST(Settings, DefaultsWhenTheFileIsEmpty)
{
    const Settings s = load("");
    EXPECT_TRUE(s.boundsRect.isNull());
    EXPECT_TRUE(s.isMaximized);
    EXPECT_EQ(s.defaultDB, "");
    EXPECT_EQ(s.treeWidth, 300);
    EXPECT_EQ(s.tcrsHeight, 180);
    EXPECT_TRUE(s.fsSkipAddInfo);
    EXPECT_TRUE(s.gridCopyWithHeaders);
    EXPECT_FALSE(s.gridCopyWithRowNum);
    EXPECT_EQ(s.completionListHeight, 200);
    EXPECT_EQ(s.completionListWidth, 360);
    EXPECT_TRUE(s.darkTheme);
    EXPECT_EQ(s.sqlFontFamily, "Sans");
    EXPECT_EQ(s.sqlFontSize, 14);
    EXPECT_EQ(s.connTO, 20);
    EXPECT_EQ(s.queryExecTO, 3600);
    EXPECT_TRUE(s.restoreConnsOnStart);
    EXPECT_FALSE(s.showSystemObjects);
    EXPECT_EQ(s.lastUpdateCheck, -1);
}

TEST(Settings, GarbageGivesDefaultsAndTimeoutsAreClamped)
{
    const Settings s = load("[Options]\nBoundsRect=0102\nIsMaximized=maybe\nTreeWidth=wide\n"
                            "SQLFontSize=-3\nConnTO=0\nQueryExecTO=99999999999\nDarkTheme=\n"
                            "CompletionListWidth=1e3\nLastUpdateCheck=x\n");
    EXPECT_TRUE(s.boundsRect.isNull()) << "a bounds value of the wrong length reads as zero";
    EXPECT_TRUE(s.isMaximized);
    EXPECT_EQ(s.treeWidth, 300);
    EXPECT_EQ(s.sqlFontSize, 14);
    // A ConnTO of 0 is raised to 1 and, below, 5000 is lowered to 1200; the oversized QueryExecTO
    // is cut to 4294967.
    EXPECT_EQ(s.connTO, 1);
    EXPECT_EQ(s.queryExecTO, 4294967);
    EXPECT_TRUE(s.darkTheme);
    EXPECT_EQ(s.completionListWidth, 360);
    EXPECT_EQ(s.lastUpdateCheck, -1);
    EXPECT_EQ(load("[Options]\nConnTO=5000\n").connTO, 1200);
}

TEST(Settings, HiddenToolTipsSkipJunkAndOutOfRangeKeys)
{
    const Settings s = load("[HiddenToolTips]\nabc=\n999=\n1=\n-1=\n");
    // Only key 1 survives: "abc" is not a number, and -1 and 999 are rejected as out of range.
    EXPECT_EQ(s.hiddenToolTips, QSet<int>{1});
}

TEST(Settings, RecentFilesSkipDuplicatesAndVanishedFiles)
{
    const Settings s = load("[RecentFiles]\n1=/a.sql\n2=/gone.sql\n3=/a.sql\n4=/b.sql\n",
                            [](const QString& p) { return p != "/gone.sql"; });
    // The second /a.sql (key 3) is dropped as a duplicate and /gone.sql fails the existence check;
    // the order of the survivors is kept.
    EXPECT_EQ(s.recentFiles, (QStringList{"/a.sql", "/b.sql"}));
}

TEST(Settings, SaveThenLoadRoundTrips)
{
    Settings s;
    s.boundsRect = {-10, 20, 1930, 1100};
    s.isMaximized = false;
    s.defaultDB = "SQLite > Demo > MAIN";
    // A negative tree width survives the round trip, so load puts no lower bound on it.
    s.treeWidth = -3;
    s.darkTheme = false;
    s.sqlFontFamily = "DejaVu Sans Mono";
    s.sqlFontSize = 13;
    s.connTO = 7;
    s.queryExecTO = 4294967;
    s.recentFiles = {"/x.sql", "/y.sql"};
    s.hiddenToolTips = {0};
    IniFile ini;
    // The stale key 9 shows that save replaces the section instead of merging into it.
    ini.writeString("RecentFiles", "9", "/old.sql");
    s.save(ini, 250);
    EXPECT_EQ(ini.readString("Options", "BoundsRect"), "F6FFFFFF140000008A0700004C040000");
    EXPECT_EQ(ini.keys("RecentFiles"), (QStringList{"1", "2"})) << "the section is rewritten";
    EXPECT_EQ(ini.readString("Options", "TCRSHeight"), "250");
    EXPECT_FALSE(ini.valueExists("Options", "LastUpdateCheck"));

    Settings back;
    back.load(ini, {}, 2, [](const QString&) { return true; });
    EXPECT_EQ(back.boundsRect, s.boundsRect);
    EXPECT_FALSE(back.isMaximized);
    EXPECT_EQ(back.defaultDB, s.defaultDB);
    EXPECT_EQ(back.treeWidth, -3);
    EXPECT_FALSE(back.darkTheme);
    EXPECT_EQ(back.sqlFontFamily, s.sqlFontFamily);
    EXPECT_EQ(back.sqlFontSize, 13);
    EXPECT_EQ(back.connTO, 7);
    EXPECT_EQ(back.queryExecTO, 4294967);
    EXPECT_EQ(back.recentFiles, s.recentFiles);
    EXPECT_EQ(back.hiddenToolTips, s.hiddenToolTips);

    IniFile noFrame;
    s.save(noFrame, std::nullopt);
    EXPECT_FALSE(noFrame.valueExists("Options", "TCRSHeight"));
}

TEST(Settings, DayNumberAndUpdateCheckWindow)
{
    // Days count from 1899-12-30, so 2000-01-01 is day 36526.
    EXPECT_EQ(DayNumber(QDate(1899, 12, 30)), 0);
    EXPECT_EQ(DayNumber(QDate(2000, 1, 1)), 36526);
    const int today = DayNumber(QDate(2026, 12, 12));
    // A check becomes due only after more than 7 days, and a last check of -1, the empty-file
    // default, counts as due.
    EXPECT_FALSE(UpdateCheckDue(today - 7, today));
    EXPECT_TRUE(UpdateCheckDue(today - 8, today));
    EXPECT_TRUE(UpdateCheckDue(-1, today));
}

} // namespace
