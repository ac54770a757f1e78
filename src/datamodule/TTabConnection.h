#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "db/Connection.h"
#include "db/Result.h"

namespace db {
class ConnectionManager;
}

// Connection state of a SQL tab, in this order.
enum TDBConnState : int { dbcsConnected, dbcsConnecting, dbcsDisconnected };

// The database connection of a SQL tab and its state, shared by the tab and the tasks that use
// the connection (connects, a run's statement worker, a stop), so it outlives a tab closed while
// a task still holds it.
//
// Threads: every member may be called from any thread. The state is written by the connection's
// notifications on the thread that opens or closes it and read without a lock; the state handler
// is called on that thread too (its owner carries what it shows to the UI thread). Opening,
// closing and running commands take turns on the connection (TUse); a close asked for while a
// command runs cancels the command and closes the connection when the command has returned, so
// the asking thread never waits for the server.
//
// Connecting to another definition makes a new connection object: the tab's connection is the
// one current when a command starts, which a command holds until it ends.
class TTabConnection : public std::enable_shared_from_this<TTabConnection> {
public:
    using StateHandler = std::function<void(TDBConnState state, const QString& hint)>;

    // Connections are made from the definitions of `manager` (none: every connect fails).
    static std::shared_ptr<TTabConnection> Create(db::ConnectionManager* manager);
    ~TTabConnection();
    TTabConnection(const TTabConnection&) = delete;
    TTabConnection& operator=(const TTabConnection&) = delete;

    TDBConnState State() const { return m_state.load(); }
    QString Hint() const;
    void SetStateHandler(StateHandler handler);
    // Counts the state changes: a waiter tells a new state from the one it has seen.
    quint64 StateGeneration() const { return m_generation.load(); }
    // Blocks until `ready()` holds, testing it now and again after every state change and every
    // Cancel(); false when `deadline` came first. `ready` must not call back into this object's
    // waiting.
    bool WaitUntil(const std::function<bool()>& ready, std::chrono::steady_clock::time_point deadline);

    // (Re)opens the connection on connection definition `connName` and database `dbName`;
    // `baseDriver` is the driver id of the path's DBMS (a SQLite connection ignores `dbName`, as
    // does "NO_DB_NAME"). A failure carries the cleaned error text, which also becomes the
    // state's hint. Blocks until the connection is free and the open has ended.
    db::Result<> ConnectToDB(const QString& baseDriver, const QString& connName, const QString& dbName);
    // The state becomes "connecting" now, for a connect about to start elsewhere: a run started
    // meanwhile waits for that connect instead of using the connection being replaced.
    void MarkConnecting();
    // Makes `connection` the tab's connection (an internal tab's own local engine).
    void Adopt(std::shared_ptr<db::Connection> connection);
    // Closes the connection (see above when a command runs).
    void Close();
    // Interrupts the command running on the connection, if any.
    void Cancel();
    bool IsOpen() const;

    // Seconds; 0 = no limit / the driver's default. They apply from the next command (the
    // command time-out) and the next connect (the login time-out) on.
    void SetCommandTimeout(int seconds);
    int CommandTimeout() const { return m_commandTimeout.load(); }
    void SetLoginTimeout(int seconds);

    // Exclusive use of the connection for running commands, for the lifetime of the object.
    // get() is null when the tab has no connection object.
    class TUse {
    public:
        explicit TUse(TTabConnection& owner);
        ~TUse();
        TUse(const TUse&) = delete;
        TUse& operator=(const TUse&) = delete;
        db::Connection* get() const { return m_connection.get(); }

    private:
        TTabConnection& m_owner;
        std::unique_lock<std::mutex> m_lock;
        std::shared_ptr<db::Connection> m_connection;
    };

    static QString EmptyConnectionNameText();

private:
    explicit TTabConnection(db::ConnectionManager* manager) : m_manager(manager) {}
    std::shared_ptr<db::Connection> Current() const;
    // Swaps in `connection` with this tab's notifications and time-outs. The use lock is held.
    void Install(std::shared_ptr<db::Connection> connection);
    void SetState(TDBConnState state, const QString& hint);
    // Runs a close asked for while the connection was in use. The use lock is held.
    void ClosePending();

    // Wakes the waiters of WaitUntil().
    void Notify();

    std::atomic<TDBConnState> m_state{dbcsConnecting};
    std::atomic<quint64> m_generation{0};
    std::mutex m_waitMutex;
    std::condition_variable m_waitCv;
    db::ConnectionManager* const m_manager;
    mutable std::mutex m_mutex; // guards m_connection, m_hint, m_handler
    std::shared_ptr<db::Connection> m_connection;
    QString m_hint;
    StateHandler m_handler;
    std::mutex m_useMutex; // held while the connection opens, closes or runs a command
    std::atomic<bool> m_closePending{false};
    std::atomic<int> m_commandTimeout{0};
    std::atomic<int> m_loginTimeout{0};
};
