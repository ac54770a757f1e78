#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "TestEnv.h"
#include "sqlframe/SQLFrameServices.h"

class QWidget;
class SilentServer;
class TDM;
class TfraSQLFrame;

// The main window's side of a SQL tab, for a tab opened without the main window: the database
// list it offers, the status-bar notices the tab asked for and, when `answer` is set, the user's
// answers to the tab's questions. Tabs of the environment get it.
class FakeMainWindow : public SQLFrameServices {
public:
    QString ActualDBList() const override { return dbList; }
    void ShowStatusBarToolTip(int index) override { notices << index; }
    TMessageDlgReply AskMessage(const TMessageDlgRequest& request) override
    {
        return answer ? answer(request) : SQLFrameServices::AskMessage(request);
    }

    QString dbList;
    QList<int> notices;
    std::function<TMessageDlgReply(const TMessageDlgRequest&)> answer;
};

// A data module on an isolated settings directory whose connection definitions name the shipped
// demo database ("Demo"), two local SQLite files ("Local", "Local2"), the PostgreSQL and MariaDB test servers ("PGTest",
// "MyTest"), a server that accepts connections and never answers ("Silent") and one where nothing
// listens ("Nowhere"). The database list of the fake main window holds every path below.
class SqlTabEnv {
public:
    SqlTabEnv();
    ~SqlTabEnv();

    TDM& dm() { return *m_dm; }
    // The environment alive now (tabs opened by OpenSqlTab use its data module).
    static SqlTabEnv* current();
    FakeMainWindow& mainWindow() { return m_mainWindow; }

    static QString demoPath() { return QStringLiteral("SQLite > Demo > NO_DB_NAME"); }
    static QString localPath() { return QStringLiteral("SQLite > Local > NO_DB_NAME"); }
    static QString local2Path() { return QStringLiteral("SQLite > Local2 > NO_DB_NAME"); }
    static QString pgPath() { return QStringLiteral("PostgreSQL > PGTest > ") + testServer("postgres").database; }
    static QString myPath() { return QStringLiteral("MySQL > MyTest > ") + testServer("mariadb").database; }
    static QString fbPath() { return QStringLiteral("Firebird > FbTest > ") + testServer("firebird").database; }
    static QString odbcMyPath() { return QStringLiteral("ODBC > OdbcMy > ") + testServer("mariadb").database; }
    static QString silentPath() { return QStringLiteral("PostgreSQL > Silent > postgres"); }
    static QString nowherePath() { return QStringLiteral("PostgreSQL > Nowhere > postgres"); }
    QString localFile() const { return m_localFile; }

private:
    IsolatedSettings m_iso;
    std::unique_ptr<SilentServer> m_silent;
    QString m_localFile;
    FakeMainWindow m_mainWindow;
    std::unique_ptr<TDM> m_dm;
};

// Opens a SQL tab the way the main window will: a frame in a window of its own (1000 x 600),
// shown, bound to `path` and connecting in the background. With `waitConnected`, returns once
// the connection is up (or fails the test after 15 s).
std::unique_ptr<TfraSQLFrame> OpenSqlTab(const QString& path, bool waitConnected = true);

// Runs the tab's editor text (`sql`) and waits until the run has ended (at most `timeoutMs`).
bool RunAndWait(TfraSQLFrame& frame, const QString& sql, int timeoutMs = 30000);

// Processes events until `done` or `timeoutMs` passed; returns `done()`.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 15000);

// A picture of a widget, kept in SKARVO_SHOT_DIR when set.
void KeepShotOf(QWidget* widget, const QString& name);
