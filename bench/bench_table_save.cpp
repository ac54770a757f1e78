// Saving edited results, timed as the user waits on both sides, the sides alternating round by
// round:
//  - 10,000 modified rows into PostgreSQL and SQLite: our side connects, fetches the table, edits
//    every row's name and saves; the reference is the client (psql -f / sqlite3, process start
//    and connect included) running the same UPDATE statements from a file in one transaction;
//  - 100,000 rows from our binary file: our side connects, opens the empty table, appends the
//    file's rows as inserted records and saves; the reference is psql's \copy of the same rows
//    from CSV.
// Needs the PostgreSQL test server (scripts/test-servers start).
// Run: build/bench/bench_table_save [--rounds=N] (default 5)
#include <QDate>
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

// One save of the edited rows as the user waits for it: connect, fetch, edit, save (ms).
double saveModified(bool pgKind, int round)
{
    if (!pgKind)
        QFile::remove(benchWorkDir().filePath("save.db"));
    resetItems(pgKind ? *pg() : *lite(), pgKind);
    return RoundTimes::timeMs([&] {
        auto c = pgKind ? pg() : lite();
        if (!c->isOpen())
            benchFail("Could not connect");
        db::Query q(c.get());
        db::MemTablePtr t = editedItems(*c, q, round);
        if (!t || t->recordCount() != kModified)
            benchFail("The fetch gave no %d rows", kModified);
        if (auto e = db::UpdateApplier::apply(*t, *c); !e.ok())
            benchFail("The save failed: %s", qPrintable(e.message()));
    });
}

// The same UPDATE statements run from a file by the database's client (ms).
double toolModified(bool pgKind, int round)
{
    QString script;
    {
        if (!pgKind)
            QFile::remove(benchWorkDir().filePath("save.db"));
        auto c = pgKind ? pg() : lite();
        resetItems(*c, pgKind);
        db::Query q(c.get());
        db::MemTablePtr t = editedItems(*c, q, round);
        script = updateScript(*t, c->dialect(), benchWorkDir().filePath("updates.sql"));
    }
    return RoundTimes::timeMs([&] {
        const bool ok = pgKind ? runTool("psql", benchPsqlArgs() << "-v" << "ON_ERROR_STOP=1" << "-f" << script)
                               : runTool("sqlite3", {benchWorkDir().filePath("save.db")}, script);
        if (!ok)
            benchFail("%s failed", pgKind ? "psql" : "sqlite3");
    });
}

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

// The file's rows appended to the shown empty table and saved, as the user waits for it:
// connect, open the table, load the file, append, save (ms).
double importAndSave()
{
    resetImport(*pg());
    return RoundTimes::timeMs([&] {
        auto c = pg();
        db::Query q(c.get());
        if (!q.exec("SELECT id, name, amount, day, note FROM ts_import").ok())
            benchFail("Could not open the table");
        auto loaded = db::MemTableStorage::load(benchWorkDir().filePath("import.skvods"), db::MemTableStorage::Format::Binary);
        if (!loaded.ok())
            benchFail("Could not load the file: %s", qPrintable(loaded.message()));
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
        if (auto e = db::UpdateApplier::apply(shown, *c); !e.ok())
            benchFail("The save failed: %s", qPrintable(e.message()));
    });
}

double psqlCopyCsv()
{
    resetImport(*pg());
    return RoundTimes::timeMs([&] {
        if (!runTool("psql", benchPsqlArgs() << "-v" << "ON_ERROR_STOP=1" << "-c"
                                             << QStringLiteral("\\copy ts_import FROM '%1' CSV").arg(benchWorkDir().filePath("import.csv"))))
            benchFail("psql \\copy failed");
    });
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = benchRounds(argc, argv, 5);
    if (!benchServer("postgres").started)
        benchFail("The PostgreSQL test server is not running: scripts/test-servers start");
    writeImportFiles();
    std::printf("%d rounds, sides alternating\n\n", rounds);
    std::fflush(stdout);
    RoundTimes times;
    int round = 0;
    times.alternate(rounds, {
        {"save PG", [&] { return saveModified(true, ++round); }},
        {"psql -f", [&] { return toolModified(true, ++round); }},
        {"save SQLite", [&] { return saveModified(false, ++round); }},
        {"sqlite3", [&] { return toolModified(false, ++round); }},
        {"import and save PG", [&] { return importAndSave(); }},
        {"psql \\copy", [&] { return psqlCopyCsv(); }},
    });
    times.print({"save PG", "psql -f",
                 "connect to PostgreSQL, fetch the 10,000-row table, change every row's name, save (10,000 UPDATEs "
                 "in one transaction)",
                 "psql (process start, connect) runs the same UPDATE statements from a file in one transaction"});
    times.print({"save SQLite", "sqlite3",
                 "open the SQLite file, fetch the 10,000-row table, change every row's name, save",
                 "sqlite3 (process start, open) runs the same UPDATE statements from a file in one transaction"});
    times.print({"import and save PG", "psql \\copy",
                 "connect to PostgreSQL, open the empty table, append the 100,000 rows of our binary file as "
                 "inserted records, save",
                 "psql (process start, connect) runs \\copy of the same rows from a CSV file into the table"});
    return 0;
}
