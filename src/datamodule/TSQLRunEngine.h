#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "TRunContext.h"
#include "TTabConnection.h"
#include "datamodule/CrossDbmsTables.h"
#include "datamodule/ExplainRun.h"
#include "datamodule/SqlCommands.h"
#include "datamodule/TabDatabase.h"
#include "db/MemTable.h"
#include "db/Query.h"
#include "db/ScriptEngine.h"

class RunHistory;
class TDM;

// Held by whoever puts the first rows of a result set on the screen while the set is still
// fetched: the fetch waits (a moment at most) until the last holder has let go, so that the first
// screen is built and painted without the fetch beside it on the same cores.
using TFirstRowsHold = std::shared_ptr<const void>;

// What a run's message is.
enum TRunMessageKind : int {
    rmkOutput,  // a line of the script engine's output
    rmkCommand, // a script command's message (its success text or its error)
    rmkFailure  // the run could not go on (the text runs not at all)
};

// The part of a SQL tab that runs off the UI thread: the statement worker of Normal and Batch
// runs, the Script-mode worker, the worker of ExecuteSQLReturnData, Explain, connects, the stop
// task, and the statement step DoRunQuery with its connection wait. It owns the tab's
// connection, its MasterQuery, its script engine and the context of the run started last, and is
// shared by the tab and its tasks, so a tab closed during a run leaves its tasks something valid
// to finish on.
//
// A run reports through the signals below, always emitted on the thread of the tab's gate object
// (the UI thread): a statement run says, per statement, ResultSetBegan and RowsGrew for every
// result set it hands over (while the set is fetched, snapshots of the rows so far; at the
// statement's end, the set's own rows), then StatementEnded; RunEnded follows the last
// statement's end. A stop ends with RunStopped. A worker that reports a statement's end waits
// until the receivers have returned, so the next statement starts after the last one is shown.
// When the tab goes (Detach), the gate is gone: reports are dropped, waiting workers return, the
// running command is cancelled.
//
// Script commands in a run execute on the worker, which is why the engine is their target:
// CONNECT hands the tab's database switch to the UI thread and connects on the worker,
// SHELLEXEC asks the UI thread for the shell call (ShellOpenAsked).
class TSQLRunEngine : public QObject, public std::enable_shared_from_this<TSQLRunEngine>, public ScriptCommandTarget {
    Q_OBJECT
public:
    using TStep = std::function<void()>;

    // `gate` is an object of the UI thread that lives as long as the tab (and is destroyed right
    // after Detach()).
    // Connections and the copies of other connections' tables are made from the definitions of
    // `dm` (null: every connect fails; a connection can still be adopted).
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

    // The UI-thread part of switching the tab to a database path (CONNECT on a worker): binds
    // the tab to `path` and tells what to connect to; false when nothing is to be connected. Set
    // on the UI thread while no run is in progress; called on the UI thread.
    std::function<bool(const QString& path, TConnectTarget& target)> SetDatabaseUi;

    // ---- threads
    // Runs `task` on the tabs' thread pool.
    void StartTask(std::function<void()> task);
    // Runs `step` on the UI thread and waits until it has run; false (the step not run) when the
    // tab went meanwhile. Called on the UI thread, it runs the step at once.
    bool HandOff(TStep step);
    // Queues `step` for the UI thread without waiting; dropped when the tab goes.
    void Post(TStep step);
    // The tab goes: no more steps or signals, a stop for whatever runs.
    void Detach();
    bool Detached() const { return m_detached.load(); }

    // ---- runs, started on the UI thread while no run task is active; each marks its context
    // done when its task returns (then TaskEnded)
    // The run started last (null before the first). UI thread.
    const std::shared_ptr<TRunContext>& CurrentRun() const { return m_run; }
    // The worker of the last run is still running (even after a stop was reported). UI thread.
    bool RunTaskActive() const { return m_run && !m_run->IsDone(); }
    // Normal and Batch mode: every statement of the context in turn. While a statement's result
    // set is fetched (the first only in Normal mode, each in Batch mode), RowsGrew brings
    // snapshots of its rows so far: after the first screen of rows or 100 ms, whichever comes
    // first, then a few times a second; the first of them with a hold (see TFirstRowsHold). At
    // the statement's end every set it hands over comes once more with its own rows: in Normal
    // mode the first set sharing the statement's query (StatementEnded's Query), in Batch mode a
    // copy of each. A stop ends the fetch at once; the rows fetched stay the statement's result
    // (FetchStopped; its failure is then a cancel).
    void StartStatementRun(std::shared_ptr<TRunContext> ctx);
    // Script mode: the run context's source text through the script engine, read as the tab's
    // database writes it; its output and the commands' messages as RunMessage; a text holding a
    // NUL character or starting with a literal left open runs not at all (the reason as an
    // rmkFailure message); then RunEnded (also after a stop). A disconnected tab is first
    // connected to `reconnect` unless the first item is CONNECT.
    void StartScriptRun(std::shared_ptr<TRunContext> ctx, TConnectTarget reconnect);
    // ExecuteSQLReturnData: every statement on MasterQuery, StatementEnded after each (the
    // receivers read MasterQuery then), RunEnded after the last.
    void StartReturnDataRun(std::shared_ptr<TRunContext> ctx);
    // Explain (Analyze) of the context's source text on the tab's connection: PlanReady with the
    // plan or the failure, then RunEnded; neither after a stop or when another run started since.
    void StartExplainRun(std::shared_ptr<TRunContext> ctx, const QString& baseDriver, bool analyze);
    // The stop task: aborts the current run, cancels the running command until the run's task
    // has returned or the command time-out has passed, then clears FAbortingQuery and emits
    // RunStopped.
    void Stop();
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

Q_SIGNALS:
    // Result set `set` (from 0) of statement `statement` (its index in the run's Statements) is
    // handed over for showing; its rows follow.
    void ResultSetBegan(int statement, int set);
    // The rows of that result set so far (while fetched) or all of them (at the statement's
    // end). `hold` is set with the first rows of a set still fetched.
    void RowsGrew(int statement, int set, const db::MemTablePtr& rows, const TFirstRowsHold& hold);
    // A statement ended: `run`'s current-statement part tells how (its outcome, messages, time,
    // the result sets handed over).
    void StatementEnded(const TRunContext& run);
    // A line for the message pane.
    void RunMessage(const QString& text, TRunMessageKind kind);
    // The plan of an Explain run, or why there is none.
    void PlanReady(const db::Result<ExplainRun>& plan);
    // The run has reported its last step.
    void RunEnded(const TRunContext& run);
    // A stop has ended the run (its task has returned or the command time-out has passed).
    void RunStopped();
    // The progress of a copy of another connection's table ("Copying ...: n rows"), a few times
    // a second while it runs; an empty text when the copies of a statement are over.
    void CopyProgress(const QString& text);
    // A run's task has returned.
    void TaskEnded();
    // SHELLEXEC: `target` is to be opened by the desktop (the worker waits for the receiver).
    void ShellOpenAsked(const QString& target);

private:
    TSQLRunEngine(QObject* gate, TDM* dm);
    bool Aborting(const TRunContext* ctx) const;
    // Puts a statement that ran into the history of runs (when there is one).
    void Record(const QString& path, const QString& sql, qint64 elapsedMs, qint64 rows, const QString& error,
                bool stopped);
    // The stop task of `ctx` (may be null).
    void StartStop(std::shared_ptr<TRunContext> ctx, bool scriptMode);

    std::shared_ptr<TRunContext> m_run; // UI thread: the run started last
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
