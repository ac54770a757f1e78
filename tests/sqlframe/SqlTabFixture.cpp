/*
 * Sets up the test environment for SQL tabs opened without the main window. The constructor writes
 * a Connections.ini into isolated settings that names the SQLite files, the test servers, a server
 * that never answers and a closed port, then builds a data module over it and fills the fake main
 * window's database list. The constructor also registers the environment as the current one, and
 * OpenSqlTab reads it to give each frame its data module and main-window services. RunAndWait and
 * WaitUntil run the event loop until the tab's work ends or the time runs out.
 */
#include "SqlTabFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include "../db/SilentServer.h"
#include "controls/TQoMemo.h"
#include "datamodule/TDM.h"
#include "sqlframe/TDBStateIndicator.h"
#include "sqlframe/TfraSQLFrame.h"
#include "TfraSQLFrameProbe.h"


namespace {
// Builds one Connections.ini section: name "PGTest" with driver "PG" gives a "[PGTest]" header,
// the DriverID, Server, Port, Database, User_Name and Password lines, and a blank line.
QString serverSection(const QString& name, const char* driver, const TestServer& s)
{
    return QStringLiteral("[%1]\nDriverID=%2\nServer=%3\nPort=%4\nDatabase=%5\nUser_Name=%6\nPassword=%7\n\n")
        .arg(name, QString::fromLatin1(driver), s.host, QString::number(s.port), s.database, s.user,
             s.password);
}
} // namespace

namespace {
// Set by the constructor of the newest SqlTabEnv and cleared by its destructor; OpenSqlTab reads
// it through current().
SqlTabEnv* g_currentEnv = nullptr;
}

SqlTabEnv* SqlTabEnv::current()
{
    return g_currentEnv;
}

SqlTabEnv::SqlTabEnv() : m_silent(std::make_unique<SilentServer>())
{
    // Registered first, so tabs opened later find this environment; a second environment replaces
    // the first as current.
    g_currentEnv = this;
    const QString dir = m_iso.settingsDir();
    QDir().mkpath(dir);
    m_localFile = dir + QStringLiteral("local.db");
    QString ini = QStringLiteral("[Demo]\nDriverID=SQLite\nDatabase=SkarvoDemo.db\n\n[Local]\nDriverID=SQLite\nOpenMode=CreateUTF8\nDatabase=%1\n\n[Local2]\nDriverID=SQLite\nOpenMode=CreateUTF8\nDatabase=%2\n\n")
                      .arg(m_localFile, dir + QStringLiteral("local2.db"));
    ini += serverSection(QStringLiteral("PGTest"), "PG", testServer(QStringLiteral("postgres")));
    ini += serverSection(QStringLiteral("MyTest"), "MySQL", testServer(QStringLiteral("mariadb")));
    // Firebird through its server; ODBC through the MariaDB data source of the test servers.
    const TestServer fb = testServer(QStringLiteral("firebird")), odbc = testServer(QStringLiteral("odbc"));
    // Appended after the section's blank line, the Protocol key still belongs to [FbTest] because
    // no new header comes before it; the DataSource line of OdbcMy works the same way.
    ini += serverSection(QStringLiteral("FbTest"), "FB", fb) + QStringLiteral("Protocol=TCPIP\n\n");
    // ODBCINI is set only when the odbc entry reports started, since only then does it carry an
    // odbcini value.
    if (odbc.started)
        qputenv("ODBCINI", odbc.value(QStringLiteral("odbcini")).toLocal8Bit());
    ini += serverSection(QStringLiteral("OdbcMy"), "ODBC", testServer(QStringLiteral("mariadb"))) +
           QStringLiteral("DataSource=%1\n\n").arg(odbc.value(QStringLiteral("mariadb_dsn")));
    // "Silent" points at the in-process SilentServer's port, and "Nowhere" reuses the same fields
    // with closedPort().
    TestServer silent;
    silent.host = QStringLiteral("127.0.0.1");
    silent.port = m_silent->port();
    silent.database = silent.user = silent.password = QStringLiteral("postgres");
    ini += serverSection(QStringLiteral("Silent"), "PG", silent);
    silent.port = closedPort();
    ini += serverSection(QStringLiteral("Nowhere"), "PG", silent);
    writeFile(dir + QStringLiteral("Connections.ini"), ini.toUtf8());

    // Any message the data module reports becomes a non-fatal test failure instead of stopping the
    // test.
    m_dm = std::make_unique<TDM>(TDM::Environment{binDir(), [](const QString& m) {
                                                      ADD_FAILURE() << m.toStdString();
                                                  }});
    EXPECT_TRUE(m_dm->DataModuleCreate());
    // fbPath and odbcMyPath are not in this list, although their sections exist in the INI.
    m_mainWindow.dbList = QStringList{demoPath(), localPath(), local2Path(), pgPath(), myPath(), silentPath(),
                                      nowherePath()}
                              .join(QLatin1Char(','));
}

SqlTabEnv::~SqlTabEnv()
{
    // Cleared only if still current, so destroying an older environment after a newer one leaves
    // the newer one registered.
    if (g_currentEnv == this)
        g_currentEnv = nullptr;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    return QTest::qWaitFor(done, timeoutMs);
}

std::unique_ptr<TfraSQLFrame> OpenSqlTab(const QString& path, bool waitConnected)
{
    SqlTabEnv* env = SqlTabEnv::current();
    // Without a live environment, the frame gets null for both its data module and its services.
    auto frame = std::make_unique<TfraSQLFrame>(env ? &env->dm() : nullptr,
                                                env ? &env->mainWindow() : nullptr);
    frame->resize(1000, 600);
    frame->show();
    (void)frame->SetDatabase(path, true, true);
    if (waitConnected) {
        EXPECT_TRUE(WaitUntil([&] {
            // Both the frame and its state indicator must report connected, so tests see the
            // indicator updated too.
            return frame->DBConnState() == dbcsConnected && parts(frame).pbDBState->State() == dbcsConnected;
        })) << "not connected to " << path.toStdString() << ": " << parts(frame).pbDBState->toolTip().toStdString();
    }
    return frame;
}

bool RunAndWait(TfraSQLFrame& frame, const QString& sql, int timeoutMs)
{
    parts(frame).MemoCode->setPlainText(sql);
    // Actions are refreshed after the text changes, because a disabled Execute makes this return
    // false without running anything.
    frame.UpdateActions();
    if (!parts(frame).acExecuteSQL->isEnabled())
        return false;
    parts(frame).acExecuteSQL->trigger();
    // The run counts as over only when the query and the run task have both finished.
    return WaitUntil([&] { return !frame.QueryInProgress() && !frame.RunTaskActive(); }, timeoutMs);
}

void KeepShotOf(QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("SKARVO_SHOT_DIR");
    if (!dir.isEmpty())
        widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
