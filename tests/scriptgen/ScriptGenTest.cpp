// Catalogue texts of the DDL command per driver and item kind, the SELECT text from the tree
// store, and the script mapper's paste and template filling.
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "datamodule/DdlScript.h"
#include "datamodule/ScriptMapperText.h"
#include "datamodule/SelectScript.h"
#include "datamodule/SqlCommands.h"
#include "db/DriverRegistry.h"
#include "db/MemTable.h"
#include "db/Query.h"

namespace {

// A tree store with one SQL Server table holding two foreign keys and a primary key, and a
// PostgreSQL table whose columns are stored out of alphabetical order.
struct Store {
    // Connection and query over the in-memory SQLite database. The query is declared after the
    // connection it uses, so it is destroyed first.
    std::unique_ptr<db::Connection> c;
    std::unique_ptr<db::Query> q;
    Store()
    {
        // ":memory:" gives each Store its own empty database.
        auto made = db::DriverRegistry::create("SQLite", db::ConnectionParams{{"Database", ":memory:"}});
        EXPECT_OK(made);
        c = std::move(made.value());
        EXPECT_OK(c->open());
        q = std::make_unique<db::Query>(c.get());
        const QString t = "MS SQL Server > S > Shop > dbo > Tables > Orders";
        const QString p = "PostgreSQL > P > shop > public > Tables > my_t";
        // FK_b is stored before FK_a, and my_t's columns are stored as zeta, "first name", "a,b".
        // FK_x belongs to Orders2 and "other" to myXt, a name that differs from my_t only where
        // "_" stands. A path match that treated "_" as a wildcard would take them in.
        EXPECT_OK(q->exec(
            "CREATE TABLE Tree (Name TEXT, FullName TEXT, Visible INT, Type INT, Level INT, Expanded INT, Info TEXT);"
            "INSERT INTO Tree (Name, FullName, Type, Info) VALUES "
            "('FK_b', '" + t + " > Keys > FK_b', 15, '(FK)'),"
            "('PK_Orders', '" + t + " > Keys > PK_Orders', 15, '(PK)'),"
            "('PK_Other', '" + t + " > Keys > PK_Other', 15, '(PK)'),"
            "('FK_a', '" + t + " > Keys > FK_a', 15, '(FK)'),"
            "('FK_x', 'MS SQL Server > S > Shop > dbo > Tables > Orders2 > Keys > FK_x', 15, '(FK)'),"
            "('zeta', '" + p + " > Columns > zeta', 9, 'int'),"
            "('first name', '" + p + " > Columns > first name', 9, 'text'),"
            "('a,b', '" + p + " > Columns > a,b', 9, 'text'),"
            "('idx', '" + p + " > Indexes > idx', 10, ''),"
            "('other', 'PostgreSQL > P > shop > public > Tables > myXt > Columns > other', 9, 'int');"));
    }
};

// Builds a tree item from the last " > " segment as its name and the number of separators as its
// level. For example, "MS SQL Server > S > Shop > dbo > Tables > Orders" gives "Orders" and 5.
TTreeItem item(const QString& path, int type, const QString& info = {})
{
    return TTreeItem::FromRow(path, path.section(" > ", -1), info, int(path.count(" > ")), type);
}

// Splits a catalogue text at the "{$CMD DELIMITER}" marker, using the SQL family of the item's
// driver.
QStringList pieces(const QString& sql, const QString& driver)
{
    return SplitCommandText(sql, "{$CMD DELIMITER}", db::sqlFamilyOfDriverId(driver));
}

} // namespace

TEST(DdlScript, CatalogueTextPerDriverAndKind)
{
    const QString ms = "MS SQL Server > S > Shop > dbo";
    const QString pg = "PostgreSQL > P > shop > public";
    const QString my = "MySQL > M > shop > NO_SCHEMA";
    const QString ora = "Oracle > O > ORCL > HR";
    // One expected catalogue text: the fragments to find, the number of pieces it splits into, and
    // the fieldIndex and rowDelim the request must carry.
    struct Case {
        TTreeItem item;
        QStringList fragments; // in order, each in its own piece when `pieces` > 1
        int pieces;
        int fieldIndex;
        QString rowDelim;
    };
    // The SQL Server table splits into four pieces: the table text, PK_Orders, then FK_b before
    // FK_a as the store holds them, leaving no piece of its own for PK_Other or FK_x. MySQL items
    // expect fieldIndex -1 and Oracle items an empty rowDelim. A key whose info is "(UQ)" gives no
    // pieces.
    const Case cases[] = {
        {item(ms + " > Tables > Orders", 4),
         {"'CREATE TABLE ' + QUOTENAME('dbo') + '.' + QUOTENAME('Orders')", "I.name = 'PK_Orders'", "FK.name = 'FK_b'",
          "FK.name = 'FK_a'"},
         4, 0, "\r\n"},
        {item(ms + " > Tables > Orders > Indexes > IX_1", 10), {"JOIN sys.tables AS T", "'[dbo].[Orders]'", "I.name = 'IX_1'"}, 1, 0, "\r\n"},
        {item(ms + " > Views > V > Indexes > IX_v", 20), {"JOIN sys.views AS T", "'[dbo].[V]'"}, 1, 0, "\r\n"},
        {item(ms + " > Tables > Orders > Keys > PK_Orders", 15, "(PK)"), {"'[dbo].[Orders]') AND I.name = 'PK_Orders'"}, 1, 0, "\r\n"},
        {item(ms + " > Tables > Orders > Keys > FK_a", 15, "(FK)"), {"FK.name = 'FK_a'"}, 1, 0, "\r\n"},
        {item(ms + " > Tables > Orders > Constraints > DF_x", 17, "(DEFAULT)"), {"sys.default_constraints", "dc.name = 'DF_x'"}, 1, 0, "\r\n"},
        {item(ms + " > Tables > Orders > Constraints > CK_x", 17, "(CHECK)"), {"sys.check_constraints", "CC.name = 'CK_x'"}, 1, 0, "\r\n"},
        {item(ms + " > Procedures > P", 12), {"OBJECT_DEFINITION(OBJECT_ID('[dbo].[P]'))"}, 1, 0, "\r\n"},
        {item(ms + " > Sequences > Q", 13), {"sys.sequences", "SQ.name = 'Q'"}, 1, 0, "\r\n"},
        {item(ms + " > Synonyms > Syn", 6), {"sys.synonyms", "S.name = 'Syn'"}, 1, 0, "\r\n"},
        {item(ms + " > Tables > Orders > Keys > Odd", 15, "(UQ)"), {}, 0, 0, "\r\n"},
        // The sequences its defaults use before the table, their owning column after it.
        {item(pg + " > Tables > t", 4),
         {"s.seqrelid IN", "pc.relname = 't'", "d.deptype = 'a'", "'\"public\".\"t\"'::regclass", "c.table_name = 't'"},
         5, 0, "\r\n"},
        {item(pg + " > Views > v", 5), {"CREATE OR REPLACE VIEW", "table_name = 'v'"}, 1, 0, "\r\n"},
        {item(pg + " > Tables > t > Indexes > i", 10), {"pg_get_indexdef('\"public\".\"i\"'::regclass)"}, 1, 0, "\r\n"},
        {item(pg + " > Tables > t > Keys > t_pkey", 15, "(PK)"), {"c.contype = 'p'", "c.conname = 't_pkey'"}, 1, 0, "\r\n"},
        {item(pg + " > Tables > t > Keys > t_fk", 15, "(FK)"), {"c.contype = 'f'"}, 1, 0, "\r\n"},
        {item(pg + " > Tables > t > Constraints > t_u", 17, "(UNIQUE)"), {"c.contype = 'u'"}, 1, 0, "\r\n"},
        {item(pg + " > Tables > t > Triggers > tr", 18), {"t.tgname = 'tr' AND r.relname = 't'"}, 1, 0, "\r\n"},
        {item(pg + " > Functions > f", 12), {"p.proname = 'f'"}, 1, 0, "\r\n"},
        {item(pg + " > Sequences > s", 13), {"s.sequencename = 's'"}, 1, 0, "\r\n"},
        {item(my + " > Tables > t", 4), {"SHOW CREATE TABLE `t`"}, 1, -1, "\r\n"},
        // An index, key or constraint shows its whole table.
        {item(my + " > Tables > t > Indexes > i", 10), {"SHOW CREATE TABLE `t`"}, 1, -1, "\r\n"},
        {item(my + " > Tables > t > Keys > PRIMARY", 15, "(PK)"), {"SHOW CREATE TABLE `t`"}, 1, -1, "\r\n"},
        {item(my + " > Views > v", 5), {"SHOW CREATE VIEW `v`"}, 1, -1, "\r\n"},
        {item(my + " > Routines > r", 12), {"routine_schema = 'shop' AND routine_name = 'r'", "PREPARE", "EXECUTE"}, 4, -1, "\r\n"},
        {item(my + " > Tables > t > Triggers > tr", 18), {"SHOW CREATE TRIGGER `tr`"}, 1, -1, "\r\n"},
        {item(ora + " > Tables > EMP", 4), {"GET_DDL('TABLE', 'EMP', 'HR')", "ALL_COL_COMMENTS"}, 2, 0, ""},
        {item(ora + " > Views > V", 5), {"GET_DDL('VIEW', 'V', 'HR')"}, 1, 0, ""},
        {item(ora + " > Tables > EMP > Keys > FK", 15, "(FK)"), {"GET_DDL('REF_CONSTRAINT', 'FK', 'HR')"}, 1, 0, ""},
        {item(ora + " > Packages > PKG Body", 28), {"GET_DDL('PACKAGE_BODY', 'PKG', 'HR')"}, 1, 0, ""},
        {item(ora + " > Packages > PKG", 27), {"name = 'PKG' AND type IN ('PACKAGE')"}, 1, 0, ""},
        {item(ora + " > Materialized Views > MV", 26), {"GET_DDL('MATERIALIZED_VIEW', 'MV', 'HR')"}, 1, 0, ""},
        // Drivers without catalogue texts and kinds without DDL give nothing.
        {item("SQLite > Demo > main > NO_SCHEMA > Tables > t", 4), {}, 0, 0, ""},
        {item("Firebird > F > db > NO_SCHEMA > Tables > t", 4), {}, 0, 0, ""},
        {item(pg + " > Tables > t > Columns > c", 9), {}, 0, 0, "\r\n"},
    };
    // One store serves every case, and each case reads its own keys from it by path.
    Store store;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.FullName.toStdString());
        const auto keys = DdlTableKeysFromStore(*store.q, c.item.FullName);
        ASSERT_OK(keys);
        const auto r = DdlScriptRequest(c.item, keys.value());
        ASSERT_OK(r);
        EXPECT_EQ(r.value().fieldIndex, c.fieldIndex);
        EXPECT_EQ(r.value().rowDelim, c.rowDelim);
        const QStringList got = pieces(r.value().sql, c.item.BaseDriverID);
        EXPECT_EQ(got.size(), c.pieces) << r.value().sql.toStdString();
        // No "{{" placeholder is left unfilled in any text.
        EXPECT_FALSE(r.value().sql.contains("{{"));
        // With several pieces fragment i lies in piece i, else the fragments come in order.
        qsizetype at = 0;
        for (int i = 0; i < c.fragments.size(); ++i) {
            const QString& text = c.pieces > 1 ? got.value(i) : r.value().sql;
            const qsizetype found = text.indexOf(c.fragments[i], c.pieces > 1 ? 0 : at);
            EXPECT_GE(found, 0) << c.fragments[i].toStdString() << "\n" << text.toStdString();
            at = std::max<qsizetype>(at, found);
        }
    }
}

// Names go into the catalogue text escaped for the place they take: a quote in a name neither
// breaks the statement nor ends the literal early.
TEST(DdlScript, NamesAreEscapedForTheirPlace)
{
    // One name holding a single quote, a double quote, a closing bracket and a backtick, the
    // characters the filters treat.
    const QHash<QString, QString> v{{"name", "O'Hara\"]`x"}};
    struct Case {
        QString text, expected;
    };
    // Plain, dq, br and btlit double the single quote. On top of that, dq doubles the double
    // quote, br the closing bracket and btlit the backtick. bt doubles only the backtick, and raw
    // changes nothing.
    const Case cases[] = {
        {"'{{name}}'", "'O''Hara\"]`x'"},
        {"'\"{{name|dq}}\"'", "'\"O''Hara\"\"]`x\"'"},
        {"'[{{name|br}}]'", "'[O''Hara\"]]`x]'"},
        {"`{{name|bt}}`", "`O'Hara\"]``x`"},
        {"'`{{name|btlit}}`'", "'`O''Hara\"]``x`'"},
        {"{{name|raw}}", "O'Hara\"]`x"},
    };
    for (const Case& c : cases) {
        const auto filled = FillDdlSection(c.text, v);
        ASSERT_OK(filled);
        EXPECT_EQ(filled.value(), c.expected);
    }
    // In MySQL's literals a backslash escapes: it is doubled, so that it cannot take the closing
    // quote away (`a\'; DROP ...` would end the literal early).
    const QHash<QString, QString> slash{{"name", "a\\'; DROP TABLE y; -- `"}};
    // With the third argument true, the plain and btlit forms also double the backslash, so "a\'"
    // becomes "a\\''". The bt form leaves backslashes as they are.
    EXPECT_EQ(FillDdlSection("'{{name}}' '`{{name|btlit}}`' `{{name|bt}}`", slash, true).value(),
              "'a\\\\''; DROP TABLE y; -- `' '`a\\\\''; DROP TABLE y; -- ```' `a\\'; DROP TABLE y; -- ```");
    // Without it, the backslash stays single and only the quote is doubled.
    EXPECT_EQ(FillDdlSection("'{{name}}'", slash).value(), "'a\\''; DROP TABLE y; -- `'");
    // An unknown value name and an unknown filter both make the fill fail.
    EXPECT_FALSE(FillDdlSection("{{missing}}", v).ok());
    EXPECT_FALSE(FillDdlSection("{{name|odd}}", v).ok());
    // Every section of every driver fills with the values the command gives.
    const QHash<QString, QString> all{{"schema", "s'"}, {"name", "n'"}, {"rel", "r'"}, {"database", "d'"},
                                      {"source", "sys.tables"}, {"contype", "p"}, {"kind", "VIEW"}, {"kinds", "'X'"}};
    const QMap<QString, QStringList> sections{
        {"mssql", {"table", "index", "fk", "definition", "synonym", "sequence", "default", "check"}},
        {"pg", {"sequences", "table", "owned", "indexes", "comments", "view", "index", "routine", "sequence",
                "constraint", "trigger"}},
        {"mysql", {"table", "view", "routine", "trigger"}},
        {"ora", {"table", "object", "source"}}};
    // Each driver key with each of its listed sections: the text exists, fills without error and
    // leaves neither "{{" nor "-- @" behind.
    for (auto it = sections.begin(); it != sections.end(); ++it)
        for (const QString& s : it.value()) {
            SCOPED_TRACE(QString(it.key() + " " + s).toStdString());
            const QString text = DdlSection(it.key(), s);
            ASSERT_FALSE(text.isEmpty());
            const auto filled = FillDdlSection(text, all);
            ASSERT_OK(filled);
            EXPECT_FALSE(filled.value().contains("{{"));
            EXPECT_FALSE(filled.value().contains("-- @"));
        }
}

TEST(SelectScript, ColumnsFromTheStoreInStoreOrder)
{
    Store store;
    const TTreeItem t = item("PostgreSQL > P > shop > public > Tables > my_t", 4);
    // Columns come back in stored order, not sorted, and the index row under my_t stays out.
    const auto columns = SelectScriptColumns(*store.q, t.FullName);
    ASSERT_OK(columns);
    // "my_t" does not take in "myXt": "_" is no wildcard here.
    EXPECT_EQ(columns.value(), QStringList({"zeta", "first name", "a,b"}));
    // Names that are not plain are quoted as the kind quotes them, so that the statement runs.
    EXPECT_EQ(SelectScriptText(t, columns.value()),
              "SELECT\r\n\tzeta,\r\n\t\"first name\",\r\n\t\"a,b\"\r\nFROM public.my_t");
    // Above, PostgreSQL writes plain lower-case names and the public schema bare and double-quotes
    // names with a blank or comma. MySQL uses backticks for a name with a blank and for the
    // keyword "key", and a NO_SCHEMA path writes no schema.
    EXPECT_EQ(SelectScriptText(item("MySQL > M > shop > NO_SCHEMA > Tables > Customer List", 4), {"id", "full name", "key"}),
              "SELECT\r\n\tid,\r\n\t`full name`,\r\n\t`key`\r\nFROM `Customer List`");
    // Upper-case letters in a PostgreSQL name or schema bring double quotes, as "Id" and "Sales"
    // show.
    EXPECT_EQ(SelectScriptText(item("PostgreSQL > P > shop > Sales > Tables > Orders", 4), {"Id", "total"}),
              "SELECT\r\n\t\"Id\",\r\n\ttotal\r\nFROM \"Sales\".\"Orders\"");
    EXPECT_EQ(SelectScriptText(item("MySQL > M > shop > NO_SCHEMA > Views > V", 5), {"Id", "Total"}),
              "SELECT\r\n\tId,\r\n\tTotal\r\nFROM V");
    // The schema marker is matched in lower case too, and an empty column list gives "*".
    EXPECT_EQ(SelectScriptText(item("MySQL > M > shop > no_schema > Tables > T", 4), {}), "SELECT\r\n\t*\r\nFROM T");
    // Kinds 4 and 5, the Tables and Views paths here, get a SELECT text; kind 10, an index, does
    // not.
    EXPECT_TRUE(SelectScriptApplies(4));
    EXPECT_TRUE(SelectScriptApplies(5));
    EXPECT_FALSE(SelectScriptApplies(10));
}

TEST(ScriptMapper, PastedTextBecomesFieldsAndRows)
{
    struct Case {
        QString text;
        QStringList fields;
        QList<QStringList> rows;
    };
    // Header names are upper-cased with blanks turned into "_". Blank and whitespace-only lines
    // are dropped, a short row is padded with "" and extra cells are cut, so "Cy\t5\textra" keeps
    // two cells. Repeated names get "_2" and "_3", a header alone gives no rows, and blank text
    // gives nothing.
    const Case cases[] = {
        {"first name\tAge\r\nAnn\t31\r\n\r\nBob\r\n  \r\nCy\t5\textra\r\n", {"FIRST_NAME", "AGE"},
         {{"Ann", "31"}, {"Bob", ""}, {"Cy", "5"}}},
        {"Only one\nx\ny", {"ONLY_ONE"}, {{"x"}, {"y"}}},
        {"a\tb\n", {"A", "B"}, {}},
        {"Name\tname\tNAME", {"NAME", "NAME_2", "NAME_3"}, {}},
        {"  \r\n ", {}, {}},
    };
    for (const Case& c : cases) {
        const PastedTable t = ParsePastedTable(c.text);
        EXPECT_EQ(t.fields, c.fields) << c.text.toStdString();
        EXPECT_EQ(t.rows, c.rows) << c.text.toStdString();
    }
}

TEST(ScriptMapper, TemplateFilledInOnePass)
{
    // Fields FIRST_NAME, AGE and NOTE. Ann's note holds a placeholder and Bob's a "$1", to show
    // that values are not expanded again.
    const PastedTable t = ParsePastedTable("first name\tAge\tnote\nAnn\t31\t{$AGE}\nBob\t7\t$1\n");
    // Appends the cell of row r and field f to the output text.
    const auto cell = [&](QString& out, int r, int f) { out += t.rows[r][f]; };
    struct Case {
        QString templ, expected;
    };
    // The template is written once per row, in row order. "{$ not a placeholder}" and "{$}" name
    // no word, so they stay literal in each copy.
    const Case cases[] = {
        // Either case of a placeholder takes the column; a value holding a placeholder or a
        // replacement marker stays as it is.
        {"INSERT INTO p VALUES ('{$first_name}', {$AGE}, '{$Note}');\n",
         "INSERT INTO p VALUES ('Ann', 31, '{$AGE}');\nINSERT INTO p VALUES ('Bob', 7, '$1');\n"},
        {"{$FIRST_NAME}{$first_name}", "AnnAnnBobBob"},
        {"-- same\n", "-- same\n-- same\n"},
        {"{$ not a placeholder} {$}", "{$ not a placeholder} {$}{$ not a placeholder} {$}"},
    };
    for (const Case& c : cases) {
        const auto out = GenerateScript(c.templ, t.fields, int(t.rows.size()), cell);
        ASSERT_OK(out);
        EXPECT_EQ(out.value(), c.expected);
    }
    // Generation fails on a placeholder with no column and names it in the message.
    const auto unknown = GenerateScript("x {$AGE} {$Missing}", t.fields, int(t.rows.size()), cell);
    ASSERT_FALSE(unknown.ok());
    EXPECT_TRUE(unknown.message().contains("{$Missing}")) << unknown.message().toStdString();
    // Header only: an empty text.
    const auto none = GenerateScript("{$AGE}", t.fields, 0, cell);
    ASSERT_OK(none);
    EXPECT_EQ(none.value(), QString());
    // Progress is reported and may stop the run.
    int calls = 0;
    // Over 10000 rows the progress callback is called twice. Its false answer once done reaches
    // 4000 stops the run, which still counts as a success but yields an empty text.
    const auto stopped = GenerateScript("{$AGE}", t.fields, 10000, [](QString& out, int, int) { out += '1'; },
                                        [&](int done) { ++calls; return done < 4000; });
    ASSERT_OK(stopped);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(stopped.value().isEmpty());
}

// Cells of the pasted table are decoded straight into the script: any text, nulls and
// non-text fields come out as their text.
TEST(ScriptMapper, MemTableCellsAppendAsText)
{
    db::FieldDef memo;
    memo.name = "M";
    memo.type = db::FieldType::WideMemo;
    db::FieldDef number;
    number.name = "N";
    number.type = db::FieldType::Integer;
    // One wide memo field and one integer field.
    db::MemTable t({memo, number});
    // Text with non-ASCII characters and quotes, and a text of 100000 characters; both must come
    // out unchanged.
    const QString odd = QString::fromUtf8("Ærø ✓ \xF0\x9D\x84\x9E 'x'");
    const QString big(100000, QChar(0x263A));
    t.beginRow(); t.addText(QStringView(odd)); t.addInt(42); t.endRow();
    // A null cell appends nothing, so it shows as an empty slot between the bars.
    t.beginRow(); t.addNull(); t.addNull(); t.endRow();
    t.beginRow(); t.addText(QStringView(big)); t.addInt(-1); t.endRow();
    t.finishAppend();
    QString out = "<";
    // Records are numbered from 1 here, fields from 0.
    for (int rec = 1; rec <= 3; ++rec)
        for (int f = 0; f < 2; ++f) {
            AppendMemTableCell(out, t, rec, f);
            out += '|';
        }
    EXPECT_EQ(out, "<" + odd + "|42|||" + big + "|-1|");
}
