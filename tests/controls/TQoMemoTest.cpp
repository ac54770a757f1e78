#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "MemoTestUtil.h"
#include "text/RegexSearch.h"

namespace {

QStringList lines(const TQoMemo& m)
{
    return m.toPlainText().split(QLatin1Char('\n'));
}

// ---- Tab

TEST(TQoMemoTab, IndentsInTheThreeCasesAndKeepsTheFocus)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* memo = new TQoMemo;
    auto* next = new QLineEdit;
    layout->addWidget(memo);
    layout->addWidget(next);
    window.show();
    QApplication::setActiveWindow(&window);
    memo->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy changed(memo, &TQoMemo::Changed);

    // No selection: a Tab at the caret.
    memo->setPlainText("ab\ncd\nef");
    placeCaret(*memo, 0, 1);
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_EQ(memo->toPlainText(), "a\tb\ncd\nef");
    EXPECT_EQ(memo->textCursor().position(), 2);
    EXPECT_TRUE(memo->hasFocus());
    EXPECT_EQ(changed.count(), 1);

    // A selection inside a line is replaced; the caret goes after the Tab.
    placeCaret(*memo, 1, 2, 1, 0);
    QTest::keyClick(memo, Qt::Key_Backtab, Qt::ShiftModifier); // Shift+Tab behaves as Tab
    EXPECT_EQ(memo->toPlainText(), "a\tb\n\t\nef");
    EXPECT_EQ(memo->textCursor().position(), 5);
    EXPECT_FALSE(memo->textCursor().hasSelection());

    // Two one-letter lines, each with its line break: both indented, the selection grows by 2.
    memo->setPlainText("x\ny\nz");
    placeCaret(*memo, 2, 0, 0, 0);
    ASSERT_EQ(memo->textCursor().selectedText().size(), 4);
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_EQ(memo->toPlainText(), "\tx\n\ty\nz");
    EXPECT_EQ(memo->textCursor().selectionStart(), 0);
    EXPECT_EQ(memo->textCursor().selectionEnd(), 6);
    EXPECT_EQ(memo->textCursor().position(), 6) << "the caret is at the selection's end";
    EXPECT_TRUE(memo->hasFocus());
    // One undo step restores the text.
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo->toPlainText(), "x\ny\nz");

    // The first line is indented where the selection starts.
    memo->setPlainText("abc\ndef");
    placeCaret(*memo, 1, 1, 0, 2);
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_EQ(memo->toPlainText(), "ab\tc\n\tdef");

    // Ctrl+Tab and a read-only editor leave the text alone.
    memo->setPlainText("abc");
    placeCaret(*memo, 0, 1);
    QTest::keyClick(memo, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(memo->toPlainText(), "abc");
    memo->setReadOnly(true);
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_EQ(memo->toPlainText(), "abc");
}

// ---- block selection

class TQoMemoBlock : public ::testing::Test {
protected:
    void SetUp() override
    {
        shown = std::make_unique<ShownMemo>(
            "line zero\nline one\n0123456789AB\nabc\nabcdefgh\n0123456789\nlast");
        m().SetAllowBlockSelection(true);
    }
    TQoMemo& m() { return shown->memo; }
    // Alt+drag from (l1, c1) to (l2, c2).
    void altDrag(int l1, int c1, int l2, int c2)
    {
        QWidget* vp = m().viewport();
        QTest::mousePress(vp, Qt::LeftButton, Qt::AltModifier, pointAt(m(), l1, c1));
        QTest::mouseMove(vp, pointAt(m(), (l1 + l2) / 2, 1));
        QTest::mouseMove(vp, pointAt(m(), l2, c2));
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::AltModifier, pointAt(m(), l2, c2));
    }
    std::unique_ptr<ShownMemo> shown;
};

TEST_F(TQoMemoBlock, AltDragUpwardsThenCopy)
{
    altDrag(5, 10, 2, 3);
    ASSERT_TRUE(m().BlockSelected());
    EXPECT_EQ(m().BlockSelectionStart(), (text::CaretPos{2, 3}));
    EXPECT_EQ(m().BlockSelectionEnd(), (text::CaretPos{5, 10}));
    EXPECT_FALSE(m().textCursor().hasSelection());
    QTest::keyClick(&m(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "3456789\r\n\r\ndefgh\r\n3456789");
    EXPECT_TRUE(m().BlockSelected()) << "copy keeps the block";
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&m(), Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "3456789\r\n\r\ndefgh\r\n3456789");
}

TEST_F(TQoMemoBlock, PasteShapes)
{
    const QString before = m().toPlainText();
    struct Case {
        const char* name;
        QString clip;
        QStringList rows;
    } cases[] = {
        {"one line into all four", "XY", {"012XYAB", "abcXY", "abcXY", "012XY"}},
        {"two lines into four", "P\r\nQ", {"012PAB", "abcQ", "abc", "012"}},
    };
    for (const Case& c : cases) {
        m().setPlainText(before);
        QGuiApplication::clipboard()->setText(c.clip);
        altDrag(2, 3, 5, 10);
        QTest::keyClick(&m(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(lines(m()).mid(2, 4), c.rows) << c.name;
        EXPECT_FALSE(m().BlockSelected()) << c.name;
        // The whole paste is one undo step.
        QTest::keyClick(&m(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(m().toPlainText(), before) << c.name;
    }
}

TEST_F(TQoMemoBlock, KeysWhileTheBlockIsComplete)
{
    const QString before = m().toPlainText();
    QSignalSpy changed(&m(), &TQoMemo::Changed);
    altDrag(2, 3, 4, 5);
    // Letters do nothing, the A and Z keys included.
    for (Qt::Key k : {Qt::Key_B, Qt::Key_A, Qt::Key_Z, Qt::Key_Space})
        QTest::keyClick(&m(), k);
    EXPECT_EQ(m().toPlainText(), before);
    EXPECT_TRUE(m().BlockSelected());
    // Arrows move the caret and keep the block.
    QTest::keyClick(&m(), Qt::Key_Down);
    EXPECT_TRUE(m().BlockSelected());
    // Tab indents every block line at the block's left column; the block stays.
    QTest::keyClick(&m(), Qt::Key_Tab);
    EXPECT_EQ(lines(m()).mid(2, 3), QStringList({"012\t3456789AB", "abc\t", "abc\tdefgh"}));
    EXPECT_TRUE(m().BlockSelected());
    // Backspace deletes the block's columns (clipped at line ends) and ends the block.
    QTest::keyClick(&m(), Qt::Key_Backspace);
    EXPECT_EQ(lines(m()).mid(2, 3), QStringList({"012456789AB", "abc", "abcefgh"}));
    EXPECT_FALSE(m().BlockSelected());
    EXPECT_EQ(changed.count(), 2);

    // Shift+Delete cuts.
    altDrag(0, 0, 1, 4);
    QTest::keyClick(&m(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "line\r\nline");
    EXPECT_EQ(lines(m()).mid(0, 2), QStringList({" zero", " one"}));

    // A read-only editor keeps its text; copying still works.
    m().setReadOnly(true);
    const QStringList readOnly = lines(m());
    altDrag(2, 0, 3, 2);
    for (auto [k, mod] : {std::pair{Qt::Key_Backspace, Qt::NoModifier}, {Qt::Key_Delete, Qt::NoModifier},
                          {Qt::Key_X, Qt::ControlModifier}, {Qt::Key_V, Qt::ControlModifier}})
        QTest::keyClick(&m(), k, mod);
    EXPECT_EQ(lines(m()), readOnly);
    QTest::keyClick(&m(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "01\r\nab");

    // A plain click ends the block.
    QTest::mouseClick(m().viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(m(), 0, 1));
    EXPECT_FALSE(m().BlockSelected());
}

TEST_F(TQoMemoBlock, AltDragNeedsPermission)
{
    m().SetAllowBlockSelection(false);
    altDrag(2, 3, 4, 5);
    EXPECT_FALSE(m().BlockSelected());
    EXPECT_FALSE(m().BlockSelecting());
}

// ---- brackets, lines, change notices

TEST(TQoMemo, BracketMarksFollowTheCaretAndTheMouse)
{
    ShownMemo s("f(a, g(b), c)\nx");
    TQoMemo& m = s.memo;
    placeCaret(m, 1, 0);
    QTest::keyClick(&m, Qt::Key_Up); // caret (0, 0)
    QTest::keyClick(&m, Qt::Key_Right);
    EXPECT_EQ(m.OpenToken(), (text::TTokenSelectPos{0, 1, 1}));
    EXPECT_EQ(m.CloseToken(), (text::TTokenSelectPos{0, 12, 1}));
    QTest::keyClick(&m, Qt::Key_End);
    EXPECT_EQ(m.OpenToken(), (text::TTokenSelectPos{0, 1, 1}));
    EXPECT_EQ(m.CloseToken(), (text::TTokenSelectPos{0, 12, 1}));
    QTest::keyClick(&m, Qt::Key_Left);
    EXPECT_EQ(m.OpenToken(), text::TTokenSelectPos());
    EXPECT_EQ(m.CloseToken(), text::TTokenSelectPos());
    QTest::mouseClick(m.viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(m, 0, 6));
    EXPECT_EQ(m.OpenToken(), (text::TTokenSelectPos{0, 6, 1}));
    EXPECT_EQ(m.CloseToken(), (text::TTokenSelectPos{0, 8, 1}));
}

TEST(TQoMemo, ChangeNoticesCurrentLineAndLoading)
{
    ShownMemo s("first\nsecond");
    TQoMemo& m = s.memo;
    QSignalSpy changed(&m, &TQoMemo::Changed);
    placeCaret(m, 1, 3);
    EXPECT_EQ(m.GetCurrentLine(), "second");
    QTest::keyClicks(&m, "xy");
    EXPECT_EQ(m.GetCurrentLine(), "secxyond");
    EXPECT_EQ(changed.count(), 2);
    m.SetLoading(true);
    QTest::keyClick(&m, Qt::Key_Z);
    m.SetLoading(false);
    EXPECT_EQ(changed.count(), 2);
    // Shift+Enter starts a new line, as Enter does.
    QTest::keyClick(&m, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(m.document()->blockCount(), 3);
    m.clear();
    EXPECT_EQ(m.GetCurrentLine(), "");
}

// The owner's tracking as the SQL frame does it: the caret line of every change is marked.
void trackChanges(TQoMemo& m)
{
    QObject::connect(&m, &QPlainTextEdit::textChanged, &m, [&m] {
        m.AddChangedLine(m.textCursor().blockNumber(), 0, false);
    });
}

TEST(TQoMemo, UndoPutsTheChangeMarksBack)
{
    ShownMemo s("a\nb\nc\nd\ne\nf");
    TQoMemo& m = s.memo;
    trackChanges(m);
    m.SetChandegLines({5});
    QGuiApplication::clipboard()->setText("p\nq\nr");
    placeCaret(m, 1, 1);
    QTest::keyClick(&m, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(m.ChandegLines(), QList<int>({5, 3}));
    ASSERT_TRUE(m.TopUndoChangedLines().has_value());
    EXPECT_EQ(*m.TopUndoChangedLines(), QList<int>({5}));
    placeCaret(m, 0, 0);
    QTest::keyClick(&m, Qt::Key_Tab);
    EXPECT_EQ(m.ChandegLines(), QList<int>({5, 3, 0}));

    QTest::keyClick(&m, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(m.toPlainText(), "a\nbp\nq\nr\nc\nd\ne\nf");
    EXPECT_EQ(m.ChandegLines(), QList<int>({5, 3}));
    QTest::keyClick(&m, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(m.toPlainText(), "a\nb\nc\nd\ne\nf");
    EXPECT_EQ(m.ChandegLines(), QList<int>({5}));
    // Nothing left to undo: the list stays.
    m.Undo();
    EXPECT_EQ(m.ChandegLines(), QList<int>({5}));

    m.AddChangedLine(3, 2, true);
    EXPECT_EQ(m.ChandegLines(), QList<int>({7, 3, 4, 5}));
    m.DeleteChangedLine(3, 1);
    EXPECT_EQ(m.ChandegLines(), QList<int>({6, 4}));
}

// ---- painting

TEST(TQoMemo, MarksArePaintedBehindTheText)
{
    ShownMemo s("select f(a, g(b), c)\nfrom t where x = 'select'\n\nend");
    TQoMemo& m = s.memo;
    m.SetUseSyntaxHighlight(true);
    m.SetFoundTextColor(QColor(0xFF, 0xD7, 0x00));
    m.SetCurrLineColor(QColor(0xFF, 0x00, 0x00));
    const QColor base = m.palette().color(QPalette::Base);
    const QColor sel = m.palette().color(QPalette::Highlight);

    // Found text from the program's search expression.
    const QRegularExpression re = text::searchExpression("select", false, false, true);
    m.SetMatchColl(text::matchRanges(re, m.toPlainText()));
    ASSERT_EQ(m.MatchColl().size(), 2);
    placeCaret(m, 0, 8);
    m.MatchBrackets(0, 8);
    QImage img = m.viewport()->grab().toImage();

    auto cellTop = [&](int line, int col) { return pointAt(m, line, col) + QPoint(4, -5); };
    // A match's background (next to a glyph's stroke, so take the cell's upper left area).
    EXPECT_TRUE(near(img.pixelColor(cellTop(1, 19)), blend(base, QColor(0xFF, 0xD7, 0x00), 0.7)))
        << img.pixelColor(cellTop(1, 19)).name().toStdString();
    // The open bracket mark.
    EXPECT_TRUE(near(img.pixelColor(pointAt(m, 0, 8) + QPoint(1, -6)), blend(base, sel, 0.7)));
    // The caret line's frame: its top edge, in the frame colour, far right of the text.
    const QRect caretRect = m.cursorRect();
    const int top = caretRect.top() - 1;
    bool frame = false;
    for (int y = top - 2; y <= top + 2; ++y)
        frame = frame || (img.pixelColor(400, y).red() > 200 && img.pixelColor(400, y).green() < 120);
    EXPECT_TRUE(frame);
    // Nothing where there is no mark.
    EXPECT_EQ(img.pixelColor(400, pointAt(m, 3, 0).y()), base);
    keepShot(img, "memo-marks");
}

// The caret line's frame does not hide underscores: "first_name" on the caret line keeps every
// dark pixel it has on a line without the frame, whatever the font size.
TEST(TQoMemo, CaretLineFrameLeavesUnderscoresVisible)
{
    ShownMemo s("first_name ___\nx\n\n");
    TQoMemo& m = s.memo;
    QPalette p = m.palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    m.setPalette(p);
    m.SetCurrLineColor(QColor(0xFF, 0x00, 0x00));
    m.setCursorWidth(0); // the caret itself is no part of the comparison
    const auto darkPixels = [&](int line) {
        const QImage img = m.viewport()->grab().toImage();
        QTextCursor c(m.document()->findBlockByNumber(line));
        const QRect r = m.cursorRect(c).adjusted(0, -2, 0, 3);
        int n = 0;
        for (int y = std::max(0, r.top()); y <= r.bottom() && y < img.height(); ++y)
            for (int x = 0; x < 300; ++x) {
                const QColor px = img.pixelColor(x, y);
                n += px.red() < 90 && px.green() < 90 && px.blue() < 90;
            }
        return n;
    };
    for (int size = 8; size <= 26; ++size) {
        QFont f = m.font();
        f.setPointSize(size);
        m.setFont(f);
        placeCaret(m, 2, 0); // two lines down: no frame edge near line 0
        const int plain = darkPixels(0);
        placeCaret(m, 0, 0);
        const int framed = darkPixels(0);
        ASSERT_GT(plain, 0);
        EXPECT_EQ(framed, plain) << "the frame covered parts of the text at " << size << " pt";
    }
}

} // namespace

// A placeholder of several lines shows every line (the parameter box's keys of a driver).
TEST(TQoMemoPlaceholder, EveryLineShows)
{
    ShownMemo s;
    s.memo.setPlaceholderText("Port=5432\nDatabase=postgres\nCharacterSet=UTF8\nApplicationName=");
    const QImage img = s.memo.viewport()->grab().toImage();
    const QColor background = img.pixelColor(img.width() - 2, img.height() - 2);
    const int line = s.memo.fontMetrics().height();
    // Ink in each line's band, none far below the last one.
    auto inkIn = [&](int top, int bottom) {
        int n = 0;
        for (int y = std::max(0, top); y < std::min(bottom, img.height()); ++y)
            for (int x = 0; x < 200; ++x)
                n += img.pixelColor(x, y) != background;
        return n;
    };
    for (int l = 0; l < 4; ++l)
        EXPECT_GT(inkIn(l * line + 2, (l + 1) * line + 2), 10) << "line " << l;
    EXPECT_EQ(inkIn(6 * line, 10 * line), 0);
}
