/*
 * Checks the label that draws a small HTML subset: the text it shows, the format each character
 * gets, what it paints and how it answers the mouse. Links are coloured whether or not a click
 * handler is set, but only with a handler does the label take the mouse, change the cursor and
 * report clicks; without one the mouse passes through to the parent. The LinkLabel fixture shows a
 * label with one link inside a parent window. The helpers grab that painting and count pixels near
 * a colour within the rectangles of given characters.
 */
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "DialogDriver.h"
#include "controls/THtmlLabel.h"

namespace {

// Number of pixels of `image` inside `rect` that are close to `color`.
int pixelsNear(const QImage& image, const QRect& rect, QColor color)
{
    // A pixel counts when its red, green and blue differences add up to less than 60, e.g.
    // (40,150,250) against (30,144,255) gives 10+6+5=21; both edges of the rect are included.
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                    std::abs(c.blue() - color.blue()) <
                60)
                ++n;
        }
    return n;
}

// Moves the mouse over a point of a widget (delivered at once, on any platform).
void hover(QWidget* w, QPoint pos)
{
    // sendEvent delivers the move synchronously, so the cursor shape can be read right after it
    // without waiting for the event loop.
    QMouseEvent move(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

QRect spanRect(const THtmlLabel& label, int from, int to)
{
    // Unites the rects of characters from to to-1 and rounds outward to whole pixels; in "Click
    // here now", 6 to 10 covers "here" and 11 to 14 covers "now".
    QRectF r;
    for (int i = from; i < to; ++i)
        r = r.united(label.characterRect(i));
    return r.toAlignedRect();
}

struct LinkLabel : ::testing::Test {
    // parent is declared before label, so it already exists when label's initializer passes it as
    // the owner, which then deletes the label with itself.
    QWidget parent;
    THtmlLabel* label = new THtmlLabel(QStringLiteral("Click <a href=\"x\">here</a> now"), &parent);
    QStringList clicked;

    void SetUp() override
    {
        parent.resize(300, 60);
        label->setGeometry(10, 10, 280, 40);
        parent.show();
        // Waits until the window is exposed, so grab and childAt see a laid-out, shown label.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    }
    void handleClicks()
    {
        // The handler checks that it is called with this label and records each reported href.
        label->setOnLinkClick([this](THtmlLabel* sender, const QString& href) {
            EXPECT_EQ(sender, label);
            clicked << href;
        });
    }
    QPoint centreOf(int position) const
    {
        return label->characterRect(position).center().toPoint();
    }
};

TEST_F(LinkLabel, ShowsTheLinkInTheLinkColourUnderlined)
{
    EXPECT_EQ(label->shownText(), QStringLiteral("Click here now"));
    ASSERT_EQ(label->Links().size(), 1);
    EXPECT_EQ(label->Links()[0].HRef, QStringLiteral("x"));
    const QTextCharFormat link = label->formatAt(6);
    // With no link settings, a link gets this colour and an underline; character 11, the "n" of
    // "now", gets no foreground of its own.
    EXPECT_EQ(link.foreground().color().rgba(), 0xFF1E90FFu);
    EXPECT_TRUE(link.fontUnderline());
    EXPECT_FALSE(label->formatAt(11).hasProperty(QTextFormat::ForegroundBrush));

    // What is painted: link-coloured pixels under "here", none under "now".
    const QImage image = label->grab().toImage();
    keepShot(image, QStringLiteral("htmllabel-link"));
    EXPECT_GT(pixelsNear(image, spanRect(*label, 6, 10), QColor::fromRgba(0xFF1E90FF)), 10);
    EXPECT_EQ(pixelsNear(image, spanRect(*label, 11, 14), QColor::fromRgba(0xFF1E90FF)), 0);

    // Link settings re-parse the text.
    label->setLinkColor(0xFF00A000u);
    // A new colour and a bold style replace the old format, so the underline is gone.
    label->setLinkStyle(text::fsBold);
    EXPECT_EQ(label->formatAt(6).foreground().color().rgba(), 0xFF00A000u);
    EXPECT_FALSE(label->formatAt(6).fontUnderline());
    EXPECT_EQ(label->formatAt(6).fontWeight(), QFont::Bold);
}

TEST_F(LinkLabel, WithAHandlerAClickOnTheLinkReportsItsTarget)
{
    handleClicks();
    // With a handler, childAt finds the label over the link, so the label takes the mouse there.
    EXPECT_EQ(parent.childAt(centreOf(7) + label->pos()), label);

    // Character 7 lies inside "here" and 12 inside "now": the hand cursor shows only over the
    // link.
    hover(label, centreOf(7));
    EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
    hover(label, centreOf(12));
    EXPECT_EQ(label->cursor().shape(), Qt::ArrowCursor);

    // Of these five clicks only this first one, a left click on the link, is reported; clicks on
    // plain text, the right button and the empty space past the last character add nothing.
    QTest::mouseClick(label, Qt::LeftButton, {}, centreOf(7));
    QTest::mouseClick(label, Qt::LeftButton, {}, centreOf(12)); // "now"
    QTest::mouseClick(label, Qt::LeftButton, {}, centreOf(2));  // "Click"
    QTest::mouseClick(label, Qt::RightButton, {}, centreOf(8));
    // Right of the text on the same line is no character.
    const QRectF last = label->characterRect(13);
    QTest::mouseClick(label, Qt::LeftButton, {},
                      QPoint(int(last.right()) + 20, int(last.center().y())));
    EXPECT_EQ(clicked, QStringList{QStringLiteral("x")});
}

TEST_F(LinkLabel, WithoutAHandlerTheMousePassesThrough)
{
    // With no handler, linkAt reports no link (-1) and childAt finds no widget there, so clicks
    // reach the parent.
    EXPECT_EQ(label->linkAt(centreOf(7)), -1);
    EXPECT_EQ(parent.childAt(centreOf(7) + label->pos()), nullptr);

    handleClicks();
    EXPECT_EQ(label->linkAt(centreOf(7)), 0);
    // Clearing the handler restores the pass-through but keeps the link's colour.
    label->setOnLinkClick({});
    EXPECT_EQ(parent.childAt(centreOf(7) + label->pos()), nullptr);
    EXPECT_EQ(label->linkAt(centreOf(7)), -1);
    EXPECT_EQ(label->formatAt(6).foreground().color().rgba(), 0xFF1E90FFu) << "still coloured";
}

TEST(HtmlLabel, DrawsNestedStylesAndColoursAndLeavesBadMarkupAsItIs)
{
    THtmlLabel label(QStringLiteral("<b>bold <i>both</i></b> <font color=\"#FF0000\">red</font>"));
    // Indexes in "bold both red": 0 lies in "bold ", 5 in "both" (bold and italic) and 10 is the
    // "r" of "red".
    EXPECT_EQ(label.shownText(), QStringLiteral("bold both red"));
    EXPECT_EQ(label.formatAt(0).fontWeight(), QFont::Bold);
    EXPECT_FALSE(label.formatAt(0).fontItalic());
    EXPECT_EQ(label.formatAt(5).fontWeight(), QFont::Bold);
    EXPECT_TRUE(label.formatAt(5).fontItalic());
    EXPECT_EQ(label.formatAt(10).foreground().color().rgba(), 0xFFFF0000u);

    label.resize(label.sizeHint());
    const QImage image = label.grab().toImage();
    keepShot(image, QStringLiteral("htmllabel-styles"));
    EXPECT_GT(pixelsNear(image, spanRect(label, 10, 13), Qt::red), 5);

    // Markup the label does not handle, namely an unknown tag, a closing tag with no opening one
    // and an unclosed tag, is shown as typed with no formats.
    for (const QString& bad :
         {QStringLiteral("one<br>two"), QStringLiteral("a</b> b"), QStringLiteral("<b>open")}) {
        label.setText(bad);
        EXPECT_EQ(label.shownText(), bad);
        EXPECT_FALSE(label.formatAt(0).hasProperty(QTextFormat::FontWeight)) << bad.toStdString();
    }
}

TEST(HtmlLabel, WrapsLongTextAndBreaksLinesAtLineEnds)
{
    THtmlLabel label;
    label.setWordWrap(true);
    label.setText(QStringLiteral("first line\r\nsecond <b>line</b>\nthird"));
    // The line ends stay in the shown text, and "\r\n" and "\n" each start a new line: 0 is in
    // "first", 12 starts "second" and 24 starts "third", each lower than the last, while 19 is the
    // bold "line".
    EXPECT_EQ(label.shownText(), QStringLiteral("first line\r\nsecond line\nthird"));
    const int oneLine = label.fontMetrics().height();
    EXPECT_GE(label.heightForWidth(400), 3 * oneLine);
    label.resize(400, label.heightForWidth(400));
    EXPECT_LT(label.characterRect(0).top(), label.characterRect(12).top());
    EXPECT_LT(label.characterRect(12).top(), label.characterRect(24).top());
    EXPECT_EQ(label.formatAt(19).fontWeight(), QFont::Bold);

    // Six 40-character words, each followed by a space: a narrow width needs more lines than a
    // wide one, so it needs more height.
    label.setText(QString(40, u'w').append(u' ').repeated(6));
    EXPECT_GT(label.heightForWidth(150), label.heightForWidth(800));

    THtmlLabel sized;
    // With auto size on, each setText resizes the label to its size hint.
    sized.setAutoSize(true);
    sized.setText(QStringLiteral("short"));
    const int shortWidth = sized.width();
    sized.setText(QStringLiteral("<b>a much longer text than before</b>"));
    EXPECT_GT(sized.width(), shortWidth);
    EXPECT_EQ(sized.size(), sized.sizeHint());
}

} // namespace
