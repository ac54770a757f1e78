// Statements the program writes itself name tables and columns whose names hold quotes,
// semicolons, comment marks, brackets, mixed case and reserved words. On every driver each such
// statement stays one statement, returns the table's rows, and the server's own statement log
// (PostgreSQL's log_statement, MariaDB's general log) shows that nothing else reached it; a decoy
// table y, which the names try to drop, survives everywhere.
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include "FbTestServer.h"
#include "MySqlTestServer.h"
#include "OdbcTestServer.h"
#include "PgTestServer.h"
#include "TestEnv.h"
#include "datamodule/CrossDbmsTables.h"
#include "datamodule/DdlScript.h"
#include "datamodule/DriverCatalog.h"
#include "datamodule/ReturnData.h"
#include "datamodule/SelectScript.h"
#include "datamodule/SqlCommands.h"
#include "datamodule/SqlRunText.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"
#include "text/TableReferences.h"

namespace {

const QStringList kTables{"t; DROP TABLE y; --", "MyTable", "order", "plain_t", "a]b"};
const QStringList kColumns{"id", "col`q", "a'b", "x\"; drop table y; --", "Mixed", "with space", "c]d"};

QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

QString cellValue(int row, int column)
{
    return column == 0 ? QString::number(row) : QStringLiteral("v%1_%2").arg(row).arg(column);
}

db::Result<> run(db::Connection& c, const QString& sql)
{
    db::Query q(&c);
    return q.exec(sql);
}

// ---------------------------------------------------------------------------------------------
// the servers' statement logs

// What a server was sent, as its own log records it. PostgreSQL sessions of this test log every
// statement (log_statement=all) into the server's log file; MariaDB's general log goes to the
// table mysql.general_log, and stays on: tests in other processes may be reading it.
class StatementLog {
public:
    enum class Kind { None, Postgres, MariaDB };

    explicit StatementLog(Kind kind) : m_kind(kind)
    {
        if (m_kind == Kind::Postgres)
            m_offset = QFileInfo(logFile()).size();
        if (m_kind == Kind::MariaDB && s_generalLogs++ == 0)
            setGeneralLogOn();
    }
    ~StatementLog()
    {
        if (m_kind == Kind::MariaDB)
            --s_generalLogs;
    }
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;
    Kind kind() const { return m_kind; }

    // The id the log knows `c`'s session by. Everything the session sends after this call is in
    // statements(); the call's own query is not.
    QString sessionOf(db::Connection& c)
    {
        if (m_kind == Kind::None)
            return {};
        db::Query q(&c);
        // Another test's statement log may have left the general log off for sessions that do not
        // ask for it (GLOBAL sql_log_off); this one asks.
        if (m_kind == Kind::MariaDB)
            EXPECT_OK(q.exec(QStringLiteral("SET SESSION sql_log_off = 0")));
        const db::Result<> e = q.exec(m_kind == Kind::Postgres ? QStringLiteral("SELECT pg_backend_pid()")
                                                               : QStringLiteral("SELECT CONNECTION_ID()"));
        EXPECT_OK(e);
        return e.ok() ? q.value(0).toString() : QString();
    }

    // The statements `session` sent after sessionOf(), in order.
    QStringList statements(const QString& session) const
    {
        QStringList all = m_kind == Kind::Postgres ? postgresStatements(session) : mariaDbStatements(session);
        const qsizetype marker = all.lastIndexOf(QRegularExpression(
            "^SELECT (pg_backend_pid|CONNECTION_ID)\\(\\)$", QRegularExpression::CaseInsensitiveOption));
        EXPECT_GE(marker, 0) << "the session's own first query is not in the log";
        return all.mid(marker + 1);
    }

private:
    static QString logFile()
    {
        return QFileInfo(testServer("postgres").socket).absolutePath() + "/server.log";
    }

    QStringList postgresStatements(const QString& pid) const
    {
        QFile f(logFile());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << logFile().toStdString();
        f.seek(m_offset);
        QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast(); // the line end of the last entry
        static const QRegularExpression entry(
            "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d+ \\S+ \\[(\\d+)\\] (\\w+):  (.*)$");
        static const QRegularExpression statement("^(?:statement|execute [^:]*): (.*)$",
                                                  QRegularExpression::DotMatchesEverythingOption);
        QStringList out;
        bool inStatement = false;
        for (const QString& line : lines) {
            const QRegularExpressionMatch m = entry.match(line);
            if (m.hasMatch()) {
                const QRegularExpressionMatch s = statement.match(m.captured(3));
                inStatement = m.captured(1) == pid && m.captured(2) == "LOG" && s.hasMatch();
                if (inStatement)
                    out << s.captured(1);
            } else if (inStatement) {
                // The server writes a message's further lines after a tab.
                out.last() += '\n' + (line.startsWith('\t') ? line.mid(1) : line);
            }
        }
        return out;
    }

    static db::ConnectionPtr mariaDbAdmin()
    {
        const TestServer s = testServer("mariadb");
        db::ConnectionParams p = MySqlTestServer::params();
        p.setValue("User_Name", s.value("superuser"));
        p.setValue("Password", s.value("superpassword"));
        auto c = db::DriverRegistry::create("MySQL", p).value();
        EXPECT_OK(c->open());
        return c;
    }

    // Turns the general log on, into the table.
    static void setGeneralLogOn()
    {
        auto c = mariaDbAdmin();
        EXPECT_OK(run(*c, "SET GLOBAL log_output = 'TABLE'"));
        EXPECT_OK(run(*c, "SET GLOBAL general_log = 1"));
    }
    static inline int s_generalLogs = 0;

    QStringList mariaDbStatements(const QString& thread) const
    {
        auto c = mariaDbAdmin();
        db::Query q(c.get());
        EXPECT_OK(q.exec("SELECT CONVERT(argument USING utf8mb4) FROM mysql.general_log WHERE thread_id = " + thread +
                         " AND command_type IN ('Query', 'Execute')"));
        QStringList out;
        for (int r = 0; q.table() && r < q.table()->rowCount(); ++r)
            out << q.table()->value(r, 0).toString();
        return out;
    }

    Kind m_kind;
    qint64 m_offset = 0;
};

// Whether a statement the server received on its own is the decoy's DROP (the names carry the
// same words inside quotes, which is what they must stay).
bool dropsY(const QString& statement)
{
    static const QRegularExpression drop("^\\s*drop\\s+table\\s+y\\b", QRegularExpression::CaseInsensitiveOption);
    return statement.contains(drop);
}

// ---------------------------------------------------------------------------------------------
// the drivers

struct Target {
    const char* name;
    const char* driverId; // as the tree stores it
    const char* dbms;     // display name, the first element of a tree path
};

void PrintTo(const Target& t, std::ostream* os)
{
    *os << t.name;
}

const Target kTargets[] = {
    {"SQLite", "SQLite", "SQLite"},
    {"PG", "PG", "PostgreSQL"},
    {"MySQL", "MySQL", "MySQL"},
    {"FB", "FB", "Firebird"},
    {"ODBC_PG", "ODBC", "ODBC"},
};

QString unavailable(const Target& t)
{
    const QString n = t.name;
    if (n == "PG")
        return PgTestServer::unavailable();
    if (n == "MySQL")
        return MySqlTestServer::unavailable();
    if (n == "FB")
        return FbTestServer::embeddedUnavailable();
    if (n == "ODBC_PG")
        return OdbcTestServer::unavailable(OdbcTestServer::Route::PostgreSQL);
    return {};
}

StatementLog::Kind logKind(const Target& t)
{
    const QString n = t.name;
    if (n == "PG" || n == "ODBC_PG")
        return StatementLog::Kind::Postgres;
    if (n == "MySQL")
        return StatementLog::Kind::MariaDB;
    return StatementLog::Kind::None;
}

// The schema element of the tree path and of references.
QString schemaOf(const Target& t)
{
    const QString n = t.name;
    return n == "PG" || n == "ODBC_PG" ? PgTestServer::schema() : QStringLiteral("NO_SCHEMA");
}

QString sqliteFile()
{
    return scratch().filePath("names.db");
}

// A new open connection to the target's test database, as the superuser where the server logs
// only what a superuser asks it to.
db::ConnectionPtr connect(const Target& t)
{
    const QString n = t.name;
    db::ConnectionPtr c;
    if (n == "SQLite") {
        c = db::DriverRegistry::create("SQLite", {{"Database", sqliteFile()}, {"OpenMode", "CreateUTF8"}}).value();
    } else if (n == "PG") {
        (void)PgTestServer::connect(); // the schema exists from here on
        const TestServer s = testServer("postgres");
        db::ConnectionParams p = PgTestServer::params();
        p.setValue("User_Name", s.value("superuser"));
        p.setValue("Password", s.value("superpassword"));
        p.setValue("options", p.value("options") + " -c log_statement=all");
        c = db::DriverRegistry::create("PG", p).value();
    } else if (n == "MySQL") {
        (void)MySqlTestServer::connect(); // the database exists from here on
        const TestServer s = testServer("mariadb");
        db::ConnectionParams p = MySqlTestServer::params();
        p.setValue("User_Name", s.value("superuser"));
        p.setValue("Password", s.value("superpassword"));
        c = db::DriverRegistry::create("MySQL", p).value();
    } else if (n == "FB") {
        c = db::DriverRegistry::create("FB", FbTestServer::embeddedParams()).value();
    } else if (n == "ODBC_PG") {
        (void)PgTestServer::connect();
        const TestServer s = testServer("postgres");
        db::ConnectionParams p = OdbcTestServer::params(OdbcTestServer::Route::PostgreSQL);
        p.setValue("User_Name", s.value("superuser"));
        p.setValue("Password", s.value("superpassword"));
        p.setValue("ODBCAdvanced", QString("ConnSettings={SET search_path TO %1, public;SET log_statement TO 'all'}")
                                       .arg(PgTestServer::schema()));
        c = db::DriverRegistry::create("ODBC", p).value();
    }
    EXPECT_TRUE(c) << n.toStdString();
    if (c)
        EXPECT_OK(c->open());
    return c;
}

// The hostile tables, two rows each, and the decoy table y, once per process and database.
void makeTables(const Target& t)
{
    static QSet<QString> made;
    const QString owner = QString(t.name) == "ODBC_PG" ? "PG" : t.name;
    if (made.contains(owner))
        return;
    made.insert(owner);
    db::ConnectionPtr c = connect(t);
    ASSERT_TRUE(c && c->isOpen());
    const db::Dialect& d = c->dialect();
    (void)run(*c, "DROP TABLE y");
    ASSERT_OK(run(*c, "CREATE TABLE y (v INTEGER)"));
    for (const QString& table : kTables) {
        (void)run(*c, "DROP TABLE " + d.quoteIdentifier(table));
        QStringList columns;
        for (const QString& col : kColumns)
            columns << d.quoteIdentifier(col) + (col == "id" ? " INTEGER" : " VARCHAR(20)");
        ASSERT_OK(run(*c, "CREATE TABLE " + d.quoteIdentifier(table) + " (" + columns.join(", ") + ")"));
        for (int row = 1; row <= 2; ++row) {
            QStringList values;
            for (int col = 0; col < kColumns.size(); ++col)
                values << (col == 0 ? cellValue(row, col) : d.quoteString(cellValue(row, col)));
            ASSERT_OK(run(*c, "INSERT INTO " + d.quoteIdentifier(table) + " VALUES (" + values.join(", ") + ")"));
        }
    }
}

// The table's two rows, in the order of `columns` (names as the result must give them).
void expectRows(const db::MemTablePtr& result, const QStringList& columns, const QStringList& names)
{
    ASSERT_TRUE(result);
    QStringList fields;
    for (int f = 0; f < result->fieldCount(); ++f)
        fields << result->field(f).name;
    EXPECT_EQ(fields, names);
    QStringList rows, expected;
    for (int r = 0; r < result->rowCount(); ++r) {
        QStringList cells;
        for (int f = 0; f < result->fieldCount(); ++f)
            cells << result->value(r, f).toString();
        rows << cells.join('|');
    }
    for (int row = 1; row <= 2; ++row) {
        QStringList cells;
        for (const QString& col : columns)
            cells << cellValue(row, int(kColumns.indexOf(col)));
        expected << cells.join('|');
    }
    rows.sort();
    EXPECT_EQ(rows, expected);
}

void expectDecoyAlive(db::Connection& c)
{
    db::Query q(&c);
    EXPECT_OK(q.exec("SELECT COUNT(*) FROM y")) << "the decoy table y is gone";
}

// Runs a generated text as a tab does: cut into statements by the tab's family (it must stay
// one), then the statement alone. The server's log must show that statement as the first one
// sent, and `name` in no other (the driver's own follow-up queries, such as PostgreSQL's lookup
// of the result's base columns, bind what they need as parameters).
db::MemTablePtr runAsTab(const Target& t, db::Connection& c, const QString& text, const QString& name)
{
    const QStringList statements = RunStatementList(text, rmNormal, ";", db::sqlFamilyOf(c));
    EXPECT_EQ(statements.size(), 1) << text.toStdString();
    if (statements.size() != 1)
        return nullptr;
    StatementLog log(logKind(t));
    const QString session = log.sessionOf(c);
    db::Query q(&c);
    EXPECT_OK(q.exec(statements[0])) << statements[0].toStdString();
    const db::MemTablePtr result = q.table();
    if (log.kind() != StatementLog::Kind::None) {
        QStringList sent = log.statements(session);
        // The ODBC driver may send statements of its own first (transaction control).
        const qsizetype at = QString(t.name).startsWith("ODBC") ? sent.indexOf(statements[0]) : 0;
        EXPECT_EQ(sent.value(at), statements[0]) << sent.join("\n").toStdString();
        if (at >= 0 && at < sent.size())
            sent.removeAt(at);
        for (const QString& s : sent) {
            // (A reserved word such as "order" is in the driver's own SQL anyway.)
            if (!c.dialect().isReservedWord(name))
                EXPECT_FALSE(s.contains(name)) << s.toStdString();
            EXPECT_FALSE(dropsY(s)) << s.toStdString();
        }
    }
    expectDecoyAlive(c);
    return result;
}

class GeneratedNames : public testing::TestWithParam<Target> {
protected:
    void SetUp() override
    {
        if (const QString why = unavailable(GetParam()); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        makeTables(GetParam());
        if (HasFatalFailure())
            return;
        connection = connect(GetParam());
    }
    QString path(const QString& table) const
    {
        return QString(GetParam().dbms) + " > Src > db > " + schemaOf(GetParam()) + " > Tables > " + table;
    }
    db::ConnectionPtr connection;
};

TEST_P(GeneratedNames, OpenTable)
{
    for (const QString& table : kTables) {
        SCOPED_TRACE(table.toStdString());
        const QString text = "-- Change or remove the limitation clause according to your preference:\n" +
                             LimitedSelectText(GetParam().driverId, schemaOf(GetParam()), table, 1000);
        expectRows(runAsTab(GetParam(), *connection, text, table), kColumns, kColumns);
    }
}

TEST_P(GeneratedNames, ScriptSelect)
{
    // The columns in the order the store gives them, which need not be the table's.
    QStringList columns = kColumns;
    std::reverse(columns.begin(), columns.end());
    for (const QString& table : kTables) {
        SCOPED_TRACE(table.toStdString());
        const TTreeItem item = TTreeItem::FromRow(path(table), table, {}, 5, 4);
        expectRows(runAsTab(GetParam(), *connection, SelectScriptText(item, columns), table), columns, columns);
    }
}

// A reference names a table of the target from an SQLite tab, and a table of an SQLite file
// from a tab on the target: either way the statement stays one, reads the named table and leaves
// y of both sides alone.
TEST_P(GeneratedNames, CrossDbmsReference)
{
    const Target& target = GetParam();
    const Target sqlite = kTargets[0];
    makeTables(sqlite);
    for (const QString& table : kTables) {
        SCOPED_TRACE(table.toStdString());
        for (const bool targetIsSource : {true, false}) {
            SCOPED_TRACE(targetIsSource ? "from the target" : "into the target");
            const Target& source = targetIsSource ? target : sqlite;
            db::ConnectionPtr tab;
            if (targetIsSource) {
                tab = db::DriverRegistry::create("SQLite", {{"Database", ":memory:"}}).value();
                ASSERT_OK(tab->open());
                ASSERT_OK(run(*tab, "CREATE TABLE y (v INTEGER)"));
            } else {
                tab = connect(target);
            }
            StatementLog log(targetIsSource ? logKind(target) : StatementLog::Kind::None);
            StatementLog tabLog(targetIsSource ? StatementLog::Kind::None : logKind(target));
            QString sourceSession;
            const QString tabSession = tabLog.sessionOf(*tab);
            CrossDbmsTables tables([&](const QString&, const QString&, const QString&) -> db::Result<db::ConnectionPtr> {
                db::ConnectionPtr c = connect(source);
                sourceSession = log.sessionOf(*c);
                return c;
            });
            const QString reference = QString("@@@[%1].[Src].[db].").arg(source.dbms) +
                                      TableReferenceElement(schemaOf(source)) + "." + TableReferenceElement(table);
            const QStringList statements =
                RunStatementList("SELECT * FROM " + reference + " ORDER BY 1;\nSELECT 1 FROM y", rmNormal, ";",
                                 db::sqlFamilyOf(*tab));
            ASSERT_EQ(statements.size(), 2) << statements.join("\n").toStdString();
            db::Query q(tab.get());
            q.setSql(statements[0]);
            ASSERT_OK(tables.TransferTablesForQuery(q, *tab));
            ASSERT_OK(q.exec());
            QStringList names;
            for (const QString& col : kColumns)
                names << tab->dialect().storedName(col);
            expectRows(q.table(), kColumns, names);
            tables.DropTempTables(*tab);
            EXPECT_TRUE(tables.FGarbageTables().isEmpty());
            expectDecoyAlive(*tab);
            if (targetIsSource && log.kind() != StatementLog::Kind::None) {
                const QStringList sent = log.statements(sourceSession);
                EXPECT_TRUE(sent.contains(CrossDbmsTables::SourceSelect(
                    db::DriverRegistry::dialectOf(target.driverId), schemaOf(target), table)))
                    << sent.join("\n").toStdString();
                for (const QString& s : sent)
                    EXPECT_FALSE(dropsY(s)) << s.toStdString();
            }
            if (!targetIsSource && tabLog.kind() != StatementLog::Kind::None)
                for (const QString& s : tabLog.statements(tabSession))
                    EXPECT_FALSE(dropsY(s)) << s.toStdString();
        }
        auto own = connect(target);
        expectDecoyAlive(*own);
    }
}

// The DDL command's catalogue queries for a table whose name is hostile: each piece runs as one
// statement, and the DDL they return makes the same table again.
TEST_P(GeneratedNames, ScriptCreate)
{
    const Target& t = GetParam();
    const QString n = t.name;
    const QString table = kTables[0];
    const TTreeItem item = TTreeItem::FromRow(path(table), table, {}, 5, 4);
    const db::Result<DdlRequest> request = DdlScriptRequest(item, {});
    ASSERT_OK(request);
    if (n != "PG" && n != "MySQL") {
        EXPECT_TRUE(request.value().sql.isEmpty()) << "this kind has no DDL command";
        return;
    }
    QString ddl;
    for (const QString& piece :
         SplitCommandText(request.value().sql, "{$CMD DELIMITER}", db::sqlFamilyOf(*connection))) {
        const db::MemTablePtr result = runAsTab(t, *connection, piece, table);
        if (!result || result->rowCount() == 0)
            continue;
        const int field =
            request.value().fieldIndex < 0 ? ReturnDataFieldIndex(result->fields()) : request.value().fieldIndex;
        ASSERT_GE(field, 0);
        ddl += ReturnDataText(*result, field, request.value().rowDelim) + "\n;\n";
    }
    ASSERT_TRUE(ddl.contains(connection->dialect().quoteIdentifier(table))) << ddl.toStdString();

    // Made again from the DDL where the original is not: inside a transaction that is rolled
    // back (PostgreSQL) or in a database of its own (MariaDB).
    const db::Dialect& d = connection->dialect();
    const QString scratchDb = MySqlTestServer::database() + "_ddl";
    if (n == "PG") {
        ASSERT_OK(connection->startTransaction());
        ASSERT_OK(run(*connection, "DROP TABLE " + d.quoteIdentifier(table)));
    } else {
        ASSERT_OK(run(*connection, "DROP DATABASE IF EXISTS " + scratchDb));
        ASSERT_OK(run(*connection, "CREATE DATABASE " + scratchDb));
        ASSERT_OK(run(*connection, "USE " + scratchDb));
    }
    for (const QString& s : RunStatementList(ddl, rmNormal, ";", db::sqlFamilyOf(*connection)))
        EXPECT_OK(run(*connection, s)) << s.toStdString();
    db::Query q(connection.get());
    EXPECT_OK(q.exec("SELECT * FROM " + d.quoteIdentifier(table) + " WHERE 1 = 0"));
    QStringList fields;
    for (int f = 0; q.table() && f < q.table()->fieldCount(); ++f)
        fields << q.table()->field(f).name;
    EXPECT_EQ(fields, kColumns);
    if (n == "PG") {
        ASSERT_OK(connection->rollback());
    } else {
        ASSERT_OK(run(*connection, "USE " + MySqlTestServer::database()));
        ASSERT_OK(run(*connection, "DROP DATABASE " + scratchDb));
    }
    expectDecoyAlive(*connection);
}

INSTANTIATE_TEST_SUITE_P(Drivers, GeneratedNames, testing::ValuesIn(kTargets),
                         [](const testing::TestParamInfo<Target>& i) { return std::string(i.param.name); });

} // namespace
