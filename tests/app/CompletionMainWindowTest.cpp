// The main window's side of code completion: Ctrl+Space, Esc between the list and the find
// panel, and the list size kept in the settings.
#include <QMouseEvent>
#include <QTest>

#include "MainWindowFixture.h"
#include "app/TMainActions.h"
#include <QAction>
#include "controls/TQoMemo.h"
#include "sqlframe/TCompletionController.h"
#include "sqlframe/TCompletionPopup.h"
#include "sqlframe/TCompletionSizeGrip.h"
#include "sqlframe/TDatabaseSelector.h"
#include "sqlframe/TFindPanel.h"
#include "sqlframe/TfraSQLFrame.h"
#include "TfraSQLFrameProbe.h"
#include "datamodule/QueryTabRequest.h"

namespace {

void sendMouse(QWidget* w, QEvent::Type type, const QPoint& pos, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

TEST_F(MainWindowFixture, CtrlSpaceEscAndTheRememberedListSize)
{
    Show();
    QApplication::setActiveWindow(w.get());
    ASSERT_OK(dm->FillTree_Conn("SQLite > ", "Demo", {true, true, true}));
    QueryTabRequest r;
    r.dbPath = "SQLite > Demo > MAIN";
    ASSERT_TRUE(w->OpenQueryTab(r));
    TfraSQLFrame* f = w->CurrentSQLFrame();
    ASSERT_NE(f, nullptr);
    TQoMemo* m = parts(f).MemoCode;
    TCompletionController* c = f->Completion();
    m->setFocus();
    QApplication::processEvents();
    w->Actions->UpdateActions(); // as the idle handler does
    m->setPlainText("SELECT * FROM orders o WHERE ");
    m->moveCursor(QTextCursor::End);

    QTest::keyClick(m, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(c->IsShown()) << "Ctrl+Space with the editor focused";
    EXPECT_EQ(c->RowNameOnly(0), "o") << "aliases first";
    EXPECT_EQ(c->Popup()->size(), QSize(w->settings().completionListWidth, w->settings().completionListHeight));

    // dragging the grip resizes the list and the settings follow
    TCompletionSizeGrip* grip = c->Popup()->grip;
    const QSize before = c->Popup()->size();
    sendMouse(grip, QEvent::MouseButtonPress, {2, 2}, Qt::LeftButton);
    sendMouse(grip, QEvent::MouseMove, {42, 32}, Qt::LeftButton);
    sendMouse(grip, QEvent::MouseButtonRelease, {42, 32}, Qt::NoButton);
    EXPECT_EQ(c->Popup()->size(), before + QSize(40, 30));
    EXPECT_EQ(w->settings().completionListWidth, before.width() + 40);
    EXPECT_EQ(w->settings().completionListHeight, before.height() + 30);

    // Esc: the list first, then the find panel
    f->ShowFindPanel(true);
    m->setFocus();
    QTest::keyClick(m, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(c->IsShown());
    QTest::keyClick(m, Qt::Key_Escape);
    EXPECT_FALSE(c->IsShown());
    EXPECT_TRUE(parts(f).pnMemoCodeFind->isVisible());
    QTest::keyClick(m, Qt::Key_Escape);
    EXPECT_FALSE(parts(f).pnMemoCodeFind->isVisible());

    // Ctrl+Space after a half-typed name offers the names it begins and replaces it
    m->setPlainText("UPDATE order_it");
    m->moveCursor(QTextCursor::End);
    QTest::keyClick(m, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(c->IsShown());
    EXPECT_EQ(c->ItemCount(), 1);
    QTest::keyClick(m, Qt::Key_Return);
    EXPECT_EQ(m->toPlainText(), "UPDATE order_items");

    // not from elsewhere
    parts(f).ceDatabase->setFocus();
    ASSERT_FALSE(m->hasFocus());
    QTest::keyClick(parts(f).ceDatabase, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(c->IsShown());
}

} // namespace
