// Widgets-free logic of the SQL tab: the statement hash, statements per run mode, the delete-all
// guard's detection, run-time statistics and texts, the tab's database path.
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "datamodule/QueryRunStats.h"
#include "datamodule/ResultsAreaHeight.h"
#include "datamodule/ReturnData.h"
#include "datamodule/SqlRunMessages.h"
#include "datamodule/SqlRunText.h"
#include "datamodule/TabDatabase.h"
#include "text/Lookup3.h"

namespace {

// The test checks hashlittle against fixed expected values for an empty key and for a 30-byte
// sentence, each under two seeds, so any change to the mixing or the final step shows up here.
TEST(Lookup3, PublishedTestValues)
{
    // The values the algorithm's author publishes with lookup3.c (its driver5 self-test).
    EXPECT_EQ(text::hashlittle("", 0, 0), 0xdeadbeefu);
    EXPECT_EQ(text::hashlittle("", 0, 0xdeadbeef), 0xbd5b7ddeu);
    EXPECT_EQ(text::hashlittle("Four score and seven years ago", 30, 0), 0x17770551u);
    EXPECT_EQ(text::hashlittle("Four score and seven years ago", 30, 1), 0xcd628161u);
}

TEST(Lookup3, EveryTailLengthAndUnalignedStartsAgree)
{
    // The byte-wise reading must not depend on where the key lies in memory, and every tail
    // length (0..12 bytes after the last full block) must reach the final mixing its own way.
    const QByteArray text = "Four score and seven years ago our fathers brought forth";
    QSet<quint32> seen;
    // Lengths 0 to 40 span several full 12-byte blocks plus every remainder; each prefix is hashed
    // at its own address and then again at offsets 1 to 3 inside an 'x'-padded copy, and every
    // copy must give the same value.
    for (int length = 0; length <= 40; ++length) {
        const quint32 h = text::hashlittle(text.constData(), size_t(length), 0);
        for (int shift = 1; shift < 4; ++shift) {
            QByteArray moved(shift, 'x');
            moved += text.left(length);
            EXPECT_EQ(text::hashlittle(moved.constData() + shift, size_t(length), 0), h) << length;
        }
        seen.insert(h);
    }
    // 41 distinct values means no two of the prefixes of length 0 to 40 collided.
    EXPECT_EQ(seen.size(), 41) << "prefixes of different lengths hash differently";
}

TEST(Lookup3, TextIsHashedAsUtf16LittleEndianBytes)
{
    // The literal holds non-ASCII characters, and the euro sign needs the high byte of its UTF-16
    // unit, so both bytes of a unit matter.
    const QString s = QStringLiteral("SELECT 'é€' FROM t");
    QByteArray bytes;
    // Each UTF-16 code unit is appended low byte first, then high byte, which builds the
    // little-endian byte sequence that hashTextUtf16 must agree with.
    for (QChar c : s)
        bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    EXPECT_EQ(text::hashTextUtf16(s), text::hashlittle(bytes.constData(), size_t(bytes.size()), 0));
    // Hashing the UTF-8 bytes of the same text gives a different value, so the two encodings are
    // not interchangeable.
    EXPECT_NE(text::hashTextUtf16(s), text::hashlittle(s.toUtf8().constData(), size_t(s.toUtf8().size()), 0));
}

TEST(RunStatementList, ModesCutDifferently)
{
    const QString text = QStringLiteral("select 1; select 2 {$CMD DISCONNECT} select 3;");
    // In Normal mode with ";" the text is cut at each delimiter, and the directive becomes a piece
    // of its own; delimiters and surrounding spaces are dropped.
    EXPECT_EQ(RunStatementList(text, rmNormal, ";"),
              (QStringList{"select 1", "select 2", "{$CMD DISCONNECT}", "select 3"}));
    // An empty delimiter field splits like Batch mode.
    EXPECT_EQ(RunStatementList(text, rmNormal, ""),
              (QStringList{"select 1; select 2", "{$CMD DISCONNECT}", "select 3;"}));
    // Batch mode cuts only around the directive, so the semicolons stay inside each piece.
    EXPECT_EQ(RunStatementList(text, rmBatch, ";"),
              (QStringList{"select 1; select 2", "{$CMD DISCONNECT}", "select 3;"}));
    EXPECT_EQ(RunStatementList(text, rmScript, ";"), RunStatementList(text, rmBatch, ";"));
    // A delimiter written as backslash followed by n splits at line breaks.
    EXPECT_EQ(RunStatementList("a\nb", rmNormal, "\\n"), (QStringList{"a", "b"}));
    // Text made only of line and block comments yields no statements.
    EXPECT_TRUE(RunStatementList("-- only\n/* comments */", rmNormal, ";").isEmpty());
    EXPECT_TRUE(RunStatementList("-- only\n/* comments */", rmBatch, ";").isEmpty());
}

TEST(DeleteAllGuard, Detection)
{
    struct Case { const char* statement; const char* table; };
    // The guard fires only for DELETE FROM with nothing after the table but semicolons and
    // whitespace; keyword case is ignored and the table keeps its case, while a WHERE clause, a
    // schema prefix, a missing FROM, a trailing comment or TRUNCATE each give an empty name.
    const Case cases[] = {
        {"DELETE FROM orders", "orders"},
        {"delete   from\n Orders ;;", "Orders"},
        {"DELETE FROM orders;", "orders"},
        {"select 1; DELETE FROM t", "t"}, // a batch piece: the end of the text decides
        {"DELETE FROM orders WHERE id = 1", ""},
        {"DELETE FROM public.orders", ""},
        {"DELETE orders", ""},
        {"DELETE FROM orders -- all", ""},
        {"TRUNCATE orders", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeleteAllTableName(c.statement), c.table) << c.statement;
}

TEST(QueryRunStats, KeptForTheSameStatementOnly)
{
    // The object keeps one statement's hash with its minimum and maximum run times, and a call
    // with another text starts them over.
    TQueryRunStats stats;
    // The first run of a text records 120 ms and returns no suffix, since there is nothing yet to
    // compare.
    EXPECT_EQ(stats.Suffix("SELECT 1", 120), "");
    EXPECT_EQ(stats.Suffix("SELECT 1", 90), " (Min: 90 ms, Max: 120 ms)");
    // 61500 ms exceeds the kept maximum of 120, so Max becomes 61500, formatted as 1 min 01 s,
    // while Min stays 90.
    EXPECT_EQ(stats.Suffix("SELECT 1", 61500), " (Min: 90 ms, Max: 1 min 01 s)");
    // The texts are compared exactly, so lower-case select counts as another statement.
    EXPECT_EQ(stats.Suffix("select 1", 10), "") << "another text starts afresh";
    EXPECT_EQ(stats.Suffix("SELECT 1", 10), "") << "and so does the first one again";
    EXPECT_EQ(stats.Suffix("SELECT 1", 20), " (Min: 10 ms, Max: 20 ms)");
    EXPECT_EQ(stats.QueryTextHash(), text::hashTextUtf16("SELECT 1"));

    TQueryRunStats empty;
    EXPECT_EQ(empty.Suffix("", 5), "") << "the first run shows no suffix, whatever its hash";
}

TEST(RunMessages, Texts)
{
    // One unit a reader takes in at a glance; tenths of a second are cut, never rounded up.
    const struct {
        qint64 ms;
        const char* text;
    } times[] = {{-3, "0 ms"},          {0, "0 ms"},           {1, "1 ms"},
                 {999, "999 ms"},       {1000, "1.0 s"},       {1250, "1.2 s"},
                 {59999, "59.9 s"},     {60000, "1 min 00 s"}, {65000, "1 min 05 s"},
                 {3599999, "59 min 59 s"}, {3600000 + 5, "1 h 00 min 00 s"},
                 {2 * 3600000 + 3 * 60000 + 5000, "2 h 03 min 05 s"}};
    // The cases walk every unit boundary: for example, 1250 ms gives 1.2 s and 59999 ms gives 59.9
    // s; negatives show as 0 ms, and from an hour on, minutes and seconds take two digits.
    for (const auto& t : times)
        EXPECT_EQ(FormatRunTime(t.ms), t.text) << t.ms;
    // 125999 ms is 125 whole seconds, shown as 02:05, and the leftover 999 ms is dropped.
    EXPECT_EQ(FormatProgressTime(125999), "02:05");
    EXPECT_EQ(RowsAffectedText(3, 1500), "3 rows affected. Query runtime: 1.5 s.\r\n");
    // A negative row count is shown as 0.
    EXPECT_EQ(RowsAffectedText(-1, 0), "0 rows affected. Query runtime: 0 ms.\r\n");
    const QString line = GridRunTimeText(7, " (Min: x)");
    EXPECT_EQ(line, "Query runtime: 7 ms. (Min: x)");
    EXPECT_EQ(RowsSelectedText(1000000, line), "1000000 rows selected. " + line + "\r\n");
    EXPECT_EQ(DatasetLimitText(), "The limit of 5 returned datasets has been exceeded");
    EXPECT_EQ(StatementErrorText("[PG] boom", "SELECT x"), "[PG] boom\r\nSQL:\r\nSELECT x\r\n");
    EXPECT_EQ(ProgressText(false, 65000), "Executing query: 01:05 sec.");
    EXPECT_EQ(ProgressText(true, 1000), "Interrupting query: 00:01 sec.");
    EXPECT_EQ(DeleteAllQuestion("t"), "Are you sure you want to delete ALL records from t table?");
    // Leading CR, LF, tab and spaces are trimmed, and the hint is capped at 1000 characters, so 8
    // + 2000 characters come back as exactly 1000.
    EXPECT_EQ(StatementHintText(QString("\r\n\t  SELECT 1") + QString(2000, 'x')).size(), 1000);
    EXPECT_TRUE(StatementHintText("\n  SELECT 1").startsWith("SELECT 1"));
}

TEST(TabDatabase, PathsListsAndCompletionQuery)
{
    // The display name PostgreSQL maps to the base driver PG, and the other two parts become the
    // connection and database names.
    const TConnectTarget pg = ConnectTargetOfPath("PostgreSQL > Sales > crm");
    EXPECT_EQ(pg.baseDriver, "PG");
    EXPECT_EQ(pg.connName, "Sales");
    EXPECT_EQ(pg.dbName, "crm");
    const TConnectTarget empty = ConnectTargetOfPath("SQLite");
    EXPECT_EQ(empty.baseDriver, "SQLite");
    EXPECT_EQ(empty.connName, "");

    // The list is split on commas only, so spaces inside an item are kept.
    EXPECT_EQ(DatabaseListItems("A > B > c d,SQLite > Demo > NO_DB_NAME"),
              (QStringList{"A > B > c d", "SQLite > Demo > NO_DB_NAME"}));
    EXPECT_TRUE(DatabaseListItems("").isEmpty());

    const QString q = TablesCompletionListQuery("PostgreSQL > O'Neil > db");
    // The quote in O'Neil must be doubled in the SQL literal, and names are matched on the prefix
    // path plus " > ".
    EXPECT_TRUE(q.contains("LENGTH('PostgreSQL > O''Neil > db > ')) = 'PostgreSQL > O''Neil > db > '")) << q.toStdString();
    EXPECT_TRUE(q.endsWith("Type IN (4, 5, 6, 7, 8, 12) "));
    EXPECT_EQ(InternalTablesCompletionListQuery(), "SELECT 'MemTable' AS Name, 'MemTable' AS NameOnly; ");
}

TEST(ReturnData, FieldAndText)
{
    db::FieldDefs fields{{"Name"}, {"SQL Original"}, {"Create Table"}};
    EXPECT_EQ(ReturnDataFieldIndex(fields), 1);
    // The match ignores case, while Created and sql below show that near names do not count.
    EXPECT_EQ(ReturnDataFieldIndex({{"CREATE TABLE"}}), 0) << "ignoring case";
    EXPECT_EQ(ReturnDataFieldIndex({{"Created"}, {"sql"}}), -1);

    auto t = std::make_shared<db::MemTable>(db::FieldDefs{{"ddl"}});
    // The three rows use LF, CRLF and a lone CR as line breaks.
    for (const char* v : {"create table a(\nx int)", "create view b\r\nas select 1", "c\rd"}) {
        t->beginRow();
        t->addText(QString::fromUtf8(v));
        t->endRow();
    }
    t->first();
    // Reading starts at the second row, so the first row is left out.
    t->next(); // from the current record on
    // The remaining values are joined by the separator, with no separator after the last one, and
    // each LF or lone CR becomes CRLF, so c\rd turns into c, CRLF, d.
    EXPECT_EQ(ReturnDataText(*t, 0, ";\r\n"), "create view b\r\nas select 1;\r\nc\r\nd");
    // Collecting the text moves the cursor past the last row.
    EXPECT_TRUE(t->eof());
}

} // namespace

namespace {
TEST(ResultsAreaHeight, RaisedForItsResultSetsWithinTwoThirdsOfTheTab)
{
    // With a 900-high tab the cap of two thirds is 600.
    const ResultsAreaMetrics m{900, 26, 90, 20}; // one set wants 26 + 90 + 10 * 20 = 316
    struct Case {
        int kept, sets, expected;
    };
    // The kept height is raised to what the sets need, capped at 600, and zero sets still count as
    // one; a kept height already above the cap, such as 700, is left unchanged.
    for (const Case& c : {Case{200, 1, 316}, Case{400, 1, 400}, Case{200, 0, 316},
                          Case{200, 2, 600}, Case{200, 5, 600}, Case{700, 5, 700}, Case{0, 1, 316}})
        EXPECT_EQ(ResultsAreaHeight(c.kept, c.sets, m), c.expected) << c.kept << " " << c.sets;
    // In a 90-high tab the cap is 60, so a kept 50 rises only to 60.
    EXPECT_EQ(ResultsAreaHeight(50, 1, ResultsAreaMetrics{90, 26, 90, 20}), 60) << "a small tab";
}
} // namespace
