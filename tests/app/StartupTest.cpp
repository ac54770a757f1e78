// End-to-end checks of the built program's start-up roads.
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

} // namespace
