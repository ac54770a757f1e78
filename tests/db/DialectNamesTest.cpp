// How each kind writes a name in generated SQL: plain names as they are, every other name quoted
// with the kind's quotes, by driver id without a connection.
#include <gtest/gtest.h>

#include "db/DriverRegistry.h"

namespace {

TEST(DialectNames, APlainNameStaysAsItIsAnyOtherIsQuoted)
{
    struct Case {
        const char* driver;
        const char* name;
        const char* text;
    } cases[] = {
        // Ordinary names read as a person writes them.
        {"PG", "orders", "orders"},
        {"PG", "_order_2$", "_order_2$"},
        {"MySQL", "Orders", "Orders"},
        {"SQLite", "Orders", "Orders"},
        {"MSSQL", "Orders", "Orders"},
        {"FB", "RDB$RELATIONS", "RDB$RELATIONS"},
        {"Ora", "EMP", "EMP"},
        // A kind that folds unquoted names finds another object unless the case is kept.
        {"PG", "MyTable", "\"MyTable\""},
        {"PG", "ID", "\"ID\""},
        {"FB", "orders", "\"orders\""},
        {"IB", "Orders", "\"Orders\""},
        {"Ora", "emp", "\"emp\""},
        {"DB2", "emp", "\"emp\""},
        {"Infx", "EMP", "\"EMP\""},
        // Kinds that fold to upper case want a letter first.
        {"FB", "_X", "\"_X\""},
        // Reserved words.
        {"PG", "user", "\"user\""},
        {"MySQL", "key", "`key`"},
        {"MSSQL", "Order", "[Order]"},
        {"SQLite", "group", "\"group\""},
        {"FB", "POSITION", "\"POSITION\""},
        // Anything else, with the kind's own quotes, the closing one doubled inside.
        {"PG", "t; DROP TABLE y; --", "\"t; DROP TABLE y; --\""},
        {"PG", "x\"; drop table y; --", "\"x\"\"; drop table y; --\""},
        {"MySQL", "col`q", "`col``q`"},
        {"MySQL", "a'b", "`a'b`"},
        {"MySQL", "full name", "`full name`"},
        {"MSSQL", "a]b", "[a]]b]"},
        {"MSAcc", "order items", "[order items]"},
        {"SQLite", "2nd", "\"2nd\""},
        {"SQLite", "Grüße", "\"Grüße\""},
        // Kinds without a driver here and unknown ids: standard SQL.
        {"Nexus", "a b", "\"a b\""},
        {"NoSuchKind", "MyTable", "MyTable"},
        // The generic ODBC driver does not know how its source folds: mixed case is quoted.
        {"ODBC", "a\"b", "\"a\"\"b\""},
        {"ODBC", "MyTable", "\"MyTable\""},
        {"ODBC", "orders", "orders"},
        {"ODBC", "ORDERS", "ORDERS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.driver) + " " + c.name);
        const db::Dialect& d = db::DriverRegistry::dialectOf(c.driver);
        EXPECT_EQ(d.nameText(QString::fromUtf8(c.name)), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(db::DriverRegistry::dialectOf("pg").qualifiedNameText("Sales", "orders"), "\"Sales\".orders");
    EXPECT_EQ(db::DriverRegistry::dialectOf("MySQL").qualifiedNameText({}, "order items"), "`order items`");
}

TEST(DialectNames, WhatANameMeansWithoutQuotes)
{
    EXPECT_EQ(db::DriverRegistry::dialectOf("FB").unquotedMeaning("xdb_items"), "XDB_ITEMS");
    EXPECT_EQ(db::DriverRegistry::dialectOf("PG").unquotedMeaning("MyTable"), "mytable");
    EXPECT_EQ(db::DriverRegistry::dialectOf("MySQL").unquotedMeaning("MyTable"), "MyTable");
    EXPECT_EQ(db::DriverRegistry::dialectOf("PG").unquotedMeaning("My Table"), "My Table");
}

} // namespace
