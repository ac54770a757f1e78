// Fetching 1,000,000 rows × 10 columns from PostgreSQL through the built-in SSH tunnel against the
// same fetch through OpenSSH's own forward (`ssh -N -L`) to the same SSH server and database, on
// the test servers (scripts/test-servers start). Both sides use the program's PostgreSQL driver
// into a MemTable on a connection opened before the rounds; only the tunnel differs. The rounds
// alternate the two sides (and which goes first); the ratio of each round is printed with the
// median and the spread.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "BenchServer.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"
#include "db/ResultSink.h"

namespace {

constexpr int kRows = 1000000;
// The count is odd, so after sorting, ratios[ratios.size() / 2] (index 3 of 7) is the middle
// round.
constexpr int kRounds = 7;
const char* const kSelect =
    "SELECT id, qty, price, ratio, name, code, flag, day, stamp, note FROM bench_tunnel_rows";

// Collects the fetch into a MemTable and keeps a shared pointer to it, so fetchMs can read the row
// count after execute returns. The statement-done and server-message callbacks are ignored.
class TableSink : public db::ResultSink {
public:
    db::MemTablePtr beginResultSet(const db::FieldDefs& fields) override
    {
        table = std::make_shared<db::MemTable>(fields);
        return table;
    }
    void statementDone(qint64) override {}
    void serverMessage(const QString&) override {}
    db::MemTablePtr table;
};

int freePort()
{
    // Binds a loopback socket to port 0 (sin_port is left zero by a{}), so the kernel picks a free
    // port. It reads the chosen port back, then closes the socket so ssh can bind that port.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    ::close(fd);
    return ntohs(a.sin_port);
}

bool accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(quint16(port));
    // A successful connect to the loopback port means something is listening there, here the ssh
    // forward.
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

double fetchMs(db::Connection& c, qint64* rows)
{
    // The time covers the whole execute, from sending the query to the last row landing in the
    // sink's table.
    QElapsedTimer t;
    t.start();
    TableSink sink;
    const db::Result<> e = c.execute(kSelect, sink);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    // A failed fetch ends the process, so a round is never timed on an error.
    if (!e.ok()) {
        std::fprintf(stderr, "fetch failed: %s\n", qPrintable(e.message()));
        std::exit(1);
    }
    *rows = sink.table ? sink.table->rowCount() : 0;
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    // The application object exists before the QProcess and the connections below.
    QCoreApplication app(argc, argv);
    const BenchServer ssh = benchServer(QStringLiteral("ssh"));
    const BenchServer pg = benchServer(QStringLiteral("postgres"));
    if (!ssh.started || !pg.started) {
        std::fprintf(stderr, "The SSH and PostgreSQL test servers do not run: scripts/test-servers start\n");
        return 1;
    }
    // Reads the named setting from the SSH test server's values, such as the key file, the known
    // hosts, and the database host and port that the SSH server connects to.
    const auto value = [&](const char* k) { return ssh.values.value(QString::fromLatin1(k)); };

    // The table, made once by the test user directly.
    {
        auto direct = db::DriverRegistry::create(QStringLiteral("PG"), {{"Server", pg.host},
                                                                        {"Port", QString::number(pg.port)},
                                                                        {"Database", pg.database},
                                                                        {"User_Name", pg.user},
                                                                        {"Password", pg.password}})
                          .value();
        if (!direct->open().ok())
            return 1;
        db::Query q(direct.get());
        // The table is rebuilt only when counting fails or gives a number other than 1,000,000
        // rows, so later runs reuse it.
        if (!(q.exec(QStringLiteral("SELECT count(*) FROM bench_tunnel_rows")).ok() &&
              q.value(0).toLongLong() == kRows)) {
            // generate_series makes g from 1 to 1,000,000, and note repeats 'n' g % 40 times,
            // giving 0 to 39 characters. ANALYZE refreshes the planner's statistics after the
            // load.
            const db::Result<> made = q.exec(QStringLiteral(
                "DROP TABLE IF EXISTS bench_tunnel_rows;"
                "CREATE TABLE bench_tunnel_rows (id int PRIMARY KEY, qty bigint, price numeric(12,2), ratio "
                "double precision, name text, code varchar(20), flag boolean, day date, stamp timestamp, note text);"
                "INSERT INTO bench_tunnel_rows SELECT g, g::bigint * 1000003, (g % 100000) / 100.0 + 1000, "
                "g / 7.0, 'name ' || g, 'C' || (g % 9973), g % 2 = 0, date '2020-01-01' + (g % 3000), "
                "timestamp '2020-01-01' + g * interval '1 second', repeat('n', g % 40) "
                "FROM generate_series(1, 1000000) g;"
                "ANALYZE bench_tunnel_rows"));
            if (!made.ok()) {
                std::fprintf(stderr, "%s\n", qPrintable(made.message()));
                return 1;
            }
        }
    }

    // Both sides share the database and credentials, so only the route to the server differs.
    db::ConnectionParams base{{"Database", pg.database},
                              {"User_Name", value("tunneluser")},
                              {"Password", value("tunnelpassword")}};

    // Built in: the program's own tunnel.
    db::ConnectionParams builtIn = base;
    // Server and Port name the database as the SSH server reaches it. The remaining keys have the
    // driver tunnel through that SSH server with the user's key file and known hosts.
    const db::ConnectionParams tunnelKeys{{"Server", value("dbhost")},
                                                     {"Port", value("pgport")},
                                                     {"SSHTunnel", "True"},
                                                     {"SSHHost", ssh.host},
                                                     {"SSHPort", QString::number(ssh.port)},
                                                     {"SSHUser", ssh.user},
                                                     {"SSHAuth", "KeyFile"},
                                                     {"SSHKeyFile", value("userkey")},
                                                     {"SSHKnownHosts", value("knownhosts")}};
    for (const auto& [k, val] : tunnelKeys.items())
        builtIn.setValue(k, val);
    auto ours = db::DriverRegistry::create(QStringLiteral("PG"), builtIn).value();
    if (db::Result<> e = ours->open(); !e.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }

    // OpenSSH: ssh -N -L to the same SSH server and database.
    const int localPort = freePort();
    QProcess openssh;
    // BatchMode stops ssh from prompting, and StrictHostKeyChecking with the given known-hosts
    // file refuses unknown host keys. ExitOnForwardFailure makes ssh quit if the local forward
    // cannot be set up.
    openssh.start(QStringLiteral("ssh"),
                  {"-N", "-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=yes", "-o",
                   "UserKnownHostsFile=" + value("knownhosts"), "-o", "ExitOnForwardFailure=yes", "-i",
                   value("userkey"), "-p", QString::number(ssh.port),
                   "-L", QStringLiteral("%1:%2:%3").arg(localPort).arg(value("dbhost"), value("pgport")),
                   ssh.user + QLatin1Char('@') + ssh.host});
    // Polls every 25 ms, up to 200 times (about 5 s), until the forward accepts. If it never does,
    // the open below fails and prints ssh's stderr.
    for (int i = 0; i < 200 && !accepts(localPort); ++i)
        QThread::msleep(25);
    db::ConnectionParams viaOpenSsh = base;
    viaOpenSsh.setValue("Server", QStringLiteral("127.0.0.1"));
    viaOpenSsh.setValue("Port", QString::number(localPort));
    auto theirs = db::DriverRegistry::create(QStringLiteral("PG"), viaOpenSsh).value();
    if (db::Result<> e = theirs->open(); !e.ok()) {
        std::fprintf(stderr, "ssh -N -L: %s\n%s\n", qPrintable(e.message()),
                     openssh.readAllStandardError().constData());
        return 1;
    }

    std::printf("PostgreSQL fetch of %d rows x 10 columns into a MemTable, %d rounds, sides alternating\n", kRows,
                kRounds);
    std::printf("  built-in: %s\n", qPrintable(ours->tunnelDescription()));
    std::printf("  OpenSSH:  ssh -N -L %d:%s:%s %s@%s:%d\n", localPort, qPrintable(value("dbhost")),
                qPrintable(value("pgport")), qPrintable(ssh.user), qPrintable(ssh.host), ssh.port);
    qint64 rows = 0;
    // These first fetches are not recorded.
    fetchMs(*ours, &rows); // warm both servers' caches
    fetchMs(*theirs, &rows);
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
        double a = 0, b = 0;
        // Even rounds fetch built-in first and odd rounds OpenSSH first, so neither side always
        // gets to go second.
        if (round % 2 == 0) {
            a = fetchMs(*ours, &rows);
            b = fetchMs(*theirs, &rows);
        } else {
            b = fetchMs(*theirs, &rows);
            a = fetchMs(*ours, &rows);
        }
        // A ratio above 1 means the built-in tunnel was slower; for example, 1200 ms against 1000
        // ms gives 1.20.
        ratios.push_back(a / b);
        std::printf("  round %d: built-in %.0f ms, OpenSSH %.0f ms, ratio %.2f (%lld rows)\n", round + 1, a, b, a / b,
                    qlonglong(rows));
    }
    // After sorting, front and back give the smallest and largest ratio for the spread.
    std::sort(ratios.begin(), ratios.end());
    std::printf("built-in tunnel / ssh -N -L: median %.2f, spread %.2f-%.2f (goal <= 1.2)\n",
                ratios[ratios.size() / 2], ratios.front(), ratios.back());
    // Both connections close before ssh is terminated, so neither is still using the forward when
    // it goes.
    ours->close();
    theirs->close();
    openssh.terminate();
    openssh.waitForFinished();
    return 0;
}
