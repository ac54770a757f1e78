// The tree's popup commands.
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "TreeViewFixture.h"
#include "controls/TQoMemo.h"
#include "controls/TfMessageDlg.h"
#include "controls/TfrmQoInputQuery.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"
#include "TfraSQLFrameProbe.h"

namespace {

// Tree paths join their levels with " > "; for SQLite the schema level is NO_SCHEMA.
const QString kSales = "SQLite > Demo > Sales";
const QString kTables = kSales + " > NO_SCHEMA > Tables";

// Answers every question with `answer` and keeps the messages.
struct Answers {
    // The responder records each dialog message and replies with the same `answer`, so a test can
    // check both the wording and the effect of Cancel or OK.
    explicit Answers(int answer)
        : r([this, answer](const TMessageDlgRequest& q) {
              asked << q.Message;
              return TMessageDlgReply{answer};
          })
    {
    }
    QStringList asked;
    TfMessageDlg::ScopedResponder r;
};

void select(TreeViewEnv& e, const QString& path)
{
    // If the path cannot be found among the shown rows, every row is made visible and the view is
    // reloaded from the visible rows; a second miss stops the test.
    if (!e.view->LocateTreeId(path)) {
        EXPECT_OK(e.m.dm->ExecIntQuery("UPDATE Tree SET Visible = 1"));
        e.view->ReInitTree(TreeViewSql::VisibleRows());
        ASSERT_TRUE(e.view->LocateTreeId(path)) << path.toStdString();
    }
}

} // namespace

TEST(TreeCommands, EnableRulesFollowTheItem)
{
    TreeViewEnv e;
    struct Case {
        QString path;
        bool edit, deleteDb, newQuery, openTable, script;
    };
    // The rows go down the tree: DBMS kind, connection, database, table, column. Only the database
    // row can be deleted from the tree, only the table row opens a table, and the kind row enables
    // nothing but refresh.
    const Case cases[] = {
        {"SQLite", false, false, false, false, false},
        {"SQLite > Demo", true, false, false, false, false},
        {kSales, true, true, true, false, true},
        {kTables + " > Orders", true, false, true, true, true},
        {kTables + " > Orders > Columns > id", true, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        select(e, c.path);
        // Enabled states are recomputed for the new current item before they are read.
        e.commands->UpdateActions();
        EXPECT_EQ(e.commands->acEditConnection->isEnabled(), c.edit);
        EXPECT_EQ(e.commands->acDeleteDBFromTree->isEnabled(), c.deleteDb);
        EXPECT_EQ(e.commands->acNewQueryByTree->isEnabled(), c.newQuery);
        // Setting the default database follows the same rule as a new query.
        EXPECT_EQ(e.commands->acSetDefaultDB->isEnabled(), c.newQuery);
        EXPECT_EQ(e.commands->acEditTable->isEnabled(), c.openTable);
        EXPECT_EQ(e.commands->acScriptCreate->isEnabled(), c.script);
        EXPECT_EQ(e.commands->acScriptSelect->isEnabled(), c.script);
        EXPECT_TRUE(e.commands->acRefreshTreeItem->isEnabled());
    }
    QStringList menu;
    // Separators are written as "-" so that the whole menu order can be compared as one list.
    for (QAction* a : e.commands->pmTree->actions())
        menu << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(menu, QStringList({"Connection", "New Query...", "Open Table...", "-", "Script", "-",
                                 "Set Database as Default", "Copy Full Path", "-", "Refresh"}));
    QStringList script;
    for (QAction* a : e.commands->miScript->actions())
        script << a->text() + "|" + a->toolTip();
    EXPECT_EQ(script, QStringList({"CREATE|Show DDL script", "SELECT|Show DQL script (tables and views only)"}));
}

TEST(TreeCommands, DeletingConnectionsAndTheDbmsRowAndTheDefault)
{
    TreeViewEnv e;
    // The default points into the connection about to be deleted, so deleting it must move the
    // default elsewhere.
    e.host.defaultDB = "SQLite > Other > main";
    select(e, "SQLite > Other");
    {
        Answers cancel(mrCancel);
        e.commands->acDeleteConnection->trigger();
        ASSERT_EQ(cancel.asked, QStringList{"Are you sure you want to delete connection \"SQLite > Other\"?"});
        // After Cancel, both the connection row and its database row remain.
        EXPECT_EQ(e.m.count("FullName LIKE 'SQLite > Other%'"), 2);
    }
    // This responder stays in scope to the end of the test, so the second delete is answered OK as
    // well.
    Answers ok(mrOk);
    e.commands->acDeleteConnection->trigger();
    EXPECT_EQ(e.m.count("FullName LIKE 'SQLite > Other%'"), 0);
    EXPECT_EQ(e.m.count("FullName = 'SQLite'"), 1) << "one of two connections: the kind stays";
    EXPECT_FALSE(e.m.dm->FConnDefsINI().sectionExists("Other"));
    EXPECT_FALSE(readFile(e.m.settingsDir() + "Connections.ini").contains("[Other]"));
    // kSales is the first database left once "Other" is gone.
    EXPECT_EQ(e.host.defaultDB, kSales) << "the default moved to the first remaining database";
    EXPECT_EQ(e.view->CurrTreeId().FullName, "SQLite") << "the first row is selected";

    // The Demo connection is deleted from one of its table rows; as the last SQLite connection it
    // also takes the kind's row, so `count("1")` finds no rows at all.
    select(e, kTables + " > Orders");
    e.commands->acDeleteConnection->trigger();
    EXPECT_EQ(e.m.count("1"), 0) << "the last connection of a kind takes the kind's row";
    EXPECT_TRUE(e.host.defaultDB.isEmpty());
    EXPECT_EQ(e.view->RowCount(), 0);
}

TEST(TreeCommands, AddAndDeleteDatabase)
{
    TreeViewEnv e;
    select(e, kTables + " > Orders");
    // The surrounding blanks are not kept: the row created is "Extra".
    QString typed = "  Extra  ";
    TfrmQoInputQuery::ScopedResponder input([&](const TInputQueryRequest& q) -> std::optional<QString> {
        EXPECT_EQ(q.Caption, "Add Database");
        EXPECT_EQ(q.Prompt, "Database Name:");
        EXPECT_EQ(q.ForbiddenChar, QChar('>'));
        return typed;
    });
    e.commands->acAddDBToTree->trigger();
    EXPECT_EQ(e.m.rows("SQLite > Demo > Extra"), QStringList{"SQLite > Demo > Extra|2|2|1|1|"});
    EXPECT_EQ(e.view->CurrTreeId().FullName, "SQLite > Demo > Extra");
    EXPECT_TRUE(e.host.dbList.contains("SQLite > Demo > Extra"));

    Answers ok(mrOk);
    // "sales" differs from the existing "Sales" only in letter case; the add is refused with a
    // message, and a case-insensitive count still finds one row.
    typed = "sales";
    e.commands->acAddDBToTree->trigger();
    EXPECT_EQ(ok.asked, QStringList{"Database \"sales\" already exists for \"SQLite > Demo\" connection"});
    EXPECT_EQ(e.m.count("FullName = 'SQLite > Demo > sales' COLLATE NOCASE"), 1);

    // Deleting the default database moves the default to kSales, while the connection's definition
    // in the settings is left as it was.
    e.host.defaultDB = "SQLite > Demo > Extra";
    select(e, "SQLite > Demo > Extra");
    e.commands->acDeleteDBFromTree->trigger();
    EXPECT_TRUE(ok.asked.last().startsWith("Are you sure you want to delete database \"SQLite > Demo > Extra\" from the tree?"));
    EXPECT_EQ(e.m.count("FullName LIKE 'SQLite > Demo > Extra%'"), 0);
    EXPECT_EQ(e.host.defaultDB, kSales);
    EXPECT_TRUE(e.m.dm->FConnDefsINI().sectionExists("Demo")) << "the definition is not changed";
}

TEST(TreeCommands, NewQueryOpenTableDefaultAndPath)
{
    TreeViewEnv e;
    select(e, kTables + " > Orders > Columns > id");
    // A new query from a column row opens a tab on that column's database, with nothing after the
    // "|" because no table is given.
    e.commands->acNewQueryByTree->trigger();
    ASSERT_EQ(e.host.opened, QStringList{kSales + "|"});
    TfraSQLFrame* f = e.host.frames.back().get();
    // The tab starts with the connect command and a blank line, is not marked modified, and has
    // its cursor at the end of the text.
    EXPECT_EQ(parts(f).MemoCode->toPlainText(), "{$CMD CONNECT \"" + kSales + "\"}\n\n");
    EXPECT_FALSE(parts(f).MemoCode->document()->isModified());
    EXPECT_EQ(e.host.unchangedMarks, 1);
    EXPECT_EQ(parts(f).MemoCode->textCursor().position(), parts(f).MemoCode->toPlainText().size());

    select(e, kTables + " > O'Brien");
    // A table name containing an apostrophe is put in double quotes in the SELECT.
    e.commands->acEditTable->trigger();
    EXPECT_EQ(e.host.opened.last(), kSales + "|O'Brien");
    EXPECT_EQ(parts(e.host.frames.back()).MemoCode->toPlainText(),
              "-- Change or remove the limitation clause according to your preference:\nSELECT * FROM \"O'Brien\" LIMIT 1000");

    select(e, kTables + " > Orders");
    e.commands->acSetDefaultDB->trigger();
    EXPECT_EQ(e.host.defaultDB, kSales);
    e.commands->acCopyTreeItemPath->trigger();
    // The copied path writes each level in brackets and joins them with dots.
    EXPECT_EQ(QApplication::clipboard()->text(), "[SQLite].[Demo].[Sales].[NO_SCHEMA].[Orders]");
}

TEST(TreeCommands, OpenTableRunsItsSelectOnceConnected)
{
    // A real SQLite file with three rows is created so that the tab's query has something to
    // return.
    IsolatedSettings dbDir;
    const QString file = dbDir.root() + "/shop.db";
    {
        db::Result<> err;
        auto c = db::DriverRegistry::create("SQLite", db::ConnectionParams{{"Database", file}, {"OpenMode", "CreateUTF8"}}).value();
        ASSERT_TRUE(c);
        ASSERT_OK(c->open());
        db::Query q(c.get());
        ASSERT_OK(q.exec("CREATE TABLE items (id INTEGER, name TEXT); INSERT INTO items VALUES (1, 'a'), (2, 'b'), (3, 'c');"));
    }
    TreeViewEnv e(QString("[Shop]\nDriverID=SQLite\nDatabase=%1\n").arg(file).toUtf8());
    // With `connectTabs` set, the new tab connects for real, so its SELECT actually runs.
    e.host.connectTabs = true;
    const QString table = "SQLite > Shop > main > NO_SCHEMA > Tables > items";
    for (const QString& p : {QString("SQLite > Shop > main"), QString("SQLite > Shop > main > NO_SCHEMA"),
                             QString("SQLite > Shop > main > NO_SCHEMA > Tables"), table}) {
        // The level is the number of separators, e.g. "SQLite > Shop > main" has level 2.
        const int level = static_cast<int>(p.count(" > "));
        e.m.dm->AppendRecordToTree({p.section(" > ", -1), p, true, level == 4 ? -1 : level == 5 ? 4 : level, level, true, {}});
    }
    // The kind and connection rows are added after the deeper rows.
    e.m.dm->AppendRecordToTree({"SQLite", "SQLite", true, 0, 0, true, {}});
    e.m.dm->AppendRecordToTree({"Shop", "SQLite > Shop", true, 1, 1, true, {}});
    select(e, table);
    e.commands->acEditTable->trigger();
    ASSERT_EQ(e.host.frames.size(), 1u);
    TfraSQLFrame* f = e.host.frames.back().get();
    EXPECT_EQ(e.host.captions.last(), "items");
    // Waits up to 15 seconds for one result frame and no running query; on timeout, the tab's
    // messages are printed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->ResultFrames().size() == 1 && !f->QueryInProgress(); }, 15000))
        << f->MessagesText().toStdString();
    EXPECT_TRUE(parts(f).MemoCode->toPlainText().endsWith("SELECT * FROM items LIMIT 1000"));
}

TEST(TreeCommands, ScriptSelectListsTheStoredColumns)
{
    TreeViewEnv e;
    select(e, kTables + " > Orders");
    e.commands->acScriptSelect->trigger();
    ASSERT_EQ(e.host.frames.size(), 1u);
    EXPECT_EQ(e.host.opened.last(), kSales + "|");
    // Carriage returns are removed so the check does not depend on the line-break style; each
    // column is tab-indented on its own line.
    EXPECT_EQ(parts(e.host.frames.back()).MemoCode->toPlainText().remove('\r'), "SELECT\n\tid,\n\tnote\nFROM Orders");
    // A column row has nothing to select: the tab opens empty. So does the DDL of an SQLite table.
    select(e, kTables + " > Orders > Columns > id");
    e.commands->acScriptSelect->trigger();
    select(e, kTables + " > Orders");
    e.commands->acScriptCreate->trigger();
    // Three tabs were opened: the SELECT script, the one from the column row and the CREATE script
    // for the SQLite table; the last two are empty.
    ASSERT_EQ(e.host.frames.size(), 3u);
    EXPECT_EQ(parts(e.host.frames[1]).MemoCode->toPlainText(), QString());
    EXPECT_EQ(parts(e.host.frames[2]).MemoCode->toPlainText(), QString());
}

// The DDL of a PostgreSQL table, asked of the server on the new tab's own connection.
TEST(TreeCommands, ScriptCreateWritesTheServersDdlIntoTheNewTab)
{
    const TestServer pg = testServer("postgres");
    // Without a running PostgreSQL test server, the test is skipped rather than failed.
    if (!pg.started)
        GTEST_SKIP() << "the PostgreSQL test server is not running";
    // The process id in the schema name keeps separate runs from using the same schema.
    const QString schema = QString("scriptgen_tree_%1").arg(QCoreApplication::applicationPid());
    const db::ConnectionParams params{{"Server", pg.host}, {"Port", QString::number(pg.port)}, {"User_Name", pg.user},
                                      {"Password", pg.password}, {"Database", pg.database}};
    auto c = db::DriverRegistry::create("PG", params).value();
    ASSERT_OK(c->open());
    db::Query q(c.get());
    // The quoted table name, the column default and the column comment all have to appear in the
    // DDL read back from the server.
    ASSERT_OK(q.exec(QString("DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1;"
                             "CREATE TABLE %1.\"O'Hara\" (id int PRIMARY KEY, note text DEFAULT 'x');"
                             "COMMENT ON COLUMN %1.\"O'Hara\".note IS 'a note';").arg(schema)));

    TreeViewEnv e(QString("[P]\nDriverID=PG\nServer=%1\nPort=%2\nUser_Name=%3\nPassword=%4\nDatabase=%5\n")
                      .arg(pg.host, QString::number(pg.port), pg.user, pg.password, pg.database)
                      .toUtf8());
    // The new tab uses its own live connection, which is where the DDL is fetched.
    e.host.connectTabs = true;
    const QString db = "PostgreSQL > P > " + pg.database;
    const QString table = db + " > " + schema + " > Tables > O'Hara";
    e.m.dm->AppendRecordToTree({"PostgreSQL", "PostgreSQL", true, 0, 0, true, {}});
    e.m.dm->AppendRecordToTree({"P", "PostgreSQL > P", true, 1, 1, true, {}});
    for (const QString& p : QStringList{db, db + " > " + schema, db + " > " + schema + " > Tables", table}) {
        const int level = static_cast<int>(p.count(" > "));
        e.m.dm->AppendRecordToTree({p.section(" > ", -1), p, true, level == 4 ? -1 : level == 5 ? 4 : level, level, true, {}});
    }
    select(e, table);
    e.commands->acScriptCreate->trigger();
    ASSERT_EQ(e.host.frames.size(), 1u);
    TfraSQLFrame* f = e.host.frames.back().get();
    // Waits until the database switch and the query have both finished and the DDL, ending with
    // its COMMENT statement, is in the editor.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f->SetDBInProgress() && !f->QueryInProgress() &&
                                             parts(f).MemoCode->toPlainText().contains("COMMENT"); }, 15000))
        << parts(f).MemoCode->toPlainText().toStdString();
    const QString text = parts(f).MemoCode->toPlainText();
    EXPECT_TRUE(text.startsWith(QString("CREATE TABLE %1.\"O'Hara\" (").arg(schema))) << text.toStdString();
    // The server's DDL writes the default with an explicit "::text" cast and states NULL for the
    // column.
    EXPECT_TRUE(text.contains("note text DEFAULT 'x'::text NULL")) << text.toStdString();
    EXPECT_TRUE(text.contains("IS 'a note';")) << text.toStdString();
    (void)q.exec(QString("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
}
