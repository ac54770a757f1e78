/*
 * Tests the message dialog through ShowMessageDlg, which shows the shared TfMessageDlg from
 * MessageDlg() and returns the result of the pressed button. Each test queues actions with
 * whenShown, or whenModal for a second dialog; these run while the dialog is open and must close
 * it, after which the result and what the callback recorded are checked. ShellOpenRecorder swaps
 * the system open handler so that help and link targets are captured instead of opened. Further
 * tests cover focus, Enter and Escape, copying, the check box read back through MessageDlgChecked,
 * responders, nesting, placement, theming and growth with the message.
 */
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include "DialogDriver.h"
#include "controls/Theme.h"
#include "controls/QoSystem.h"
#include "controls/THtmlLabel.h"
#include "controls/TfMessageDlg.h"

namespace {

// Captions of the shown buttons from left to right.
QStringList shownButtons(TfMessageDlg* dlg)
{
    // Only visible buttons count. The order of this list does not matter, because the sort below
    // orders them by position.
    QList<QPushButton*> buttons;
    for (QPushButton* b :
         {dlg->btCopy, dlg->btYes, dlg->btNo, dlg->btOk, dlg->btCancel, dlg->btHelp})
        if (b->isVisible())
            buttons << b;
    // Sorting by x gives the left-to-right order as laid out, whatever order the buttons are
    // declared in.
    std::sort(buttons.begin(), buttons.end(),
              [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    QStringList captions;
    for (QPushButton* b : buttons)
        captions << b->text();
    return captions;
}

// Records what ShellOpen is asked to open instead of starting a browser.
struct ShellOpenRecorder {
    // Declared before previous, so the list already exists when the handler that appends to it is
    // installed.
    QStringList opened;
    // The default initializer installs the recording handler when the recorder is built and keeps
    // the handler it replaced. The destructor puts that handler back, so each test leaves the
    // global handler as it found it.
    QoSystem::TShellOpenHandler previous =
        QoSystem::SetShellOpenHandler([this](const QString& t) { opened << t; });
    ~ShellOpenRecorder() { QoSystem::SetShellOpenHandler(std::move(previous)); }
};

// One parameter row: the button set passed in, the help reference, the captions expected from left
// to right, and the result code of the button to press.
struct ButtonSetCase {
    int buttons;
    const char* helpRef;
    QStringList shown;
    int clicked; // result of the button the test presses
};

class MessageDlgButtons : public ::testing::TestWithParam<ButtonSetCase> {};

TEST_P(MessageDlgButtons, ShowsTheSetAndReturnsThePressedButton)
{
    const ButtonSetCase& c = GetParam();
    TfMessageDlg* dlg = MessageDlg();
    ShellOpenRecorder shell;
    QStringList shown;
    whenShown(dlg, [&] {
        shown = shownButtons(dlg);
        // Each button is paired with the result code the test expects from it. Only the button
        // whose code equals c.clicked is pressed, and that press also closes the dialog.
        const std::pair<QPushButton*, int> buttons[] = {
            {dlg->btYes, 6}, {dlg->btNo, 7}, {dlg->btOk, 1}, {dlg->btCancel, 2}, {dlg->btHelp, 9}};
        for (const auto& [button, result] : buttons)
            if (result == c.clicked)
                QTest::mouseClick(button, Qt::LeftButton);
    });
    const int result = ShowMessageDlg(QStringLiteral("Question?"), mtConfirmation, c.buttons,
                                      QString(), QString::fromUtf8(c.helpRef));
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(result, c.clicked);
    // The help target reaches ShellOpen only in the row that presses Help, and then exactly once.
    EXPECT_EQ(shell.opened.size(), c.clicked == 9 ? 1 : 0);
}

// Rows with a non-empty help reference expect a Help button after the others, and rows with an
// empty one expect none. The two mbYesNo rows press different buttons of the same set.
INSTANTIATE_TEST_SUITE_P(
    Sets, MessageDlgButtons,
    ::testing::Values(ButtonSetCase{mbOK, "", {"OK"}, 1},
                      ButtonSetCase{mbYesNo, "", {"Yes", "No"}, 6},
                      ButtonSetCase{mbYesNo, "", {"Yes", "No"}, 7},
                      ButtonSetCase{mbOKCancel, "", {"OK", "Cancel"}, 2},
                      ButtonSetCase{mbYesNoCancel, "", {"Yes", "No", "Cancel"}, 2},
                      ButtonSetCase{
                          mbYesNoCancel, "https://help", {"Yes", "No", "Cancel", "Help"}, 9},
                      ButtonSetCase{mbOK, "https://help", {"OK", "Help"}, 1}));

TEST(MessageDlg, KindChoosesIconAndCaption)
{
    TfMessageDlg* dlg = MessageDlg();
    const std::tuple<int, int, const char*> kinds[] = {{mtWarning, 2, "Warning"},
                                                       {mtError, 3, "Error"},
                                                       {mtInformation, 0, "Information"},
                                                       {mtConfirmation, 1, "Confirmation"}};
    for (const auto& [kind, icon, caption] : kinds) {
        // Prepare sets the dialog up without showing it, so the icon index and caption can be read
        // directly for each kind.
        dlg->Prepare(QStringLiteral("m"), kind, mbOK, QString(), QString(), 0);
        EXPECT_EQ(dlg->FImageIndex, icon);
        EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8(caption));
    }
}

TEST(MessageDlg, FocusesTheDefaultButtonAndEnterPressesIt)
{
    TfMessageDlg* dlg = MessageDlg();
    QWidget* focused = nullptr;
    // With mrNo as the default, btNo should have the focus as soon as the dialog shows, and Return
    // then ends with mrNo.
    whenShown(dlg, [&] {
        focused = QApplication::focusWidget();
        typeKey(dlg, Qt::Key_Return);
    });
    EXPECT_EQ(ShowMessageDlg(QStringLiteral("Save?"), mtConfirmation, mbYesNoCancel, {}, {}, mrNo),
              mrNo);
    EXPECT_EQ(focused, dlg->btNo);

    // Tab moves the focus on; Enter presses the button that has it.
    whenShown(dlg, [&] {
        // With mrYes as the default, the focus starts on Yes. One Tab moves it to No, so Return
        // answers mrNo, which shows that Enter presses the focused button, not the default.
        typeKey(dlg, Qt::Key_Tab);
        focused = QApplication::focusWidget();
        typeKey(dlg, Qt::Key_Return);
    });
    const int tabbed =
        ShowMessageDlg(QStringLiteral("Save?"), mtConfirmation, mbYesNoCancel, {}, {}, mrYes);
    EXPECT_EQ(focused, dlg->btNo);
    EXPECT_EQ(tabbed, mrNo);

    // No default, or a default whose button is not shown: no button has the focus and Enter
    // answers nothing.
    for (int def : {0, int(mrCancel)}) {
        // mbYesNo has no Cancel button, so a default of mrCancel acts like no default. Return must
        // leave the dialog open, and the Yes click that follows is what closes it and keeps the
        // test from blocking.
        bool stillOpen = false;
        whenShown(dlg, [&] {
            focused = QApplication::focusWidget();
            typeKey(dlg, Qt::Key_Return);
            stillOpen = dlg->isVisible();
            QTest::mouseClick(dlg->btYes, Qt::LeftButton);
        });
        EXPECT_EQ(ShowMessageDlg(QStringLiteral("Delete?"), mtConfirmation, mbYesNo, {}, {}, def),
                  mrYes);
        EXPECT_TRUE(stillOpen);
        EXPECT_FALSE(qobject_cast<QPushButton*>(focused)) << def;
        // DefaultButton reports nothing in both cases.
        EXPECT_EQ(dlg->DefaultButton(), nullptr);
    }
}

TEST(MessageDlg, AYesNoQuestionCannotBeDismissed)
{
    TfMessageDlg* dlg = MessageDlg();
    bool openAfterEscape = false, openAfterClose = false;
    whenShown(dlg, [&] {
        // Escape, close() and the cancel action are each ignored for a Yes/No set. Only the No
        // click at the end closes the dialog.
        typeKey(dlg, Qt::Key_Escape);
        openAfterEscape = dlg->isVisible();
        dlg->close();
        openAfterClose = dlg->isVisible();
        dlg->acCancel->trigger();
        QTest::mouseClick(dlg->btNo, Qt::LeftButton);
    });
    EXPECT_EQ(ShowMessageDlg(QStringLiteral("Really?"), mtConfirmation, mbYesNo), mrNo);
    EXPECT_TRUE(openAfterEscape);
    EXPECT_TRUE(openAfterClose);

    // A message with just OK, and any set with Cancel, closes as Cancel.
    const std::pair<int, bool> dismissals[] = {
        {mbOK, true}, {mbOK, false}, {mbOKCancel, true}, {mbYesNoCancel, false}};
    // Each row gives a button set and whether to dismiss it with Escape (true) or close() (false).
    // All four expect mrCancel, even where no Cancel button is shown.
    for (const auto& [buttons, withEscape] : dismissals) {
        whenShown(dlg, [&, withEscape = withEscape] {
            if (withEscape)
                typeKey(dlg, Qt::Key_Escape);
            else
                dlg->close();
        });
        EXPECT_EQ(ShowMessageDlg(QStringLiteral("Note"), mtInformation, buttons), mrCancel)
            << buttons << withEscape;
    }
}

TEST(MessageDlg, CtrlCCopiesCaptionAndMessageAsGiven)
{
    TfMessageDlg* dlg = MessageDlg();
    QApplication::clipboard()->clear();
    // The message holds a percent sign, printf and Qt placeholders, and markup, to show that the
    // copy is the raw text with no formatting applied.
    const QString message = QStringLiteral("Disk 100% full, %s %1 <b>now</b>");
    whenShown(dlg, [&] {
        typeKey(dlg, Qt::Key_C, Qt::ControlModifier);
        QTest::mouseClick(dlg->btOk, Qt::LeftButton);
    });
    ShowMessageDlg(message, mtError, mbOK, {}, {}, mrOk);
    // The copy is the caption in brackets, a CRLF, then the message exactly as passed, tags
    // included.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("[Error]\r\n") + message);
    // The label itself shows the text with the tags stripped.
    EXPECT_EQ(dlg->lbMessage->shownText(), QStringLiteral("Disk 100% full, %s %1 now"));
    EXPECT_EQ(dlg->lbMessage->toolTip(), QStringLiteral("Press \"Ctrl+C\" to copy the message"));
}

TEST(MessageDlg, LinksAndHelpOpenTheirTargets)
{
    TfMessageDlg* dlg = MessageDlg();
    ShellOpenRecorder shell;
    whenShown(dlg, [&] {
        THtmlLabel* label = dlg->lbMessage;
        // Points one character into the first link, so the click lands on the link text and not on
        // its edge.
        const QPoint onLink =
            label->characterRect(label->Links().at(0).StartPos + 1).center().toPoint();
        QTest::mouseClick(label, Qt::LeftButton, {}, onLink);
        typeKey(dlg, Qt::Key_F1); // opens help, keeps the dialog
        QTest::mouseClick(dlg->btOk, Qt::LeftButton);
    });
    const int result =
        ShowMessageDlg(QStringLiteral("See <a href=\"https://example.org/page\">the page</a>."),
                       mtInformation, mbOK, {}, QStringLiteral("https://example.org/help"), mrOk);
    EXPECT_EQ(result, mrOk);
    // The link target comes first, then the help reference from F1, in the order the actions ran.
    EXPECT_EQ(shell.opened, (QStringList{QStringLiteral("https://example.org/page"),
                                         QStringLiteral("https://example.org/help")}));
    // Character 4 is the first letter of the link text after "See ", and it must be drawn in the
    // fixed link colour.
    EXPECT_EQ(dlg->lbMessage->formatAt(4).foreground().color().rgba(), 0xFF14A9F5u);
}

TEST(MessageDlg, TheCheckBoxStartsUncheckedAndKeepsTheUsersChoice)
{
    TfMessageDlg* dlg = MessageDlg();
    bool shownBox = false;
    whenShown(dlg, [&] {
        // Passing check text shows the box. It starts unchecked, so one click checks it.
        shownBox = dlg->cbCustom->isVisible();
        QTest::mouseClick(dlg->cbCustom, Qt::LeftButton);
        QTest::mouseClick(dlg->btYes, Qt::LeftButton);
    });
    EXPECT_EQ(ShowMessageDlg(QStringLiteral("Close all?"), mtConfirmation, mbYesNo,
                             QStringLiteral("Do not ask again")),
              mrYes);
    EXPECT_TRUE(shownBox);
    EXPECT_EQ(dlg->cbCustom->text(), QStringLiteral("Do not ask again"));
    // MessageDlgChecked reports the box state of the dialog that just closed.
    EXPECT_TRUE(MessageDlgChecked());

    // Without check text the box is hidden, and the checked state reads false, not the true left
    // by the previous dialog.
    whenShown(dlg, [&] {
        shownBox = dlg->cbCustom->isVisible();
        QTest::mouseClick(dlg->btOk, Qt::LeftButton);
    });
    ShowMessageDlg(QStringLiteral("Done"), mtInformation, mbOK);
    EXPECT_FALSE(shownBox);
    EXPECT_FALSE(MessageDlgChecked());
}

TEST(MessageDlg, AResponderAnswersWithoutShowingTheDialog)
{
    QList<TMessageDlgRequest> asked;
    {
        // The reply gives mrNo and a checked box for every request.
        TfMessageDlg::ScopedResponder responder([&](const TMessageDlgRequest& r) {
            asked << r;
            return TMessageDlgReply{mrNo, true};
        });
        EXPECT_EQ(ShowMessageDlg(QStringLiteral("Drop it?"), mtWarning, mbYesNoCancel,
                                 QStringLiteral("Remember"), QStringLiteral("h"), mrYes),
                  mrNo);
        EXPECT_TRUE(MessageDlgChecked());
        EXPECT_FALSE(MessageDlg()->isVisible());
        // The dialog is still prepared from the request, so its caption follows the kind, even
        // though it is never shown.
        EXPECT_EQ(MessageDlg()->windowTitle(), QStringLiteral("Warning"));
        // Without a check box there is nothing to check.
        ShowMessageDlg(QStringLiteral("Fine"), mtInformation, mbOK);
        // The reply's checked flag is ignored when the request has no check text.
        EXPECT_FALSE(MessageDlgChecked());
    }
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].Message, QStringLiteral("Drop it?"));
    EXPECT_EQ(asked[0].Kind, mtWarning);
    EXPECT_EQ(asked[0].Buttons, mbYesNoCancel);
    EXPECT_EQ(asked[0].CheckText, QStringLiteral("Remember"));
    EXPECT_EQ(asked[0].HelpRef, QStringLiteral("h"));
    EXPECT_EQ(asked[0].Default, mrYes);
    EXPECT_FALSE(TfMessageDlg::Responder()) << "the scope restores the previous responder";
}

TEST(MessageDlg, AMessageArrivingWhileOneIsOpenGetsItsOwnDialog)
{
    TfMessageDlg* dlg = MessageDlg();
    int inner = -1;
    QString innerMessage, outerMessageAfter;
    whenShown(dlg, [&] {
        // Registered before the nested call, it waits for a modal dialog other than dlg. This is
        // how the second dialog is told apart from the first one, which is still open.
        whenModal([dlg](QDialog* d) { return d != dlg; },
                  [&](QDialog* d) {
                      auto* second = qobject_cast<TfMessageDlg*>(d);
                      ASSERT_TRUE(second);
                      innerMessage = second->Message();
                      QTest::mouseClick(second->cbCustom, Qt::LeftButton);
                      QTest::mouseClick(second->btOk, Qt::LeftButton);
                  });
        // Called while dlg is open, this must open a separate TfMessageDlg instead of reusing dlg.
        // It blocks until the whenModal callback presses OK.
        inner = ShowMessageDlg(QStringLiteral("Connection lost"), mtError, mbOK,
                               QStringLiteral("Keep quiet"));
        // The outer dialog still shows its own message after the inner one has closed.
        outerMessageAfter = dlg->Message();
        QTest::mouseClick(dlg->btYes, Qt::LeftButton);
    });
    EXPECT_EQ(ShowMessageDlg(QStringLiteral("Run it?"), mtConfirmation, mbYesNo), mrYes);
    EXPECT_EQ(inner, mrOk);
    EXPECT_EQ(innerMessage, QStringLiteral("Connection lost"));
    EXPECT_EQ(outerMessageAfter, QStringLiteral("Run it?"));
    EXPECT_FALSE(MessageDlgChecked()) << "the state of the last dialog that closed";
}

TEST(MessageDlg, OpensCentredOnTheMainWindow)
{
    QMainWindow main;
    main.setGeometry(40, 30, 900, 700);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    TfMessageDlg* dlg = MessageDlg();
    QPoint centre;
    whenShown(dlg, [&] {
        centre = dlg->geometry().center();
        QTest::mouseClick(dlg->btOk, Qt::LeftButton);
    });
    // The main window is the only other window shown, so the dialog centres on it. The check below
    // allows 12 pixels of Manhattan distance.
    ShowMessageDlg(QStringLiteral("Hello"), mtInformation, mbOK);
    // Within the window frame's few pixels, unknown before the dialog is first shown.
    EXPECT_LE((centre - main.frameGeometry().center()).manhattanLength(), 12);
}

// A message asked from a tool window of the program (the script mapper) belongs to that window:
// it is centred on it and is its transient, so closing it returns there instead of bringing the
// main window over the tool window.
TEST(MessageDlg, BelongsToTheWindowTheUserIsIn)
{
    QMainWindow main;
    main.setGeometry(0, 0, 780, 580);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QWidget tool(&main, Qt::Window);
    tool.setGeometry(260, 160, 500, 400);
    tool.show();
    // Makes the tool window the active one; the dialog should attach to it and not to the main
    // window.
    QApplication::setActiveWindow(&tool);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tool));
    TfMessageDlg* dlg = MessageDlg();
    QWindow* parent = nullptr;
    QPoint centre;
    whenShown(dlg, [&] {
        // Read while the dialog is open, because the transient parent belongs to the shown native
        // window.
        parent = dlg->windowHandle()->transientParent();
        centre = dlg->geometry().center();
        QTest::mouseClick(dlg->btOk, Qt::LeftButton);
    });
    ShowMessageDlg(QStringLiteral("Nothing to generate"), mtInformation, mbOK);
    EXPECT_EQ(parent, tool.windowHandle());
    EXPECT_LE((centre - tool.frameGeometry().center()).manhattanLength(), 12);
}

TEST(MessageDlg, FollowsTheThemeAndGrowsWithTheMessage)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // The theme is application-wide state, so it is saved here and restored after the loop.
    const bool wasDark = Theme::isDark();
    TfMessageDlg* dlg = MessageDlg();
    for (bool dark : {true, false}) {
        Theme::apply(*app, dark);
        // Four kind and button combinations. The confirmation adds a check box and the warning a
        // help reference, so each optional part appears in at least one shot.
        const std::pair<int, int> looks[] = {{mtInformation, mbOK},
                                             {mtConfirmation, mbYesNoCancel},
                                             {mtWarning, mbOKCancel},
                                             {mtError, mbOK}};
        for (const auto& [kind, buttons] : looks) {
            QImage shot;
            whenShown(dlg, [&] {
                shot = dlg->grab().toImage();
                // done ends the modal loop with mrOk, whatever buttons are shown.
                dlg->done(mrOk);
            });
            ShowMessageDlg(QStringLiteral("Could not open <b>Orders</b>: the file is locked by "
                                          "another program. See <a href=\"https://example.org\">"
                                          "the help page</a> for what to do."),
                           kind, buttons,
                           kind == mtConfirmation ? QStringLiteral("Do not ask again") : QString(),
                           kind == mtWarning ? QStringLiteral("https://example.org/help")
                                             : QString(),
                           buttons == mbYesNoCancel ? int(mrYes) : int(mrOk));
            // This message fits the base size of 450 by 187 logical pixels, scaled to device
            // pixels.
            ASSERT_EQ(shot.size(), QSize(450, 187) * shot.devicePixelRatio());
            keepShot(shot,
                     QStringLiteral("messagedlg-%1-%2").arg(dark ? "dark" : "light").arg(kind));
            const Theme::Colors c = Theme::colors(dark);
            // The top-left pixel lies on the message panel, which uses the theme's tree
            // background. A pixel near the bottom lies on the button row, which uses the window
            // colour.
            EXPECT_EQ(shot.pixel(4, 4), c.treeBG.rgba()) << "message panel";
            EXPECT_EQ(shot.pixel(4, shot.height() - 4),
                      app->palette().color(QPalette::Window).rgba())
                << "button row";
        }
    }
    Theme::apply(*app, wasDark);

    // A long message makes the dialog taller; an endless one scrolls inside a bounded dialog.
    QString longText;
    // Twelve newline-ended lines: tall enough to make the dialog grow, but not enough to need
    // scrolling.
    for (int i = 0; i < 12; ++i)
        longText += QStringLiteral("Line %1 of a long server error text\n").arg(i);
    QSize longSize, hugeSize;
    bool longScrolls = true, hugeScrolls = false;
    // The message sits in a scroll area. Whether its vertical scroll bar is visible tells whether
    // the dialog stopped growing.
    auto* scroll = dlg->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    whenShown(dlg, [&] {
        longSize = dlg->size();
        longScrolls = scroll->verticalScrollBar()->isVisible();
        dlg->done(mrOk);
    });
    ShowMessageDlg(longText, mtError, mbOK);
    whenShown(dlg, [&] {
        hugeSize = dlg->size();
        hugeScrolls = scroll->verticalScrollBar()->isVisible();
        keepShot(dlg->grab().toImage(), QStringLiteral("messagedlg-long"));
        dlg->done(mrOk);
    });
    // Forty copies make 480 lines, more than the screen can hold, so the dialog is capped and the
    // message scrolls.
    ShowMessageDlg(longText.repeated(40), mtError, mbOK);
    // The width stays fixed, and only the height follows the message.
    EXPECT_EQ(longSize.width(), 450);
    EXPECT_GT(longSize.height(), 187);
    // The dialog gets at least one font line of height per message line.
    EXPECT_GE(longSize.height(), 12 * dlg->fontMetrics().height());
    EXPECT_FALSE(longScrolls);
    EXPECT_TRUE(hugeScrolls);
    EXPECT_GT(hugeSize.height(), longSize.height());
    // The capped height still fits in the screen's available area.
    EXPECT_LE(hugeSize.height(), dlg->screen()->availableGeometry().height());
}

} // namespace
