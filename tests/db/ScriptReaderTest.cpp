/*
 * Checks how db::ScriptReader cuts SQL scripts into items for each SqlFamily, reading either a
 * whole QString or a device in pieces through db::ScriptSource. The items helper drives the
 * reader: it calls next() until that returns false, and after any item flagged copyData it drains
 * readData() until a result other than Chunk before asking for the next item. Each item is
 * flattened to one string, so one list compares kind, text, line and COPY payload at once. Other
 * tests change the reader's state between next() calls (setBackslashEscapes, setFamily,
 * noDataFollows) and read whole corpus files.
 */
#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "db/ScriptReader.h"
#include "text/TextCodec.h"

namespace {

using db::ScriptReader;
using db::SqlFamily;

// Every item of `script` as text: statements as they are, commands and problems marked, data
// lines of a COPY after the statement. `chunkBytes` > 0 reads the script from a device in pieces
// of that size (UTF-8).
QStringList items(const QString& script, SqlFamily family, ScriptReader::Options options = {},
                  qint64 chunkBytes = 0, bool withLines = false)
{
    // The QBuffer reads from this array in place, so the array must outlive the buffer and the
    // reader; all three are locals of this function.
    QByteArray bytes = script.toUtf8();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // With chunkBytes 0 the QString itself is handed over and the buffer is opened but never read.
    db::ScriptSource source = chunkBytes > 0 ? db::ScriptSource(&buffer, chunkBytes) : db::ScriptSource(script);
    ScriptReader reader(source, family, std::move(options));
    QStringList out;
    ScriptReader::Item item;
    // The same item object is refilled on each call; the expected lists of the problem cases show
    // that nothing comes after a Problem item.
    while (reader.next(item)) {
        QString text = item.text;
        // The prefixes let one string carry kind and text together; any other kind keeps its bare
        // text.
        if (item.kind == ScriptReader::Item::Kind::Command)
            text = "CMD " + text;
        else if (item.kind == ScriptReader::Item::Kind::Problem)
            text = "PROBLEM " + text;
        else if (item.kind == ScriptReader::Item::Kind::ClientCommand)
            text = "CLIENT " + text;
        // Only item lines get a number; the DATA entry added below never does, as the expected
        // list in LinesAreThoseOfTheWholeText shows.
        if (withLines)
            text = QString::number(item.line) + ": " + text;
        out << text;
        // The COPY payload has to be read before the next call to next(). Chunks are joined until
        // the first result that is not Chunk or not ok: for "COPY t FROM stdin;\n1\n2\n\\.\n" the
        // joined data is "1\n2\n", without the closing "\." line.
        if (item.copyData) {
            QString data, chunk;
            // End only gives d a starting value; the loop assigns before every test.
            db::Result<ScriptReader::Data> d = ScriptReader::Data::End;
            while ((d = reader.readData(chunk)).ok() && d.value() == ScriptReader::Data::Chunk)
                data += chunk;
            // A failed data read is recorded as a PROBLEM entry right after its COPY statement,
            // which is how a NUL inside COPY data shows up in the problem cases.
            out << (d.ok() ? QString("DATA " + data) : QString("PROBLEM " + d.message()));
        }
    }
    return out;
}

// A script, the family it is cut as, and the item texts expected in order.
struct Case {
    SqlFamily family;
    const char* script;
    QStringList expected;
};

// Each family cuts as its own command-line client does; comments inside a statement stay in it.
const Case kCases[] = {
    {SqlFamily::Standard, "select 1; select 2;;  ; select 3", {"select 1", "select 2", "select 3"}},
    {SqlFamily::Standard,
     "-- lead; in\nselect 'a;b', \"c;d\" -- x;y\n from t; /* between; */ select 2 /* in; */ + 1; -- trail;",
     {"select 'a;b', \"c;d\" -- x;y\n from t", "select 2 /* in; */ + 1"}},
    {SqlFamily::Standard, "select 'it''s;' ; y", {"select 'it''s;' ", "y"}},
    {SqlFamily::Standard, "select `a;b`", {"select `a", "b`"}},
    {SqlFamily::PostgreSQL,
     "create function f() returns int as $$ begin return 1; end $$ language plpgsql; select f()",
     {"create function f() returns int as $$ begin return 1; end $$ language plpgsql", "select f()"}},
    {SqlFamily::PostgreSQL, "do $body$ begin raise notice '$$;'; end $body$; z",
     {"do $body$ begin raise notice '$$;'; end $body$", "z"}},
    {SqlFamily::PostgreSQL, "select $1; select a$b$c; select 2", {"select $1", "select a$b$c", "select 2"}},
    {SqlFamily::PostgreSQL, "select E'it\\'s;'; select 'a\\'; select 2",
     {"select E'it\\'s;'", "select 'a\\'", "select 2"}},
    {SqlFamily::PostgreSQL, "/* a /* b; */ c; */ select 1; select 2", {"select 1", "select 2"}},
    {SqlFamily::PostgreSQL,
     "create rule r as on insert to t do instead (insert into a values (1); insert into b values (2)); select 3",
     {"create rule r as on insert to t do instead (insert into a values (1); insert into b values (2))", "select 3"}},
    {SqlFamily::PostgreSQL,
     "create procedure p() language sql begin atomic insert into t values (1); select case when true then 1 end; end; call p()",
     {"create procedure p() language sql begin atomic insert into t values (1); select case when true then 1 end; end",
      "call p()"}},
    {SqlFamily::MySQL, "DELIMITER $$\nCREATE PROCEDURE p() BEGIN SELECT 1; END $$\nDELIMITER ;\nCALL p();",
     {"CREATE PROCEDURE p() BEGIN SELECT 1; END ", "CALL p()"}},
    {SqlFamily::MySQL,
     "DELIMITER ;;\n/*!50003 CREATE*/ /*!50003 TRIGGER t BEFORE INSERT ON x FOR EACH ROW BEGIN SET NEW.a = 1; END */;;\n"
     "DELIMITER ;\n/*!40101 SET NAMES utf8mb4 */;\n/*M!999999\\- enable the sandbox mode */\nselect 1;",
     {"/*!50003 CREATE*/ /*!50003 TRIGGER t BEFORE INSERT ON x FOR EACH ROW BEGIN SET NEW.a = 1; END */",
      "/*!40101 SET NAMES utf8mb4 */", "/*M!999999\\- enable the sandbox mode */\nselect 1"}},
    {SqlFamily::MySQL, "insert into t values ('O\\'Brien;'), (\"a\\\"b;\");\n# comment; here\nselect 2--1;",
     {"insert into t values ('O\\'Brien;'), (\"a\\\"b;\")", "select 2--1"}},
    {SqlFamily::MySQL, "select 1 -- c;\n; select 2", {"select 1 -- c;\n", "select 2"}},
    {SqlFamily::SQLite,
     "CREATE TRIGGER tr AFTER INSERT ON t BEGIN UPDATE t SET a = CASE WHEN 1 THEN 2 END; INSERT INTO u VALUES (1); END;"
     " select [a;b], `c;d` from t",
     {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN UPDATE t SET a = CASE WHEN 1 THEN 2 END; INSERT INTO u VALUES (1); END",
      "select [a;b], `c;d` from t"}},
    {SqlFamily::SQLite, "BEGIN TRANSACTION; select 1; COMMIT;", {"BEGIN TRANSACTION", "select 1", "COMMIT"}},
    {SqlFamily::Firebird, "SET TERM ^ ;\nCREATE PROCEDURE p AS BEGIN x = 1; END^\nSET TERM ; ^\nSELECT 1 FROM RDB$DATABASE;",
     {"CREATE PROCEDURE p AS BEGIN x = 1; END", "SELECT 1 FROM RDB$DATABASE"}},
    {SqlFamily::SqlServer,
     "select 1; select 2\nGO\ncreate procedure p as begin select 1; end\n  go  \nselect [a;b]\nGO 2 -- twice\ngoto_x",
     {"select 1; select 2\n", "create procedure p as begin select 1; end\n", "select [a;b]\n", "goto_x"}},
    {SqlFamily::Oracle,
     "create table t (a int);\nCREATE OR REPLACE PROCEDURE p IS BEGIN x := 1; y := q'[it's; ok]'; END;\n/\n"
     "select 1 from dual;\n/\nBEGIN p; END;\n/\n",
     {"create table t (a int)", "CREATE OR REPLACE PROCEDURE p IS BEGIN x := 1; y := q'[it's; ok]'; END;\n",
      "select 1 from dual", "BEGIN p; END;\n"}},
    // A dump fences itself with psql's \restrict; other meta-commands are the client's, not SQL.
    {SqlFamily::PostgreSQL, "\\restrict k3y\nselect 1;\n\\connect other\nselect 2\n\\unrestrict k3y\n",
     {"select 1", "CLIENT \\connect other", "select 2\n"}},
    {SqlFamily::PostgreSQL, "COPY t (a, b) FROM stdin;\n1\tx;y\r\n2\t'q\n\\.\nselect 1;",
     {"COPY t (a, b) FROM stdin", "DATA 1\tx;y\r\n2\t'q\n", "select 1"}},
    {SqlFamily::PostgreSQL, "copy t from STDIN with (format csv) ;\n\\.\n", {"copy t from STDIN with (format csv) ", "DATA "}},
    // A cross-DBMS reference is one token in every family: what its brackets hold is a name.
    {SqlFamily::Standard, "select * from @@@[MySQL].[my].[db].[NO_SCHEMA].[t; DROP TABLE y; --]; select 2",
     {"select * from @@@[MySQL].[my].[db].[NO_SCHEMA].[t; DROP TABLE y; --]", "select 2"}},
    {SqlFamily::MySQL, "select * from @@@[a].[b].[c].[d].[it's; x]]y] t; select 2",
     {"select * from @@@[a].[b].[c].[d].[it's; x]]y] t", "select 2"}},
    {SqlFamily::SqlServer, "select * from @@@[a].[b].[c].[d].[x\nGO\n;y]\nGO\nselect 2",
     {"select * from @@@[a].[b].[c].[d].[x\nGO\n;y]\n", "select 2"}},
    {SqlFamily::PostgreSQL, "select a @@@ b; select @@@[x; y]; z", {"select a @@@ b", "select @@@[x; y]", "z"}},
};

TEST(ScriptReader, CutsAsEachFamilysClient)
{
    // The family is printed as its number so a failing case can be told apart from the same script
    // in another family.
    for (const Case& c : kCases)
        EXPECT_EQ(items(c.script, c.family), c.expected) << int(c.family) << ": " << c.script;
}

// Each case is read again in pieces of 1, 2, 3 and 7 bytes and must give the same list as reading
// it whole.
TEST(ScriptReader, ReadingInPiecesCutsTheSame)
{
    // Every construct may be split between two reads of a file.
    for (const Case& c : kCases)
        for (qint64 chunk : {1, 2, 3, 7})
            EXPECT_EQ(items(c.script, c.family, {}, chunk), c.expected) << chunk << ": " << c.script;
}

TEST(ScriptReader, LinesAreThoseOfTheWholeText)
{
    ScriptReader::Options options;
    options.command = QRegularExpression("{\\$CMD\\s+(.*)}", QRegularExpression::CaseInsensitiveOption);
    const QString script = "\n-- header\n\nselect 1;\n  select\n 2; /* x\n */ select {$CMD CONNECT \"a > b\"} 3;\n"
                           "COPY t FROM stdin;\n1\n2\n\\.\nselect 'a\nb' as c;";
    const QStringList expected{"4: select 1", "5: select\n 2", "7: select ", "7: CMD {$CMD CONNECT \"a > b\"}",
                               "7: 3", "8: COPY t FROM stdin", "DATA 1\n2\n", "12: select 'a\nb' as c"};
    EXPECT_EQ(items(script, SqlFamily::PostgreSQL, options, 0, true), expected);
    // Reading in 5-byte pieces must give the same line numbers.
    EXPECT_EQ(items(script, SqlFamily::PostgreSQL, options, 5, true), expected);
}

TEST(ScriptReader, ProblemsNameTheirLineAndEndTheScript)
{
    struct ProblemCase {
        SqlFamily family;
        const char* script;
        QStringList expected;
    };
    const ProblemCase cases[] = {
        {SqlFamily::Standard, "select 1;\nselect 'x;\nselect 2;", {"select 1", "PROBLEM Unterminated string literal starting at line 2"}},
        {SqlFamily::Standard, "a;\n/* open", {"a", "PROBLEM Unterminated comment starting at line 2"}},
        {SqlFamily::PostgreSQL, "select $x$ open", {"PROBLEM Unterminated dollar-quoted body starting at line 1"}},
        {SqlFamily::MySQL, "select 'a\\';", {"PROBLEM Unterminated string literal starting at line 1"}},
        {SqlFamily::SQLite, "a;\nb;\ninsert into nt values (1);@NUL@insert into nt values (2);\n",
         {"a", "b", "insert into nt values (1)",
          "PROBLEM NUL character at line 3 (the file is not text, or UTF-16 text without a byte-order mark)"}},
        {SqlFamily::PostgreSQL, "COPY t FROM stdin; 1\n\\.\n",
         {"COPY t FROM stdin", "PROBLEM Text after COPY ... FROM STDIN at line 1 (its data must start on the next line)"}},
        {SqlFamily::PostgreSQL, "COPY t FROM stdin;\n1\n2@NUL@\n\\.\n",
         {"COPY t FROM stdin", "PROBLEM NUL character at line 3 (the file is not text, or UTF-16 text without a byte-order mark)"}},
    };
    for (const ProblemCase& c : cases) {
        // A zero byte written inside the C string would end it for fromUtf8, so the NUL is put in
        // afterwards through the @NUL@ marker.
        const QString script = QString::fromUtf8(c.script).replace("@NUL@", QString(QChar(0)));
        EXPECT_EQ(items(script, c.family), c.expected) << c.script;
    }
    // Outside strict reading an open literal runs to the end and an open comment is text.
    ScriptReader::Options lenient;
    // With strict off, an open literal takes the rest of the script into one statement, while an
    // open comment is plain text, so the semicolon after it still cuts.
    lenient.strict = false;
    EXPECT_EQ(items("select 1; select 'open; select 2", SqlFamily::Standard, lenient),
              (QStringList{"select 1", "select 'open; select 2"}));
    EXPECT_EQ(items("select 1; select /* open; select 2", SqlFamily::Standard, lenient),
              (QStringList{"select 1", "select /* open", "select 2"}));
}

TEST(ScriptReader, Utf16WithoutByteOrderMarkIsRefusedWithItsMarkAccepted)
{
    const QString text = QString::fromUtf8("select 'Grüße';\nselect 2;");
    QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    auto read = [](QByteArray bytes) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // Pieces of 3 bytes cut through the two-byte code units.
        db::ScriptSource source(&buffer, 3);
        ScriptReader reader(source, SqlFamily::Standard, {});
        // findProblem reads the reader to its end and gives a failed Result carrying the first
        // problem's message.
        return ScriptReader::findProblem(reader);
    };
    const db::Result<> withoutMark = read(utf16);
    ASSERT_FALSE(withoutMark.ok());
    EXPECT_TRUE(withoutMark.message().startsWith("NUL character at line 1")) << withoutMark.message().toStdString();
    // FF FE is the little-endian UTF-16 byte-order mark; with it in front the same bytes read
    // without a problem.
    EXPECT_OK(read(QByteArray("\xFF\xFE", 2) + utf16));
}

TEST(ScriptReader, SessionSettingsAndFamilyChangesApplyFromTheNextStatement)
{
    // In MySQL the backslash in 'a\';' escapes the quote, so the semicolon inside the literal does
    // not end the first statement.
    db::ScriptSource source(QString("select 'a\\';' as x;\nselect 'C:\\';\nDELIMITER //\nselect 1//\nselect 2;"));
    ScriptReader reader(source, SqlFamily::MySQL, {});
    ScriptReader::Item item;
    ASSERT_TRUE(reader.next(item));
    EXPECT_EQ(item.text, "select 'a\\';' as x") << "backslashes escape at first";
    // The change applies from the next call to next(): 'C:\' now closes at its second quote.
    reader.setBackslashEscapes(false); // as after SET sql_mode = 'NO_BACKSLASH_ESCAPES'
    ASSERT_TRUE(reader.next(item));
    EXPECT_EQ(item.text, "select 'C:\\'");
    ASSERT_TRUE(reader.next(item));
    EXPECT_EQ(item.text, "select 1");
    // The DELIMITER line gives no item; delimiter() reports the one now in force.
    EXPECT_EQ(reader.delimiter(), "//");
    // After the switch ";" ends "select 2" although the MySQL delimiter was "//", so the new
    // family brings its own delimiter.
    reader.setFamily(SqlFamily::PostgreSQL); // a CONNECT to another kind: its own delimiter
    ASSERT_TRUE(reader.next(item));
    EXPECT_EQ(item.text, "select 2");
    EXPECT_FALSE(reader.next(item));
}

TEST(ScriptReader, CommentsGoFromCodeAsTheFamilyWritesThem)
{
    EXPECT_EQ(ScriptReader::withoutComments("DELETE FROM t -- x\n/* y; */;", SqlFamily::Standard), "DELETE FROM t  \n ;");
    EXPECT_EQ(ScriptReader::withoutComments("select '--' /* a /* b */ c */ x", SqlFamily::PostgreSQL), "select '--'   x");
    EXPECT_EQ(ScriptReader::withoutComments("/*!40101 SET x */ # c\nselect 1--1", SqlFamily::MySQL),
              "/*!40101 SET x */  \nselect 1--1");
}

// The corpus's scripts of every family read to their end; the families without a server here are
// checked against their own clients' rules: SQL Server batches end at GO lines, Oracle's PL/SQL
// blocks and types at "/" lines.
TEST(ScriptReader, CorpusScriptsOfEveryFamily)
{
    // Stops at once, printing the path, when the corpus directory is absent, instead of failing on
    // every file.
    ASSERT_TRUE(QFileInfo(corpusPath("")).isDir()) << corpusPath("").toStdString();
    // Any Problem item fails the test; texts are trimmed so the checks below ignore surrounding
    // whitespace.
    auto read = [](const QString& relative, SqlFamily family) {
        QFile f(corpusPath(relative));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << relative.toStdString();
        db::ScriptSource source(&f);
        ScriptReader reader(source, family, {});
        QStringList out;
        ScriptReader::Item item;
        while (reader.next(item)) {
            EXPECT_NE(item.kind, ScriptReader::Item::Kind::Problem) << relative.toStdString() << ": " << item.text.toStdString();
            out << item.text.trimmed();
        }
        return out;
    };
    const struct {
        const char* file;
        SqlFamily family;
    } files[] = {
        {"chinook/Chinook_PostgreSql.sql", SqlFamily::PostgreSQL}, {"chinook/Chinook_MySql.sql", SqlFamily::MySQL},
        {"chinook/Chinook_Sqlite.sql", SqlFamily::SQLite},         {"chinook/Chinook_SqlServer.sql", SqlFamily::SqlServer},
        {"chinook/Chinook_Oracle.sql", SqlFamily::Oracle},         {"chinook/Chinook_Db2.sql", SqlFamily::Standard},
        {"sakila/postgres-sakila-schema.sql", SqlFamily::PostgreSQL}, {"sakila/mysql-sakila-schema.sql", SqlFamily::MySQL},
        {"sakila/sqlite-sakila-schema.sql", SqlFamily::SQLite},    {"sakila/sql-server-sakila-schema.sql", SqlFamily::SqlServer},
        {"sakila/oracle-sakila-schema.sql", SqlFamily::Oracle},    {"sakila/db2-sakila-schema.sql", SqlFamily::Standard},
    };
    // Every corpus file must give at least one item.
    for (const auto& f : files)
        EXPECT_FALSE(read(f.file, f.family).isEmpty()) << f.file;

    const QStringList batches = read("chinook/Chinook_SqlServer.sql", SqlFamily::SqlServer);
    // A GO line left inside a batch would mean a batch end was missed; the multiline option makes
    // ^ and $ match at each line.
    const QRegularExpression goLine("^\\s*GO\\s*$", QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    EXPECT_GE(batches.size(), 30);
    for (const QString& b : batches)
        EXPECT_FALSE(goLine.match(b).hasMatch()) << b.left(200).toStdString();

    const QStringList blocks = read("sakila/oracle-sakila-schema-pl-sql.sql", SqlFamily::Oracle);
    // The "/" line ends an Oracle block and the block keeps its own closing "END;", as in the
    // Oracle case of kCases, so every block ends with ';'.
    EXPECT_EQ(blocks.size(), 20);
    for (const QString& b : blocks)
        EXPECT_TRUE(b.endsWith(';')) << b.left(200).toStdString();
    // value(0) gives an empty string on an empty list, so the check fails instead of crashing.
    EXPECT_TRUE(blocks.value(0).startsWith("BEGIN\n  FOR r IN")) << blocks.value(0).toStdString();
}

// A CR alone ends a line as psql (and PostgreSQL) read it: a "--" comment ends there, a client
// command may start the next line, COPY data lines end there. Elsewhere only the line numbers
// count it: MySQL and SQLite end a "--" comment at a line feed only, as their servers do.
TEST(ScriptReader, LinesEndedByCrAlone)
{
    EXPECT_EQ(items("-- header\rselect 1;\rselect 2; -- trailing\rselect 3;\r\\restrict k\r\\connect x\r", SqlFamily::PostgreSQL,
                    {}, 0, true),
              (QStringList{"2: select 1", "3: select 2", "4: select 3", "6: CLIENT \\connect x"}));
    EXPECT_EQ(items("COPY t FROM stdin;\r1\tx\r2\ty\r\\.\rselect 1;", SqlFamily::PostgreSQL),
              (QStringList{"COPY t FROM stdin", "DATA 1\tx\r2\ty\r", "select 1"}));
    // A CR LF split across 3-byte pieces still ends one data line: the data is "1\r\n".
    EXPECT_EQ(items("COPY t FROM stdin;\r\n1\r\n\\.\r\nselect 1;", SqlFamily::PostgreSQL, {}, 3),
              (QStringList{"COPY t FROM stdin", "DATA 1\r\n", "select 1"}));
    EXPECT_EQ(items("select 1;\rselect 2 -- c\r, 3;\r\nselect 4;", SqlFamily::MySQL, {}, 0, true),
              (QStringList{"1: select 1", "2: select 2 -- c\r, 3;\r\nselect 4"}));
}

// PostgreSQL reads backslash escapes in ordinary literals while standard_conforming_strings is
// off: the reader follows the script's SET and RESET of it, and what the session says once a
// statement ran (setBackslashEscapes); E'...' always has them.
TEST(ScriptReader, StandardConformingStringsDecideBackslashes)
{
    // Turning the setting off turns escapes on, so 'it\'s; x' is one literal; with it on, 'c:\'
    // closes at its second quote; off again, '\\' is an escaped backslash; after RESET ALL, '\' is
    // a whole literal, while E'q\'' keeps its escape.
    EXPECT_EQ(items("SET standard_conforming_strings = off;\nselect 'it\\'s; x';\nSET SESSION standard_conforming_strings TO 'on';\n"
                    "select 'c:\\';\nset standard_conforming_strings=false;\nselect 'a\\\\';\nRESET ALL;\nselect E'q\\'', '\\';",
                    SqlFamily::PostgreSQL),
              (QStringList{"SET standard_conforming_strings = off", "select 'it\\'s; x'",
                           "SET SESSION standard_conforming_strings TO 'on'", "select 'c:\\'",
                           "set standard_conforming_strings=false", "select 'a\\\\'", "RESET ALL", "select E'q\\'', '\\'"}));
    db::ScriptSource source(QString("select 'x\\'; select 1';\nselect 'y\\';"));
    ScriptReader reader(source, SqlFamily::PostgreSQL, {});
    // With escapes on, 'x\'; select 1' is one literal, so the first item runs to the last quote.
    reader.setBackslashEscapes(true); // the session's setting changed by a function call
    ScriptReader::Item item;
    ASSERT_TRUE(reader.next(item));
    EXPECT_EQ(item.text, "select 'x\\'; select 1'");
    // Now 'y\' ends at its second quote.
    reader.setBackslashEscapes(false);
    ASSERT_TRUE(reader.next(item));
    EXPECT_EQ(item.text, "select 'y\\'");
}

// A COPY the server refused has no data: the lines after it are statements again.
TEST(ScriptReader, NoDataFollowsARefusedCopy)
{
    db::ScriptSource source(QString("COPY t FROM stdin WITH (FORMAT csv, FORCE_QUOTE(a));\nselect 1;\n\\.\nselect 2;"));
    ScriptReader reader(source, SqlFamily::PostgreSQL, {});
    ScriptReader::Item item;
    ASSERT_TRUE(reader.next(item));
    // The statement is flagged as having data even with a FORMAT csv option list.
    ASSERT_TRUE(item.copyData);
    // Called in place of readData; the lines after the COPY are read as statements again.
    reader.noDataFollows();
    QStringList rest;
    while (reader.next(item))
        rest << item.text;
    // The "\." line no longer ends data and comes back as an item of its own.
    EXPECT_EQ(rest, (QStringList{"select 1", "\\.", "select 2"}));
}

// Bytes that are not UTF-8 are kept as escapes, whatever the pieces the file is read in, and
// the commands and COPY statements after them are still recognised.
TEST(ScriptReader, BytesThatAreNotUtf8AreKept)
{
    const QByteArray bytes = "select 'caf\xe9', x'\xff\xfe' -- \xc3\n;\n{$CMD CONNECT \"a\"}\nCOPY t FROM stdin; -- \xe9\n\xe9\t1\n\\.\n"
                             "select '\xe2\x82\xac \xe2\x82';";
    // Each byte that is not part of valid UTF-8 becomes one character of U+DC00 plus the byte,
    // e.g. 0xE9 gives 0xDCE9.
    const QString e9 = QString(QChar(0xDCE9));
    const QStringList expected{"select 'caf" + e9 + "', x'" + QChar(0xDCFF) + QChar(0xDCFE) + "' -- " + QChar(0xDCC3) + "\n",
                               "CMD {$CMD CONNECT \"a\"}", "COPY t FROM stdin", "DATA " + e9 + "\t1\n",
                               QString::fromUtf8("select '\xe2\x82\xac ") + QChar(0xDCE2) + QChar(0xDC82) + "'"};
    ScriptReader::Options options;
    options.command = QRegularExpression("{\\$CMD\\s+(.*)}", QRegularExpression::CaseInsensitiveOption);
    // Small pieces split multi-byte sequences across reads; 1 << 20 reads the whole script at
    // once, and all must give the same list.
    for (qint64 chunk : {1, 2, 3, 1 << 20}) {
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        db::ScriptSource source(&buffer, chunk);
        ScriptReader reader(source, SqlFamily::PostgreSQL, options);
        QStringList out;
        ScriptReader::Item item;
        QString data;
        while (reader.next(item)) {
            out << (item.kind == ScriptReader::Item::Kind::Command ? "CMD " + item.text : item.text);
            if (item.copyData) {
                QString chunkText;
                data.clear();
                // Chunks are joined until the first result that is not Chunk.
                while (reader.readData(chunkText).value() == ScriptReader::Data::Chunk)
                    data += chunkText;
                out << "DATA " + data;
            }
        }
        EXPECT_EQ(out, expected) << chunk;
        // encodeUtf8Escaped turns each escape back into its byte, so the first statement gives
        // back exactly the input bytes.
        EXPECT_EQ(text::encodeUtf8Escaped(out.value(0)), QByteArray("select 'caf\xe9', x'\xff\xfe' -- \xc3\n"))
            << "the bytes come back";
    }
}

} // namespace
