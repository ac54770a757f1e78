/*
 * Turns the SSH keys of a connection definition into a tunnel configuration, checking every value
 * the tunnel needs. When the definition says so, the secret is read from the desktop keyring.
 * fromParams reads the SSH side first, then the database Server and Port as the forward target.
 * The first missing or malformed value returns an error prefixed "[SSH]". authText and parseAuth
 * map the three login kinds to and from their names, and identity builds the key that decides
 * tunnel sharing.
 */
#include "SshTunnelConfig.h"

#include <QDir>

#include "SystemKeyring.h"

namespace db {

namespace {

Error configError(const QString& text)
{
    return Error::make(QStringLiteral("[SSH] ") + text);
}

} // namespace

bool SshTunnelConfig::isTunnelKey(const QString& name)
{
    // Matching ignores case, so "sshhost" in a definition also counts as a tunnel key.
    for (const QString& k : {enabledKey(), hostKey(), portKey(), userKey(), authKey(), keyFileKey(), secretKey(),
                             secretStoreKey(), keepAliveKey(), knownHostsKey()})
        if (name.compare(k, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString SshTunnelConfig::authText(Auth auth)
{
    switch (auth) {
    case Auth::KeyFile:
        return QStringLiteral("KeyFile");
    case Auth::Agent:
        return QStringLiteral("Agent");
    case Auth::Password:
        return QStringLiteral("Password");
    }
    // Reached only for a value outside the three enumerators; the empty text it returns never
    // parses back.
    return {};
}

bool SshTunnelConfig::parseAuth(const QString& text, Auth* auth)
{
    // The text is trimmed first, so " agent " gives Agent; on no match *auth is left as it was.
    for (const Auth a : {Auth::KeyFile, Auth::Agent, Auth::Password})
        if (text.trimmed().compare(authText(a), Qt::CaseInsensitive) == 0) {
            *auth = a;
            return true;
        }
    return false;
}

bool SshTunnelConfig::enabled(const ConnectionParams& params)
{
    return params.boolValue(enabledKey(), false);
}

int SshTunnelConfig::defaultPort(const QString& driverId)
{
    // A driver id missing here yields 0, which fromParams turns into an error when Port is empty;
    // "pg" matches "PG" and gives 5432.
    static const QList<QPair<QString, int>> ports{
        {QStringLiteral("PG"), 5432},    {QStringLiteral("MySQL"), 3306}, {QStringLiteral("FB"), 3050},
        {QStringLiteral("IB"), 3050},    {QStringLiteral("Mongo"), 27017}, {QStringLiteral("MSSQL"), 1433},
        {QStringLiteral("Ora"), 1521},   {QStringLiteral("DB2"), 50000},  {QStringLiteral("Infx"), 9088},
        {QStringLiteral("TData"), 1025}, {QStringLiteral("ASA"), 2638},   {QStringLiteral("ADS"), 6262},
    };
    for (const auto& [id, port] : ports)
        if (driverId.compare(id, Qt::CaseInsensitive) == 0)
            return port;
    return 0;
}

QString SshTunnelConfig::keyringName(const QString& connection)
{
    return connection + QStringLiteral(" (SSH)");
}

Result<SshTunnelConfig> SshTunnelConfig::fromParams(const QString& driverId, const ConnectionParams& params)
{
    SshTunnelConfig c;
    c.host = params.value(hostKey()).trimmed();
    if (c.host.isEmpty())
        return configError(QStringLiteral("The connection uses an SSH tunnel but names no SSH host (%1)").arg(hostKey()));
    const QString portText = params.value(portKey()).trimmed();
    // An absent SSHPort keeps the struct's 22; "0", "70000" or "abc" fail the range or number
    // check.
    if (!portText.isEmpty()) {
        bool ok = false;
        c.port = portText.toInt(&ok);
        if (!ok || c.port <= 0 || c.port > 65535)
            return configError(QStringLiteral("The SSH port \"%1\" is not a port number (%2)").arg(portText, portKey()));
    }
    c.user = params.value(userKey()).trimmed();
    // Falls back to the database user name.
    if (c.user.isEmpty())
        c.user = params.value(QStringLiteral("User_Name")).trimmed();
    if (c.user.isEmpty())
        return configError(QStringLiteral("The connection uses an SSH tunnel but names no SSH user (%1)").arg(userKey()));
    // With no SSHAuth the login defaults to KeyFile, which then requires SSHKeyFile.
    const QString authValue = params.value(authKey(), authText(Auth::KeyFile));
    if (!parseAuth(authValue, &c.auth))
        return configError(QStringLiteral("Unknown SSH authentication \"%1\" (%2: KeyFile, Agent or Password)")
                               .arg(authValue, authKey()));
    c.keyFile = params.value(keyFileKey()).trimmed();
    // "~/.ssh/id" becomes home + "/.ssh/id", because mid(1) keeps the slash; "~user/..." is left
    // as written.
    if (c.keyFile.startsWith(QLatin1String("~/")))
        c.keyFile = QDir::homePath() + c.keyFile.mid(1);
    if (c.auth == Auth::KeyFile && c.keyFile.isEmpty())
        return configError(QStringLiteral("The SSH tunnel logs in with a key file but names none (%1)").arg(keyFileKey()));
    // Agent login needs no secret, so the keyring is never consulted; a keyring failure is
    // returned unchanged.
    if (c.auth != Auth::Agent) {
        if (SystemKeyring::isKeyringStore(params.value(secretStoreKey()))) {
            const Result<QString> secret =
                SystemKeyring::lookup(keyringName(params.value(QStringLiteral("ConnectionDef"))));
            if (!secret.ok())
                return secret.error();
            c.secret = secret.value();
        } else {
            c.secret = params.value(secretKey());
        }
    }
    c.knownHostsFile = params.value(knownHostsKey()).trimmed();
    if (c.knownHostsFile.startsWith(QLatin1String("~/")))
        c.knownHostsFile = QDir::homePath() + c.knownHostsFile.mid(1);
    c.keepAliveSeconds = params.intValue(keepAliveKey(), 30);
    // A negative value is clamped to 0, meaning no keep-alive.
    if (c.keepAliveSeconds < 0)
        c.keepAliveSeconds = 0;

    c.targetHost = params.value(QStringLiteral("Server")).trimmed();
    if (c.targetHost.isEmpty())
        return configError(QStringLiteral("The SSH tunnel needs the database server as the SSH host sees it (Server)"));
    if (!params.value(QStringLiteral("URI")).trimmed().isEmpty())
        return configError(QStringLiteral("An SSH tunnel cannot follow a URI: give the database's Server and Port "
                                          "instead"));
    const QString targetPort = params.value(QStringLiteral("Port")).trimmed();
    if (targetPort.isEmpty()) {
        // An empty Port takes the driver's default; an unknown driver then has no port to use.
        c.targetPort = defaultPort(driverId);
        if (c.targetPort == 0)
            return configError(QStringLiteral("The SSH tunnel needs the database server's port (Port)"));
    } else {
        bool ok = false;
        c.targetPort = targetPort.toInt(&ok);
        if (!ok || c.targetPort <= 0 || c.targetPort > 65535)
            return configError(QStringLiteral("The database port \"%1\" is not a port number (Port)").arg(targetPort));
    }
    return c;
}

QString SshTunnelConfig::identity() const
{
    // The fields are joined with the ASCII unit separator. The secret is included, so a changed
    // password gives a new identity. keepAliveSeconds and timeoutSeconds are left out, so
    // definitions differing only in those share a tunnel.
    return QStringList{host,
                       QString::number(port),
                       user,
                       authText(auth),
                       keyFile,
                       secret,
                       targetHost,
                       QString::number(targetPort),
                       knownHostsFile}
        .join(QChar(0x1f));
}

} // namespace db
