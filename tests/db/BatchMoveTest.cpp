// Streaming batch moves between every pair of the kinds the test servers offer: SQLite,
// PostgreSQL, MariaDB and Firebird as source and target, and an ODBC source.
#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>
#include <QSet>
#include <QTemporaryDir>

#include "FbTestServer.h"
#include "MySqlTestServer.h"
#include "OdbcTestServer.h"
#include "PgTestServer.h"
#include "TestEnv.h"
#include "db/BatchMove.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"

namespace {

// 1234 rows make three 500-row batches (500, 500 and 234) and exceed one 1,024-row ODBC block. So
// every pair reports progress at least twice.
constexpr int kRows = 1234;

// A function-local static, created on first use and shared by every test in the process. The
// SQLite files stay in it between parameterised cases, which lets makeSource build "source.db"
// once.
QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// Why `kind` cannot be used here, empty when it can.
QString unavailable(const QString& kind)
{
    // Firebird is judged by its embedded server. ODBC is judged by its route to PostgreSQL, the
    // only route the ODBC source uses.
    if (kind == "PG")
        return PgTestServer::unavailable();
    if (kind == "MySQL")
        return MySqlTestServer::unavailable();
    if (kind == "FB")
        return FbTestServer::embeddedUnavailable();
    if (kind == "ODBC")
        return OdbcTestServer::unavailable(OdbcTestServer::Route::PostgreSQL);
    return {};
}

// An open connection of `kind`; SQLite sources and targets use files of their own.
db::ConnectionPtr open(const QString& kind, const QString& sqliteFile)
{
    // A failure to open is recorded, but the connection is still returned. Callers check isOpen
    // before going on.
    db::ConnectionPtr c;
    if (kind == "SQLite")
        c = db::DriverRegistry::create("SQLite", {{"Database", scratch().filePath(sqliteFile)},
                                                  {"OpenMode", "CreateUTF8"}})
                .value();
    else if (kind == "PG")
        c = PgTestServer::connect();
    else if (kind == "MySQL")
        c = MySqlTestServer::connect();
    else if (kind == "FB")
        c = db::DriverRegistry::create("FB", FbTestServer::embeddedParams()).value();
    else
        c = OdbcTestServer::connect(OdbcTestServer::Route::PostgreSQL);
    if (auto e = c->open(); !e.ok())
        ADD_FAILURE() << kind.toStdString() << ": " << e.message().toStdString();
    return c;
}

db::Result<> run(db::Connection& c, const QString& sql)
{
    // Each statement gets a fresh Query on the connection.
    db::Query q(&c);
    return q.exec(sql);
}

// The source table "bm_src" (a primary key, a unique index, NULLs, non-ASCII text, dates) in the
// kind's own types, made once per process. The ODBC source reads PostgreSQL's.
void makeSource(const QString& kind, db::Connection& c)
{
    // Keyed by owner, and ODBC maps to PG, so PG and ODBC share one table. An owner is added only
    // after commit: a failed ASSERT returns early and the next case tries again.
    static QSet<QString> made;
    const QString owner = kind == "ODBC" ? "PG" : kind;
    if (made.contains(owner))
        return;
    const QMap<QString, QString> ddl{
        {"SQLite", "CREATE TABLE bm_src (id INTEGER PRIMARY KEY, name VARCHAR(30) NOT NULL, amount NUMERIC(10,2), "
                   "ratio REAL, due DATE, stamp DATETIME, note TEXT)"},
        {"PG", "CREATE TABLE bm_src (id integer PRIMARY KEY, name varchar(30) NOT NULL, amount numeric(10,2), "
               "ratio double precision, due date, stamp timestamp, note text)"},
        {"MySQL", "CREATE TABLE bm_src (id INT PRIMARY KEY, name VARCHAR(30) NOT NULL, amount DECIMAL(10,2), "
                  "ratio DOUBLE, due DATE, stamp DATETIME, note TEXT)"},
        {"FB", "CREATE TABLE bm_src (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(30) NOT NULL, "
               "amount NUMERIC(10,2), ratio DOUBLE PRECISION, due DATE, stamp TIMESTAMP, note VARCHAR(200))"},
    };
    // The ODBC source reads PostgreSQL's table, so the table is made through a PG connection of
    // its own.
    db::ConnectionPtr own = kind == "ODBC" ? open("PG", {}) : nullptr;
    db::Connection& target = own ? *own : c;
    const db::Dialect& d = target.dialect();
    (void)run(target, "DROP TABLE " + d.quoteIdentifier(d.storedName("bm_src")));
    ASSERT_OK(run(target, ddl.value(owner)));
    ASSERT_OK(run(target, "CREATE UNIQUE INDEX bm_src_name ON bm_src (name)"));
    db::FieldDefs fields(7);
    const char* names[] = {"id", "name", "amount", "ratio", "due", "stamp", "note"};
    for (int i = 0; i < 7; ++i)
        fields[i].name = names[i];
    db::MemTable rows(fields);
    for (int n = 1; n <= kRows; ++n) {
        rows.beginRow();
        rows.addInt(n);
        rows.addText(QStringLiteral("name %1").arg(n));
        // For n=1234: amount "2.34" from (1234 % 1000) / 100, ratio 154.25 from 1234/8, due
        // 2024-01-01 plus 34 days, and stamp 10:00 UTC plus 1234 minutes. Every third row has a
        // null note.
        rows.addText(QString::number((n % 1000) / 100.0, 'f', 2));
        rows.addDouble(n / 8.0);
        rows.addDate(QDate(2024, 1, 1).addDays(n % 300));
        rows.addDateTime(QDateTime(QDate(2024, 1, 1), QTime(10, 0), Qt::UTC).addSecs(n * 60));
        if (n % 3 == 0)
            rows.addNull();
        else
            rows.addText(QString::fromUtf8("Grüße %1").arg(n));
        rows.endRow();
    }
    QStringList quoted;
    for (const char* n : names)
        quoted << d.quoteIdentifier(d.storedName(n));
    // All rows are inserted in one transaction and committed together.
    ASSERT_OK(target.startTransaction());
    ASSERT_OK(target.insertRows(d.quoteIdentifier(d.storedName("bm_src")), quoted, rows, {0, 1, 2, 3, 4, 5, 6}, 1, kRows));
    ASSERT_OK(target.commit());
    made.insert(owner);
}

// The rows of a copy as comparable texts, ordered by id.
QStringList rowsOf(db::Connection& c, const QString& table)
{
    const db::Dialect& d = c.dialect();
    QStringList cols;
    for (const char* n : {"id", "name", "amount", "ratio", "due", "stamp", "note"})
        cols << d.quoteIdentifier(d.storedName(n));
    db::Query q(&c);
    if (auto e = q.exec("SELECT " + cols.join(", ") + " FROM " + d.quoteIdentifier(d.storedName(table)) + " ORDER BY " +
                        cols[0]);
        !e.ok() || !q.table()) {
        ADD_FAILURE() << (e.ok() ? "no rows" : e.message().toStdString());
        return {};
    }
    QStringList out;
    const db::MemTable& m = *q.table();
    for (int r = 0; r < m.rowCount(); ++r)
        out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                   .arg(m.value(r, 0).toLongLong())
                   .arg(m.value(r, 1).toString())
                   .arg(m.value(r, 2).toString().toDouble(), 0, 'f', 2)
                   .arg(m.value(r, 3).toDouble())
                   .arg(m.value(r, 4).toDate().toString(Qt::ISODate))
                   .arg(m.value(r, 5).toDateTime().toString("yyyy-MM-dd HH:mm:ss"))
                   .arg(m.isNull(r, 6) ? QStringLiteral("<null>") : m.value(r, 6).toString());
    return out;
}

struct Pair {
    const char* source;
    const char* target;
};

std::string pairName(const testing::TestParamInfo<Pair>& info)
{
    // Names a case such as "PG_to_SQLite".
    return std::string(info.param.source) + "_to_" + info.param.target;
}

class BatchMovePairs : public testing::TestWithParam<Pair> {};

TEST_P(BatchMovePairs, CopiesRowsKeysAndIndexesAndAbortsClean)
{
    const QString sourceKind = GetParam().source, targetKind = GetParam().target;
    // A case is skipped when either end's server is unavailable, with that end's reason.
    for (const QString& k : {sourceKind, targetKind})
        if (const QString why = unavailable(k); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    db::ConnectionPtr source = open(sourceKind, "source.db");
    db::ConnectionPtr target = open(targetKind, "target.db");
    ASSERT_TRUE(source->isOpen() && target->isOpen());
    makeSource(sourceKind, *source);
    // The target kind comes first: a SQLite source into PG gives "bm_pg_from_sqlite".
    const QString table = QStringLiteral("bm_%1_from_%2").arg(targetKind, sourceKind).toLower();
    const db::Dialect& td = target->dialect();
    const QString quoted = td.quoteIdentifier(td.storedName(table));
    (void)run(*target, "DROP TABLE " + quoted);

    const QString sourceTable = source->dialect().storedName("bm_src");
    db::BatchMove move(*source, *target);
    move.setSourceSql("SELECT * FROM " + sourceTable);
    // Only this move names its source table, and only its copy is checked below for the key and
    // the unique index.
    move.setSourceTable(QString(), sourceTable);
    move.setTargetTable(table);
    move.setBatchSize(500);
    QList<qint64> progress;
    // Repeated counts are dropped, so the list holds only changes.
    move.setProgress([&](qint64 done) {
        if (progress.isEmpty() || progress.last() != done)
            progress << done;
        return true;
    });
    const db::Result<qint64> moved = move.execute();
    ASSERT_OK(moved);
    EXPECT_EQ(moved.value(), kRows);
    // Blocks as the source driver delivers them (ODBC fetches 1,024 rows at a time), written as
    // they come: more than one report, rising, ending with every row.
    ASSERT_GE(progress.size(), 2);
    EXPECT_LE(progress.first(), 1024);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.last(), kRows);
    // A successful move must leave no transaction open on the target.
    EXPECT_FALSE(target->inTransaction());

    const QStringList copied = rowsOf(*target, table);
    ASSERT_EQ(copied.size(), kRows);
    // The source is read through the same formatting, so differences between kinds in how values
    // are returned do not count.
    EXPECT_EQ(copied, rowsOf(*source, sourceTable));

    // The primary key and the unique index came along.
    const QString name = td.quoteIdentifier(td.storedName("name"));
    const QString id = td.quoteIdentifier(td.storedName("id"));
    // Id 1 already exists, so this insert must hit the primary key.
    EXPECT_FALSE(run(*target, QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (1, 'fresh')").arg(quoted, id, name)).ok())
        << "duplicate key accepted";
    // "name 7" already exists, so this insert must hit the unique index.
    EXPECT_FALSE(run(*target, QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (99999, 'name 7')").arg(quoted, id, name)).ok())
        << "duplicate name accepted";
    ASSERT_OK(run(*target, "DROP TABLE " + quoted));

    // An abort in the middle cancels the read and leaves no table; both connections go on.
    db::BatchMove aborted(*source, *target);
    aborted.setSourceSql("SELECT * FROM " + sourceTable);
    aborted.setTargetTable(table);
    aborted.setBatchSize(500);
    // The first report at or past 500 returns false and cancels the move.
    aborted.setProgress([](qint64 done) { return done < 500; });
    const db::Result<qint64> abortedMove = aborted.execute();
    ASSERT_FALSE(abortedMove.ok());
    // The cancellation is reported by its code, not only in the text.
    EXPECT_EQ(abortedMove.error().layerCode, db::Error::Cancelled) << abortedMove.message().toStdString();
    EXPECT_FALSE(target->inTransaction());
    EXPECT_FALSE(run(*target, "SELECT * FROM " + quoted).ok()) << "the aborted table still exists";
    db::Query again(source.get());
    // The source connection must still run queries after its read was cancelled.
    EXPECT_OK(again.exec("SELECT COUNT(*) FROM " + sourceTable));
}

std::vector<Pair> allPairs()
{
    // Five sources times four targets make 20 cases; ODBC appears only as a source.
    std::vector<Pair> pairs;
    for (const char* s : {"SQLite", "PG", "MySQL", "FB", "ODBC"})
        for (const char* t : {"SQLite", "PG", "MySQL", "FB"})
            pairs.push_back({s, t});
    return pairs;
}

INSTANTIATE_TEST_SUITE_P(Kinds, BatchMovePairs, testing::ValuesIn(allPairs()), pairName);

TEST(BatchMove, FailuresLeaveNoTable)
{
    // Each ":memory:" connection opens its own empty SQLite database, so source and target are
    // separate.
    auto source = db::DriverRegistry::create("SQLite", {{"Database", ":memory:"}}).value();
    auto target = db::DriverRegistry::create("SQLite", {{"Database", ":memory:"}}).value();
    ASSERT_OK(source->open());
    ASSERT_OK(target->open());
    // Three source rows, and a target table that the second case tries to reuse.
    ASSERT_OK(run(*source, "CREATE TABLE t (a INTEGER, b TEXT); INSERT INTO t VALUES (1, 'x'), (2, 'y'), (3, 'z')"));
    ASSERT_OK(run(*target, "CREATE TABLE taken (a INTEGER)"));

    struct Case {
        const char* what;
        const char* sourceSql;
        const char* targetTable;
        const char* message;
    } cases[] = {
        {"the source fails", "SELECT * FROM missing", "fresh", "no such table: missing"},
        {"the target table exists", "SELECT * FROM t", "taken", "already exists"},
        {"the source returns no rows", "UPDATE t SET a = a", "fresh", "returned no rows to copy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db::BatchMove move(*source, *target);
        move.setSourceSql(c.sourceSql);
        move.setTargetTable(c.targetTable);
        const db::Result<qint64> moved = move.execute();
        ASSERT_FALSE(moved.ok());
        EXPECT_TRUE(moved.message().contains(c.message)) << moved.message().toStdString();
        EXPECT_FALSE(target->inTransaction());
        // Only "fresh" is checked, because "taken" existed before the move.
        if (QByteArray(c.targetTable) == "fresh")
            EXPECT_FALSE(run(*target, "SELECT * FROM fresh").ok()) << "a table was left behind";
    }
    // The one connection cannot be both ends.
    db::BatchMove self(*source, *source);
    self.setSourceSql("SELECT * FROM t");
    self.setTargetTable("copy");
    EXPECT_FALSE(self.execute().ok());
}

TEST(BatchMove, ARowTheTargetRefusesMidwayRollsBackAndDrops)
{
    SKARVO_REQUIRE_MYSQL();
    // SQLite keeps a text longer than its declared size; strict MariaDB refuses it, after
    // several blocks have been written.
    auto source = db::DriverRegistry::create("SQLite", {{"Database", ":memory:"}}).value();
    ASSERT_OK(source->open());
    // Row 800 holds a text longer than its declared five characters.
    ASSERT_OK(run(*source, "CREATE TABLE t (a INTEGER, b VARCHAR(5));"
                           "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 1000) "
                           "INSERT INTO t SELECT n, CASE WHEN n = 800 THEN 'far too long' ELSE 'ok' END FROM s"));
    db::ConnectionPtr target = MySqlTestServer::connect();
    ASSERT_OK(target->open());
    (void)run(*target, "DROP TABLE bm_refused");
    db::BatchMove move(*source, *target);
    move.setSourceSql("SELECT * FROM t");
    move.setTargetTable("bm_refused");
    // With blocks of 100, rows 1 to 700 are written and reported. The block holding row 800 fails,
    // so the last report is 700.
    move.setBatchSize(100);
    qint64 reported = 0;
    move.setProgress([&](qint64 done) {
        reported = done;
        return true;
    });
    const db::Result<qint64> moved = move.execute();
    ASSERT_FALSE(moved.ok());
    EXPECT_TRUE(moved.message().contains("Data too long")) << moved.message().toStdString();
    EXPECT_EQ(reported, 700);
    EXPECT_FALSE(target->inTransaction());
    // After the refusal, the partly filled table must be gone and no transaction left open.
    EXPECT_FALSE(run(*target, "SELECT * FROM bm_refused").ok()) << "the table was left behind";
}

} // namespace
