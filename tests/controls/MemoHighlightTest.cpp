#include <QFontDatabase>
#include <QFontInfo>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "MemoTestUtil.h"
#include "TestEnv.h"
#include "controls/Theme.h"
#include "controls/MemoHighlighter.h"
#include "controls/SQLMemoHighlights.h"
#include "datamodule/TDM.h"
#include "text/RegexSearch.h"
#include "text/SqlLexer.h"

namespace {

// A settings directory with small word lists; one keyword line has leading blanks.
struct WordLists {
    WordLists()
    {
        writeFile(dir.filePath("Keywords.ini"), "; keywords\r\n[SQL]\r\nSELECT\r\n  FROM\r\nfrom\r\nwhere\r\nconnect\r\n");
        writeFile(dir.filePath("Functions.ini"), "[Functions]\ncount\nmax\n");
    }
    QString path() const { return dir.path() + QLatin1Char('/'); }
    QTemporaryDir dir;
};

// Colours of every character of `line` as the lexer gives them from the editor's own rules.
QList<QColor> lexerColours(const TQoMemo& m, int line)
{
    const text::SqlLexRules& rules = m.Highlighter()->Rules();
    const TQoHighlightOptions& o = m.HighlightOptions();
    text::LexState state = text::LexState::Normal;
    QTextBlock b = m.document()->begin();
    for (int i = 0; i < line; ++i, b = b.next())
        state = text::lexSqlLineState(b.text(), state, rules);
    QList<QColor> out(b.text().size());
    for (const text::LexSpan& s : text::lexSqlLine(b.text(), state, rules).spans) {
        QColor c;
        switch (s.kind) {
        case text::SpanKind::String: c = o.ColorStrConst(); break;
        case text::SpanKind::Comment: c = o.ColorComment(); break;
        case text::SpanKind::KeyWord: c = o.ColorKeyWord(); break;
        case text::SpanKind::Function: c = o.ColorFunction(); break;
        case text::SpanKind::Special: c = m.SpecialHL().at(s.rule).TextColor; break;
        }
        for (int k = s.start; k < s.start + s.length && k < out.size(); ++k)
            out[k] = c;
    }
    return out;
}

QList<QColor> shownColours(const TQoMemo& m, int line)
{
    const int n = int(m.document()->findBlockByNumber(line).text().size());
    QList<QColor> out(n);
    for (int k = 0; k < n; ++k)
        out[k] = colourAt(m, line, k);
    return out;
}

TEST(MemoHighlight, SqlRulesFromTheSettingsDirectory)
{
    WordLists lists;
    ShownMemo s;
    TQoMemo& m = s.memo;
    InitSQLMemoHighlights(m, lists.path());
    m.SetUseSyntaxHighlight(true);
    EXPECT_TRUE(m.AllowBlockSelection());
    EXPECT_EQ(m.HighlightOptions().WordDelims(), QString(" '/*(),=;:^\t"));
    EXPECT_EQ(m.HighlightOptions().KeyWords().entries(), QStringList({"SELECT", "  FROM", "from", "where", "connect"}));
    ASSERT_EQ(m.SpecialHL().size(), 2);

    m.setPlainText("select count(*) from t where x = 'it''s' -- select\n"
                   "/* select\n"
                   "still */ where\n"
                   "{$CMD CONNECT a > b}\n"
                   "/* {$CMD CONNECT a > b} */\n"
                   "select * from @@@[MS SQL Server].[Srv].[db].[dbo].[T] x");
    m.Highlighter()->Flush();
    const SQLMemoColors c = SQLMemoThemeColors(Theme::isDark());
    struct Expect {
        int line, col;
        QColor colour;
    } expects[] = {
        {0, 0, c.keyWord},   {0, 7, c.function}, {0, 12, QColor()}, {0, 16, c.keyWord},
        {0, 33, c.strConst}, {0, 38, c.strConst}, {0, 42, c.comment}, {0, 45, c.comment},
        {1, 3, c.comment},   {2, 7, c.comment},  {2, 9, c.keyWord},  {3, 0, c.digits},
        {3, 6, c.digits},    {4, 5, c.comment},  {5, 14, c.function}, {5, 50, c.function},
        {5, 54, QColor()},
    };
    for (const Expect& e : expects)
        EXPECT_EQ(colourAt(m, e.line, e.col), e.colour) << e.line << ":" << e.col;
    // The cross-DBMS reference is framed with a dashed pen in the function colour.
    const QList<MemoHighlighter::Frame> frames = MemoHighlighter::FramesOf(m.document()->findBlockByNumber(5));
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0].start, 14);
    EXPECT_EQ(frames[0].length, 39);
    EXPECT_EQ(frames[0].pen.style(), Qt::DashLine);
    EXPECT_EQ(frames[0].pen.color(), c.function);
}

// The road of a SQL tab: the data module's settings directory holds the shipped lists, and the
// editor takes the SQL font of the settings.
TEST(MemoHighlight, ListsAndFontOfTheDataModule)
{
    IsolatedSettings iso;
    TDM dm({binDir(), [](const QString& m) { FAIL() << m.toStdString(); }});
    ASSERT_TRUE(dm.DataModuleCreate());
    dm.settings().sqlFontFamily = QStringLiteral("DejaVu Sans Mono");
    dm.settings().sqlFontSize = 17;
    ShownMemo s("select coalesce(a, 1) from t");
    TQoMemo& m = s.memo;
    QSignalSpy textChanged(&m, &QPlainTextEdit::textChanged);
    InitSQLMemoHighlights(m, &dm);
    m.SetUseSyntaxHighlight(true);
    QTRY_VERIFY(!m.Highlighter()->Pending());
    EXPECT_EQ(textChanged.count(), 0) << "colouring is no change of the text";
    EXPECT_GT(m.HighlightOptions().KeyWords().count(), 100);
    const SQLMemoColors c = SQLMemoThemeColors(Theme::isDark());
    EXPECT_EQ(colourAt(m, 0, 0), c.keyWord);
    EXPECT_EQ(colourAt(m, 0, 8), c.function);
    EXPECT_EQ(colourAt(m, 0, 22), c.keyWord);
    EXPECT_EQ(m.font().family(), "DejaVu Sans Mono");
    EXPECT_EQ(m.font().pointSize(), 17);
}

// A family that is not installed (a setting from another system, an alias such as "Sans Serif",
// none at all) leaves the editor in the system's fixed-width font, never in a proportional one.
TEST(MemoHighlight, AMissingFontFamilyFallsBackToTheFixedWidthFont)
{
    IsolatedSettings iso;
    TDM dm({binDir(), [](const QString& m) { FAIL() << m.toStdString(); }});
    ASSERT_TRUE(dm.DataModuleCreate());
    QString proportional;
    for (const QString& family : QFontDatabase::families())
        if (!QFontDatabase::isFixedPitch(family) && !QFontInfo(QFont(family)).fixedPitch()) {
            proportional = family;
            break;
        }
    for (const QString& family : {QString("Consolas"), QString("Sans Serif"), QString(), proportional}) {
        dm.settings().sqlFontFamily = family;
        ShownMemo s("select 1");
        InitSQLMemoHighlights(s.memo, &dm);
        if (family == proportional && !family.isEmpty()) {
            EXPECT_EQ(s.memo.font().family(), family) << "an installed family is the user's choice";
            continue;
        }
        EXPECT_TRUE(QFontInfo(s.memo.font()).fixedPitch())
            << family.toStdString() << " -> " << QFontInfo(s.memo.font()).family().toStdString();
    }
}

TEST(MemoHighlight, ThemeSwitchedTwice)
{
    WordLists lists;
    ShownMemo s("select * from @@@[a].[b].[c].[d].[e] -- x\n");
    TQoMemo& m = s.memo;
    InitSQLMemoHighlights(m, lists.path());
    m.SetUseSyntaxHighlight(true);
    placeCaret(m, 1, 0); // the caret line's frame would cover the reference's frame
    QSignalSpy found(&m, &TQoMemo::FoundTextColorChanged);
    QSignalSpy textChanged(&m, &QPlainTextEdit::textChanged);
    for (bool dark : {false, true, false}) {
        Theme::apply(*qApp, dark);
        m.Highlighter()->Flush();
        const SQLMemoColors c = SQLMemoThemeColors(dark);
        EXPECT_EQ(m.SpecialHL().size(), 2) << "applying the style again replaces the rules";
        EXPECT_EQ(colourAt(m, 0, 0), c.keyWord) << dark;
        EXPECT_EQ(colourAt(m, 0, 20), c.function) << dark;
        EXPECT_EQ(colourAt(m, 0, 40), c.comment) << dark;
        EXPECT_EQ(m.FoundTextColor(), c.foundText);
        EXPECT_EQ(m.CurrLineColor(), c.currLine);
        ASSERT_FALSE(found.isEmpty());
        EXPECT_EQ(found.last().at(0).value<QColor>(), c.foundText);
        const QList<MemoHighlighter::Frame> frames = MemoHighlighter::FramesOf(m.document()->firstBlock());
        ASSERT_EQ(frames.size(), 1);
        EXPECT_EQ(frames[0].pen.color(), c.function);
        // The frame is painted: the function colour appears just above the reference's text.
        const QImage img = m.viewport()->grab().toImage();
        keepShot(img, QStringLiteral("memo-theme-%1").arg(dark));
        // The frame's top edge: the row of the upper half of the line holding the most pixels in
        // the function colour across the reference.
        const int x0 = pointAt(m, 0, 14).x(), x1 = pointAt(m, 0, 36).x();
        int framePixels = 0;
        for (int y = 0; y < pointAt(m, 0, 14).y(); ++y) {
            int n = 0;
            for (int x = x0; x < x1; ++x)
                n += img.pixelColor(x, y) == c.function;
            framePixels = std::max(framePixels, n);
        }
        EXPECT_GT(framePixels, (x1 - x0) / 3) << "dashed frame in the theme's function colour";
        EXPECT_LT(framePixels, x1 - x0) << "a dashed, not a solid line";
    }
    EXPECT_EQ(textChanged.count(), 0);
    Theme::apply(*qApp, true);
}

// A long script: a keystroke at the top that opens a block comment changes every line's state.
QString longScript(int lines)
{
    QStringList l;
    for (int i = 0; i < lines; ++i)
        l << QStringLiteral("select count(x) from t%1 where y = 'v%1';").arg(i);
    return l.join(QLatin1Char('\n'));
}

TEST(MemoHighlight, OpeningACommentColoursTheViewAtOnceAndTheRestWhenIdle)
{
    WordLists lists;
    ShownMemo s(longScript(5000));
    TQoMemo& m = s.memo;
    InitSQLMemoHighlights(m, lists.path());
    const SQLMemoColors c = SQLMemoThemeColors(Theme::isDark());
    // Switching highlighting on colours the view at once and the rest when idle.
    m.SetUseSyntaxHighlight(true);
    EXPECT_EQ(colourAt(m, 1, 0), c.keyWord);
    EXPECT_FALSE(colourAt(m, 4000, 0).isValid());
    QTRY_VERIFY_WITH_TIMEOUT(!m.Highlighter()->Pending(), 20000);
    ASSERT_EQ(colourAt(m, 4000, 0), c.keyWord);

    QSignalSpy textChanged(&m, &QPlainTextEdit::textChanged);
    QSignalSpy modified(m.document(), &QTextDocument::modificationChanged);
    placeCaret(m, 0, 0);
    QTest::keyClicks(&m, "/*");
    // Right after the keystroke the view is right and the far end still waits.
    const auto [first, last] = m.VisibleBlockRange();
    for (int line = first; line <= last; ++line)
        ASSERT_EQ(colourAt(m, line, 2), c.comment) << line;
    EXPECT_EQ(colourAt(m, 4000, 0), c.keyWord);
    EXPECT_TRUE(m.Highlighter()->Pending());

    // Jumping to the end before the idle pass got there shows right colours too.
    m.verticalScrollBar()->setValue(m.verticalScrollBar()->maximum());
    const QImage atEnd = m.viewport()->grab().toImage();
    EXPECT_EQ(colourAt(m, 4999, 0), c.comment);
    EXPECT_TRUE(m.Highlighter()->Pending()) << "the lines between still wait";
    keepShot(atEnd, "memo-comment-at-end");

    QTRY_VERIFY_WITH_TIMEOUT(!m.Highlighter()->Pending(), 20000);
    for (int line : {100, 2500, 4000, 4998})
        EXPECT_EQ(colourAt(m, line, 7), c.comment) << line;
    // Colouring is not a change of the text.
    EXPECT_EQ(textChanged.count(), 2);
    EXPECT_EQ(modified.count(), 1);

    // Closing the comment again.
    m.verticalScrollBar()->setValue(0);
    placeCaret(m, 0, 2);
    QTest::keyClick(&m, Qt::Key_Backspace);
    QTest::keyClick(&m, Qt::Key_Backspace);
    EXPECT_EQ(colourAt(m, 1, 0), c.keyWord);
    QTRY_VERIFY_WITH_TIMEOUT(!m.Highlighter()->Pending(), 20000);
    for (int line : {2500, 4998})
        EXPECT_EQ(colourAt(m, line, 7), c.function) << line;
}

// A text opened into the editor: the view is coloured when painted, even at the far end before
// the idle pass got there, and every line once idle; a block comment opened at the top of the
// text reaches the end.
TEST(MemoHighlight, AnOpenedTextIsColouredFromTheViewAndTheRestWhenIdle)
{
    WordLists lists;
    ShownMemo s;
    TQoMemo& m = s.memo;
    InitSQLMemoHighlights(m, lists.path());
    m.SetUseSyntaxHighlight(true);
    const SQLMemoColors c = SQLMemoThemeColors(Theme::isDark());
    m.LoadPlainText(QStringLiteral("/*\n") + longScript(5000));
    (void)m.viewport()->grab();
    EXPECT_EQ(colourAt(m, 1, 0), c.comment);
    EXPECT_TRUE(m.Highlighter()->Pending());
    m.verticalScrollBar()->setValue(m.verticalScrollBar()->maximum());
    (void)m.viewport()->grab();
    EXPECT_EQ(colourAt(m, 5000, 0), c.comment);
    QTRY_VERIFY_WITH_TIMEOUT(!m.Highlighter()->Pending(), 20000);
    for (int line : {2, 2500, 4999})
        EXPECT_EQ(colourAt(m, line, 0), c.comment) << line;
    // Closing the comment on the first line: after idle, the far lines are SQL again.
    placeCaret(m, 0, 2);
    QTest::keyClicks(&m, "*/");
    QTRY_VERIFY_WITH_TIMEOUT(!m.Highlighter()->Pending(), 20000);
    for (int line : {2500, 5000})
        EXPECT_EQ(colourAt(m, line, 0), c.keyWord) << line;
}

// Random edits, each followed by a paint or an idle turn or nothing: what is painted is always
// right, and once idle the whole text equals a fresh colouring.
TEST(MemoHighlight, RandomEditsKeepTheColoursRight)
{
    WordLists lists;
    QStringList l;
    for (int i = 0; i < 400; ++i)
        l << QStringLiteral("select count(a) from t where b = 'x' -- c%1").arg(i);
    ShownMemo s(l.join('\n'), QSize(400, 200));
    TQoMemo& m = s.memo;
    InitSQLMemoHighlights(m, lists.path());
    m.SetUseSyntaxHighlight(true);
    m.Highlighter()->SetSliceMilliseconds(0); // idle passes colour one stretch each
    QRandomGenerator rng(99);
    const QStringList pieces = {"/*", "*/", "'", "--", "\n", "select ", "{$CMD a}", "x"};
    for (int round = 0; round < 300; ++round) {
        QTextCursor c(m.document());
        c.setPosition(int(rng.bounded(m.document()->characterCount())));
        if (rng.bounded(8) == 0) {
            // Several ranges replaced in one edit (Replace All), colours settled once.
            QList<text::TextEdit> edits;
            qsizetype at = 0;
            const qsizetype end = m.document()->characterCount() - 1;
            for (int k = int(rng.bounded(1, 6)); k > 0 && at < end; --k) {
                at += rng.bounded(qsizetype(400));
                const qsizetype length = std::min<qsizetype>(rng.bounded(4), end - at);
                if (at > end)
                    break;
                edits.append({at, length, pieces.at(int(rng.bounded(pieces.size())))});
                at += length;
            }
            m.ReplaceRanges(edits);
        } else if (rng.bounded(3) == 0) {
            c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, int(rng.bounded(4)));
            c.removeSelectedText();
        } else {
            c.insertText(pieces.at(int(rng.bounded(pieces.size()))));
        }
        switch (rng.bounded(4)) {
        case 0:
            m.verticalScrollBar()->setValue(int(rng.bounded(m.verticalScrollBar()->maximum() + 1)));
            break;
        case 1:
            QCoreApplication::processEvents();
            break;
        default:
            break;
        }
        if (rng.bounded(2) == 0) {
            (void)m.viewport()->grab();
            const auto [first, last] = m.VisibleBlockRange();
            for (int line = first; line <= std::min(last, m.document()->blockCount() - 1); ++line)
                ASSERT_EQ(shownColours(m, line), lexerColours(m, line)) << "round " << round << " line " << line;
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(!m.Highlighter()->Pending(), 20000);
    for (int line = 0; line < m.document()->blockCount(); ++line)
        ASSERT_EQ(shownColours(m, line), lexerColours(m, line)) << "line " << line;
}

TEST(MemoHighlight, BothThemesAsAUserSeesThem)
{
    WordLists lists;
    const QString script = "-- Customers with their orders\n"
                           "select c.name, count(o.id) as orders\n"
                           "from customers c /* all of them */\n"
                           "where c.city = 'O''Hare' and (c.id > 10)\n"
                           "{$CMD CONNECT PostgreSQL > Main > shop}\n"
                           "select * from @@@[SQLite].[Demo].[main].[main].[Tree] x\n"
                           "/* an open comment\n"
                           "   runs on */ select max(id) from t;";
    for (bool dark : {true, false}) {
        Theme::apply(*qApp, dark);
        ShownMemo s(script, QSize(640, 260));
        TQoMemo& m = s.memo;
        InitSQLMemoHighlights(m, lists.path());
        m.SetUseSyntaxHighlight(true);
        m.SetMatchColl(text::matchRanges(text::searchExpression("orders", false, false, true), m.toPlainText()));
        placeCaret(m, 3, 28);
        QTest::keyClick(&m, Qt::Key_Right); // caret before "(": bracket marks
        m.Highlighter()->Flush();
        const QImage img = m.grab().toImage();
        keepShot(img, dark ? "memo-dark" : "memo-light");
        const SQLMemoColors c = SQLMemoThemeColors(dark);
        EXPECT_EQ(m.palette().color(QPalette::Base), Theme::colors(dark).treeBG);
        // Each colour shows up in the glyphs of its word.
        auto shows = [&](int line, int from, int to, QColor colour) {
            const QPoint a = m.viewport()->mapTo(&m, pointAt(m, line, from));
            const QPoint b = m.viewport()->mapTo(&m, pointAt(m, line, to));
            for (int x = a.x(); x < b.x(); ++x)
                for (int y = a.y() - 7; y <= a.y() + 7; ++y)
                    if (img.pixelColor(x, y) == colour)
                        return true;
            return false;
        };
        EXPECT_TRUE(shows(1, 0, 6, c.keyWord)) << dark;
        EXPECT_TRUE(shows(1, 15, 20, c.function)) << dark;
        EXPECT_TRUE(shows(0, 3, 12, c.comment)) << dark;
        EXPECT_TRUE(shows(3, 15, 23, c.strConst)) << dark;
        EXPECT_TRUE(shows(4, 1, 10, c.digits)) << dark;
        EXPECT_TRUE(shows(7, 21, 24, c.function)) << dark;
    }
    Theme::apply(*qApp, true);
}

} // namespace
