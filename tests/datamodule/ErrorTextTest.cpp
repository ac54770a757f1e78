/*
 * Checks that NormalizeErrorText drops the two layer tags in any letter case but keeps other
 * brackets and blanks, and how AddErrorCode appends a code.
 */
#include <gtest/gtest.h>

#include "datamodule/ErrorText.h"

TEST(ErrorText, NormalizeRemovesOnlyTheLayerTags)
{
    EXPECT_EQ(NormalizeErrorText(""), "");
    EXPECT_EQ(NormalizeErrorText("plain text [x]"), "plain text [x]");
    EXPECT_EQ(NormalizeErrorText("[FireDAC][Phys][ODBC] driver says no"), "[ODBC] driver says no");
    EXPECT_EQ(NormalizeErrorText("[firedac] [PHYS] a"), "  a") << "blanks after tags stay";
}

TEST(ErrorText, AddErrorCode)
{
    EXPECT_EQ(AddErrorCode(1002), "\r\n[Error Code: 1002]");
}
