// Scripts written by the databases' own tools, loaded once with the database's own command-line
// client and once with `skarvo -scriptfile` into fresh databases of the same server: the two
// databases must hold the same tables, rows, views, routines (with their source text), triggers
// and sequences. The dumps are made here from the corpus databases: pg_dump's plain format (COPY
// data, functions, triggers, rules), mariadb-dump --routines --triggers (DELIMITER ;;), sqlite3's
// .dump; besides them the corpus's Sakila schemas and Firebird's example script as they are.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

#include "TestEnv.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"

namespace {

using Snapshot = QMap<QString, QString>;

// What a finished child process left: its whole standard output and error as UTF-8 text, and its
// exit code, which stays -1 until set.
struct ToolRun {
    QString out, err;
    int exitCode = -1;
};

// Runs a command-line tool to its end. Stdin comes from the file `input` when given, stdout goes
// to the file `output` when given, and `env` entries are added to or replace the test's own
// environment.
ToolRun run(const QString& program, const QStringList& args, const QString& input = {},
        const QMap<QString, QString>& env = {}, const QString& output = {})
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (auto it = env.begin(); it != env.end(); ++it)
        e.insert(it.key(), it.value());
    // The child gets no DISPLAY variable, whatever the test's environment holds.
    e.remove("DISPLAY");
    p.setProcessEnvironment(e);
    if (!input.isEmpty())
        p.setStandardInputFile(input);
    if (!output.isEmpty())
        p.setStandardOutputFile(output);
    p.start(program, args);
    EXPECT_TRUE(p.waitForStarted()) << program.toStdString();
    // Without an input file the write channel is closed, so a client that reads stdin sees end of
    // input at once instead of waiting for more.
    if (input.isEmpty())
        p.closeWriteChannel();
    // Up to 900000 ms, fifteen minutes, per tool: whole dumps are loaded this way.
    EXPECT_TRUE(p.waitForFinished(900000)) << program.toStdString();
    return {QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError()), p.exitCode()};
}

// The end of a long tool output for failure messages. It keeps lines + 1 pieces: for "a\nb\nc"
// with lines = 1, count is 2 and mid(1) yields "b" and "c".
QString tail(const QString& text, int lines = 15)
{
    return text.split('\n').mid(std::max<qsizetype>(0, text.count('\n') - lines)).join('\n');
}

QString corpus(const QString& relative)
{
    return corpusPath(relative);
}

// ---------------------------------------------------------------------------------------------
// what a database holds

QString cellText(const db::MemTable& t, int row, int col)
{
    // NULL is written as \N, so it differs from an empty string in a digest.
    if (t.isNull(row, col))
        return QStringLiteral("\\N");
    // Binary cells held in the table are compared as hex of their raw bytes; cells kept aside go
    // through value() like any other.
    if (db::isBinaryType(t.field(col).type) && !t.isKeptAside(row, col)) {
        const QByteArrayView raw = t.rawBytes(row, col);
        return QString::fromLatin1(QByteArray(raw.data(), raw.size()).toHex());
    }
    return t.value(row, col).toString();
}

// Record numbers run from 1 to recordCount() and storedRow maps each one to the row to read. A
// statement that leaves no active query yields no rows, after its failure has been reported.
QList<QStringList> rows(db::Connection& c, const QString& sql)
{
    db::Query q(&c);
    EXPECT_OK(q.exec(sql)) << sql.toStdString();
    QList<QStringList> out;
    if (!q.isActive())
        return out;
    const db::MemTable& t = *q.table();
    for (int r = 1; r <= t.recordCount(); ++r) {
        QStringList row;
        for (int col = 0; col < t.fieldCount(); ++col)
            row << cellText(t, t.storedRow(r), col);
        out << row;
    }
    return out;
}

// "<rows> rows <md5>" of a table's column names and rows in sorted order.
QString tableDigest(db::Connection& c, const QString& quotedTable)
{
    // The digest covers the column names and every row. A table the query cannot read digests to
    // "unreadable" rather than stopping the comparison.
    db::Query q(&c);
    EXPECT_OK(q.exec("SELECT * FROM " + quotedTable));
    if (!q.isActive())
        return "unreadable";
    const db::MemTable& t = *q.table();
    QStringList header, lines;
    for (int col = 0; col < t.fieldCount(); ++col)
        header << t.field(col).name;
    for (int r = 1; r <= t.recordCount(); ++r) {
        QStringList row;
        for (int col = 0; col < t.fieldCount(); ++col)
            row << cellText(t, t.storedRow(r), col);
        // Cells are joined by the unit separator 0x1f, so a comma or space inside a value cannot
        // make two different rows look alike.
        lines << row.join(QChar(0x1f));
    }
    // Sorting makes the digest independent of the order the server returns rows in. With three
    // rows, for example, the result reads "3 rows " followed by 32 hex digits.
    lines.sort();
    const QByteArray md5 = QCryptographicHash::hash((header.join(',') + '\n' + lines.join('\n')).toUtf8(),
                                                    QCryptographicHash::Md5);
    return QString("%1 rows %2").arg(t.recordCount()).arg(QString::fromLatin1(md5.toHex()));
}

// Adds "<kind> <name>" -> value for every row (name, value) of `sql`.
void addObjects(Snapshot& s, db::Connection& c, const QString& kind, const QString& sql)
{
    // The name is trimmed of padding; a row with no second column adds an empty value.
    for (const QStringList& row : rows(c, sql))
        s.insert(kind + ' ' + row.value(0).trimmed(), row.value(1));
}

// ---------------------------------------------------------------------------------------------
// the database kinds

// One server (or file database) with its own client and dump tool.
class Dbms {
public:
    // Each kind is used in the order loadBothWays calls it: recreate, loadNative, snapshot, then
    // recreate, runnerPath and snapshot again. The database argument is a name for servers and a
    // file path for file databases.
    virtual ~Dbms() = default;
    // Empty when the kind can be tested here; otherwise the reason it cannot.
    virtual QString unavailable() const = 0;
    // An empty database of this name (dropped first if it exists).
    virtual void recreate(const QString& db) = 0;
    // Runs `script` with the kind's own client; the errors it reported (empty: none).
    virtual QString loadNative(const QString& db, const QString& script) = 0;
    // Writes the kind's own dump of `db` to `file`.
    virtual void dump(const QString& db, const QString& file) = 0;
    // The tree path the runner connects to (written into `connections`, the runner's
    // Connections.ini, when the kind needs an entry per database).
    virtual QString runnerPath(const QString& db, const QString& connections) = 0;
    // Maps "<kind> <name>" to a digest or definition for each user object, so two loads compare by
    // key and by value.
    virtual Snapshot snapshot(const QString& db) = 0;
};

class Postgres : public Dbms {
public:
    Postgres() : m_server(testServer("postgres")) {}
    QString unavailable() const override
    {
        // Available only when the test environment started its PostgreSQL server.
        return m_server.started ? QString() : "the PostgreSQL test server is not running";
    }
    // psql and pg_dump take the superuser's password from PGPASSWORD, so they never prompt.
    QMap<QString, QString> env() const { return {{"PGPASSWORD", m_server.value("superpassword")}}; }
    QStringList address() const
    {
        return {"-h", m_server.host, "-p", QString::number(m_server.port), "-U", m_server.value("superuser")};
    }
    // -X skips any psqlrc so its settings cannot change how a script runs; -q quiets progress
    // output. Entries in extraEnv override the base environment.
    ToolRun psql(const QString& db, const QStringList& args, const QMap<QString, QString>& extraEnv = {})
    {
        QMap<QString, QString> e = env();
        e.insert(extraEnv);
        return run("psql", QStringList{"-X", "-q"} + address() + QStringList{"-d", db} + args, {}, e);
    }
    void recreate(const QString& db) override
    {
        // WITH (FORCE) drops the database even while other sessions are still connected to it.
        const ToolRun r = psql("postgres", {"-c", "DROP DATABASE IF EXISTS " + db + " WITH (FORCE)", "-c", "CREATE DATABASE " + db});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    QString loadNative(const QString& db, const QString& script) override
    {
        // Without ON_ERROR_STOP, psql carries on past failing statements. Only its "ERROR:" lines
        // count as errors, so notices and warnings on stderr do not.
        const ToolRun r = psql(db, {"-f", script});
        QStringList errors;
        for (const QString& line : r.err.split('\n'))
            if (line.contains("ERROR:"))
                errors << line;
        return errors.join('\n');
    }
    void dump(const QString& db, const QString& file) override
    {
        // pg_dump's default plain format, which writes table data as COPY ... FROM stdin blocks.
        const ToolRun r = run("pg_dump", address() + QStringList{"-d", db, "-f", file}, {}, env());
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    QString runnerPath(const QString& db, const QString& connections) override
    {
        // One connection entry logs in to the maintenance database, and the returned tree path
        // names `db` beneath it, so the runner opens that database.
        writeFile(connections, QString("[PGD]\nDriverID=PG\nServer=%1\nPort=%2\nUser_Name=%3\nPassword=%4\nDatabase=postgres\n")
                                   .arg(m_server.host, QString::number(m_server.port), m_server.value("superuser"),
                                        m_server.value("superpassword"))
                                   .toUtf8());
        return "PostgreSQL > PGD > " + db;
    }
    Snapshot snapshot(const QString& db) override
    {
        Snapshot s;
        db::ConnectionPtr c = db::DriverRegistry::create(
            "PG", {{"Server", m_server.host}, {"Port", QString::number(m_server.port)},
                   {"User_Name", m_server.value("superuser")}, {"Password", m_server.value("superpassword")},
                   {"Database", db}}).value();
        const db::Result<> opened = c->open();
        EXPECT_OK(opened);
        if (!opened.ok())
            return s;
        // Limits every catalog query to user schemas: system catalogs, information_schema and
        // TOAST schemas are left out.
        const QString user = "n.nspname NOT IN ('pg_catalog', 'information_schema') AND n.nspname NOT LIKE 'pg_toast%'";
        // Ordinary and partitioned tables, with quoted names so tableDigest can select from them
        // as they are.
        for (const QStringList& t : rows(*c, "SELECT quote_ident(n.nspname) || '.' || quote_ident(c.relname) FROM pg_class c "
                                             "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.relkind IN ('r', 'p') AND " + user))
            s.insert("table " + t[0], tableDigest(*c, t[0]));
        // Views and materialized views, each compared by its definition as the server prints it
        // back.
        addObjects(s, *c, "view", "SELECT n.nspname || '.' || c.relname, pg_get_viewdef(c.oid) FROM pg_class c JOIN "
                                  "pg_namespace n ON n.oid = c.relnamespace WHERE c.relkind IN ('v', 'm') AND " + user);
        // Routines are keyed by their identity arguments, so overloads get separate entries;
        // prokind f and p keep functions and procedures only.
        addObjects(s, *c, "routine", "SELECT n.nspname || '.' || p.proname || '(' || pg_get_function_identity_arguments(p.oid) "
                                     "|| ')', pg_get_functiondef(p.oid) FROM pg_proc p JOIN pg_namespace n ON n.oid = "
                                     "p.pronamespace WHERE p.prokind IN ('f', 'p') AND " + user);
        // Internal triggers, such as those behind foreign keys, are left out; the rest are
        // compared by their full definition.
        addObjects(s, *c, "trigger", "SELECT c.relname || '.' || t.tgname, pg_get_triggerdef(t.oid) FROM pg_trigger t JOIN "
                                     "pg_class c ON c.oid = t.tgrelid WHERE NOT t.tgisinternal");
        addObjects(s, *c, "rule", "SELECT schemaname || '.' || tablename || '.' || rulename, definition FROM pg_rules WHERE "
                                  "schemaname <> 'pg_catalog'");
        // A sequence never used has a NULL last_value and shows "-".
        addObjects(s, *c, "sequence", "SELECT schemaname || '.' || sequencename, coalesce(last_value::text, '-') FROM pg_sequences");
        // Comments on any object are keyed by the relation name alone.
        addObjects(s, *c, "comment", "SELECT c.relname, d.description FROM pg_description d JOIN pg_class c ON c.oid = d.objoid");
        return s;
    }

private:
    TestServer m_server;
};

class MariaDb : public Dbms {
public:
    MariaDb() : m_server(testServer("mariadb")) {}
    QString unavailable() const override
    {
        return m_server.started ? QString() : "the MariaDB test server is not running";
    }
    QStringList address() const
    {
        // --no-defaults keeps option files out of the test, so only these arguments reach the
        // clients.
        return {"--no-defaults", "-h", m_server.host, "-P", QString::number(m_server.port), "-u", m_server.value("superuser")};
    }
    void recreate(const QString& db) override
    {
        const ToolRun r = run("mariadb", address() + QStringList{"-e", "DROP DATABASE IF EXISTS " + db + "; CREATE DATABASE " + db});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    // The client sends the comments too (--comments), as the runner does: it keeps the comments
    // inside routines, which the client would otherwise strip.
    QString loadNative(const QString& db, const QString& script) override
    {
        // The script is fed on stdin; --force keeps the client going after a failing statement, so
        // all of its errors reach stderr.
        const ToolRun r = run("mariadb", address() + QStringList{"--comments", "--force", db}, script);
        return r.err.trimmed();
    }
    void dump(const QString& db, const QString& file) override
    {
        const ToolRun r = run("mariadb-dump", address() + QStringList{"--routines", "--triggers", db, "--result-file=" + file});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    QString runnerPath(const QString& db, const QString& connections) override
    {
        // The entry has no password and logs in to the system database; the tree path then picks
        // `db`.
        writeFile(connections, QString("[MYD]\nDriverID=MySQL\nServer=%1\nPort=%2\nUser_Name=%3\nDatabase=mysql\n")
                                   .arg(m_server.host, QString::number(m_server.port), m_server.value("superuser"))
                                   .toUtf8());
        return "MySQL > MYD > " + db;
    }
    Snapshot snapshot(const QString& db) override
    {
        Snapshot s;
        db::ConnectionPtr c = db::DriverRegistry::create(
            "MySQL", {{"Server", m_server.host}, {"Port", QString::number(m_server.port)},
                      {"User_Name", m_server.value("superuser")}, {"Database", db}}).value();
        const db::Result<> opened = c->open();
        EXPECT_OK(opened);
        if (!opened.ok())
            return s;
        // Completes the schema column of each view. "TABLE" + in gives TABLE_SCHEMA = '<db>',
        // "ROUTINE" + in gives ROUTINE_SCHEMA, and "TRIGGER" + in gives TRIGGER_SCHEMA.
        const QString in = "_SCHEMA = '" + db + "'";
        // Base tables only, because views come through the VIEWS query; names are backquoted with
        // their database.
        for (const QStringList& t : rows(*c, "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE" + in +
                                             " AND TABLE_TYPE = 'BASE TABLE'"))
            s.insert("table " + t[0], tableDigest(*c, "`" + db + "`.`" + t[0] + "`"));
        // Each column is compared by type, nullability, default, character set, collation and
        // extra attributes, all joined by spaces.
        addObjects(s, *c, "column", "SELECT concat(TABLE_NAME, '.', COLUMN_NAME), concat_ws(' ', COLUMN_TYPE, IS_NULLABLE, "
                                    "COLUMN_DEFAULT, CHARACTER_SET_NAME, COLLATION_NAME, EXTRA) FROM "
                                    "information_schema.COLUMNS WHERE TABLE" + in);
        addObjects(s, *c, "view", "SELECT TABLE_NAME, VIEW_DEFINITION FROM information_schema.VIEWS WHERE TABLE" + in);
        addObjects(s, *c, "routine", "SELECT concat(ROUTINE_TYPE, ' ', ROUTINE_NAME), ROUTINE_DEFINITION FROM "
                                     "information_schema.ROUTINES WHERE ROUTINE" + in);
        addObjects(s, *c, "trigger", "SELECT TRIGGER_NAME, concat_ws(' ', ACTION_TIMING, EVENT_MANIPULATION, "
                                     "EVENT_OBJECT_TABLE, ACTION_STATEMENT) FROM information_schema.TRIGGERS WHERE TRIGGER" + in);
        return s;
    }

private:
    TestServer m_server;
};

// Here the database is a file: there is no server, so this kind is always available.
class Sqlite : public Dbms {
public:
    QString unavailable() const override { return {}; }
    void recreate(const QString& file) override
    {
        // Removing the file leaves an empty database, because the next open creates it again.
        QFile::remove(file);
    }
    QString loadNative(const QString& file, const QString& script) override
    {
        // sqlite3 reads the script from stdin; whatever it writes to stderr counts as errors.
        return run("sqlite3", {file}, script).err.trimmed();
    }
    void dump(const QString& file, const QString& out) override
    {
        // .dump writes to stdout, which run sends into `out`.
        const ToolRun r = run("sqlite3", {file, ".dump"}, {}, {}, out);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    QString runnerPath(const QString& file, const QString& connections) override
    {
        // The entry points at the file itself and may create it; the tree path names no database.
        writeFile(connections, QString("[SLD]\nDriverID=SQLite\nDatabase=%1\nOpenMode=CreateUTF8\n").arg(file).toUtf8());
        return "SQLite > SLD > NO_DB_NAME";
    }
    Snapshot snapshot(const QString& file) override
    {
        Snapshot s;
        db::ConnectionPtr c = db::DriverRegistry::create("SQLite", {{"Database", file}}).value();
        const db::Result<> opened = c->open();
        EXPECT_OK(opened);
        if (!opened.ok())
            return s;
        // Internal sqlite_ tables are left out of the digests.
        for (const QStringList& t : rows(*c, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"))
            s.insert("table " + t[0], tableDigest(*c, "\"" + t[0] + "\""));
        // Every schema entry is compared by its stored CREATE text; entries without any text, such
        // as automatic indexes, compare as empty.
        addObjects(s, *c, "schema", "SELECT type || ' ' || name, coalesce(sql, '') FROM sqlite_master");
        return s;
    }
};

class Firebird : public Dbms {
public:
    QString unavailable() const override
    {
        // Available only when the example script is installed in the system's documentation
        // directory.
        return QFile::exists("/usr/share/doc/firebird3.0-examples/examples/employee.sql.gz")
                   ? QString()
                   : "Firebird's example script is not installed (firebird3.0-examples)";
    }
    // Writes a one-line CREATE DATABASE script beside the database file and runs it with isql.
    // gfix -write async then turns off forced writes on the new database.
    void recreate(const QString& file) override
    {
        QFile::remove(file);
        const QString sql = QDir(QFileInfo(file).path()).filePath("create.sql");
        writeFile(sql, ("CREATE DATABASE '" + file + "';\n").toUtf8());
        ToolRun r = run("isql-fb", {"-q", "-user", "SYSDBA", "-i", sql});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        r = run("gfix", {"-write", "async", file, "-user", "SYSDBA"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    QString loadNative(const QString& file, const QString& script) override
    {
        return run("isql-fb", {"-q", "-user", "SYSDBA", file, "-i", script}).err.trimmed();
    }
    // This kind only takes scripts that exist already; calling dump fails the test.
    void dump(const QString&, const QString&) override { FAIL() << "Firebird has no dump tool here"; }
    QString runnerPath(const QString& file, const QString& connections) override
    {
        // The entry holds only the user; the tree path carries the database file.
        writeFile(connections, "[FBD]\nDriverID=FB\nUser_Name=SYSDBA\n");
        return "Firebird > FBD > " + file;
    }
    Snapshot snapshot(const QString& file) override
    {
        Snapshot s;
        db::ConnectionPtr c = db::DriverRegistry::create("FB", {{"Database", file}, {"User_Name", "SYSDBA"}}).value();
        const db::Result<> opened = c->open();
        EXPECT_OK(opened);
        if (!opened.ok())
            return s;
        // A system flag of 0 or NULL marks a user object; it filters every catalog query below.
        const QString user = "COALESCE(RDB$SYSTEM_FLAG, 0) = 0";
        // Relations without view BLR are tables; those with it are compared below as views, by
        // their source text.
        for (const QStringList& t : rows(*c, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE " + user +
                                             " AND RDB$VIEW_BLR IS NULL"))
            s.insert("table " + t[0], tableDigest(*c, "\"" + t[0] + "\""));
        addObjects(s, *c, "view", "SELECT TRIM(RDB$RELATION_NAME), RDB$VIEW_SOURCE FROM RDB$RELATIONS WHERE " + user +
                                  " AND RDB$VIEW_BLR IS NOT NULL");
        addObjects(s, *c, "routine", "SELECT TRIM(RDB$PROCEDURE_NAME), RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE " + user);
        addObjects(s, *c, "trigger", "SELECT TRIM(RDB$TRIGGER_NAME), RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE " + user);
        addObjects(s, *c, "exception", "SELECT TRIM(RDB$EXCEPTION_NAME), RDB$MESSAGE FROM RDB$EXCEPTIONS WHERE " + user);
        // Each generator's current value: GEN_ID with a step of 0 reads it without moving it.
        for (const QStringList& g : rows(*c, "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE " + user))
            for (const QStringList& v : rows(*c, "SELECT GEN_ID(\"" + g[0] + "\", 0) FROM RDB$DATABASE"))
                s.insert("generator " + g[0], v.value(0));
        return s;
    }
};

// ---------------------------------------------------------------------------------------------
// the fixture

class ScriptLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test of this fixture needs the corpus directory and a working temporary directory.
        ASSERT_TRUE(QFileInfo(corpus("")).isDir()) << corpus("").toStdString();
        ASSERT_TRUE(m_work.isValid());
    }
    QString work(const QString& name) const { return m_work.filePath(name); }

    // A copy of a corpus file without the lines matching `drop`.
    QString without(const QString& corpusFile, const QString& drop)
    {
        const QString out = work(QFileInfo(corpusFile).fileName());
        const QRegularExpression re(drop, QRegularExpression::CaseInsensitiveOption);
        QStringList kept;
        for (const QString& line : QString::fromUtf8(readFile(corpus(corpusFile))).split('\n'))
            if (!re.match(line).hasMatch())
                kept << line;
        writeFile(out, kept.join('\n').toUtf8());
        return out;
    }

    ToolRun runner(const QString& script, const QString& path)
    {
        // The runner takes the script and the tree path on its command line; its stdin is the
        // enter.txt file.
        return run(binDir() + "/skarvo", {"-scriptfile", script, path}, work("enter.txt"));
    }

    // Loads `script` into a fresh `db` with the kind's client and then into a fresh `db` with the
    // runner, and compares what the two left there. Returns the native snapshot.
    Snapshot loadBothWays(Dbms& kind, const QString& db, const QString& script)
    {
        // enter.txt holds a single newline, and the runner reads it as its stdin.
        writeFile(work("enter.txt"), "\n");
        // The native load goes first and its snapshot is taken before the database is recreated
        // for the runner, since both loads use the same database.
        kind.recreate(db);
        const QString nativeErrors = kind.loadNative(db, script);
        const Snapshot native = kind.snapshot(db);
        kind.recreate(db);
        // Connections.ini is written into the isolated settings directory, so the runner finds the
        // entry runnerPath made.
        const ToolRun r = runner(script, kind.runnerPath(db, m_iso.settingsDir() + "Connections.ini"));
        const Snapshot loaded = kind.snapshot(db);
        const std::string where = QFileInfo(script).fileName().toStdString();
        // The runner's exit code must mirror the native load: 1 when the native client reported no
        // errors, 0 when it did.
        EXPECT_EQ(r.exitCode, nativeErrors.isEmpty() ? 1 : 0)
            << where << ": the native client reported:\n" << nativeErrors.toStdString() << "\nthe runner:\n"
            << tail(r.out).toStdString();
        // The two key sets must match before the values are compared, so a missing or extra object
        // shows up by name.
        EXPECT_EQ(loaded.keys(), native.keys()) << where << "\n" << tail(r.out).toStdString();
        for (auto it = native.cbegin(); it != native.cend(); ++it)
            EXPECT_EQ(loaded.value(it.key()), it.value()) << where << ": " << it.key().toStdString();
        return native;
    }

    IsolatedSettings m_iso;
    QTemporaryDir m_work;
};

// Small scripts of tests/data/scripts, one case each, that need no corpus.
class ScriptLoadCases : public ScriptLoad {
protected:
    // These cases use scripts from the source tree, so no corpus is required.
    void SetUp() override { ASSERT_TRUE(m_work.isValid()); }
};

// Skips the whole test when the kind cannot be used here.
#define REQUIRE_KIND(kind)                                                                         \
    do {                                                                                           \
        if (!(kind).unavailable().isEmpty())                                                       \
            GTEST_SKIP() << (kind).unavailable().toStdString();                                    \
    } while (0)

TEST_F(ScriptLoad, PostgreSQLDumpWithCopyDataFunctionsAndTriggers)
{
    Postgres pg;
    REQUIRE_KIND(pg);
    // The source: Chinook's rows in a schema of their own, Sakila's functions, triggers, views and
    // rules beside it, and functions whose bodies hold comments.
    pg.recreate("dl_source");
    // The first corpus script goes into a schema of its own, with the lines that drop, create or
    // switch databases removed.
    ASSERT_EQ(pg.psql("dl_source", {"-c", "CREATE SCHEMA chinook"}).exitCode, 0);
    const QString chinook = without("chinook/Chinook_PostgreSql.sql", "^(DROP DATABASE|CREATE DATABASE|\\\\c )");
    // PGOPTIONS sets the search_path so its unqualified tables land in that schema; ON_ERROR_STOP
    // makes any failure end the load with a nonzero exit code.
    ASSERT_EQ(pg.psql("dl_source", {"-v", "ON_ERROR_STOP=1", "-f", chinook}, {{"PGOPTIONS", "-c search_path=chinook"}}).exitCode, 0);
    ASSERT_TRUE(pg.loadNative("dl_source", corpus("sakila/postgres-sakila-schema.sql")).isEmpty());
    const QString extras = work("extras.sql");
    // Extras the dump must carry: a PL/pgSQL body holding comments, quotes and a semicolon, a
    // trigger using it, a BEGIN ATOMIC SQL function, and a table comment with a semicolon and a
    // doubled quote.
    writeFile(extras,
              "CREATE FUNCTION chinook.track_touch() RETURNS trigger LANGUAGE plpgsql AS $$\n"
              "BEGIN\n  -- a comment the stored source keeps; 'quotes' too\n  NEW.name := NEW.name; /* and; this */\n"
              "  RETURN NEW;\nEND $$;\n"
              "CREATE TRIGGER track_touch BEFORE UPDATE ON chinook.track FOR EACH ROW EXECUTE FUNCTION chinook.track_touch();\n"
              "CREATE FUNCTION chinook.track_count() RETURNS bigint LANGUAGE sql BEGIN ATOMIC\n"
              "  SELECT count(*) FROM chinook.track;\nEND;\n"
              "COMMENT ON TABLE chinook.album IS 'Albums; with a ''quote''';\n");
    ASSERT_EQ(pg.psql("dl_source", {"-v", "ON_ERROR_STOP=1", "-f", extras}).exitCode, 0);
    const QString dump = work("pg.sql");
    pg.dump("dl_source", dump);
    // The dump must hold COPY data blocks, which the runner has to read as data rather than as
    // statements.
    ASSERT_TRUE(readFile(dump).contains("FROM stdin;\n"));

    const Snapshot s = loadBothWays(pg, "dl_load", dump);
    EXPECT_TRUE(s.value("table chinook.track").startsWith("3503 rows")) << s.value("table chinook.track").toStdString();
    EXPECT_TRUE(s.value("routine chinook.track_touch()").contains("-- a comment the stored source keeps"));
    EXPECT_TRUE(s.contains("trigger track.track_touch"));
    EXPECT_GE(s.keys().filter("routine public.").size(), 8);
    EXPECT_GE(s.keys().filter("rule ").size(), 6);
}

TEST_F(ScriptLoad, PostgreSQLSakilaSchema)
{
    Postgres pg;
    REQUIRE_KIND(pg);
    const Snapshot s = loadBothWays(pg, "dl_sakila", corpus("sakila/postgres-sakila-schema.sql"));
    EXPECT_GE(s.keys().filter("trigger ").size(), 10);
    EXPECT_GE(s.keys().filter("view ").size(), 5);
}

// The published schema creates its own "sakila" database, so both loads use that name.
TEST_F(ScriptLoad, MariaDbDumpsAndSakilaSchema)
{
    MariaDb my;
    REQUIRE_KIND(my);
    // Sakila as published: it makes its own database "sakila", with DELIMITER // and $$ routines,
    // triggers, views and comments inside routine bodies.
    const QString sakila = corpus("sakila/mysql-sakila-schema.sql");
    Snapshot s = loadBothWays(my, "sakila", sakila);
    EXPECT_GE(s.keys().filter("routine ").size(), 6);
    EXPECT_GE(s.keys().filter("trigger ").size(), 3);
    EXPECT_TRUE(s.value("routine FUNCTION get_customer_balance").contains("#OK, WE NEED TO CALCULATE"));

    // Its dump (DELIMITER ;; blocks, executable comments), loaded into "sakila" again: its views
    // name that database.
    my.recreate("sakila");
    // The database is filled natively once more to be dumped; the dump is then loaded both ways
    // into "sakila" again.
    ASSERT_TRUE(my.loadNative("sakila", sakila).isEmpty());
    const QString sakilaDump = work("my-sakila.sql");
    my.dump("sakila", sakilaDump);
    ASSERT_TRUE(readFile(sakilaDump).contains("DELIMITER ;;"));
    s = loadBothWays(my, "sakila", sakilaDump);
    EXPECT_GE(s.keys().filter("routine ").size(), 6);

    // Chinook's rows.
    my.recreate("dl_source");
    // Lines that drop, create or switch databases are removed so the rows go into dl_source.
    const QString chinook = without("chinook/Chinook_MySql.sql", "^(DROP DATABASE|CREATE DATABASE|USE )");
    ASSERT_TRUE(my.loadNative("dl_source", chinook).isEmpty());
    const QString chinookDump = work("my-chinook.sql");
    my.dump("dl_source", chinookDump);
    s = loadBothWays(my, "dl_load", chinookDump);
    EXPECT_TRUE(s.value("table Track").startsWith("3503 rows")) << s.value("table Track").toStdString();
}

// This test has no availability check, since SQLite needs no server.
TEST_F(ScriptLoad, SqliteDumpsAndSakilaSchema)
{
    Sqlite lite;
    const QString source = work("source.db");
    // Loading into a file that does not exist yet creates it.
    ASSERT_TRUE(lite.loadNative(source, corpus("chinook/Chinook_Sqlite.sql")).isEmpty());
    const QString dump = work("lite-chinook.sql");
    lite.dump(source, dump);
    Snapshot s = loadBothWays(lite, work("load.db"), dump);
    EXPECT_TRUE(s.value("table Track").startsWith("3503 rows")) << s.value("table Track").toStdString();

    // Sakila's triggers (CREATE TRIGGER ... BEGIN ...; END), as published and as dumped.
    const QString sakila = corpus("sakila/sqlite-sakila-schema.sql");
    // load.db is reused, since each loadBothWays removes it first.
    s = loadBothWays(lite, work("load.db"), sakila);
    EXPECT_GE(s.keys().filter("schema trigger ").size(), 10);
    // The source file is emptied before the second schema is loaded and dumped, so the dump holds
    // only that schema.
    lite.recreate(source);
    ASSERT_TRUE(lite.loadNative(source, sakila).isEmpty());
    lite.dump(source, dump);
    s = loadBothWays(lite, work("load.db"), dump);
    EXPECT_GE(s.keys().filter("schema trigger ").size(), 10);
}

TEST_F(ScriptLoad, FirebirdExampleScript)
{
    Firebird fb;
    REQUIRE_KIND(fb);
    // The script makes its database itself; here both clients load it into one made for them,
    // so its CREATE DATABASE goes, and with it isql's own SET SQL DIALECT.
    const ToolRun unzip = run("sh", {"-c", "zcat /usr/share/doc/firebird3.0-examples/examples/employee.sql.gz"}, {}, {},
                          work("employee.sql"));
    ASSERT_EQ(unzip.exitCode, 0);
    QStringList kept;
    // CREATE DATABASE and SET SQL DIALECT lines are dropped, case-insensitively, since both
    // clients load into a database made for them.
    for (const QString& line : QString::fromUtf8(readFile(work("employee.sql"))).split('\n'))
        if (!line.startsWith("create database", Qt::CaseInsensitive) && !line.startsWith("set sql dialect", Qt::CaseInsensitive))
            kept << line;
    const QString script = writeFile(work("employee-load.sql"), kept.join('\n').toUtf8());
    const Snapshot s = loadBothWays(fb, work("load.fdb"), script);
    EXPECT_TRUE(s.value("table EMPLOYEE").startsWith("42 rows")) << s.value("table EMPLOYEE").toStdString();
    EXPECT_GE(s.keys().filter("routine ").size(), 10);
    EXPECT_GE(s.keys().filter("trigger ").size(), 4);
    EXPECT_TRUE(s.value("routine SHIP_ORDER").contains("/*")) << "the comments inside procedures are kept";
}

// Each script read as its kind's own client reads it: lines ended by a CR alone, bytes that are
// not UTF-8 (refused by PostgreSQL's UTF-8 database statement by statement, passed on unchanged by
// the MariaDB and SQLite clients), COPY statements the server refuses (no data lines follow
// them), and backslash escapes while standard_conforming_strings is off.
TEST_F(ScriptLoadCases, SmallScriptsLoadAsWithTheNativeClient)
{
    Postgres pg;
    MariaDb my;
    Sqlite lite;
    const struct {
        Dbms* kind;
        const char* file;
        const char* db;
        // Key of a table in the snapshot; its digest must start with `rows`.
        const char* table; // a table the load must fill
        const char* rows;  // ... with this many rows
    } cases[] = {
        {&pg, "pg-cr-line-ends.sql", "dl_cases", "table public.cr_stock", "4 rows"},
        {&pg, "pg-latin1-bytes.sql", "dl_cases", "table public.latin_names", "2 rows"},
        {&pg, "pg-copy-refused.sql", "dl_cases", "table public.after_missing", "1 rows"},
        {&pg, "pg-standard-strings-off.sql", "dl_cases", "table public.scs_words", "7 rows"},
        {&my, "mariadb-dump-raw-bytes.sql", "dl_cases", "table pictures", "3 rows"},
        {&lite, "sqlite-raw-bytes.sql", nullptr, "table raw_hex", "3 rows"},
    };
    for (const auto& c : cases) {
        // An unusable kind skips only its own case, with a line printed in gtest's style, so the
        // remaining cases still run.
        if (!c.kind->unavailable().isEmpty()) {
            std::cout << "[ SKIPPED  ] " << c.file << ": " << c.kind->unavailable().toStdString() << "\n";
            continue;
        }
        // The SQLite case has no server database name and uses a file in the work directory
        // instead.
        const QString db = c.db ? QString(c.db) : work("cases.db");
        const Snapshot s = loadBothWays(*c.kind, db, sourcePath(QString("tests/data/scripts/") + c.file));
        EXPECT_TRUE(s.value(c.table).startsWith(c.rows)) << c.file << ": " << s.value(c.table).toStdString();
    }
}

} // namespace
