// Passwords in the desktop keyring: a real gnome-keyring-daemon on a private session bus that
// dbus-run-session starts for this test program, and the connection editor, the data module and
// the console runner on it.
#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>

#include "EditorFixture.h"
#include "connections/TSshTunnelGroup.h"
#include "TreeViewFixture.h"
#include "controls/TQoMemo.h"
#include "datamodule/TTreeItem.h"
#include "db/SystemKeyring.h"

namespace {

// The bus and the keyring service of this test program; the keyring is created unlocked.
class PrivateKeyring : public ::testing::Environment {
public:
    static inline QString busAddress;
    static inline QString unavailable;

    void SetUp() override
    {
        for (const char* tool : {"dbus-run-session", "gnome-keyring-daemon"})
            if (QStandardPaths::findExecutable(tool).isEmpty()) {
                unavailable = QString("%1 is not installed (scripts/setup installs it)").arg(tool);
                return;
            }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_home.path());
        env.insert("XDG_DATA_HOME", m_home.path() + "/data");
        env.insert("XDG_RUNTIME_DIR", m_home.path());
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        m_session.setProcessEnvironment(env);
        // setsid: the session, its bus and the daemon form one process group, ended together.
        m_session.start("setsid", {"dbus-run-session", "--", "sh", "-c",
                                   "printf keyring-pw | gnome-keyring-daemon --foreground --unlock "
                                   "--components=secrets >/dev/null 2>&1 &\n"
                                   "echo \"$DBUS_SESSION_BUS_ADDRESS\"\nexec sleep 600"});
        if (!m_session.waitForStarted() || !m_session.waitForReadyRead(10000)) {
            unavailable = "dbus-run-session did not start";
            return;
        }
        busAddress = QString::fromUtf8(m_session.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress.toUtf8());
        // The daemon owns its bus name a moment after it starts.
        for (int i = 0; i < 100; ++i) {
            QProcess probe;
            probe.setProcessEnvironment(env);
            QProcessEnvironment withBus = env;
            withBus.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
            probe.setProcessEnvironment(withBus);
            probe.start("dbus-send", {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                                      "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"});
            probe.waitForFinished(5000);
            if (probe.readAllStandardOutput().contains("boolean true"))
                return;
            QTest::qWait(50);
        }
        unavailable = "gnome-keyring-daemon did not come up on the private bus";
    }

    void TearDown() override
    {
        if (m_session.state() != QProcess::NotRunning) {
            ::kill(-static_cast<pid_t>(m_session.processId()), SIGTERM);
            m_session.waitForFinished(5000);
        }
    }

private:
    QTemporaryDir m_home;
    QProcess m_session;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new PrivateKeyring);

// Skips when run by hand on a machine without the keyring tools; fails where the suite's
// servers were started (CI), whose setup installs them.
#define SKARVO_REQUIRE_KEYRING()                                                                   \
    do {                                                                                           \
        if (!PrivateKeyring::unavailable.isEmpty()) {                                              \
            if (testServer("postgres").started)                                                    \
                FAIL() << PrivateKeyring::unavailable.toStdString();                               \
            GTEST_SKIP() << PrivateKeyring::unavailable.toStdString();                             \
        }                                                                                          \
    } while (0)

struct ConsoleRun {
    QString out;
    int exitCode = -1;
};

ConsoleRun runConsole(const QString& script, const QString& path, const QString& bus)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(binDir() + "/skarvo", {"-scriptfile", script, path});
    EXPECT_TRUE(p.waitForStarted());
    p.write("\n");
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    return {QString::fromUtf8(p.readAll()), p.exitCode()};
}

} // namespace

// Ticking the box puts the password into the keyring and a key saying so into the file; the
// data module's connections read it from there; renaming moves the secret, unticking brings the
// password back into the file and leaves nothing in the keyring.
TEST(Keyring, EditorStoresMovesAndTakesBackThePassword)
{
    SKARVO_REQUIRE_KEYRING();
    const TestServer pg = testServer("postgres");
    EditorEnv e("");
    e.show(atAdd);
    e.editor->edName->setText("KeyPg");
    e.choose("PostgreSQL");
    const QString password = pg.started ? pg.password : QString("Kr-Only-Pw");
    e.editor->edServer->setText(pg.started ? pg.host : QString("127.0.0.1"));
    e.editor->edUser->setText(pg.started ? pg.user : QString("nobody"));
    e.editor->edPassword->setText(password);
    e.editor->cbSavePasswordInKeyring->setChecked(true);
    e.editor->memParams->setPlainText(QString("Port=%1\nDatabase=%2").arg(pg.port).arg(pg.database));
    Answers ok(mrOk);
    QTest::mouseClick(e.editor->btOK, Qt::LeftButton);
    ASSERT_TRUE(ok.asked.isEmpty()) << ok.asked.join("; ").toStdString();
    EXPECT_EQ(e.dm->FConnDefsINI().readString("KeyPg", "PasswordStore"), "SystemKeyring");
    EXPECT_FALSE(e.dm->FConnDefsINI().valueExists("KeyPg", "Password"));
    EXPECT_FALSE(e.connectionsFile().contains(password));
    ASSERT_OK(db::SystemKeyring::lookup("KeyPg"));
    EXPECT_EQ(db::SystemKeyring::lookup("KeyPg").value(), password);

    // The tree's connection and a caller's connection open with it.
    if (pg.started) {
        EXPECT_OK(e.dm->ReConnect("PG", "KeyPg", pg.database));
        EXPECT_OK(e.dm->CreateConnection("PG", "KeyPg", pg.database));
    }

    // Editing shows the password from the keyring; renaming moves it.
    e.host.item = TTreeItem::FromRow("PostgreSQL > KeyPg", "KeyPg", {}, 1, 1);
    e.show(atEdit);
    EXPECT_EQ(e.editor->edPassword->text(), password);
    EXPECT_TRUE(e.editor->cbSavePasswordInKeyring->isChecked());
    e.editor->edName->setText("KeyPg2");
    QTest::mouseClick(e.editor->btOK, Qt::LeftButton);
    ASSERT_TRUE(ok.asked.isEmpty()) << ok.asked.join("; ").toStdString();
    EXPECT_FALSE(db::SystemKeyring::lookup("KeyPg").ok());
    EXPECT_EQ(db::SystemKeyring::lookup("KeyPg2").valueOr(QString()), password);

    // Unticked: the password is in the file again, the keyring holds none.
    e.host.item = TTreeItem::FromRow("PostgreSQL > KeyPg2", "KeyPg2", {}, 1, 1);
    e.show(atEdit);
    e.editor->cbSavePasswordInKeyring->setChecked(false);
    QTest::mouseClick(e.editor->btOK, Qt::LeftButton);
    ASSERT_TRUE(ok.asked.isEmpty()) << ok.asked.join("; ").toStdString();
    EXPECT_EQ(e.dm->FConnDefsINI().readString("KeyPg2", "Password"), password);
    EXPECT_FALSE(e.dm->FConnDefsINI().valueExists("KeyPg2", "PasswordStore"));
    const db::Result<QString> gone = db::SystemKeyring::lookup("KeyPg2");
    ASSERT_FALSE(gone.ok());
    EXPECT_TRUE(gone.message().contains("holds no password for connection \"KeyPg2\"")) << gone.message().toStdString();
}

// The console runner reads the keyring too; without a keyring service it says so and what to do.
TEST(Keyring, ConsoleRunnerReadsTheKeyringAndExplainsAMissingOne)
{
    SKARVO_REQUIRE_KEYRING();
    const TestServer pg = testServer("postgres");
    if (!pg.started)
        GTEST_SKIP() << "the PostgreSQL test server does not run; start it with scripts/test-servers start";
    IsolatedSettings iso;
    writeFile(iso.settingsDir() + "Connections.ini",
              QString("[KeyRun]\nDriverID=PG\nServer=%1\nPort=%2\nUser_Name=%3\nPasswordStore=SystemKeyring\n")
                  .arg(pg.host)
                  .arg(pg.port)
                  .arg(pg.user)
                  .toUtf8());
    ASSERT_OK(db::SystemKeyring::store("KeyRun", pg.password));
    const QString script = writeFile(iso.root() + "/s.sql", "select 'from the keyring' as k;\n");
    const QString path = "PostgreSQL > KeyRun > " + pg.database;

    const ConsoleRun withKeyring = runConsole(script, path, PrivateKeyring::busAddress);
    EXPECT_EQ(withKeyring.exitCode, 1) << withKeyring.out.toStdString();
    EXPECT_TRUE(withKeyring.out.contains("from the keyring")) << withKeyring.out.toStdString();

    const ConsoleRun without = runConsole(script, path, "unix:path=" + iso.root() + "/no-bus");
    EXPECT_EQ(without.exitCode, 0);
    EXPECT_TRUE(without.out.contains("[Keyring] Reading the password of connection \"KeyRun\": the system keyring "
                                     "cannot be used"))
        << without.out.toStdString();
    EXPECT_TRUE(without.out.contains("keep the password in the connection file")) << without.out.toStdString();
    ASSERT_OK(db::SystemKeyring::remove("KeyRun"));
}

// Deleting a connection in the tree deletes its secret, and only its.
TEST(Keyring, DeletingAConnectionDeletesItsSecret)
{
    SKARVO_REQUIRE_KEYRING();
    TreeViewEnv e("[Demo]\nDriverID=SQLite\nDatabase=demo.db\n"
                  "[Other]\nDriverID=SQLite\nDatabase=other.db\nPasswordStore=SystemKeyring\n"
                  "SSHPasswordStore=SystemKeyring\n");
    ASSERT_OK(db::SystemKeyring::store("Other", "pw-other"));
    ASSERT_OK(db::SystemKeyring::store("Other (SSH)", "ssh-pw-other"));
    ASSERT_OK(db::SystemKeyring::store("Demo", "pw-demo"));
    ASSERT_TRUE(e.view->LocateTreeId("SQLite > Other"));
    Answers ok(mrOk);
    e.commands->acDeleteConnection->trigger();
    EXPECT_EQ(ok.asked, QStringList{"Are you sure you want to delete connection \"SQLite > Other\"?"});
    EXPECT_FALSE(e.m.dm->FConnDefsINI().sectionExists("Other"));
    EXPECT_FALSE(db::SystemKeyring::lookup("Other").ok());
    EXPECT_FALSE(db::SystemKeyring::lookup("Other (SSH)").ok()) << "the tunnel's secret goes with it";
    EXPECT_EQ(db::SystemKeyring::lookup("Demo").valueOr(QString()), "pw-demo");
    ASSERT_OK(db::SystemKeyring::remove("Demo"));
}

// The SSH tunnel's password goes to the keyring as the database's does: the file says where it
// is, and the console runner reaches the database through the tunnel with it.
TEST(Keyring, TheSshTunnelsPasswordIsKeptThereToo)
{
    SKARVO_REQUIRE_KEYRING();
    const TestServer ssh = testServer("ssh");
    if (!ssh.started)
        GTEST_SKIP() << "the SSH test server does not run; start it with scripts/test-servers start";
    EditorEnv e("");
    e.show(atAdd);
    e.editor->edName->setText("KeyTunnel");
    e.choose("PostgreSQL");
    e.editor->edServer->setText(ssh.value("dbhost"));
    e.editor->edUser->setText(ssh.value("tunneluser"));
    e.editor->edPassword->setText(ssh.value("tunnelpassword"));
    e.editor->memParams->setPlainText(QString("Port=%1\nDatabase=%2\nSSHKnownHosts=%3")
                                          .arg(ssh.value("pgport"), ssh.value("database"), ssh.value("knownhosts")));
    SshTunnelFields tunnel;
    tunnel.enabled = true;
    tunnel.host = ssh.host;
    tunnel.port = QString::number(ssh.port);
    tunnel.user = ssh.user;
    tunnel.auth = db::SshTunnelConfig::Auth::Password;
    tunnel.secret = ssh.password;
    tunnel.secretInKeyring = true;
    e.editor->gbSshTunnel->SetFields(tunnel);
    Answers ok(mrOk);
    QTest::mouseClick(e.editor->btOK, Qt::LeftButton);
    ASSERT_TRUE(ok.asked.isEmpty()) << ok.asked.join("; ").toStdString();
    EXPECT_EQ(e.dm->FConnDefsINI().readString("KeyTunnel", "SSHPasswordStore"), "SystemKeyring");
    EXPECT_FALSE(e.connectionsFile().contains(ssh.password)) << e.connectionsFile().toStdString();
    EXPECT_EQ(db::SystemKeyring::lookup(db::SshTunnelConfig::keyringName("KeyTunnel")).valueOr(QString()),
              ssh.password);

    const QString path = "PostgreSQL > KeyTunnel > " + ssh.value("database");
    const QString script = writeFile(e.iso.root() + "/tunnel.sql", "select 'through the tunnel' as t;\n");
    const ConsoleRun run = runConsole(script, path, PrivateKeyring::busAddress);
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("through the tunnel")) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(ssh.password));
}
