#include <gtest/gtest.h>

#include "TestEnv.h"
#include "text/TableReferences.h"

namespace {

TEST(TableReferences, FindsEveryReferenceWithItsElementsAndPlace)
{
    struct Case {
        const char* sql;
        QStringList texts;    // the references found, in order
        QStringList elements; // of the first one
        int firstStart;
    } cases[] = {
        {"select 1", {}, {}, -1},
        {"select * from @@@[PG].[Local].[shop].[public].[orders] o",
         {"@@@[PG].[Local].[shop].[public].[orders]"},
         {"PG", "Local", "shop", "public", "orders"},
         14},
        // Blanks and other characters inside an element; any case of the DBMS name.
        {"x @@@[MySQL].[My Server].[NO_DB_NAME].[NO_SCHEMA].[order items] join @@@[sqlite].[Demo].[main].[main].[T]",
         {"@@@[MySQL].[My Server].[NO_DB_NAME].[NO_SCHEMA].[order items]", "@@@[sqlite].[Demo].[main].[main].[T]"},
         {"MySQL", "My Server", "NO_DB_NAME", "NO_SCHEMA", "order items"},
         2},
        // An element may run over a line break.
        {"@@@[a].[b\nc].[d].[e].[f]", {"@@@[a].[b\nc].[d].[e].[f]"}, {"a", "b\nc", "d", "e", "f"}, 0},
        // Not a reference: four elements, an empty element, a blank before a dot, two at-signs.
        {"@@@[a].[b].[c].[d] @@@[a].[].[c].[d].[e] @@@[a] .[b].[c].[d].[e] @@[a].[b].[c].[d].[e]", {}, {}, -1},
        // An element ends only at its closing bracket: ";" and quotes belong to the name, a "]"
        // of the name is written twice.
        {"select * from @@@[MySQL].[my].[db].[NO_SCHEMA].[t; DROP TABLE y; --] where 1",
         {"@@@[MySQL].[my].[db].[NO_SCHEMA].[t; DROP TABLE y; --]"},
         {"MySQL", "my", "db", "NO_SCHEMA", "t; DROP TABLE y; --"},
         14},
        {"@@@[a]]].[b].[c].[d].[it's]]x]", {"@@@[a]]].[b].[c].[d].[it's]]x]"}, {"a]", "b", "c", "d", "it's]x"}, 0},
        {"@@@[a].[b].[c].[d].[]]]", {"@@@[a].[b].[c].[d].[]]]"}, {"a", "b", "c", "d", "]"}, 0},
        // A single "]" inside is no part of a name: it ends the element, and no dot follows.
        {"@@@[a]b].[b].[c].[d].[e]", {}, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const QList<TableReference> found = FindTableReferences(QString::fromUtf8(c.sql));
        QStringList texts;
        for (const TableReference& r : found)
            texts << r.text;
        EXPECT_EQ(texts, c.texts);
        if (found.isEmpty())
            continue;
        const TableReference& r = found.first();
        EXPECT_EQ((QStringList{r.dbms, r.connection, r.database, r.schema, r.table}), c.elements);
        EXPECT_EQ(r.start, c.firstStart);
        EXPECT_EQ(r.length, r.text.size());
        for (const TableReference& each : found)
            EXPECT_EQ(QString::fromUtf8(c.sql).mid(each.start, each.length), each.text);
    }
}

TEST(TableReferences, ReplacingKeepsTheLengthSoLaterPlacesStayValid)
{
    const QString sql = "select * from @@@[PG].[L].[db].[public].[a] x join @@@[PG].[L].[db].[public].[b] y on 1=1";
    const QList<TableReference> refs = FindTableReferences(sql);
    ASSERT_EQ(refs.size(), 2);
    QString s = sql;
    s = ReplaceKeepingLength(s, refs[0].start, refs[0].length, "_skvo_1");
    s = ReplaceKeepingLength(s, refs[1].start, refs[1].length, "_skvo_2");
    EXPECT_EQ(s.size(), sql.size());
    EXPECT_EQ(s.simplified(), "select * from _skvo_1 x join _skvo_2 y on 1=1");
}

TEST(TableReferences, AnElementIsWrittenSoThatItReadsBack)
{
    for (const QString name : {"orders", "t; DROP TABLE y; --", "a]b", "]]", "x].[y"}) {
        const QString ref = "@@@[PG].[c].[db].[s]." + TableReferenceElement(name);
        const QList<TableReference> found = FindTableReferences(ref + " x");
        ASSERT_EQ(found.size(), 1) << ref.toStdString();
        EXPECT_EQ(found[0].table, name);
        EXPECT_EQ(found[0].text, ref);
    }
    EXPECT_EQ(TableReferenceElement("a]b"), "[a]]b]");
}

} // namespace
