// Script generation against plain references measured in the same run:
// - the script mapper's Generate (template compiled once, cells read from the pasted MemTable)
//   over 100,000 rows x 10 columns with a 3-line template, against a hand-written loop doing the
//   same one-pass substitution over QString cells (goal: at most 1.5 times as long);
// - the DDL of one PostgreSQL table with 50 columns, 5 indexes and 3 foreign keys: building the
//   catalogue text, running its pieces through the db layer and collecting the returned text,
//   against the same catalogue queries run through libpq (goal: at most twice as long). Needs
//   the test servers (scripts/test-servers start).
#include <QCoreApplication>

#include <libpq-fe.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "TestEnv.h"
#include "datamodule/DdlScript.h"
#include "datamodule/ReturnData.h"
#include "datamodule/ScriptMapperText.h"
#include "datamodule/SqlCommands.h"
#include "db/DriverRegistry.h"
#include "db/MemTable.h"
#include "db/Query.h"
#include "db/SqlFamily.h"

namespace {

constexpr int kRows = 100000;
constexpr int kCols = 10;
// The placeholders {$C0} to {$C9} are the field names Pasted creates, each used once.
const QString kTemplate = QStringLiteral("INSERT INTO t (a, b, c) VALUES ('{$C0}', '{$C1}', {$C2});\n"
                                         "UPDATE t SET d = '{$C3}', e = '{$C4}' WHERE id = {$C5};\n"
                                         "-- {$C6} {$C7} {$C8} {$C9}\n");

// The same 100,000 x 10 strings held twice: as a MemTable fed row by row for GenerateScript, and
// as plain QString rows for the hand-written loop. Both benchmarks therefore substitute identical
// text.
struct Pasted {
    QStringList fields;
    db::MemTablePtr table;
    std::vector<std::vector<QString>> cells;
    Pasted()
    {
        db::FieldDefs defs;
        for (int c = 0; c < kCols; ++c) {
            fields << QString("C%1").arg(c);
            db::FieldDef f;
            f.name = fields.last();
            // Every column is WideMemo, and the values are added with addText.
            f.type = db::FieldType::WideMemo;
            defs << f;
        }
        table = std::make_shared<db::MemTable>(defs);
        cells.resize(kRows);
        for (int r = 0; r < kRows; ++r) {
            // Rows are appended with beginRow, then one addText per column, then endRow, and
            // finishAppend runs once after the last row. Each cell is stored in cells first, and
            // addText is given a view of that stored string.
            table->beginRow();
            for (int c = 0; c < kCols; ++c) {
                cells[r].push_back(QString("value %1.%2").arg(r).arg(c));
                table->addText(QStringView(cells[r].back()));
            }
            table->endRow();
        }
        table->finishAppend();
    }
};

// Built on the first call, which each benchmark makes before its timed loop.
Pasted& pasted()
{
    static Pasted p;
    return p;
}

void BM_MapperGenerate(benchmark::State& state)
{
    Pasted& p = pasted();
    const db::MemTable& t = *p.table;
    for (auto _ : state) {
        // The callback answers true for every index it is given.
        const auto out = GenerateScript(kTemplate, p.fields, t, [](int) { return true; });
        benchmark::DoNotOptimize(out.value().size());
    }
}

// The same substitution by hand: the template cut once at its placeholders, each row appended.
void BM_PlainSubstitution(benchmark::State& state)
{
    Pasted& p = pasted();
    struct Piece {
        QString text;
        int col;
    };
    std::vector<Piece> pieces;
    qsizetype at = 0;
    // Cuts the template at each "{$": the text before it becomes the piece's text, and the
    // characters from open+3 up to '}' become its column. For example, "{$C5}" yields mid(open +
    // 3, 1) = "5", which is column 5.
    for (qsizetype open; (open = kTemplate.indexOf("{$", at)) >= 0;) {
        const qsizetype close = kTemplate.indexOf('}', open);
        pieces.push_back({kTemplate.mid(at, open - at), kTemplate.mid(open + 3, close - open - 3).toInt()});
        at = close + 1;
    }
    // The text after the last placeholder; for kTemplate that is the final "\n".
    const QString tail = kTemplate.mid(at);
    for (auto _ : state) {
        QString out;
        // A single reservation sized at the template length plus 16 per row, so appending rarely
        // has to grow the string.
        out.reserve(qsizetype(kRows) * (kTemplate.size() + 16));
        for (const auto& row : p.cells) {
            for (const Piece& piece : pieces) {
                out += piece.text;
                out += row[piece.col];
            }
            out += tail;
        }
        benchmark::DoNotOptimize(out.size());
    }
}

// ---- DDL of one PostgreSQL table

struct PgTable {
    // If this server is not started, the constructor returns at once and ready stays false.
    TestServer s = testServer("postgres");
    // The process id in the schema name keeps concurrent runs apart. The destructor drops the
    // schema.
    QString schema = QString("scriptgen_bench_%1").arg(QCoreApplication::applicationPid());
    std::unique_ptr<db::Connection> c;
    PGconn* pq = nullptr;
    bool ready = false;
    TTreeItem item;
    QStringList pieces;

    PgTable()
    {
        if (!s.started)
            return;
        db::ConnectionParams p{{"Server", s.host}, {"Port", QString::number(s.port)}, {"User_Name", s.user},
                               {"Password", s.password}, {"Database", s.database}};
        auto made = db::DriverRegistry::create("PG", p);
        if (!made.ok() || !made.value()->open().ok())
            return;
        c = std::move(made.value());
        QString sql = QString("DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1;"
                              "CREATE TABLE %1.ref1 (id int PRIMARY KEY); CREATE TABLE %1.ref2 (id int PRIMARY KEY);"
                              "CREATE TABLE %1.ref3 (id int PRIMARY KEY); CREATE TABLE %1.wide (id int PRIMARY KEY")
                          .arg(schema);
        // Columns c1 to c49 alternate by i % 3. A multiple of 3 is text with default 'x', anything
        // else is integer with default 0; for example c3 is text and c4 is integer.
        for (int i = 1; i < 50; ++i)
            sql += QString(", c%1 %2 DEFAULT %3").arg(i).arg(i % 3 ? "integer" : "text").arg(i % 3 ? "0" : "'x'");
        sql += QString(", r1 int REFERENCES %1.ref1, r2 int REFERENCES %1.ref2, r3 int REFERENCES %1.ref3);").arg(schema);
        // One index each on c1 to c5. %2 is used twice, once for the index name and once for the
        // column.
        for (int i = 1; i <= 5; ++i)
            sql += QString("CREATE INDEX wide_i%2 ON %1.wide (c%2);").arg(schema).arg(i);
        sql += QString("COMMENT ON COLUMN %1.wide.c1 IS 'first';").arg(schema);
        db::Query q(c.get());
        if (!q.exec(sql).ok())
            return;
        const QString path = "PostgreSQL > P > " + s.database + " > " + schema + " > Tables > wide";
        item = TTreeItem::FromRow(path, "wide", {}, 5, 4);
        // The DDL request is built once here only to capture its catalogue queries for the libpq
        // side. BM_DdlOfPgTable rebuilds it in every pass.
        const auto r = DdlScriptRequest(item, {});
        // The generated text is split at "{$CMD DELIMITER}" into statements that are run one by
        // one.
        pieces = SplitCommandText(r.value().sql, "{$CMD DELIMITER}", db::SqlFamily::PostgreSQL);
        const QByteArray conninfo = QString("host=%1 port=%2 user=%3 password=%4 dbname=%5")
                                        .arg(s.host, QString::number(s.port), s.user, s.password, s.database)
                                        .toUtf8();
        pq = PQconnectdb(conninfo.constData());
        // ready becomes true only when the schema was created, the pieces were built and libpq
        // connected. Both DDL benchmarks skip otherwise.
        ready = PQstatus(pq) == CONNECTION_OK;
    }
    // Runs at static destruction. It drops the schema only if the db connection was opened, then
    // closes the libpq connection.
    ~PgTable()
    {
        if (c) {
            db::Query q(c.get());
            (void)q.exec(QString("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
        }
        if (pq)
            PQfinish(pq);
    }
};

PgTable& pgTable()
{
    static PgTable t;
    return t;
}

void BM_DdlOfPgTable(benchmark::State& state)
{
    PgTable& t = pgTable();
    if (!t.ready) {
        state.SkipWithError("the PostgreSQL test server is not running");
        return;
    }
    for (auto _ : state) {
        const auto r = DdlScriptRequest(t.item, {});
        QString text;
        // Each piece runs as its own query. Text is collected only from results that are active
        // and not empty.
        for (const QString& piece : SplitCommandText(r.value().sql, "{$CMD DELIMITER}", db::SqlFamily::PostgreSQL)) {
            db::Query q(t.c.get());
            if (!q.exec(piece).ok())
                state.SkipWithError("catalogue query failed");
            if (q.isActive() && !q.eof())
                text += ReturnDataText(*q.table(), 0, "\r\n");
        }
        benchmark::DoNotOptimize(text.size());
    }
}

void BM_LibpqCatalogueQueries(benchmark::State& state)
{
    PgTable& t = pgTable();
    if (!t.ready) {
        state.SkipWithError("the PostgreSQL test server is not running");
        return;
    }
    std::vector<QByteArray> sql;
    for (const QString& p : t.pieces)
        sql.push_back(p.toUtf8());
    for (auto _ : state) {
        size_t bytes = 0;
        for (const QByteArray& s : sql) {
            // Each captured piece is run once per pass, and only column 0's value lengths are
            // summed, so the values are touched without building text.
            PGresult* res = PQexec(t.pq, s.constData());
            for (int r = 0; r < PQntuples(res); ++r)
                bytes += PQgetlength(res, r, 0);
            PQclear(res);
        }
        benchmark::DoNotOptimize(bytes);
    }
}

BENCHMARK(BM_MapperGenerate)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_PlainSubstitution)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_DdlOfPgTable)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_LibpqCatalogueQueries)->Unit(benchmark::kMillisecond)->MinTime(0.5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // main stops early with a message when the server is down, before the DDL benchmarks would
    // each skip.
    if (!testServer("postgres").started)
        benchFail("The PostgreSQL test server is not running: scripts/test-servers start");
    return runBenchmarksWithRatios(
        argc, argv,
        {{"BM_MapperGenerate", "BM_PlainSubstitution",
          "the script mapper's Generate: a 3-line template over 100,000 pasted rows x 10 columns",
          "a hand-written one-pass substitution of the same template over the same cells as QStrings", 1.5},
         {"BM_DdlOfPgTable", "BM_LibpqCatalogueQueries",
          "the DDL of a 50-column PostgreSQL table with 5 indexes and 3 foreign keys: catalogue text built, "
          "its pieces run through the db layer, the returned text collected",
          "the same catalogue queries run through bare libpq (PQexec), values' lengths summed", 2}});
}
