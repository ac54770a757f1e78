/*
 * Captures the statements that one test connection sends, as the server's own log records them,
 * and returns them in batches. start() picks a route from the driver id. For PostgreSQL, a
 * superuser connection grants the test user the right to set log_statement, the tested session
 * turns it on, and a PgLog reads the server's log file for that backend's pid. For MySQL, a second
 * connection switches the general log on for the table while keeping its own session unlogged, and
 * a MariaLog queries mysql.general_log by thread id and start time. Each take() returns only what
 * was logged after the previous one.
 */
#include "StatementLog.h"

#include <QFile>
#include <QRegularExpression>

#include "TestEnv.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"

namespace {

// The first value of `sql`'s first row on `c`.
db::Result<QString> scalar(db::Connection& c, const QString& sql)
{
    db::Query q(&c);
    // An exec failure passes its error through unchanged.
    if (db::Result<> e = q.exec(sql); !e.ok())
        return e.error();
    // A statement that yields no row is an error, so callers never read value(0) of an empty
    // result.
    if (!q.isActive() || q.eof())
        return db::Error::make("[StatementLog] no row from: " + sql);
    return q.value(0).toString();
}

// Reads one backend's statements from the PostgreSQL log file, remembering in m_offset how many
// bytes earlier calls consumed.
class PgLog : public StatementLog {
public:
    PgLog(QString file, QString pid, qint64 offset) : m_file(std::move(file)), m_pid(std::move(pid)), m_offset(offset) {}

    db::Result<QStringList> take() override
    {
        QFile f(m_file);
        // The file is reopened on each call, and seeking to the stored offset skips everything an
        // earlier take() already returned.
        if (!f.open(QIODevice::ReadOnly) || !f.seek(m_offset))
            return db::Error::make("[StatementLog] cannot read " + m_file);
        const QByteArray added = f.readAll();
        m_offset += added.size();
        // "<time> [<pid>] LOG:  statement: <text>" or "... LOG:  execute <name>: <text>"; a
        // statement of several lines goes on in lines that begin with a tab.
        static const QRegularExpression head(R"(^\S+ \S+ \S+ \[(\d+)\] LOG:  (?:statement|execute [^:]*): (.*)$)");
        QStringList out;
        // inOurs says whether the last head line was m_pid's, so that tab lines join only our
        // statements. With pid 123, the lines "... [123] LOG:  statement: SELECT 1," and "\tFROM
        // t" give "SELECT 1,\nFROM t".
        bool inOurs = false;
        for (const QString& line : QString::fromUtf8(added).split('\n')) {
            const QRegularExpressionMatch m = head.match(line);
            if (m.hasMatch()) {
                // A head line of another pid ends our statement, so its continuation lines are
                // ignored.
                inOurs = m.captured(1) == m_pid;
                if (inOurs)
                    out << m.captured(2);
            } else if (line.startsWith('\t') && inOurs && !out.isEmpty()) {
                out.last() += '\n' + line.mid(1);
            } else {
                // Any other line, such as another message kind or a blank line, ends the
                // continuation so that later tab lines are not taken.
                inOurs = false;
            }
        }
        for (QString& s : out)
            s = s.trimmed();
        return out;
    }

private:
    QString m_file, m_pid;
    qint64 m_offset;
};

// Reads one thread's statements from mysql.general_log over a separate reader connection, whose
// session is unlogged, so these reads do not show up in the results.
class MariaLog : public StatementLog {
public:
    MariaLog(db::ConnectionPtr reader, QString thread, QString since)
        : m_reader(std::move(reader)), m_thread(std::move(thread)), m_since(std::move(since))
    {}

    db::Result<QStringList> take() override
    {
        // The CSV table gives its rows in the order they were written.
        db::Query q(m_reader.get());
        // The placeholders bind in order: the thread id, then the server time that start()
        // recorded.
        q.setParams({m_thread, m_since});
        if (db::Result<> e = q.exec("SELECT argument, event_time FROM mysql.general_log "
                                    "WHERE thread_id = ? AND command_type IN ('Query', 'Execute') AND event_time >= ?");
            !e.ok())
            return e.error();
        QStringList out;
        // The query returns every matching row each time, so rows below m_taken are skipped. If
        // the first call sees 3 rows, it returns all 3 and sets m_taken to 3; if a later call sees
        // 5, it returns rows 3 and 4.
        for (int i = 0; q.isActive() && i < q.table()->rowCount(); ++i) {
            if (i >= m_taken)
                out << q.table()->value(i, 0).toString().trimmed();
        }
        m_taken += int(out.size());
        return out;
    }

private:
    db::ConnectionPtr m_reader;
    QString m_thread, m_since;
    int m_taken = 0;
};

} // namespace

db::Result<std::unique_ptr<StatementLog>> StatementLog::start(db::Connection& c)
{
    // Each setup step returns its error at once, so a failed start yields no log object.
    if (c.driverId() == "PG") {
        const TestServer s = testServer("postgres");
        // Only a superuser may hand out the right to set log_statement; the session then sets it
        // for itself alone.
        auto admin = db::DriverRegistry::create(
            "PG", {{"Server", s.host}, {"Port", QString::number(s.port)}, {"Database", s.database},
                   {"User_Name", s.value("superuser")}, {"Password", s.value("superpassword")}});
        if (!admin.ok())
            return admin.error();
        if (db::Result<> e = admin.value()->open(); !e.ok())
            return e.error();
        db::Query grant(admin.value().get());
        // The SET below can only succeed if `c` logs in as s.user, the user this grant names.
        if (db::Result<> e = grant.exec(QString("GRANT SET ON PARAMETER log_statement TO %1").arg(s.user)); !e.ok())
            return e.error();
        db::Query set(&c);
        // The SET runs on `c` itself, so only that session's statements are logged.
        if (db::Result<> e = set.exec("SET log_statement = 'all'"); !e.ok())
            return e.error();
        const db::Result<QString> pid = scalar(c, "SELECT pg_backend_pid()");
        if (!pid.ok())
            return pid.error();
        const QString file = s.value("log");
        if (file.isEmpty())
            return db::Error::make("[StatementLog] servers.ini names no log of the PostgreSQL server");
        // Reading starts at the file's size at this point.
        auto log = std::make_unique<PgLog>(file, pid.value(), QFile(file).size());
        (void)log->take(); // the lines of the pid query
        return std::unique_ptr<StatementLog>(std::move(log));
    }
    if (c.driverId() == "MySQL") {
        // The general log records only sessions that ask for it: sql_log_off is on for the rest.
        db::ConnectionPtr reader = db::DriverRegistry::create("MySQL", c.params()).value();
        if (db::Result<> e = reader->open(); !e.ok())
            return e.error();
        db::Query setup(reader.get());
        // The session's sql_log_off comes first, so neither these global settings nor the reader's
        // later SELECTs are logged. The global sql_log_off keeps every other session out of the
        // log, and log_output including TABLE makes mysql.general_log fill.
        for (const char* sql : {"SET SESSION sql_log_off = 1", "SET GLOBAL sql_log_off = 1",
                                "SET GLOBAL log_output = 'FILE,TABLE'", "SET GLOBAL general_log = 1"})
            if (db::Result<> e = setup.exec(sql); !e.ok())
                return e.error();
        db::Query on(&c);
        if (db::Result<> e = on.exec("SET SESSION sql_log_off = 0"); !e.ok())
            return e.error();
        const db::Result<QString> thread = scalar(c, "SELECT CONNECTION_ID()");
        // `since` is read from the server clock to the microsecond after `c` has logging on.
        // take() counts only rows at or after it, which excludes entries from earlier runs.
        const db::Result<QString> since = scalar(*reader, "SELECT NOW(6)");
        if (!thread.ok())
            return thread.error();
        if (!since.ok())
            return since.error();
        return std::unique_ptr<StatementLog>(std::make_unique<MariaLog>(std::move(reader), thread.value(), since.value()));
    }
    // Every driver other than "PG" and "MySQL" gets this error.
    return db::Error::make("[StatementLog] no statement log for driver " + c.driverId());
}
