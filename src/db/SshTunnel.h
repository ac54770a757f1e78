#pragma once

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "Result.h"
#include "SshTunnelConfig.h"

namespace db {

// A local port forwarded through an SSH server, in process (libssh): open() logs in to the SSH
// server, checks its host key against the known-hosts file, listens on an ephemeral port of
// 127.0.0.1 and forwards every connection accepted there through a direct-tcpip channel to the
// configured target, as the SSH server sees it. A driver connects to localPort() instead of the
// database; every further connection it opens (a cancel request, a second session) goes the same
// way while the tunnel lives.
//
// One thread per tunnel moves the bytes; it owns the SSH session after open() returns. When the
// SSH connection drops (the server ends, or no answer within about three keep-alive intervals),
// every forwarded connection is closed, so a statement waiting on one ends with an error, and the
// listening port is closed. Destroying the tunnel stops the thread and closes every socket.
//
// Errors start with "[SSH]" and never hold the password or passphrase.
class SshTunnel {
public:
    // A host key as the SSH server offered it.
    struct HostKey {
        QString type;        // "ssh-ed25519", "ecdsa-sha2-nistp256", ...
        QString fingerprint; // "SHA256:..." as OpenSSH prints it
    };

    static Result<std::shared_ptr<SshTunnel>> open(const SshTunnelConfig& config);
    // Connects to the SSH server of `config`, and when it offers the key with `fingerprint` (one
    // an unknown-key error named and the user accepted), adds the key to the known-hosts file.
    static Result<> trustHostKey(const SshTunnelConfig& config, const QString& fingerprint);
    // The host and key of an error of open() that says the host key is not known.
    static bool unknownHostKeyOf(const Error& error, HostKey* key);

    ~SshTunnel();
    SshTunnel(const SshTunnel&) = delete;
    SshTunnel& operator=(const SshTunnel&) = delete;

    quint16 localPort() const { return m_localPort; }
    const SshTunnelConfig& config() const { return m_config; }
    const HostKey& hostKey() const { return m_hostKey; }
    // "SSH to host:port, key SHA256:..." for the connection test.
    QString description() const;
    bool isAlive() const { return m_alive.load(); }
    // Why the tunnel ended, once it has.
    QString failure() const;
    // Connections forwarded now (for tests: nothing left behind).
    int openForwards() const { return m_openForwards.load(); }

    // Layer codes of its errors (Error::layerCode).
    enum : int {
        HostKeyUnknown = 1801,
        HostKeyChanged = 1802,
        Unreachable = 1803,
        AuthenticationRefused = 1804,
        ForwardRefused = 1805,
    };

private:
    struct Session;
    explicit SshTunnel(SshTunnelConfig config);
    void run();
    void end(const QString& reason);

    SshTunnelConfig m_config;
    std::unique_ptr<Session> m_session;
    HostKey m_hostKey;
    quint16 m_localPort = 0;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_alive{false};
    std::atomic<int> m_openForwards{0};
    mutable std::mutex m_failureMutex;
    QString m_failure;
};

} // namespace db
