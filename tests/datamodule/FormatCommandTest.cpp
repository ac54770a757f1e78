// `skarvo -format`: the formatter from the command line, through the built program.
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "datamodule/CommandLine.h"

namespace {

// One run of the program: output and error as text, the exit code (-1 until set), and the raw
// output bytes for checks that compare bytes which are not valid UTF-8.
struct FormatRun {
    QString out, err;
    int exitCode = -1;
    QByteArray bytes; // standard output as it came
};

// Runs the program without a display, `input` on its standard input.
FormatRun runFormat(const QStringList& args, const QByteArray& input = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    QProcess p;
    p.setProcessEnvironment(env);
    // The "-format" flag always comes first, before the caller's arguments.
    p.start(binDir() + "/skarvo", QStringList{"-format"} + args);
    EXPECT_TRUE(p.waitForStarted());
    // Standard input is written in full and then closed, so a run that reads it sees its end; with
    // a file argument the input is empty.
    p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    const QByteArray out = p.readAllStandardOutput();
    return {QString::fromUtf8(out), QString::fromUtf8(p.readAllStandardError()), p.exitCode(), out};
}

TEST(FormatCommand, ParsesFileAndWidth)
{
    const auto parse = [](const QStringList& args) {
        return ParseCommandLine(QStringList{"skarvo"} + args, [](const QString&) { return false; });
    };
    const CommandLine a = parse({"-format", "a.sql", "-width", "60"});
    EXPECT_TRUE(a.formatSql);
    EXPECT_FALSE(a.showSplash);
    EXPECT_EQ(a.formatFile, "a.sql");
    EXPECT_EQ(a.formatWidth, "60");
    // Option names match in any letter case, and -format with no file leaves formatFile empty,
    // which the runs below use for standard input.
    const CommandLine b = parse({"-FORMAT", "-width", "60"});
    EXPECT_TRUE(b.formatSql);
    EXPECT_TRUE(b.formatFile.isEmpty());
    EXPECT_FALSE(parse({"-scriptfile", "a.sql"}).formatSql);
}

TEST(FormatCommand, FormatsFileOrStandardInput)
{
    IsolatedSettings iso;
    const QByteArray sql = "SELECT a, b FROM t WHERE x = 1 AND y = 2\n";
    const QString path = writeFile(iso.root() + "/q.sql", sql);

    const FormatRun file = runFormat({path});
    // A successful format exits with 1 and a refused one with 0, as the checks in this file and in
    // RefusesWhatItCannotRead expect.
    EXPECT_EQ(file.exitCode, 1) << file.err.toStdString();
    EXPECT_EQ(file.out, "SELECT\na, b\nFROM t\nWHERE\nx = 1 AND y = 2\n");

    // The width stands in for the editor's viewport.
    const FormatRun narrow = runFormat({"-width", "8"}, sql);
    EXPECT_EQ(narrow.exitCode, 1);
    // At width 8, "x = 1 AND y = 2" (15 characters) no longer fits and breaks after AND; in the
    // file run above, at the default width, it stays on one line.
    EXPECT_EQ(narrow.out, "SELECT\na, b\nFROM t\nWHERE\nx = 1 AND\ny = 2\n");

    // CR LF input keeps CR LF.
    const FormatRun crlf = runFormat({}, "select 1\r\nfrom t");
    // Line ends follow the input, CR LF in and CR LF out, and a final line end is added where the
    // input had none.
    EXPECT_EQ(crlf.out, "select\r\n1\r\nfrom t\r\n");
}

TEST(FormatCommand, RefusesWhatItCannotRead)
{
    const FormatRun missing = runFormat({"/nonexistent/dir/q.sql"});
    EXPECT_EQ(missing.exitCode, 0);
    EXPECT_TRUE(missing.out.isEmpty());
    EXPECT_TRUE(missing.err.contains("Cannot read the file \"/nonexistent/dir/q.sql\"")) << missing.err.toStdString();

    const FormatRun width = runFormat({"-width", "wide"}, "select 1");
    EXPECT_EQ(width.exitCode, 0);
    EXPECT_TRUE(width.err.contains("not a positive number")) << width.err.toStdString();
}

// "-dialect" says how literals are written (MySQL's backslash escapes); bytes that are not UTF-8
// and the data lines of a COPY come out exactly as they went in.
TEST(FormatCommand, DialectBytesAndCopyDataPassThrough)
{
    const FormatRun my = runFormat({"-dialect", "MySQL"}, "INSERT INTO t VALUES ('it\\'s','x,z'),('caf\xe9',\"a\\\"b, c\");\n");
    EXPECT_EQ(my.exitCode, 1) << my.err.toStdString();
    // The MySQL dialect reads backslash-escaped quotes as inside the literals, so their commas are
    // not split on; comparing bytes keeps the non-UTF-8 byte exact.
    EXPECT_EQ(my.bytes, QByteArray("INSERT INTO t\nVALUES ('it\\'s', 'x,z'), ('caf\xe9', \"a\\\"b, c\");\n"));

    const FormatRun pg = runFormat({"-dialect", "pg"}, "select 1;\nCOPY t (a, b) FROM stdin;\nx,45,80\t{3,4}\t\xe9\xff\n\\.\nselect a,b from t;\n");
    EXPECT_EQ(pg.exitCode, 1) << pg.err.toStdString();
    // Lines between "COPY ... FROM stdin;" and the "\." terminator pass through unchanged, tabs
    // and stray bytes included; formatting resumes with the next statement.
    EXPECT_EQ(pg.bytes, QByteArray("select\n1;\nCOPY t (a, b)\nFROM stdin;\nx,45,80\t{3,4}\t\xe9\xff\n\\.\nselect\na, b\nfrom t;\n"));

    const FormatRun unknown = runFormat({"-dialect", "cobol"}, "select 1");
    EXPECT_EQ(unknown.exitCode, 0);
    EXPECT_TRUE(unknown.out.isEmpty());
    EXPECT_TRUE(unknown.err.contains("The dialect \"cobol\" is not one of pg, mysql, sqlite, fb, mssql, ora."))
        << unknown.err.toStdString();
    // The -dialect value may come before the file argument and is stored as given.
    EXPECT_EQ(ParseCommandLine({"skarvo", "-format", "-dialect", "ora", "f.sql"}, [](const QString&) { return false; })
                  .formatDialect,
              "ora");
}

} // namespace
