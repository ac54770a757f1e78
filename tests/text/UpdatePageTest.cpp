/*
 * Tests how version numbers are read and how the newer sections of an HTML update page are turned
 * into plain text. A current version and a build number are joined into one number, and so is the
 * version in each heading. Headings are then scanned in page order: the text of each section newer
 * than the current number is kept, and the scan ends at the first section that is not newer.
 */
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "text/UpdatePage.h"

using namespace text;

TEST(UpdatePage, VersionNumbers)
{
    // The digits of the version and the build are joined: "2.4" with build 5 gives 245; a version
    // part that is not a number gives -1.
    EXPECT_EQ(CurrentVersionNumber("1.0", 5), 105);
    EXPECT_EQ(CurrentVersionNumber("2.4", 5), 245);
    EXPECT_EQ(CurrentVersionNumber("1.x", 5), -1);
    EXPECT_EQ(PageEntryNumber("v1.2 Build 9 (2027-03-01)"), 129);
    EXPECT_EQ(PageEntryNumber("Release V1.2 BUILD 9\t"), 129);
    EXPECT_EQ(PageEntryNumber("v1.2 Build 9"), std::nullopt); // the blank after the build is part of it
    EXPECT_EQ(PageEntryNumber("Version 1.2"), std::nullopt);
    // A build too large to fit gives -1, not "no number".
    EXPECT_EQ(PageEntryNumber("v1.2 Build 99999999999 "), -1);
}

TEST(UpdatePage, Sections)
{
    const QString v12 = "<h2 class=\"v\">v1.2 Build 9 (2027-03-01)</h2>\n<p>Spring</p>\n"
                        "<ul>\n<li>Faster <b>grids</b></li>\n<LI>Fix</LI>\n</ul>\n";
    const QString v11 = "<H2>v1.1 Build 7 (2027-01-10)</H2><ul><li>Dark theme</li></ul>\n";
    const QString v10 = "< h2 >v1.0 Build 5 (2026-12-01)</h2><ul><li>First</li></ul>\n";
    const QString v09 = "<h2>v0.9 Build 1 (2026-10-01)</h2><ul><li>Beta</li></ul>\n";
    const QString notes = "<h2>Notes</h2><ul><li>Read me</li></ul>\n";
    // The page's own line breaks stay as they are.
    const QString t12 = "v1.2 Build 9 (2027-03-01)\r\n\n  • Faster grids\r\n\n  • Fix\r\n\n\r\n";
    const QString t11 = "v1.1 Build 7 (2027-01-10)\r\n  • Dark theme\r\n\r\n";
    struct Case {
        const char* name;
        QString page;
        int current;
        QString expected;
    } cases[] = {
        {"two newer versions, newest first", "<h1>History</h1>" + v12 + v11 + v10 + v09, 105, t12 + t11},
        {"the current version first", v10 + v09, 105, ""},
        {"a newer build of the same version", v10, 104, "v1.0 Build 5 (2026-12-01)\r\n  • First\r\n\r\n"},
        {"a first heading that is no version ends the scan", notes + v12 + v10, 105, ""},
        {"a later one keeps the previous number", v12 + notes + v10, 105,
         t12 + "Notes\r\n  • Read me\r\n\r\n"},
        {"no sections", "<html><body><p>Moved</p></body></html>", 105, ""},
    };
    // A heading that carries no version takes the number of the section before it, so "Notes"
    // after v1.2 counts as 129 and is kept.
    for (const Case& c : cases)
        EXPECT_EQ(UpdateTextFromPage(c.page, c.current), c.expected) << c.name;
}
