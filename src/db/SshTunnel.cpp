#include "SshTunnel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <libssh/libssh.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "SecretText.h"

namespace db {

namespace {

constexpr int kConnectTimeoutSeconds = 15;
// Bytes read from a channel for a client before its socket takes them (flow control: while a
// client does not read, its channel is not read either and the server's window closes).
constexpr qsizetype kPendingLimit = qsizetype(1) << 20;
constexpr int kChunk = 256 * 1024;

Error sshError(const QString& text, int layerCode = 0)
{
    return Error::make(QStringLiteral("[SSH] ") + text, 0, {}, layerCode);
}

QString where(const SshTunnelConfig& c)
{
    return c.host + QLatin1Char(':') + QString::number(c.port);
}

QString target(const SshTunnelConfig& c)
{
    return c.targetHost + QLatin1Char(':') + QString::number(c.targetPort);
}

QString sessionError(ssh_session s)
{
    return QString::fromUtf8(ssh_get_error(s));
}

QString knownHostsFile(const SshTunnelConfig& c)
{
    return c.knownHostsFile.isEmpty() ? QDir::homePath() + QStringLiteral("/.ssh/known_hosts") : c.knownHostsFile;
}

SshTunnel::HostKey hostKeyOf(ssh_key key)
{
    SshTunnel::HostKey k;
    k.type = QString::fromLatin1(ssh_key_type_to_char(ssh_key_type(key)));
    unsigned char* hash = nullptr;
    size_t length = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) == 0) {
        char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
        if (text) {
            k.fingerprint = QString::fromLatin1(text);
            ssh_string_free_char(text);
        }
        ssh_clean_pubkey_hash(&hash);
    }
    return k;
}

// The keys a known-hosts file holds for the SSH server of `c` (plain entries; hashed host names
// cannot be told apart without the key).
QList<SshTunnel::HostKey> knownKeys(const QString& file, const SshTunnelConfig& c)
{
    QList<SshTunnel::HostKey> keys;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return keys;
    const QString name = c.port == 22 ? c.host : QStringLiteral("[%1]:%2").arg(c.host).arg(c.port);
    while (!f.atEnd()) {
        const QStringList parts = QString::fromUtf8(f.readLine()).simplified().split(QLatin1Char(' '));
        if (parts.size() < 3 || parts[0].startsWith(QLatin1Char('#')))
            continue;
        if (!parts[0].split(QLatin1Char(',')).contains(name, Qt::CaseInsensitive))
            continue;
        ssh_key key = nullptr;
        const QByteArray base64 = parts[2].toLatin1();
        if (ssh_pki_import_pubkey_base64(base64.constData(), ssh_key_type_from_name(parts[1].toLatin1().constData()),
                                         &key) == SSH_OK) {
            keys << hostKeyOf(key);
            ssh_key_free(key);
        }
    }
    return keys;
}

void setNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// The kernel notices a peer that stopped answering: keep-alive probes on an idle link, and a
// bound on unacknowledged data while the tunnel's own keep-alive messages are sent.
void setKeepAlive(int fd, int seconds)
{
    if (fd < 0 || seconds <= 0)
        return;
    const int on = 1, count = 3;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &seconds, sizeof seconds);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &seconds, sizeof seconds);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
    const unsigned int userTimeout = unsigned(seconds) * 3u * 1000u;
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeout, sizeof userTimeout);
}

// Connects and checks the host key; with `acceptFingerprint` an unknown key of exactly that
// fingerprint is added to the known-hosts file.
Result<> connectSession(const SshTunnelConfig& c, ssh_session s, SshTunnel::HostKey* hostKey,
                        const QString& acceptFingerprint = {})
{
    const QByteArray host = c.host.toUtf8();
    const unsigned int port = unsigned(c.port);
    const QByteArray user = c.user.toUtf8();
    const QString known = knownHostsFile(c);
    const QByteArray knownName = QFile::encodeName(known);
    const long timeout = c.timeoutSeconds > 0 ? c.timeoutSeconds : kConnectTimeoutSeconds;
    const int no = 0;
    ssh_options_set(s, SSH_OPTIONS_HOST, host.constData());
    ssh_options_set(s, SSH_OPTIONS_PORT, &port);
    ssh_options_set(s, SSH_OPTIONS_USER, user.constData());
    ssh_options_set(s, SSH_OPTIONS_KNOWNHOSTS, knownName.constData());
    ssh_options_set(s, SSH_OPTIONS_TIMEOUT, &timeout);
    // What the connection uses is what the definition says, not a per-user configuration file.
    ssh_options_set(s, SSH_OPTIONS_PROCESS_CONFIG, &no);

    if (ssh_connect(s) != SSH_OK)
        return sshError(QStringLiteral("Cannot reach the SSH server %1: %2").arg(where(c), sessionError(s)),
                        SshTunnel::Unreachable);

    ssh_key key = nullptr;
    if (ssh_get_server_publickey(s, &key) != SSH_OK)
        return sshError(QStringLiteral("The SSH server %1 offered no host key").arg(where(c)));
    *hostKey = hostKeyOf(key);
    ssh_key_free(key);

    switch (ssh_session_is_known_server(s)) {
    case SSH_KNOWN_HOSTS_OK:
        return {};
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER: {
        QStringList keys;
        for (const SshTunnel::HostKey& k : knownKeys(known, c))
            keys << k.type + QLatin1Char(' ') + k.fingerprint;
        const QString old = keys.isEmpty() ? QStringLiteral("another key") : keys.join(QStringLiteral(", "));
        return sshError(QStringLiteral("The host key of the SSH server %1 has CHANGED: %2 knows %3, the server now "
                                       "offers %4 %5. Someone may be intercepting the connection, so nothing was "
                                       "sent. If the server's key was replaced on purpose, remove its line from %2.")
                            .arg(where(c), QDir::toNativeSeparators(known), old, hostKey->type,
                                 hostKey->fingerprint),
                        SshTunnel::HostKeyChanged);
    }
    case SSH_KNOWN_HOSTS_UNKNOWN:
    case SSH_KNOWN_HOSTS_NOT_FOUND:
        if (!acceptFingerprint.isEmpty() && acceptFingerprint == hostKey->fingerprint) {
            QDir().mkpath(QFileInfo(known).absolutePath());
            QFile::setPermissions(QFileInfo(known).absolutePath(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            if (ssh_session_update_known_hosts(s) != SSH_OK)
                return sshError(QStringLiteral("The host key could not be written to %1: %2")
                                    .arg(QDir::toNativeSeparators(known), sessionError(s)));
            return {};
        }
        return sshError(QStringLiteral("The host key of the SSH server %1 is not known: %2 key %3. Accept it to "
                                       "connect (it is then kept in %4).")
                            .arg(where(c), hostKey->type, hostKey->fingerprint, QDir::toNativeSeparators(known)),
                        SshTunnel::HostKeyUnknown);
    case SSH_KNOWN_HOSTS_ERROR:
        break;
    }
    return sshError(QStringLiteral("The host key of the SSH server %1 could not be checked against %2: %3")
                        .arg(where(c), QDir::toNativeSeparators(known), sessionError(s)));
}

Result<> authenticate(const SshTunnelConfig& c, ssh_session s)
{
    const QString refused = QStringLiteral("Authentication refused by the SSH server %1: ").arg(where(c));
    switch (c.auth) {
    case SshTunnelConfig::Auth::KeyFile: {
        const QByteArray file = QFile::encodeName(c.keyFile);
        const QByteArray passphrase = c.secret.toUtf8();
        ssh_key key = nullptr;
        const int rc = ssh_pki_import_privkey_file(file.constData(), passphrase.isEmpty() ? nullptr : passphrase.constData(),
                                                   nullptr, nullptr, &key);
        if (rc == SSH_EOF)
            return sshError(QStringLiteral("The key file %1 does not exist or cannot be read")
                                .arg(QDir::toNativeSeparators(c.keyFile)),
                            SshTunnel::AuthenticationRefused);
        if (rc != SSH_OK)
            return sshError(QStringLiteral("The key file %1 could not be opened: %2")
                                .arg(QDir::toNativeSeparators(c.keyFile),
                                     passphrase.isEmpty() ? QStringLiteral("it needs a passphrase, or it is not a "
                                                                           "private key")
                                                          : QStringLiteral("wrong passphrase, or not a private key")),
                            SshTunnel::AuthenticationRefused);
        const int auth = ssh_userauth_publickey(s, nullptr, key);
        ssh_key_free(key);
        if (auth == SSH_AUTH_SUCCESS)
            return {};
        return sshError(refused + QStringLiteral("the key file %1 is not accepted for user %2")
                                      .arg(QDir::toNativeSeparators(c.keyFile), c.user),
                        SshTunnel::AuthenticationRefused);
    }
    case SshTunnelConfig::Auth::Agent: {
        if (qEnvironmentVariableIsEmpty("SSH_AUTH_SOCK"))
            return sshError(QStringLiteral("No SSH agent is running for this program (SSH_AUTH_SOCK is not set)"),
                            SshTunnel::AuthenticationRefused);
        if (ssh_userauth_agent(s, nullptr) == SSH_AUTH_SUCCESS)
            return {};
        return sshError(refused + QStringLiteral("none of the SSH agent's keys is accepted for user %1").arg(c.user),
                        SshTunnel::AuthenticationRefused);
    }
    case SshTunnelConfig::Auth::Password: {
        const QByteArray password = c.secret.toUtf8();
        if (ssh_userauth_password(s, nullptr, password.constData()) == SSH_AUTH_SUCCESS)
            return {};
        return sshError(refused + QStringLiteral("the password is not accepted for user %1").arg(c.user),
                        SshTunnel::AuthenticationRefused);
    }
    }
    return sshError(QStringLiteral("Unknown authentication"));
}

ssh_channel openForward(ssh_session s, const SshTunnelConfig& c, int sourcePort, QString* error)
{
    ssh_channel channel = ssh_channel_new(s);
    if (!channel) {
        *error = sessionError(s);
        return nullptr;
    }
    const QByteArray host = c.targetHost.toUtf8();
    if (ssh_channel_open_forward(channel, host.constData(), c.targetPort, "127.0.0.1", sourcePort) != SSH_OK) {
        *error = sessionError(s);
        ssh_channel_free(channel);
        return nullptr;
    }
    return channel;
}

} // namespace

struct SshTunnel::Session {
    ssh_session s = ssh_new();
    ~Session()
    {
        if (s) {
            ssh_disconnect(s);
            ssh_free(s);
        }
    }
};

SshTunnel::SshTunnel(SshTunnelConfig config) : m_config(std::move(config)), m_session(std::make_unique<Session>()) {}

Result<std::shared_ptr<SshTunnel>> SshTunnel::open(const SshTunnelConfig& config)
{
    std::shared_ptr<SshTunnel> t(new SshTunnel(config));
    ssh_session s = t->m_session->s;
    if (!s)
        return sshError(QStringLiteral("The SSH library could not start a session"));
    const auto scrub = [&](Error e) {
        e.message = ScrubSecret(e.message, config.secret, false);
        return e;
    };
    if (Result<> e = connectSession(config, s, &t->m_hostKey); !e.ok())
        return scrub(e.error());
    if (Result<> e = authenticate(config, s); !e.ok())
        return scrub(e.error());

    // Whether the SSH server forwards there at all is known before a driver tries.
    QString error;
    ssh_channel probe = openForward(s, config, 0, &error);
    if (!probe)
        return scrub(sshError(QStringLiteral("The SSH server %1 refused to forward to %2: %3")
                                  .arg(where(config), target(config), error),
                              ForwardRefused));
    ssh_channel_close(probe);
    ssh_channel_free(probe);

    t->m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (t->m_listenFd < 0 || ::bind(t->m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(t->m_listenFd, 64) != 0 ||
        ::getsockname(t->m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return sshError(QStringLiteral("No local port could be opened for the tunnel: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(errno))));
    setNonBlocking(t->m_listenFd);
    t->m_localPort = ntohs(address.sin_port);
    t->m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    setKeepAlive(ssh_get_fd(s), config.keepAliveSeconds);
    t->m_alive = true;
    t->m_thread = std::thread([raw = t.get()] { raw->run(); });
    return t;
}

Result<> SshTunnel::trustHostKey(const SshTunnelConfig& config, const QString& fingerprint)
{
    Session session;
    if (!session.s)
        return sshError(QStringLiteral("The SSH library could not start a session"));
    HostKey key;
    return connectSession(config, session.s, &key, fingerprint);
}

bool SshTunnel::unknownHostKeyOf(const Error& error, HostKey* key)
{
    if (error.layerCode != HostKeyUnknown)
        return false;
    static const QRegularExpression re(QStringLiteral("is not known: (\\S+) key (SHA256:\\S+?)\\. "));
    const QRegularExpressionMatch m = re.match(error.message);
    if (!m.hasMatch())
        return false;
    key->type = m.captured(1);
    key->fingerprint = m.captured(2);
    return true;
}

SshTunnel::~SshTunnel()
{
    m_stop = true;
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        (void)!::write(m_wakeFd, &one, sizeof one);
    }
    if (m_thread.joinable())
        m_thread.join();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

QString SshTunnel::description() const
{
    return QStringLiteral("SSH to %1, key %2").arg(where(m_config), m_hostKey.fingerprint);
}

QString SshTunnel::failure() const
{
    std::lock_guard<std::mutex> lock(m_failureMutex);
    return m_failure;
}

void SshTunnel::end(const QString& reason)
{
    {
        std::lock_guard<std::mutex> lock(m_failureMutex);
        if (m_failure.isEmpty())
            m_failure = reason;
    }
    m_alive = false;
}

namespace {

// One accepted connection and its channel.
struct Forward {
    int fd = -1;
    ssh_channel channel = nullptr;
    QByteArray pending;     // read from the channel, not yet taken by the client
    bool clientEof = false; // the client closed its side; EOF was sent on the channel
    bool done = false;
};

// Writes what the client socket takes now; false when the client is gone.
bool flushPending(Forward& f)
{
    while (!f.pending.isEmpty()) {
        const ssize_t n = ::send(f.fd, f.pending.constData(), size_t(f.pending.size()), MSG_NOSIGNAL);
        if (n > 0) {
            f.pending.remove(0, n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
    return true;
}

} // namespace

void SshTunnel::run()
{
    ssh_session s = m_session->s;
    std::vector<Forward> forwards;
    std::vector<char> buffer(kChunk);
    using Clock = std::chrono::steady_clock;
    const auto keepAlive = std::chrono::seconds(m_config.keepAliveSeconds);
    Clock::time_point lastKeepAlive = Clock::now();

    const auto closeForward = [this](Forward& f) {
        if (f.channel) {
            ssh_channel_close(f.channel);
            ssh_channel_free(f.channel);
            f.channel = nullptr;
        }
        if (f.fd >= 0) {
            ::close(f.fd);
            f.fd = -1;
        }
        if (!f.done)
            --m_openForwards;
        f.done = true;
    };

    // Incoming packets are dispatched to the channels' buffers through this event.
    ssh_event event = ssh_event_new();
    ssh_event_add_session(event, s);

    QString reason;
    bool anyBuffered = false;
    while (!m_stop.load()) {
        std::vector<pollfd> fds;
        fds.push_back({m_wakeFd, POLLIN, 0});
        fds.push_back({m_listenFd, POLLIN, 0});
        fds.push_back({ssh_get_fd(s), POLLIN, 0});
        for (const Forward& f : forwards) {
            short events = 0;
            if (!f.clientEof)
                events |= POLLIN;
            if (!f.pending.isEmpty())
                events |= POLLOUT;
            fds.push_back({f.fd, events, 0});
        }
        int timeoutMs = anyBuffered ? 0 : 1000;
        if (m_config.keepAliveSeconds > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(lastKeepAlive + keepAlive - Clock::now());
            timeoutMs = std::min<int>(timeoutMs, std::max<int>(0, int(left.count())));
        }
        if (::poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR) {
            reason = QStringLiteral("the tunnel's poll failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            break;
        }
        if (fds[0].revents & POLLIN) {
            uint64_t value = 0;
            (void)!::read(m_wakeFd, &value, sizeof value);
        }
        if (m_stop.load())
            break;
        if (fds[2].revents & (POLLIN | POLLHUP | POLLERR))
            ssh_event_dopoll(event, 0);

        // New clients: each gets its channel to the target.
        if (fds[1].revents & POLLIN) {
            for (;;) {
                sockaddr_in peer{};
                socklen_t length = sizeof peer;
                const int fd = ::accept4(m_listenFd, reinterpret_cast<sockaddr*>(&peer), &length,
                                         SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd < 0)
                    break;
                const int on = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                QString error;
                ssh_channel channel = openForward(s, m_config, ntohs(peer.sin_port), &error);
                if (!channel) {
                    // The driver sees its connection closed; its error follows the tunnel's state.
                    ::close(fd);
                    if (!ssh_is_connected(s)) {
                        reason = QStringLiteral("the SSH connection to %1 was lost: %2").arg(where(m_config), error);
                        break;
                    }
                    continue;
                }
                ++m_openForwards;
                forwards.push_back(Forward{fd, channel, {}, false, false});
            }
            if (!reason.isEmpty())
                break;
        }

        // Client to server.
        for (size_t i = 0; i < forwards.size(); ++i) {
            Forward& f = forwards[i];
            const pollfd& p = fds.size() > 3 + i ? fds[3 + i] : pollfd{-1, 0, 0};
            if (f.done || p.fd != f.fd)
                continue;
            if ((p.revents & (POLLIN | POLLHUP | POLLERR)) && !f.clientEof) {
                const ssize_t n = ::recv(f.fd, buffer.data(), buffer.size(), 0);
                if (n > 0) {
                    if (ssh_channel_write(f.channel, buffer.data(), uint32_t(n)) < 0) {
                        closeForward(f);
                        continue;
                    }
                } else if (n == 0) {
                    ssh_channel_send_eof(f.channel);
                    f.clientEof = true;
                } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                    closeForward(f);
                    continue;
                }
            }
            if ((p.revents & POLLOUT) && !flushPending(f))
                closeForward(f);
        }

        // Server to client, as far as each client takes it.
        anyBuffered = false;
        for (Forward& f : forwards) {
            if (f.done)
                continue;
            while (f.pending.size() < kPendingLimit) {
                const int n = ssh_channel_read_nonblocking(f.channel, buffer.data(), uint32_t(buffer.size()), 0);
                if (n <= 0)
                    break;
                f.pending.append(buffer.data(), n);
                if (!flushPending(f))
                    break;
            }
            if (!flushPending(f)) {
                closeForward(f);
                continue;
            }
            if (f.pending.size() >= kPendingLimit)
                continue; // the client is slow: its channel waits
            if (ssh_channel_poll(f.channel, 0) > 0) {
                anyBuffered = true;
                continue;
            }
            if (f.pending.isEmpty() && (ssh_channel_is_eof(f.channel) || ssh_channel_is_closed(f.channel)))
                closeForward(f);
        }
        forwards.erase(std::remove_if(forwards.begin(), forwards.end(), [](const Forward& f) { return f.done; }),
                       forwards.end());

        if (!ssh_is_connected(s)) {
            reason = QStringLiteral("the SSH connection to %1 was lost: %2").arg(where(m_config), sessionError(s));
            break;
        }
        if (m_config.keepAliveSeconds > 0 && Clock::now() - lastKeepAlive >= keepAlive) {
            // Traffic the server must acknowledge: a dead link then ends within the kernel's bound.
            if (ssh_send_ignore(s, "") != SSH_OK) {
                reason = QStringLiteral("the SSH connection to %1 was lost: %2").arg(where(m_config), sessionError(s));
                break;
            }
            lastKeepAlive = Clock::now();
        }
    }

    // Said before the clients see their connections end, so that their errors can name it.
    end(reason.isEmpty() ? QStringLiteral("the tunnel was closed") : reason);
    // Everything goes: the clients see their connections end, new ones are refused.
    for (Forward& f : forwards)
        closeForward(f);
    ssh_event_remove_session(event, s);
    ssh_event_free(event);
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
    }
    m_session.reset();
}

} // namespace db
