/*
 * Tests the font-choice helpers. PreselectedFontFamily picks a family from the installed list,
 * given an optional editor family and a fallback family. SortedFontFamilies sorts names ignoring
 * case and drops duplicates. FontSizeIndex maps a size to its position in a fixed list of sizes.
 */
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "text/FontChoice.h"

using text::PreselectedFontFamily;

TEST(FontChoice, PreselectedFamily)
{
    // The fallback passed to PreselectedFontFamily is also in every installed list, so the last
    // cases of each group return it.
    const QString mono = "DejaVu Sans Mono";
    struct Case {
        QStringList installed;
        std::optional<QString> editor;
        QString expected;
    } cases[] = {
        // No tab: "Consolas", else "Courier New", else the platform's fixed-width family.
        {{"Arial", "consolas", "Courier New", mono}, std::nullopt, "consolas"},
        {{"Arial", "Courier New", mono}, std::nullopt, "Courier New"},
        {{"Arial", mono}, std::nullopt, mono},
        // A tab: its editor's family in the installed spelling, else the same fallbacks.
        {{"Arial", "Courier New", mono}, QString("arial"), "Arial"},
        {{"Arial", "Courier New", mono}, QString("Gone Font"), "Courier New"},
        {{"Arial", mono}, QString("Gone Font"), mono},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreselectedFontFamily(c.installed, c.editor, mono), c.expected) << c.installed.join(',').toStdString();
}

TEST(FontChoice, SortedWithoutDuplicatesIgnoringCase)
{
    // Case-only duplicates keep the spelling met first: "b" is kept over "B", "A" over "a".
    EXPECT_EQ(text::SortedFontFamilies({"b", "A", "a", "C", "B"}), QStringList({"A", "b", "C"}));
    EXPECT_EQ(text::FontSizeIndex(8), 0);
    EXPECT_EQ(text::FontSizeIndex(13), 4);
    EXPECT_EQ(text::FontSizeIndex(64), 21);
    // 27 is not in the size list, so FontSizeIndex returns -1.
    EXPECT_EQ(text::FontSizeIndex(27), -1);
}
