#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "TestEnv.h"
#include "datamodule/ConfigFileText.h"
#include "datamodule/SettingsDir.h"
#include "datamodule/TDM.h"
#include "datamodule/TabFiles.h"
#include "datamodule/TabJournal.h"
#include "text/AtomicFileWrite.h"

namespace {

// The process umask is permissive for the scope of the object, the way a shared account or a
// careless login script sets it; every file created without care comes out world-readable.
class PermissiveUmask {
public:
    PermissiveUmask() : m_old(::umask(0)) {}
    ~PermissiveUmask() { ::umask(m_old); }

private:
    mode_t m_old;
};

mode_t modeOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

// Every entry below `dir` that others or the group may touch, with its mode.
QStringList openToOthers(const QString& dir)
{
    QStringList open;
    if (modeOf(dir) & 077)
        open << QStringLiteral(". %1").arg(modeOf(dir), 0, 8);
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        if (modeOf(p) & 077)
            open << QStringLiteral("%1 %2").arg(QDir(dir).relativeFilePath(p)).arg(modeOf(p), 0, 8);
    }
    return open;
}

struct DataModule {
    IsolatedSettings settings;
    QStringList errors;
    TDM dm{{binDir(), [this](const QString& m) { errors << m; }}};
};

} // namespace

// A first start and everything the program then writes into the settings directory: the
// directory is 0700 and every file 0600, through copies, empty files, the atomic rewrites of the
// INI files, tab files, the tab journal and its recovery folder, and the configuration viewer.
TEST(SettingsPrivacy, EverythingWrittenIsTheUsersAloneWhateverTheUmask)
{
    PermissiveUmask umask0;
    DataModule m;
    ASSERT_TRUE(m.dm.DataModuleCreate()) << m.errors.join('\n').toStdString();
    const QString dir = m.dm.SettingsDir();
    EXPECT_TRUE(m.dm.TightenedFiles().isEmpty()) << m.dm.TightenedFiles().join(", ").toStdString();
    EXPECT_EQ(modeOf(dir), 0700u);

    m.dm.FSettingsINI().writeString("Options", "DefaultDB", "x");
    ASSERT_OK(m.dm.FlushSettings());
    m.dm.FConnDefsINI().writeString("Secret", "Password", "hunter2");
    ASSERT_OK(m.dm.FConnDefsINI().updateFile());
    ASSERT_OK(ConfigFileText::Save(dir + "Drivers.ini", {"[X]", "BaseDriverID=PG"}));
    ASSERT_OK(WriteTabFile(dir + "Query1.sql", "SELECT 1"));
    TabJournal journal(dir);
    ASSERT_OK(journal.SetTab(1, "/elsewhere/user.sql", QString()));
    ASSERT_OK(journal.WriteRecovery(1, "unsaved"));
    ASSERT_TRUE(QFileInfo::exists(TabJournal::RecoveryFileName(dir, "/elsewhere/user.sql")));

    EXPECT_EQ(openToOthers(dir), QStringList());
    EXPECT_EQ(modeOf(dir + "Settings.ini"), 0600u);
}

// Files outside the settings directory keep the usual rules: a new one follows the umask, an
// existing one keeps its bits.
TEST(SettingsPrivacy, FilesElsewhereFollowTheUsualRules)
{
    PermissiveUmask umask0;
    IsolatedSettings settings;
    ForceSettingsDir(ApplicationTitle());
    const QString outside = settings.root() + "/export.sql";
    ASSERT_EQ(text::writeFileAtomically(outside, "a"), QString());
    EXPECT_EQ(modeOf(outside), 0666u);
    ::chmod(QFile::encodeName(outside).constData(), 0640);
    ASSERT_EQ(text::writeFileAtomically(outside, "b"), QString());
    EXPECT_EQ(modeOf(outside), 0640u);
}

// Files of an older release: the start tightens the directory and every file and folder in it
// (a link is left alone) and lists what it changed, once.
TEST(SettingsPrivacy, StartTightensWhatOthersCouldRead)
{
    PermissiveUmask umask0;
    IsolatedSettings settings;
    const QString dir = settings.settingsDir();
    ASSERT_TRUE(QDir().mkpath(dir + "Recovery"));
    writeFile(dir + "Connections.ini", "[Sales]\nDriverID=PG\nPassword=hunter2\n");
    writeFile(dir + "Recovery/a.sql", "SELECT 1");
    writeFile(dir + "Settings.ini", "");
    ::chmod(QFile::encodeName(dir).constData(), 0755);
    ::chmod(QFile::encodeName(dir + "Connections.ini").constData(), 0644);
    ::chmod(QFile::encodeName(dir + "Recovery").constData(), 0777);
    ::chmod(QFile::encodeName(dir + "Recovery/a.sql").constData(), 0604);
    ::chmod(QFile::encodeName(dir + "Settings.ini").constData(), 0600);
    const QString linkTarget = settings.root() + "/shared.txt";
    writeFile(linkTarget, "x");
    ::chmod(QFile::encodeName(linkTarget).constData(), 0644);
    ASSERT_TRUE(QFile::link(linkTarget, dir + "link.txt"));

    auto dm = std::make_unique<TDM>(TDM::Environment{binDir(), [](const QString&) {}});
    ASSERT_TRUE(dm->DataModuleCreate());
    QStringList changed = dm->TightenedFiles();
    changed.sort();
    EXPECT_EQ(changed, QStringList({".", "Connections.ini", "Recovery", "Recovery/a.sql"}));
    EXPECT_EQ(modeOf(dir), 0700u);
    EXPECT_EQ(modeOf(dir + "Connections.ini"), 0600u);
    EXPECT_EQ(modeOf(dir + "Recovery"), 0700u);
    EXPECT_EQ(modeOf(dir + "Recovery/a.sql"), 0600u);
    EXPECT_EQ(modeOf(linkTarget), 0644u) << "a link's target is not ours";
    EXPECT_EQ(readFile(dir + "Connections.ini"), "[Sales]\nDriverID=PG\nPassword=hunter2\n");

    const QString shown = TightenedFilesText(dm->TightenedFiles());
    EXPECT_TRUE(shown.contains("the settings directory")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("1 more")) << shown.toStdString();

    // The next start finds nothing to report.
    dm.reset();
    TDM again({binDir(), [](const QString&) {}});
    ASSERT_TRUE(again.DataModuleCreate());
    EXPECT_TRUE(again.TightenedFiles().isEmpty());
}
