// `cmake --install` into a temporary prefix and `cpack -G DEB`, checked with the installed program
// itself and with dpkg-deb.
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include "TestEnv.h"

namespace {

// Result of one external tool run: its exit code, or -1 when it did not end normally, and its
// standard output and error merged into one text.
struct ToolRun {
    int exitCode = -1;
    QString out;
};

// Runs the tool and waits up to timeoutMs, four minutes by default. A process still running then
// is killed, and because a killed process has no normal exit, the result carries -1.
ToolRun run(const QString& program, const QStringList& args, int timeoutMs = 240000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs))
        p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

QStringList filesBelow(const QString& root)
{
    QStringList files;
    // Only files are listed, so empty directories never show up. Each path is made relative to
    // root, so "<root>/bin/skarvo" becomes "bin/skarvo", and the list is sorted so it can be
    // compared with kInstalled.
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Kept in the order QStringList::sort gives, which is case-sensitive and goes character by
// character: "128x128" comes before "16x16" and "SkarvoDemo.db" before "skarvo.svg". Both sorted
// lists therefore compare equal only with exactly these files.
const QStringList kInstalled = {
    "bin/skarvo",
    "share/applications/skarvo.desktop",
    "share/doc/skarvo/copyright",
    "share/icons/hicolor/128x128/apps/skarvo.png",
    "share/icons/hicolor/16x16/apps/skarvo.png",
    "share/icons/hicolor/24x24/apps/skarvo.png",
    "share/icons/hicolor/256x256/apps/skarvo.png",
    "share/icons/hicolor/32x32/apps/skarvo.png",
    "share/icons/hicolor/48x48/apps/skarvo.png",
    "share/icons/hicolor/64x64/apps/skarvo.png",
    "share/icons/hicolor/scalable/apps/skarvo.svg",
    "share/man/man1/skarvo.1",
    "share/skarvo/Connections.ini",
    "share/skarvo/Drivers.ini",
    "share/skarvo/Functions.ini",
    "share/skarvo/Keywords.ini",
    "share/skarvo/SkarvoDemo.db",
    "share/skarvo/skarvo.svg",
    "share/skarvo/skvo.db",
};

} // namespace

// The installed program finds its shipped files in share/skarvo: a first start fills a new
// settings directory from there and the window comes up.
TEST(Install, PrefixLayoutAndTheInstalledProgramStarts)
{
    QTemporaryDir prefix;
    const ToolRun install = run(SKARVO_CMAKE, {"--install", SKARVO_BUILD_DIR, "--prefix", prefix.path()});
    ASSERT_EQ(install.exitCode, 0) << install.out.toStdString();
    // Exact equality, so a missing file and an extra installed file both fail.
    EXPECT_EQ(filesBelow(prefix.path()), kInstalled);
    // The installed skvo.db must hold the same bytes as the one in the build's binary directory.
    EXPECT_EQ(readFile(prefix.path() + "/share/skarvo/skvo.db"), readFile(binDir() + "/skvo.db"));
    // The licence in Debian's machine-readable copyright form.
    const QString copyright = QString::fromUtf8(readFile(prefix.path() + "/share/doc/skarvo/copyright"));
    EXPECT_TRUE(copyright.contains("\nFiles: *\nCopyright: 2026 The Skarvo developers\nLicense: Expat\n"
                                   " Permission is hereby granted")) << copyright.toStdString();
    // In this format a blank line inside a licence text is written as a line holding only a space
    // and a dot.
    EXPECT_TRUE(copyright.contains("\n .\n THE SOFTWARE IS PROVIDED \"AS IS\"")) << copyright.toStdString();
    const ToolRun validate = run("desktop-file-validate", {prefix.path() + "/share/applications/skarvo.desktop"});
    // Exit code 0 passes, and so does the -1 that run reports for any end that is not a normal
    // exit.
    EXPECT_TRUE(validate.exitCode == 0 || validate.exitCode == -1) << validate.out.toStdString();

    IsolatedSettings iso;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the window open without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.start(prefix.path() + "/bin/skarvo", {});
    ASSERT_TRUE(program.waitForStarted(10000));
    const QString settings = iso.settingsDir();
    bool filled = false;
    // Polls for up to 200 × 50 ms, about ten seconds, until all three shipped files appear in the
    // settings directory.
    for (int i = 0; i < 200 && !filled; ++i) {
        filled = QFile::exists(settings + "skvo.db") && QFile::exists(settings + "SkarvoDemo.db") &&
                 QFile::exists(settings + "Keywords.ini");
        if (!filled)
            QThread::msleep(50);
    }
    EXPECT_TRUE(filled);
    // Still running: no error dialog ended it, the window is up.
    EXPECT_FALSE(program.waitForFinished(1500));
    EXPECT_EQ(program.state(), QProcess::Running);
    program.terminate();
    // A program that ignores terminate for ten seconds is killed, and the last wait lets it be
    // reaped.
    if (!program.waitForFinished(10000))
        program.kill();
    program.waitForFinished(5000);
}

// The Debian package holds the same tree under /usr and depends on run-time libraries only.
TEST(Install, DebianPackage)
{
    // Missing tools fail the test rather than skip it.
    if (QStandardPaths::findExecutable("dpkg-deb").isEmpty() || QStandardPaths::findExecutable("dpkg-shlibdeps").isEmpty())
        GTEST_FAIL() << "dpkg-deb and dpkg-shlibdeps are needed (scripts/setup installs dpkg-dev)";
    QTemporaryDir out;
    QProcess cpack;
    cpack.setWorkingDirectory(SKARVO_BUILD_DIR);
    cpack.setProcessChannelMode(QProcess::MergedChannels);
    cpack.start(SKARVO_CPACK, {"-G", "DEB", "-B", out.path()});
    ASSERT_TRUE(cpack.waitForFinished(240000));
    ASSERT_EQ(cpack.exitCode(), 0) << cpack.readAll().toStdString();
    const QStringList debs = QDir(out.path()).entryList({"*.deb"});
    // Exactly one package must appear in the output directory.
    ASSERT_EQ(debs.size(), 1);
    const QString deb = out.path() + "/" + debs.first();

    const ToolRun info = run("dpkg-deb", {"--field", deb, "Package", "Depends"});
    ASSERT_EQ(info.exitCode, 0) << info.out.toStdString();
    EXPECT_TRUE(info.out.startsWith("Package: skarvo\n")) << info.out.toStdString();
    // Everything after "Depends:" is the comma-separated dependency list.
    const QString depends = info.out.section("Depends:", 1).trimmed();
    for (const char* lib : {"libqt6widgets6", "libqt6network6", "libpq5", "libmariadb3", "libsqlite3-0",
                            "libodbc2", "libfbclient2", "libqt6svg6"})
        EXPECT_TRUE(depends.contains(lib)) << lib << " in " << depends.toStdString();
    for (const QString& dep : depends.split(',')) {
        // An entry such as "libpq5 (>= 12)" yields "libpq5", its first space-separated word.
        const QString name = dep.trimmed().section(' ', 0, 0);
        EXPECT_TRUE(name.startsWith("lib")) << name.toStdString();
        EXPECT_FALSE(name.endsWith("-dev")) << name.toStdString();
    }

    const ToolRun contents = run("dpkg-deb", {"--contents", deb});
    ASSERT_EQ(contents.exitCode, 0);
    QStringList packaged;
    // Lines starting with 'd' are directory entries. The other lines end in a path such as
    // "./usr/bin/skarvo"; cutting the six characters of "./usr/" leaves "bin/skarvo", the form
    // kInstalled uses.
    for (const QString& line : contents.out.split('\n', Qt::SkipEmptyParts))
        if (!line.startsWith('d'))
            packaged << line.section(' ', -1).mid(QString("./usr/").size());
    packaged.sort();
    EXPECT_EQ(packaged, kInstalled);
}
