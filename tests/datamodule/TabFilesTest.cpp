/*
 * Tests the helpers that tell automatic tab files (QueryN.sql directly in the settings directory)
 * from the user's own files, and that number, delete, read and write them. Also covers the plan
 * that reopens tabs at start and the recent-files list. Path-only checks use the fixed kDir, which
 * never exists on disk; the others create files in temporary directories.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "datamodule/RecentFiles.h"
#include "datamodule/Settings.h"
#include "datamodule/TabFiles.h"
#include "datamodule/TabRestorePlan.h"
#include "text/IniFile.h"

namespace {

// Ends with a separator; IsInSettingsDir is also checked against it without one.
const QString kDir = "/home/u/.config/Skarvo 32bit/";

TEST(TabFiles, AutomaticAndUserFilesAreToldApartByDirectoryIgnoringCase)
{
    EXPECT_EQ(AutomaticFileName(kDir, "Query3"), kDir + "Query3.sql");
    EXPECT_TRUE(IsInSettingsDir(kDir + "Query3.sql", kDir));
    EXPECT_TRUE(IsInSettingsDir("/HOME/u/.config/skarvo 32BIT/x.sql", kDir));
    EXPECT_TRUE(IsInSettingsDir(kDir + "x.sql", kDir.chopped(1)));
    // Only direct children count, so a file in a subfolder of the settings directory is a user
    // file.
    EXPECT_FALSE(IsInSettingsDir(kDir + "sub/Query3.sql", kDir));
    EXPECT_FALSE(IsInSettingsDir("/tmp/Query3.sql", kDir));
    EXPECT_FALSE(IsInSettingsDir("Query3", kDir));

    EXPECT_EQ(TabCaptionForName("Query7", kDir), "Query7");
    EXPECT_EQ(TabCaptionForName(kDir + "Query7.sql", kDir), "Query7");
    // Only the directory and the last extension are stripped.
    EXPECT_EQ(TabCaptionForName(kDir + "my.report.sql", kDir), "my.report");
    EXPECT_EQ(TabCaptionForName("/tmp/a b.sql", kDir), "/tmp/a b.sql") << "corrected by the file name later";
}

// The number comes from the digits before .sql in a file of the settings directory; 99999999999
// exceeds the largest 32-bit int, 2147483647, so it gives no number.
TEST(TabFiles, TabNumberOfAnAutomaticFile)
{
    struct Case {
        QString path;
        std::optional<int> number;
    } cases[] = {
        {kDir + "Query12.sql", 12},
        {kDir + "query5.SQL", 5},
        {kDir + "MyQuery8.sql", 8}, // a match anywhere in the name
        {kDir + "Query.sql", std::nullopt},
        {kDir + "Query99999999999.sql", std::nullopt},
        {"/tmp/Query4.sql", std::nullopt},
        {kDir + "Orders.sql", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutomaticTabNumber(c.path, kDir), c.number) << c.path.toStdString();
}

TEST(TabFiles, OnlyAutomaticFilesAreDeleted)
{
    QTemporaryDir settings, elsewhere;
    const QString dir = settings.path() + "/";
    const QString automatic = writeFile(dir + "Query1.sql", "x");
    const QString catalogue = writeFile(dir + "dbpg.sql", "SELECT 1");
    const QString user = writeFile(elsewhere.path() + "/Query1.sql", "x");
    // Returns true when the file is gone afterwards, even if it was already missing, and false,
    // leaving the file, for a path outside the settings directory and for dbpg.sql although it
    // lies there.
    EXPECT_TRUE(DeleteAutomaticFile(automatic, dir));
    EXPECT_FALSE(QFile::exists(automatic));
    EXPECT_TRUE(DeleteAutomaticFile(automatic, dir)) << "already gone";
    EXPECT_FALSE(DeleteAutomaticFile(user, dir));
    EXPECT_TRUE(QFile::exists(user));
    EXPECT_FALSE(DeleteAutomaticFile(catalogue, dir)) << "the user's catalogue query";
    EXPECT_TRUE(QFile::exists(catalogue));
}

TEST(TabFiles, NewTabNumbersSkipExistingAutomaticFiles)
{
    QTemporaryDir settings;
    const QString dir = settings.path() + "/";
    // The first number above the given one with no QueryN.sql: from 2, numbers 3 and 4 are taken,
    // so the answer is 5.
    EXPECT_EQ(NextFreeTabNumber(0, dir), 1);
    writeFile(dir + "Query3.sql", "kept text");
    writeFile(dir + "Query4.sql", "kept text");
    EXPECT_EQ(NextFreeTabNumber(1, dir), 2);
    EXPECT_EQ(NextFreeTabNumber(2, dir), 5);
}

TEST(TabFiles, ReadingDecodesByByteOrderMarkOrFallsBackWithoutLosingCharacters)
{
    QTemporaryDir d;
    const QString text = QString::fromUtf8("SELECT 'Größe' -- ✓");
    struct Case {
        const char* name;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"utf8", text.toUtf8(), text},
        {"utf8bom", "\xEF\xBB\xBF" + text.toUtf8(), text},
        {"utf16le", QByteArray("\xFF\xFE", 2) +
                        QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2),
         text},
        {"latin1", QByteArray("SELECT 'Gr\xF6\xDF" "e'"), QString::fromUtf8("SELECT 'Größe'")},
        {"empty", QByteArray(), QString()},
    };
    for (const Case& c : cases) {
        const TabFileText r = ReadTabFile(writeFile(d.path() + "/" + c.name + ".sql", c.bytes));
        EXPECT_TRUE(r.error.isEmpty()) << c.name;
        EXPECT_EQ(r.text, c.expected) << c.name;
    }
    EXPECT_FALSE(ReadTabFile(d.path() + "/missing.sql").error.isEmpty());
}

TEST(TabFiles, WritingIsUtf8WithoutMarkAndReportsFailures)
{
    QTemporaryDir d;
    const QString path = d.path() + "/ü ñ #1.sql";
    const QString text = QString::fromUtf8("SELECT 'ö'\n");
    EXPECT_OK(WriteTabFile(path, text));
    EXPECT_EQ(readFile(path), text.toUtf8());
    EXPECT_OK(WriteTabFile(path, "SELECT 2"));
    EXPECT_EQ(readFile(path), "SELECT 2");
    // Only the written file remains, so no temporary or backup copy is left in the folder.
    EXPECT_TRUE(QDir(d.path()).entryList(QDir::Files) == QStringList{"ü ñ #1.sql"})
        << "no temporary file left behind";

    EXPECT_FALSE(WriteTabFile(d.path() + "/no/such/dir/x.sql", "x").ok());

    if (geteuid() != 0) { // root writes anywhere
        const QString readOnly = writeFile(d.path() + "/ro.sql", "old");
        QFile::setPermissions(readOnly, QFileDevice::ReadOwner);
        EXPECT_FALSE(WriteTabFile(readOnly, "new").ok());
        EXPECT_EQ(readFile(readOnly), "old");
    }
}

TEST(TabRestorePlan, OpenedFilesFirstThenLeftoverAutomaticFilesEachOnce)
{
    QTemporaryDir settings, elsewhere;
    const QString dir = settings.path() + "/";
    const QString user = writeFile(elsewhere.path() + "/report.sql", "x");
    const QString q2 = writeFile(dir + "Query2.sql", "x");
    const QString q10 = writeFile(dir + "Query10.sql", "x");
    const QString q7 = writeFile(dir + "Query7.sql", "x");
    writeFile(dir + "dbpg.sql", "x");
    IniFile ini;
    ini.setText(QString("[OpenedFiles]\n3=%1\n5=%2\n6=%3\n8=%1\n").arg(q10, user, dir + "Query40.sql"));
    const QStringList entries = TabRestorePlan::OpenedFilesEntries(ini);
    // Entries keep their file order, with duplicates and vanished files included.
    ASSERT_EQ(entries.size(), 4);

    // AutomaticFilesIn lists Query2, Query7 and Query10 in numeric order and leaves out dbpg.sql.
    // Each path is opened once, so the second Query10 entry and the leftover Query10 step stay
    // unopened, as does the missing Query40.sql.
    const TabRestorePlan plan(entries, TabRestorePlan::AutomaticFilesIn(dir), dir,
                              [](const QString& p) { return QFileInfo::exists(p); });
    QStringList opened, all;
    for (const auto& s : plan.steps()) {
        all << QFileInfo(s.path).fileName();
        if (s.open)
            opened << QFileInfo(s.path).fileName();
    }
    EXPECT_EQ(opened, (QStringList{"Query10.sql", "report.sql", "Query2.sql", "Query7.sql"}));
    EXPECT_EQ(all, (QStringList{"Query10.sql", "report.sql", "Query40.sql", "Query10.sql",
                                "Query2.sql", "Query7.sql", "Query10.sql"}))
        << "catalogue-query replacements are not tabs";
    // The counter becomes the largest number among the opened automatic files, here 10, unless the
    // given value is larger.
    EXPECT_EQ(plan.tabCounter(0), 10) << "a vanished Query40.sql does not count";
    EXPECT_EQ(plan.tabCounter(12), 12);
    EXPECT_EQ(plan.progressStep(), 20);
    EXPECT_EQ(TabRestorePlan({}, {}, dir, [](const QString&) { return true; }).progressStep(), 100);
}

TEST(RecentFiles, MovingToTopFilteringAndPanelSize)
{
    Settings s;
    s.recentFiles = {"/a.sql", "/b.sql", "/c.sql"};
    // An existing entry moves to the front and a new one is inserted there; filtering ignores
    // case, and an empty filter keeps everything.
    s.moveRecentFileToTop("/c.sql");
    s.moveRecentFileToTop("/new.sql");
    EXPECT_EQ(s.recentFiles, (QStringList{"/new.sql", "/c.sql", "/a.sql", "/b.sql"}));
    EXPECT_EQ(FilterRecentFiles(s.recentFiles, "A."), QStringList{"/a.sql"});
    EXPECT_EQ(FilterRecentFiles(s.recentFiles, ""), s.recentFiles);

    RecentFilesPanelMetrics m;
    m.itemHeight = 25;
    m.captionHeight = 20;
    m.buttonHeight = 30;
    m.topPadding = 5;
    m.leftPadding = 5;
    m.widestEntryWidth = 100;
    m.maxHeight = 1000;
    m.entryCount = 2;
    EXPECT_EQ(RecentFilesPanelSizeFor(m).height, 200) << "at least 200";
    EXPECT_EQ(RecentFilesPanelSizeFor(m).width, 350) << "at least 350";
    m.entryCount = 10;
    m.widestEntryWidth = 500;
    // Ten entries give 11 * 25 + 20 + 30 + 10 = 335.
    EXPECT_EQ(RecentFilesPanelSizeFor(m).height, 11 * 25 + 20 + 30 + 10);
    EXPECT_EQ(RecentFilesPanelSizeFor(m).width, 520);
    m.entryCount = 100;
    EXPECT_EQ(RecentFilesPanelSizeFor(m).height, 1000) << "never taller than the window allows";
}

} // namespace
