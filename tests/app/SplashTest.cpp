#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "app/TfrmLogo.h"

namespace {

// Saves a picture of a widget test for a person to look at when SKARVO_SHOT_DIR is set.
void keepShot(const QImage& image, const QString& name)
{
    const QString dir = qEnvironmentVariable("SKARVO_SHOT_DIR");
    if (!dir.isEmpty())
        image.save(dir + "/" + name + ".png");
}

TEST(Splash, ProgressStripFillsItsShareInTheLinkColour)
{
    for (bool dark : {true, false}) {
        IsolatedSettings iso;
        writeFile(iso.settingsDir() + "Settings.ini", dark ? "[Options]\nDarkTheme=1\n" : "[Options]\nDarkTheme=0\n");
        TfrmLogo logo;
        EXPECT_EQ(logo.size(), QSize(470, 270));
        EXPECT_EQ(logo.isDarkTheme(), dark);
        // The same version text as the About window, not the build system's three numbers.
        ASSERT_NE(logo.findChild<QLabel*>("lbVersion"), nullptr);
        EXPECT_EQ(logo.findChild<QLabel*>("lbVersion")->text(), "Version 1.0 (Build 5)");
        logo.SetProgress(50);
        const QImage img = logo.grab().toImage();
        keepShot(img, dark ? "splash-dark" : "splash-light");
        const int y = 270 - 10 - 2; // inside the 4-unit strip above the bottom margin
        EXPECT_EQ(img.pixel(10 + 100, y), 0xFF14A9F5u);
        EXPECT_EQ(img.pixel(10 + 300, y), dark ? 0xFF2B333Eu : 0xFFFFFFFFu);
        logo.SetProgress(150);
        EXPECT_EQ(logo.progress(), 100);
    }
}

TEST(Splash, StepsAsideWhileAMessageOfTheStartIsOpen)
{
    IsolatedSettings iso;
    TfrmLogo logo;
    logo.show();
    bool visibleDuringMessage = true;
    QString shown;
    const auto show = logo.StepAsideFor([&](const QString& m) {
        visibleDuringMessage = logo.isVisible();
        shown = m;
    });
    show("The internal database was damaged");
    EXPECT_FALSE(visibleDuringMessage) << "a message must not open behind the splash";
    EXPECT_EQ(shown, "The internal database was damaged");
    EXPECT_TRUE(logo.isVisible()) << "the splash comes back for the rest of the start";
}

} // namespace
