#include "TSQLRunEngine.h"

#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "datamodule/ErrorText.h"
#include "datamodule/ExplainRun.h"
#include "datamodule/ReturnData.h"
#include "datamodule/RunHistory.h"
#include "datamodule/ScriptPrecheck.h"
#include "datamodule/SqlRunMessages.h"
#include "datamodule/TDM.h"
#include "datamodule/TreePath.h"

namespace {

// The tabs' own pool: a run's worker, its connect and its stop must never queue behind each
// other (the global pool has as few threads as the machine has cores).
QThreadPool& TaskPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(64);
        return p;
    }();
    return *pool;
}

qint64 SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Marks a run's context done when the task returns, however it returns, and tells the tab (whose
// Execute waits for the task).
struct TDoneGuard {
    std::shared_ptr<TSQLRunEngine> engine;
    TRunContext& ctx;
    ~TDoneGuard()
    {
        ctx.MarkDone();
        engine->Post([engine = engine] { Q_EMIT engine->TaskEnded(); });
    }
};

// State of one hand-off: the step runs under `mutex`, so a worker that gives up waiting (the tab
// went) cannot return while its step is running, and a step it gave up on never runs.
struct THandOffState {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    bool abandoned = false;
};

} // namespace

std::shared_ptr<TSQLRunEngine> TSQLRunEngine::Create(QObject* gate, TDM* dm)
{
    return std::shared_ptr<TSQLRunEngine>(new TSQLRunEngine(gate, dm));
}

TSQLRunEngine::TSQLRunEngine(QObject* gate, TDM* dm)
    : QObject(nullptr), m_connection(TTabConnection::Create(dm ? &dm->FDManager() : nullptr)),
      m_crossTables([dm](const QString& dbms, const QString& connName, const QString& dbName)
                        -> db::Result<db::ConnectionPtr> {
          if (!dm)
              return db::Error::make(QStringLiteral("No connection definitions are loaded"));
          return dm->CreateConnection(dbms, connName, dbName);
      }),
      m_gate(gate), m_history(dm ? dm->History() : nullptr)
{
}

void TSQLRunEngine::Record(const QString& path, const QString& sql, qint64 elapsedMs, qint64 rows,
                           const QString& error, bool stopped)
{
    if (m_history)
        m_history->record(HistoryEntry::ended(path, sql, elapsedMs, rows, error, stopped));
}

void TSQLRunEngine::DropTempTablesNow()
{
    // Nothing waiting is the usual case: the connection is not even asked for then (a connect
    // in progress holds it).
    if (m_crossTables.FGarbageTables().isEmpty())
        return;
    TTabConnection::TUse use(*m_connection);
    if (use.get() && use.get()->isOpen())
        m_crossTables.DropTempTables(*use.get());
}

void TSQLRunEngine::AbortScript()
{
    std::lock_guard lock(m_scriptMutex);
    if (m_runningScript)
        m_runningScript->abort();
}

TSQLRunEngine::~TSQLRunEngine() = default;

void TSQLRunEngine::ResetQueryStart()
{
    m_queryStart = SteadyMs();
}

qint64 TSQLRunEngine::ElapsedMs() const
{
    return SteadyMs() - m_queryStart.load();
}

// ---------------------------------------------------------------------------------------------
// threads

void TSQLRunEngine::StartTask(std::function<void()> task)
{
    TaskPool().start(std::move(task));
}

bool TSQLRunEngine::HandOff(TStep step)
{
    auto state = std::make_shared<THandOffState>();
    bool onGateThread = false;
    {
        std::lock_guard lock(m_gateMutex);
        if (!m_gate)
            return false;
        onGateThread = QThread::currentThread() == m_gate->thread();
        if (!onGateThread)
            QMetaObject::invokeMethod(
            m_gate,
            [state, step = std::move(step)] {
                std::lock_guard stepLock(state->mutex);
                if (state->abandoned)
                    return;
                step();
                state->done = true;
                state->cv.notify_all();
            },
            Qt::QueuedConnection);
    }
    if (onGateThread) {
        step();
        return true;
    }
    std::unique_lock lock(state->mutex);
    while (!state->cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return state->done; })) {
        if (Detached()) {
            state->abandoned = true;
            return false;
        }
    }
    return true;
}

void TSQLRunEngine::Post(TStep step)
{
    std::lock_guard lock(m_gateMutex);
    if (m_gate)
        QMetaObject::invokeMethod(m_gate, std::move(step), Qt::QueuedConnection);
}

void TSQLRunEngine::Detach()
{
    {
        std::lock_guard lock(m_gateMutex);
        m_gate = nullptr;
    }
    m_detached = true;
    // Whatever still runs reports to nobody.
    disconnect();
    FAbortingQuery = true;
    m_connection->SetStateHandler(nullptr);
    m_connection->Cancel();
    AbortScript();
}

bool TSQLRunEngine::Aborting(const TRunContext* ctx) const
{
    // A run is stopped through its own context: a stop of an earlier run whose flag is not
    // cleared yet must not end a run that started after it.
    if (m_detached.load())
        return true;
    return ctx ? ctx->Aborted.load() : FAbortingQuery.load();
}

// ---------------------------------------------------------------------------------------------
// the statement step

db::Result<> TSQLRunEngine::DoRunQuery(const QString& sql, bool transferTables, db::Query* query,
                                       const TRunContext* ctx, QStringList* messages)
{
    db::Query* q = query ? query : &m_masterQuery;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(FConnTO.load());
    // The state generation at which the connection was found closed although the state said
    // "connected": the wait goes on until the state changes again.
    quint64 stale = 0;
    bool seenStale = false;
    for (;;) {
        const bool connected = m_connection->WaitUntil(
            [&] {
                return Aborting(ctx) || (m_connection->State() == dbcsConnected &&
                                         (!seenStale || m_connection->StateGeneration() != stale));
            },
            deadline);
        if (Aborting(ctx))
            return {};
        if (!connected)
            return db::Error::make(StatementErrorText(ConnectionTimeoutText(), sql));
        TTabConnection::TUse use(*m_connection);
        db::Connection* connection = use.get();
        // The state may have changed while the connection was busy (a close, a failed connect):
        // the wait goes on then.
        if (!connection || !connection->isOpen()) {
            seenStale = true;
            stale = m_connection->StateGeneration();
            continue;
        }
        q->close();
        q->setConnection(connection);
        q->setSql(sql);
        if (transferTables) {
            bool reported = false;
            m_lastCopyProgress = 0;
            m_crossTables.SetProgress([&](const QString& reference, qint64 rows) {
                if (const qint64 now = SteadyMs(); now - m_lastCopyProgress >= 250) {
                    m_lastCopyProgress = now;
                    reported = true;
                    const QString text = CrossDbmsTables::CopyProgressText(reference, rows);
                    Post([self = shared_from_this(), text] { Q_EMIT self->CopyProgress(text); });
                }
                return !Aborting(ctx);
            });
            const db::Result<> transferred = m_crossTables.TransferTablesForQuery(*q, *connection);
            m_crossTables.SetProgress(nullptr);
            if (reported)
                Post([self = shared_from_this()] { Q_EMIT self->CopyProgress(QString()); });
            if (!transferred.ok())
                return transferred;
        }
        if (Aborting(ctx)) {
            // A stop during the copies: what was copied goes at once.
            if (transferTables)
                m_crossTables.DropTempTables(*connection);
            return {};
        }
        const qint64 started = SteadyMs();
        const db::Result<> e = q->exec();
        if (m_history && ctx && !ctx->DatabasePath.isEmpty()) {
            const bool stopped = Aborting(ctx) || (!e.ok() && e.error().layerCode == db::Error::Cancelled);
            qint64 rows = q->table() ? q->table()->rowCount() : -1;
            if (q->rowsAffected() >= 0)
                rows = std::max<qint64>(rows, 0) + q->rowsAffected();
            Record(ctx->DatabasePath, sql, SteadyMs() - started, rows, e.ok() ? QString() : e.error().message, stopped);
        }
        if (transferTables)
            m_crossTables.DropTempTables(*connection);
        if (messages)
            *messages = q->messages();
        if (!e.ok()) {
            db::Error failure = e.error();
            failure.message = StatementErrorText(NormalizeErrorText(failure.message), sql);
            return failure;
        }
        return {};
    }
}

// ---------------------------------------------------------------------------------------------
// runs

namespace {

// Set once on the UI thread, waited for (with a time limit) on the worker.
class TShownSignal {
public:
    void Set()
    {
        {
            std::lock_guard lock(m_mutex);
            m_set = true;
        }
        m_cv.notify_all();
    }
    void Wait(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait_for(lock, limit, [this] { return m_set; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_set = false;
};

// What the UI thread knows of a statement's result sets: how many were handed over
// (ResultSetBegan). Read and written on the UI thread only.
struct TStatementSets {
    int begun = 0;
};

// Hands result set `set` of statement `index` and its rows to the receivers, announcing the sets
// up to it first. UI thread.
void EmitRows(TSQLRunEngine& engine, TStatementSets& sets, int index, int set, const db::MemTablePtr& rows,
              const TFirstRowsHold& hold)
{
    while (sets.begun <= set)
        Q_EMIT engine.ResultSetBegan(index, sets.begun++);
    Q_EMIT engine.RowsGrew(index, set, rows, hold);
}

// The rows hook of a statement: ends the fetch on a stop and hands snapshots of its result sets
// to the UI thread, the first of each set once a screen of rows is in (or after 100 ms), then
// every 250 ms; so the first screen comes as soon for a large result as for a small one. In
// Normal mode only the first result set is shown while it is fetched (a statement shows one).
db::Query::RowsHook PartialRowsHook(const std::shared_ptr<TSQLRunEngine>& engine,
                                    const std::shared_ptr<TRunContext>& ctx, int index,
                                    const std::shared_ptr<TStatementSets>& sets)
{
    struct TState {
        const db::MemTable* table = nullptr;
        int set = -1; // the result set of `table` within the statement
        qint64 start = 0;
        qint64 last = 0;
        int checkedAt = 0; // the row count when the clock was last read
        bool shown = false;
    };
    auto state = std::make_shared<TState>();
    const bool everySet = ctx->Mode == rmBatch;
    std::weak_ptr<TSQLRunEngine> weak = engine;
    // Snapshots of a stopped run are not shown any more.
    const auto post = [weak, ctx, index, sets](int set, db::MemTablePtr rows, TFirstRowsHold hold) {
        if (auto engine = weak.lock())
            engine->Post([engine, ctx, index, sets, set, rows = std::move(rows), hold = std::move(hold)] {
                if (!ctx->Aborted.load())
                    EmitRows(*engine, *sets, index, set, rows, hold);
            });
    };
    return [weak, ctx, state, everySet, post](const db::MemTable& table) {
        if (ctx->Aborted.load())
            return false;
        if (state->table != &table) {
            // The statement's next result set (the earlier ones stay alive in its query). In
            // Batch mode the one before shows all its rows now, so that the frames follow the
            // order of the sets.
            if (everySet && state->table)
                post(state->set, state->table->snapshot(), nullptr);
            *state = TState{&table, state->set + 1, SteadyMs(), 0, 0, false};
        }
        if (state->set > 0 && !everySet) // a later result set of the statement: shown at its end
            return true;
        const int rows = table.rowCount();
        constexpr int kFirstScreenRows = 1000;
        if (rows - state->checkedAt < 64 && !(rows >= kFirstScreenRows && !state->shown))
            return true; // the clock is read every few rows only
        state->checkedAt = rows;
        const qint64 now = SteadyMs();
        const bool due = state->shown ? now - state->last >= 250
                                      : rows >= kFirstScreenRows || now - state->start >= 100;
        if (!due || rows == 0)
            return true;
        if (weak.expired())
            return false;
        // The first rows of a set are shown before the fetch goes on: the UI thread builds and
        // paints the first screen without the fetch beside it on the same cores, so the first
        // screen of a large result comes as soon as that of a small one. A UI thread busy
        // otherwise holds the fetch up for a moment at most.
        std::shared_ptr<TShownSignal> shown;
        TFirstRowsHold hold;
        if (!state->shown) {
            shown = std::make_shared<TShownSignal>();
            hold = TFirstRowsHold(shown.get(), [shown](const void*) { shown->Set(); });
        }
        state->shown = true;
        post(state->set, table.snapshot(), std::move(hold));
        if (shown)
            shown->Wait(std::chrono::milliseconds(200));
        state->last = SteadyMs();
        return true;
    };
}

} // namespace

void TSQLRunEngine::StartStatementRun(std::shared_ptr<TRunContext> ctx)
{
    auto self = shared_from_this();
    ctx->Kind = rkStatements;
    m_run = ctx;
    StartTask([self, ctx] {
        TDoneGuard done{self, *ctx};
        for (int i = 0; i < ctx->Statements.size(); ++i) {
            if (self->Aborting(ctx.get()))
                break;
            const QString statement = ctx->Statements[i];
            auto query = std::make_shared<db::Query>();
            auto sets = std::make_shared<TStatementSets>();
            const bool isCommand = TextIsSKVOCommand(statement);
            db::Result<> result, pending;
            QString commandMessage;
            QStringList messages;
            bool fetchStopped = false;
            // The result sets handed over at the statement's end: their own rows.
            std::vector<db::MemTablePtr> finalSets;
            if (isCommand) {
                commandMessage = DoRunCommand(statement, *self);
            } else {
                query->setRowsHook(PartialRowsHook(self, ctx, i, sets));
                result = self->DoRunQuery(statement, true, query.get(), ctx.get(), &messages);
                query->setRowsHook(nullptr);
                // A stop during a fetch keeps the rows fetched so far: they are the result.
                fetchStopped = ctx->Aborted.load() && !self->Detached() && query->isActive();
                if (fetchStopped)
                    result = db::Result<>();
                if (!result.ok() && ctx->Mode == rmBatch && query->isActive()) {
                    // The result sets before the failure are shown; the error follows them.
                    pending = result;
                    result = db::Result<>();
                } else if (!result.ok()) {
                    query.reset();
                }
                if (query && query->isActive()) {
                    if (ctx->Mode == rmBatch) {
                        // Each set's own copy of its rows; the query moves past them all.
                        for (; query->isActive(); query->nextResultSet())
                            finalSets.push_back(query->table()->copy());
                    } else {
                        // Normal mode: the rows shown share the statement's (edits can be saved).
                        finalSets.push_back(query->table()->clone());
                    }
                }
            }
            const qint64 elapsed = self->ElapsedMs();
            if (!fetchStopped && self->Aborting(ctx.get()))
                break;
            ctx->FetchStopped = fetchStopped;
            ctx->Index = i;
            ctx->IsCommand = isCommand;
            ctx->Query = std::move(query);
            ctx->ElapsedMs = elapsed;
            ctx->StepResult = result;
            ctx->CommandMessage = commandMessage;
            ctx->PendingResult = pending;
            ctx->StepMessages = messages;
            const bool reported = self->HandOff([self, ctx, sets, &finalSets] {
                for (int set = 0; set < int(finalSets.size()); ++set)
                    EmitRows(*self, *sets, ctx->Index, set, finalSets[set], nullptr);
                ctx->ResultSets = sets->begun;
                Q_EMIT self->StatementEnded(*ctx);
                if (ctx->IsLast())
                    Q_EMIT self->RunEnded(*ctx);
            });
            if (!reported || fetchStopped)
                break;
            ctx->Query.reset(); // the receivers keep the queries whose rows they show
        }
    });
}

namespace {

// A Script-mode run's side of the script engine: each statement holds the tab's connection while
// it runs; commands run as in the other modes, their message handed to the UI thread.
class TScriptRunHost : public db::ScriptEngine::Host {
public:
    explicit TScriptRunHost(TSQLRunEngine& engine) : m_engine(engine) {}
    db::Connection* acquireConnection() override
    {
        m_use.emplace(m_engine.Connection());
        return m_use->get();
    }
    void releaseConnection() override { m_use.reset(); }
    bool runCommand(const QString& text, int) override
    {
        const QString message = DoRunCommand(text, m_engine);
        return m_engine.HandOff([&engine = m_engine, message] { Q_EMIT engine.RunMessage(message, rmkCommand); });
    }

private:
    TSQLRunEngine& m_engine;
    std::optional<TTabConnection::TUse> m_use;
};

} // namespace

void TSQLRunEngine::StartScriptRun(std::shared_ptr<TRunContext> ctx, TConnectTarget reconnect)
{
    auto self = shared_from_this();
    ctx->Kind = rkScript;
    m_run = ctx;
    StartTask([self, ctx, reconnect] {
        TDoneGuard done{self, *ctx};
        // A NUL character is never SQL: such a text runs not at all. The rest is read as the
        // tab's database writes it, statement by statement while it runs.
        const db::SqlFamily pathFamily = db::sqlFamilyOfDriverId(reconnect.baseDriver);
        db::ScriptSource source(ctx->SourceText);
        db::ScriptReader reader(source, pathFamily, ScriptRunReaderOptions());
        const db::Result<> noNul = CheckNoNulCharacter(ctx->SourceText);
        const db::ScriptReader::Item* first = noNul.ok() ? reader.peek() : nullptr;
        if (!noNul.ok() || (first && first->kind == db::ScriptReader::Item::Kind::Problem)) {
            const QString error = ScriptNotRunText(noNul.ok() ? first->text : noNul.message());
            self->HandOff([self, error] { Q_EMIT self->RunMessage(error, rmkFailure); });
        } else if (first) {
            const bool firstIsConnect = first->kind == db::ScriptReader::Item::Kind::Command &&
                                        SKVOCommandIs(first->text, QStringLiteral("CONNECT"));
            if (!firstIsConnect && self->Connection().State() == dbcsDisconnected)
                // A failure shows in the connection indicator; the statements then report their own.
                (void)self->Connection().ConnectToDB(reconnect.baseDriver, reconnect.connName, reconnect.dbName);
            {
                TTabConnection::TUse use(self->Connection());
                if (use.get())
                    reader.setFamily(db::sqlFamilyOf(*use.get()));
            }
            db::ScriptEngine script;
            db::ScriptEngine::Options& o = script.options();
            o.echo = true;
            o.echoLength = 200;
            o.maxStringWidth = 30;
            o.pageSize = 100;
            const std::weak_ptr<TSQLRunEngine> weak = self;
            script.setOutput([weak](const QString& line, db::ScriptEngine::Kind) {
                if (auto engine = weak.lock())
                    engine->Post([engine, text = NormalizeErrorText(line)] { Q_EMIT engine->RunMessage(text, rmkOutput); });
            });
            if (self->m_history && !ctx->DatabasePath.isEmpty())
                script.setStatementHook([self, path = ctx->DatabasePath](const db::ScriptEngine::StatementDone& d) {
                    self->m_history->record(HistoryEntry::ended(path, d));
                });
            TScriptRunHost host(*self);
            {
                std::lock_guard lock(self->m_scriptMutex);
                self->m_runningScript = &script;
            }
            // A stop between the start and here finds no engine to abort.
            if (!self->Aborting(ctx.get()))
                script.run(reader, host);
            std::lock_guard lock(self->m_scriptMutex);
            self->m_runningScript = nullptr;
        }
        self->HandOff([self, ctx] { Q_EMIT self->RunEnded(*ctx); });
    });
}

void TSQLRunEngine::StartExplainRun(std::shared_ptr<TRunContext> ctx, const QString& baseDriver, bool analyze)
{
    ctx->Kind = rkExplain;
    m_run = ctx;
    StartTask([self = shared_from_this(), ctx, baseDriver, analyze] {
        TDoneGuard done{self, *ctx};
        db::Result<ExplainRun> result = db::Error::make(QStringLiteral("Not connected"));
        {
            TTabConnection::TUse use(self->Connection());
            if (db::Connection* connection = use.get(); connection && connection->isOpen())
                result = ExplainRun::run(*connection, baseDriver, ctx->SourceText, analyze);
        }
        self->Post([self, ctx, result = std::move(result)] {
            if (self->m_run != ctx || ctx->Aborted.load())
                return; // a stop reported the end already
            Q_EMIT self->PlanReady(result);
            Q_EMIT self->RunEnded(*ctx);
        });
    });
}

void TSQLRunEngine::StartReturnDataRun(std::shared_ptr<TRunContext> ctx)
{
    auto self = shared_from_this();
    ctx->Kind = rkReturnData;
    m_run = ctx;
    StartTask([self, ctx] {
        TDoneGuard done{self, *ctx};
        for (int i = 0; i < ctx->Statements.size(); ++i) {
            if (self->Aborting(ctx.get()))
                break;
            QStringList messages;
            const db::Result<> result =
                self->DoRunQuery(ctx->Statements[i], false, nullptr, ctx.get(), &messages);
            if (self->Aborting(ctx.get()))
                break;
            ctx->Index = i;
            ctx->ElapsedMs = self->ElapsedMs();
            ctx->StepResult = result;
            ctx->StepMessages = messages;
            // The field whose values are wanted is looked up by name on the first result.
            if (ctx->FieldIndex < 0 && result.ok() && self->m_masterQuery.isActive() && !self->m_masterQuery.eof())
                ctx->FieldIndex = ReturnDataFieldIndex(self->m_masterQuery.table()->fields());
            if (!self->HandOff([self, ctx] {
                    Q_EMIT self->StatementEnded(*ctx);
                    if (ctx->IsLast())
                        Q_EMIT self->RunEnded(*ctx);
                }))
                break;
        }
    });
}

void TSQLRunEngine::Stop()
{
    StartStop(m_run, m_run && m_run->Kind == rkScript);
}

void TSQLRunEngine::StartStop(std::shared_ptr<TRunContext> ctx, bool scriptMode)
{
    auto self = shared_from_this();
    FAbortingQuery = true;
    if (ctx)
        ctx->Aborted = true;
    StartTask([self, ctx, scriptMode] {
        struct TClear {
            TSQLRunEngine& engine;
            ~TClear() { engine.FAbortingQuery = false; }
        } clear{*self};
        // The running command is cancelled on the server, not left to run on: until the run's
        // task has noticed the stop (or the command time-out has passed), cancel what runs now,
        // which also catches a statement that started just after the first cancel.
        const qint64 limit = qint64(self->Connection().CommandTimeout()) * 1000;
        const qint64 start = SteadyMs();
        for (;;) {
            self->Connection().Cancel();
            self->m_crossTables.CancelCopy(); // the read of a table of another connection
            if (scriptMode)
                self->AbortScript();
            if (!ctx || ctx->WaitDone(250))
                break;
            if (limit > 0 && SteadyMs() - start >= limit)
                break;
            if (self->Detached())
                return;
        }
        if (scriptMode)
            self->AbortScript();
        // The flag goes with the step that ends the run on the UI thread, so the next run the
        // user can start never sees it.
        self->HandOff([self] {
            self->FAbortingQuery = false;
            Q_EMIT self->RunStopped();
        });
    });
}

void TSQLRunEngine::StartConnect(TConnectTarget target, TStep afterwards)
{
    auto self = shared_from_this();
    m_connection->MarkConnecting();
    StartTask([self, target, afterwards] {
        // The outcome shows in the connection indicator.
        (void)self->Connection().ConnectToDB(target.baseDriver, target.connName, target.dbName);
        if (afterwards)
            self->Post(afterwards);
    });
}

// ---------------------------------------------------------------------------------------------
// script commands on the worker

db::Result<> TSQLRunEngine::ConnectToPath(const QString& path)
{
    TConnectTarget target;
    bool doConnect = false;
    if (!HandOff([&] { doConnect = SetDatabaseUi && SetDatabaseUi(path, target); }))
        return db::Error::make(QueryAbortedText(), 0, {}, db::Error::Cancelled);
    if (!doConnect)
        return {};
    return m_connection->ConnectToDB(target.baseDriver, target.connName, target.dbName);
}

void TSQLRunEngine::CloseConnection()
{
    m_connection->Close();
}

void TSQLRunEngine::ShellOpen(const QString& target)
{
    HandOff([this, target] { Q_EMIT ShellOpenAsked(target); });
}
