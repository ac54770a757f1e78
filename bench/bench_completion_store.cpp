// The store query behind the completion list after FROM / JOIN, on a tree store of 500,000 rows
// plus one database of 5,000 tables x 20 columns (the rows of bench_completion), and the same on
// a store of 100,000 tables in one schema: the store as shipped (with its index on Type and
// FullName) against the same store without that index, the sides alternating round by round.
// Goal: the query on the shipped store in at most 50 ms. Without widgets, so that it builds with
// the data layer alone; bench_completion measures the keystroke around the same query.
// Run: build/bench/bench_completion_store [--rounds=N] (default 5)
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include "BenchSupport.h"
#include "datamodule/CompletionSql.h"
#include "datamodule/TabDatabase.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"
#include "text/WordList.h"

namespace {

const QString kDb = QStringLiteral("SQLite > C > big");
const QString kWide = QStringLiteral("SQLite > C > wide");

db::ConnectionPtr openStore(const QString& path)
{
    db::ConnectionPtr c =
        std::move(db::DriverRegistry::create("SQLite", {{"Database", path}, {"OpenMode", "CreateUTF8"}}).value());
    if (!c->open().ok())
        benchFail("Could not open %s", qPrintable(path));
    return c;
}

void exec(db::Connection& c, const QString& sql)
{
    db::Query q(&c);
    if (const db::Result<> r = q.exec(sql); !r.ok())
        benchFail("%s", qPrintable(r.message()));
}

int count(db::Connection& c, const QString& sql)
{
    db::Query q(&c);
    if (!q.exec(sql).ok() || !q.table())
        benchFail("The query failed: %s", qPrintable(sql));
    return q.table()->rowCount();
}

// The list's query as the editor runs it: the tables of `database` plus one alias.
QString tablesSql(const QString& database, int i)
{
    return CompletionTablesSql(TablesCompletionListQuery(database), {{"t1", QStringLiteral("x%1").arg(i)}}, {});
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = benchRounds(argc, argv, 5);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString indexed = dir.filePath("indexed.db"), bare = dir.filePath("bare.db");
    {
        QFile schema(QStringLiteral(SKARVO_SOURCE_DIR "/resources/skvo.sql"));
        if (!schema.open(QIODevice::ReadOnly))
            benchFail("Cannot read the store's schema");
        db::ConnectionPtr c = openStore(indexed);
        exec(*c, QString::fromUtf8(schema.readAll()));
        // 10 databases x 5,000 tables x (1 + 9 columns), then "big" (5,000 tables x 20 columns),
        // then "wide" (100,000 tables x 5 columns in one schema).
        exec(*c, QStringLiteral(
                     "BEGIN; "
                     "INSERT INTO Tree VALUES ('SQLite', 'SQLite', 1, 0, 0, 1, NULL); "
                     "INSERT INTO Tree VALUES ('C', 'SQLite > C', 1, 1, 1, 1, NULL); "
                     "WITH RECURSIVE d(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM d WHERE i < 9), "
                     "t(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM t WHERE j < 4999) "
                     "INSERT INTO Tree SELECT 't' || j, 'SQLite > C > db' || i || ' > NO_SCHEMA > Tables > t' || j, "
                     "0, 4, 5, 0, NULL FROM d, t; "
                     "WITH RECURSIVE d(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM d WHERE i < 9), "
                     "t(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM t WHERE j < 4999), "
                     "c(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM c WHERE k < 8) "
                     "INSERT INTO Tree SELECT 'col' || k, 'SQLite > C > db' || i || ' > NO_SCHEMA > Tables > t' || j || "
                     "' > Columns > col' || k, 0, 9, 7, 0, ' (INTEGER)' FROM d, t, c; "
                     "WITH RECURSIVE t(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM t WHERE j < 4999) "
                     "INSERT INTO Tree SELECT 't' || j, '%1 > NO_SCHEMA > Tables > t' || j, 0, 4, 5, 0, NULL FROM t; "
                     "WITH RECURSIVE t(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM t WHERE j < 4999), "
                     "c(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM c WHERE k < 19) "
                     "INSERT INTO Tree SELECT 'col' || k, '%1 > NO_SCHEMA > Tables > t' || j || ' > Columns > col' || k, "
                     "0, 9, 7, 0, ' (INTEGER)' FROM t, c; "
                     "WITH RECURSIVE t(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM t WHERE j < 99999) "
                     "INSERT INTO Tree SELECT 'w' || j, '%2 > public > Tables > w' || j, 0, 4, 5, 0, NULL FROM t; "
                     "WITH RECURSIVE t(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM t WHERE j < 99999), "
                     "c(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM c WHERE k < 4) "
                     "INSERT INTO Tree SELECT 'col' || k, '%2 > public > Tables > w' || j || ' > Columns > col' || k, "
                     "0, 9, 7, 0, ' (INTEGER)' FROM t, c; "
                     "COMMIT;")
                     .arg(kDb, kWide));
    }
    if (!QFile::copy(indexed, bare))
        benchFail("Cannot copy the store");
    db::ConnectionPtr withIndex = openStore(indexed), without = openStore(bare);
    exec(*without, QStringLiteral("DROP INDEX Tree_Type_FullName"));
    std::printf("store of %d rows, %d rounds, sides alternating\n\n",
                count(*withIndex, "SELECT Type FROM Tree"), rounds);

    int i = 0;
    const auto timed = [&](db::Connection& c, const QString& database, int expected) {
        return RoundTimes::timeMs([&] {
            const int rows = count(c, tablesSql(database, i++));
            if (rows != expected + 1)
                benchFail("The list has %d rows, not %d", rows, expected + 1);
        });
    };
    RoundTimes times;
    times.alternate(rounds * 2, {
        {"5,000 tables, indexed", [&] { return timed(*withIndex, kDb, 5000); }},
        {"5,000 tables, bare", [&] { return timed(*without, kDb, 5000); }},
        {"100,000 tables, indexed", [&] { return timed(*withIndex, kWide, 100000); }},
        {"100,000 tables, bare", [&] { return timed(*without, kWide, 100000); }},
    });
    const std::string query = "the table list's store query (tables of the database plus one alias, ordered) ";
    times.print({"5,000 tables, indexed", "5,000 tables, bare",
                 query + "for a database of 5,000 tables x 20 columns, the store with its Type, FullName index",
                 "the same query on the same store without that index"});
    times.print({"100,000 tables, indexed", "100,000 tables, bare",
                 query + "for a schema of 100,000 tables x 5 columns, the store with its Type, FullName index",
                 "the same query on the same store without that index"});
    std::printf("  goal: the indexed store's query of 5,000 tables in at most 50 ms: median %.1f ms\n",
                times.median("5,000 tables, indexed"));
    return 0;
}
