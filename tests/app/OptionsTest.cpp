// The options dialog on a real main window: Save and Cancel, what the program reads, theme
// switching of open windows, the SQL font chooser.
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "../controls/DialogDriver.h"
#include "MainWindowFixture.h"
#include "TestEnv.h"
#include "TfraSQLFrameProbe.h"
#include "app/TMainActions.h"
#include "app/TTreeArea.h"
#include "controls/TQoGrid.h"
#include "controls/TQoGridHeader.h"
#include "controls/TQoMemo.h"
#include "controls/TfMessageDlg.h"
#include "controls/Theme.h"
#include "grid/TfraGridFrame.h"
#include "options/TOptionsMenu.h"
#include "options/TfrmFontDialog.h"
#include "options/TfrmOptions.h"
#include "sqlframe/TfraSQLFrame.h"
#include "text/IniFile.h"

namespace {

struct Options : MainWindowFixture {
    QString iniPath() const { return iso.settingsDir() + "Settings.ini"; }
    QString stored(const QString& key) const
    {
        return IniFile(iniPath()).readString("Options", key, "<none>");
    }
    // Opens the dialog with F12's action, runs `edit` in it and closes it with `button`.
    void Visit(const std::function<void(TfrmOptions&)>& edit, const char* button)
    {
        whenShown(w->FOptions, [&] {
            edit(*w->FOptions);
            QTest::mouseClick(w->FOptions->findChild<QPushButton*>(button), Qt::LeftButton);
        });
        ASSERT_TRUE(w->Actions->acOptions->isEnabled());
        w->Actions->acOptions->trigger();
    }
    QString OpenDemoTab()
    {
        w->DoNewQuery("SQLite > Demo > MAIN", QString(), nullptr, QString(), false);
        return w->CurrentSQLFrame() ? QString() : QString("no tab");
    }
};

QColor rgba(QRgb v)
{
    return QColor::fromRgba(v);
}

} // namespace

TEST_F(Options, ActionAndPages)
{
    EXPECT_EQ(w->Actions->acOptions->shortcut(), QKeySequence(Qt::Key_F12));
    TfrmOptions& o = *w->FOptions;
    EXPECT_EQ(o.windowTitle(), "Options");
    EXPECT_EQ(o.size(), QSize(640, 480));
    // Clicking an item selects its page; the pages hold the controls of their group.
    for (int page : {2, 1, 0}) {
        const QRect item = o.lbMenu->ItemRect(page);
        EXPECT_EQ(item.height(), 32);
        QTest::mouseClick(o.lbMenu, Qt::LeftButton, {}, item.center());
        EXPECT_EQ(o.CurrentPage(), page);
    }
    EXPECT_TRUE(o.tcOptions->widget(0)->isAncestorOf(o.btAssociate));
    EXPECT_TRUE(o.tcOptions->widget(1)->isAncestorOf(o.sbQueryExecTO));
    EXPECT_TRUE(o.tcOptions->widget(2)->isAncestorOf(o.lbSQLFont));
    EXPECT_EQ(o.sbConnTO->minimum(), 1);
    EXPECT_EQ(o.sbConnTO->maximum(), 1200);
    EXPECT_EQ(o.sbQueryExecTO->maximum(), 4294967);
    EXPECT_TRUE(o.cbRestoreConnsOnStart->isHidden());
}

// The menu paints the selected page's item bold with the selection bar on its left.
TEST_F(Options, MenuPainting)
{
    TfrmOptions& o = *w->FOptions;
    o.lbMenu->resize(160, 96);
    o.SelectPage(1);
    const QImage img = o.lbMenu->grab().toImage();
    const Theme::Colors c = Theme::colors(Theme::isDark());
    EXPECT_EQ(img.pixelColor(1, 32 + 16), c.selection);  // bar of the selected item
    EXPECT_EQ(img.pixelColor(1, 16), c.treeBG);          // none on the others
    EXPECT_EQ(img.pixelColor(5, 32 + 16), c.treeBG);     // the bar is 4 wide
    EXPECT_EQ(img.pixelColor(150, 80), c.treeBG);
}

// "Save" writes and re-reads the settings; the program reads the dialog's values.
TEST_F(Options, SaveWritesTheValuesTheProgramReads)
{
    Show();
    Visit([](TfrmOptions& o) {
        o.sbConnTO->setValue(55);
        o.sbQueryExecTO->setValue(4294967);
        o.cbShowSystemObjects->setChecked(true);
        QTest::mouseClick(o.btLight, Qt::LeftButton);
    }, "btSave");
    const Settings& s = w->settings();
    EXPECT_EQ(s.connTO, 55);
    EXPECT_EQ(s.queryExecTO, 4294967);
    EXPECT_TRUE(s.showSystemObjects);
    EXPECT_FALSE(s.darkTheme);
    EXPECT_EQ(stored("ConnTO"), "55");
    EXPECT_EQ(stored("QueryExecTO"), "4294967");
    EXPECT_EQ(stored("ShowSystemObjects"), "1");
    EXPECT_EQ(stored("DarkTheme"), "0");

    Restart();
    EXPECT_EQ(w->settings().connTO, 55);
    EXPECT_FALSE(Theme::isDark());
    EXPECT_TRUE(w->FOptions->btLight->isChecked());
    EXPECT_FALSE(w->FOptions->btDark->isChecked());
    EXPECT_EQ(w->FOptions->sbConnTO->value(), 55);
    EXPECT_TRUE(w->FOptions->cbShowSystemObjects->isChecked());
}

// "Cancel" writes nothing and puts every value back as it was before the visit: the theme, the
// time-out and the controls; a later "Save" of something else writes only that.
TEST_F(Options, CancelPutsEveryValueBack)
{
    Show();
    Visit([](TfrmOptions& o) {
        QTest::mouseClick(o.btLight, Qt::LeftButton);
        EXPECT_FALSE(Theme::isDark()) << "the theme shows at once";
        o.sbConnTO->setValue(33);
    }, "btCancel");
    EXPECT_TRUE(Theme::isDark());
    EXPECT_EQ(w->FTreeBrushBG.color(), rgba(0xFF20262F));
    EXPECT_EQ(w->settings().connTO, 20);
    EXPECT_EQ(w->FOptions->sbConnTO->value(), 20);
    EXPECT_TRUE(w->FOptions->btDark->isChecked());
    EXPECT_FALSE(w->FOptions->btLight->isChecked());
    EXPECT_EQ(stored("DarkTheme"), "<none>");

    Visit([](TfrmOptions& o) {
        EXPECT_EQ(o.sbConnTO->value(), 20) << "the reopened dialog shows the kept value";
        o.cbShowSystemObjects->setChecked(true);
    }, "btSave");
    EXPECT_EQ(stored("ConnTO"), "20");
    EXPECT_EQ(stored("DarkTheme"), "1");
    EXPECT_EQ(stored("ShowSystemObjects"), "1");

    Restart();
    EXPECT_TRUE(Theme::isDark());
    EXPECT_EQ(w->settings().connTO, 20);
    EXPECT_TRUE(w->FOptions->btDark->isChecked());
}

// Dark <-> light re-colours the tree, a result grid, an editor and the main window's brushes at
// once, and so the parts of an open result (its tabs, the grid's header and status texts) every
// time; the theme button that is already pressed stays pressed.
TEST_F(Options, ThemeSwitchRecoloursOpenWindows)
{
    Show();
    w->DoNewQuery("SQLite > Demo > MAIN", QString(), nullptr, QString(), true);
    TfraSQLFrame* frame = w->CurrentSQLFrame();
    ASSERT_NE(frame, nullptr);
    auto* grid = new TfraGridFrame(frame, dm.get());
    parts(frame).MemoCode->setPlainText("SELECT 1 AS a");
    frame->ExecuteSQL();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->QueryInProgress() && !frame->ResultFrames().isEmpty(); }, 15000))
        << frame->MessagesText().toStdString() << frame->QueryInProgress();
    TfraGridFrame* result = frame->ResultFrames().first();
    TfrmOptions& o = *w->FOptions;
    struct Case {
        QPushButton* button;
        QRgb bg, text, editorText;
    };
    for (const Case& c : {Case{o.btLight, 0xFFFFFFFF, 0xFF3F454B, 0xFF000000},
                          Case{o.btLight, 0xFFFFFFFF, 0xFF3F454B, 0xFF000000},
                          Case{o.btDark, 0xFF20262F, 0xFFFFFFFF, 0xFFF8F8FF},
                          Case{o.btLight, 0xFFFFFFFF, 0xFF3F454B, 0xFF000000}}) {
        QTest::mouseClick(c.button, Qt::LeftButton);
        QApplication::processEvents();
        const QPalette app = QApplication::palette();
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Button, QPalette::ButtonText}) {
            EXPECT_EQ(parts(frame).tcRS->tabBar()->palette().color(role), app.color(role)) << "tabs, role " << role;
            EXPECT_EQ(result->ResultGrid()->Header()->palette().color(role), app.color(role)) << "header, role " << role;
            EXPECT_EQ(result->ResultGrid()->Header()->viewport()->palette().color(role), app.color(role))
                << "header band, role " << role;
        }
        EXPECT_EQ(result->findChild<QLabel*>("lbSimpleText")->palette().color(QPalette::WindowText),
                  app.color(QPalette::WindowText)) << "status texts";
        EXPECT_TRUE(c.button->isChecked());
        EXPECT_NE(o.btDark->isChecked(), o.btLight->isChecked());
        EXPECT_EQ(w->FTreeBrushBG.color(), rgba(c.bg));
        EXPECT_EQ(w->loLeft->grTree->viewport()->palette().color(QPalette::Base), rgba(c.bg));
        EXPECT_EQ(w->loLeft->grTree->FontColor(), rgba(c.text));
        EXPECT_EQ(grid->ResultGrid()->FontColor(), rgba(c.text));
        EXPECT_EQ(parts(frame).MemoCode->TextColor(), rgba(c.editorText));
    }
}

// The font chooser preselects the editor's font (or the no-tab default) and hands its choice to
// every editor and grid.
TEST_F(Options, FontChoiceReachesTheEditors)
{
    Show();
    ASSERT_EQ(OpenDemoTab(), "");
    TfraSQLFrame* frame = w->CurrentSQLFrame();
    auto* grid = new TfraGridFrame(frame, dm.get());
    TfrmOptions& o = *w->FOptions;
    QString chosen;
    whenModal([](QDialog* d) { return qobject_cast<TfrmFontDialog*>(d); }, [&](QDialog* d) {
        auto* fd = static_cast<TfrmFontDialog*>(d);
        EXPECT_EQ(fd->windowTitle(), "Font Dialog");
        EXPECT_EQ(fd->SelectedFamily(), parts(frame).MemoCode->font().family());
        EXPECT_EQ(fd->SelectedSize(), 14);
        // Another family than the editor's, found through the search box.
        const QStringList families = fd->Families();
        chosen = families.first() == fd->SelectedFamily() ? families.last() : families.first();
        QTest::keyClicks(fd->edSearch, chosen);
        const auto hits = fd->lbxFontFamily->findItems(chosen, Qt::MatchFixedString);
        ASSERT_EQ(hits.size(), 1);
        EXPECT_FALSE(hits.first()->isHidden());
        fd->lbxFontFamily->setCurrentItem(hits.first());
        fd->lbxSize->setCurrentItem(fd->lbxSize->findItems("13", Qt::MatchExactly).first());
        QTest::mouseClick(fd->btOK, Qt::LeftButton);
    });
    o.lbSQLFontClick();
    EXPECT_EQ(o.lbSQLFont->text(), chosen + " 13");
    EXPECT_EQ(o.lbSQLFont->font().family(), chosen);
    EXPECT_EQ(w->settings().sqlFontSize, 13);
    EXPECT_EQ(parts(frame).MemoCode->font().family(), chosen);
    EXPECT_EQ(parts(frame).MemoCode->font().pointSize(), 13);
    EXPECT_EQ(grid->ResultGrid()->font().family(), chosen);
}

// Without a tab: "Consolas", else "Courier New", else the platform's fixed-width family (this
// machine has neither of the first two); size 14. A size that is not offered selects none.
TEST_F(Options, FontDialogPreselection)
{
    TfrmFontDialog fd;
    EXPECT_EQ(fd.size(), QSize(400, 560));
    fd.Preselect(std::nullopt, 14);
    const QStringList families = fd.Families();
    QString expected = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
    for (const char* f : {"Courier New", "Consolas"})
        if (families.contains(f, Qt::CaseInsensitive))
            expected = f;
    EXPECT_EQ(fd.SelectedFamily(), expected);
    EXPECT_EQ(fd.SelectedSize(), 14);
    fd.Preselect(QString("No Such Family"), 9);
    EXPECT_EQ(fd.SelectedSize(), 0);
    EXPECT_EQ(fd.lbxSize->count(), 22);
    // Each family is drawn in its own font.
    EXPECT_EQ(fd.lbxFontFamily->item(0)->font().family(), fd.lbxFontFamily->item(0)->text());
}

// Every command of the main window has its code: none stays disabled for want of a binding.
// The tree's commands run those of the tree's own action list (its popup menu).
TEST_F(Options, EveryMainWindowActionIsBound)
{
    for (const QAction* a : w->Actions->All())
        EXPECT_TRUE(w->Actions->IsBound(a)) << a->objectName().toStdString();
    EXPECT_TRUE(w->btCheckUpdates->isEnabled());
}

// "Associate to *.SQL" registers the running program for the user's desktop; a failure is told.
TEST_F(Options, AssociateButton)
{
    QList<TMessageDlgRequest> messages;
    TfMessageDlg::ScopedResponder responder([&](const TMessageDlgRequest& r) {
        messages << r;
        return TMessageDlgReply{};
    });
    QTemporaryDir data;
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    w->FOptions->btAssociate->click();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(readFile(data.path() + "/applications/skarvo.desktop").contains(
        QByteArray("Exec=" + QCoreApplication::applicationFilePath().toUtf8() + " %f")));
    EXPECT_EQ(readFile(data.path() + "/icons/hicolor/scalable/apps/skarvo.svg"), readFile(binDir() + "/skarvo.svg"));

    const QString blocked = writeFile(data.path() + "/blocked", "x");
    qputenv("XDG_DATA_HOME", blocked.toUtf8());
    w->FOptions->btAssociate->click();
    qputenv("XDG_DATA_HOME", old);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].Message, "Could not create file associations. Administrator privileges required");
    EXPECT_EQ(messages[0].Kind, mtError);
}
