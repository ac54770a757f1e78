#pragma once

#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "TRunContext.h"
#include "TTabConnection.h"
#include "datamodule/CrossDbmsTables.h"
#include "datamodule/SqlCommands.h"
#include "datamodule/TabDatabase.h"
#include "db/Query.h"
#include "db/ScriptEngine.h"

class QObject;
class RunHistory;
struct ExplainRun;
class TDM;

// The part of a SQL tab that runs off the UI thread: the statement worker of Normal and Batch
// runs, the Script-mode worker, the worker of ExecuteSQLReturnData, connects, the stop task, and
// the statement step DoRunQuery with its connection wait. It owns the tab's connection, its
// MasterQuery and its script engine, and is shared by the tab and its tasks, so a tab closed
// during a run leaves its tasks something valid to finish on.
//
// Every step that touches the tab's controls is handed to the UI thread through the tab's gate
// object, either waiting for it (HandOff) or not (Post). When the tab goes (Detach), the gate is
// gone: steps are dropped, waiting workers return, the running command is cancelled.
//
// Script commands in a run execute on the worker, which is why the engine is their target:
// CONNECT hands the tab's database switch to the UI thread and connects on the worker,
// SHELLEXEC hands the shell call to the UI thread.
class TSQLRunEngine : public std::enable_shared_from_this<TSQLRunEngine>, public ScriptCommandTarget {
public:
    using TStep = std::function<void()>;

    // `gate` is an object of the UI thread that lives as long as the tab (and is destroyed right
    // after Detach()).
    // Connections and the copies of other connections' tables are made from the definitions of
    // `dm` (null: every connect fails).
    static std::shared_ptr<TSQLRunEngine> Create(QObject* gate, TDM* dm);
    ~TSQLRunEngine() override;

    TTabConnection& Connection() const { return *m_connection; }
    const std::shared_ptr<TTabConnection>& ConnectionPtr() const { return m_connection; }
    // The query of ExecuteSQLReturnData (the template of the statements' own query objects).
    db::Query& MasterQuery() { return m_masterQuery; }
    // Tells the script engine of a Script-mode run to stop after its current command (which is
    // cancelled). Any thread.
    void AbortScript();

    // ---- values read across threads
    bool AbortingQuery() const { return FAbortingQuery.load(); }
    void SetAbortingQuery(bool value) { FAbortingQuery = value; }
    int ConnTO() const { return FConnTO.load(); }
    void SetConnTO(int seconds) { FConnTO = seconds; }
    // FQueryStart := now.
    void ResetQueryStart();
    qint64 ElapsedMs() const;

    // ---- hooks, set on the UI thread while no run is in progress; they run on the UI thread
    // through the gate.
    // The progress of a copy of another connection's table ("Copying ...: n rows"), a few times a
    // second while it runs; an empty text when the copies of a statement are over.
    std::function<void(const QString& text)> CopyProgress;
    // The UI-thread part of switching the tab to a database path (CONNECT on a worker): binds
    // the tab to `path` and tells what to connect to; false when nothing is to be connected.
    std::function<bool(const QString& path, TConnectTarget& target)> SetDatabaseUi;
    // A run's task has returned, on the UI thread.
    std::function<void()> TaskEnded;
    // The script engine's output, on the UI thread.
    std::function<void(const QString& line, db::ScriptEngine::Kind kind)> ScriptSpoolPut;

    // ---- threads
    // Runs `task` on the tabs' thread pool.
    void StartTask(std::function<void()> task);
    // Runs `step` on the UI thread and waits until it has run; false (the step not run) when the
    // tab went meanwhile. Called on the UI thread, it runs the step at once.
    bool HandOff(TStep step);
    // Queues `step` for the UI thread without waiting; dropped when the tab goes.
    void Post(TStep step);
    // The tab goes: no more steps, a stop for whatever runs.
    void Detach();
    bool Detached() const { return m_detached.load(); }

    // ---- runs, started on the UI thread; each marks its context done when its task returns
    // Normal and Batch mode: every statement in turn, `resultStep` after each on the UI thread.
    // While a statement's result set is fetched (the first only in Normal mode, each in Batch
    // mode), `partialStep` (when set) receives on the UI thread snapshots of its rows fetched so
    // far: after the first screen of rows or 100 ms, whichever comes first, then a few times a second;
    // `set` counts the statement's result sets from 0. With the first snapshot of a set comes
    // `painted`, to be called once its rows are on the screen (or will not be shown): the fetch
    // waits for it (a moment at most), so that the first screen is built and painted without the
    // fetch beside it. A stop ends the fetch at once; the rows fetched stay in the statement's
    // result (its failure is then a cancel).
    using TPartialStep = std::function<void(int index, int set, const db::MemTablePtr& rows,
                                            const std::function<void()>& painted)>;
    void StartStatementRun(std::shared_ptr<TRunContext> ctx,
                           std::function<void(TRunContext&)> resultStep,
                           TPartialStep partialStep = nullptr);
    // Script mode: the run context's source text through the script engine, read as the tab's
    // database writes it; commands through DoRunCommand (their message to `commandStep`); a text
    // holding a NUL character or starting with a literal left open runs not at all (the reason
    // to `itemFailed`); then `endStep`. A disconnected tab is first connected to `reconnect` unless the first item is
    // CONNECT.
    void StartScriptRun(std::shared_ptr<TRunContext> ctx, TConnectTarget reconnect,
                        std::function<void(const QString& message)> commandStep,
                        std::function<void(const QString& error)> itemFailed,
                        std::function<void(TRunContext&)> endStep);
    // ExecuteSQLReturnData: every statement on MasterQuery, `step` after each.
    void StartReturnDataRun(std::shared_ptr<TRunContext> ctx, std::function<void(TRunContext&)> step);
    // Explain (Analyze) of the context's source text on the tab's connection; the plan or the
    // failure to `step` on the UI thread.
    void StartExplainRun(std::shared_ptr<TRunContext> ctx, const QString& baseDriver, bool analyze,
                         std::function<void(const db::Result<ExplainRun>&)> step);
    // The stop task: aborts `ctx` (may be null), cancels the running command until the run's task
    // has returned or the command time-out has passed, then clears FAbortingQuery and runs
    // `uiStep` on the UI thread.
    void StartStop(std::shared_ptr<TRunContext> ctx, bool scriptMode, TStep uiStep);
    // Connects in a task, then runs `afterwards` on the UI thread.
    void StartConnect(TConnectTarget target, TStep afterwards);

    // Runs one statement on `query` (MasterQuery when null), waiting up to FConnTO seconds for
    // the tab to be connected; a failure's message is the error text with the "SQL:" block. A
    // stop ends the wait silently (a success with nothing run). `messages` receives the
    // server's messages. Worker thread.
    db::Result<> DoRunQuery(const QString& sql, bool transferTables, db::Query* query,
                            const TRunContext* ctx, QStringList* messages = nullptr);

    // Tables of other connections named by a Normal or Batch statement (copied by DoRunQuery).
    CrossDbmsTables& CrossTables() { return m_crossTables; }
    // Drops the temporary tables still waiting, on the UI thread while no run holds the
    // connection (the tab closes).
    void DropTempTablesNow();

    // ---- ScriptCommandTarget, on the worker
    db::Result<> ConnectToPath(const QString& path) override;
    void CloseConnection() override;
    void ShellOpen(const QString& target) override;

private:
    TSQLRunEngine(QObject* gate, TDM* dm);
    bool Aborting(const TRunContext* ctx) const;
    // Puts a statement that ran into the history of runs (when there is one).
    void Record(const QString& path, const QString& sql, qint64 elapsedMs, qint64 rows, const QString& error,
                bool stopped);

    std::shared_ptr<TTabConnection> m_connection;
    db::Query m_masterQuery;
    CrossDbmsTables m_crossTables;
    qint64 m_lastCopyProgress = 0; // worker: when the last progress text went to the tab
    // The script engine of the Script-mode item running now (one per item, living on the
    // worker's stack while it runs), null between items.
    std::mutex m_scriptMutex;
    db::ScriptEngine* m_runningScript = nullptr;
    std::atomic<bool> FAbortingQuery{false};
    std::atomic<int> FConnTO{20};
    std::atomic<qint64> m_queryStart{0};
    std::atomic<bool> m_detached{false};
    std::mutex m_gateMutex;
    QObject* m_gate; // guarded by m_gateMutex; null once detached
    std::shared_ptr<RunHistory> m_history; // shared with the data module: a task may outlive both
};
