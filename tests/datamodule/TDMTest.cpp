/*
 * Checks how TDM starts, recovers and works on its store, with a fresh module per test. The
 * DataModule fixture gives the module an isolated settings directory and collects every message it
 * reports. Each test then calls DataModuleCreate and inspects the files, the messages and the Tree
 * table. Queries go through the module's own query object from fdqInt, which the helpers close
 * after reading. Tests that reopen the module call DataModuleDestroy and then DataModuleCreate on
 * the same object.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>

#include "TestEnv.h"
#include "datamodule/InstanceLock.h"
#include "datamodule/SettingsDir.h"
#include "datamodule/TDM.h"
#include "datamodule/TabDatabase.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"

namespace {

// A data module on an isolated settings directory that records the error dialogs it shows.
struct DataModule {
    // The default program directory is binDir(), which holds the shipped files; tests pass an
    // empty or partial temporary directory instead to simulate a broken installation.
    explicit DataModule(const QString& programDir = binDir())
        : dm({programDir, [this](const QString& m) { errors << m; }})
    {
    }
    // Members are built in declaration order and destroyed in reverse, so the settings and the
    // error list exist before TDM is constructed and outlive it; putting dm first would hand the
    // callback a list that does not exist yet.
    IsolatedSettings settings;
    QStringList errors;
    TDM dm;
};

// Returns how many Tree rows match the raw SQL condition, e.g. "1 = 1" for all of them; the
// condition is pasted as it stands, so literals in it need their own doubled quotes.
int count(TDM& dm, const QString& where)
{
    db::Query& q = dm.fdqInt();
    EXPECT_OK(q.exec("SELECT count(*) FROM Tree WHERE " + where));
    const int n = q.value(0).toInt();
    // Closed before returning because every later fdqInt call in the test reuses this same query
    // object.
    q.close();
    return n;
}

// With the shipped files at hand, the first start is expected to copy the store and the four ini
// files into the empty settings directory and to report nothing.
TEST(TDM, FirstStartCopiesTheShippedFiles)
{
    DataModule m;
    ASSERT_TRUE(m.dm.DataModuleCreate());
    EXPECT_TRUE(m.errors.isEmpty()) << m.errors.join('\n').toStdString();
    const QString dir = m.settings.settingsDir();
    EXPECT_EQ(m.dm.SettingsDir(), dir);
    // SettingsDir() ends with a separator, which is why names are appended to it directly.
    for (const char* f : {"skvo.db", "Keywords.ini", "Functions.ini", "Drivers.ini", "Connections.ini"})
        EXPECT_TRUE(QFile::exists(dir + f)) << f;
    EXPECT_FALSE(QFile::exists(dir + "Settings.ini")) << "created by the first write only";
    EXPECT_FALSE(QFile::exists(dir + "skvo_error.log"));
    EXPECT_EQ(readFile(dir + "Keywords.ini"), readFile(binDir() + "/Keywords.ini"));
}

// With no store in either directory the start returns false after a single message, so no
// word-list messages follow it.
TEST(TDM, MissingStoreEverywhereShowsOneErrorAndStops)
{
    QTemporaryDir emptyProgramDir;
    DataModule m(emptyProgramDir.path());
    EXPECT_FALSE(m.dm.DataModuleCreate());
    ASSERT_EQ(m.errors.size(), 1);
    const QString expected = QString("File \"%1skvo.db\" not found. Please reinstall the application.")
                                 .arg(m.settings.settingsDir());
    EXPECT_EQ(m.errors[0], expected);
}

TEST(TDM, MissingWordListsAreReportedAndCreatedEmpty)
{
    QTemporaryDir programDir;
    QFile::copy(binDir() + "/skvo.db", programDir.filePath("skvo.db"));
    DataModule m(programDir.path());
    ASSERT_TRUE(m.dm.DataModuleCreate());
    ASSERT_EQ(m.errors.size(), 2);
    EXPECT_EQ(m.errors[0], QString("File \"%1Keywords.ini\" not found. Syntax highlight will not be supported.")
                               .arg(m.settings.settingsDir()));
    EXPECT_TRUE(m.errors[1].contains("Functions.ini"));
    for (const char* f : {"Keywords.ini", "Functions.ini", "Drivers.ini", "Connections.ini"})
        EXPECT_EQ(QFileInfo(m.settings.settingsDir() + f).size(), 0) << f;
}

// The store is a cache: a damaged one is kept aside, the shipped empty store takes its place and
// the user is told that the tree starts anew. Garbage, and an SQLite file without the tree's table.
TEST(TDM, DamagedStoreIsMovedAsideAndReplaced)
{
    // A valid SQLite file holding only an unrelated table; the block ends before its bytes are
    // read, so the connection is gone by then.
    QTemporaryDir sqliteDir;
    const QString foreign = sqliteDir.filePath("foreign.db");
    {
        auto c = db::DriverRegistry::create("SQLite", {{"Database", foreign}, {"OpenMode", "CreateUTF8"}});
        ASSERT_OK(c);
        ASSERT_OK(c.value()->open());
        db::Query q(c.value().get());
        ASSERT_OK(q.exec("CREATE TABLE Other (x)"));
    }
    // Each damaged content gets its own fixture and settings directory, so the aside file and the
    // message are counted per case.
    for (const QByteArray& damaged : {QByteArray(4096, 'x'), readFile(foreign)}) {
        DataModule m;
        const QString dir = m.settings.settingsDir();
        writeFile(dir + "skvo.db", damaged);
        // A listed connection lets the check at the end see the tree rebuilt: the row 'SQLite >
        // Mine' is expected from the DriverID and the section name.
        writeFile(dir + "Connections.ini", "[Mine]\nDriverID=SQLite\nDatabase=mine.db\n");
        ASSERT_TRUE(m.dm.DataModuleCreate()) << m.errors.join('\n').toStdString();
        ASSERT_EQ(m.errors.size(), 1);
        EXPECT_TRUE(m.errors[0].startsWith(QString("The internal database \"%1skvo.db\" was damaged (").arg(dir)))
            << m.errors[0].toStdString();
        EXPECT_TRUE(m.errors[0].contains("use Refresh on a connection"));
        // The damaged file must be renamed to match skvo.db.damaged-*, and the message must name
        // that exact file.
        const QStringList aside = QDir(dir).entryList({"skvo.db.damaged-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(m.errors[0].contains(dir + aside[0]));
        EXPECT_EQ(readFile(dir + aside[0]), damaged) << "the damaged store is kept as it was";
        EXPECT_EQ(count(m.dm, "FullName = 'SQLite > Mine'"), 1) << "the tree starts from the connections";
    }
}

// With no shipped store to fall back on, the damaged file is neither moved nor replaced; the start
// returns false and the message carries the driver's own error text.
TEST(TDM, DamagedStoreWithoutAShippedOneIsReportedAndStops)
{
    QTemporaryDir emptyProgramDir;
    DataModule m(emptyProgramDir.path());
    writeFile(m.settings.settingsDir() + "skvo.db", QByteArray(4096, 'x'));
    EXPECT_FALSE(m.dm.DataModuleCreate());
    const QStringList store = m.errors.filter("internal database");
    ASSERT_EQ(store.size(), 1) << "besides the missing word lists";
    EXPECT_TRUE(store[0].startsWith(QString("Could not connect to the internal database \"%1skvo.db\".\n")
                                        .arg(m.settings.settingsDir())))
        << store[0].toStdString();
    EXPECT_TRUE(store[0].contains("not a database"));
    EXPECT_EQ(readFile(m.settings.settingsDir() + "skvo.db"), QByteArray(4096, 'x')) << "left where it was";
}

// A plain file under root() blocks creating the settings directory; DataModuleCreate is expected
// to throw SettingsDirError rather than return, and FAIL is reached only if nothing is thrown.
TEST(TDM, UncreatableSettingsDirectoryRaises)
{
    DataModule m;
    // A file where the settings directory should be.
    writeFile(m.settings.root() + "/Skarvo 32bit", "x");
    try {
        m.dm.DataModuleCreate();
        FAIL() << "no exception";
    } catch (const SettingsDirError& e) {
        EXPECT_EQ(e.message(), QString("Could not create settings directory \"%1/Skarvo 32bit\"")
                                   .arg(m.settings.root()));
    }
}

// The settings folder made read-only the way an administrator would: a read-only bind mount
// (mode bits do not stop root, who runs the suite).
class ReadOnlyMount {
public:
    // Bind-mounts the directory onto itself and then remounts that bind read-only, because Linux
    // ignores the read-only flag on the first bind call; a failed remount is undone at once, so
    // m_ok true means exactly one mount to undo.
    explicit ReadOnlyMount(const QString& dir) : m_dir(QFile::encodeName(dir))
    {
        m_ok = ::mount(m_dir.constData(), m_dir.constData(), nullptr, MS_BIND, nullptr) == 0;
        if (m_ok && ::mount(nullptr, m_dir.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            ::umount(m_dir.constData());
            m_ok = false;
        }
    }
    // readOnly is declared after the fixture in its test, so it is destroyed first, and the folder
    // is writable again before the fixture goes.
    ~ReadOnlyMount()
    {
        if (m_ok)
            ::umount(m_dir.constData());
    }
    bool ok() const { return m_ok; }

private:
    QByteArray m_dir;
    bool m_ok = false;
};

// A first session stores DarkTheme=1 and closes. The folder is then mounted read-only with a stale
// lock in it. A second TDM must start on a copy without any message, read the saved setting from
// the copy and write only to the copy.
TEST(TDM, ReadOnlySettingsFolderStartsOnACopyAndSaysSo)
{
    DataModule m;
    ASSERT_TRUE(m.dm.DataModuleCreate());
    const QString dir = m.settings.settingsDir();
    m.dm.FSettingsINI().writeString("Options", "DarkTheme", "1");
    ASSERT_OK(m.dm.FlushSettings());
    m.dm.DataModuleDestroy();
    // Snapshot taken before mounting, so the last check can show that the read-only session left
    // the original untouched.
    const QByteArray settingsBefore = readFile(dir + "Settings.ini");
    // A program that died left its lock behind; in a read-only folder it cannot be taken over.
    writeFile(dir + "skarvo.lock", "999999\nskarvo\nnohost\n");

    ReadOnlyMount readOnly(dir);
    InstanceLock lock;
    EXPECT_EQ(lock.acquire(dir, {}), InstanceLock::Outcome::Unlocked) << lock.message().toStdString();
    ASSERT_TRUE(readOnly.ok()) << "mounting needs root, as the suite runs";
    TDM again({binDir(), [&](const QString& e) { m.errors << e; }});
    ASSERT_TRUE(again.DataModuleCreate()) << m.errors.join('\n').toStdString();
    EXPECT_TRUE(m.errors.isEmpty()) << m.errors.join('\n').toStdString();
    EXPECT_NE(again.SettingsDir(), dir);
    EXPECT_TRUE(again.ReadOnlyNotice().contains("is read-only")) << again.ReadOnlyNotice().toStdString();
    EXPECT_EQ(again.FSettingsINI().readString("Options", "DarkTheme", ""), "1") << "the copy holds the settings";
    EXPECT_EQ(count(again, "1 = 1") > 0, true) << "the tree store works";
    again.FSettingsINI().writeString("Options", "DarkTheme", "0");
    EXPECT_OK(again.FlushSettings());
    EXPECT_EQ(readFile(dir + "Settings.ini"), settingsBefore) << "the read-only folder is not touched";
}

// Five rows, L0 to L4, at levels 0 to 4. After a restart, levels 0 and 1 must be visible and
// expanded, level 2 visible but collapsed, and levels 3 and 4 hidden and collapsed, whatever flags
// were stored. 'L_' matches only two-character names, so only these five rows are counted.
TEST(TDM, StartResetsTreeVisibility)
{
    DataModule m;
    ASSERT_TRUE(m.dm.DataModuleCreate());
    for (int level = 0; level <= 4; ++level)
        m.dm.AppendRecordToTree({"n", QString("L%1").arg(level), level > 3, 0, level, true, ""});
    m.dm.DataModuleDestroy();
    ASSERT_TRUE(m.dm.DataModuleCreate());
    const QString mine = "FullName LIKE 'L_' AND ";
    EXPECT_EQ(count(m.dm, mine + "Visible AND Expanded AND Level IN (0, 1)"), 2);
    EXPECT_EQ(count(m.dm, mine + "Visible AND NOT Expanded AND Level = 2"), 1);
    EXPECT_EQ(count(m.dm, mine + "NOT Visible AND NOT Expanded AND Level > 2"), 2);
}

// Each record's name is its last segment and its level is the number of separators, e.g. "MS SQL
// Server > Sales > Northwind" gets Northwind at level 2; the Info count at the end expects the
// quote and the percent sign stored as written.
TEST(TDM, StoreOperations)
{
    DataModule m;
    ASSERT_TRUE(m.dm.DataModuleCreate());
    TDM& dm = m.dm;
    for (const char* path : {"MS SQL Server", "MS SQL Server > Sales", "ms sql server > sales > Northwind",
                             "MS SQL Server > Sales2", "MS SQL Server > Sales2 > x",
                             "MS SQL Server > Sales > Northwind > dbo > Tables > O'Brien"})
        dm.AppendRecordToTree({QString(path).section(" > ", -1), path, true, 1, int(QString(path).count(" > ")),
                               false, "it's 50%3"});
    EXPECT_TRUE(dm.FindTreeId("MS SQL Server > Sales > Northwind > dbo > Tables > O'Brien").value());
    EXPECT_TRUE(dm.FindTreeId("ms sql server > SALES").value()) << "look-ups ignore case";
    EXPECT_FALSE(dm.FindTreeId("MS SQL Server > Sale").value());
    EXPECT_EQ(count(dm, "Info = 'it''s 50%3'"), 6) << "quotes doubled, no format codes expanded";

    // Deleting a node removes its subtree without regard to case, so the lower-case Northwind row
    // goes too; the separator is part of the match, so Sales2 and its child stay.
    ASSERT_OK(dm.DeleteFromTreeById("MS SQL Server > Sales"));
    EXPECT_FALSE(dm.FindTreeId("MS SQL Server > Sales").value());
    EXPECT_FALSE(dm.FindTreeId("ms sql server > sales > Northwind").value());
    EXPECT_FALSE(dm.FindTreeId("MS SQL Server > Sales > Northwind > dbo > Tables > O'Brien").value());
    EXPECT_TRUE(dm.FindTreeId("MS SQL Server > Sales2").value());
    EXPECT_TRUE(dm.FindTreeId("MS SQL Server > Sales2 > x").value());
    EXPECT_TRUE(dm.FindTreeId("MS SQL Server").value());
    // A name with a character outside the BMP (two UTF-16 units, one character to SQLite).
    for (const char* path : {"MS SQL Server > Emoji\U0001F600", "MS SQL Server > Emoji\U0001F600 > t"})
        dm.AppendRecordToTree({QString::fromUtf8(path).section(" > ", -1), QString::fromUtf8(path), true, 1, 1,
                               false, ""});
    ASSERT_OK(dm.DeleteFromTreeById(QString::fromUtf8("MS SQL Server > Emoji\U0001F600")));
    EXPECT_EQ(count(dm, "FullName LIKE 'MS SQL Server > Emoji%'"), 0);

    // The result is the total of changed rows over both statements: three MS rows remain (the
    // root, Sales2 and its child) and all are hidden, plus Sales2 as the one row at level 1.
    EXPECT_EQ(dm.ExecIntQuery("UPDATE Tree SET Visible = 0 WHERE FullName LIKE 'MS%'; "
                              "UPDATE Tree SET Expanded = 1 WHERE Level = 1 AND FullName LIKE 'MS%';")
                  .value(),
              3 + 1);
    const db::Result<int> failed = dm.ExecIntQuery("UPDATE NoSuchTable SET x = 1");
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.message().contains("NoSuchTable")) << failed.message().toStdString();

    // A failing insert is swallowed.
    (void)dm.ExecIntQuery("CREATE TRIGGER no_inserts BEFORE INSERT ON Tree BEGIN SELECT RAISE(ABORT, 'no'); END;");
    dm.AppendRecordToTree({"x", "X", true, 0, 0, true, ""});
    EXPECT_FALSE(dm.FindTreeId("X").value());
}

// The table list of completion reads the store by type and path; a store made before that index
// existed gets it when it is opened.
TEST(TDM, StoreWithoutTheTypeIndexGetsItOnOpenAndCompletionUsesIt)
{
    const QString hasIndex =
        "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'Tree_Type_FullName'";
    {
        auto shipped = db::DriverRegistry::create("SQLite", {{"Database", binDir() + "/skvo.db"}}).value();
        ASSERT_OK(shipped->open());
        db::Query q(shipped.get());
        ASSERT_OK(q.exec(hasIndex));
        EXPECT_EQ(q.value(0).toInt(), 1) << "the shipped store has it";
    }
    DataModule m;
    ASSERT_TRUE(m.dm.DataModuleCreate());
    const auto indexCount = [&] {
        db::Query& q = m.dm.fdqInt();
        EXPECT_OK(q.exec(hasIndex));
        const int n = q.value(0).toInt();
        q.close();
        return n;
    };
    ASSERT_OK(m.dm.ExecIntQuery("DROP INDEX Tree_Type_FullName"));
    m.dm.DataModuleDestroy();
    ASSERT_TRUE(m.dm.DataModuleCreate());
    EXPECT_EQ(indexCount(), 1);

    db::Query& q = m.dm.fdqInt();
    // Column 3 of SQLite's EXPLAIN QUERY PLAN output is the detail text, which names any index in
    // use.
    ASSERT_OK(q.exec("EXPLAIN QUERY PLAN " + TablesCompletionListQuery("SQLite > C > db")));
    QStringList plan;
    for (; !q.eof(); q.next())
        plan << q.value(3).toString();
    q.close();
    EXPECT_TRUE(plan.join('\n').contains("Tree_Type_FullName")) << plan.join('\n').toStdString();
}

// After next() the current row is 'b', so joining starts there and wraps each value in the quote,
// giving 'b','c'. A third argument of true leaves the query inactive afterwards; false leaves it
// active. first() rewinds to 'a' for the second call.
TEST(TDM, FieldValuesToListJoinsFromTheCurrentRow)
{
    DataModule m;
    ASSERT_TRUE(m.dm.DataModuleCreate());
    db::Query& q = m.dm.fdqInt();
    ASSERT_OK(q.exec("SELECT 'a' UNION ALL SELECT 'b' UNION ALL SELECT 'c'"));
    q.next();
    EXPECT_EQ(TDM::FieldValuesToList(q, ",", false, "'", 0), "'b','c'");
    EXPECT_TRUE(q.isActive());
    q.table()->first();
    EXPECT_EQ(TDM::FieldValuesToList(q, ";", true, "", 0), "a;b;c");
    EXPECT_FALSE(q.isActive());
}

// Each column is compared with a fixed value, e.g. 'a.c' fails on 'ABC' with flags 0, 0, 0 but
// matches with 0, 1, 0. The invalid pattern '(' yields 0 rather than an error. REGEXP matches
// anywhere unless anchored, so 'b.' finds 'bc' while '^b' fails.
TEST(TDM, StoreHasTheSearchFunctions)
{
    DataModule m;
    ASSERT_TRUE(m.dm.DataModuleCreate());
    db::Query& q = m.dm.fdqInt();
    ASSERT_OK(q.exec("SELECT DoFindRegEx('a.c', 'ABC', 0, 0, 0), DoFindRegEx('a.c', 'ABC', 0, 1, 0), "
                        "DoFindRegEx('a.c', 'ABC', 1, 1, 0), DoFindRegEx('id', 'grid id', 0, 0, 1), "
                        "DoFindRegEx('id', 'grid', 0, 0, 1), DoFindRegEx('(', 'x', 0, 1, 0), "
                        "DoFindRegEx('', NULL, 0, 0, 0), 'abc' REGEXP 'b.', 'abc' REGEXP '^b'"));
    const QList<int> expected{0, 1, 0, 1, 0, 0, 1, 1, 0};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(q.value(i).toInt(), expected[i]) << "column " << i;
}

} // namespace
