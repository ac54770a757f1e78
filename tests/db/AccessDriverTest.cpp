// Microsoft Access files through unixODBC and the MDBTools driver: real files of the test data
// (written by Access), compared with mdb-export of the same tables; files that are not
// Access databases, or protected ones, are made here.
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <array>

#include "TestEnv.h"
#include "db/BatchMove.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"
#include "db/UpdateApplier.h"
#include "db/drivers/odbc/AccessFileHeader.h"

namespace {

std::string str(const QString& s)
{
    // Converts to std::string for gtest's failure messages.
    return s.toStdString();
}

QString fixture(const QString& name)
{
    // Resolves the name inside the access folder of the test data; an empty name gives the folder
    // itself.
    return corpusPath("access/" + name);
}

// Fails rather than skips when the folder is missing, so absent test data cannot pass unnoticed.
// FAIL returns from the enclosing function, so the macro only fits void test bodies. The
// do/while(0) makes it one statement.
#define REQUIRE_ACCESS_FILES()                                                                    \
    do {                                                                                           \
        if (!QFileInfo(fixture("")).isDir())                                                      \
            FAIL() << "the Access files of the test data are missing: "                            \
                   << fixture("").toStdString();                                                   \
    } while (0)

// Creates an MSAcc connection with Database set to the file, then copies each extra parameter over
// it, so a Database in `more` would replace the file. It does not open the connection, and
// .value() assumes creation succeeds.
db::ConnectionPtr access(const QString& file, const db::ConnectionParams& more = {})
{
    db::ConnectionParams p{{"Database", file}};
    for (const auto& [k, v] : more.items())
        p.setValue(k, v);
    return db::DriverRegistry::create("MSAcc", p).value();
}

// A copy of `source` in `dir` whose header carries `password` and database key `key`, written
// the way Access writes them (the header block RC4-masked with key 0x6B39DAC7; in Jet 4 and
// later the password is UTF-16, masked once more with the whole part of the creation date).
QString protectedCopy(const QString& source, const QString& path, const QString& password, quint32 key)
{
    QByteArray file = readFile(source);
    // The code takes a zero byte at 0x14 as Jet 3. That choice sets the masked length (126 or 128
    // bytes) and the password encoding.
    const bool jet3 = file[0x14] == 0;
    const int length = jet3 ? 126 : 128;
    // RC4: the key schedule runs over the four key bytes, then the keystream is XORed into
    // `length` bytes starting at 0x18. XOR with the same keystream undoes itself, so the first
    // call unmasks the header for editing and the second masks it again.
    auto rc4 = [&] {
        std::array<quint8, 4> k;
        // The key bytes are laid out little-endian, low byte first.
        qToLittleEndian(quint32(0x6B39DAC7), k.data());
        std::array<quint8, 256> s;
        for (int i = 0; i < 256; ++i)
            s[size_t(i)] = quint8(i);
        // Key schedule: j accumulates state and key bytes modulo 256, with the key byte cycling
        // every four steps.
        for (int i = 0, j = 0; i < 256; ++i) {
            j = (j + s[size_t(i)] + k[size_t(i % 4)]) & 0xFF;
            std::swap(s[size_t(i)], s[size_t(j)]);
        }
        // Keystream: each byte advances i and j, swaps, and XORs one file byte with the state byte
        // at (s[i]+s[j]) mod 256.
        for (int n = 0, i = 0, j = 0; n < length; ++n) {
            i = (i + 1) & 0xFF;
            j = (j + s[size_t(i)]) & 0xFF;
            std::swap(s[size_t(i)], s[size_t(j)]);
            file[0x18 + n] = char(quint8(file[0x18 + n]) ^ s[size_t((s[size_t(i)] + s[size_t(j)]) & 0xFF)]);
        }
    };
    rc4();
    // The database key is written into the unmasked header at 0x3E, little-endian, before masking
    // again.
    qToLittleEndian(key, file.data() + 0x3E);
    // Jet 3 takes the password as Latin-1, one byte per character. Later formats take its raw
    // UTF-16 code units, two bytes per character, so "s3cret" becomes 12 bytes.
    QByteArray pw = jet3 ? password.toLatin1()
                         : QByteArray(reinterpret_cast<const char*>(password.utf16()), password.size() * 2);
    if (!jet3) {
        // The double at 0x72 is truncated to a 32-bit integer. Byte i of the password is XORed
        // with byte i%4 of that integer, low byte first: i=5 uses bits 8 to 15.
        const qint32 created = qint32(qFromLittleEndian<double>(file.constData() + 0x72));
        for (qsizetype i = 0; i < pw.size(); ++i)
            pw[i] = char(pw[i] ^ char(created >> (8 * (i % 4))));
    }
    // Overwrites exactly pw.size() bytes at 0x42, so the file keeps its length.
    file.replace(0x42, pw.size(), pw);
    rc4();
    // Returns the written path so callers can use it directly in a case.
    return writeFile(path, file);
}

// mdb-export's rows of a table: tab-separated, no quotes, date-times as "yyyy-MM-dd HH:mm:ss".
QList<QStringList> mdbExport(const QString& file, const QString& table)
{
    QProcess p;
    // NULL values are printed as the word NULL, which asExported produces for null cells.
    p.start("mdb-export", {"-H", "-Q", "-d", "\t", "-T", "%Y-%m-%d %H:%M:%S", "-0", "NULL", file, table});
    // Waits up to 20 s. A time-out or non-zero exit is recorded as a failure, but whatever was
    // read is still returned.
    EXPECT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QList<QStringList> rows;
    // One row per non-empty line, with fields split on tabs.
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        rows << line.split('\t');
    return rows;
}

// A value as mdb-export writes it.
QString asExported(const db::MemTable& m, int row, int column)
{
    // Null cells become "NULL", matching what mdb-export prints for them.
    if (m.isNull(row, column))
        return "NULL";
    const QVariant v = m.value(row, column);
    switch (m.field(column).type) {
    case db::FieldType::Boolean:
        // Booleans are compared as "1" or "0".
        return v.toBool() ? "1" : "0";
    case db::FieldType::DateTime:
    case db::FieldType::TimeStamp:
        // Both date-time kinds use the same pattern mdb-export is given.
        return v.toDateTime().toString("yyyy-MM-dd HH:mm:ss");
    case db::FieldType::Currency:
        // Currency gets four decimals: 12.5 becomes "12.5000".
        return QString::number(v.toDouble(), 'f', 4);
    default:
        return v.toString();
    }
}

TEST(AccessDriver, MissingForeignAndProtectedFilesAreRefusedWithTheReason)
{
    QTemporaryDir dir;
    struct Case {
        const char* what;
        QString file;
        db::ConnectionParams more;
        const char* expected;
    };
    // Each case names what is wrong and a fragment the error must contain. These first cases need
    // no test data: a 24-byte file that begins like a Jet file is reported as cut short, while
    // text, an empty file and a SQLite file of 4,800 bytes are each reported as not an Access
    // database.
    std::vector<Case> cases = {
        {"no file named", "", {}, "The connection names no Access database: set its Database parameter"},
        {"missing", dir.filePath("gone.mdb"), {}, "does not exist"},
        {"a folder", dir.path(), {}, "is a folder, not an Access database file"},
        {"plain text", writeFile(dir.filePath("notes.mdb"), "plain text, not a database"), {},
         "is not a Microsoft Access database"},
        {"empty", writeFile(dir.filePath("empty.accdb"), ""), {}, "is not a Microsoft Access database"},
        {"a SQLite file", writeFile(dir.filePath("lite.accdb"), QByteArray("SQLite format 3\0", 16).repeated(300)),
         {}, "is not a Microsoft Access database"},
        {"cut short", writeFile(dir.filePath("short.mdb"), QByteArray("\0\1\0\0Standard Jet DB\0\1\0\0\0", 24)),
         {}, "is cut short"},
    };
    // The remaining cases are copies of the test data files, so they come only after the check
    // that the data is present.
    REQUIRE_ACCESS_FILES();
    const QString mdb = fixture("sample-2003.mdb"), accdb = fixture("sample-2010.accdb");
    const QString locked = protectedCopy(mdb, dir.filePath("locked.mdb"), "s3cret", 0);
    cases.push_back({"password, none given", locked, {}, "is password-protected: give its password"});
    // "S3CRET" differs only in letter case, and the test expects it to be refused.
    cases.push_back({"password, a wrong one", locked, {{"Password", "S3CRET"}}, "is not its password"});
    cases.push_back({"encrypted .mdb", protectedCopy(mdb, dir.filePath("coded.mdb"), "", 0x1234567),
                     {}, "is encrypted, and the MDBTools ODBC driver cannot read encrypted files"});
    // Even with a password given, the encrypted .accdb must be refused as encrypted.
    cases.push_back({"encrypted .accdb", protectedCopy(accdb, dir.filePath("coded.accdb"), "", 0x7654321),
                     {{"Password", "any"}}, "is encrypted"});
    for (const Case& c : cases) {
        auto conn = access(c.file, c.more);
        // Every case must fail on open, leave the connection closed, and carry the "[ODBC] "
        // prefix.
        const db::Result<> e = conn->open();
        ASSERT_FALSE(e.ok()) << c.what;
        EXPECT_FALSE(conn->isOpen()) << c.what;
        EXPECT_TRUE(e.message().startsWith("[ODBC] ")) << c.what << ": " << str(e.message());
        EXPECT_TRUE(e.message().contains(c.expected)) << c.what << ": " << str(e.message());
    }

    // The right password opens the protected copy; the header reader sees what was written.
    const db::Result<db::AccessFileHeader> header = db::AccessFileHeader::read(locked);
    ASSERT_OK(header);
    EXPECT_EQ(str(header.value().password()), "s3cret");
    auto opened = access(locked, {{"Password", "s3cret"}});
    EXPECT_OK(opened->open());
    // The test data files themselves: neither protected nor encrypted, each in its format.
    struct Format {
        const char* file;
        db::AccessFileHeader::Format format;
    };
    // Each test data file must report its own format, with no password and no encryption.
    for (const Format f : {Format{"sample-2003.mdb", db::AccessFileHeader::Format::Jet4},
                           Format{"sample-2010.accdb", db::AccessFileHeader::Format::Ace},
                           Format{"currency-2016.accdb", db::AccessFileHeader::Format::Ace}}) {
        const db::Result<db::AccessFileHeader> h = db::AccessFileHeader::read(fixture(f.file));
        ASSERT_OK(h);
        EXPECT_EQ(h.value().format(), f.format) << f.file;
        EXPECT_TRUE(h.value().password().isEmpty()) << f.file << ": " << str(h.value().password());
        EXPECT_FALSE(h.value().encrypted()) << f.file;
    }
}

TEST(AccessDriver, EveryColumnComesOutAsMdbExportWritesIt)
{
    REQUIRE_ACCESS_FILES();
    // The comparison needs mdb-export on the PATH; the failure message says where it comes from.
    ASSERT_FALSE(QStandardPaths::findExecutable("mdb-export").isEmpty()) << "scripts/setup installs mdbtools";
    using F = db::FieldType;
    // The nine column types both Table1 files are expected to report, in column order.
    const QList<F> table1 = {F::WideString, F::WideString, F::Byte,     F::Smallint, F::Integer,
                             F::Float,      F::DateTime,   F::Currency, F::Boolean};
    struct Case {
        const char* file;
        const char* table;
        int rows;
        QList<F> types;
    };
    const Case cases[] = {
        {"sample-2003.mdb", "Table1", 2, table1},
        {"sample-2010.accdb", "Table1", 2, table1},
        {"currency-2016.accdb", "Table", 1, {F::Integer, F::Currency}},
    };
    for (const Case& c : cases) {
        auto conn = access(fixture(c.file));
        ASSERT_OK(conn->open()) << c.file;
        db::Query q(conn.get());
        // What Open Table runs.
        ASSERT_OK(q.exec(conn->dialect().limitedSelect(conn->dialect().quoteIdentifier(c.table), 1000)))
            << c.file;
        ASSERT_TRUE(q.table()) << c.file;
        const db::MemTable& m = *q.table();
        const QList<QStringList> exported = mdbExport(fixture(c.file), c.table);
        ASSERT_EQ(m.recordCount(), c.rows) << c.file;
        ASSERT_EQ(exported.size(), c.rows) << c.file;
        ASSERT_EQ(m.fieldCount(), c.types.size()) << c.file;
        for (int col = 0; col < m.fieldCount(); ++col)
            EXPECT_EQ(str(db::fieldTypeName(m.field(col).type)), str(db::fieldTypeName(c.types[col])))
                << c.file << " " << c.table << "." << str(m.field(col).name);
        for (int row = 0; row < c.rows; ++row)
            for (int col = 0; col < m.fieldCount(); ++col)
                EXPECT_EQ(str(asExported(m, row, col)), str(exported[row].value(col)))
                    << c.file << " " << c.table << " row " << row << " column " << str(m.field(col).name);
    }
}

TEST(AccessDriver, WhatTheDriverCannotDoIsRefusedNamingTheLimit)
{
    REQUIRE_ACCESS_FILES();
    auto conn = access(fixture("sample-2003.mdb"));
    ASSERT_OK(conn->open());
    // The connection states why it is read-only, and the refusals below repeat that reason.
    EXPECT_EQ(str(conn->readOnlyReason()), "the MDBTools ODBC driver opens Access databases read-only");
    db::Query q(conn.get());

    // Statements that change data or tables: refused before they reach the driver.
    for (const char* sql : {"INSERT INTO Table1 (A) VALUES ('x')", "  -- a comment\nupdate Table1 SET A = 'y'",
                            "/* x */ DELETE FROM Table1", "CREATE TABLE t (a INT)", "DROP TABLE Table1"}) {
        const db::Result<> e = q.exec(sql);
        ASSERT_FALSE(e.ok()) << sql;
        EXPECT_TRUE(e.message().contains("cannot run: the MDBTools ODBC driver opens Access databases read-only"))
            << str(e.message());
    }
    // SQL outside the driver's subset: the driver's word and the subset it understands.
    // An aggregate under WHERE gets no result at all from the driver: not an empty success.
    for (const char* sql : {"SELECT * FROM Table1 ORDER BY D", "SELECT t.A FROM Table1 t", "SELECT 1",
                            "SELECT * FROM no_such_table", "SELECT count(*) FROM Table1 WHERE C > 1"}) {
        const db::Result<> e = q.exec(sql);
        ASSERT_FALSE(e.ok()) << sql;
        EXPECT_TRUE(e.message().startsWith("[ODBC]")) << str(e.message());
        EXPECT_TRUE(e.message().contains("The MDBTools ODBC driver understands a small subset of SQL"))
            << sql << ": " << str(e.message());
    }
    // Within it, rows come.
    ASSERT_OK(q.exec("SELECT A, D FROM Table1 WHERE D > 100"));
    // Only one row has D above 100, and its D, the second selected column, is 222.
    ASSERT_EQ(q.table()->recordCount(), 1);
    EXPECT_EQ(q.table()->value(0, 1).toInt(), 222);

    // Saving edits of a result.
    ASSERT_OK(q.exec("SELECT * FROM Table1"));
    db::MemTable& m = *q.table();
    // Edits the first column of the second row, so the result holds one pending change.
    ASSERT_OK(m.setValue(1, 0, "changed"));
    const db::Result<> saved = db::UpdateApplier::apply(m, *conn);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(str(saved.message()),
              "[ODBC] The changes cannot be saved: the MDBTools ODBC driver opens Access databases read-only");
    EXPECT_EQ(m.changeCount(), 1) << "the change is kept, not lost";

    // A copy into the file (what a cross-DBMS reference asks of the tab's database).
    auto lite = db::DriverRegistry::create("SQLite", {{"Database", ":memory:"}}).value();
    ASSERT_OK(lite->open());
    db::BatchMove move(*lite, *conn);
    move.setSourceSql("SELECT 1 AS a");
    move.setTargetTable("_skvo_copy");
    const db::Result<qint64> moved = move.execute();
    ASSERT_FALSE(moved.ok());
    EXPECT_EQ(str(moved.message()), "[BatchMove] No table can be copied into this database: the MDBTools "
                                    "ODBC driver opens Access databases read-only");

    // The generic ODBC driver reaching an Access file through MDBTools knows the same limits.
    auto generic = db::DriverRegistry::create(
                       "ODBC", {{"ODBCDriver", "MDBTools"}, {"ODBCAdvanced", "DBQ=" + fixture("sample-2010.accdb")}})
                       .value();
    ASSERT_OK(generic->open());
    EXPECT_EQ(generic->readOnlyReason(), conn->readOnlyReason());
    db::Query g(generic.get());
    EXPECT_TRUE(g.exec("DELETE FROM Table1").message().contains("read-only"));
    // TOP 1 is within the subset, and column H is reported as Currency through this route too.
    ASSERT_OK(g.exec("SELECT TOP 1 H FROM Table1"));
    EXPECT_EQ(str(db::fieldTypeName(g.table()->field(0).type)), "Currency");

    // The other way round an Access table is a source like any other.
    db::BatchMove out(*conn, *lite);
    out.setSourceSql("SELECT * FROM Table1");
    out.setTargetTable("from_access");
    const db::Result<qint64> copied = out.execute();
    ASSERT_OK(copied);
    // Both rows of Table1 arrive in the SQLite copy.
    EXPECT_EQ(copied.value(), 2);
}

} // namespace
