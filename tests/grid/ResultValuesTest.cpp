// Values leave the result exactly as the database holds them: for one table of edge values per
// driver, the CSV export read by a CSV reader equals, field by field, what the database's own
// client writes of the same rows; Copy Rows read back by a tab-separated reader equals the grid's
// values; and the export imported into an empty result and saved gives the table again.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include "FbTestServer.h"
#include "MySqlTestServer.h"
#include "OdbcTestServer.h"
#include "PgTestServer.h"
#include "TestEnv.h"
#include "datamodule/GridCellValue.h"
#include "datamodule/GridCopy.h"
#include "datamodule/GridTexts.h"
#include "datamodule/ResultExport.h"
#include "datamodule/ResultImport.h"
#include "db/DelimitedTextReader.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"
#include "db/UpdateApplier.h"
#include "db/ValueText.h"

namespace {

// Starts `program` with `env` laid over the system environment, feeds `input` on stdin and returns
// what it wrote to stdout. If the program does not start within ten seconds the result is an empty
// byte array and no expectation is recorded, so the caller's later asserts report the failure.
QByteArray runTool(const QString& program, const QStringList& args,
                   const QMap<QString, QString>& env = {}, const QByteArray& input = {})
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // Keys in `env` replace system variables of the same name; this is how the PostgreSQL password
    // reaches psql without going on its command line.
    for (auto it = env.begin(); it != env.end(); ++it)
        e.insert(it.key(), it.value());
    p.setProcessEnvironment(e);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return {};
    p.write(input);
    // Closing stdin ends the input even when `input` is empty, so a tool that reads a script from
    // stdin (isql-fb here) finishes instead of waiting for more.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    // EXPECT rather than ASSERT, because gtest's fatal asserts need a function returning void;
    // stderr is printed with the failure to show why the tool failed.
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": "
                               << p.readAllStandardError().constData();
    return p.readAllStandardOutput();
}

// A table of text fields named `names`, one row per entry of `rows` (nullopt: NULL).
db::MemTablePtr textTable(const QStringList& names,
                          const QList<QList<std::optional<QByteArray>>>& rows)
{
    // Every column is typed WideMemo, so the values keep the exact text the client wrote and are
    // never reparsed as numbers or dates.
    db::FieldDefs f;
    for (const QString& n : names)
        f << db::FieldDef{n, db::FieldType::WideMemo};
    auto t = std::make_shared<db::MemTable>(f);
    for (const auto& row : rows) {
        t->beginRow();
        for (int c = 0; c < names.size(); ++c) {
            // A row shorter than `names` is padded with NULLs, and entries past the last name are
            // ignored, so every row has exactly names.size() cells.
            if (c < row.size() && row[c])
                t->addText(row[c]->constData(), row[c]->size());
            else
                t->addNull();
        }
        t->endRow();
    }
    return t;
}

// The mariadb client's batch output: Tab-separated, NULL as NULL, \t \n \\ \0 escaped.
db::MemTablePtr readMariaBatch(const QByteArray& out)
{
    QList<QByteArray> lines = out.split('\n');
    // Output that ends in a newline splits into one extra empty element, which would otherwise
    // become a row with a single empty field.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    QStringList names;
    QList<QList<std::optional<QByteArray>>> rows;
    for (int i = 0; i < lines.size(); ++i) {
        QList<std::optional<QByteArray>> row;
        for (const QByteArray& field : lines[i].split('\t')) {
            // Only data lines are checked for the bare word NULL; on the header line (i == 0) it
            // would be a column name.
            if (i > 0 && field == "NULL") {
                row << std::nullopt;
                continue;
            }
            QByteArray v;
            for (qsizetype k = 0; k < field.size(); ++k) {
                // A backslash that is the last byte of a field has nothing to escape and is kept
                // as it is.
                if (field[k] == '\\' && k + 1 < field.size()) {
                    const char e = field[++k];
                    // t, n and 0 become tab, newline and NUL; any other escaped byte stands for
                    // itself, so a doubled backslash gives one backslash. For example the batch
                    // text a\tb (backslash, t) reads back as a, tab, b.
                    v += e == 't' ? '\t' : e == 'n' ? '\n' : e == '0' ? '\0' : e;
                } else {
                    v += field[k];
                }
            }
            row << v;
        }
        // The first line is the header: its fields become the column names, and because NULL is
        // not recognized there, *n always holds a value.
        if (i == 0)
            for (const auto& n : row)
                names << QString::fromUtf8(*n);
        else
            rows << row;
    }
    return textTable(names, rows);
}

// isql's list output: a block of "NAME   value" lines per record, NULL as <null>.
db::MemTablePtr readIsqlList(const QByteArray& out)
{
    QStringList names;
    QList<QList<std::optional<QByteArray>>> rows;
    QList<std::optional<QByteArray>> row;
    // Set once the first record ends: only that record's lines contribute column names, since each
    // later record repeats the same names in the same order.
    bool namesDone = false;
    qsizetype valueColumn = -1; // where values start: names are padded to one width
    for (const QByteArray& line : out.split('\n')) {
        // A blank line closes the current record; consecutive blank lines are harmless because an
        // empty `row` is not stored.
        if (line.trimmed().isEmpty()) {
            if (!row.isEmpty()) {
                rows << row;
                row.clear();
                namesDone = true;
            }
            continue;
        }
        // The name ends at the first space; the value column is fixed from the first line only,
        // because isql pads every name to the same width. For the line "ID      1", gap is 2 and
        // valueColumn becomes 8.
        const qsizetype gap = line.indexOf(' ');
        const QByteArray name = line.left(gap);
        if (valueColumn < 0) {
            valueColumn = gap;
            while (valueColumn < line.size() && line[valueColumn] == ' ')
                ++valueColumn;
        }
        QByteArray value = line.mid(valueColumn);
        // Trailing padding and a carriage return are dropped, so a value's own trailing spaces are
        // lost as well, while leading ones such as in " lead" survive.
        while (value.endsWith(' ') || value.endsWith('\r'))
            value.chop(1);
        if (!namesDone)
            names << QString::fromUtf8(name);
        // isql writes NULL as <null>; every other text, including an empty one, is kept as a
        // value.
        row << (value == "<null>" ? std::nullopt : std::optional<QByteArray>(value));
    }
    // The last record is stored even when the output does not end in a blank line.
    if (!row.isEmpty())
        rows << row;
    return textTable(names, rows);
}

// True when both texts parse as doubles and are equal once each is rounded to `digits` significant
// digits and parsed again. With 15 digits, 3.141592653589793 and 3.14159265358979 both print as
// 3.14159265358979 and match.
bool sameDouble(const QString& ours, const QString& theirs, int digits)
{
    bool a = false, b = false;
    const double x = ours.toDouble(&a), y = theirs.toDouble(&b);
    return a && b &&
           QString::number(x, 'g', digits).toDouble() == QString::number(y, 'g', digits).toDouble();
}

// One database: the table, the client that writes it as text, and how the client's text is read
// where it differs in form only (bytes in hexadecimal of its own, fewer digits of a double).
struct Target {
    QString name;
    // Returns an empty string when the database can be used, otherwise the reason, which becomes
    // the skip message.
    std::function<QString()> unavailable;
    std::function<db::ConnectionPtr()> connect;
    QString ddl;       // %1: the table's name
    QStringList rows;  // values of the INSERTs
    QString qualified; // %1 -> the name the client uses
    // Runs `select` through the database's own client and parses its text into a table, so it can
    // be compared column by column with our export.
    std::function<db::MemTablePtr(const QString& select)> client;
    // Called only when both sides are non-NULL, with the column name, our exported text and the
    // client's text.
    std::function<bool(const QString& field, const QString& ours, const QString& theirs)> sameForm;
    bool except = true; // EXCEPT, else NOT EXISTS with IS NOT DISTINCT FROM
};

// Lowercases and strips a leading \x or 0x, so "\xDEADBEEF" and "0xDEADBEEF" both become
// "deadbeef".
QString hexOf(const QString& text)
{
    QString h = text.toLower();
    if (h.startsWith("\\x") || h.startsWith("0x"))
        h = h.mid(2);
    return h;
}

// The order of this list is the test parameter: targetName's names and the Range(0, 5)
// instantiation must match it entry for entry.
QList<Target> targets()
{
    QList<Target> list;
    {
        Target t;
        t.name = "PostgreSQL";
        t.unavailable = [] {
            return PgTestServer::unavailable();
        };
        t.connect = [] {
            return PgTestServer::connect();
        };
        t.ddl = "CREATE TABLE %1 (id int PRIMARY KEY, n numeric(30,10), n2 numeric, d float8, r "
                "float4, b bytea, "
                "bo bool, dt date, tm time, ts timestamp, tz timestamptz, iv interval, s text, i8 "
                "bigint)";
        // Each string goes inside VALUES(...); the rows reach the ends of each type: bigint's
        // minimum and maximum, NaN and infinities, BC and far-future dates, empty and
        // one-zero-byte bytea, text with tab, CR LF and quote, a leading space and a comma.
        t.rows = {
            "1, 12345678901234567890.1234567891, 0.1000, 3.141592653589793, 0.33333334, "
            "'\\xDEADBEEF', true, "
            "'2024-01-31', '13:05:00.12', '2024-01-31 13:05:00.123456', '2024-01-31 13:05:00+02', "
            "'1 day 02:03:04.5', E'a\\tb\\r\\nc\"d', 9223372036854775807",
            "2, -0.0000000001, 'NaN', 'NaN', 'Infinity', '', false, '0044-03-15 BC', '00:00:00', "
            "'2024-01-31 13:05:00', '2024-01-31 13:05:00.5+05:30', '-1 years -2 mons +3 days', '', "
            "-9223372036854775808",
            "3, 10.00, 35.57142857142857142857, 1e-300, '-Infinity', '\\x00', NULL, '9999-12-31', "
            "'23:59:59.999', "
            "'1900-01-01 00:00:00.001', 'infinity', '0', ' lead', 0",
            "4, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL",
            "5, 0, 1e-20, 1e20, 1e-5, NULL, true, NULL, NULL, NULL, NULL, NULL, 'x,y', NULL",
            "6, NULL, NULL, '-Infinity', 100, NULL, NULL, NULL, NULL, NULL, NULL, NULL, '\"', NULL",
        };
        // The psql client makes its own connection, so it names the table through the test schema;
        // the schema is asked for only when the server is available.
        t.qualified = PgTestServer::unavailable().isEmpty()
                          ? PgTestServer::schema() + QStringLiteral(".%1")
                          : QStringLiteral("%1");
        t.client = [](const QString& select) {
            const TestServer s = testServer("postgres");
            // \copy ... TO STDOUT CSV HEADER makes psql write CSV itself, read back by the same
            // reader as our export; -X skips the user's startup file so its settings cannot change
            // that text.
            const QByteArray out = runTool(
                "psql",
                {"-X", "-q", "-h", s.host, "-p", QString::number(s.port), "-U", s.user, "-d",
                 s.database, "-c", QString("\\copy (%1) TO STDOUT CSV HEADER").arg(select)},
                {{"PGPASSWORD", s.password}});
            return db::DelimitedTextReader::read(out, {}).value();
        };
        // psql's CSV is expected to match our export character for character.
        t.sameForm = [](const QString&, const QString& ours, const QString& theirs) {
            return ours == theirs;
        };
        list << t;
    }
    const auto mariaClient = [](const QString& select) {
        // The client writes bytes as they are (its --binary-as-hex writes NULL as 0x too); the
        // server's own HEX() shows them.
        QString sql = select;
        // Works only on a query starting with SELECT *; the column list must follow mariaDdl's
        // columns in order. Bytes come back as \x plus lowercase hex, the form our export gives
        // them, and a NULL b stays NULL.
        sql.replace(
            "SELECT *",
            "SELECT id, n, d, r, CASE WHEN b IS NULL THEN NULL ELSE concat('\\\\x', lower(hex(b))) "
            "END AS b, bo, dt, tm, ts, ts3, t6, s, i8, u8");
        const TestServer s = testServer("mariadb");
        const QByteArray out = runTool("mariadb", {"-h", s.host, "-P", QString::number(s.port),
                                                   "-u", s.user, "-p" + s.password, "--batch",
                                                   MySqlTestServer::database(), "-e", sql});
        return readMariaBatch(out);
    };
    const auto mariaForm = [](const QString& field, const QString& ours, const QString& theirs) {
        // A FLOAT column is compared after parsing both texts as float, because the server prints
        // six digits and our export more; both denote the same single-precision value.
        if (field == "r") // the server writes six digits of a FLOAT: the same float
            return ours.toFloat() == theirs.toFloat();
        return ours == theirs;
    };
    const QString mariaDdl = "CREATE TABLE %1 (id int PRIMARY KEY, n decimal(30,10), d double, r "
                             "float, b varbinary(10), "
                             "bo boolean, dt date, tm time, ts datetime, ts3 datetime(3), t6 "
                             "time(6), s text, i8 bigint, "
                             "u8 bigint unsigned)";
    // Rows cover signed and unsigned 64-bit limits, TIME's negative range, fractional seconds of
    // several precisions, a backslash, tab, CR LF and quote in text, empty and zero-byte
    // varbinary, and a boolean stored as 2.
    const QStringList mariaRows{
        "1, 12345678901234567890.1234567891, 3.141592653589793, 0.333333, 0xDEADBEEF, true, "
        "'2024-01-31', "
        "'13:05:00', '2024-01-31 13:05:00', '2024-01-31 13:05:00.120', '-838:59:59.000001', "
        "'a\\tb\\r\\nc\"d\\\\e', 9223372036854775807, 18446744073709551615",
        "2, -0.0000000001, 1e-300, 1e20, '', false, '1000-01-01', '00:00:00', '1000-01-01 "
        "00:00:00', "
        "'9999-12-31 23:59:59.999', '12:00:00.5', '', -9223372036854775808, 0",
        "3, 10.00, 1e15, 1e-5, 0x00, 2, '9999-12-31', '-01:00:00', NULL, NULL, NULL, ' lead', 0, "
        "NULL",
        "4, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL",
        "5, 0, 123456789012345678, 100, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'x,y', NULL, "
        "NULL",
        "6, NULL, 0.1, 1e-40, NULL, NULL, NULL, NULL, NULL, NULL, NULL, '\"', NULL, NULL",
    };
    {
        Target t;
        t.name = "MariaDB";
        t.unavailable = [] {
            return MySqlTestServer::unavailable();
        };
        t.connect = [] {
            return MySqlTestServer::connect();
        };
        t.ddl = mariaDdl;
        t.rows = mariaRows;
        t.qualified = "%1";
        t.client = mariaClient;
        t.sameForm = mariaForm;
        list << t;
    }
    {
        // Copies the MariaDB entry just appended, so the ODBC route keeps its table, rows, client
        // and comparison; only the name and the way to connect change.
        Target t = list.back();
        t.name = "ODBC (MariaDB data source)";
        t.unavailable = [] {
            return OdbcTestServer::unavailable(OdbcTestServer::Route::MariaDB);
        };
        t.connect = [] {
            return OdbcTestServer::connect(OdbcTestServer::Route::MariaDB);
        };
        list << t;
    }
    {
        // Static, so the directory and the database file in it outlive this call, since `path` is
        // captured by the connect and client lambdas used later.
        static QTemporaryDir dir;
        const QString path = dir.filePath("values.db");
        Target t;
        t.name = "SQLite";
        t.unavailable = [] {
            return QString();
        };
        // Opening with Append creates the file when it is missing without truncating one that
        // exists, so a later connect reaches the same database.
        t.connect = [path] {
            QFile file(path);
            (void)file.open(QIODevice::WriteOnly |
                            QIODevice::Append); // an empty file is a database
            return db::DriverRegistry::create("SQLite", {{"Database", path}}).value();
        };
        t.ddl = "CREATE TABLE %1 (id INTEGER PRIMARY KEY, r REAL, n NUMERIC(10,2), d "
                "DECIMAL(30,10), b BLOB, "
                "bo BOOLEAN, dt DATE, ts DATETIME, s TEXT, i8 INTEGER)";
        t.rows = {
            "1, 3.141592653589793, 10.00, '12345678901234567890.1234567891', x'DEADBEEF', 1, "
            "'2024-01-31', "
            "'2024-01-31 13:05:00.120', 'a' || char(9) || 'b' || char(13, 10) || 'c\"d', "
            "9223372036854775807",
            "2, 1e-300, 0.1, '0.1000', x'', 0, '2024-01-31T00:00', '2024-01-31 13:05:00', '', "
            "-9223372036854775808",
            "3, 100.0, 1e20, 5, x'00', 2, 'not a date', NULL, ' lead', 0",
            "4, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL",
            "5, 9e999, 0.1234567890123456789, NULL, NULL, NULL, NULL, NULL, 'x,y', NULL",
            "6, -9e999, NULL, 0.1, NULL, NULL, NULL, NULL, '\"', NULL",
        };
        t.qualified = "%1";
        // The sqlite3 shell reads the database file directly, so it sees what the test's own
        // connection wrote there.
        t.client = [path](const QString& select) {
            // The shell writes bytes as they are; SQLite's own hex() shows them.
            QString sql = select;
            // As with MariaDB, the query must start with SELECT * and the list must match this
            // DDL's columns; BLOBs come back as \x plus lowercase hex.
            sql.replace(
                "SELECT *",
                "SELECT id, r, n, d, CASE WHEN b IS NULL THEN NULL ELSE '\\x' || lower(hex(b)) "
                "END AS b, bo, dt, ts, s, i8");
            return db::DelimitedTextReader::read(runTool("sqlite3", {"-csv", "-header", path, sql}),
                                                 {})
                .value();
        };
        t.sameForm = [](const QString&, const QString& ours, const QString& theirs) {
            // The shell writes 15 significant digits of a REAL value; ours are all of them.
            return ours == theirs || sameDouble(ours, theirs, 15);
        };
        list << t;
    }
    {
        Target t;
        t.name = "Firebird";
        t.unavailable = [] {
            return FbTestServer::serverUnavailable();
        };
        t.connect = [] {
            // Connects to a Firebird server through the FB driver, not to a local file.
            return db::DriverRegistry::create("FB", FbTestServer::serverParams()).value();
        };
        t.ddl = "CREATE TABLE %1 (ID int NOT NULL PRIMARY KEY, N numeric(18,4), N2 decimal(9,2), D "
                "double "
                "precision, F float, B varchar(10) character set octets, BO boolean, DT date, TM "
                "time, TS "
                "timestamp, S varchar(50), I8 bigint)";
        t.rows = {
            "1, 12345678901234.5678, 10.00, 3.141592653589793, 0.33333334, x'DEADBEEF', true, "
            "'2024-01-31', "
            "'13:05:00.1200', '2024-01-31 13:05:00.1234', 'a' || ascii_char(9) || 'b', "
            "9223372036854775807",
            "2, -0.0001, 0, 1e-300, 1e20, x'', false, '0001-01-01', '00:00:00', '2024-01-31 "
            "13:05:00', '', "
            "-9223372036854775808",
            "3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL",
            "4, 0, 0.01, 1e15, 1e-5, x'00', NULL, '9999-12-31', '23:59:59.9999', NULL, ' lead', 0",
            "5, NULL, NULL, 100, 0.1, NULL, NULL, NULL, NULL, NULL, 'x,y', NULL",
        };
        t.qualified = "%1";
        // The select goes in on stdin after SET LIST ON, which makes isql print the
        // one-line-per-field blocks that readIsqlList parses.
        t.client = [](const QString& select) {
            const TestServer s = testServer("firebird");
            const QByteArray out =
                runTool("isql-fb",
                        {"-q", "-user", s.user, "-password", s.password,
                         QString("%1/%2:%3").arg(s.host).arg(s.port).arg(s.database)},
                        {}, QString("SET LIST ON;\n%1;\n").arg(select).toUtf8());
            return readIsqlList(out);
        };
        t.sameForm = [](const QString& field, const QString& ours, const QString& theirs) {
            // Booleans are written as <true> and <false>, compared with our TRUE and FALSE.
            if (theirs == "<true>" || theirs == "<false>") // isql marks booleans as it marks NULL
                return ours == (theirs == "<true>" ? "TRUE" : "FALSE");
            // Octet strings are compared as hex digits, whatever prefix and letter case each side
            // uses.
            if (field == "B")
                return hexOf(ours) == hexOf(theirs);
            // isql writes 16 significant digits of a double, 8 of a float.
            if (field == "F")
                return ours == theirs || sameDouble(ours, theirs, 7);
            return ours == theirs || sameDouble(ours, theirs, 15);
        };
        // Firebird's comparison after the round trip uses NOT EXISTS with IS NOT DISTINCT FROM on
        // every column, so NULLs in the same places count as equal.
        t.except = false;
        list << t;
    }
    return list;
}

// Every field in table order, each with its own index, as the column list for export and copy.
QList<GridCopy::Column> allColumns(const db::MemTable& t)
{
    QList<GridCopy::Column> c;
    for (int i = 0; i < t.fieldCount(); ++i)
        c.append({t.field(i).name, i});
    return c;
}

// Runs `sql` on the connection and returns the query's table, or the error of exec when it fails.
db::Result<db::MemTablePtr> select(db::Connection& c, const QString& sql)
{
    db::Query q(&c);
    if (auto run = q.exec(sql); !run.ok())
        return run.error();
    return q.table();
}

class ResultValues : public ::testing::TestWithParam<int> {};

TEST_P(ResultValues, LeaveTheGridAsTheDatabaseHoldsThem)
{
    // targets() is built again for each parameter; GetParam() selects one entry by its position.
    const Target target = targets()[GetParam()];
    const QString why = target.unavailable();
    if (!why.isEmpty())
        GTEST_SKIP() << target.name.toStdString() << ": " << why.toStdString();
    SCOPED_TRACE(target.name.toStdString());
    const db::ConnectionPtr c = target.connect();
    ASSERT_OK(c->open());
    // Both tables are dropped first, ignoring the error when they do not exist, then created from
    // the same DDL, so vt_copy starts empty with vt's columns.
    for (const QString& table : {QStringLiteral("vt"), QStringLiteral("vt_copy")}) {
        db::Query drop(c.get());
        (void)drop.exec("DROP TABLE " + table);
        ASSERT_OK(drop.exec(target.ddl.arg(table)));
    }
    for (const QString& row : target.rows) {
        db::Query insert(c.get());
        ASSERT_OK(insert.exec(QString("INSERT INTO vt VALUES (%1)").arg(row)));
    }
    // Ordered by id, as the client's query is, so row i of the export and row i of the client's
    // output are the same record.
    const db::Result<db::MemTablePtr> fetched = select(*c, "SELECT * FROM vt ORDER BY id");
    ASSERT_OK(fetched);
    const db::MemTablePtr& shown = fetched.value();
    ASSERT_EQ(shown->recordCount(), target.rows.size());

    // The CSV export against the client's own text of the same rows.
    QTemporaryDir dir;
    const QString csv = dir.filePath("values.csv");
    ResultExport::Progress progress;
    // Our CSV export of every column of the fetched result, then read back with the reader's
    // default options.
    ASSERT_OK(ResultExport::ExportToFile(*shown, allColumns(*shown), {}, false, csv, progress));
    const db::Result<db::MemTablePtr> exported = db::DelimitedTextReader::load(csv, {});
    ASSERT_OK(exported);
    const db::MemTablePtr theirs =
        target.client(QString("SELECT * FROM %1 ORDER BY id").arg(target.qualified.arg("vt")));
    ASSERT_TRUE(theirs);
    const db::MemTable& ours = *exported.value();
    ASSERT_EQ(ours.fieldCount(), theirs->fieldCount());
    ASSERT_EQ(ours.rowCount(), theirs->rowCount());
    // Column names must match ignoring case, since Firebird's DDL names are uppercase; values are
    // compared only where both sides are non-NULL, after NULL-ness itself is checked.
    for (int col = 0; col < ours.fieldCount(); ++col) {
        const QString field = ours.field(col).name;
        EXPECT_EQ(field.toLower(), theirs->field(col).name.toLower());
        for (int row = 0; row < ours.rowCount(); ++row) {
            const bool nullOurs = ours.isNull(row, col), nullTheirs = theirs->isNull(row, col);
            const QString a = ours.textValue(row, col), b = theirs->textValue(row, col);
            EXPECT_EQ(nullOurs, nullTheirs) << field.toStdString() << " row " << row + 1 << ": "
                                            << a.toStdString() << " | " << b.toStdString();
            if (!nullOurs && !nullTheirs)
                EXPECT_TRUE(target.sameForm(field, a, b))
                    << field.toStdString() << " row " << row + 1 << ": ours " << a.toStdString()
                    << ", client " << b.toStdString();
        }
    }

    // Copy Rows of every row, read back by a tab-separated reader: the grid's values.
    GridCopy::DelimitedTextOptions all;
    // Every row index is selected, so Copy Rows covers the whole result in record order.
    all.selectedOnly = true;
    for (int r = 0; r < shown->recordCount(); ++r)
        all.selectedRows << r;
    const db::Result<QString> copied =
        GridCopy::BuildDelimitedText(*shown, allColumns(*shown), all);
    ASSERT_OK(copied);
    // The copied text is tab-separated, so the reader is told so explicitly.
    db::DelimitedTextReader::Options tab;
    tab.separator = "\t";
    const db::Result<db::MemTablePtr> pasted =
        db::DelimitedTextReader::read(copied.value().toUtf8(), tab);
    ASSERT_OK(pasted);
    ASSERT_EQ(pasted.value()->rowCount(), shown->recordCount());
    for (int row = 0; row < shown->recordCount(); ++row) {
        for (int col = 0; col < shown->fieldCount(); ++col) {
            // The expected text is the stored value's own text; the record is addressed here as
            // row + 1, while textValue and ReadCellVal take row.
            const QString value = db::ValueText::text(*shown, shown->storedRow(row + 1), col);
            EXPECT_EQ(pasted.value()->textValue(row, col), value)
                << shown->field(col).name.toStdString();
            // For cells that are neither binary nor NULL the grid's text must equal the value's
            // display text, clipped to kGridTextLimit.
            const TCellVal cell = ReadCellVal(*shown, row, col);
            if (!cell.IsBinary && !cell.IsNull)
                EXPECT_EQ(cell.Value, CellDisplayText(value, kGridTextLimit))
                    << "the grid shows the same text";
        }
    }

    // Export, import into the empty table's result, save: the table again.
    const db::Result<db::MemTablePtr> empty = select(*c, "SELECT * FROM vt_copy");
    ASSERT_OK(empty);
    const db::Result<ResultExport::ImportFile> file = ResultExport::LoadImportFile(csv, ",");
    ASSERT_OK(file);
    ResultImport import(empty.value(), file.value().table, ResultImport::Source::Text);
    QStringList asked;
    // Every question the import asks is recorded and answered yes; none may be asked, so every
    // value of the file must fit its column unprompted.
    EXPECT_EQ(import.run(1000,
                         [&](const QString& m) {
                             asked << m;
                             return true;
                         }),
              ResultImport::State::Done);
    EXPECT_EQ(asked, QStringList());
    ASSERT_EQ(import.added(), target.rows.size());
    // Writes the rows added to the result into vt_copy on the same connection.
    ASSERT_OK(db::UpdateApplier::apply(*empty.value(), *c));
    QStringList same;
    // One IS NOT DISTINCT FROM condition per column, joined by AND, for databases whose entry has
    // except false.
    for (int col = 0; col < shown->fieldCount(); ++col)
        same << QString("b.%1 IS NOT DISTINCT FROM a.%1").arg(shown->field(col).name);
    // Checked in both directions, so neither table holds a row the other lacks; since id is the
    // primary key, no duplicates can hide a difference.
    for (const auto& [from, to] : {std::pair{"vt", "vt_copy"}, std::pair{"vt_copy", "vt"}}) {
        const QString sql =
            target.except
                ? QString("SELECT count(*) FROM (SELECT * FROM %1 EXCEPT SELECT * FROM %2) x")
                      .arg(from, to)
                : QString(
                      "SELECT count(*) FROM %1 a WHERE NOT EXISTS (SELECT 1 FROM %2 b WHERE %3)")
                      .arg(from, to, same.join(" AND "));
        const db::Result<db::MemTablePtr> missing = select(*c, sql);
        ASSERT_OK(missing);
        EXPECT_EQ(missing.value()->intValue(0, 0), 0)
            << "rows of " << from << " missing from " << to;
        // For EXCEPT databases each differing row is listed, NULL shown as the word NULL, to show
        // which values changed.
        if (missing.value()->intValue(0, 0) != 0 && target.except) {
            const db::MemTablePtr rows =
                select(*c, QString("SELECT * FROM %1 EXCEPT SELECT * FROM %2").arg(from, to))
                    .value();
            for (int r = 0; r < rows->rowCount(); ++r) {
                QStringList values;
                for (int col = 0; col < rows->fieldCount(); ++col)
                    values << (rows->isNull(r, col) ? "NULL" : db::ValueText::text(*rows, r, col));
                ADD_FAILURE() << from << ": " << values.join(" | ").toStdString();
            }
        }
    }
}

// Files the databases' clients write import into a result by their header names: psql's \copy
// ... CSV HEADER, the mariadb client's batch output, the sqlite3 shell's -csv -header output.
TEST(ResultValues, FilesOfTheClientsImportIntoAResult)
{
    // One DDL and one set of rows for all three clients: a comma and quotes in text, a row of
    // NULLs after the id, non-ASCII text and a negative decimal.
    const QString ddl =
        "CREATE TABLE %1 (id int PRIMARY KEY, amount decimal(10,2), name varchar(40), day date, "
        "ratio double precision, qty int)";
    const QStringList rows{"1, 10.50, 'a, \"quoted\"', '2024-01-31', 0.1, 7",
                           "2, NULL, 'x', NULL, NULL, NULL",
                           "3, -0.01, 'ünï', '1999-12-31', 1e20, -2"};
    QTemporaryDir dir;
    const struct {
        const char* name;
        QString path;
        std::function<QString()> unavailable;
        std::function<db::ConnectionPtr()> connect;
        std::function<void(const QString& path)> write;
    } clients[] = {
        {"psql", dir.filePath("psql.csv"), [] { return PgTestServer::unavailable(); },
         [] { return PgTestServer::connect(); },
         [](const QString& path) {
             const TestServer s = testServer("postgres");
             runTool("psql",
                     {"-X", "-q", "-h", s.host, "-p", QString::number(s.port), "-U", s.user, "-d",
                      s.database, "-c",
                      QString("\\copy (SELECT * FROM %1.clients ORDER BY id) TO '%2' CSV HEADER")
                          .arg(PgTestServer::schema(), path)},
                     {{"PGPASSWORD", s.password}});
         }},
        {"mariadb", dir.filePath("mariadb.tsv"), [] { return MySqlTestServer::unavailable(); },
         [] { return MySqlTestServer::connect(); },
         [](const QString& path) {
             const TestServer s = testServer("mariadb");
             QFile out(path);
             // ASSERT is allowed here because the lambda returns void; the client's stdout becomes
             // the file.
             ASSERT_TRUE(out.open(QIODevice::WriteOnly));
             out.write(
                 runTool("mariadb", {"-h", s.host, "-P", QString::number(s.port), "-u", s.user,
                                     "-p" + s.password, "--batch", MySqlTestServer::database(),
                                     "-e", "SELECT * FROM clients ORDER BY id"}));
         }},
        {"sqlite3", dir.filePath("sqlite.csv"), [] { return QString(); },
         [&dir] {
             QFile file(dir.filePath("clients.db"));
             (void)file.open(QIODevice::WriteOnly | QIODevice::Append);
             return db::DriverRegistry::create("SQLite", {{"Database", dir.filePath("clients.db")}})
                 .value();
         },
         [&dir](const QString& path) {
             QFile out(path);
             ASSERT_TRUE(out.open(QIODevice::WriteOnly));
             out.write(runTool("sqlite3", {"-csv", "-header", dir.filePath("clients.db"),
                                           "SELECT * FROM clients ORDER BY id"}));
         }},
    };
    for (const auto& client : clients) {
        // A client whose database is unavailable is passed over silently; the others still run.
        if (!client.unavailable().isEmpty())
            continue;
        SCOPED_TRACE(client.name);
        const db::ConnectionPtr c = client.connect();
        ASSERT_OK(c->open());
        for (const QString& table : {QStringLiteral("clients"), QStringLiteral("clients_copy")}) {
            db::Query drop(c.get());
            (void)drop.exec("DROP TABLE " + table);
            ASSERT_OK(drop.exec(ddl.arg(table)));
        }
        for (const QString& row : rows) {
            db::Query insert(c.get());
            ASSERT_OK(insert.exec(QString("INSERT INTO clients VALUES (%1)").arg(row)));
        }
        // The file is written only after all inserts, so the client sees every row.
        client.write(client.path);
        const db::Result<db::MemTablePtr> empty = select(*c, "SELECT * FROM clients_copy");
        ASSERT_OK(empty);
        const db::Result<ResultExport::ImportFile> file =
            ResultExport::LoadImportFile(client.path, "\\t");
        ASSERT_OK(file);
        ResultImport import(empty.value(), file.value().table, ResultImport::Source::Text);
        // No callback is given; the run is still expected to finish and add one row per inserted
        // row.
        EXPECT_EQ(import.run(100, {}), ResultImport::State::Done);
        ASSERT_EQ(import.added(), rows.size());
        ASSERT_OK(db::UpdateApplier::apply(*empty.value(), *c));
        // EXCEPT in both directions: each table must hold exactly the other's rows.
        for (const auto& [from, to] :
             {std::pair{"clients", "clients_copy"}, std::pair{"clients_copy", "clients"}}) {
            const db::Result<db::MemTablePtr> missing = select(
                *c, QString("SELECT count(*) FROM (SELECT * FROM %1 EXCEPT SELECT * FROM %2) x")
                        .arg(from, to));
            ASSERT_OK(missing);
            EXPECT_EQ(missing.value()->intValue(0, 0), 0)
                << "rows of " << from << " missing from " << to;
        }
    }
}

// Gives each parameter a readable test name; the order must be that of targets().
std::string targetName(const ::testing::TestParamInfo<int>& info)
{
    static const char* names[] = {"PostgreSQL", "MariaDB", "OdbcMariaDB", "SQLite", "Firebird"};
    return names[info.param];
}

// Parameters 0 to 4, one per entry of targets().
INSTANTIATE_TEST_SUITE_P(EveryDriver, ResultValues, ::testing::Range(0, 5), targetName);

} // namespace
