// The ".sql" association with the real xdg-mime on a temporary XDG tree.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "datamodule/FileAssociation.h"

namespace {
// Temporary folders without blanks: xdg-mime does not quote its paths (the default template
// takes the application name, "Skarvo 32bit" once a test has set it).
QString tempTemplate()
{
    return QDir::tempPath() + "/skarvo-assoc-XXXXXX";
}

QString run(const QString& program, const QStringList& args, const QString& dataHome)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", dataHome);
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}
} // namespace

TEST(FileAssociation, RegistersTheDesktopEntryForSqlFiles)
{
    if (QStandardPaths::findExecutable("xdg-mime").isEmpty())
        GTEST_FAIL() << "xdg-mime is missing (scripts/setup installs xdg-utils)";
    IsolatedSettings iso; // HOME, and XDG_CONFIG_HOME restored after: xdg-mime writes mimeapps.list there
    QTemporaryDir config(tempTemplate()), data(tempTemplate());
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    SqlFileAssociation a;
    a.executable = "/opt/Skarvo Test/bin/skarvo";
    a.iconFile = sourcePath("resources/icons/skarvo.svg");
    a.dataHome = data.path();
    ASSERT_OK(a.Associate());

    const QString entry = data.path() + "/applications/skarvo.desktop";
    const QString text = QString::fromUtf8(readFile(entry));
    EXPECT_TRUE(text.contains("Exec=\"/opt/Skarvo Test/bin/skarvo\" %f\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("MimeType=application/sql;")) << text.toStdString();
    EXPECT_EQ(readFile(data.path() + "/icons/hicolor/scalable/apps/skarvo.svg"), readFile(a.iconFile));
    EXPECT_EQ(run("xdg-mime", {"query", "default", "application/sql"}, data.path()), "skarvo.desktop");
    // The desktop database knows the entry's types.
    if (!QStandardPaths::findExecutable("update-desktop-database").isEmpty())
        EXPECT_TRUE(readFile(data.path() + "/applications/mimeinfo.cache").contains("application/sql=skarvo.desktop"));
    if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
        QProcess v;
        v.start("desktop-file-validate", {entry});
        v.waitForFinished(20000);
        EXPECT_EQ(v.exitCode(), 0) << v.readAllStandardOutput().toStdString();
    }
}

TEST(FileAssociation, AFailureIsReported)
{
    IsolatedSettings iso;
    QTemporaryDir data;
    // The data home is a file: the entry cannot be written.
    const QString blocked = data.path() + "/file";
    writeFile(blocked, "x");
    SqlFileAssociation a;
    a.executable = "/usr/bin/skarvo";
    a.dataHome = blocked;
    const db::Result<> r = a.Associate();
    ASSERT_FALSE(r.ok());
    EXPECT_FALSE(QFile::exists(blocked + "/applications/skarvo.desktop"));
}

// Opening a ".sql" file through the desktop (GIO, as file managers do) starts the associated
// program with the file's path as its first argument.
TEST(FileAssociation, TheDesktopOpensSqlFilesWithTheProgram)
{
    if (QStandardPaths::findExecutable("gio").isEmpty())
        GTEST_FAIL() << "gio is missing (scripts/setup installs libglib2.0-bin)";
    IsolatedSettings iso;
    QTemporaryDir config(tempTemplate()), data(tempTemplate()), work(tempTemplate());
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // A stand-in for the program that records its arguments, in a folder with a blank.
    const QString program = work.path() + "/Skarvo Test/skarvo";
    const QString argsFile = work.path() + "/args.txt";
    writeFile(program, QString("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(argsFile).toUtf8());
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    SqlFileAssociation a;
    a.executable = program;
    a.dataHome = data.path();
    ASSERT_OK(a.Associate());

    const QString sql = writeFile(work.path() + "/my query.sql", "SELECT 1;\n");
    QProcess gio;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", data.path());
    gio.setProcessEnvironment(env);
    gio.start("gio", {"open", sql});
    ASSERT_TRUE(gio.waitForFinished(20000));
    ASSERT_EQ(gio.exitCode(), 0) << gio.readAllStandardError().toStdString();
    for (int i = 0; i < 100 && !QFile::exists(argsFile); ++i)
        QThread::msleep(50);
    EXPECT_EQ(QString::fromUtf8(readFile(argsFile)), sql + "\n");
}
