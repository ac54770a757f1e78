// End-to-end checks of the built program's start-up roads.
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QFile>

#include <gtest/gtest.h>

#include "TestEnv.h"

namespace {

QString program()
{
    return binDir() + "/skarvo";
}

TEST(Startup, ScriptSwitchTakesTheConsoleRoadWithoutADisplay)
{
    IsolatedSettings iso;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM"); // a window would need a display and fail
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program(), {"-scriptfile"});
    ASSERT_TRUE(p.waitForStarted());
    p.closeWriteChannel(); // end of input answers "Press Enter to continue"
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << p.readAllStandardError().toStdString();
    EXPECT_EQ(out, "Empty file name is not allowed\nPress Enter to continue\n");
    EXPECT_EQ(p.exitCode(), 0) << "the runner reports failure without a script";
    EXPECT_FALSE(QFile::exists(iso.settingsDir() + "skvo.db")) << "no data module in console mode";
}

TEST(Startup, WindowedProgramStartsAndCreatesItsFiles)
{
    IsolatedSettings iso;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program(), {"-SCRIPTFILE", "x"});
    ASSERT_TRUE(p.waitForStarted());
    // The window is up once the store was copied and opened; then ask it to quit.
    for (int i = 0; i < 100 && !QFile::exists(iso.settingsDir() + "Connections.ini"); ++i)
        QThread::msleep(100);
    EXPECT_TRUE(QFile::exists(iso.settingsDir() + "skvo.db"));
    EXPECT_FALSE(p.waitForFinished(500)) << "the windowed program keeps running";
    p.terminate();
    p.waitForFinished(5000);
}

// Waits until the settings folder's list of open tabs names `file`.
bool journalNames(const IsolatedSettings& iso, const QString& file, int waitMs = 20000)
{
    for (int waited = 0; waited < waitMs; waited += 100) {
        if (QString::fromUtf8(readFile(iso.settingsDir() + "OpenTabs.ini")).contains(file))
            return true;
        QThread::msleep(100);
    }
    return false;
}

TEST(Startup, ASecondStartOnTheSameSettingsHandsItsFileToTheFirst)
{
    IsolatedSettings iso;
    QTemporaryDir files;
    const QString a = writeFile(files.filePath("a.sql"), "select 1;");
    const QString b = writeFile(files.filePath("b.sql"), "select 2;");
    const QString c = writeFile(files.filePath("c.sql"), "select 3;");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const auto start = [&](QProcess& p, const QString& file) {
        p.setProcessEnvironment(env);
        p.start(program(), {file});
        return p.waitForStarted();
    };

    QProcess first;
    ASSERT_TRUE(start(first, a));
    ASSERT_TRUE(journalNames(iso, "a.sql"));
    // The lock is the user's alone like the folder's other files, so no start reports it as
    // readable by others.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteGroup | QFileDevice::WriteOther;
    EXPECT_FALSE(QFileInfo(iso.settingsDir() + "skarvo.lock").permissions() & others);

    QProcess second;
    ASSERT_TRUE(start(second, b));
    ASSERT_TRUE(second.waitForFinished(30000)) << "a second start on the same settings ends";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(QString::fromLocal8Bit(second.readAllStandardError()).contains("already running"));
    EXPECT_TRUE(journalNames(iso, "b.sql")) << "the first program opened the handed-over file";
    EXPECT_EQ(first.state(), QProcess::Running);

    // A program killed outright leaves a stale lock that the next start takes over.
    first.kill();
    first.waitForFinished(5000);
    QProcess third;
    ASSERT_TRUE(start(third, c));
    EXPECT_TRUE(journalNames(iso, "c.sql"));
    EXPECT_FALSE(third.waitForFinished(500)) << "the next start runs on its own";
    third.terminate();
    third.waitForFinished(5000);
}

} // namespace
