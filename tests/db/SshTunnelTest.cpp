// Connections through the built-in SSH tunnel, against the OpenSSH server of scripts/test-servers.
// The databases accept the tunnel-only users from the SSH server's network namespace alone, so a
// successful login proves that the traffic went through the tunnel.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "SshTestServer.h"
#include "TestEnv.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"
#include "db/SshTunnel.h"
#include "db/SshTunnels.h"

namespace {

std::string str(const QString& s)
{
    return s.toStdString();
}

// What a program runs and prints.
QString run(const QString& program, const QStringList& args, const QMap<QString, QString>& env = {})
{
    // Waits up to 30 seconds; standard output and standard error are joined, so a tool's error
    // text appears in the result.
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (auto it = env.begin(); it != env.end(); ++it)
        e.insert(it.key(), it.value());
    p.setProcessEnvironment(e);
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
}

// "SHA256:..." of a public key file, as OpenSSH prints it.
QString fingerprintOf(const QString& publicKeyFile)
{
    // ssh-keygen -l prints the bit count, the fingerprint, the comment and the type, separated by
    // spaces, so field 1 is the "SHA256:..." fingerprint.
    return run("ssh-keygen", {"-l", "-E", "sha256", "-f", publicKeyFile}).section(' ', 1, 1);
}

int entriesIn(const QString& dir)
{
    // Used on /proc/self/task and /proc/self/fd to count this process's threads and open
    // descriptors.
    return int(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

bool portAccepts(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    // True only when something accepts a TCP connection on that loopback port.
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

db::ConnectionPtr connection(const QString& driver, const db::ConnectionParams& params)
{
    return db::DriverRegistry::create(driver, params).value();
}

QString scalar(db::Connection& c, const QString& sql)
{
    db::Query q(&c);
    const db::Result<> e = q.exec(sql);
    if (!e.ok())
        return "error: " + e.message();
    // A failed query returns its message prefixed with "error: ", so the assertion output shows
    // why it failed.
    return q.table()->textValue(0, 0);
}

// One database reached through the tunnel: its driver, a factory for its tunnelled parameters and
// a query that returns the client address as the server sees it.
struct Route {
    const char* name;
    QString driver;
    std::function<db::ConnectionParams()> params;
    QString clientAddressSql;
};

const Route kRoutes[] = {
    {"PostgreSQL", "PG", [] { return SshTestServer::pg(); }, "SELECT host(inet_client_addr())"},
    {"MariaDB", "MySQL", [] { return SshTestServer::mysql(); }, "SELECT SUBSTRING_INDEX(USER(), '@', -1)"},
};

TEST(SshTunnel, DatabasesAreReachedThroughTheSshServerAndNothingIsLeftBehind)
{
    SKARVO_REQUIRE_SSH();
    const TestServer ssh = SshTestServer::server();
    // Counted before any tunnel exists, so any leftover thread or descriptor shows up at the end.
    const int threadsBefore = entriesIn("/proc/self/task");
    const int filesBefore = entriesIn("/proc/self/fd");
    for (const Route& r : kRoutes) {
        SCOPED_TRACE(r.name);
        // Directly, the tunnel-only user is refused.
        db::ConnectionParams direct = r.params();
        // The same definition without the tunnel goes straight to the database, which refuses the
        // tunnel-only user there.
        direct.setValue("SSHTunnel", "False");
        EXPECT_FALSE(connection(r.driver, direct)->open().ok());

        auto a = connection(r.driver, r.params());
        auto b = connection(r.driver, r.params());
        ASSERT_OK(a->open());
        ASSERT_OK(b->open());
        // The database sees the SSH server's address, which shows the connection came through the
        // tunnel.
        EXPECT_EQ(str(scalar(*a, r.clientAddressSql)), str(ssh.host)) << "the server saw the SSH server's address";
        EXPECT_EQ(str(a->tunnelDescription()), str(QString("SSH to %1:%2, key %3")
                                                     .arg(ssh.host)
                                                     .arg(ssh.port)
                                                     .arg(fingerprintOf(ssh.value("hostkey")))));
        EXPECT_EQ(db::SshTunnels::aliveCount(), 1) << "connections that go the same way share a tunnel";
        // While a connection is open, its Server and Port point at the local end of the forward;
        // close restores the definition's own values.
        EXPECT_EQ(a->params().value("Server"), "127.0.0.1");
        const quint16 localPort = quint16(a->params().value("Port").toUInt());
        a->close();
        EXPECT_EQ(a->params().value("Server"), ssh.value("dbhost")) << "the definition's own address is back";
        EXPECT_EQ(str(scalar(*b, "SELECT 42")), "42") << "the other connection keeps the tunnel";
        // The shared tunnel ends only when its last connection closes.
        b->close();
        EXPECT_EQ(db::SshTunnels::aliveCount(), 0);
        EXPECT_FALSE(portAccepts(localPort)) << "the listening port is closed";
    }
    EXPECT_EQ(entriesIn("/proc/self/task"), threadsBefore) << "no tunnel thread is left";
    EXPECT_EQ(entriesIn("/proc/self/fd"), filesBefore) << "no socket is left";
}

TEST(SshTunnel, HostKeysAreCheckedAgainstTheKnownHostsFile)
{
    SKARVO_REQUIRE_SSH();
    const TestServer ssh = SshTestServer::server();
    QTemporaryDir dir;
    // The path points into a subdirectory nothing has created, so both the file and its directory
    // start absent.
    const QString known = dir.filePath("ssh/known_hosts");
    const QString fingerprint = fingerprintOf(ssh.value("hostkey"));
    db::ConnectionParams p = SshTestServer::pg();
    p.setValue("SSHKnownHosts", known);
    // The same parameters give the tunnel configuration that trustHostKey writes for.
    const db::SshTunnelConfig config = db::SshTunnelConfig::fromParams("PG", p).value();

    // Unknown: refused, naming the key's type and fingerprint.
    const db::Result<> unknown = connection("PG", p)->open();
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().layerCode, db::SshTunnel::HostKeyUnknown);
    db::SshTunnel::HostKey offered;
    // unknownHostKeyOf recovers the offered key's type and fingerprint from the error.
    ASSERT_TRUE(db::SshTunnel::unknownHostKeyOf(unknown.error(), &offered)) << str(unknown.message());
    EXPECT_EQ(str(offered.type), "ssh-ed25519");
    EXPECT_EQ(str(offered.fingerprint), str(fingerprint));

    // Accepting another key than the one offered writes nothing.
    EXPECT_FALSE(db::SshTunnel::trustHostKey(config, "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA").ok());
    EXPECT_FALSE(QFile::exists(known));
    ASSERT_OK(db::SshTunnel::trustHostKey(config, offered.fingerprint));
    // The accepted key is written for the server as "[host]:port".
    EXPECT_TRUE(QString::fromLatin1(readFile(known)).contains(QString("[%1]:%2").arg(ssh.host).arg(ssh.port)));
    auto accepted = connection("PG", p);
    ASSERT_OK(accepted->open());
    accepted->close();

    // Changed: the file knows another key for the server; nothing is sent.
    const QString otherKey = QString::fromLatin1(readFile(ssh.value("otherhostkey") + ".pub")).section(' ', 0, 1);
    writeFile(known, QString("[%1]:%2 %3\n").arg(ssh.host).arg(ssh.port).arg(otherKey).toUtf8());
    const db::Result<> changed = connection("PG", p)->open();
    ASSERT_FALSE(changed.ok());
    EXPECT_EQ(changed.error().layerCode, db::SshTunnel::HostKeyChanged);
    EXPECT_TRUE(changed.message().contains(fingerprint)) << str(changed.message());
    EXPECT_TRUE(changed.message().contains(fingerprintOf(ssh.value("otherhostkey") + ".pub"))) << str(changed.message());
    EXPECT_FALSE(db::SshTunnel::trustHostKey(config, fingerprint).ok()) << "a changed key is never accepted here";
    // Failed opens leave no tunnel behind.
    EXPECT_EQ(db::SshTunnels::aliveCount(), 0);
}

TEST(SshTunnel, EveryWayOfLoggingInWorksAndEachFailureSaysWhatFailed)
{
    SKARVO_REQUIRE_SSH();
    const TestServer ssh = SshTestServer::server();
    QTemporaryDir dir;
    // An agent holding the user's key, for agent authentication.
    const QString agentSocket = dir.filePath("agent.sock");
    QProcess agent;
    // -D keeps the agent in the foreground so it can be killed at the end, and -a puts its socket
    // in the temporary directory.
    agent.start("ssh-agent", {"-D", "-a", agentSocket});
    ASSERT_TRUE(agent.waitForStarted());
    // Polls for the agent's socket for up to 100 × 20 ms, two seconds in all.
    for (int i = 0; i < 100 && !QFile::exists(agentSocket); ++i)
        QThread::msleep(20);
    run("ssh-add", {ssh.value("userkey")}, {{"SSH_AUTH_SOCK", agentSocket}});
    // The current value is saved so it can be restored once every case has run.
    const QByteArray oldAgent = qgetenv("SSH_AUTH_SOCK");

    struct Case {
        const char* what;
        db::ConnectionParams more;
        QString agent;   // SSH_AUTH_SOCK for the case
        QString failure; // empty: the login works
        int layerCode;
    };
    const QString secret = "not-the-passphrase-7f3a";
    // The first case uses the key file from tunnel() unchanged; a layer code of 0 in a failure
    // case means the error comes from the database, not the SSH layer, so its prefix and code are
    // not checked.
    const std::vector<Case> cases = {
        {"key file", {}, {}, {}, 0},
        {"key with passphrase", {{"SSHKeyFile", ssh.value("passkey")}, {"SSHPassword", ssh.value("passphrase")}}, {}, {}, 0},
        {"password", {{"SSHAuth", "Password"}, {"SSHPassword", ssh.password}}, {}, {}, 0},
        {"agent", {{"SSHAuth", "Agent"}}, agentSocket, {}, 0},
        {"a key the server does not know", {{"SSHKeyFile", ssh.value("strangerkey")}}, {}, "is not accepted for user",
         db::SshTunnel::AuthenticationRefused},
        {"missing key file", {{"SSHKeyFile", dir.filePath("nothing")}}, {}, "does not exist",
         db::SshTunnel::AuthenticationRefused},
        {"passphrase missing", {{"SSHKeyFile", ssh.value("passkey")}}, {}, "needs a passphrase",
         db::SshTunnel::AuthenticationRefused},
        {"wrong passphrase", {{"SSHKeyFile", ssh.value("passkey")}, {"SSHPassword", secret}}, {}, "wrong passphrase",
         db::SshTunnel::AuthenticationRefused},
        {"wrong password", {{"SSHAuth", "Password"}, {"SSHPassword", secret}}, {}, "the password is not accepted",
         db::SshTunnel::AuthenticationRefused},
        {"no agent", {{"SSHAuth", "Agent"}}, {}, "No SSH agent", db::SshTunnel::AuthenticationRefused},
        {"SSH server unreachable", {{"SSHPort", "1"}}, {}, "Cannot reach the SSH server", db::SshTunnel::Unreachable},
        {"forward refused", {{"Port", "1"}}, {}, "refused to forward to", db::SshTunnel::ForwardRefused},
        {"database refuses", {{"Password", "wrong-db-password"}}, {}, "password authentication failed", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SSH_AUTH_SOCK is set only for the agent case and unset otherwise, so the "no agent" case
        // finds none.
        if (c.agent.isEmpty())
            qunsetenv("SSH_AUTH_SOCK");
        else
            qputenv("SSH_AUTH_SOCK", c.agent.toLocal8Bit());
        auto conn = connection("PG", SshTestServer::with(SshTestServer::pg(), c.more));
        const db::Result<> opened = conn->open();
        if (c.failure.isEmpty()) {
            ASSERT_OK(opened);
            EXPECT_EQ(str(scalar(*conn, "SELECT 1")), "1");
            conn->close();
            continue;
        }
        ASSERT_FALSE(opened.ok());
        EXPECT_TRUE(opened.message().contains(c.failure)) << str(opened.message());
        // The secret is tried as both a passphrase and a password, and it must never be echoed in
        // an error.
        EXPECT_FALSE(opened.message().contains(secret)) << "secrets never appear in a message";
        if (c.layerCode != 0) {
            // SSH-layer errors carry the driver tag followed by the SSH tag.
            EXPECT_TRUE(opened.message().startsWith("[PG][SSH] ")) << str(opened.message());
            EXPECT_EQ(opened.error().layerCode, c.layerCode);
        }
        EXPECT_EQ(db::SshTunnels::aliveCount(), 0);
    }
    if (oldAgent.isEmpty())
        qunsetenv("SSH_AUTH_SOCK");
    else
        qputenv("SSH_AUTH_SOCK", oldAgent);
    agent.kill();
    agent.waitForFinished();
}

// An SSH server of the test's own in the namespace, to be killed in the middle of a fetch.
class OwnSshServer {
public:
    // Starts sshd inside the test servers' network namespace, in the foreground (-D) with its log
    // on stderr (-e), using the shared configuration but its own port and a pid file in a
    // temporary directory.
    explicit OwnSshServer(int port) : m_port(port)
    {
        const TestServer ssh = SshTestServer::server();
        m_process.start("ip", {"netns", "exec", ssh.value("netns"), "/usr/sbin/sshd", "-D", "-e", "-f",
                               ssh.value("sshdconfig"), "-o", QString("Port=%1").arg(port), "-o",
                               "PidFile=" + m_dir.filePath("sshd.pid")});
        // Waits up to 200 × 25 ms for the pid file, then 100 ms more before connections are tried.
        for (int i = 0; i < 200 && !QFile::exists(m_dir.filePath("sshd.pid")); ++i)
            QThread::msleep(25);
        QThread::msleep(100);
    }
    ~OwnSshServer() { kill(); }
    // The server and the processes of its sessions (each in a session of its own).
    void kill()
    {
        const pid_t master = pid_t(m_process.processId());
        // processId is 0 once the process has ended, so killing again, as the destructor does,
        // returns at once.
        if (master <= 0)
            return;
        for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            // In /proc/<pid>/stat, the text after the ')' that closes the command name begins with
            // a space, so field 2 is the parent pid; each child of the master is killed with its
            // whole process group.
            const QList<QByteArray> stat = readFile("/proc/" + pid + "/stat").split(')').value(1).split(' ');
            if (stat.size() > 2 && stat[2].toInt() == master)
                ::kill(-pid_t(pid.toInt()), SIGKILL);
        }
        ::kill(master, SIGKILL);
        m_process.waitForFinished();
    }
    QString port() const { return QString::number(m_port); }

private:
    int m_port;
    QTemporaryDir m_dir;
    QProcess m_process;
};

TEST(SshTunnel, AnSshServerKilledDuringAFetchEndsItWithAnErrorAndTheNextOpenReconnects)
{
    SKARVO_REQUIRE_SSH();
    const TestServer ssh = SshTestServer::server();
    // One port above the shared SSH server, so that server keeps running.
    const int port = ssh.port + 1;
    db::ConnectionParams p = SshTestServer::pg();
    p.setValue("SSHPort", QString::number(port));
    // The known-hosts entry names the shared server's port; this one has the same key.
    QTemporaryDir dir;
    const QString known = dir.filePath("known_hosts");
    // Rewrites ":port " in the shared known-hosts entries to the new port and keeps the same key.
    writeFile(known, QString::fromLatin1(readFile(ssh.value("knownhosts")))
                         .replace(QString(":%1 ").arg(ssh.port), QString(":%1 ").arg(port))
                         .toUtf8());
    p.setValue("SSHKnownHosts", known);

    auto server = std::make_unique<OwnSshServer>(port);
    auto conn = connection("PG", p);
    ASSERT_OK(conn->open());

    // A sink that kills the SSH server once the first rows are in.
    struct KillingSink : db::ResultSink {
        std::function<void()> onRows;
        bool killed = false;
        qint64 rows = 0;
        db::MemTablePtr beginResultSet(const db::FieldDefs& f) override { return std::make_shared<db::MemTable>(f); }
        bool rowsFetched(db::MemTable& t) override
        {
            rows = t.recordCount();
            if (!killed && rows > 1000) {
                killed = true;
                onRows();
            }
            // Always asks for more rows, so only the tunnel ending can stop the fetch.
            return true;
        }
        void statementDone(qint64) override {}
        void serverMessage(const QString&) override {}
    } sink;
    sink.onRows = [&] { server->kill(); };
    const db::Result<> fetched =
        conn->execute("SELECT g, repeat('x', 100) FROM generate_series(1, 20000000) AS g", sink);
    ASSERT_TRUE(sink.killed);
    ASSERT_FALSE(fetched.ok()) << "a fetch cut off by the tunnel is not a success";
    EXPECT_TRUE(fetched.message().contains("[SSH] The tunnel ended")) << str(fetched.message());
    conn->close();

    // A new server on the same port; the next open must build a fresh tunnel rather than reuse the
    // dead one.
    server = std::make_unique<OwnSshServer>(port);
    ASSERT_OK(conn->open());
    EXPECT_EQ(str(scalar(*conn, "SELECT 7")), "7");
    conn->close();
    EXPECT_EQ(db::SshTunnels::aliveCount(), 0);
}

} // namespace
