// The update check of the main window, the update window and the About window, against a local
// HTTP server started by the test.
#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "../controls/DialogDriver.h"
#include "LocalHttpServer.h"
#include "MainWindowFixture.h"
#include "app/TMainStatusBar.h"
#include "controls/QoSystem.h"
#include "controls/THtmlLabel.h"
#include "controls/TQoMemo.h"
#include "controls/TfMessageDlg.h"
#include "controls/Theme.h"
#include "datamodule/Settings.h"
#include "datamodule/SettingsDir.h"
#include "options/TUpdateCheck.h"
#include "options/TfrmFontDialog.h"
#include "options/TfrmOptions.h"
#include "options/TfrmAbout.h"
#include "options/TfrmUpdate.h"
#include "text/IniFile.h"

namespace {

const QByteArray kNewer = "<h2>v1.2 Build 9 (2027-03-01)</h2><ul><li>Faster grids</li></ul>\n"
                          "<h2>v1.0 Build 5 (2026-12-01)</h2><ul><li>First</li></ul>\n";
const QByteArray kCurrent = "<h2>v1.0 Build 5 (2026-12-01)</h2><ul><li>First</li></ul>\n";

struct Update : MainWindowFixture {
    LocalHttpServer server;
    QList<TMessageDlgRequest> messages;
    std::unique_ptr<TfMessageDlg::ScopedResponder> responder;
    QStringList opened;
    QoSystem::TShellOpenHandler previousShell;

    void SetUp() override
    {
        MainWindowFixture::SetUp();
        responder = std::make_unique<TfMessageDlg::ScopedResponder>([this](const TMessageDlgRequest& r) {
            messages << r;
            return TMessageDlgReply{};
        });
        previousShell = QoSystem::SetShellOpenHandler([this](const QString& t) { opened << t; });
        server.route("/newer.html", 200, kNewer);
        server.route("/current.html", 200, kCurrent);
        Point("/newer.html");
    }
    void TearDown() override
    {
        QoSystem::SetShellOpenHandler(previousShell);
        responder.reset();
        MainWindowFixture::TearDown();
    }
    void Point(const QString& path)
    {
        w->UpdateChecker()->PageUrl = server.url(path);
        w->UpdateChecker()->TimeoutMs = 2000;
    }
    // "Check for Updates..." as the user clicks it; returns the update window's text (closing it
    // with Cancel), or "<none>" when no window is expected.
    QString CheckForUpdates(bool expectWindow = true)
    {
        QString shown = "<none>";
        if (expectWindow)
            whenModal([](QDialog* d) { return qobject_cast<TfrmUpdate*>(d); }, [&](QDialog* d) {
            auto* u = static_cast<TfrmUpdate*>(d);
            shown = u->memChanges->toPlainText();
            QTest::mouseClick(u->btCancel, Qt::LeftButton);
        });
        TUpdateCheck* check = w->UpdateChecker();
        QSignalSpy finished(check, &TUpdateCheck::checkFinished);
        const int before = check->DownloadCount();
        w->btCheckUpdates->click();
        if (check->DownloadCount() > before)
            EXPECT_TRUE(finished.wait(5000));
        else
            QTest::qWait(50);
        QApplication::processEvents();
        return shown;
    }
    int today() const { return DayNumber(QDate::currentDate()); }
    QString storedLastCheck() const
    {
        return IniFile(iso.settingsDir() + "Settings.ini").readString("Options", "LastUpdateCheck", "<none>");
    }
};

} // namespace

// A newer version is downloaded once: the second click shows the cached text.
TEST_F(Update, OnDemandShowsTheChangesAndKeepsThemForTheRun)
{
    Show();
    EXPECT_TRUE(w->btCheckUpdates->isEnabled());
    const QString expected = "v1.2 Build 9 (2027-03-01)\n  • Faster grids\n";
    EXPECT_EQ(CheckForUpdates().trimmed(), expected.trimmed());
    EXPECT_EQ(storedLastCheck(), QString::number(today()));
    EXPECT_EQ(CheckForUpdates().trimmed(), expected.trimmed());
    EXPECT_EQ(server.requests("/newer.html"), 1);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(Update, OnDemandUpToDateAndFailure)
{
    Show();
    Point("/current.html");
    CheckForUpdates(false);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].Message, "Your Skarvo version is up-to-date!");
    EXPECT_EQ(messages[0].Kind, mtInformation);
    // Nothing newer was known: the next click asks the server again. A failed check says so and
    // why, as an error, with no update window (there is nothing to update to).
    Point("/gone.html");
    EXPECT_EQ(CheckForUpdates(false), "<none>");
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1].Message, "Could not check for updates.\r\n\r\nError on connect to: " +
                                       server.url("/gone.html") + "\r\n404 Not Found");
    EXPECT_EQ(messages[1].Kind, mtError);
    EXPECT_EQ(messages[1].Buttons, mbOK);
    EXPECT_EQ(w->UpdateChecker()->UpdateWindow(), nullptr);
    // ... and the next click tries again.
    Point("/newer.html");
    EXPECT_TRUE(CheckForUpdates().contains("Faster grids"));
}

// At start: a check only when the last one is more than 7 days old; a newer version puts the
// link into the status bar, and the link shows the cached text without a second download.
TEST_F(Update, StartupCheckIsWeeklyAndSilentOnFailure)
{
    Show();
    TUpdateCheck* check = w->UpdateChecker();
    w->settings().lastUpdateCheck = today() - 7;
    EXPECT_FALSE(check->StartupCheck(today()));

    Point("/gone.html");
    w->settings().lastUpdateCheck = today() - 8;
    QSignalSpy finished(check, &TUpdateCheck::checkFinished);
    ASSERT_TRUE(check->StartupCheck(today()));
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(w->StatusText(), "");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(w->settings().lastUpdateCheck, today() - 8);

    Point("/newer.html");
    ASSERT_TRUE(check->StartupCheck(today()));
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(w->StatusText(), "New version is available. Click <a href=\"check_for_updates\">here</a> for update");
    EXPECT_EQ(storedLastCheck(), QString::number(today()));

    QString shown;
    whenModal([](QDialog* d) { return qobject_cast<TfrmUpdate*>(d); }, [&](QDialog* d) {
        shown = static_cast<TfrmUpdate*>(d)->memChanges->toPlainText();
        d->reject();
    });
    w->SB->lbStatus0->OnLinkClick()(w->SB->lbStatus0, "check_for_updates");
    QTest::qWait(50);
    EXPECT_TRUE(shown.contains("  • Faster grids")) << shown.toStdString();
    EXPECT_EQ(w->StatusText(), "");
    EXPECT_EQ(server.requests("/newer.html"), 1);
}

// A copy without the uninstaller beside it is sent to the download page.
TEST_F(Update, PortableCopyUpdatesManually)
{
    TfrmUpdate u(w.get());
    EXPECT_EQ(u.windowTitle(), "Update");
    EXPECT_EQ(u.size(), QSize(600, 400));
    u.ProgramDir = binDir();
    u.DownloadPage = "https://example.invalid/download";
    u.show();
    u.Button1Click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].Message, "Looks like you're using portable version. Please <a "
                                   "href=\"https://example.invalid/download\">update it manually</a>.");
    EXPECT_FALSE(u.isVisible());
    u.lbHelp->OnLinkClick()(u.lbHelp, "history");
    EXPECT_EQ(opened, QStringList{u.HistoryPage});
}

// An installed copy downloads the installer into the settings directory and starts it; a failed
// download leaves the previous installer and shows the error.
TEST_F(Update, InstalledCopyDownloadsTheInstaller)
{
    QTemporaryDir programDir, downloads;
    writeFile(programDir.path() + "/unins000.exe", "x");
    writeFile(programDir.path() + "/unins000.dat", "x");
    const QString installer = downloads.path() + "/" + TfrmUpdate::InstallerName();
    writeFile(installer, "old");
    TfrmUpdate u(w.get());
    u.ProgramDir = programDir.path();
    u.DownloadDir = downloads.path();
    u.DownloadFolder = server.url("/files/");
    u.SetChanges("changes");
    u.show();

    u.Button1Click();
    QSignalSpy done(&u, &TfrmUpdate::downloadFinished);
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(u.memChanges->toPlainText(),
              "Error on connect to: " + server.url("/files/" + TfrmUpdate::InstallerName()) + "\n404 Not Found");
    EXPECT_EQ(readFile(installer), "old");
    EXPECT_TRUE(u.isVisible());
    EXPECT_FALSE(u.loPB->isVisible());

    const QByteArray body(200000, 'i');
    server.route("/files/" + TfrmUpdate::InstallerName(), 200, body);
    u.Button1Click();
    EXPECT_TRUE(u.loPB->isVisible());
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(readFile(installer), body);
    EXPECT_EQ(opened, QStringList{installer});
    EXPECT_FALSE(u.isVisible());
}

// Cancel during the download: the window stays open with the strip hidden, nothing is saved.
TEST_F(Update, CancelStopsTheInstallerDownload)
{
    QTemporaryDir programDir, downloads;
    writeFile(programDir.path() + "/unins000.exe", "x");
    writeFile(programDir.path() + "/unins000.dat", "x");
    server.silent("/files/" + TfrmUpdate::InstallerName());
    TfrmUpdate u(w.get());
    u.ProgramDir = programDir.path();
    u.DownloadDir = downloads.path();
    u.DownloadFolder = server.url("/files/");
    u.SetChanges("changes");
    u.show();
    u.Button1Click();
    ASSERT_TRUE(u.Downloading());
    QSignalSpy done(&u, &TfrmUpdate::downloadFinished);
    QTest::mouseClick(u.btCancel, Qt::LeftButton);
    ASSERT_TRUE(done.count() == 1 || done.wait(5000));
    EXPECT_TRUE(u.isVisible());
    EXPECT_FALSE(u.loPB->isVisible());
    EXPECT_EQ(u.memChanges->toPlainText(), "changes");
    EXPECT_FALSE(QFile::exists(downloads.path() + "/" + TfrmUpdate::InstallerName()));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(Update, AboutWindow)
{
    for (bool dark : {true, false}) {
        w->settings().darkTheme = dark; // as the options' theme buttons do
        Theme::select(dark);
        TfrmAbout about(binDir() + "/skarvo.svg", w.get());
        EXPECT_EQ(about.windowTitle(), "About");
        EXPECT_EQ(about.size(), QSize(500, 300));
        EXPECT_EQ(about.lbVersion->text(), "Version 1.0 (Build 5)");
        EXPECT_EQ(about.lbProduct->text(), ApplicationTitle());
        EXPECT_FALSE(about.imgIcon->pixmap().isNull());
        const QImage img = about.grab().toImage();
        EXPECT_EQ(img.pixelColor(2, 2), dark ? QColor::fromRgba(0xFF2B333E) : QColor(Qt::white));
        about.lbHomePage->OnLinkClick()(about.lbHomePage, about.lbHomePage->Links().value(0).HRef);
    }
    EXPECT_EQ(opened, QStringList({"https://skarvo.app", "https://skarvo.app"}));
    w->settings().darkTheme = true;
    Theme::select(true);
}

// Every window of the options, update and About, in both themes (pictures kept when
// SKARVO_SHOT_DIR is set): each paints its own background in the theme's colours.
TEST_F(Update, WindowsInBothThemes)
{
    Show();
    for (bool dark : {true, false}) {
        w->settings().darkTheme = dark;
        Theme::select(dark);
        const QString theme = dark ? "dark" : "light";
        TfrmOptions& o = *w->FOptions;
        o.show();
        for (int page : {0, 1, 2}) {
            o.SelectPage(page);
            QApplication::processEvents();
            const QImage img = o.grab().toImage();
            EXPECT_EQ(img.pixelColor(100, 400), Theme::colors(dark).treeBG) << page;
            keepShot(img, QString("options-%1-%2").arg(page).arg(theme));
        }
        o.hide();
        TfrmFontDialog font;
        font.Preselect(std::nullopt, 14);
        font.show();
        QApplication::processEvents();
        keepShot(font.grab().toImage(), "font-" + theme);
        TfrmUpdate update(w.get());
        update.SetChanges("v1.2 Build 9 (2027-03-01)\r\n  • Faster grids\r\n  • Fix\r\n");
        update.show();
        QApplication::processEvents();
        keepShot(update.grab().toImage(), "update-" + theme);
        TfrmAbout about(binDir() + "/skarvo.svg", w.get());
        about.show();
        QApplication::processEvents();
        keepShot(about.grab().toImage(), "about-" + theme);
        keepShot(w->grab().toImage(), "main-" + theme);
    }
    w->settings().darkTheme = true;
    Theme::select(true);
}
