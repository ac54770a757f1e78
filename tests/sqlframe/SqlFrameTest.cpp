// The SQL tab on the offscreen platform: runs against a local SQLite file and the PostgreSQL and
// MariaDB test servers, the connection state and the database selector.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "SqlTabFixture.h"
#include "controls/QoSystem.h"
#include "controls/TQoGridStatusBar.h"
#include "controls/TQoMemo.h"
#include "controls/TfMessageDlg.h"
#include "datamodule/TDM.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"
#include "grid/TPaintBox.h"
#include "grid/TfraGridFrame.h"
#include "sqlframe/TDBStateIndicator.h"
#include "sqlframe/TDatabaseSelector.h"
#include "sqlframe/TSplitterBar.h"
#include "sqlframe/TfraSQLFrame.h"
#include "TfraSQLFrameProbe.h"

namespace {

// Skips (by hand) or fails (servers started) when a test server cannot be used.
#define REQUIRE_SERVER(name)                                                                       \
    do {                                                                                           \
        if (!testServer(name).started)                                                             \
            GTEST_SKIP() << name << " test server is not running; start it with "                  \
                                    "scripts/test-servers start";                                  \
    } while (0)

// Splits the tab's message text on line feeds. An empty text still yields one empty element, and
// callers read lines with value(i), which gives an empty string past the end instead of failing.
QStringList MessageLines(const TfraSQLFrame& f)
{
    return f.MessagesText().split(QLatin1Char('\n'));
}

// Counts the frames the tab keeps in its own list. CountSplitters and Frame instead search the
// widget tree, so the tests can check that both views agree.
int CountFrames(TfraSQLFrame& f)
{
    return int(f.ResultFrames().size());
}

// Only direct children of the results area are inspected, because children() is not recursive. A
// splitter is counted when its object name starts with splGrids.
int CountSplitters(TfraSQLFrame& f)
{
    int n = 0;
    for (QObject* o : f.ResultsArea()->children())
        if (o->objectName().startsWith(QLatin1String("splGrids")))
            ++n;
    return n;
}

// Looks a result frame up by its object name fraRS<n>, numbered from 1. It returns null when no
// frame has that number, so a test that is unsure a frame exists asserts on it before reading
// cells.
TfraGridFrame* Frame(TfraSQLFrame& f, int n)
{
    return f.ResultsArea()->findChild<TfraGridFrame*>(QStringLiteral("fraRS%1").arg(n));
}

// A value of the current record of result frame `n`.
QVariant Cell(TfraSQLFrame& f, int n, int row, int col)
{
    // The caller's row is zero-based while storedRow is given row + 1, so Cell(f, n, 0, 0) reads
    // the first stored row of frame n.
    const db::MemTablePtr t = Frame(f, n)->Dataset();
    return t->value(t->storedRow(row + 1), col);
}

// Opens its own SQLite connection to the file, apart from the tab, so it sees only what the tab's
// statements wrote. The checks are EXPECT rather than ASSERT: a failed open or query is recorded
// and the function still returns q.value(0).
qint64 Count(const QString& sqlitePath, const QString& sql)
{
    auto c = db::DriverRegistry::create("SQLite", {{"Database", sqlitePath}}).value();
    EXPECT_OK(c->open());
    db::Query q(c.get());
    EXPECT_OK(q.exec(sql));
    return q.value(0).toLongLong();
}

// Each test gets a fresh SqlTabEnv. Tabs created as locals in a test body are destroyed before
// this member, so the environment outlives every tab that uses it.
class SqlFrame : public ::testing::Test {
protected:
    SqlTabEnv env;
};

// ---------------------------------------------------------------------------------------------
// Normal, Batch and Script mode on SQLite

TEST_F(SqlFrame, SixSelectsInNormalModeShowFiveFramesAndTheLimit)
{
    // OpenSqlTab opens a tab on the local SQLite file. RunAndWait puts the text in the editor,
    // runs it and returns whether the run ended in time.
    auto f = OpenSqlTab(SqlTabEnv::localPath());
    ASSERT_TRUE(RunAndWait(*f, "CREATE TABLE log(v INTEGER)"));
    // Six statements, each returning one row. The sixth is an INSERT with RETURNING, so it yields
    // a result set beyond the limit and also writes a row, which lets the test prove it ran
    // although no frame shows it.
    const QString text = "SELECT 1 AS a; SELECT 2 AS a; SELECT 3 AS a; SELECT 4 AS a; SELECT 5 AS a;\n"
                         "INSERT INTO log VALUES (6) RETURNING v";
    ASSERT_TRUE(RunAndWait(*f, text));

    // Five frames need four splitters, one between each adjacent pair and none after the last
    // frame.
    EXPECT_EQ(CountFrames(*f), 5);
    EXPECT_EQ(CountSplitters(*f), 4);
    EXPECT_EQ(parts(f).FResultSetsCount, 5);
    for (int n = 1; n <= 5; ++n) {
        ASSERT_TRUE(Frame(*f, n)) << n;
        // Frame n holds the result of SELECT n, so its first cell equals its own number.
        EXPECT_EQ(Cell(*f, n, 0, 0).toInt(), n);
        EXPECT_EQ(Frame(*f, n)->ResultSetNumber(), n);
        EXPECT_TRUE(Frame(*f, n)->StatusText().startsWith("Query runtime: "));
        EXPECT_TRUE(Frame(*f, n)->UseInSQLFrame());
    }
    EXPECT_TRUE(f->ResultsArea()->findChild<QWidget*>("splGrids4"));
    EXPECT_FALSE(f->ResultsArea()->findChild<QWidget*>("splGrids5")) << "the last frame fills the rest";
    EXPECT_EQ(parts(f).lbSBMemoSimpleText->text(), "The limit of 5 returned datasets has been exceeded");
    // Count uses a separate connection, so a row found there was written by the sixth statement.
    EXPECT_EQ(Count(env.localFile(), "SELECT count(*) FROM log"), 1) << "the sixth statement ran";
    // One summary line per displayed result set: five, not six.
    EXPECT_EQ(f->MessagesText().count("1 rows selected. Query runtime: "), 5);
    EXPECT_EQ(parts(f).tcRS->currentIndex(), 0) << "Datasets";
    EXPECT_TRUE(parts(f).lbNoRSReturned->isHidden());
    EXPECT_FALSE(f->SplitterDisabled());
    EXPECT_GT(f->BottomHeight(), 10);
    KeepShotOf(f.get(), "sqlframe_five_frames");

    // The next run removes them all first.
    ASSERT_TRUE(RunAndWait(*f, "UPDATE log SET v = 7"));
    // A statement that returns no rows leaves no frames or splitters behind and shows the
    // no-result-set label instead.
    EXPECT_EQ(CountFrames(*f), 0);
    EXPECT_EQ(CountSplitters(*f), 0);
    EXPECT_FALSE(parts(f).lbNoRSReturned->isHidden());
    // Accepts lines such as "1 rows affected. Query runtime: 12 ms." or "…: 1.5 s.": an integer,
    // an optional single decimal digit, then ms or s.
    EXPECT_TRUE(QRegularExpression("^1 rows affected\\. Query runtime: \\d+(\\.\\d)? m?s\\.$")
                    .match(MessageLines(*f).value(0))
                    .hasMatch())
        << MessageLines(*f).value(0).toStdString();
    EXPECT_EQ(MessageLines(*f).value(1), "") << "an empty line follows";
    // Index 1 of the results tab widget is Messages, index 0 is Datasets.
    EXPECT_EQ(parts(f).tcRS->currentIndex(), 1) << "Messages when nothing was returned";
}

TEST_F(SqlFrame, BatchModeShowsEveryResultSetOfAPieceAsACopy)
{
    auto f = OpenSqlTab(SqlTabEnv::localPath());
    // In Batch mode the text is sent as one piece, and every result set that piece returns becomes
    // a frame.
    f->SetRunMode(rmBatch);
    ASSERT_TRUE(RunAndWait(*f, "SELECT 'x' AS a; SELECT 2 AS b, 3 AS c; SELECT 4 AS d"));
    ASSERT_EQ(CountFrames(*f), 3);
    EXPECT_EQ(CountSplitters(*f), 2);
    EXPECT_EQ(Cell(*f, 1, 0, 0).toString(), "x");
    // The second statement returns two columns, b and c, in a single result set.
    EXPECT_EQ(Frame(*f, 2)->Dataset()->fieldCount(), 2);
    EXPECT_EQ(Cell(*f, 3, 0, 0).toInt(), 4);
    // The frames hold copies: the statement's query object is gone, their rows stay.
    QTest::qWait(10);
    // Read again after qWait has processed pending events for 10 ms: the value must still come
    // from the frame's own copy of the rows.
    EXPECT_EQ(Cell(*f, 2, 0, 1).toInt(), 3);
    EXPECT_EQ(f->MessagesText().count("rows selected."), 3);

    // A piece that fails after returning result sets: they are shown, then its error.
    ASSERT_TRUE(RunAndWait(*f, "SELECT 1 AS a; SELECT 2 AS b; SELECT * FROM missing_table; SELECT 4"));
    // The third statement fails and ends the piece. The two result sets before it are shown, and
    // SELECT 4 never returns anything.
    EXPECT_EQ(CountFrames(*f), 2);
    EXPECT_TRUE(f->MessagesText().contains("[SQLite] no such table: missing_table\nSQL:\n"))
        << f->MessagesText().toStdString();
    EXPECT_EQ(parts(f).tcRS->currentIndex(), 1);

    // Seven result sets from one piece: five frames, the limit text.
    ASSERT_TRUE(RunAndWait(*f, "SELECT 1; SELECT 2; SELECT 3; SELECT 4; SELECT 5; SELECT 6; SELECT 7"));
    // Seven result sets from one piece: only five get frames and the limit text is set.
    EXPECT_EQ(CountFrames(*f), 5);
    EXPECT_EQ(CountSplitters(*f), 4);
    EXPECT_EQ(parts(f).lbSBMemoSimpleText->text(), "The limit of 5 returned datasets has been exceeded");
    // ... and when the piece fails after them, its failure is still reported.
    ASSERT_TRUE(RunAndWait(*f, "SELECT 1; SELECT 2; SELECT 3; SELECT 4; SELECT 5; SELECT 6; SELECT * FROM missing_table"));
    // The failure after the sixth result set is still written to Messages while the five frames
    // and the limit text remain.
    EXPECT_EQ(CountFrames(*f), 5);
    EXPECT_TRUE(f->MessagesText().contains("[SQLite] no such table: missing_table\nSQL:\n"))
        << f->MessagesText().toStdString();
    EXPECT_EQ(parts(f).lbSBMemoSimpleText->text(), "The limit of 5 returned datasets has been exceeded");
    // Exactly five: nothing was left out, so no limit text.
    ASSERT_TRUE(RunAndWait(*f, "SELECT 1; SELECT 2; SELECT 3; SELECT 4; SELECT 5"));
    EXPECT_EQ(CountFrames(*f), 5);
    // With exactly five result sets the status text stays empty. The limit text appears only when
    // a sixth result set existed, not merely when the count reaches five.
    EXPECT_EQ(parts(f).lbSBMemoSimpleText->text(), "");
}

TEST_F(SqlFrame, ScriptModeWritesTheEngineOutputToMessages)
{
    auto f = OpenSqlTab(SqlTabEnv::localPath());
    // Script mode sends statements through the script engine, which writes its own output as text.
    f->SetRunMode(rmScript);
    ASSERT_TRUE(RunAndWait(*f, "CREATE TABLE s(a INTEGER, b TEXT);\nINSERT INTO s VALUES (1, 'one'), (2, 'two');\n"
                               "SELECT a, b FROM s ORDER BY a;\nSELECT * FROM nothing_here;"));
    const QString m = f->MessagesText();
    EXPECT_TRUE(m.contains("CREATE TABLE s(a INTEGER, b TEXT)")) << m.toStdString();
    EXPECT_TRUE(m.contains("2 row(s) affected"));
    // The SELECT's rows are printed into Messages as text; "2 two" is the second row's values
    // separated by a space.
    EXPECT_TRUE(m.contains("2 two"));
    EXPECT_TRUE(m.contains("2 row(s) returned"));
    EXPECT_TRUE(m.contains("Error at line 4: [SQLite] no such table: nothing_here"));
    EXPECT_EQ(CountFrames(*f), 0) << "no datasets in Script mode";
    EXPECT_EQ(parts(f).tcRS->currentIndex(), 1);
    EXPECT_FALSE(f->QueryInProgress());
    // Errors that the script engine handles are only output text. Unlike a Normal-mode failure,
    // they raise no notice through the main window.
    EXPECT_TRUE(env.mainWindow().notices.isEmpty()) << "errors the engine handles are output";

    // A text that cannot even be read to its first statement runs not at all; the refusal is
    // reported like an exception.
    ASSERT_TRUE(RunAndWait(*f, "/* never closed\nSELECT 1; {$CMD DISCONNECT}"));
    EXPECT_EQ(MessageLines(*f).value(0),
              "The script cannot be run: Unterminated comment starting at line 1. Nothing was run.");
    EXPECT_FALSE(f->MessagesText().contains("SELECT 1")) << f->MessagesText().toStdString();
    // The refusal raises exactly one notice, the way an exception does.
    EXPECT_EQ(env.mainWindow().notices, QList<int>{1});
    // The DISCONNECT inside the unclosed comment was never executed, so the tab stays connected.
    EXPECT_EQ(f->DBConnState(), dbcsConnected);
    // Met later, it ends the run there, naming its line; the command inside the comment is text.
    ASSERT_TRUE(RunAndWait(*f, "SELECT 1;\nSELECT 2 /* never closed\n{$CMD DISCONNECT}"));
    EXPECT_TRUE(f->MessagesText().contains("SELECT 1\n")) << f->MessagesText().toStdString();
    EXPECT_TRUE(f->MessagesText().endsWith("Error at line 2: Unterminated comment starting at line 2"))
        << f->MessagesText().toStdString();
    EXPECT_EQ(f->DBConnState(), dbcsConnected);
    // A DISCONNECT command after a statement runs as part of the script and closes the tab's
    // connection.
    ASSERT_TRUE(RunAndWait(*f, "SELECT 1;\n{$CMD DISCONNECT}"));
    EXPECT_TRUE(f->MessagesText().contains("Successfully disconnected")) << f->MessagesText().toStdString();
    EXPECT_EQ(f->DBConnState(), dbcsDisconnected);

    // Script mode connects a disconnected tab first.
    ASSERT_TRUE(RunAndWait(*f, "SELECT count(*) AS n FROM s;"));
    EXPECT_TRUE(f->MessagesText().contains("1 row(s) returned")) << f->MessagesText().toStdString();
    EXPECT_EQ(f->DBConnState(), dbcsConnected);
}

TEST_F(SqlFrame, AFailingStatementIsReportedAndTheRunGoesOn)
{
    auto f = OpenSqlTab(SqlTabEnv::localPath());
    // Four statements, two of which fail. Normal mode reports each failure and continues with the
    // next statement.
    ASSERT_TRUE(RunAndWait(*f, "SELECT 1 AS a;\nSELECT * FROM missing_table;\nSELECT 3 AS c;\nSELECT * FROM missing_too"));
    EXPECT_EQ(CountFrames(*f), 2) << "the statements after the failure ran";
    // Frame 2 holds the third statement's result, because the failed second statement produced no
    // frame.
    EXPECT_EQ(Cell(*f, 2, 0, 0).toInt(), 3);
    const QString m = f->MessagesText();
    EXPECT_TRUE(m.contains("[SQLite] no such table: missing_table\nSQL:\nSELECT * FROM missing_table\n"))
        << m.toStdString();
    EXPECT_TRUE(m.contains("SQL:\nSELECT * FROM missing_too\n"));
    // FSQLError keeps only the last failure and uses CRLF line breaks, while the Messages text
    // uses plain line feeds.
    EXPECT_EQ(parts(f).FSQLError, "[SQLite] no such table: missing_too\r\nSQL:\r\nSELECT * FROM missing_too\r\n");
    EXPECT_EQ(parts(f).tcRS->currentIndex(), 1) << "the run ends on Messages after a failure";
    // One notice per failed statement.
    EXPECT_EQ(env.mainWindow().notices, (QList<int>{1, 1}));

    // A later statement that succeeds does not hide the earlier failure behind the grids.
    ASSERT_TRUE(RunAndWait(*f, "SELECT * FROM missing_table;\nSELECT 3 AS c"));
    EXPECT_EQ(CountFrames(*f), 1);
    EXPECT_EQ(parts(f).tcRS->currentIndex(), 1) << "a run with a failure ends on Messages";
    ASSERT_TRUE(RunAndWait(*f, "SELECT 3 AS c"));
    EXPECT_EQ(parts(f).tcRS->currentIndex(), 0) << "a clean run ends on Datasets";
}

TEST_F(SqlFrame, TextOfOnlyCommentsResetsAndRunsNothing)
{
    auto f = OpenSqlTab(SqlTabEnv::localPath());
    ASSERT_TRUE(RunAndWait(*f, "SELECT 1"));
    ASSERT_EQ(CountFrames(*f), 1);
    // The text holds only comments, so there is no statement to run.
    parts(f).MemoCode->setPlainText("-- nothing\n/* at all */");
    f->UpdateActions();
    // Execute is enabled because the text is not blank. That it holds no statement is found only
    // when the action is triggered.
    ASSERT_TRUE(parts(f).acExecuteSQL->isEnabled());
    bool ended = false;
    QObject::connect(f.get(), &TfraSQLFrame::RunEnded, [&] { ended = true; });
    parts(f).acExecuteSQL->trigger();
    EXPECT_FALSE(f->QueryInProgress()) << "no progress state";
    EXPECT_FALSE(parts(f).loQueryInProgress->isVisible());
    // RunEnded is not emitted and no progress state appears, so no run began. The previous frame
    // and messages are still cleared.
    EXPECT_FALSE(ended);
    EXPECT_EQ(CountFrames(*f), 0);
    EXPECT_EQ(f->MessagesText(), "");
}

TEST_F(SqlFrame, DeleteAllGuardAsksOnceAndCancelRunsNothing)
{
    auto f = OpenSqlTab(SqlTabEnv::localPath());
    ASSERT_TRUE(RunAndWait(*f, "CREATE TABLE t(a); INSERT INTO t VALUES (1), (2)"));
    // The tab asks through its creator's services, not a dialog of its own finding.
    QStringList asked;
    // The lambda captures reply by reference, so reassigning reply later changes the answer to the
    // next question.
    TMessageDlgReply reply{mrCancel, false};
    // Questions go to the main window's answer hook, which records each message and checks the
    // dialog's kind, buttons, default and check-box text.
    env.mainWindow().answer = [&](const TMessageDlgRequest& r) {
        asked << r.Message;
        EXPECT_EQ(r.Kind, mtWarning);
        EXPECT_EQ(r.Buttons, mbOKCancel);
        EXPECT_EQ(r.Default, mrCancel);
        EXPECT_EQ(r.CheckText, "Don't show for this tab again");
        return reply;
    };
    // The statement reaches the server with its comment; the guard looks at its code.
    ASSERT_TRUE(RunAndWait(*f, "INSERT INTO t VALUES (3); DELETE FROM t WHERE a = 1; DELETE FROM t -- every row\n;"));
    EXPECT_EQ(asked, QStringList{"Are you sure you want to delete ALL records from t table?"});
    // Cancel stops the whole run before anything executes, so even the INSERT that precedes the
    // guarded DELETE is absent: the count stays 2.
    EXPECT_EQ(Count(env.localFile(), "SELECT count(*) FROM t"), 2) << "Cancel: not even the INSERT ran";

    // OK with the box ticked: runs, and the tab never asks again.
    reply = {mrOk, true};
    // The first DELETE is asked about (the second question) and the reply ticks the box. The
    // second DELETE of the same run is then not asked.
    ASSERT_TRUE(RunAndWait(*f, "DELETE FROM t; INSERT INTO t VALUES (9); DELETE FROM t"));
    EXPECT_EQ(asked.size(), 2) << "ticked: the second delete of the run is not asked about";
    // The first DELETE empties t, the INSERT adds 9, and the second DELETE empties it again: 0
    // rows.
    EXPECT_EQ(Count(env.localFile(), "SELECT count(*) FROM t"), 0);
    ASSERT_TRUE(RunAndWait(*f, "DELETE FROM t"));
    EXPECT_EQ(asked.size(), 2);
    // The ticked box is stored on this tab, so later runs in it never ask.
    EXPECT_TRUE(parts(f).FHideDeleteAllWarning);

    // Not ticked: asked for every matching statement.
    auto g = OpenSqlTab(SqlTabEnv::localPath());
    reply = {mrOk, false};
    ASSERT_TRUE(RunAndWait(*g, "DELETE FROM t; DELETE FROM t"));
    EXPECT_EQ(asked.size(), 4);
}

TEST_F(SqlFrame, StatisticsSuffixFromTheSecondIdenticalRun)
{
    auto f = OpenSqlTab(SqlTabEnv::localPath());
    // Reads frame 1 on every call, because each run replaces the frames.
    auto statusLine = [&] { return Frame(*f, 1)->StatusText(); };
    // Matches a runtime line followed by the minimum and maximum of earlier runs, e.g. "Query
    // runtime: 3 ms. (Min: 2 ms, Max: 5 ms)".
    const QRegularExpression withSuffix(
        "^Query runtime: \\d+ ms\\. \\(Min: \\d+ ms, Max: \\d+ ms\\)$");
    ASSERT_TRUE(RunAndWait(*f, "SELECT 42"));
    EXPECT_FALSE(statusLine().contains("Min:")) << statusLine().toStdString();
    ASSERT_TRUE(RunAndWait(*f, "SELECT 42"));
    EXPECT_TRUE(withSuffix.match(statusLine()).hasMatch()) << statusLine().toStdString();
    EXPECT_TRUE(f->MessagesText().contains("(Min: ")) << "the message line carries it too";
    // A different statement text has no statistics yet. SELECT 42 run after SELECT 43 also counts
    // as a first run again.
    ASSERT_TRUE(RunAndWait(*f, "SELECT 43"));
    EXPECT_FALSE(statusLine().contains("Min:"));
    ASSERT_TRUE(RunAndWait(*f, "SELECT 42"));
    EXPECT_FALSE(statusLine().contains("Min:")) << "another statement in between restarts";
}

TEST_F(SqlFrame, ScriptCommandsInARun)
{
    auto f = OpenSqlTab(SqlTabEnv::localPath());
    ASSERT_TRUE(RunAndWait(*f, "CREATE TABLE here(a)"));
    QStringList launched;
    // The handler records targets instead of opening them. SetShellOpenHandler returns the
    // previous handler, which is restored right after the run so later tests see the normal
    // behaviour.
    const auto previous = QoSystem::SetShellOpenHandler([&](const QString& t) { launched << t; });
    // CONNECT switches to the second file and later statements run there. The lower-case shellexec
    // shows that command names ignore case, and the unknown command is reported while the run goes
    // on.
    ASSERT_TRUE(RunAndWait(*f, "{$CMD CONNECT \"" + SqlTabEnv::local2Path() + "\"}\n"
                               "CREATE TABLE there(b);\n{$cmd shellexec \"https://example.org/a b\"}\n"
                               "{$CMD FROBNICATE x}\nSELECT count(*) FROM there"));
    QoSystem::SetShellOpenHandler(previous);
    const QString m = f->MessagesText();
    EXPECT_TRUE(m.contains("Successfully connected to \"SQLite > Local2 > NO_DB_NAME\"\n")) << m.toStdString();
    EXPECT_TRUE(m.contains("Successfully launched https://example.org/a b\n"));
    EXPECT_TRUE(m.contains("Unknow command: \"FROBNICATE\""));
    EXPECT_EQ(launched, QStringList{"https://example.org/a b"});
    // The tab's database and the selector's text both follow the CONNECT command.
    EXPECT_EQ(f->Database(), SqlTabEnv::local2Path());
    EXPECT_EQ(parts(f).ceDatabase->currentText(), SqlTabEnv::local2Path()) << "the selector follows";
    EXPECT_EQ(CountFrames(*f), 1) << "the statements after CONNECT ran on the new database";
    // The table created after CONNECT is absent from the first file, proving the switch took
    // effect.
    EXPECT_EQ(Count(env.localFile(), "SELECT count(*) FROM sqlite_master WHERE name = 'there'"), 0);

    // A CONNECT whose path has no connection name fails instead of reporting success.
    ASSERT_TRUE(RunAndWait(*f, "{$CMD CONNECT \"SQLite\"}"));
    EXPECT_TRUE(f->MessagesText().startsWith("Empty connection name is not allowed")) << f->MessagesText().toStdString();
    EXPECT_EQ(f->DBConnState(), dbcsDisconnected);
    EXPECT_EQ(parts(f).pbDBState->toolTip(), "Empty connection name is not allowed");
}

TEST_F(SqlFrame, ExecuteSQLReturnDataWritesTheDdlColumnIntoTheEditor)
{
    auto f = OpenSqlTab(SqlTabEnv::localPath());
    ASSERT_TRUE(RunAndWait(*f, "CREATE TABLE a(x INTEGER); CREATE TABLE b(y TEXT)"));
    parts(f).MemoCode->setPlainText("old text");
    bool saved = false;
    QObject::connect(f.get(), &TfraSQLFrame::TabSaved, [&] { saved = true; });
    // The result's "SQL Original" column values are joined with the separator ";\n\n". The piece
    // between the DELIMITER commands has no such column and adds nothing, and the failing piece's
    // error text is appended without a separator.
    f->ExecuteSQLReturnData("SELECT name, sql AS \"SQL Original\" FROM sqlite_master WHERE type = 'table' ORDER BY name\n"
                            "{$CMD DELIMITER}\nSELECT 1 AS nothing_to_show\n{$CMD DELIMITER}\nSELECT * FROM nope",
                            -1, ";\n\n");
    // The call returns while the run is still in progress; the editor is filled only when it ends.
    EXPECT_TRUE(f->QueryInProgress());
    ASSERT_TRUE(WaitUntil([&] { return !f->QueryInProgress(); }));
    const QString text = parts(f).MemoCode->toPlainText();
    // Traced: "CREATE TABLE a(x INTEGER)" + ";\n\n" + "CREATE TABLE b(y TEXT)", followed directly
    // by the error of the last piece.
    EXPECT_TRUE(text.startsWith("CREATE TABLE a(x INTEGER);\n\nCREATE TABLE b(y TEXT)[SQLite] no such table: nope"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("SQL:\nSELECT * FROM nope"));
    EXPECT_FALSE(text.contains("old text"));
    // Replacing the text emits TabSaved, and the editor afterwards marks no changed lines.
    EXPECT_TRUE(saved);
    EXPECT_TRUE(parts(f).MemoCode->ChandegLines().isEmpty());
}

TEST_F(SqlFrame, InternalTabRunsLocalSqlOverItsCopy)
{
    // Built directly rather than with OpenSqlTab, because an internal tab gets its data from
    // OpenInternal, not from a database path.
    auto f = std::make_unique<TfraSQLFrame>(&env.dm(), &env.mainWindow());
    f->show();
    // A one-column in-memory table holding 1, 2 and 3.
    auto table = std::make_shared<db::MemTable>(db::FieldDefs{{"n", db::FieldType::Integer}});
    for (int i = 1; i <= 3; ++i) {
        table->beginRow();
        table->addInt(i);
        table->endRow();
    }
    // The tab runs against an in-memory SQLite database described by this connection string.
    ASSERT_OK(f->OpenInternal(table, "DriverID=SQLite;Database=:memory:"));
    EXPECT_OK(f->SetDatabase("Local Dataset", true, true));
    EXPECT_TRUE(f->Internal());
    EXPECT_EQ(parts(f).ceDatabase->count(), 1);
    EXPECT_EQ(parts(f).ceDatabase->currentText(), "Local Dataset");
    // The completion list of an internal tab is a fixed query naming only MemTable.
    EXPECT_EQ(f->TablesCompletionListQuery(), "SELECT 'MemTable' AS Name, 'MemTable' AS NameOnly; ");
    EXPECT_EQ(f->DBConnState(), dbcsConnected);
    ASSERT_TRUE(RunAndWait(*f, "SELECT sum(n) FROM MemTable"));
    ASSERT_EQ(CountFrames(*f), 1) << f->MessagesText().toStdString();
    // 1 + 2 + 3 = 6.
    EXPECT_EQ(Cell(*f, 1, 0, 0).toInt(), 6);
    // Picking the only item keeps the connection.
    Q_EMIT parts(f).ceDatabase->picked("Local Dataset");
    EXPECT_EQ(f->DBConnState(), dbcsConnected);
    // The source table's second row becomes 100. The sum stays 6 because the tab queries the copy
    // it made when it opened.
    EXPECT_OK(table->setValue(1, 0, 100));
    ASSERT_TRUE(RunAndWait(*f, "SELECT sum(n) FROM MemTable"));
    EXPECT_EQ(Cell(*f, 1, 0, 0).toInt(), 6) << "the tab queries its own copy";
}

TEST_F(SqlFrame, ResultAreaOperations)
{
    auto f = OpenSqlTab(SqlTabEnv::localPath());
    f->SetRunMode(rmBatch);
    ASSERT_TRUE(RunAndWait(*f, "SELECT 1; SELECT 2; SELECT 3"));
    ASSERT_EQ(CountFrames(*f), 3);
    // The space under the tab bar is shared evenly: each of three frames gets available / 3
    // pixels, with integer division.
    const int available = parts(f).tcRS->height() - parts(f).tcRS->tabBar()->height();
    EXPECT_EQ(Frame(*f, 1)->height(), available / 3);
    EXPECT_EQ(parts(f).tcRS->tabBar()->tabRect(0).size(), QSize(80, 26));

    // Closing the last frame takes splitter 2 away and lets frame 2 fill the space.
    Frame(*f, 3)->CloseDataset();
    // Runs the pending deleteLater calls so the closed frame and its splitter are really gone
    // before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(parts(f).FResultSetsCount, 2);
    EXPECT_FALSE(f->ResultsArea()->findChild<QWidget*>("splGrids2"));
    EXPECT_TRUE(f->ResultsArea()->findChild<QWidget*>("splGrids1"));
    QTest::qWait(20);
    // After qWait lets the layout settle, the last remaining frame reaches the bottom of the
    // results area.
    EXPECT_EQ(Frame(*f, 2)->geometry().bottom(), f->ResultsArea()->rect().bottom());

    // Show/hide, the strip and the splitter.
    const int shown = f->BottomHeight();
    // The action hides the results (height 0). A click on the loHide strip restores the same
    // height as before.
    parts(f).acShowHideRS->trigger();
    EXPECT_EQ(f->BottomHeight(), 0);
    QTest::mouseClick(parts(f).loHide, Qt::LeftButton);
    EXPECT_EQ(f->BottomHeight(), shown);
    EXPECT_TRUE(parts(f).SplitterClient->isEnabled());
    EXPECT_EQ(parts(f).SplitterClient->height(), TfraSQLFrame::kSplitterHeight);
    // The press lands 200 px right of the bar's centre, away from the strip, so it is handled as a
    // drag rather than as the strip's hide click.
    const QPoint grip = parts(f).SplitterClient->rect().center() + QPoint(200, 0);
    QTest::mousePress(parts(f).SplitterClient, Qt::LeftButton, {}, grip);
    // A move with the left button held, 40 px up. Moving the bar up enlarges the results by 40.
    QMouseEvent move(QEvent::MouseMove, QPointF(grip - QPoint(0, 40)),
                     parts(f).SplitterClient->mapToGlobal(QPointF(grip - QPoint(0, 40))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(parts(f).SplitterClient, &move);
    QTest::mouseRelease(parts(f).SplitterClient, Qt::LeftButton, {}, grip - QPoint(0, 40));
    EXPECT_EQ(f->BottomHeight(), shown + 40);
}

// Results get a usable share of the tab, and the bar above them is a handle: dragging it, also
// from the strip in its middle, resizes them; only a click on the strip hides them.
TEST_F(SqlFrame, ResultsAreaIsUsableAndItsHandleDrags)
{
    auto f = OpenSqlTab(SqlTabEnv::localPath());
    // A 1000 x 900 tab gives both result sets and the editor room to be measured.
    f->resize(1000, 900);
    f->SetRunMode(rmBatch);
    // Two result sets: 50 rows from the recursive query and one row from the second SELECT.
    ASSERT_TRUE(RunAndWait(*f, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) "
                               "SELECT i FROM n; SELECT i * 2 AS j FROM (SELECT 1 AS i)"));
    ASSERT_EQ(CountFrames(*f), 2);
    QTest::qWait(20);
    for (int i = 1; i <= 2; ++i) {
        TQoGrid* g = Frame(*f, i)->ResultGrid();
        // The viewport height divided by the row height gives the number of visible rows, which
        // must be at least 8 for each result set.
        EXPECT_GE(g->viewport()->height() / g->RowHeight(), 8) << "result set " << i;
    }
    // The editor keeps at least a quarter of the 900 px height, i.e. 225 px.
    EXPECT_GE(parts(f).MemoCode->height(), 900 / 4) << "the editor keeps its share";

    // A drag that starts on the strip resizes; a click on it toggles.
    const int shown = f->BottomHeight();
    // The strip's centre is mapped from tab coordinates into the splitter bar's coordinates, where
    // the mouse events are sent.
    const QPoint strip = parts(f).SplitterClient->mapFrom(f.get(), parts(f).loHide->geometry().center());
    // Drags in four equal steps: with dy = -40 the pointer moves to -10, -20, -30 and -40 from the
    // start. Positions are derived from screen coordinates because the bar's local coordinates
    // shift as it moves.
    const auto drag = [&](const QPoint& from, int dy) {
        // The bar moves while it is dragged: the pointer's screen positions count.
        const QPointF start = parts(f).SplitterClient->mapToGlobal(QPointF(from));
        QTest::mousePress(parts(f).SplitterClient, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step) {
            const QPointF global = start + QPointF(0, dy * step / 4);
            QMouseEvent move(QEvent::MouseMove, parts(f).SplitterClient->mapFromGlobal(global), global, Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(parts(f).SplitterClient, &move);
        }
        QTest::mouseRelease(parts(f).SplitterClient, Qt::LeftButton, {},
                            parts(f).SplitterClient->mapFromGlobal(start + QPointF(0, dy)).toPoint());
    };
    // A drag that starts on the strip resizes instead of hiding: 40 px up gives 40 px more.
    drag(strip, -40);
    EXPECT_EQ(f->BottomHeight(), shown + 40);
    // A click on the strip hides the results. The next click restores the height they had after
    // the drag.
    QTest::mouseClick(parts(f).SplitterClient, Qt::LeftButton, {}, strip);
    EXPECT_EQ(f->BottomHeight(), 0);
    QTest::mouseClick(parts(f).SplitterClient, Qt::LeftButton, {}, strip);
    EXPECT_EQ(f->BottomHeight(), shown + 40);
    // 200 px beside the strip, a click is neither a drag nor a toggle and changes nothing.
    QTest::mouseClick(parts(f).SplitterClient, Qt::LeftButton, {}, strip + QPoint(200, 0));
    EXPECT_EQ(f->BottomHeight(), shown + 40) << "a click beside the strip does nothing";
}

TEST_F(SqlFrame, LayoutOfTheTab)
{
    auto f = OpenSqlTab(SqlTabEnv::localPath());
    EXPECT_EQ(parts(f).loDB->height(), 32);
    EXPECT_EQ(parts(f).loDBList->width(), 650);
    // At the default width of 1000 the database bar is centred and then shifted 50 px left: (1000
    // - 650) / 2 - 50 = 125.
    EXPECT_EQ(parts(f).loDBList->x(), (1000 - 650) / 2 - 50);
    EXPECT_EQ(parts(f).pbDBState->size(), QSize(14, 14));
    EXPECT_EQ(parts(f).pbDBState->x(), 7);
    EXPECT_EQ(parts(f).ceDatabase->width(), 503);
    EXPECT_EQ(parts(f).sbExecute->width(), 76);
    EXPECT_EQ(parts(f).sbQueryPanel->width(), 32);
    EXPECT_EQ(parts(f).sbFRDialog->width(), 46);
    // The last button's right edge sits 3 px inside the tab: 1000 - 3 = 997.
    EXPECT_EQ(parts(f).sbFRDialog->geometry().right(), 1000 - 3);
    EXPECT_EQ(parts(f).pbGutter->width(), 40);
    EXPECT_EQ(parts(f).SBMemo->height(), 22);
    EXPECT_EQ(parts(f).lbMemoCurrPos->width(), 250);
    EXPECT_EQ(parts(f).lbMemoTotal->width(), 200);
    EXPECT_EQ(parts(f).loHide->size(), QSize(20, 5));
    // The splitter bar has no height until the first run shows results.
    EXPECT_EQ(parts(f).SplitterClient->height(), 0) << "disabled until the first results";
    EXPECT_FALSE(parts(f).loQueryInProgress->isVisible());
    EXPECT_EQ(parts(f).loQueryInProgress->size(), QSize(249, 40));
    EXPECT_EQ(parts(f).tcRS->tabText(0), "Datasets");
    EXPECT_EQ(parts(f).tcRS->tabText(1), "Messages");
    EXPECT_EQ(parts(f).sbExecute->text(), "Execute");
    EXPECT_EQ(parts(f).acExecuteSQL->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_FALSE(parts(f).acExecuteSQL->isEnabled()) << "blank text";

    // The run-mode panel opens under its toggle and closes when Execute runs.
    EXPECT_FALSE(parts(f).pnSQLRunAs->isVisible());
    // A wider tab leaves room for the panel. It opens 4 px right of its toggle's position inside
    // the bar and 4 px below the toggle's height.
    f->resize(1400, 600);
    QTest::mouseClick(parts(f).sbQueryPanel, Qt::LeftButton);
    EXPECT_TRUE(parts(f).pnSQLRunAs->isVisible());
    EXPECT_EQ(parts(f).pnSQLRunAs->pos(), QPoint(parts(f).loDBList->x() + parts(f).sbQueryPanel->x() + 4,
                                           parts(f).sbQueryPanel->height() + 4));
    f->resize(700, 600);
    // At width 700 the centring would give (700 - 650) / 2 - 50 = -25, so the bar is placed at 0.
    EXPECT_EQ(parts(f).loDBList->x(), 0) << "a narrow tab: the bar starts at its left edge";
    // The panel is moved left as needed so that its right edge ends at 699, the last pixel column
    // of the 700 px tab.
    EXPECT_EQ(parts(f).pnSQLRunAs->geometry().right(), 700 - 1) << "the panel stays whole";
    f->resize(1000, 600);
    EXPECT_TRUE(parts(f).rbNormal->isChecked());
    EXPECT_EQ(parts(f).edQueryDelimiter->text(), ";");
    EXPECT_EQ(parts(f).edQueryDelimiter->placeholderText(), "Qry delimiter");
    KeepShotOf(f.get(), "sqlframe_run_as_panel");
    // With the delimiter "GO", "SELECT 1 GO SELECT 2" splits into two statements, hence two
    // frames.
    parts(f).edQueryDelimiter->setText("GO");
    ASSERT_TRUE(RunAndWait(*f, "SELECT 1 GO SELECT 2"));
    EXPECT_FALSE(parts(f).pnSQLRunAs->isVisible());
    // Running closes the panel and unchecks its toggle.
    EXPECT_FALSE(parts(f).sbQueryPanel->isChecked());
    EXPECT_EQ(CountFrames(*f), 2);

    // A frame too small for the results area halves it.
    f->resize(1000, 150);
    QTest::qWait(10);
    EXPECT_LE(f->BottomHeight(), 75);
}

// ---------------------------------------------------------------------------------------------
// connection state and the database selector

TEST_F(SqlFrame, IndicatorFollowsTheConnectionAndClicksToggleIt)
{
    // A tab created without a database starts in the connecting state.
    auto f = std::make_unique<TfraSQLFrame>(&env.dm(), &env.mainWindow());
    f->show();
    EXPECT_EQ(f->DBConnState(), dbcsConnecting) << "a new tab starts gold";
    EXPECT_EQ(TDBStateIndicator::StateColor(dbcsConnecting), QColor::fromRgba(0xFFFFD700));
    EXPECT_OK(f->SetDatabase(SqlTabEnv::localPath(), true, true));
    // The connection opens asynchronously, so the test waits for the indicator's state rather than
    // reading it right after the call.
    ASSERT_TRUE(WaitUntil([&] { return parts(f).pbDBState->State() == dbcsConnected; }));
    EXPECT_EQ(parts(f).pbDBState->toolTip(), "Connected. Click to disconnect.");
    EXPECT_EQ(f->BaseDriverID(), "SQLite");
    // The completion query filters on a key built from the driver, the connection name and the
    // database.
    EXPECT_TRUE(f->TablesCompletionListQuery().contains("= 'SQLite > Local > NO_DB_NAME > '"));
    // Pixel (7, 7) is the centre of the 14 x 14 indicator, where its state colour is drawn.
    EXPECT_EQ(parts(f).pbDBState->grab().toImage().pixelColor(7, 7), QColor::fromRgba(0xFF008000));

    // A click on the indicator while connected disconnects; the next click connects again.
    QTest::mouseClick(parts(f).pbDBState, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return parts(f).pbDBState->State() == dbcsDisconnected; }));
    EXPECT_EQ(parts(f).pbDBState->toolTip(), "Disconnected. Click to connect.");
    EXPECT_EQ(parts(f).pbDBState->grab().toImage().pixelColor(7, 7), QColor::fromRgba(0xFFFF0000));
    QTest::mouseClick(parts(f).pbDBState, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return parts(f).pbDBState->State() == dbcsConnected; }));
(void)
    // A failing open: red, the error as hint.
    f->SetDatabase(SqlTabEnv::nowherePath(), true, true);
    ASSERT_TRUE(WaitUntil([&] { return parts(f).pbDBState->State() == dbcsDisconnected; }));
    EXPECT_TRUE(parts(f).pbDBState->toolTip().startsWith("[PG]")) << parts(f).pbDBState->toolTip().toStdString();
    // An empty connection name.
    EXPECT_EQ(f->ConnectToDB("PG", "", "x").message(), "Empty connection name is not allowed");
    ASSERT_TRUE(WaitUntil([&] { return parts(f).pbDBState->toolTip() == "Empty connection name is not allowed"; }));
}

TEST_F(SqlFrame, SelectorPicksDatabasesAndCopiesThePath)
{
    auto f = OpenSqlTab(SqlTabEnv::localPath());
    // Seven items come from the main window's database list.
    EXPECT_EQ(parts(f).ceDatabase->count(), 7);
    EXPECT_EQ(parts(f).ceDatabase->maxVisibleItems(), 30);
    EXPECT_EQ(parts(f).ceDatabase->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(parts(f).ceDatabase->currentText(), SqlTabEnv::localPath());
    ASSERT_TRUE(RunAndWait(*f, "CREATE TEMP TABLE session_mark(a)"));

    // The same item while connected: nothing happens (the session and its temp table stay).
    Q_EMIT parts(f).ceDatabase->picked(SqlTabEnv::localPath().toLower());
    EXPECT_FALSE(f->SetDBInProgress());
    ASSERT_TRUE(RunAndWait(*f, "SELECT * FROM session_mark"));
    EXPECT_FALSE(f->MessagesText().contains("no such table")) << f->MessagesText().toStdString();

    // Another item: a new connection there.
    Q_EMIT parts(f).ceDatabase->picked(SqlTabEnv::local2Path());
    EXPECT_EQ(f->Database(), SqlTabEnv::local2Path());
    ASSERT_TRUE(WaitUntil([&] { return f->DBConnState() == dbcsConnected; }));
    // The same item again while disconnected reconnects.
    f->Disconnect();
    ASSERT_TRUE(WaitUntil([&] { return f->DBConnState() == dbcsDisconnected; }));
    // Picking the current item while disconnected is not ignored; it reconnects.
    Q_EMIT parts(f).ceDatabase->picked(SqlTabEnv::local2Path());
    ASSERT_TRUE(WaitUntil([&] { return f->DBConnState() == dbcsConnected; }));

    parts(f).ceDatabase->CopyPathAction()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), SqlTabEnv::local2Path());
    EXPECT_EQ(parts(f).ceDatabase->CopyPathAction()->text(), "Copy Database Path");

    // The database leaves the main window's list: nothing selected, the connection closed.
    env.mainWindow().dbList = SqlTabEnv::localPath();
    f->UpdateDBList(QString());
    EXPECT_EQ(parts(f).ceDatabase->currentIndex(), -1);
    EXPECT_EQ(parts(f).ceDatabase->count(), 1);
    ASSERT_TRUE(WaitUntil([&] { return f->DBConnState() == dbcsDisconnected; }));
}

// ---------------------------------------------------------------------------------------------
// waiting for a connection, stopping, closing

TEST_F(SqlFrame, ConnectionTimeoutForEveryWaitingStatement)
{
    // A very small connection time-out makes each waiting statement fail quickly. The run may take
    // up to 20000 ms.
    env.dm().settings().connTO = 1;
    auto f = OpenSqlTab(SqlTabEnv::silentPath(), false);
    ASSERT_TRUE(RunAndWait(*f, "SELECT 1; SELECT 2", 20000));
    const QString m = f->MessagesText();
    // Each statement waiting for the silent server fails separately with "Connection timeout" and
    // its own SQL.
    EXPECT_TRUE(m.contains("Connection timeout\nSQL:\nSELECT 1\n")) << m.toStdString();
    EXPECT_TRUE(m.contains("Connection timeout\nSQL:\nSELECT 2\n"));
    EXPECT_EQ(parts(f).tcRS->currentIndex(), 1);
}

TEST_F(SqlFrame, StopDuringTheConnectionWait)
{
    auto f = OpenSqlTab(SqlTabEnv::silentPath(), false);
    // Setting text programmatically needs UpdateActions before the Execute action becomes enabled.
    parts(f).MemoCode->setPlainText("SELECT 1; SELECT 2");
    f->UpdateActions();
    parts(f).acExecuteSQL->trigger();
    ASSERT_TRUE(f->QueryInProgress());
    // While a run is in progress the Execute button reads Stop, and clicking it starts an abort.
    QTest::qWait(300);
    EXPECT_EQ(parts(f).sbExecute->text(), "Stop");
    parts(f).sbExecute->click();
    EXPECT_TRUE(f->AbortingQuery());
    // The stop ends the wait, not the connection time-out: its message, not "Connection timeout".
    ASSERT_TRUE(WaitUntil([&] { return !f->QueryInProgress(); }, 5000));
    // The abort message replaces everything; neither statement reports a connection time-out.
    EXPECT_EQ(f->MessagesText(), "Query execution aborted");
    EXPECT_EQ(parts(f).FSQLError, "Query execution aborted");
    EXPECT_GT(f->BottomHeight(), 100) << "the run hid the results; the stop shows its message there";
    EXPECT_EQ(parts(f).tcRS->currentIndex(), 1);
    // The background task and the aborting state end after QueryInProgress clears, so the button's
    // label is checked only then.
    ASSERT_TRUE(WaitUntil([&] { return !f->RunTaskActive() && !f->AbortingQuery(); }, 5000));
    EXPECT_EQ(parts(f).sbExecute->text(), "Execute");
}

TEST_F(SqlFrame, ClosingTheTabDuringARunIsSafe)
{
    auto f = OpenSqlTab(SqlTabEnv::localPath());
    ASSERT_TRUE(RunAndWait(*f, "CREATE TABLE w(a)"));
    // A statement that never ends on its own, reading the file; the tab goes while it runs.
    parts(f).MemoCode->setPlainText("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                              "SELECT count(*) FROM c, w; SELECT 2");
    f->UpdateActions();
    parts(f).acExecuteSQL->trigger();
    QTest::qWait(200);
    ASSERT_TRUE(f->QueryInProgress());
    // Destroys the tab in the middle of the running statement.
    f.reset();
    // The statement was interrupted and its read lock is gone: another connection can write.
    auto writer = db::DriverRegistry::create("SQLite", {{"Database", env.localFile()}, {"BusyTimeout", "100"}}).value();
    ASSERT_OK(writer->open());
    EXPECT_TRUE(WaitUntil(
        [&] {
            db::Query q(writer.get());
            return q.exec("INSERT INTO w VALUES (1)").ok();
        },
        5000));
    // And a tab closed while its stop is being served.
    auto g = OpenSqlTab(SqlTabEnv::localPath());
    parts(g).MemoCode->setPlainText("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c");
    g->UpdateActions();
    parts(g).acExecuteSQL->trigger();
    QTest::qWait(100);
    // StopSQL is called and the tab destroyed immediately, before the stop has been served.
    g->StopSQL();
    g.reset();
    EXPECT_TRUE(WaitUntil(
        [&] {
            db::Query q(writer.get());
            return q.exec("INSERT INTO w VALUES (2)").ok();
        },
        5000));
}

// ---------------------------------------------------------------------------------------------
// the server test servers

class SqlFrameServer : public SqlFrame, public ::testing::WithParamInterface<const char*> {
protected:
    // The test parameter selects the server: "postgres" uses the PostgreSQL path, any other value
    // the MariaDB one.
    QString path() const { return QString(GetParam()) == "postgres" ? SqlTabEnv::pgPath() : SqlTabEnv::myPath(); }
    QString sleepSql() const
    {
        // Each server's own one-minute sleep statement.
        return QString(GetParam()) == "postgres" ? "SELECT pg_sleep(60)" : "SELECT SLEEP(60)";
    }
};

TEST_P(SqlFrameServer, StopCancelsTheRunningStatement)
{
    // REQUIRE_SERVER ends the test with GTEST_SKIP when the named test server is not started.
    REQUIRE_SERVER(GetParam());
    auto f = OpenSqlTab(path());
    parts(f).MemoCode->setPlainText(sleepSql() + ";\nSELECT 'never' AS a");
    f->UpdateActions();
    parts(f).acExecuteSQL->trigger();
    QTest::qWait(500);
    ASSERT_TRUE(f->QueryInProgress());
    // The label first reads "00:00 sec."; seeing it change shows that the elapsed-time display is
    // updated while the statement runs.
    EXPECT_TRUE(WaitUntil([&] { return parts(f).lbQueryInProgress->text() != "Executing query: 00:00 sec."; }, 3000));
    EXPECT_TRUE(QRegularExpression("^Executing query: 00:0\\d sec\\.$").match(parts(f).lbQueryInProgress->text()).hasMatch())
        << parts(f).lbQueryInProgress->text().toStdString();
    // Stops the run about half a second into the sleep, well before it could end by itself.
    f->StopSQL();
    // Ended long before the minute of the sleep: the statement was cancelled on the server.
    ASSERT_TRUE(WaitUntil([&] { return !f->QueryInProgress(); }, 10000));
    EXPECT_EQ(f->MessagesText(), "Query execution aborted");
    EXPECT_EQ(CountFrames(*f), 0) << "the next statement did not run";
    ASSERT_TRUE(WaitUntil([&] { return !f->RunTaskActive(); }));
    // The connection is still good.
    ASSERT_TRUE(RunAndWait(*f, "SELECT 7 AS a")) << f->MessagesText().toStdString() << " in progress "
                                                 << f->QueryInProgress() << " task " << f->RunTaskActive()
                                                 << " state " << f->DBConnState();
    ASSERT_EQ(CountFrames(*f), 1) << f->MessagesText().toStdString();
    EXPECT_EQ(Cell(*f, 1, 0, 0).toInt(), 7);
}

TEST_P(SqlFrameServer, ServerMessagesGoToTheMessagesPane)
{
    REQUIRE_SERVER(GetParam());
    auto f = OpenSqlTab(path());
    const bool pg = QString(GetParam()) == "postgres";
    // PostgreSQL sends a notice from the DO block. On MariaDB, division by zero yields a warning
    // containing "Division by 0".
    ASSERT_TRUE(RunAndWait(*f, pg ? "DO $$BEGIN RAISE NOTICE 'hello from the server'; END$$"
                                  : "SELECT 1/0 AS x"));
    const QStringList lines = MessageLines(*f);
    const QString text = pg ? "hello from the server" : "Division by 0";
    // Index of the first message line containing the server's text, or -1 when there is none.
    int message = -1;
    for (int i = 0; i < lines.size() && message < 0; ++i)
        if (lines[i].contains(text))
            message = i;
    ASSERT_GE(message, 0) << f->MessagesText().toStdString();
    // The first empty line must come after the server's message, followed by the statement's
    // summary line.
    const int blank = int(lines.indexOf(QString()));
    EXPECT_GT(blank, message) << "an empty line after the server's messages";
    EXPECT_TRUE(lines.value(blank + 1).contains(pg ? "rows affected." : "rows selected."))
        << f->MessagesText().toStdString();
}

TEST_P(SqlFrameServer, DroppedConnectionAndAMillionRows)
{
    REQUIRE_SERVER(GetParam());
    // A 1-unit connection time-out keeps the waits of the statements after the dropped session
    // short.
    env.dm().settings().connTO = 1;
    auto f = OpenSqlTab(path());
    const bool pg = QString(GetParam()) == "postgres";
    // The server ends the session in the middle of a run: each later statement fails (waiting for
    // a connection nobody opens during the run), no freeze.
    ASSERT_TRUE(RunAndWait(*f, pg ? "SELECT 1 AS a; SELECT pg_terminate_backend(pg_backend_pid()); SELECT 3 AS c"
                                  : "SELECT 1 AS a; KILL CONNECTION CONNECTION_ID(); SELECT 3 AS c"));
    EXPECT_EQ(CountFrames(*f), 1) << f->MessagesText().toStdString();
    EXPECT_TRUE(f->MessagesText().contains("SQL:\nSELECT 3 AS c")) << f->MessagesText().toStdString();
    EXPECT_FALSE(f->QueryInProgress());

    // Reconnect by the indicator, then a million rows in one frame.
    f->Disconnect();
    ASSERT_TRUE(WaitUntil([&] { return f->DBConnState() == dbcsDisconnected; }));
    QTest::mouseClick(parts(f).pbDBState, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return f->DBConnState() == dbcsConnected; }));
    // A million rows get up to 120000 ms to arrive.
    ASSERT_TRUE(RunAndWait(*f, pg ? "SELECT g AS n FROM generate_series(1, 1000000) g"
                                  : "SELECT seq AS n FROM seq_1_to_1000000", 120000));
    ASSERT_EQ(CountFrames(*f), 1) << f->MessagesText().toStdString();
    EXPECT_EQ(Frame(*f, 1)->ResultGrid()->RowCount(), 1000000);
    EXPECT_TRUE(f->MessagesText().startsWith("1000000 rows selected. "));
}

TEST_P(SqlFrameServer, ClosingTheTabCancelsItsStatement)
{
    REQUIRE_SERVER(GetParam());
    const bool pg = QString(GetParam()) == "postgres";
    auto f = OpenSqlTab(path());
    // A 61-second sleep differs in text from the 60-second one of the Stop test, so the probe
    // counts only this test's statement.
    const QString marker = pg ? "SELECT pg_sleep(61)" : "SELECT SLEEP(61)";
    parts(f).MemoCode->setPlainText(marker);
    f->UpdateActions();
    parts(f).acExecuteSQL->trigger();
    QTest::qWait(500);
    // The tab is destroyed about half a second after the sleep started.
    f.reset();
    // Nothing of the tab is left running on the server.
    auto watcher = OpenSqlTab(path());
    const QString probe = pg ? "SELECT count(*) AS n FROM pg_stat_activity WHERE query = 'SELECT pg_sleep(61)'"
                             : "SELECT count(*) AS n FROM information_schema.processlist WHERE info = 'SELECT SLEEP(61)'";
    EXPECT_TRUE(WaitUntil(
        [&] {
            // A failed probe run or a missing frame counts as not yet. WaitUntil repeats the probe
            // until the count is 0 or 5 s have passed.
            if (!RunAndWait(*watcher, probe) || CountFrames(*watcher) != 1)
                return false;
            return Cell(*watcher, 1, 0, 0).toInt() == 0;
        },
        5000));
}

// Script mode reads a text as the tab's server writes it: PostgreSQL's COPY data and dollar
// bodies, MySQL's DELIMITER blocks, backslash escapes and executable comments. Comments inside a
// routine reach the server; errors name the line of the text.
TEST_P(SqlFrameServer, ScriptModeRunsTheServersOwnScripts)
{
    REQUIRE_SERVER(GetParam());
    const bool pg = QString(GetParam()) == "postgres";
    auto f = OpenSqlTab(path());
    f->SetRunMode(rmScript);
    const QString script =
        pg ? "DROP TABLE IF EXISTS sm_t;\nCREATE TABLE sm_t (id int, name text);\n"
             "COPY sm_t (id, name) FROM stdin;\n1\tO'Brien\n2\tx;y\n\\.\n"
             "CREATE OR REPLACE FUNCTION sm_f() RETURNS int LANGUAGE plpgsql AS $$\nBEGIN\n  -- kept\n  RETURN 1;\nEND $$;\n"
             "SELECT nope;\n"
           : "DROP TABLE IF EXISTS sm_t;\nCREATE TABLE sm_t (id int, name text);\n"
             "/*!40101 SET @sm_x = 1 */;\nINSERT INTO sm_t VALUES (1, 'O\\'Brien'), (2, 'x;y'); # two rows\n"
             "DROP FUNCTION IF EXISTS sm_f;\nDELIMITER $$\nCREATE FUNCTION sm_f() RETURNS int DETERMINISTIC\nBEGIN\n"
             "  -- kept\n  RETURN 1;\nEND $$\nDELIMITER ;\nSELECT nope;\n";
    ASSERT_TRUE(RunAndWait(*f, script));
    const QString m = f->MessagesText();
    EXPECT_TRUE(m.contains(QString("Error at line %1: ").arg(pg ? 12 : 13))) << m.toStdString();
    // The script stops at its error without an abort message, and only one error is reported.
    EXPECT_FALSE(m.contains("aborted")) << m.toStdString();
    EXPECT_EQ(m.count("Error at line"), 1) << m.toStdString();

    f->SetRunMode(rmNormal);
    // Reads the row count, the largest name, the routine's stored source and a value x: the
    // literal 1 on PostgreSQL, the variable set by the executable comment on MariaDB.
    ASSERT_TRUE(RunAndWait(*f, pg ? "SELECT count(*) AS n, max(name) AS top, (SELECT prosrc FROM pg_proc WHERE "
                                    "proname = 'sm_f') AS src, 1 AS x FROM sm_t"
                                  : "SELECT count(*) AS n, max(name) AS top, (SELECT ROUTINE_DEFINITION FROM "
                                    "information_schema.ROUTINES WHERE ROUTINE_NAME = 'sm_f' AND ROUTINE_SCHEMA = "
                                    "DATABASE()) AS src, @sm_x AS x FROM sm_t"));
    ASSERT_EQ(CountFrames(*f), 1) << f->MessagesText().toStdString();
    EXPECT_EQ(Cell(*f, 1, 0, 0).toInt(), 2);
    // "x;y" sorts after "O'Brien", so the largest name proves the row with the semicolon arrived
    // whole.
    EXPECT_EQ(Cell(*f, 1, 0, 1).toString(), "x;y");
    EXPECT_TRUE(Cell(*f, 1, 0, 2).toString().contains("-- kept")) << Cell(*f, 1, 0, 2).toString().toStdString();
    EXPECT_EQ(Cell(*f, 1, 0, 3).toInt(), 1) << "the executable comment ran";
    // Removes the table and the function so the next run of the script starts the same way.
    ASSERT_TRUE(RunAndWait(*f, "DROP TABLE sm_t; DROP FUNCTION sm_f"));
}

// Runs each server test once against each server, named after its parameter.
INSTANTIATE_TEST_SUITE_P(Servers, SqlFrameServer, ::testing::Values("postgres", "mariadb"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
