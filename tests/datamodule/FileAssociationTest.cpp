// The ".sql" association with the real xdg-mime on a temporary XDG tree.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "datamodule/FileAssociation.h"

namespace {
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
    IsolatedSettings iso; // XDG_CONFIG_HOME and HOME: xdg-mime writes mimeapps.list there
    QTemporaryDir data;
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
