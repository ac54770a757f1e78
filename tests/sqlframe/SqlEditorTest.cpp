// The SQL tab's editor commands, find panel and change marks on the offscreen platform.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

#include <gtest/gtest.h>

#include "SqlTabFixture.h"
#include "controls/TQoMemo.h"
#include "controls/TfrmQoInputQuery.h"
#include "controls/TQoGrid.h"
#include "grid/TPaintBox.h"
#include "grid/TfraGridFrame.h"
#include "sqlframe/TFindPanel.h"
#include "sqlframe/TfraSQLFrame.h"
#include "TfraSQLFrameProbe.h"

namespace {

class SqlEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        f = std::make_unique<TfraSQLFrame>(nullptr, nullptr); // an editor on its own: default settings
        f->resize(900, 600);
        f->show();
        QApplication::setActiveWindow(f.get());
        parts(f).MemoCode->setFocus();
    }
    // Text as a freshly opened tab holds it: no changed lines, nothing to undo.
    void load(const QString& text)
    {
        TQoMemo* m = parts(f).MemoCode;
        m->SetLoading(true);
        m->setPlainText(text);
        m->SetLoading(false);
        m->document()->clearUndoRedoStacks();
        m->SetChandegLines({});
        f->UpdateMemoStatus();
    }
    void select(int from, int to)
    {
        QTextCursor c = parts(f).MemoCode->textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        parts(f).MemoCode->setTextCursor(c);
        f->UpdateMemoStatus();
    }
    void caretAt(int line, int column = 0)
    {
        QTextCursor c(parts(f).MemoCode->document()->findBlockByNumber(line));
        c.setPosition(c.position() + column);
        parts(f).MemoCode->setTextCursor(c);
        f->UpdateMemoStatus();
    }
    QString text() const { return parts(f).MemoCode->toPlainText(); }
    QString selected() const { return parts(f).MemoCode->textCursor().selectedText(); }
    void trigger(QAction* a)
    {
        f->UpdateActions();
        ASSERT_TRUE(a->isEnabled()) << a->objectName().toStdString();
        a->trigger();
    }

    SqlTabEnv env;
    std::unique_ptr<TfraSQLFrame> f;
};

TEST_F(SqlEditor, ContextMenuInOrderWithShortcuts)
{
    QStringList items;
    for (QAction* a : parts(f).pmMemo->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items, QStringList({"Undo", "-", "Cut", "Copy", "Paste", "Select All", "-", "Toggle Comment",
                                  "Format SQL Text", "UPPERCASE", "lowercase", "Quote", "DeQuote", "-",
                                  "Go To Next Change", "Go To Previous Change", "Go To Line...", "-",
                                  "Word Wrap"}));
    EXPECT_EQ(parts(f).acMemoToggleComment->shortcut(), QKeySequence("Ctrl+/"));
    EXPECT_EQ(parts(f).acSQL2Code->shortcut(), QKeySequence("Ctrl+Alt+Q"));
    EXPECT_EQ(parts(f).acMemoNextChange->shortcut(), QKeySequence("Alt+Down"));
    EXPECT_EQ(parts(f).acGoToPrevFoundMemoCode->shortcut(), QKeySequence("Shift+F3"));
}

TEST_F(SqlEditor, EnableRulesFollowSelectionAndChanges)
{
    load("select 1\nfrom t");
    f->UpdateActions();
    EXPECT_FALSE(parts(f).acMemoCopy->isEnabled());
    EXPECT_FALSE(parts(f).acMemoQuote->isEnabled());
    EXPECT_FALSE(parts(f).acMemoNextChange->isEnabled());
    EXPECT_FALSE(parts(f).acMemoUndo->isEnabled());
    EXPECT_TRUE(parts(f).acFormatSQLText->isEnabled());
    select(0, 6);
    f->UpdateActions();
    EXPECT_TRUE(parts(f).acMemoCopy->isEnabled());
    EXPECT_TRUE(parts(f).acMemoToUpper->isEnabled());
    parts(f).MemoCode->setReadOnly(true);
    f->UpdateActions();
    EXPECT_FALSE(parts(f).acMemoCut->isEnabled());
    parts(f).MemoCode->setReadOnly(false);
    load("");
    f->UpdateActions();
    EXPECT_FALSE(parts(f).acFormatSQLText->isEnabled());
}

// Typing marks lines, inserted lines shift the marks below, undo of a paste puts them back.
TEST_F(SqlEditor, ChangedLinesFollowEditsAndUndo)
{
    load("a\nb\nc\nd");
    caretAt(3, 1);
    QTest::keyClicks(parts(f).MemoCode, "x");
    EXPECT_EQ(parts(f).MemoCode->ChandegLines(), QList<int>({3}));
    caretAt(1, 1);
    QTest::keyClick(parts(f).MemoCode, Qt::Key_Return);
    EXPECT_EQ(parts(f).MemoCode->ChandegLines(), QList<int>({4, 1, 2}));
    QApplication::clipboard()->setText("p\nq\n");
    caretAt(0, 0);
    const QList<int> before = parts(f).MemoCode->ChandegLines();
    trigger(parts(f).acMemoPaste);
    EXPECT_EQ(text(), "p\nq\na\nb\n\nc\ndx");
    EXPECT_NE(parts(f).MemoCode->ChandegLines(), before);
    trigger(parts(f).acMemoUndo);
    EXPECT_EQ(text(), "a\nb\n\nc\ndx");
    EXPECT_EQ(parts(f).MemoCode->ChandegLines(), before);

    // Next change walks the list in its stored order, not by distance.
    caretAt(0);
    trigger(parts(f).acMemoNextChange);
    EXPECT_EQ(parts(f).MemoCode->textCursor().blockNumber(), 4);
    trigger(parts(f).acMemoPrevChange);
    EXPECT_EQ(parts(f).MemoCode->textCursor().blockNumber(), 2);
}

// Each command replaces its text as one undo step.
TEST_F(SqlEditor, TextCommandsAreOneUndoStepEach)
{
    const struct {
        const char* name;
        const char* action; // the action's object name
        const char* text;
        int from, to;
        const char* result;
        bool selectedAfter;
    } cases[] = {
        {"comment", "acMemoToggleComment", "a\n-- b\nc", 0, 8, "-- a\n-- b\n-- c", true},
        {"comment line", "acMemoToggleComment", "a\n-- b\nc", 4, 4, "a\nb\nc", false},
        {"upper", "acMemoToUpper", "select straße", 7, 13, "select STRASSE", false},
        {"quote", "acMemoQuote", "it's", 0, 4, "'it''s'", false},
        {"dequote", "acMemoDeQuote", "x 'a''b' y", 2, 8, "x a'b y", false},
        {"code", "acSQL2Code", "select 1\nfrom t", 0, 15, "'select 1 '#13#10 +\n'from t '#13#10 +\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load(QString::fromUtf8(c.text));
        select(c.from, c.to);
        trigger(f->findChild<QAction*>(c.action));
        EXPECT_EQ(text(), QString::fromUtf8(c.result));
        EXPECT_EQ(parts(f).MemoCode->textCursor().hasSelection(), c.selectedAfter);
        parts(f).MemoCode->Undo();
        EXPECT_EQ(text(), QString::fromUtf8(c.text));
    }
}

TEST_F(SqlEditor, StatusLine)
{
    load("ab\ncd\nef");
    caretAt(1, 1);
    EXPECT_EQ(parts(f).lbMemoCurrPos->text(), "Ln: 2    Col: 2    Pos: 6");
    EXPECT_EQ(parts(f).lbMemoTotal->text(), "Length: 12    Lines: 3");
    select(0, 6); // two whole lines with their line breaks
    EXPECT_EQ(parts(f).lbMemoCurrPos->text(), "Ln: 3    Col: 1    Pos: 9    Sel: 8 | 2");
}

TEST_F(SqlEditor, FormatsTheSelectionWithItsIndent)
{
    load("begin\n\t\tselect a, b from t where x = 1\nend");
    select(6, 39);
    trigger(parts(f).acFormatSQLText);
    EXPECT_EQ(text(), "begin\n\t\tselect\n\t\ta, b\n\t\tfrom t\n\t\twhere\n\t\tx = 1\nend");
    EXPECT_FALSE(parts(f).MemoCode->textCursor().hasSelection());
    parts(f).MemoCode->Undo();
    EXPECT_EQ(text(), "begin\n\t\tselect a, b from t where x = 1\nend");
}

TEST_F(SqlEditor, FindNextAndPreviousWrapAround)
{
    load("id one\nid two\nid three");
    TFindPanel* p = parts(f).pnMemoCodeFind;
    p->ceFind->setEditText("id");
    EXPECT_EQ(p->laFRStatusBar->text(), "Items found: 3");
    caretAt(1, 1);
    ASSERT_TRUE(f->FindNext());
    EXPECT_EQ(p->laFRStatusBar->text(), "Item: 3 of 3");
    EXPECT_TRUE(f->FindNext()); // wraps
    EXPECT_EQ(p->laFRStatusBar->text(), "Item: 1 of 3");
    EXPECT_TRUE(f->FindPrev()); // wraps back to the end
    EXPECT_EQ(p->laFRStatusBar->text(), "Item: 3 of 3");
    EXPECT_TRUE(f->FindPrev());
    EXPECT_EQ(p->laFRStatusBar->text(), "Item: 2 of 3");
    EXPECT_TRUE(f->FindNext());
    EXPECT_EQ(p->laFRStatusBar->text(), "Item: 3 of 3");
    p->sbFRSWrapAround->setChecked(false);
    caretAt(2, 5);
    EXPECT_FALSE(f->FindNext());
    EXPECT_EQ(p->ceFind->count(), 1); // the history holds the search text once

    // Whole word is ignored in regular-expression mode; an invalid pattern finds nothing.
    p->sbFRSWholeWord->setChecked(true);
    p->sbFRSRegEx->setChecked(true);
    p->ceFind->setEditText("^i");
    EXPECT_EQ(p->laFRStatusBar->text(), "Items found: 3");
    p->ceFind->setEditText("(id");
    EXPECT_EQ(p->laFRStatusBar->text(), "Items found: 0");
    EXPECT_TRUE(parts(f).MemoCode->MatchColl().isEmpty());
}

// Ctrl+G in the editor asks for a line and column and puts the caret there; a place outside
// the text goes to its nearest end, a wrong answer changes nothing. Ctrl+G in a result grid
// below stays the grid's.
TEST_F(SqlEditor, CtrlGGoesToTheTypedLineAndColumn)
{
    load("select 1\nfrom t\nwhere a = 1\n");
    caretAt(0, 3);
    QList<TInputQueryRequest> asked;
    QString reply;
    TfrmQoInputQuery::ScopedResponder responder([&](const TInputQueryRequest& r) {
        asked << r;
        return std::optional<QString>(reply);
    });
    const auto caret = [&] {
        const QTextCursor c = parts(f).MemoCode->textCursor();
        return QPoint(c.positionInBlock() + 1, c.blockNumber() + 1);
    };
    const struct {
        const char* typed;
        QPoint caret; // column, line
    } cases[] = {{"3:7", {7, 3}}, {"2", {1, 2}}, {"9:99", {1, 4}}, {"1,50", {9, 1}}, {"x", {9, 1}}};
    for (const auto& c : cases) {
        reply = QString::fromLatin1(c.typed);
        QTest::keyClick(parts(f).MemoCode, Qt::Key_G, Qt::ControlModifier);
        EXPECT_EQ(caret(), c.caret) << c.typed;
    }
    ASSERT_EQ(asked.size(), 5);
    EXPECT_EQ(asked[0].Caption, "Go To Line");
    EXPECT_EQ(asked[0].Prompt, "Line[:Column] (1 - 4):");
    EXPECT_EQ(asked[0].Text, "1") << "the caret's line is offered";
    EXPECT_EQ(asked[1].Text, "3");
    EXPECT_EQ(parts(f).lbSBMemoSimpleText->text(), "Incorrect line number");
    EXPECT_TRUE(parts(f).MemoCode->hasFocus());
}

// Enter and Shift+Enter typed into the search box find next and previous, Enter in the replace
// box replaces: the keys go where the user's typing goes, the focused box.
TEST_F(SqlEditor, EnterInTheFindAndReplaceBoxes)
{
    load("id one\nid two\nid three");
    QTest::mouseClick(parts(f).MemoCode->viewport(), Qt::LeftButton);
    caretAt(0);
    TFindPanel* p = parts(f).pnMemoCodeFind;
    QTest::keyClick(parts(f).MemoCode, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(p->isVisible());
    QWidget* box = QApplication::focusWidget();
    ASSERT_TRUE(box == p->ceFind || box == p->ceFind->lineEdit());
    QTest::keyClicks(box, "id");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(p->laFRStatusBar->text(), "Item: 1 of 3");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(p->laFRStatusBar->text(), "Item: 2 of 3");
    QTest::keyClick(box, Qt::Key_Enter, Qt::ShiftModifier);
    EXPECT_EQ(p->laFRStatusBar->text(), "Item: 1 of 3");
    EXPECT_EQ(parts(f).MemoCode->textCursor().selectionStart(), 0);

    p->sbFRDetails->click();
    p->ceReplace->setFocus();
    box = QApplication::focusWidget();
    ASSERT_TRUE(box == p->ceReplace || box == p->ceReplace->lineEdit());
    QTest::keyClicks(box, "no");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(text(), "no one\nid two\nid three");
}

TEST_F(SqlEditor, ReplaceNextAndReplaceAll)
{
    load("a,b,c");
    TFindPanel* p = parts(f).pnMemoCodeFind;
    f->ShowFindPanel(true);
    p->sbFRSRegEx->setChecked(true);
    p->ceFind->setEditText(",");
    p->ceReplace->setEditText("\\t");
    trigger(parts(f).acReplaceNext);
    EXPECT_EQ(text(), "a\tb,c");
    EXPECT_EQ(selected(), ","); // the next one is selected
    trigger(parts(f).acReplaceAll);
    EXPECT_EQ(text(), "a\tb\tc");
    parts(f).MemoCode->Undo();
    EXPECT_EQ(text(), "a\tb,c");

    // An invalid pattern fails before the text is touched, and the panel says why.
    p->ceFind->setEditText("b");
    p->ceFind->setEditText("(");
    EXPECT_NO_THROW(f->ReplaceAll());
    EXPECT_EQ(text(), "a\tb,c");
    EXPECT_TRUE(p->laFRStatusBar->text().startsWith("Invalid regular expression: ")) << p->laFRStatusBar->text().toStdString();
}

// Replace All is one edit: one undo step restores the text and the change marks exactly; the
// marks cover every replaced line and move with the lines added; the caret stays with its text.
TEST_F(SqlEditor, ReplaceAllIsOneUndoStepAndMarksTheReplacedLines)
{
    load("select a\nfrom t\nwhere x = 1\n-- a\nend a");
    caretAt(4, 0);
    QTest::keyClicks(parts(f).MemoCode, "x");
    ASSERT_EQ(parts(f).MemoCode->ChandegLines(), QList<int>({4}));
    caretAt(1, 3);
    const QString before = text();
    const int steps = parts(f).MemoCode->document()->availableUndoSteps();
    TFindPanel* p = parts(f).pnMemoCodeFind;
    f->ShowFindPanel(true);
    p->sbFRSRegEx->setChecked(true);
    p->ceFind->setEditText("a");
    p->ceReplace->setEditText("A\\n");
    trigger(parts(f).acReplaceAll);
    EXPECT_EQ(text(), "select A\n\nfrom t\nwhere x = 1\n-- A\n\nxend A\n");
    EXPECT_EQ(parts(f).MemoCode->ChandegLines(), QList<int>({6, 0, 1, 4, 5, 7}));
    EXPECT_EQ(parts(f).MemoCode->textCursor().blockNumber(), 2);
    EXPECT_EQ(parts(f).MemoCode->textCursor().positionInBlock(), 3);
    EXPECT_EQ(p->laFRStatusBar->text(), "Items found: 3"); // "A" found again, case ignored

    trigger(parts(f).acMemoUndo);
    EXPECT_EQ(text(), before);
    EXPECT_EQ(parts(f).MemoCode->ChandegLines(), QList<int>({4}));
    // One undo went all the way back: the document's undo stack is where it was before.
    EXPECT_EQ(parts(f).MemoCode->document()->availableUndoSteps(), steps);
}

TEST_F(SqlEditor, CtrlFOpensThePanelForTheEditorAndEscHidesIt)
{
    load("select name from t");
    EXPECT_FALSE(parts(f).pnMemoCodeFind->isVisible());
    QTest::mouseClick(parts(f).MemoCode->viewport(), Qt::LeftButton);
    EXPECT_EQ(f->LastActiveControl(), parts(f).MemoCode);
    select(7, 11);
    trigger(parts(f).acFindReplace);
    EXPECT_TRUE(parts(f).pnMemoCodeFind->isVisible());
    EXPECT_TRUE(parts(f).sbFRDialog->isChecked());
    EXPECT_EQ(parts(f).pnMemoCodeFind->ceFind->currentText(), "name");
    EXPECT_EQ(parts(f).MemoCode->MatchColl().size(), 1);
    // Right edge under the toggle's, clear of the scroll bar.
    EXPECT_LE(parts(f).pnMemoCodeFind->geometry().right(), parts(f).sbFRDialog->mapTo(f.get(), QPoint(parts(f).sbFRDialog->width(), 0)).x() - 8);
    QTest::keyClick(parts(f).pnMemoCodeFind->ceFind, Qt::Key_Escape);
    EXPECT_FALSE(parts(f).pnMemoCodeFind->isVisible());
    EXPECT_FALSE(parts(f).sbFRDialog->isChecked());
    EXPECT_TRUE(parts(f).MemoCode->MatchColl().isEmpty());

    // The details toggle shows the replace part and grows the panel.
    const int collapsed = parts(f).pnMemoCodeFind->height();
    parts(f).pnMemoCodeFind->sbFRDetails->click();
    EXPECT_GT(parts(f).pnMemoCodeFind->height(), collapsed);
}

} // namespace

namespace {

// The editor's keys do not take the result grids' own: Ctrl+F, F3 and Ctrl+C in a grid reach the
// grid frame's actions, and Ctrl+F there leaves the editor's panel closed.
TEST(SqlEditorKeys, ResultGridsKeepTheirShortcuts)
{
    SqlTabEnv env;
    auto f = OpenSqlTab(SqlTabEnv::demoPath());
    ASSERT_TRUE(RunAndWait(*f, "SELECT 1 AS a"));
    auto* grid = f->ResultsArea()->findChild<TfraGridFrame*>(QStringLiteral("fraRS1"));
    ASSERT_NE(grid, nullptr);
    f->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f->window()));
    grid->ResultGrid()->setFocus();
    QTest::mouseClick(grid->ResultGrid()->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_TRUE(grid->isAncestorOf(QApplication::focusWidget()))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    auto* acFind = grid->findChild<QAction*>(QStringLiteral("acFind"));
    ASSERT_NE(acFind, nullptr);
    QSignalSpy find(acFind, &QAction::triggered);
    acFind->setEnabled(true); // its own enable rule is not what is looked at here
    QTest::keyClick(grid->ResultGrid(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(find.count(), 1);
    EXPECT_FALSE(parts(f).pnMemoCodeFind->isVisible());
    QSignalSpy editorFind(parts(f).acFindReplace, &QAction::triggered);
    parts(f).MemoCode->setFocus();
    QTest::keyClick(parts(f).MemoCode, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(editorFind.count(), 1);
}

} // namespace

namespace {

class SqlEditorMouse : public ::testing::Test {
protected:
    SqlTabEnv env;
};

// A double-click searches for the word under the pointer; the panel is dragged by its background
// and widened to the left by its grip.
TEST_F(SqlEditorMouse, DoubleClickSearchesTheWordAndThePanelMoves)
{
    auto f = std::make_unique<TfraSQLFrame>(&env.dm(), &env.mainWindow());
    f->resize(900, 600);
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    parts(f).MemoCode->setPlainText("select name from t where name = 1");
    const QRect word = parts(f).MemoCode->cursorRect(QTextCursor(parts(f).MemoCode->document()->findBlockByNumber(0)));
    const QPoint at(word.left() + parts(f).MemoCode->fontMetrics().horizontalAdvance("select na"), word.center().y());
    QTest::mouseDClick(parts(f).MemoCode->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(parts(f).MemoCode->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(WaitUntil([&] { return parts(f).pnMemoCodeFind->isVisible(); }, 2000));
    EXPECT_EQ(parts(f).pnMemoCodeFind->ceFind->currentText(), "name");
    EXPECT_EQ(parts(f).MemoCode->MatchColl().size(), 2);

    TFindPanel* p = parts(f).pnMemoCodeFind;
    const QRect before = p->geometry();
    QTest::mousePress(p->splFRResize, Qt::LeftButton, {}, QPoint(10, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(-20, 10), p->splFRResize->mapToGlobal(QPointF(-20, 10)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(p->splFRResize, &move);
    QTest::mouseRelease(p->splFRResize, Qt::LeftButton, {}, QPoint(-20, 10));
    EXPECT_EQ(p->geometry().right(), before.right());
    EXPECT_EQ(p->width(), before.width() + 30);
}

} // namespace
