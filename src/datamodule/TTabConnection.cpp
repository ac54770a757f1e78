/*
 * Keeps one swappable connection object per tab, guarded by m_mutex, while m_useMutex makes
 * connects, closes and commands take turns on it. ConnectToDB and Adopt close the old object,
 * install the new one with notifications that reach this object only through a weak pointer, and
 * then report through SetState. SetState stores the hint, bumps the generation, wakes the
 * WaitUntil waiters and calls the handler. A Close that cannot get the use lock leaves a pending
 * flag and cancels the command. The holder then performs that close in ClosePending, when TUse
 * ends or a connect finishes.
 */
#include "TTabConnection.h"

#include "datamodule/ErrorText.h"
#include "datamodule/TDM.h"
#include "db/ConnectionManager.h"

QString TTabConnection::EmptyConnectionNameText()
{
    return QStringLiteral("Empty connection name is not allowed");
}

std::shared_ptr<TTabConnection> TTabConnection::Create(db::ConnectionManager* manager)
{
    return std::shared_ptr<TTabConnection>(new TTabConnection(manager));
}

TTabConnection::~TTabConnection()
{
    std::shared_ptr<db::Connection> c;
    {
        std::lock_guard lock(m_mutex);
        // The connection is moved out under the lock, and its notifications are cleared before
        // close(). This keeps close() outside m_mutex and means it reports nothing back.
        c = std::move(m_connection);
        m_handler = nullptr;
    }
    if (c) {
        c->setNotifications({});
        c->close();
    }
}

QString TTabConnection::Hint() const
{
    std::lock_guard lock(m_mutex);
    return m_hint;
}

void TTabConnection::SetStateHandler(StateHandler handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

std::shared_ptr<db::Connection> TTabConnection::Current() const
{
    std::lock_guard lock(m_mutex);
    return m_connection;
}

bool TTabConnection::IsOpen() const
{
    const auto c = Current();
    return c && c->isOpen();
}

void TTabConnection::SetState(TDBConnState state, const QString& hint)
{
    StateHandler handler;
    {
        std::lock_guard lock(m_mutex);
        m_state = state;
        m_hint = hint;
        // The handler is copied and then called after the lock is released. A handler that calls
        // Hint() or SetStateHandler() would otherwise deadlock on the non-recursive m_mutex.
        handler = m_handler;
    }
    // The generation rises before Notify(), so a woken waiter comparing StateGeneration() already
    // sees the change.
    ++m_generation;
    Notify();
    if (handler)
        handler(state, hint);
}

void TTabConnection::Notify()
{
    // Taking the lock orders the change before a waiter's next test of its condition.
    { std::lock_guard lock(m_waitMutex); }
    m_waitCv.notify_all();
}

bool TTabConnection::WaitUntil(const std::function<bool()>& ready,
                               std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_waitMutex);
    // The predicate form tests `ready` before the first wait and again after each wakeup, spurious
    // ones included. It returns the last test's value, so a deadline that passes while `ready`
    // holds still yields true.
    return m_waitCv.wait_until(lock, deadline, ready);
}

void TTabConnection::Install(std::shared_ptr<db::Connection> connection)
{
    if (connection) {
        // Notifications of a connection that is no longer the tab's (being destroyed by the last
        // command that held it, say) change nothing.
        const std::weak_ptr<TTabConnection> weak = weak_from_this();
        db::Connection* raw = connection.get();
        auto notify = [weak, raw](TDBConnState state, const char* hint) {
            return [weak, raw, state, hint] {
                // Only the object that is current when the notification runs may change the state.
                // The weak lock makes a notification arriving after this object is destroyed do
                // nothing.
                if (auto self = weak.lock(); self && self->Current().get() == raw)
                    self->SetState(state, QString::fromLatin1(hint));
            };
        };
        connection->setNotifications({notify(dbcsConnecting, "Connecting..."),
                                      notify(dbcsConnected, "Connected. Click to disconnect."),
                                      notify(dbcsDisconnected, "Disconnected. Click to connect.")});
        connection->setCommandTimeout(m_commandTimeout.load());
        connection->setLoginTimeout(m_loginTimeout.load());
    }
    std::shared_ptr<db::Connection> old;
    {
        std::lock_guard lock(m_mutex);
        // The old object's notifications are cleared after the swap, outside m_mutex.
        old = std::exchange(m_connection, std::move(connection));
    }
    if (old)
        old->setNotifications({});
}

db::Result<> TTabConnection::ConnectToDB(const QString& baseDriver, const QString& connName,
                                         const QString& dbName)
{
    if (connName.isEmpty()) {
        // Reported to the caller as well: a CONNECT to such a path must not read as a success.
        SetState(dbcsDisconnected, EmptyConnectionNameText());
        return db::Error::make(EmptyConnectionNameText());
    }
    // The use lock is held for the whole connect, so a connect started during a command waits
    // until that command returns.
    std::unique_lock use(m_useMutex);
    if (auto old = Current())
        old->close();
    // A close asked for before this connect is dropped, because the old connection was just
    // closed. A close asked for during the open still runs at the ClosePending below.
    m_closePending = false;

    db::Result<> e;
    std::shared_ptr<db::Connection> connection;
    if (!m_manager) {
        e = db::Error::make(QStringLiteral("No connection definitions are loaded"));
    } else {
        db::Result<db::ConnectionPtr> created = m_manager->createConnection(
            connName, db::ConnectionManager::databaseOverride(baseDriver, dbName));
        if (created.ok())
            connection = std::move(created).value();
        else
            e = created.error();
    }
    // This also runs when creation failed. The tab is then left with no connection object, and
    // IsOpen() reads false.
    Install(connection);
    if (connection)
        e = TDM::OpenWithProbeRetry(*connection);
    if (!e.ok()) {
        // The cleaned text goes back into the error, so the caller and the hint show the same
        // message.
        e.error().message = NormalizeErrorText(e.message());
        SetState(dbcsDisconnected, e.message());
    }
    ClosePending();
    return e;
}

void TTabConnection::MarkConnecting()
{
    SetState(dbcsConnecting, QStringLiteral("Connecting..."));
}

void TTabConnection::Adopt(std::shared_ptr<db::Connection> connection)
{
    std::unique_lock use(m_useMutex);
    if (auto old = Current())
        old->close();
    // This is read before Install moves `connection` away.
    const bool open = connection && connection->isOpen();
    Install(std::move(connection));
    if (open)
        SetState(dbcsConnected, QStringLiteral("Connected. Click to disconnect."));
    else
        SetState(dbcsDisconnected, QStringLiteral("Disconnected. Click to connect."));
}

void TTabConnection::Close()
{
    // try_to_lock keeps the caller from waiting for a running command. The holder closes the
    // connection later through ClosePending.
    std::unique_lock use(m_useMutex, std::try_to_lock);
    if (!use.owns_lock()) {
        m_closePending = true;
        Cancel();
        return;
    }
    m_closePending = false;
    if (auto c = Current())
        c->close();
}

void TTabConnection::ClosePending()
{
    if (m_closePending.exchange(false))
        if (auto c = Current())
            c->close();
}

void TTabConnection::Cancel()
{
    if (auto c = Current())
        c->cancel();
    // A run waiting for the connection tests its stop flag again.
    Notify();
}

// The values reach a connection only while it is held (TUse, a connect), never while another
// thread runs a command on it.
void TTabConnection::SetCommandTimeout(int seconds)
{
    m_commandTimeout = seconds;
}

void TTabConnection::SetLoginTimeout(int seconds)
{
    m_loginTimeout = seconds;
}

TTabConnection::TUse::TUse(TTabConnection& owner) : m_owner(owner), m_lock(owner.m_useMutex)
{
    m_connection = owner.Current();
    if (m_connection)
        m_connection->setCommandTimeout(owner.m_commandTimeout.load());
}

TTabConnection::TUse::~TUse()
{
    // This runs before m_lock is destroyed, so the pending close still happens under the use
    // mutex.
    m_owner.ClosePending();
}
