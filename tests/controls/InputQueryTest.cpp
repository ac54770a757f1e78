/*
 * Drives the single-line input dialog through ShowInputQuery, acting inside it with whenShown
 * callbacks that run while it is open, then checking the returned flag and text. The shared
 * TfrmQoInputQuery from InputQuery() keeps its edit box text between calls, so each show starts
 * from the box's last text and not from the value passed in. Later blocks in a test rely on what
 * earlier ones left. A forbidden character is removed from typed, pasted, kept and
 * responder-supplied text alike, and the box's tooltip names it. A scoped responder answers
 * without showing the dialog.
 */
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "DialogDriver.h"
#include "controls/Theme.h"
#include "controls/TfrmQoInputQuery.h"

namespace {

TEST(InputQuery, AForbiddenCharacterCanBeNeitherTypedNorPasted)
{
    TfrmQoInputQuery* dlg = InputQuery();
    // Clearing first keeps text left by other tests out, since the dialog opens with whatever the
    // box last held.
    dlg->edValue->clear();
    QString typed, pasted, caption, prompt, hint;
    whenShown(dlg, [&] {
        caption = dlg->windowTitle();
        prompt = dlg->lbPrompt->text();
        hint = dlg->edValue->toolTip();
        // The '>' keystroke is dropped, so "a>b" ends as "ab" with the caret after b.
        QTest::keyClicks(dlg->edValue, QStringLiteral("a>b"));
        typed = dlg->edValue->text();
        QApplication::clipboard()->setText(QStringLiteral(">x>y>"));
        // The caret goes between a and b. Pasting ">x>y>" inserts only "xy", giving "axyb" with
        // the caret at 3, so the "!" typed below lands as "axy!b".
        dlg->edValue->setCursorPosition(1);
        typeKey(dlg, Qt::Key_V, Qt::ControlModifier);
        pasted = dlg->edValue->text();
        QTest::keyClicks(dlg->edValue, QStringLiteral("!"));
        // Return accepts. The callback must end the dialog, or ShowInputQuery would not return.
        typeKey(dlg, Qt::Key_Return);
    });
    // On return this is overwritten with the box's content. The dialog shows the box's own last
    // text, not this one, as the cancel test shows by getting "draft" back into an empty value.
    QString value = QStringLiteral("ignored");
    EXPECT_TRUE(ShowInputQuery(QStringLiteral("Add Database"), QStringLiteral("Database Name:"),
                               value, u'>'));
    EXPECT_EQ(caption, QStringLiteral("Add Database"));
    EXPECT_EQ(prompt, QStringLiteral("Database Name:"));
    EXPECT_EQ(hint, QStringLiteral("Character \">\" is not allowed"));
    EXPECT_EQ(typed, QStringLiteral("ab"));
    EXPECT_EQ(pasted, QStringLiteral("axyb"));
    EXPECT_EQ(value, QStringLiteral("axy!b")) << "the caret stays after the pasted text";
    // The dialog's FValue mirrors the text handed back.
    EXPECT_EQ(dlg->FValue, value);

    // Without a forbidden character: no hint, ">" is accepted; the box keeps the last text.
    QString shownAtStart;
    // There is no fourth argument below, so no character is forbidden: the tooltip is empty and
    // '>' is typed as is.
    whenShown(dlg, [&] {
        shownAtStart = dlg->edValue->text();
        hint = dlg->edValue->toolTip();
        // Moves the caret to the end without selecting, so typing appends to the kept text instead
        // of replacing it.
        dlg->edValue->end(false);
        QTest::keyClicks(dlg->edValue, QStringLiteral(">1"));
        QTest::mouseClick(dlg->btOk, Qt::LeftButton);
    });
    EXPECT_TRUE(ShowInputQuery(QStringLiteral("Rename"), QStringLiteral("Name:"), value));
    EXPECT_EQ(shownAtStart, QStringLiteral("axy!b"));
    EXPECT_TRUE(hint.isEmpty());
    EXPECT_EQ(value, QStringLiteral("axy!b>1"));

    // Text kept from before loses the character as soon as it is forbidden again.
    whenShown(dlg, [&] {
        shownAtStart = dlg->edValue->text();
        // Escape cancels. Only the text shown at start matters here.
        typeKey(dlg, Qt::Key_Escape);
    });
    EXPECT_FALSE(ShowInputQuery(QStringLiteral("Add"), QStringLiteral("Name:"), value, u'>'));
    // Trace: the kept "axy!b>1" loses its '>' as soon as '>' is forbidden again, leaving "axy!b1".
    EXPECT_EQ(shownAtStart, QStringLiteral("axy!b1"));
}

TEST(InputQuery, CancelReturnsFalseAndStillHandsBackTheText)
{
    TfrmQoInputQuery* dlg = InputQuery();
    dlg->edValue->setText(QStringLiteral("draft"));
    // Both ways of cancelling, Escape and the Cancel button, are checked against the same kept
    // text.
    for (bool withEscape : {true, false}) {
        whenShown(dlg, [&] {
            if (withEscape)
                typeKey(dlg, Qt::Key_Escape);
            else
                QTest::mouseClick(dlg->btCancel, Qt::LeftButton);
        });
        QString value;
        EXPECT_FALSE(ShowInputQuery(QStringLiteral("Add"), QStringLiteral("Name:"), value));
        // Cancel still fills value with the box's text. That text stays "draft" because nothing
        // was typed.
        EXPECT_EQ(value, QStringLiteral("draft"));
    }
}

TEST(InputQuery, AResponderAnswersWithoutShowingTheDialog)
{
    TfrmQoInputQuery* dlg = InputQuery();
    dlg->edValue->setText(QStringLiteral("old"));
    QList<TInputQueryRequest> asked;
    QString value;
    {
        // The responder stands in for the user: a string means OK with that text, and nullopt
        // means cancel. It lives in an inner scope so that its removal can be checked below.
        TfrmQoInputQuery::ScopedResponder responder(
            [&](const TInputQueryRequest& r) -> std::optional<QString> {
                asked << r;
                if (asked.size() == 1)
                    return QStringLiteral("new>db");
                return std::nullopt;
            });
        EXPECT_TRUE(ShowInputQuery(QStringLiteral("Add Database"), QStringLiteral("Database Name:"),
                                   value, u'>'));
        // The answer "new>db" loses the forbidden '>', giving "newdb".
        EXPECT_EQ(value, QStringLiteral("newdb"));
        EXPECT_FALSE(ShowInputQuery(QStringLiteral("Add Database"),
                                    QStringLiteral("Database Name:"), value, u'>'));
        // A declined answer returns false and leaves value at the text last accepted.
        EXPECT_EQ(value, QStringLiteral("newdb"));
        EXPECT_FALSE(dlg->isVisible());
    }
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].Caption, QStringLiteral("Add Database"));
    EXPECT_EQ(asked[0].Prompt, QStringLiteral("Database Name:"));
    EXPECT_EQ(asked[0].Text, QStringLiteral("old"));
    EXPECT_EQ(asked[0].ForbiddenChar, QChar(u'>'));
    // The second request starts from "newdb", so an answered text is kept in the box just as a
    // typed one is.
    EXPECT_EQ(asked[1].Text, QStringLiteral("newdb"));
    // Leaving the scope removes the responder.
    EXPECT_FALSE(TfrmQoInputQuery::Responder());
}

TEST(InputQuery, LooksRightInBothThemes)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // The theme is application-wide state, so it is saved here and restored at the end.
    const bool wasDark = Theme::isDark();
    TfrmQoInputQuery* dlg = InputQuery();
    dlg->edValue->setText(QStringLiteral("Sales_2024"));
    for (bool dark : {true, false}) {
        Theme::apply(*app, dark);
        QImage shot;
        whenShown(dlg, [&] {
            shot = dlg->grab().toImage();
            typeKey(dlg, Qt::Key_Escape);
        });
        QString value;
        ShowInputQuery(QStringLiteral("Add Database"), QStringLiteral("Database Name:"), value,
                       u'>');
        // The dialog is a fixed 400 by 100 logical pixels. The grab is in device pixels, hence the
        // scaling by the ratio.
        EXPECT_EQ(shot.size(), QSize(400, 100) * shot.devicePixelRatio());
        keepShot(shot, QStringLiteral("inputquery-%1").arg(dark ? "dark" : "light"));
        // A corner pixel must carry the window colour of the palette of the theme just applied.
        EXPECT_EQ(shot.pixel(2, 2), app->palette().color(QPalette::Window).rgba());
    }
    Theme::apply(*app, wasDark);
}

} // namespace
