/*
 * Checks that the main window's settings survive a close and a new start through Settings.ini in
 * an isolated settings directory. Each test builds a TDM, calls DataModuleCreate and only then
 * constructs TfrmSKVO over it. The first test changes settings on a live window, closes it,
 * inspects the written file and reads the values back through a second window. The other two seed
 * the file to show how stored or missing bounds decide the window's geometry when it is shown.
 */
#include <QApplication>
#include <QFile>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "app/TfrmSKVO.h"
#include "datamodule/TDM.h"
#include "text/IniFile.h"

namespace {

TEST(MainWindow, ClosingWritesSettingsAndTheNextStartReadsThem)
{
    IsolatedSettings iso;
    {
        // Any message the data module reports during this start fails the test at once.
        TDM dm({binDir(), [](const QString& m) { FAIL() << m.toStdString(); }});
        ASSERT_TRUE(dm.DataModuleCreate());
        TfrmSKVO w(dm);
        EXPECT_EQ(w.windowTitle(), "Skarvo 32bit");
        w.show();
        // With no settings file yet, showing the window maximizes it, and that state is what the
        // file later records as IsMaximized=1.
        EXPECT_TRUE(w.isMaximized()) << "first start: maximized by default";
        w.settings().darkTheme = false;
        w.settings().hiddenToolTips = {1};
        w.settings().connTO = 33;
        EXPECT_TRUE(w.close());
    }
    const QString ini = iso.settingsDir() + "Settings.ini";
    ASSERT_TRUE(QFile::exists(ini));
    IniFile written(ini);
    EXPECT_EQ(written.readString("Options", "DarkTheme"), "0");
    EXPECT_EQ(written.readString("Options", "IsMaximized"), "1");
    EXPECT_EQ(written.readString("Options", "BoundsRect").size(), 32);
    EXPECT_EQ(written.keys("HiddenToolTips"), QStringList{"1"});
    // No tab was opened, so closing writes no OpenedFiles section at all rather than an empty one.
    EXPECT_FALSE(written.sectionExists("OpenedFiles"));

    // The second start passes no message callback; it only has to read what the first one wrote.
    TDM dm({binDir(), {}});
    ASSERT_TRUE(dm.DataModuleCreate());
    TfrmSKVO w(dm);
    EXPECT_FALSE(w.settings().darkTheme);
    EXPECT_EQ(w.settings().connTO, 33);
    EXPECT_EQ(w.settings().hiddenToolTips, QSet<int>{1});
}

TEST(MainWindow, StoredBoundsAreRestoredWhenNotMaximized)
{
    IsolatedSettings iso;
    // left 100, top 80, right 900, bottom 680
    writeFile(iso.settingsDir() + "Settings.ini",
              "[Options]\nIsMaximized=0\nBoundsRect=640000005000000084030000A8020000\n");
    TDM dm({binDir(), {}});
    ASSERT_TRUE(dm.DataModuleCreate());
    TfrmSKVO w(dm);
    w.show();
    EXPECT_FALSE(w.isMaximized());
    EXPECT_EQ(w.geometry(), QRect(100, 80, 800, 600));
}

TEST(MainWindow, NoStoredBoundsKeepTheDefaultSize)
{
    IsolatedSettings iso;
    // The file holds IsMaximized=0 but no BoundsRect, so nothing overrides the size the window had
    // before show.
    writeFile(iso.settingsDir() + "Settings.ini", "[Options]\nIsMaximized=0\n");
    TDM dm({binDir(), {}});
    ASSERT_TRUE(dm.DataModuleCreate());
    TfrmSKVO w(dm);
    const QSize before = w.size();
    w.show();
    EXPECT_FALSE(w.isMaximized());
    EXPECT_EQ(w.size(), before);
    EXPECT_GE(w.width(), 400);
    EXPECT_GE(w.height(), 300);
}

} // namespace
