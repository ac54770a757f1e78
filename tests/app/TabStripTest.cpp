/*
 * Checks a query tab's header and the strip that lays the headers out, using real widgets. The
 * glyph helpers paint one close glyph into a 28 by 28 transparent image so single pixels can be
 * probed for ink. The fixture puts two fixed 32-pixel buttons into a 400 by 32 strip and then
 * appends captioned headers after them. It pumps events after each header so the layout has run
 * before a test reads any geometry or child order.
 */
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "app/TTabStrip.h"
#include "app/TfraSQLTab.h"

namespace {

QImage glyph(TfraSQLTab::CloseGlyph g)
{
    // The transparent fill makes alpha alone separate painted glyph pixels from the background,
    // which is what inked tests.
    QImage image(28, 28, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // The second colour is the one the padlock check later expects at its keyhole pixel.
    TfraSQLTab::PaintCloseGlyph(p, 28, 28, g, Qt::red, Qt::blue);
    return image;
}

bool inked(const QImage& image, int x, int y)
{
    // A pixel counts as ink only when it is more than half opaque, so faint anti-aliased edges at
    // alpha 128 or below do not.
    return qAlpha(image.pixel(x, y)) > 128;
}

TEST(TabHeader, CloseButtonShowsCrossPadlockOrAsterisk)
{
    TfraSQLTab tab;
    EXPECT_EQ(tab.CurrentCloseGlyph(), TfraSQLTab::CloseGlyph::Cross);
    tab.SetCanSave(true);
    EXPECT_EQ(tab.CurrentCloseGlyph(), TfraSQLTab::CloseGlyph::Asterisk);
    // Read-only wins over savable: the asterisk gives way to the padlock.
    tab.SetIsReadOnly(true);
    EXPECT_EQ(tab.CurrentCloseGlyph(), TfraSQLTab::CloseGlyph::Padlock);
    // Under the pointer the cross wins over both other glyphs.
    tab.FMouseEntered = true;
    EXPECT_EQ(tab.CurrentCloseGlyph(), TfraSQLTab::CloseGlyph::Cross) << "under the pointer: close";

    const QImage cross = glyph(TfraSQLTab::CloseGlyph::Cross);
    const QImage padlock = glyph(TfraSQLTab::CloseGlyph::Padlock);
    const QImage asterisk = glyph(TfraSQLTab::CloseGlyph::Asterisk);
    EXPECT_TRUE(inked(cross, 10, 10) && inked(cross, 18, 10) && !inked(cross, 14, 4));
    EXPECT_TRUE(inked(padlock, 11, 19) && inked(padlock, 17, 20)) << "the filled body";
    EXPECT_EQ(QColor(padlock.pixel(14, 18)), QColor(Qt::blue)) << "the keyhole";
    EXPECT_TRUE(inked(padlock, 10, 8) || inked(padlock, 11, 9)) << "the shackle";
    EXPECT_TRUE(inked(asterisk, 14, 10) && inked(asterisk, 14, 18) && !inked(asterisk, 11, 19));
    EXPECT_FALSE(inked(asterisk, 9, 9));
}

TEST(TabHeader, CaptionSizesTheHeaderAndOnlyOneIsCurrent)
{
    QWidget strip;
    auto* a = new TfraSQLTab(&strip);
    auto* b = new TfraSQLTab(&strip);
    a->SetCaption("Query1");
    // The expected width is 28 plus the caption's advance rounded up plus 10; an advance of 41.3,
    // for example, gives 28 + 42 + 10 = 80.
    const int text = int(std::ceil(QFontMetricsF(a->lbCaption->font()).horizontalAdvance("Query1")));
    EXPECT_EQ(a->width(), 28 + text + 10);
    a->SetIsCurrent(true);
    // Both headers share a parent, and making b current takes the current state away from a.
    b->SetIsCurrent(true);
    EXPECT_FALSE(a->IsCurrent());
    EXPECT_TRUE(b->IsCurrent());
    // The current header's bar spans its container and is 4 high, while the other header's bar
    // collapses to 0 by 1.
    EXPECT_EQ(b->rectAni->width(), b->loAniContainer->width());
    EXPECT_EQ(b->rectAni->height(), 4);
    EXPECT_EQ(a->rectAni->width(), 0);
    EXPECT_EQ(a->rectAni->height(), 1);
}

struct StripFixture : ::testing::Test {
    TTabStrip strip;
    QList<TfraSQLTab*> tabs;
    void SetUp() override
    {
        for (const char* name : {"sbMainMenu", "sbRecentFiles"}) {
            auto* b = new QToolButton(&strip);
            b->setObjectName(name);
            b->setFixedSize(32, 32);
            strip.AddFixedWidget(b, 0);
        }
        strip.resize(400, 32);
        strip.show();
    }
    TfraSQLTab* add(const QString& caption)
    {
        auto* t = new TfraSQLTab(&strip);
        t->SetCaption(caption);
        strip.AddHeader(t);
        tabs << t;
        // Events are processed so the new header has a laid-out geometry before the test reads it.
        QApplication::processEvents();
        return t;
    }
    QStringList order() const
    {
        QStringList l;
        for (TfraSQLTab* t : strip.Headers())
            l << t->Caption();
        return l;
    }
};

TEST_F(StripFixture, HeadersWrapOntoMoreRows)
{
    strip.ResizeTabsLayout();
    EXPECT_EQ(strip.height(), 32);
    for (int i = 1; i <= 8; ++i)
        add(QString("A rather long caption %1").arg(i));
    // Eight long captions cannot fit into 400 pixels beside the buttons, so the strip grows past
    // two 32-pixel rows.
    EXPECT_GT(strip.height(), 64);
    EXPECT_EQ(strip.height() % 32, 0);
    const QWidget* last = tabs.last();
    // bottom() is inclusive, so the height equals it plus one.
    EXPECT_EQ(strip.height(), last->geometry().bottom() + 1) << "the bottom of the last header";
    strip.RemoveHeader(tabs.takeLast());
    EXPECT_LE(strip.height(), last->geometry().bottom() + 1);
}

TEST_F(StripFixture, DraggingAHeaderTradesPlacesWithTheOneUnderThePointer)
{
    TfraSQLTab* a = add("A");
    add("B");
    TfraSQLTab* c = add("C");
    Q_EMIT a->dragStarted(a);
    // The two fixed buttons take child indexes 0 and 1, so the first header, A, sits at 2.
    EXPECT_EQ(a->FDragObjectIndex, 2);
    Q_EMIT a->dragMoved(a, c->mapToGlobal(c->rect().center()));
    EXPECT_EQ(order(), (QStringList{"C", "B", "A"}));
    // After A trades places with C it is the third header, so its index is 2 + 2 = 4.
    EXPECT_EQ(a->FDragObjectIndex, 4);
    QWidget* button = strip.findChild<QWidget*>("sbMainMenu");
    Q_EMIT a->dragMoved(a, button->mapToGlobal(button->rect().center()));
    EXPECT_EQ(order(), (QStringList{"C", "B", "A"})) << "the fixed buttons keep their places";
    // A drop onto a fixed button changes nothing, and the button keeps child index 0.
    EXPECT_EQ(strip.ChildIndex(button), 0);
}

} // namespace
