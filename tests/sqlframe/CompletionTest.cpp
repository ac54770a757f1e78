// The SQL tab's code completion, driven with real keys on the offscreen platform against a store
// filled by the tree loader from the demo database.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include "SqlTabFixture.h"
#include "controls/TQoGrid.h"
#include "controls/TQoMemo.h"
#include "datamodule/CompletionSql.h"
#include "datamodule/TDM.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"
#include "sqlframe/TCompletionController.h"
#include "sqlframe/TCompletionPopup.h"
#include "sqlframe/TFindPanel.h"
#include "sqlframe/TfraSQLFrame.h"
#include "TfraSQLFrameProbe.h"

namespace {

// Rows of `sql` run on the demo database itself (the reference for what the tree holds).
QStringList demoNames(const QString& sql)
{
    // Opens the demo database file from the binary directory directly, not through the tree store.
    auto c = db::DriverRegistry::create("SQLite", {{"Database", binDir() + "/SkarvoDemo.db"}}).value();
    EXPECT_OK(c->open());
    db::Query q(c.get());
    EXPECT_OK(q.exec(sql));
    QStringList out;
    // The first column of every row, in the order the query gives.
    for (; !q.eof(); q.next())
        out << q.value(0).toString();
    return out;
}

class Completion : public ::testing::Test {
protected:
    // Runs once for the whole suite. It loads the Demo connection into the tree store, takes its
    // level-2 path (the database entry) and appends it to the main window's comma-separated
    // database list so each frame can select it.
    static void SetUpTestSuite()
    {
        env = new SqlTabEnv;
        ASSERT_OK(env->dm().FillTree_Conn("SQLite > ", "Demo", {true, true, true}));
        db::Query q(&env->dm().fdcIntDB());
        ASSERT_OK(q.exec("SELECT FullName FROM Tree WHERE FullName LIKE 'SQLite > Demo > %' AND Level = 2"));
        ASSERT_FALSE(q.eof());
        dbPath = q.value(0).toString();
        env->mainWindow().dbList += "," + dbPath;
    }
    static void TearDownTestSuite()
    {
        // Deletes the shared environment after the suite's last test.
        delete env;
        env = nullptr;
    }

    void SetUp() override
    {
        // A new frame for each test, shown and made the active window so typed keys reach its
        // editor.
        f = std::make_unique<TfraSQLFrame>(&env->dm(), &env->mainWindow());
        f->resize(900, 600);
        f->show();
        QApplication::setActiveWindow(f.get());
        ASSERT_OK(f->SetDatabase(dbPath, false, false));
        m = parts(f).MemoCode;
        c = f->Completion();
        m->setFocus();
        // Cleared so each test sees only its own notices.
        env->mainWindow().notices.clear();
    }

    void type(const QString& text) { QTest::keyClicks(m, text); }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(m, k, mods); }
    // Loads text with the caret at the "|" in it.
    void load(const QString& withCaret)
    {
        QString t = withCaret;
        // For "UPDATE order_it|" the bar stands at 15; removing it leaves the caret at the end of
        // "order_it".
        const int caret = int(t.indexOf('|'));
        t.remove(caret, 1);
        m->setPlainText(t);
        QTextCursor cur = m->textCursor();
        cur.setPosition(caret);
        m->setTextCursor(cur);
    }
    // Bare names of the listed rows, in list order.
    QStringList shownNames() const
    {
        QStringList out;
        for (int i = 0; i < c->ItemCount(); ++i)
            out << c->RowNameOnly(i);
        return out;
    }

    static inline SqlTabEnv* env = nullptr;
    static inline QString dbPath;
    std::unique_ptr<TfraSQLFrame> f;
    TQoMemo* m = nullptr;
    TCompletionController* c = nullptr;
};

TEST_F(Completion, TriggerWordListsTheTablesFilterNarrowsEnterInsertsAsOneUndoStep)
{
    type("SELECT * FROM ");
    ASSERT_TRUE(c->IsShown());
    // SELECT opened it too (and the blank after "*" closed it again)
    EXPECT_EQ(env->mainWindow().notices, (QList<int>{0, 0}));
    QStringList tables = demoNames("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
                                   "AND name NOT LIKE 'sqlite%' ORDER BY name");
    // The list holds every demo table and view, sorted by name, and none of SQLite's own.
    EXPECT_EQ(shownNames(), tables);
    EXPECT_EQ(c->Popup()->lbCompletionItems->text(), QString("Items: %1").arg(tables.size()));
    // No row is selected while several are listed.
    EXPECT_EQ(c->SelectedRow(), -1);

    type("order");
    EXPECT_EQ(c->Prefix(), "order");
    EXPECT_EQ(shownNames(), tables.filter(QRegularExpression("^order")));
    type("_");
    // Only names starting with "order_" remain; in a LIKE pattern "_" would match any character.
    EXPECT_EQ(shownNames(), (QStringList{"order_items", "order_totals"})) << "_ is literal";
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    // From no selection, Down goes to row 0, then row 1, then stays on the last row.
    key(Qt::Key_Down); // not past the last row
    EXPECT_EQ(c->SelectedRow(), 1);
    key(Qt::Key_Up);
    key(Qt::Key_Return);
    EXPECT_FALSE(c->IsShown());
    EXPECT_EQ(m->toPlainText(), "SELECT * FROM order_items");
    EXPECT_EQ(m->textCursor().position(), m->toPlainText().size());
    // The whole insertion is one undo step, so one Undo brings back the typed prefix.
    m->Undo();
    EXPECT_EQ(m->toPlainText(), "SELECT * FROM order_");

    // From Start off: the prefix anywhere in the name; a single row is selected, Tab inserts it
    m->clear();
    type("select * from ");
    // With From Start off, "ITEM" matches inside "order_items" whatever its case, and a single
    // listed row is selected at once.
    c->Popup()->cbComplFromStart->setChecked(false);
    type("ITEM");
    EXPECT_EQ(shownNames(), QStringList{"order_items"});
    EXPECT_EQ(c->SelectedRow(), 0);
    key(Qt::Key_Tab);
    EXPECT_EQ(m->toPlainText(), "select * from order_items");
}

TEST_F(Completion, TriggersOutsideCommentsAndStringsOnly)
{
    struct Case {
        const char* before; // text above the typed line, caret at its end
        const char* typed;
        bool shown;
    } cases[] = {
        {"", "-- FROM ", false},
        {"", "SELECT 'x FROM ", false},
        {"", "SELECT 1 -- FROM ", false},
        {"/* open\n", "FROM ", false},
        {"-- don't stop here\n", "SELECT * FROM ", true},
        {"/* it's */ ", "SELECT * FROM ", true},
        {"SELECT *\n", "    from ", true},
        {"", "SELECT x ", false},
        {"SELECT a", ", ", true},
        {"", "WHERE a = ", true},
    };
    // Each case hides the list, loads the text above with the caret at its end and types the line.
    // A line comment or an open string before the trigger word keeps the list shut, while an
    // apostrophe inside a closed comment opens no string.
    for (const Case& k : cases) {
        c->HideCompletionList();
        load(QString::fromUtf8(k.before) + "|");
        type(QString::fromUtf8(k.typed));
        EXPECT_EQ(c->IsShown(), k.shown) << k.before << k.typed;
    }
}

TEST_F(Completion, DotListsColumnsOfTableOrAliasWithinTheStatement)
{
    // The expected columns, sorted by name, read from the demo database itself.
    const QStringList customerColumns = demoNames("SELECT name FROM pragma_table_info('customers') ORDER BY name");
    ASSERT_FALSE(customerColumns.isEmpty());
    struct Case {
        const char* text;  // caret at "|", then "." is typed
        bool shown;
    } cases[] = {
        {"SELECT * FROM customers c WHERE |", true},
        {"SELECT * FROM customers AS c WHERE |", true},
        {"SELECT * FROM orders o JOIN customers c ON |", true},
        {"SELECT * FROM customers c\n\nSELECT |", false}, // the empty line ended that statement
        {"SELECT * FROM customers c WHERE -- |", false},
        // qualified and quoted tables, an alias written after the caret in the last statement
        {"SELECT * FROM main.customers c WHERE |", true},
        {"SELECT * FROM \"customers\" c WHERE |", true},
        {"SELECT |, c.id FROM customers c", true},
    };
    // Typing "c." must list customers' columns wherever c names it in the same statement, even
    // after the caret. It must not do so across an empty line or inside a comment.
    for (const Case& k : cases) {
        c->HideCompletionList();
        load(QString::fromUtf8(k.text));
        type("c.");
        EXPECT_EQ(c->IsShown(), k.shown) << k.text;
        if (k.shown)
            EXPECT_EQ(shownNames(), customerColumns) << k.text;
    }
    // a quoted table name works directly
    load("SELECT \"customers\"|");
    type(".");
    ASSERT_TRUE(c->IsShown());
    EXPECT_EQ(shownNames(), customerColumns);
    // a table name works directly, and the column's info is shown beside it
    load("SELECT customers|");
    type(".");
    ASSERT_TRUE(c->IsShown());
    EXPECT_EQ(shownNames(), customerColumns);
    // The full row text carries the column's info beside the name, so it differs from the bare
    // name.
    EXPECT_NE(c->RowName(0), c->RowNameOnly(0));
    // Skip Additional Info filters on the bare name
    type("i");
    // With this option on, the filter "i" is tested against the bare name only, so every listed
    // row starts with it.
    c->Popup()->cbComplSkipAddInfo->setChecked(true);
    for (const QString& n : shownNames())
        EXPECT_TRUE(n.startsWith("i", Qt::CaseInsensitive)) << n.toStdString();
}

TEST_F(Completion, KeywordAfterTableIsNoAliasAndAliasesComeFirst)
{
    load("SELECT * FROM orders o JOIN customers WHERE |");
    ASSERT_TRUE(c->ShowTablesCompletionList());
    const QStringList names = shownNames();
    // WHERE after customers is not taken as an alias, and the alias o comes before the table
    // names.
    EXPECT_EQ(names.value(0), "o");
    EXPECT_FALSE(names.contains("WHERE", Qt::CaseInsensitive));
    EXPECT_TRUE(names.contains("customers"));
}

// The table list on demand takes the half-typed name before the caret as its filter and
// replaces it; with nothing to offer it does not show.
TEST_F(Completion, TablesOnDemandReplaceTheHalfTypedName)
{
    load("UPDATE order_it|");
    ASSERT_TRUE(c->ShowTablesCompletionList());
    // The half-typed word before the caret becomes the filter, and Return replaces it as a whole.
    EXPECT_EQ(c->Prefix(), "order_it");
    EXPECT_EQ(shownNames(), QStringList{"order_items"});
    key(Qt::Key_Return);
    EXPECT_EQ(m->toPlainText(), "UPDATE order_items");
    m->Undo();
    EXPECT_EQ(m->toPlainText(), "UPDATE order_it");

    load("UPDATE ord|");
    ASSERT_TRUE(c->ShowTablesCompletionList());
    const QStringList ord = shownNames();
    ASSERT_GT(ord.size(), 1);
    for (const QString& n : ord)
        EXPECT_TRUE(n.startsWith("ord")) << n.toStdString();
    // From no selection, one Down selects the first row.
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(m->toPlainText(), "UPDATE " + ord.first());

    c->HideCompletionList();
    load("UPDATE zzz|");
    // Nothing matches "zzz", so the call returns false and no list appears.
    EXPECT_FALSE(c->ShowTablesCompletionList());
    EXPECT_FALSE(c->IsShown());
}

// A list that nothing matches any more hides itself, so it neither covers the text nor takes
// the arrow keys.
TEST_F(Completion, AnEmptiedListHides)
{
    // A list opened along the way must hide once the typing leaves nothing in it to match.
    for (const char* typed : {"SELECT * FROM customers WHERE id = 'x'", "SELECT 42;"}) {
        c->HideCompletionList();
        m->clear();
        type(typed);
        EXPECT_FALSE(c->IsShown()) << typed;
    }
    m->setPlainText("SELECT * FROM x\nWHERE");
    m->moveCursor(QTextCursor::End);
    type(" 'x");
    EXPECT_FALSE(c->IsShown());
    // With no list shown, Up moves the caret to the first line.
    key(Qt::Key_Up);
    EXPECT_EQ(m->textCursor().blockNumber(), 0) << "Up moves the caret";
}

TEST_F(Completion, HidingRules)
{
    auto open = [&] {
        c->HideCompletionList();
        m->clear();
        type("SELECT * FROM ord");
        ASSERT_TRUE(c->IsShown());
    };
    open();
    // Typing "ord" puts the anchor at 14 and the caret at 17. Two Lefts leave the caret at 15,
    // still after the anchor; two more put it at 13, before it, and that hides the list.
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    EXPECT_TRUE(c->IsShown()) << "still after the anchor";
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    EXPECT_FALSE(c->IsShown()) << "caret before the anchor";

    open();
    key(Qt::Key_Escape);
    EXPECT_FALSE(c->IsShown());

    open();
    type(" ");
    EXPECT_FALSE(c->IsShown());

    open();
    QTest::mouseClick(m->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(c->IsShown());

    open();
    // Marking a query as running hides the list.
    f->SetQueryInProgress(true); // a run starts
    EXPECT_FALSE(c->IsShown());
    f->SetQueryInProgress(false);

    // Esc with the find panel open goes to the list first
    f->ShowFindPanel(true);
    m->setFocus();
    open();
    // The first Esc only hides the list; the find panel stays open until the second.
    key(Qt::Key_Escape);
    EXPECT_FALSE(c->IsShown());
    EXPECT_TRUE(parts(f).pnMemoCodeFind->isVisible());
    key(Qt::Key_Escape);
    EXPECT_FALSE(parts(f).pnMemoCodeFind->isVisible());
}

TEST_F(Completion, ClickInsertsTheRow)
{
    type("SELECT * FROM order");
    ASSERT_TRUE(c->IsShown());
    TQoGrid* g = c->Popup()->grCompletion;
    // The click lands in the cell that CellRect(0, 1) gives, and the text must then end with row
    // 1's bare name.
    const QRect cell = g->CellRect(0, 1);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_FALSE(c->IsShown());
    EXPECT_EQ(m->toPlainText(), "SELECT * FROM " + c->RowNameOnly(1));
    // Focus goes back to the editor after the click.
    EXPECT_TRUE(m->hasFocus());
}

TEST_F(Completion, EnterKeepsTheIndentDownAtTheEndAddsALine)
{
    load("    SELECT *|");
    // Return copies the line's four-space indent to the new line.
    key(Qt::Key_Return);
    EXPECT_EQ(m->toPlainText(), "    SELECT *\n    ");
    type("FROM ");
    EXPECT_TRUE(c->IsShown()) << "a keyword on an indented line";
    key(Qt::Key_Escape);
    load("SELECT 1|");
    // Down on the last line adds an empty line and moves the caret onto it.
    key(Qt::Key_Down);
    EXPECT_EQ(m->toPlainText(), "SELECT 1\n");
    EXPECT_EQ(m->textCursor().blockNumber(), 1);
}

} // namespace

namespace {

// Lines psql prints for `sql` on the PostgreSQL test server.
QStringList psqlLines(const TestServer& s, const QString& sql)
{
    // Runs psql with the password in PGPASSWORD. "-At" prints rows unaligned, without header or
    // footer, so each output line is one value; empty lines are dropped.
    QProcess p;
    QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
    pe.insert("PGPASSWORD", s.password);
    p.setProcessEnvironment(pe);
    p.start("psql", {"-h", s.host, "-p", QString::number(s.port), "-U", s.user, "-d", s.database, "-At", "-c", sql});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

TEST(CompletionServer, PostgreSqlTreeFeedsTablesAndColumns)
{
    const TestServer pg = testServer("postgres");
    // Skipped, not failed, when the server is not running.
    if (!pg.started)
        GTEST_SKIP() << "postgres test server is not running; start it with scripts/test-servers start";
    SqlTabEnv env;
    // Only the trailing SELECT 'ok' prints a row, so a non-empty result means the whole command
    // ran. The DROP SCHEMA IF EXISTS statements clear anything left from an earlier run.
    ASSERT_FALSE(psqlLines(pg, "DROP SCHEMA IF EXISTS completion_s CASCADE; CREATE SCHEMA completion_s; "
                               "CREATE TABLE completion_s.compl_cust (id int, full_name text, born date); "
                               "CREATE TABLE completion_s.\"compl_o'rders\" (id int); "
                               "DROP SCHEMA IF EXISTS completion_t CASCADE; SELECT 'ok'")
                     .isEmpty());
    ASSERT_OK(env.dm().FillTree_Conn("PostgreSQL > ", "PGTest", {true, true, true}));

    auto f = OpenSqlTab(SqlTabEnv::pgPath(), false);
    TQoMemo* m = parts(f).MemoCode;
    TCompletionController* c = f->Completion();
    m->setFocus();
    QTest::keyClicks(m, "SELECT * FROM compl");
    ASSERT_TRUE(c->IsShown());
    QStringList tables;
    for (int i = 0; i < c->ItemCount(); ++i)
        tables << c->RowNameOnly(i);
    // The table whose name holds an apostrophe is listed too, by its bare name.
    EXPECT_EQ(tables, (QStringList{"compl_cust", "compl_o'rders"}));

    m->clear();
    QTest::keyClicks(m, "SELECT compl_cust.");
    ASSERT_TRUE(c->IsShown());
    QStringList columns;
    for (int i = 0; i < c->ItemCount(); ++i)
        columns << c->RowNameOnly(i);
    // The dot after the table name lists its columns, compared with psql's list sorted by name.
    EXPECT_EQ(columns, psqlLines(pg, "SELECT column_name FROM information_schema.columns WHERE table_schema = "
                                     "'completion_s' AND table_name = 'compl_cust' ORDER BY column_name"));
    // an alias of a schema-qualified (or quoted) table lists that table's columns, also when
    // another schema has a table of that name
    ASSERT_FALSE(psqlLines(pg, "CREATE SCHEMA completion_t; CREATE TABLE completion_t.compl_cust (other_id int); "
                               "CREATE TABLE completion_s.\"Compl Items\" (id int, qty int); SELECT 'ok'")
                     .isEmpty());
    // The tree is loaded again so the new schema and tables are in the store.
    ASSERT_OK(env.dm().FillTree_Conn("PostgreSQL > ", "PGTest", {true, true, true}));
    // Hides the list, clears the editor and types the text, then collects rows only while the list
    // is shown, so a hidden list gives an empty result.
    const auto columnsAfter = [&](const QString& text) {
        c->HideCompletionList();
        m->clear();
        QTest::keyClicks(m, text);
        QStringList shown;
        for (int i = 0; c->IsShown() && i < c->ItemCount(); ++i)
            shown << c->RowNameOnly(i);
        return shown;
    };
    EXPECT_EQ(columnsAfter("SELECT * FROM completion_s.compl_cust c WHERE c."), columns);
    // The same table name in completion_t resolves to that schema's own column.
    EXPECT_EQ(columnsAfter("SELECT * FROM completion_t.compl_cust c WHERE c."), QStringList{"other_id"});
    EXPECT_EQ(columnsAfter("SELECT * FROM \"completion_s\".\"Compl Items\" i WHERE i."), (QStringList{"id", "qty"}));
    // an apostrophe in the table name goes into the store query as a literal
    c->HideCompletionList();
    // The query built for a name holding an apostrophe still runs and finds its single column.
    ASSERT_TRUE(c->ShowCompletionList(CompletionColumnsSql(SqlTabEnv::pgPath(), "compl_o'rders")));
    ASSERT_EQ(c->ItemCount(), 1);
    EXPECT_EQ(c->RowNameOnly(0), "id");
    // Drops both schemas at the end.
    psqlLines(pg, "DROP SCHEMA completion_s CASCADE; DROP SCHEMA completion_t CASCADE");
}

} // namespace
