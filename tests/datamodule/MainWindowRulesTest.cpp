/*
 * Checks small main-window rules through their free functions and helper classes. The rules
 * covered are which tab becomes active after a close, how tab and pane indices wrap, how the tree
 * area's width toggles and survives zen mode, how GUIDs become uppercase text without braces, and
 * how an exception report is laid out. The last test resolves a remembered default database
 * against the Tree table of a live TDM, inside isolated settings. Each test feeds fixed inputs and
 * compares the results.
 */
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "datamodule/DefaultDatabase.h"
#include "datamodule/ErrorText.h"
#include "datamodule/ExceptionReport.h"
#include "datamodule/GuidText.h"
#include "datamodule/TDM.h"
#include "datamodule/TabOrder.h"
#include "datamodule/TreeAreaWidth.h"

namespace {

TEST(TabOrder, ActiveTabAfterAClose)
{
    // count, closed, active -> index in the list without the closed tab
    struct Case {
        // expected is -1 when no tab remains; when the closed tab lies before the active one, the
        // active index drops by one, e.g. {3, 0, 2} gives 1.
        int count, closed, active, expected;
    } cases[] = {
        {3, 0, 0, 0},  // the following tab
        {3, 1, 1, 1},
        {3, 2, 2, 1},  // the last: the one before it
        {3, 2, 0, 0},  // another tab closed: the active one stays
        {3, 0, 2, 1},  // ... at its new position
        {1, 0, 0, -1}, // none left
    };
    for (const Case& c : cases)
        EXPECT_EQ(TabToActivateAfterClose(c.count, c.closed, c.active), c.expected)
            << c.count << " " << c.closed << " " << c.active;
    // Forward stepping wraps from the last of three back to 0; with no tabs and current -1 the
    // result stays -1 instead of wrapping.
    EXPECT_EQ(NextTabIndex(3, 1), 2);
    EXPECT_EQ(NextTabIndex(3, 2), 0);
    EXPECT_EQ(NextTabIndex(1, 0), 0);
    EXPECT_EQ(NextTabIndex(0, -1), -1);
    // Backward stepping from 0 of 3 wraps to 2.
    EXPECT_EQ(PreviousTabIndex(3, 0), 2);
    EXPECT_EQ(PreviousTabIndex(3, 2), 1);
    EXPECT_EQ(PreviousTabIndex(0, -1), -1);
    // Panes: hidden ones are skipped both ways; from no pane, forward starts at the first.
    const QList<bool> panes{true, false, true};
    // With pane 1 hidden, forward from 0 lands on 2, and from 2 it wraps past the end to 0.
    EXPECT_EQ(NextPaneIndex(panes, 0, true), 2);
    EXPECT_EQ(NextPaneIndex(panes, 2, true), 0);
    EXPECT_EQ(NextPaneIndex(panes, 0, false), 2);
    EXPECT_EQ(NextPaneIndex(panes, -1, true), 0);
    EXPECT_EQ(NextPaneIndex(panes, -1, false), 2);
    // When every pane is hidden there is no target, so the result is -1.
    EXPECT_EQ(NextPaneIndex({false, false}, 0, true), -1);
}

TEST(TreeAreaWidth, GripAndZenMode)
{
    TreeAreaWidth w(250);
    // toggle takes the current width: a nonzero width hides the tree, returns 0 and remembers that
    // width; a zero width restores the stored one.
    EXPECT_EQ(w.toggle(260), 0);
    EXPECT_EQ(w.stored(), 260);
    EXPECT_EQ(w.toggle(0), 260);
    w.setStored(4);
    EXPECT_EQ(w.toggle(0), 300) << "a useless stored width gives the default";

    TreeAreaWidth zen(300);
    EXPECT_EQ(zen.enterZen(280), 0);
    EXPECT_EQ(zen.leaveZen(0), 280) << "zen mode gives back what it hid";

    // Zen entered while the tree is already hidden has nothing to give back, so leaving zen keeps
    // 0, while the earlier toggle's 280 can still be restored.
    TreeAreaWidth hidden(300);
    EXPECT_EQ(hidden.toggle(280), 0);
    EXPECT_EQ(hidden.enterZen(0), 0);
    EXPECT_EQ(hidden.leaveZen(0), 0) << "a tree the user hid stays hidden";
    EXPECT_EQ(hidden.toggle(0), 280);
}

TEST(GuidText, RegistryFormWithoutBraces)
{
    EXPECT_EQ(GuidToText(QUuid("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}")),
              "6BA7B810-9DAD-11D1-80B4-00C04FD430C8");
    // Two fresh GUIDs must differ and match the 8-4-4-4-12 uppercase hex form without braces.
    const auto a = NewGuidText(), b = NewGuidText();
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$").match(*a).hasMatch());
}

TEST(ExceptionReport, MessageClassAndAddress)
{
    // The bracketed prefixes are dropped from the message, lines are joined with CRLF, and the
    // address is written in hex after a $.
    EXPECT_EQ(ExceptionReportText("[FireDAC][Phys]Table gone", "db::Exception", 0x4A2F10),
              "Table gone\r\nClass Name: db::Exception\r\nAddress: $4A2F10");
}

TEST(DefaultDatabase, KeptWhenPresentElseTheFirstDatabase)
{
    IsolatedSettings iso;
    TDM dm({binDir(), {}});
    ASSERT_TRUE(dm.DataModuleCreate());
    (void)dm.ExecIntQuery("DELETE FROM Tree;");
    EXPECT_EQ(ResolveDefaultDB(dm, "SQLite > Demo > MAIN"), "") << "no database at all";
    // Each row's name is the last segment of its path, and the path is also the id that
    // DeleteFromTreeById takes later.
    for (const char* path : {"PostgreSQL > Local > shop", "PostgreSQL > Local > app", "SQLite > Demo > MAIN"})
        dm.AppendRecordToTree({QString(path).section(" > ", -1), path, false, 2, 2, false, ""});
    EXPECT_EQ(ResolveDefaultDB(dm, "sqlite > demo > main"), "SQLite > Demo > MAIN")
        << "the store's spelling, also for a row hidden in a collapsed branch";
    // With no remembered name the result is "app", not "shop", which was inserted first, so the
    // choice does not follow insertion order.
    EXPECT_EQ(ResolveDefaultDB(dm, ""), "PostgreSQL > Local > app");
    EXPECT_OK(dm.DeleteFromTreeById("SQLite > Demo > MAIN"));
    EXPECT_EQ(ResolveDefaultDB(dm, "SQLite > Demo > MAIN"), "PostgreSQL > Local > app");
    // A name containing a quote must not break the lookup; it falls back like any name that is
    // absent.
    EXPECT_EQ(ResolveDefaultDB(dm, "it's > gone"), "PostgreSQL > Local > app") << "quotes are safe";
}

} // namespace
