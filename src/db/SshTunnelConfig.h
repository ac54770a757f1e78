#pragma once

#include <QString>

#include "ConnectionParams.h"
#include "Result.h"

namespace db {

// Where an SSH tunnel goes and how it logs in, read from the keys of a connection definition:
//
//   SSHTunnel=True       the connection goes through the tunnel
//   SSHHost, SSHPort     the SSH server (port 22 when absent)
//   SSHUser              the SSH user (the database user when absent)
//   SSHAuth              KeyFile | Agent | Password
//   SSHKeyFile           the private key file (KeyFile)
//   SSHPassword          the key's passphrase (KeyFile) or the SSH password (Password)
//   SSHPasswordStore     SystemKeyring: SSHPassword is in the desktop keyring
//   SSHKeepAlive         seconds between keep-alive messages (30 when absent, 0 for none)
//   SSHKnownHosts        the known-hosts file (~/.ssh/known_hosts when absent)
//
// The database's Server and Port are where the SSH server forwards to, as that server sees them.
struct SshTunnelConfig {
    enum class Auth { KeyFile, Agent, Password };

    QString host;
    int port = 22;
    QString user;
    Auth auth = Auth::KeyFile;
    QString keyFile;
    QString secret; // the passphrase of the key file or the password
    int keepAliveSeconds = 30;
    // How long reaching and logging in to the SSH server may take.
    int timeoutSeconds = 15;
    QString targetHost;
    int targetPort = 0;
    // The known-hosts file; empty means ~/.ssh/known_hosts of $HOME.
    QString knownHostsFile;

    // Keys of the definition.
    static QString enabledKey() { return QStringLiteral("SSHTunnel"); }
    static QString hostKey() { return QStringLiteral("SSHHost"); }
    static QString portKey() { return QStringLiteral("SSHPort"); }
    static QString userKey() { return QStringLiteral("SSHUser"); }
    static QString authKey() { return QStringLiteral("SSHAuth"); }
    static QString keyFileKey() { return QStringLiteral("SSHKeyFile"); }
    static QString secretKey() { return QStringLiteral("SSHPassword"); }
    static QString secretStoreKey() { return QStringLiteral("SSHPasswordStore"); }
    static QString keepAliveKey() { return QStringLiteral("SSHKeepAlive"); }
    static QString knownHostsKey() { return QStringLiteral("SSHKnownHosts"); }
    // Every key above, for the connection editor's split between fields and parameter lines.
    static bool isTunnelKey(const QString& name);

    static QString authText(Auth auth);
    static bool parseAuth(const QString& text, Auth* auth);

    // Whether the parameters ask for a tunnel.
    static bool enabled(const ConnectionParams& params);
    // The tunnel of a connection of driver `driverId`, its secret read from the keyring when the
    // definition keeps it there. Fails, naming the key, when something the tunnel needs is
    // missing or wrong.
    static Result<SshTunnelConfig> fromParams(const QString& driverId, const ConnectionParams& params);
    // The port a driver's server listens on by default (0 when the kind has none).
    static int defaultPort(const QString& driverId);
    // The name of the desktop-keyring secret that holds the SSH secret of connection `name`.
    static QString keyringName(const QString& connection);

    // Tunnels with the same identity can be shared by connections.
    QString identity() const;
};

} // namespace db
