/*
 * Drives TabCloser with FakeHost, which answers questions from a queue and records every call in
 * order. Each test compares that log with the expected sequence and checks whether the automatic
 * file Query1.sql is still in the settings directory. CloseFixture builds a new closer for each
 * close and returns true when the close was cancelled. The cases cover closing one tab and closing
 * the whole application.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "datamodule/TabCloser.h"
#include "datamodule/TabFiles.h"

namespace {

// Plays the tab, its window and the user; records what closing did.
struct FakeHost : TabCloser::Host {
    QList<TabCloser::Answer> answers;
    QString chosen;        // save dialog result
    QString failSaveTo;    // a path whose writing fails
    QString filename;
    QString text = "SELECT 1";
    QStringList log;

    TabCloser::Answer Ask(const QString& q) override
    {
        log << "ask " + q;
        // Answers are used front first, one per question; once they run out, every question is
        // answered Cancel.
        return answers.isEmpty() ? TabCloser::Cancel : answers.takeFirst();
    }
    QString ChooseSaveFileName() override
    {
        log << "dialog";
        return chosen;
    }
    void SetFilename(const QString& p) override { filename = p; }
    // Writes to whatever SetFilename set last, so a save after a file is chosen lands in that
    // file; a path equal to failSaveTo fails before anything is logged or written.
    db::Result<> SaveFile() override
    {
        if (filename == failSaveTo)
            return db::Error::make("disk full");
        // Only base names are logged, so the expectations do not depend on the temporary paths.
        log << "save " + QFileInfo(filename).fileName();
        return WriteTabFile(filename, text);
    }
    void RecordOpenedFile(int tag, const QString& p) override
    {
        log << QString("opened %1=%2").arg(tag).arg(QFileInfo(p).fileName());
    }
    void MoveToRecentTop(const QString& p) override { log << "recent " + QFileInfo(p).fileName(); }
    void ReportSaveError(const QString& p, const QString& e) override
    {
        log << "error " + QFileInfo(p).fileName() + ": " + e;
    }
};

struct CloseFixture : ::testing::Test {
    QTemporaryDir settingsDir, userDir;
    QString dir() const { return settingsDir.path() + "/"; }
    QString automatic() const { return dir() + "Query1.sql"; }
    QString user() const { return userDir.path() + "/report.sql"; }

    // host.filename starts as the tab's own file, so a save without a dialog writes it in place;
    // the tag 1 passed to Close reappears in the "opened 1=" log lines.
    bool close(FakeHost& host, const QString& file, bool modified, bool blank, bool closingApp)
    {
        host.filename = file;
        TabCloser closer(host, dir());
        return closer.Close({1, file, modified, blank}, closingApp) == TabCloser::Outcome::Cancelled;
    }
};

const QString kAskAuto = "ask Do you want to save changes to \"Query1.sql\"?";

TEST_F(CloseFixture, ClosingOneTabAsksTheRightQuestions)
{
    struct Case {
        const char* name;
        bool userFile, modified, blank;
        QList<TabCloser::Answer> answers;
        bool cancelled;
        QStringList log;
        bool automaticFileLeft;
    };
    const QString askUser = "ask Do you want to save changes to \"" +
                            QDir::toNativeSeparators(user()) + "\"?";
    // Fields in order: name, user file or automatic, modified, blank, answers, cancelled, expected
    // log, automatic file left. E.g. Yes on the automatic file opens the dialog, whose empty
    // result cancels the close and keeps the file.
    const Case cases[] = {
        {"blank new query: nothing asked, its file goes", false, false, true, {}, false, {}, false},
        {"automatic file with text, unchanged: asked, No deletes", false, false, false,
         {TabCloser::No}, false, {kAskAuto}, false},
        {"automatic file, Cancel keeps everything", false, true, false, {TabCloser::Cancel}, true,
         {kAskAuto}, true},
        {"automatic file, Yes and a cancelled dialog keep the tab", false, true, false,
         {TabCloser::Yes}, true, {kAskAuto, "dialog"}, true},
        {"user file changed, No: nothing written, moved to recent", true, true, false,
         {TabCloser::No}, false, {askUser, "recent report.sql"}, true},
        {"user file changed, Yes: saved", true, true, false, {TabCloser::Yes}, false,
         {askUser, "save report.sql", "recent report.sql"}, true},
        {"user file unchanged: nothing asked", true, false, false, {}, false, {"recent report.sql"},
         true},
    };
    for (const Case& c : cases) {
        // Recreated each round because several cases delete it.
        writeFile(automatic(), "SELECT 1");
        FakeHost host;
        host.answers = c.answers;
        EXPECT_EQ(close(host, c.userFile ? user() : automatic(), c.modified, c.blank, false),
                  c.cancelled)
            << c.name;
        EXPECT_EQ(host.log, c.log) << c.name;
        EXPECT_EQ(QFile::exists(automatic()), c.automaticFileLeft) << c.name;
    }
}

TEST_F(CloseFixture, SavingAnAutomaticFileMovesTheTextToTheChosenFile)
{
    writeFile(automatic(), "old");
    FakeHost host;
    host.answers = {TabCloser::Yes};
    host.chosen = user();
    host.text = "SELECT 42";
    // Yes with a chosen path moves the text: the new file is written and listed as recent, the
    // automatic file is deleted, and the tab now names the user file.
    EXPECT_FALSE(close(host, automatic(), true, false, false));
    EXPECT_EQ(host.log, (QStringList{kAskAuto, "dialog", "save report.sql", "recent report.sql"}));
    EXPECT_EQ(readFile(user()), "SELECT 42");
    EXPECT_FALSE(QFile::exists(automatic()));
    EXPECT_EQ(host.filename, user());
}

TEST_F(CloseFixture, AFailedWriteCancelsTheCloseAndKeepsTheAutomaticFile)
{
    writeFile(automatic(), "old");
    FakeHost host;
    host.answers = {TabCloser::Yes};
    host.chosen = user();
    host.failSaveTo = user();
    EXPECT_TRUE(close(host, automatic(), true, false, false));
    EXPECT_EQ(host.log.last(), "error report.sql: disk full");
    EXPECT_TRUE(QFile::exists(automatic()));
    EXPECT_EQ(host.filename, automatic()) << "the tab keeps its automatic file";

    // At exit no question is asked for the automatic file, so a failing save of it can only
    // cancel.
    FakeHost exiting;
    exiting.failSaveTo = automatic();
    EXPECT_TRUE(close(exiting, automatic(), true, false, true))
        << "the window stays open rather than losing the text";
}

TEST_F(CloseFixture, ClosingTheApplicationKeepsTextsAndRecordsThem)
{
    {
        FakeHost host;
        EXPECT_FALSE(close(host, automatic(), true, false, true));
        EXPECT_EQ(host.log, (QStringList{"save Query1.sql", "opened 1=Query1.sql"})) << "no question";
        EXPECT_TRUE(QFile::exists(automatic()));
    }
    {
        FakeHost host;
        EXPECT_FALSE(close(host, automatic(), false, false, true));
        EXPECT_EQ(host.log, QStringList{"opened 1=Query1.sql"}) << "unchanged and on disk";
    }
    {
        FakeHost host; // blank: not recorded, its file removed so it does not come back empty
        EXPECT_FALSE(close(host, automatic(), true, true, true));
        EXPECT_TRUE(host.log.isEmpty());
        EXPECT_FALSE(QFile::exists(automatic()));
    }
    {
        FakeHost host; // unchanged text that never reached its file (set by a command)
        // The block before removed the automatic file, so this unmodified tab has no file on disk,
        // and its text is saved before being recorded.
        EXPECT_FALSE(close(host, automatic(), false, false, true));
        EXPECT_EQ(host.log, (QStringList{"save Query1.sql", "opened 1=Query1.sql"}));
    }
    {
        FakeHost host;
        host.answers = {TabCloser::Cancel};
        // A user file at exit is still asked about: Cancel keeps the window, and No records the
        // file.
        EXPECT_TRUE(close(host, user(), true, false, true));
        host.answers = {TabCloser::No};
        EXPECT_FALSE(close(host, user(), true, false, true));
        EXPECT_EQ(host.log.last(), "opened 1=report.sql") << "no recent-list move at exit";
    }
}

} // namespace
