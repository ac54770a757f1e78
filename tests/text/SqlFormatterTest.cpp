/*
 * Tests text::FormatSQLText in two ways: exact layouts for small inputs, and a check that
 * formatting changes only the whitespace between tokens. The parameterized cases compare the whole
 * output, which `lines` builds with a CR LF after each line. The `tokens` scanner splits SQL into
 * words, literals, quoted names, comments and single characters while ignoring blanks, and the
 * same token list is required before and after formatting for random soups, corpus statements and
 * whole scripts. Further tests cover transactions versus blocks, bounded indentation, COPY data
 * passed through unchanged, dialect literal rules, and streamed pieces matching whole-text output.
 */
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "db/ScriptReader.h"
#include "db/ScriptSource.h"
#include "db/SqlLexicon.h"
#include "text/SqlFormatChunk.h"
#include "text/SqlFormatStream.h"
#include "text/SqlFormatter.h"
#include "text/TextCodec.h"

namespace {

// Fixed-width measure: one unit per character, four per tab.
qreal columns(const QString& s)
{
    // A tab already counts once through size(), so adding 3 per tab gives it 4 units in all; for
    // example, "a\tb" has size 3 and one tab, so it measures 3 + 3 = 6.
    return qreal(s.size() + 3 * s.count(u'\t'));
}

// The arguments are passed to FormatSQLText as text, initial indent, measure and width, so widths
// in these tests are in the units of `columns`.
QString format(const QString& sql, qreal width = 100, const QString& indent = {})
{
    return text::FormatSQLText(sql, indent, columns, width);
}

// Each item gets CR LF after it, so lines({"a", "", "b"}) is "a\r\n\r\nb\r\n"; an empty item
// stands for a blank line in the output.
QString lines(std::initializer_list<const char*> l)
{
    QString out;
    for (const char* s : l)
        out += QString::fromUtf8(s) + QStringLiteral("\r\n");
    return out;
}

// `name` becomes the gtest parameter name through the lambdas below, so it must stay unique within
// a suite and use only identifier characters.
struct FormatCase {
    const char* name;
    const char* sql;
    qreal width;
    const char* indent;
    QString expected;
};

class SqlFormatterCases : public ::testing::TestWithParam<FormatCase> {};

TEST_P(SqlFormatterCases, Formats)
{
    const FormatCase& c = GetParam();
    // The SQL and the indent are read as UTF-8, and the comparison is exact, line ends included.
    EXPECT_EQ(format(QString::fromUtf8(c.sql), c.width, QString::fromUtf8(c.indent)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layout, SqlFormatterCases,
    ::testing::Values(
        // Commas and AND break lines, the parts that fit are joined back.
        FormatCase{"FlatStatement", "SELECT a, b FROM t WHERE x = 1 AND y = 2", 100, "",
                   lines({"SELECT", "a, b", "FROM t", "WHERE", "x = 1 AND y = 2"})},
        FormatCase{"NarrowViewport", "SELECT a, b FROM t WHERE x = 1 AND y = 2", 3, "",
                   lines({"SELECT", "a,", "b", "FROM t", "WHERE", "x = 1 AND", "y = 2"})},
        FormatCase{"Subquery", "SELECT a FROM t WHERE id IN (SELECT id FROM u)", 100, "",
                   lines({"SELECT", "a", "FROM t", "WHERE", "id IN (", "\tSELECT", "\tid", "\tFROM u", ")"})},
        // Precision and scale, empty and one-token argument lists stay whole.
        FormatCase{"SmallGroups",
                   "CREATE TABLE t (a DECIMAL(10, 2), b VARCHAR(20), c INT DEFAULT now())", 30, "",
                   lines({"CREATE TABLE t (", "\ta DECIMAL(10, 2),", "\tb VARCHAR(20),",
                          "\tc INT DEFAULT now()", ")"})},
        FormatCase{"ShortGroupJoined", "INSERT INTO t (a, b) VALUES (1, 2)", 100, "",
                   lines({"INSERT INTO t (a, b)", "VALUES (1, 2)"})},
        FormatCase{"BeginEnd", "BEGIN SELECT 1; END", 100, "",
                   lines({"BEGIN", "\tSELECT", "\t1;", "END"})},
        FormatCase{"TryCatch", "BEGIN TRY SELECT 1 END TRY BEGIN CATCH SELECT 2 END CATCH", 100, "",
                   lines({"BEGIN TRY", "\tSELECT", "\t1", "END TRY", "", "BEGIN CATCH", "\tSELECT",
                          "\t2", "END CATCH"})},
        FormatCase{"SemicolonAlone", "SELECT a FROM t\n;\nSELECT b FROM u", 100, "",
                   lines({"SELECT", "a", "FROM t ;", "SELECT", "b", "FROM u"})},
        // The joining test is case-sensitive: a lower-case "and" is split but not joined back.
        FormatCase{"LowerCaseAnd", "SELECT a FROM t WHERE x = 1 and y = 2", 100, "",
                   lines({"SELECT", "a", "FROM t", "WHERE", "x = 1 and", "y = 2"})},
        FormatCase{"LeadingCommaPulledUp", "SELECT a\n, b\nFROM t", 100, "",
                   lines({"SELECT", "a , b", "FROM t"})},
        FormatCase{"InitialIndent", "SELECT a FROM t WHERE id IN (SELECT id FROM u)", 100, "\t\t",
                   lines({"\t\tSELECT", "\t\ta", "\t\tFROM t", "\t\tWHERE", "\t\tid IN (", "\t\t\tSELECT",
                          "\t\t\tid", "\t\t\tFROM u", "\t\t)"})},
        FormatCase{"StatementsSeparated", "UPDATE t SET a = 1 WHERE b = 2\nINSERT INTO u VALUES (1)", 100,
                   "", lines({"UPDATE t SET a = 1", "WHERE", "b = 2", "", "INSERT INTO u", "VALUES (1)"})}),
    [](const auto& info) { return std::string(info.param.name); });

// What is inside comments, literals, quoted names and bodies is never touched, and nothing is
// pulled into a line comment.
INSTANTIATE_TEST_SUITE_P(
    Protection, SqlFormatterCases,
    ::testing::Values(
        FormatCase{"KeywordsInCommentsAndLiterals",
                   "SELECT 'a  FROM b', x /* WHERE y, z */ FROM t -- AND ORDER BY", 100, "",
                   lines({"SELECT", "'a  FROM b', x /* WHERE y, z */", "FROM t -- AND ORDER BY"})},
        FormatCase{"QuotedNames", "SELECT \"from\", `where`, [select list] FROM t", 100, "",
                   lines({"SELECT", "\"from\", `where`, [select list]", "FROM t"})},
        FormatCase{"DollarBody",
                   "CREATE FUNCTION f() RETURNS int AS $$ SELECT 1 FROM t WHERE a, b $$ LANGUAGE sql", 100,
                   "", lines({"CREATE FUNCTION f() RETURNS int AS $$ SELECT 1 FROM t WHERE a, b $$ LANGUAGE sql"})},
        FormatCase{"TaggedDollarBody", "DO $body$ BEGIN PERFORM 1; END $body$", 100, "",
                   lines({"DO $body$ BEGIN PERFORM 1; END $body$"})},
        FormatCase{"CommaAtCommentEnd", "SELECT a, -- first,\nb FROM t", 100, "",
                   lines({"SELECT", "a, -- first,", "b", "FROM t"})},
        FormatCase{"LeadingCommaAfterComment", "SELECT a -- first\n, b FROM t", 100, "",
                   lines({"SELECT", "a -- first", ", b", "FROM t"})},
        FormatCase{"SemicolonAfterComment", "SELECT a FROM t -- done\n;", 100, "",
                   lines({"SELECT", "a", "FROM t -- done", ";"})},
        FormatCase{"ClosingParenAfterComment", "SELECT f(a, -- x\nb)", 100, "",
                   lines({"SELECT", "f(", "\ta, -- x", "\tb", ")"})},
        FormatCase{"MultiLineLiteral", "SELECT 'one\n   SELECT  two\n\n' , x FROM t", 100, "",
                   "SELECT\r\n'one\n   SELECT  two\n\n' ,\r\nx\r\nFROM t\r\n"},
        FormatCase{"CommentMarkersInLiteral", "SELECT '--', 'x' FROM t WHERE a = '/*'", 100, "",
                   lines({"SELECT", "'--', 'x'", "FROM t", "WHERE", "a = '/*'"})},
        // Only whole words: SET OFFLINE is no SET ... OFF to break after.
        FormatCase{"SetOnOffWords", "ALTER DATABASE d SET OFFLINE; SET NOCOUNT ON", 100, "",
                   lines({"ALTER DATABASE d", "SET OFFLINE; SET NOCOUNT ON"})},
        // SET ... ON stays within one line, also with LF line ends.
        FormatCase{"SetOnWithinLine", "SET x = 1\nDROP INDEX i ON t", 100, "",
                   lines({"SET x = 1", "DROP INDEX i ON t"})},
        // Keywords inside names with "@" or "$" stay whole; "#" may start a comment (MySQL), so
        // the rest of its line is left as it is.
        FormatCase{"SigilNames", "SELECT @from, v$end, #select FROM t", 100, "",
                   lines({"SELECT", "@from, v$end, #select FROM t"})},
        FormatCase{"UnionAllWord", "SELECT a FROM t UNION alltypes", 100, "",
                   lines({"SELECT", "a", "FROM t", "UNION", "alltypes"})},
        // A literal opened after a "#" that may be an operator is protected as well.
        FormatCase{"HashThenLiteral", "SELECT a # 'x\n FROM y' FROM t", 100, "",
                   "SELECT\r\na # 'x\n FROM y' \r\nFROM t\r\n"},
        // A text ending inside an open literal gets no line break added to the literal.
        FormatCase{"OpenLiteralAtEnd", "SELECT 'abc ", 100, "", "SELECT\r\n'abc "},
        FormatCase{"HashComment", "DECLARE a INT; #IF NOT, FROM HERE\nSET a = 1", 100, "",
                   lines({"DECLARE a INT; #IF NOT, FROM HERE", "SET a = 1"})},
        FormatCase{"CommentLinesKeepIndent", "SELECT a,\n    -- c\n  b FROM t", 100, "",
                   lines({"SELECT", "a, -- c", "b", "FROM t"})}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- meaning preservation over real scripts

struct Token {
    QString text;
    bool operator==(const Token&) const = default;
};

// Tokens of SQL ignoring whitespace: words, numbers, literals and quoted names, comments (a line
// comment without the blanks at its end) and single characters. `backslash`: a backslash escapes
// in '...' and "..." (MySQL); E'...' always escapes.
QStringList tokens(const QString& s, bool hashComments, bool backslash = false, bool dollarQuotes = true)
{
    QStringList out;
    const qsizetype n = s.size();
    auto isWord = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#' || c == u'@'; };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        const QChar d = i + 1 < n ? s[i + 1] : QChar();
        qsizetype e = i + 1;
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // A "#" starts a comment only when the caller asks for it and the character before is not
        // a word character, so names like "v#x" stay whole. The comment runs to CR or LF and is
        // trimmed, because the formatter may drop the blanks at its end.
        if ((c == u'-' && d == u'-') || (hashComments && c == u'#' && (i == 0 || !isWord(s[i - 1])))) {
            while (e < n && s[e] != u'\n' && s[e] != u'\r')
                ++e;
            out << s.mid(i, e - i).trimmed();
        } else if (c == u'/' && d == u'*') {
            int depth = 1;
            e = i + 2;
            while (e < n && depth > 0) {
                if (s.mid(e, 2) == QStringLiteral("/*"))
                    ++depth, e += 2;
                else if (s.mid(e, 2) == QStringLiteral("*/"))
                    --depth, e += 2;
                else
                    ++e;
            }
            out << s.mid(i, e - i);
        } else if ((c == u'\'' || c == u'"') &&
                   (backslash || (c == u'\'' && i > 0 && (s[i - 1] == u'E' || s[i - 1] == u'e') &&
                                  (i == 1 || !isWord(s[i - 2]))))) {
            // In an escaping literal a backslash skips the next character, so 'it\'s' ends at its
            // last quote instead of after "it\".
            e = i + 1;
            while (e < n && s[e] != c)
                e += s[e] == u'\\' ? 2 : 1;
            // A backslash at the very end can move e two past the last character, so the end is
            // capped at n; an open literal takes the rest of the text.
            e = std::min(n, e + 1);
            // The E before the quote was already emitted as a one-letter word token. Appending to
            // it makes E'x' one token, so whitespace can never be counted between the prefix and
            // its literal.
            if (!out.isEmpty() && i > 0 && (s[i - 1] == u'E' || s[i - 1] == u'e') && out.back() == QString(s[i - 1]))
                out.back() += s.mid(i, e - i);
            else
                out << s.mid(i, e - i);
        } else if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            // Without escapes a literal closes at the next matching character, so 'it''s' becomes
            // "'it'" and "'s'". The split is the same before and after formatting, so the
            // comparison still holds. A bracketed name closes at "]".
            const QChar close = c == u'[' ? QChar(u']') : c;
            const qsizetype at = s.indexOf(close, i + 1);
            e = at < 0 ? n : at + 1;
            out << s.mid(i, e - i);
        } else if (c == u'$' && dollarQuotes && (i == 0 || !isWord(s[i - 1])) && !d.isDigit()) {
            // A tag is "$", then letters, digits or "_", then "$", as in "$t$". When no closing
            // "$" follows, e stays i + 1 and the lone "$" is a one-character token.
            qsizetype t = i + 1;
            while (t < n && (s[t].isLetterOrNumber() || s[t] == u'_'))
                ++t;
            if (t < n && s[t] == u'$') {
                const QString tag = s.mid(i, t + 1 - i);
                const qsizetype at = s.indexOf(tag, t + 1);
                // An unclosed dollar body takes the rest of the text, so a stray "$$" swallows
                // everything after it.
                e = at < 0 ? n : at + tag.size();
            }
            out << s.mid(i, e - i);
        } else if (isWord(c)) {
            // Because "$", "#" and "@" count as word characters, "@from" and "v$end" are one token
            // each, and "$1" reaches this branch as a word (the dollar branch refuses a following
            // digit).
            while (e < n && isWord(s[e]))
                ++e;
            out << s.mid(i, e - i);
        } else {
            // Every other character stands alone, so "<>" is "<" then ">", and a blank inserted
            // between them would still compare equal.
            out << QString(c);
        }
        i = e;
    }
    return out;
}

TEST(SqlFormatter, TokenizerSeesLiteralsAndComments)
{
    // With hash comments off, "#" is read as a word character, so "# h" gives "#" and "h". The
    // "--c" comment loses its trailing blanks.
    EXPECT_EQ(tokens("select 'a  b',x--c  \n/* d */ \"e f\" $$ g $$ # h", false),
              QStringList({"select", "'a  b'", ",", "x", "--c", "/* d */", "\"e f\"", "$$ g $$", "#", "h"}));
    EXPECT_EQ(tokens("x # h i\ny", true), QStringList({"x", "# h i", "y"}));
}

// Random soups of keywords, punctuation, comments, literals and quoted names, line breaks included:
// only whitespace between tokens may change.
TEST(SqlFormatter, RandomTextKeepsItsTokens)
{
    const QStringList pieces = {
        "SELECT", "from", "WHERE", "and", "OR", "GROUP BY", "ORDER  BY", "join", "left join", "union all",
        "BEGIN", "END", "begin try", "end catch", "SET", "ON", "OFF", "GO", "IF", "VALUES", "insert",
        "(", ")", "()", "(1, 2)", "(x)", ",", ";", "=", "<>", "x", "t.a", "42", "\n", "\r\n", "\n\n",
        "  ", "\t", "-- c, AND\n", "--", "/* a\n FROM b */", "/*", "*/", "'it''s'", "'a\n SELECT  b'",
        "'", "\"from\"", "\"", "`where`", "[select x]", "[", "]", "$$ SELECT 1; $$", "$t$ a, b $t$", "$",
        "~!@#+", "#", "# IF x\n", "*", "f(", "x,\n"};
    // A fixed seed keeps the 3000 soups the same on every run, so a failure can be reproduced.
    // Each call yields 15 bits, from 0 to 32767.
    quint32 seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    int failures = 0;
    // Reporting stops after three failures, so one systematic fault does not flood the output.
    for (int n = 0; n < 3000 && failures < 3; ++n) {
        QString sql;
        const int count = 1 + int(next() % 25);
        for (int i = 0; i < count; ++i) {
            QString piece = pieces[next() % pieces.size()];
            // A blank follows a piece two times in three, so pieces are often glued together, as
            // in "SELECTfrom" or "x,(".
            sql += piece + (next() % 3 ? " " : "");
        }
        // Width 30 forces many line breaks; width 120 lets most parts be joined back.
        const qreal width = next() % 2 ? 30 : 120;
        const QString formatted = format(sql, width);
        const QStringList before = tokens(sql, false), after = tokens(formatted, false);
        if (before != after) {
            ++failures;
            // at is the index of the first differing token. value() gives an empty string past the
            // end of either list, which is what the message shows when one list is shorter.
            qsizetype at = 0;
            while (at < before.size() && at < after.size() && before[at] == after[at])
                ++at;
            ADD_FAILURE() << "width " << width << ": token " << at << " was " << before.value(at).toStdString()
                          << ", is " << after.value(at).toStdString() << "\n"
                          << sql.toStdString() << "\n---\n" << QString(formatted).remove(u'\r').toStdString();
        }
    }
}

TEST(SqlFormatter, CorpusStatementsKeepTheirTokens)
{
    // Without the corpus directory the test stops here and prints the path it looked for.
    ASSERT_TRUE(QFileInfo(corpusPath("")).isDir()) << corpusPath("").toStdString();
    using db::SqlFamily;
    const struct {
        const char* file;
        SqlFamily family;
    } files[] = {
        {"chinook/Chinook_PostgreSql.sql", SqlFamily::PostgreSQL}, {"chinook/Chinook_MySql.sql", SqlFamily::MySQL},
        {"chinook/Chinook_Sqlite.sql", SqlFamily::SQLite},         {"chinook/Chinook_SqlServer.sql", SqlFamily::SqlServer},
        {"chinook/Chinook_Oracle.sql", SqlFamily::Oracle},         {"chinook/Chinook_Db2.sql", SqlFamily::Standard},
        {"sakila/postgres-sakila-schema.sql", SqlFamily::PostgreSQL}, {"sakila/mysql-sakila-schema.sql", SqlFamily::MySQL},
        {"sakila/sqlite-sakila-schema.sql", SqlFamily::SQLite},    {"sakila/sql-server-sakila-schema.sql", SqlFamily::SqlServer},
        {"sakila/oracle-sakila-schema.sql", SqlFamily::Oracle},    {"sakila/oracle-sakila-schema-pl-sql.sql", SqlFamily::Oracle},
        {"sakila/db2-sakila-schema.sql", SqlFamily::Standard},
    };
    int statements = 0;
    for (const auto& f : files) {
        QFile file(corpusPath(f.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << f.file;
        db::ScriptSource source(&file);
        // The reader splits the file into items; only items of kind Statement are formatted, one
        // statement at a time.
        db::ScriptReader reader(source, f.family, {});
        // Only MySQL scripts read "#" as a comment start when tokenizing.
        const bool hash = f.family == SqlFamily::MySQL;
        db::ScriptReader::Item item;
        int failures = 0;
        while (reader.next(item)) {
            if (item.kind != db::ScriptReader::Item::Kind::Statement)
                continue;
            ++statements;
            // Each statement is formatted at a narrow and a wide width, because the two take
            // different break-and-join paths.
            for (qreal width : {40.0, 100.0}) {
                const QString formatted = format(item.text, width);
                const QStringList before = tokens(item.text, hash), after = tokens(formatted, hash);
                // failures is reset for each file, so each file reports at most its first three
                // mismatches, while every mismatch is still counted.
                if (before != after && ++failures <= 3) {
                    qsizetype at = 0;
                    while (at < before.size() && at < after.size() && before[at] == after[at])
                        ++at;
                    ADD_FAILURE() << f.file << " line " << item.line << " width " << width
                                  << ": token " << at << " was " << before.value(at).toStdString()
                                  << ", is " << after.value(at).toStdString() << "\n"
                                  << QString(formatted).remove(u'\r').left(1500).toStdString();
                }
            }
        }
    }
    // A lower bound on the statements read guards against a reader that silently yields few items,
    // which would make the token check pass trivially.
    EXPECT_GT(statements, 900);
}

// ---- transactions, nesting, COPY data, dialects, text in pieces

int deepestIndent(const QString& formatted)
{
    // The formatted text is split at LF only; a CR stays at the end of its line and does not
    // affect the count of leading tabs.
    int deepest = 0;
    for (const QString& line : formatted.split(u'\n')) {
        int tabs = 0;
        while (tabs < line.size() && line[tabs] == u'\t')
            ++tabs;
        deepest = std::max(deepest, tabs);
    }
    return deepest;
}

// A BEGIN that starts a transaction opens no block: a dump of many transactions stays flat.
TEST(SqlFormatter, TransactionsAreStatementsNotBlocks)
{
    // The expected output keeps "BEGIN ;" at column 0 and indents none of the following lines, so
    // BEGIN here is treated as a statement, not a block opener.
    EXPECT_EQ(format("BEGIN;\nINSERT INTO t VALUES (1);\nCOMMIT;\nSTART TRANSACTION;\nUPDATE t SET a = 2;\nCOMMIT;"),
              lines({"BEGIN ;", "", "INSERT INTO t", "VALUES (1);", "COMMIT;", "START TRANSACTION;", "", "UPDATE t SET a = 2;",
                     "COMMIT;"}));
    QString dump;
    // 200 rounds of several transaction forms. If any of them opened a block, the indentation
    // would climb, and deepestIndent would show it.
    for (int i = 0; i < 200; ++i)
        dump += QString("BEGIN;\nINSERT INTO t VALUES (%1);\nCOMMIT;\nBEGIN WORK;\nDELETE FROM t;\nEND WORK;\n"
                        "BEGIN ISOLATION LEVEL SERIALIZABLE;\nSELECT 1;\nEND;\nBEGIN IMMEDIATE TRANSACTION;\nCOMMIT;\n")
                    .arg(i);
    EXPECT_EQ(deepestIndent(format(dump)), 0);
    // A block still indents its body.
    EXPECT_EQ(format("CREATE PROCEDURE p AS BEGIN SELECT 1; END;"),
              lines({"CREATE PROCEDURE p AS", "BEGIN", "\tSELECT", "\t1;", "END ;"}));
}

// Openers without closers, and groups nested thousands deep: indentation stops growing, the
// tokens stay, and the nesting is not looked into beyond the depth handled.
TEST(SqlFormatter, IndentationAndNestingAreBounded)
{
    // 1000 BEGINs with no END. The indentation must stop at 20 tabs, and the tokens must survive.
    QString blocks;
    for (int i = 0; i < 1000; ++i)
        blocks += "BEGIN SELECT 1\n";
    const QString formattedBlocks = format(blocks);
    EXPECT_LE(deepestIndent(formattedBlocks), 20);
    EXPECT_EQ(tokens(formattedBlocks, false), tokens(blocks, false));

    // 5000 nested groups. Both the depth limit and token preservation must hold when the nesting
    // goes far past the depth that is laid out.
    const QString nested = "SELECT " + QString(5000, u'(') + "SELECT a, b FROM t" + QString(5000, u')') + " FROM u";
    const QString formattedNested = format(nested);
    EXPECT_LE(deepestIndent(formattedNested), 20);
    EXPECT_EQ(tokens(formattedNested, false), tokens(nested, false));
    const QString calls = "SELECT " + QString(5000, u'(') + "x" + QString(5000, u')');
    EXPECT_EQ(tokens(format(calls), false), tokens(calls, false));
}

// The data of a COPY ... FROM STDIN is not SQL: it comes out byte for byte, its line ends too.
TEST(SqlFormatter, CopyDataIsLeftAsItIs)
{
    // The data holds text the formatter would change if it read it as SQL: keywords, commas,
    // comment markers, an unclosed quote, runs of blanks, a CR LF line end, and a "\.x" line that
    // is not the terminator.
    const QString data = "1\tx,45,80\t{3,4}\tSELECT a , b FROM t WHERE x = 1 AND y = 2 -- not a comment\n"
                         "2\t\\N\t'open\t  two  blanks  \r\n"
                         "\n"
                         "3\t/* x\t\\.x\n";
    const QString sql = "SELECT 1;\nCOPY public.t (a, b, c, d) FROM stdin;\n" + data + "\\.\nselect a,b from t;\n";
    const QString out = format(sql);
    // The data must follow the COPY line unchanged with its own LF ends, up to and including the
    // lone "\." line. Formatting resumes after it, as the endsWith check shows.
    EXPECT_TRUE(out.contains("FROM stdin;\r\n" + data + "\\.\n")) << out.toStdString();
    EXPECT_TRUE(out.endsWith("select\r\na, b\r\nfrom t;\r\n")) << out.toStdString();
    // Data lines up to the end of a text without "\.", and a COPY with text after it on its line.
    EXPECT_TRUE(format("COPY t FROM stdin;\n1\t2, 3\n").endsWith("FROM stdin;\r\n1\t2, 3\n"));
    // Text after the COPY statement's semicolon on the same line still leaves the following lines
    // as data.
    EXPECT_TRUE(format("copy t from STDIN with (format csv); -- data:\nx,  y\n\\.\n").contains("-- data:\r\nx,  y\n\\.\n"));
    // COPY ... TO STDOUT has no data lines.
    EXPECT_EQ(format("COPY t TO stdout;\nselect a,b;"), lines({"COPY t TO stdout;", "select", "a, b;"}));
}

// Literals as each dialect writes them: MySQL's backslash escapes, PostgreSQL's E'...', "#"
// comments of MySQL only, and bytes that are not text (escaped code units) left in place.
TEST(SqlFormatter, DialectsReadTheirOwnLiterals)
{
    using db::SqlFamily;
    const auto formatAs = [](const QString& sql, SqlFamily family) {
        // The family's region rules decide which literal, comment and quoting forms the formatter
        // protects.
        return text::FormatSQLText(sql, {}, columns, 100, db::sqlRegionRules(family));
    };
    const QString mysql = "INSERT INTO t VALUES ('it\\'s','x,z'),(\"a\\\"b, c\",'d\\\\'),('e, f');";
    const QString my = formatAs(mysql, SqlFamily::MySQL);
    // For MySQL the scanner reads "#" comments and backslash escapes and does not read dollar
    // quotes, to match the dialect being formatted.
    EXPECT_EQ(tokens(my, true, true, false), tokens(mysql, true, true, false)) << my.toStdString();
    EXPECT_TRUE(my.contains("'it\\'s', 'x,z'")) << my.toStdString();
    EXPECT_TRUE(my.contains("\"a\\\"b, c\"")) << my.toStdString();

    // E'it\'s, x' escapes its inner quote, while the plain 'a\' ends at its second quote, so "AS
    // c, b" lies outside any literal.
    const QString pg = "SELECT E'it\\'s, x', 'a\\' AS c, b FROM t";
    const QString pgOut = formatAs(pg, SqlFamily::PostgreSQL);
    EXPECT_EQ(tokens(pgOut, false), tokens(pg, false)) << pgOut.toStdString();
    EXPECT_TRUE(pgOut.contains("E'it\\'s, x', 'a\\' AS c, b")) << pgOut.toStdString();

    // "#" is an operator in PostgreSQL, a comment in MySQL.
    EXPECT_EQ(formatAs("SELECT a # b, c FROM t", SqlFamily::PostgreSQL), lines({"SELECT", "a # b, c", "FROM t"}));
    // In MySQL the "#" comment runs to the line end, so ", c FROM t" is not split. The ", d" on
    // the next line is not pulled up into the comment.
    EXPECT_EQ(formatAs("SELECT a # b, c FROM t\n, d", SqlFamily::MySQL), lines({"SELECT", "a # b, c FROM t", ", d"}));

    // The unpaired surrogate code units must come out in their places unchanged, inside the
    // literal and in the name.
    const QString bytes = QString("SELECT 'caf") + QChar(0xDCE9) + "', x" + QChar(0xDCFF) + " FROM t";
    EXPECT_EQ(format(bytes), "SELECT\r\n'caf" + QString(QChar(0xDCE9)) + "', x" + QChar(0xDCFF) + "\r\nFROM t\r\n");
}

// Text handed over in pieces of any size formats as the whole text does, and the pieces the
// stream formats on their own give what formatting the text at once gives.
TEST(SqlFormatter, TextInPiecesFormatsAsAWhole)
{
    QString script;
    // 1500 repetitions push the script past 200000 characters, which the assertion requires so the
    // streams handle it as more than one piece.
    for (int i = 0; i < 1500; ++i)
        script += QString("INSERT INTO t (a, b) VALUES (%1, 'x;\n%1');\nBEGIN\n  SELECT a, b FROM t WHERE id IN (SELECT id FROM u) AND c = %1;\n"
                          "END;\n-- note %1\n, AND OR x;\nGO\nCREATE TABLE t%1 (a DECIMAL(10, 2),\n  b int);\n")
                      .arg(i);
    ASSERT_GT(script.size(), 200000) << "more than one piece";
    text::SqlFormatOptions options;
    options.width = columns;
    options.viewportWidth = 60;
    options.initialIndent = "\t";
    QString whole;
    // The whole script is formatted as a single chunk with a fresh state; this gives the reference
    // output that both FormatSQLText and the streams must equal.
    text::detail::ChunkState state;
    text::detail::formatChunk(script, true, options, state, whole);
    EXPECT_EQ(text::FormatSQLText(script, options), whole);
    // A piece of 1 splits every token and every CR LF, and 7 splits them at varying offsets. The
    // output must still equal the whole-text result.
    for (qsizetype piece : {1, 7, 4096}) {
        QString out;
        text::SqlFormatStream stream(options, [&out](QStringView p) { out += p; });
        for (qsizetype at = 0; at < script.size(); at += piece)
            stream.write(QStringView(script).mid(at, piece));
        // finish() is called after the last write, before the output is compared.
        stream.finish();
        EXPECT_EQ(out, whole) << "pieces of " << piece;
    }
}

// Whole files, COPY data included, in their dialects: the tokens outside the data and the data
// lines themselves come out unchanged.
TEST(SqlFormatter, WholeScriptsKeepTheirTokensAndData)
{
    using db::SqlFamily;
    // The data blocks of COPY ... FROM STDIN, and the text without them.
    const auto splitData = [](const QString& text, QStringList& data) {
        // A line holding "FROM stdin" followed by a semicolon opens a data block, so the lines
        // after it up to "\." are data and not code.
        static const QRegularExpression copyEnd("\\bFROM\\s+stdin\\b[^;\\n]*;[^\\n]*$",
                                                QRegularExpression::CaseInsensitiveOption);
        QString code, block;
        bool inData = false;
        for (const QString& line : text.split(u'\n')) {
            if (inData) {
                // The terminator is accepted with a CR before the LF, as in files with CR LF line
                // ends.
                if (line == "\\." || line == "\\.\r") {
                    data << block;
                    block.clear();
                    inData = false;
                } else {
                    block += line + u'\n';
                }
                continue;
            }
            code += line + u'\n';
            inData = copyEnd.match(line).hasMatch();
        }
        // A data block still open at the end of the text is kept, so an unterminated COPY is
        // compared as well.
        if (inData)
            data << block;
        return code;
    };
    struct File {
        QString path;
        SqlFamily family;
    };
    QList<File> files = {
        {sourcePath("tests/data/scripts/pg-copy-refused.sql"), SqlFamily::PostgreSQL},
        {sourcePath("tests/data/scripts/pg-standard-strings-off.sql"), SqlFamily::Standard},
        {sourcePath("tests/data/scripts/pg-cr-line-ends.sql"), SqlFamily::PostgreSQL},
        {sourcePath("tests/data/scripts/mariadb-dump-raw-bytes.sql"), SqlFamily::MySQL},
        {sourcePath("tests/data/scripts/sqlite-raw-bytes.sql"), SqlFamily::SQLite},
    };
    if (QFileInfo(corpusPath("")).isDir())
        files += {{corpusPath("chinook/Chinook_PostgreSql.sql"), SqlFamily::PostgreSQL},
                  {corpusPath("chinook/Chinook_MySql.sql"), SqlFamily::MySQL},
                  {corpusPath("sakila/postgres-sakila-schema.sql"), SqlFamily::PostgreSQL},
                  {corpusPath("sakila/mysql-sakila-schema.sql"), SqlFamily::MySQL}};
    for (const File& f : files) {
        // The file is decoded with decodeUtf8Escaped, and the decoded text is what gets formatted
        // and tokenized, so invalid bytes take part in the comparison.
        const QString text = text::decodeUtf8Escaped(readFile(f.path));
        const QString formatted = text::FormatSQLText(text, {}, columns, 100, db::sqlRegionRules(f.family));
        QStringList dataBefore, dataAfter;
        const QString codeBefore = splitData(text, dataBefore), codeAfter = splitData(formatted, dataAfter);
        EXPECT_EQ(dataAfter, dataBefore) << f.path.toStdString();
        const bool mysql = f.family == SqlFamily::MySQL;
        // MySQL scripts read "#" comments and backslash escapes; other dialects read dollar-quoted
        // bodies instead.
        const QStringList before = tokens(codeBefore, mysql, mysql, !mysql), after = tokens(codeAfter, mysql, mysql, !mysql);
        qsizetype at = 0;
        while (at < before.size() && at < after.size() && before[at] == after[at])
            ++at;
        // at reaching before.size() and the two sizes matching together mean every token matched
        // and none was added at the end.
        EXPECT_EQ(at, before.size()) << f.path.toStdString() << ": token " << at << " was "
                                     << before.value(at).toStdString() << ", is " << after.value(at).toStdString();
        EXPECT_EQ(after.size(), before.size()) << f.path.toStdString();
    }
}

} // namespace
