/*
 * Tests text::writeFileAtomically, text::AtomicFileWriter and IniFile::updateFile under a full
 * disk simulated by FileSizeLimit, and through symbolic links, set permissions and a missing
 * folder. One case uses a child writer process killed before commit. On failure each test checks
 * that the target still holds its old bytes and that no other file is left in the folder.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "TestEnv.h"
#include "text/AtomicFileWrite.h"
#include "text/AtomicFileWriter.h"
#include "text/IniFile.h"

namespace {

// A distinct content, so any truncation or partial overwrite shows when the file is read back.
const QByteArray kSaved = "select 'SAVED BEFORE FULL' as a;";

// Files of a folder other than the given one (left-over temporary files).
QStringList othersIn(const QString& dir, const QString& except)
{
    // Hidden files are listed too, so a dot-named temporary file next to the target is still
    // found.
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    names.removeAll(except);
    return names;
}

TEST(AtomicFileWrite, FailedWriteLeavesTheOldFileWholeAndSaysWhy)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("Query1.sql"), kSaved);
    // Larger than the limit, and larger than a stdio buffer so a buffered writer fails late.
    const QByteArray longer(100000, 'y');
    QString error;
    {
        // The limit holds for the whole process, so only the write under test runs inside this
        // scope.
        FileSizeLimit disk(1000);
        error = text::writeFileAtomically(path, longer);
    }
    // A non-empty string is the error; an empty one means success, which the later ASSERT_EQ(...,
    // QString()) checks rely on.
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(path), kSaved);
    EXPECT_TRUE(othersIn(dir.path(), "Query1.sql").isEmpty()) << "no temporary file is left behind";

    // A short text fails at the end too (nothing is written until the limit is known).
    {
        // 4 bytes, so even the 10-byte text is over the limit.
        FileSizeLimit disk(4);
        error = text::writeFileAtomically(path, "0123456789");
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(path), kSaved);
}

TEST(AtomicFileWrite, ReplacesContentKeepsPermissionsAndFollowsLinks)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("a.sql"), "old text that is longer");
    // Owner read and write plus group read: a set the test can tell apart from a freshly created
    // file's default.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    const QFileDevice::Permissions before = QFile::permissions(path);
    ASSERT_EQ(text::writeFileAtomically(path, "new"), QString());
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(QFile::permissions(path), before);

    const QString link = dir.filePath("link.sql");
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_EQ(text::writeFileAtomically(link, "through the link"), QString());
    EXPECT_EQ(readFile(path), "through the link");
    // Writing through the link changes the target's content, while the link itself stays a
    // symbolic link.
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link stays a link";

    // An empty content still creates the file.
    ASSERT_EQ(text::writeFileAtomically(dir.filePath("new.sql"), QByteArray()), QString());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("new.sql")));
    // A missing parent folder is reported as an error; the folder is not created.
    EXPECT_FALSE(text::writeFileAtomically(dir.filePath("no/such/folder.sql"), "x").isEmpty());
}

TEST(AtomicFileWrite, SettingsFileOnAFullDiskKeepsItsOldContent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Settings.ini");
    IniFile ini(path);
    ini.writeString("Options", "DarkTheme", "0");
    ASSERT_OK(ini.updateFile());
    const QByteArray before = readFile(path);
    // 50 entries of about 30 characters each make the new file far larger than the 200-byte limit;
    // the first save ran without a limit.
    for (int i = 0; i < 50; ++i)
        ini.writeString("RecentFiles", QString::number(i), QStringLiteral("/some/long/path/file%1.sql").arg(i));
    // Starts as success, so the assertion below shows that updateFile itself returned the failure.
    base::Result<> written = base::Ok();
    {
        FileSizeLimit disk(200);
        written = ini.updateFile();
    }
    ASSERT_FALSE(written.ok());
    EXPECT_FALSE(written.message().isEmpty());
    EXPECT_EQ(readFile(path), before);
}

TEST(AtomicFileWrite, AWriterKilledBeforeCommitLeavesNoFileBehind)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("export.csv"), kSaved);
    // The child is killed in the middle of writing; SIGKILL skips destructors and all cleanup, so
    // only what the writer had done on disk so far remains.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        text::AtomicFileWriter writer;
        if (writer.open(path).isEmpty())
            (void)writer.write(QByteArray(1 << 20, 'x'));
        ::raise(SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(readFile(path), kSaved);
    // On failure the message lists the names that were left over.
    EXPECT_TRUE(othersIn(dir.path(), "export.csv").isEmpty()) << othersIn(dir.path(), "export.csv").join(", ").toStdString();

    // The unnamed file gets its name at commit and replaces the target.
    text::AtomicFileWriter writer;
    ASSERT_EQ(writer.open(path), QString());
    ASSERT_EQ(writer.write("new content"), QString());
    // Before commit the written content has no visible name in the folder.
    EXPECT_TRUE(othersIn(dir.path(), "export.csv").isEmpty());
    ASSERT_EQ(writer.commit(), QString());
    EXPECT_EQ(readFile(path), "new content");
    EXPECT_TRUE(othersIn(dir.path(), "export.csv").isEmpty());
}

} // namespace
