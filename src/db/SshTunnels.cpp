/*
 * Keeps one shared SSH tunnel per configuration identity in a process-wide map of weak pointers,
 * guarded by one mutex. acquire hands back a live pooled tunnel or opens a new one and records it.
 * aliveCount counts the live tunnels and drops entries whose tunnel has been destroyed.
 */
#include "SshTunnels.h"

#include <QHash>

#include <mutex>

namespace db {

namespace {

std::mutex& poolMutex()
{
    static std::mutex m;
    return m;
}

QHash<QString, std::weak_ptr<SshTunnel>>& pool()
{
    static QHash<QString, std::weak_ptr<SshTunnel>> p;
    return p;
}

} // namespace

Result<std::shared_ptr<SshTunnel>> SshTunnels::acquire(const SshTunnelConfig& config)
{
    const QString id = config.identity();
    {
        std::lock_guard<std::mutex> lock(poolMutex());
        // An entry whose tunnel is gone or no longer alive falls through to opening a fresh
        // tunnel, which then replaces that entry.
        if (std::shared_ptr<SshTunnel> t = pool().value(id).lock(); t && t->isAlive())
            return t;
    }
    // Opened outside the lock: a slow SSH server does not hold up other connections.
    Result<std::shared_ptr<SshTunnel>> opened = SshTunnel::open(config);
    if (!opened.ok())
        return opened;
    std::lock_guard<std::mutex> lock(poolMutex());
    pool().insert(id, opened.value());
    return opened;
}

int SshTunnels::aliveCount()
{
    std::lock_guard<std::mutex> lock(poolMutex());
    int n = 0;
    for (auto it = pool().begin(); it != pool().end();) {
        if (std::shared_ptr<SshTunnel> t = it->lock()) {
            n += t->isAlive() ? 1 : 0;
            ++it;
        } else {
            it = pool().erase(it);
        }
    }
    return n;
}

} // namespace db
