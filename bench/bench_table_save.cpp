// Saving edited results: 10,000 modified rows into PostgreSQL and SQLite against the same UPDATE
// statements run from a file by psql -f / sqlite3 in one transaction; 100,000 rows loaded from
// our binary file, appended as inserted records and saved into PostgreSQL against psql's
// \copy of the same rows as CSV. Needs the PostgreSQL test server (scripts/test-servers start).
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "BenchPg.h"
#include "BenchSupport.h"
#include "db/DriverRegistry.h"
#include "db/MemTableStorage.h"
#include "db/Query.h"
#include "db/UpdateApplier.h"

namespace {

constexpr int kModified = 10000;
constexpr int kImported = 100000;

db::ConnectionPtr pg()
{
    return openBenchPg();
}

db::ConnectionPtr lite()
{
    auto c = db::DriverRegistry::create("SQLite", {{"Database", benchWorkDir().filePath("save.db")}, {"OpenMode", "CreateUTF8"}}).value();
    (void)c->open();
    return c;
}

void exec(db::Connection& c, const QString& sql)
{
    db::Query q(&c);
    if (auto e = q.exec(sql); !e.ok())
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
}

bool runTool(const QString& program, const QStringList& args, const QString& stdinFile = {})
{
    QProcess p;
    p.setProcessEnvironment(benchPgEnvironment());
    p.setStandardOutputFile(QProcess::nullDevice());
    if (!stdinFile.isEmpty())
        p.setStandardInputFile(stdinFile);
    p.start(program, args);
    if (stdinFile.isEmpty())
        p.closeWriteChannel();
    p.waitForFinished(-1);
    return p.exitCode() == 0;
}

// The edited table's rows: id, name, amount, day, note.
QString fillSql(bool pgKind, int rows)
{
    if (pgKind)
        return QStringLiteral("INSERT INTO ts_items SELECT n, 'name ' || n, (n % 10000) / 100.0, date '2000-01-01' + (n % 9000), "
                              "'note ' || n FROM generate_series(1, %1) n").arg(rows);
    return QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < %1) "
                          "INSERT INTO ts_items SELECT n, 'name ' || n, (n % 10000) / 100.0, date('2000-01-01', '+' || (n % 9000) || ' days'), "
                          "'note ' || n FROM s").arg(rows);
}

void resetItems(db::Connection& c, bool pgKind)
{
    exec(c, "DROP TABLE IF EXISTS ts_items");
    exec(c, "CREATE TABLE ts_items (id INTEGER, name VARCHAR(40), amount NUMERIC(10,2), day DATE, note VARCHAR(40))");
    exec(c, fillSql(pgKind, kModified));
}

// The rows of ts_items with every name changed, as a result with pending changes.
db::MemTablePtr editedItems(db::Connection& c, db::Query& q, int round)
{
    (void)q.exec("SELECT id, name, amount, day, note FROM ts_items");
    db::MemTablePtr t = q.table();
    for (int r = 1; r <= t->recordCount(); ++r)
        (void)t->setValue(r, 1, QStringLiteral("renamed %1 %2").arg(r).arg(round));
    return t;
}

// The same UPDATE statements as the save, literal values in place of the parameters, in one
// transaction.
QString updateScript(const db::MemTable& t, const db::Dialect& d, const QString& path)
{
    const auto plan = db::UpdateApplier::plan(t, d, QString()).value();
    QString text = QStringLiteral("BEGIN;\n");
    for (const db::UpdateApplier::Statement& s : plan.statements) {
        QString sql = s.sql;
        for (const QVariant& v : s.params) {
            QString literal;
            if (v.metaType().id() == QMetaType::QDate)
                literal = "'" + v.toDate().toString(Qt::ISODate) + "'";
            else if (v.metaType().id() == QMetaType::QString)
                literal = "'" + v.toString().replace("'", "''") + "'";
            else
                literal = v.toString();
            sql.replace(sql.indexOf('?'), 1, literal);
        }
        text += sql + ";\n";
    }
    text += "COMMIT;\n";
    QFile f(path);
    (void)f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
    return path;
}

void saveModified(benchmark::State& state, bool pgKind)
{
    auto c = pgKind ? pg() : lite();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetItems(*c, pgKind);
        db::Query q(c.get());
        db::MemTablePtr t = editedItems(*c, q, ++round);
        state.ResumeTiming();
        if (auto e = db::UpdateApplier::apply(*t, *c); !e.ok())
            state.SkipWithError(qPrintable(e.message()));
    }
}

void toolModified(benchmark::State& state, bool pgKind)
{
    auto c = pgKind ? pg() : lite();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetItems(*c, pgKind);
        db::Query q(c.get());
        db::MemTablePtr t = editedItems(*c, q, ++round);
        const QString script = updateScript(*t, c->dialect(), benchWorkDir().filePath("updates.sql"));
        if (!pgKind)
            c->close(); // sqlite3 writes the same file
        state.ResumeTiming();
        const bool ok = pgKind ? runTool("psql", benchPsqlArgs() << "-v" << "ON_ERROR_STOP=1" << "-f" << script)
                               : runTool("sqlite3", {benchWorkDir().filePath("save.db")}, script);
        if (!ok)
            state.SkipWithError("the tool failed");
        state.PauseTiming();
        if (!pgKind)
            (void)c->open();
        state.ResumeTiming();
    }
}

void BM_SaveModifiedPg(benchmark::State& state) { saveModified(state, true); }
void BM_PsqlUpdateFile(benchmark::State& state) { toolModified(state, true); }
void BM_SaveModifiedSqlite(benchmark::State& state) { saveModified(state, false); }
void BM_Sqlite3UpdateFile(benchmark::State& state) { toolModified(state, false); }

// 100,000 rows in our binary file and as CSV.
void writeImportFiles()
{
    db::FieldDefs f;
    f << db::FieldDef{"id", db::FieldType::Integer} << db::FieldDef{"name", db::FieldType::String, 40}
      << db::FieldDef{"amount", db::FieldType::FMTBcd, 2, 10, 2} << db::FieldDef{"day", db::FieldType::Date}
      << db::FieldDef{"note", db::FieldType::String, 40};
    db::MemTable t(f);
    QFile csv(benchWorkDir().filePath("import.csv"));
    (void)csv.open(QIODevice::WriteOnly);
    for (int n = 1; n <= kImported; ++n) {
        const QString amount = QString::number((n % 10000) / 100.0, 'f', 2);
        const QDate day = QDate(2000, 1, 1).addDays(n % 9000);
        t.beginRow();
        t.addInt(n);
        t.addText(QStringLiteral("name %1").arg(n));
        t.addText(amount);
        t.addDate(day);
        t.addText(QStringLiteral("note %1").arg(n));
        t.endRow();
        csv.write(QStringLiteral("%1,name %1,%2,%3,note %1\n").arg(n).arg(amount, day.toString(Qt::ISODate)).toUtf8());
    }
    (void)db::MemTableStorage::save(t, benchWorkDir().filePath("import.skvods"), db::MemTableStorage::Format::Binary);
}

void resetImport(db::Connection& c)
{
    exec(c, "DROP TABLE IF EXISTS ts_import");
    exec(c, "CREATE TABLE ts_import (id INTEGER, name VARCHAR(40), amount NUMERIC(10,2), day DATE, note VARCHAR(40))");
}

void BM_ImportAndSavePg(benchmark::State& state)
{
    auto c = pg();
    for (auto _ : state) {
        state.PauseTiming();
        resetImport(*c);
        db::Query q(c.get());
        (void)q.exec("SELECT id, name, amount, day, note FROM ts_import");
        state.ResumeTiming();
        // The shown (empty) result of the table takes the file's rows as inserted records.
        QElapsedTimer clock;
        clock.start();
        auto loaded = db::MemTableStorage::load(benchWorkDir().filePath("import.skvods"), db::MemTableStorage::Format::Binary);
        if (!loaded.ok()) {
            state.SkipWithError(qPrintable(loaded.message()));
            break;
        }
        const qint64 loadedAt = clock.elapsed();
        const db::MemTable& src = *loaded.value();
        db::MemTable& shown = *q.table();
        QVariantList values;
        for (int r = 1; r <= src.recordCount(); ++r) {
            const int row = src.storedRow(r);
            values.clear();
            for (int col = 0; col < src.fieldCount(); ++col)
                values << src.value(row, col);
            (void)shown.appendRecord(values);
        }
        const qint64 appended = clock.elapsed();
        if (auto e = db::UpdateApplier::apply(shown, *c); !e.ok())
            state.SkipWithError(qPrintable(e.message()));
        if (std::getenv("SKARVO_BENCH_PHASES"))
            std::fprintf(stderr, "load %lld ms, append %lld ms, save %lld ms\n", loadedAt, appended - loadedAt,
                         clock.elapsed() - appended);
    }
}

void BM_PsqlCopyCsv(benchmark::State& state)
{
    auto c = pg();
    for (auto _ : state) {
        state.PauseTiming();
        resetImport(*c);
        state.ResumeTiming();
        if (!runTool("psql", benchPsqlArgs() << "-c" << QStringLiteral("\\copy ts_import FROM '%1' CSV").arg(benchWorkDir().filePath("import.csv"))))
            state.SkipWithError("psql failed");
    }
}

} // namespace

BENCHMARK(BM_SaveModifiedPg)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PsqlUpdateFile)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_SaveModifiedSqlite)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Sqlite3UpdateFile)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ImportAndSavePg)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PsqlCopyCsv)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv)
{
    if (!benchServer("postgres").started) {
        std::fprintf(stderr, "The PostgreSQL test server is not running: scripts/test-servers start\n");
        return 1;
    }
    writeImportFiles();
    return runBenchmarksWithRatios(argc, argv,
                                   {{"BM_SaveModifiedPg", "BM_PsqlUpdateFile"},
                                    {"BM_SaveModifiedSqlite", "BM_Sqlite3UpdateFile"},
                                    {"BM_ImportAndSavePg", "BM_PsqlCopyCsv"}});
}
