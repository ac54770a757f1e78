/*
 * Tests the helpers for tree names made of segments joined by " > ": cutting a name to a level,
 * taking one segment, turning a name into a bracketed reference, finding the schema and doubling
 * quotes for SQL.
 */
#include <gtest/gtest.h>

#include "datamodule/TreePath.h"

TEST(TreePath, CutIdToLevel)
{
    // Levels count from 0, so level 1 keeps two segments; a level past the last segment or below 0
    // gives an empty string.
    EXPECT_EQ(CutIdToLevel("A > B > C", 1), "A > B");
    EXPECT_EQ(CutIdToLevel("A > B > C", 0), "A");
    EXPECT_EQ(CutIdToLevel("A > B > C", 2), "A > B > C");
    EXPECT_EQ(CutIdToLevel("A > B > C", 3), "");
    EXPECT_EQ(CutIdToLevel("A > B > C", -1), "");
}

TEST(TreePath, PathSegment)
{
    const QString p = "MS SQL Server > Sales > Northwind > dbo > Tables > Orders";
    EXPECT_EQ(PathSegment(0, p), "MS SQL Server");
    EXPECT_EQ(PathSegment(5, p), "Orders");
    EXPECT_EQ(PathSegment(6, p), "");
    EXPECT_EQ(PathSegment(-1, p), "");
    EXPECT_EQ(PathSegment(1, "Sales > "), "") << "a trailing separator adds no name";
    EXPECT_EQ(PathSegment(0, "Sales > "), "Sales");
    EXPECT_EQ(PathSegment(1, "A > B C > D"), "B C") << "blanks inside names stay";
}

TEST(TreePath, TreeFullNameToPathSkipsCategories)
{
    // The category segments Tables and Columns are dropped, while NO_SCHEMA stays as a segment
    // here even though SchemaOfPath turns it into no schema.
    EXPECT_EQ(TreeFullNameToPath("MS SQL Server > Sales > Northwind > dbo > Tables > Orders"),
              "[MS SQL Server].[Sales].[Northwind].[dbo].[Orders]");
    EXPECT_EQ(TreeFullNameToPath("MySQL > Local > shop > NO_SCHEMA > Tables > orders"),
              "[MySQL].[Local].[shop].[NO_SCHEMA].[orders]");
    EXPECT_EQ(TreeFullNameToPath("PostgreSQL > pg > db > public > Tables > t > Columns > id"),
              "[PostgreSQL].[pg].[db].[public].[t].[id]");
    EXPECT_EQ(TreeFullNameToPath("SQLite"), "[SQLite]");
    // A "]" of a name is written twice, so that a reference reads the name back whole.
    EXPECT_EQ(TreeFullNameToPath("MySQL > my > db > NO_SCHEMA > Tables > t]; DROP TABLE y; --"),
              "[MySQL].[my].[db].[NO_SCHEMA].[t]]; DROP TABLE y; --]");
    EXPECT_EQ(TreeFullNameToPath(""), "");
}

TEST(TreePath, SchemaOfPath)
{
    // The schema is the fourth segment; a lone segment is taken as the schema itself, two segments
    // give none, and NO_SCHEMA in any case means none.
    EXPECT_EQ(SchemaOfPath("PostgreSQL > pg > db > public > Tables"), "public");
    EXPECT_EQ(SchemaOfPath("SQLite > Demo > MAIN > NO_SCHEMA > Tables"), "");
    EXPECT_EQ(SchemaOfPath("SQLite > Demo > MAIN > no_schema"), "");
    EXPECT_EQ(SchemaOfPath("dbo"), "dbo");
    EXPECT_EQ(SchemaOfPath("NO_SCHEMA"), "");
    EXPECT_EQ(SchemaOfPath("A > B"), "");
}

TEST(TreePath, QuotedSqlTextDoublesQuotes)
{
    EXPECT_EQ(QuotedSqlText("O'Brien's"), "O''Brien''s");
}
