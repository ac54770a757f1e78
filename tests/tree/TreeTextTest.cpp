/*
 * Tests the text helpers behind the catalogue tree by calling each one directly and comparing its
 * output. The helpers are the size suffix and attribute words of a meta entry, the printf-like SQL
 * filler, the built-in and replacement catalogue query for each driver, and the batched INSERT
 * statements that stage catalogue rows.
 */
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "TreeFixture.h"
#include "datamodule/CatalogQuery.h"
#include "datamodule/MetaEntryText.h"
#include "datamodule/TreeStaging.h"

namespace {

TEST(TreeText, SizeText)
{
    // Each case gives the three size fields and the expected suffix. Zeros drop out only at the
    // ends, so (10,0,5) keeps its middle zero. 2147483647 in either precision or length prints as
    // MAX.
    struct Case {
        qint64 precision, scale, length;
        const char* expected;
    } cases[] = {
        {0, 0, 50, "(50)"},                 // varchar(50)
        {10, 2, 0, "(10,2)"},               // numeric(10,2)
        {0, 0, 2147483647, "(MAX)"},        // unlimited length
        {0, 0, 0, ""},                      // integer: nothing to show
        {10, 0, 5, "(10,0,5)"},             // a zero between two others stays
        {0, 3, 0, "(3)"},
        {2147483647, 0, 0, "(MAX)"},
    };
    // The streamed triple names the failing case in the message.
    for (const Case& c : cases)
        EXPECT_EQ(MetaSizeText(c.precision, c.scale, c.length), c.expected)
            << c.precision << "," << c.scale << "," << c.length;
}

// Bit 2 reads AllowNull, adding 128 appends Default after a plus, and no bits reads None.
TEST(TreeText, AttributeWords)
{
    EXPECT_EQ(MetaAttributesText(2), "AllowNull");
    EXPECT_EQ(MetaAttributesText(2 | 128), "AllowNull+Default");
    EXPECT_EQ(MetaAttributesText(0), "None");
}

// A bare %s takes the next argument and %% is a literal percent. %n:s takes argument n and moves
// the cursor, so the next %s takes n+1. In the second check %1:s gives y, %0:s gives x, and the
// bare %s continues at index 1, giving y again.
TEST(TreeText, FormatSqlText)
{
    EXPECT_EQ(FormatSqlText("SET x = '%s'; SELECT 1 %s;", {"A > B > ", " WHERE y"}).value(),
              "SET x = 'A > B > '; SELECT 1  WHERE y;");
    EXPECT_EQ(FormatSqlText("LIKE 'a%%' %1:s %0:s %s", {"x", "y"}).value(), "LIKE 'a%' y x y")
        << "an index sets where the next %s continues";
    EXPECT_EQ(FormatSqlText("%s only", {"one", "unused"}).value(), "one only");
    EXPECT_EQ(FormatSqlText("'%s'", {"50%s and %d"}).value(), "'50%s and %d'")
        << "arguments are not formatted again";

    // Each format fails with one argument: a second %s with none left, a percent before a quote, a
    // type other than s, a trailing percent, an index past the list, and an index without s.
    for (const char* bad : {"%s %s", "LIKE 'a%'", "%d", "100%", "%2:s", "%1x"}) {
        const db::Result<QString> out = FormatSqlText(bad, {"only"});
        ASSERT_FALSE(out.ok()) << bad;
        EXPECT_TRUE(out.message().startsWith("Format '")) << bad;
    }
}

TEST(TreeText, BuiltInQueriesTakeTheirParameters)
{
    // Each built-in text fills with the arguments its driver gets and nothing else: a stray
    // percent sign or a missing placeholder would break every load of that kind.
    struct Case {
        const char* id;
        QStringList args;
    } cases[] = {
        {"MSSQL", {"<prefix>", "<filter>"}},
        {"pg", {"<prefix>", "<filter>"}},
        {"MySQL", {"<prefix>"}},
    };
    // Every argument must appear exactly once in the filled text, so no placeholder is repeated.
    for (const Case& c : cases) {
        const QString text = BuiltInCatalogQuery(c.id);
        ASSERT_FALSE(text.isEmpty()) << c.id;
        const db::Result<QString> out = FormatSqlText(text, c.args);
        ASSERT_OK(out) << c.id;
        for (const QString& a : c.args)
            EXPECT_EQ(out->count(a), 1) << c.id << " " << a.toStdString();
        // Dropping the last argument must leave a placeholder unfilled and make the fill fail.
        EXPECT_FALSE(FormatSqlText(text, c.args.mid(0, c.args.size() - 1)).ok()) << c.id;
    }
    const QString ora = BuiltInCatalogQuery("Ora");
    EXPECT_TRUE(ora.startsWith("-- Since in Oracle each user account owns a single schema"));
    EXPECT_GT(ora.count("'@dbname'"), 20);
    EXPECT_FALSE(ora.trimmed().endsWith(';')) << "the Oracle client refuses a statement ending in ;";
    // SQLite has an empty built-in text, while ODBC has no catalogue query at all.
    EXPECT_EQ(BuiltInCatalogQuery("SQLite"), "");
    EXPECT_FALSE(HasCatalogQuery("ODBC"));
}

TEST(TreeText, ReplacementFileWinsAndMayBeEmpty)
{
    IsolatedSettings iso;
    const QString dir = iso.settingsDir();
    // The replacement file sits directly in the settings directory, named db plus the lowercased
    // driver id plus .sql: MySQL maps to dbmysql.sql and PG to dbpg.sql.
    EXPECT_EQ(CatalogReplacementPath(dir, "MySQL"), dir + "dbmysql.sql");
    // Without the file the built-in text is returned; once the file exists its content wins.
    EXPECT_EQ(CatalogQueryText(dir, "PG"), BuiltInCatalogQuery("PG"));
    writeFile(dir + "dbpg.sql", "SELECT 'mine';");
    EXPECT_EQ(CatalogQueryText(dir, "PG"), "SELECT 'mine';");
    writeFile(dir + "dbpg.sql", "");
    EXPECT_EQ(CatalogQueryText(dir, "PG"), "") << "an empty file is an empty query, not the built-in one";
}

TEST(TreeText, StagingSendsBatchesOf500)
{
    QList<QVariantList> rows;
    // 1234 rows split as 500 + 500 + 234, giving three statements. The seventh row carries a NULL
    // info value.
    for (int i = 1; i <= 1234; ++i)
        rows << QVariantList{QString("c%1").arg(i), 9, i == 7 ? QVariant() : QVariant("it's"),
                             QString("A > B > c%1").arg(i)};
    const auto table = catalogueTable(rows);
    QStringList statements;
    QList<QVariantList> params;
    const auto collect = [&](const QString& sql, const QVariantList& values) -> db::Result<> {
        statements << sql;
        params << values;
        return {};
    };
    (void)TreeStaging::StageRows(*table, collect);
    ASSERT_EQ(statements.size(), 3);
    const QString head = "INSERT INTO tree_tmp (Name, FullName, Visible, Type, Expanded, Info) VALUES ";
    QList<int> lines, bound;
    for (int i = 0; i < statements.size(); ++i) {
        const QString& s = statements[i];
        EXPECT_TRUE(s.startsWith(head));
        EXPECT_TRUE(s.endsWith(")")) << "no separator after the last row";
        // Rows are joined by "),\r\n", so the row count of a statement is one more than its
        // separators.
        lines << int(s.count("),\r\n")) + 1;
        bound << int(params[i].size());
        // Visible and Expanded are written as literal 0, so each row binds only four values: 500
        // rows give 2000 parameters and the last 234 give 936.
        EXPECT_EQ(s.count('?'), params[i].size());
    }
    EXPECT_EQ(lines, (QList<int>{500, 500, 234}));
    EXPECT_EQ(bound, (QList<int>{2000, 2000, 936}));
    EXPECT_TRUE(statements[0].contains("(?, ?, 0, ?, 0, ?),\r\n"));
    // Values are bound as Name, FullName, Type, Info, not in the order the source rows were built.
    EXPECT_EQ(params[0].mid(0, 4), (QVariantList{"c1", "A > B > c1", 9, "it's"}));
    // Index 6*4+3 is the fourth value of the seventh row, the one built with a NULL info. It is
    // bound as an empty but non-null string.
    EXPECT_EQ(params[0][6 * 4 + 3].toString(), "") << "NULL reads as empty text";
    EXPECT_FALSE(params[0][6 * 4 + 3].toString().isNull());

    statements.clear();
    (void)TreeStaging::StageRows(*catalogueTable({}), collect);
    EXPECT_TRUE(statements.isEmpty());
}

} // namespace
