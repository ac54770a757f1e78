/*
 * Converts between a connection section and the fields of the connection form, and builds a test
 * connection from the form. A driver choice is either a bracketed driver definition name or a
 * built-in driver name; a bracketed one is resolved through its BaseDriverID. FromSection sorts a
 * section's keys into named fields, tunnel fields and free parameter lines. SectionValues writes
 * them back with keyring-held secrets left out, while TestParams puts every secret inline.
 */
#include "ConnectionFormData.h"

#include <QDir>
#include <QFileInfo>

#include "DriverCatalog.h"
#include "db/ConnectionManager.h"
#include "db/DriverRegistry.h"
#include "db/SystemKeyring.h"
#include "text/IniFile.h"

QString ConnectionFormData::WithoutForbiddenChar(const QString& name)
{
    QString n = name;
    n.remove(QLatin1Char('>'));
    return n;
}

QStringList ConnectionFormData::DriverChoices(const QStringList& driverDefinitions)
{
    QStringList choices;
    // Definitions come first and in brackets, so they cannot clash with a built-in driver name,
    // and the bracket marks a choice as a definition.
    for (const QString& d : driverDefinitions)
        choices << QLatin1Char('[') + d + QLatin1Char(']');
    for (const DriverEntry& e : AllDrivers())
        choices << e.name;
    return choices;
}

QString ConnectionFormData::ChoiceOfDriverId(const QStringList& choices, const QString& driverId)
{
    const QString display = DriverIDToRDBMSName(driverId);
    const QString bracketed = QLatin1Char('[') + driverId + QLatin1Char(']');
    // The display-name test is skipped when the id has no display name, so an empty name matches
    // no choice. A definition matches through its bracketed id. When nothing matches, the choice
    // is empty.
    for (const QString& c : choices)
        if ((!display.isEmpty() && c.compare(display, Qt::CaseInsensitive) == 0) ||
            c.compare(bracketed, Qt::CaseInsensitive) == 0)
            return c;
    return {};
}

QString ConnectionFormData::DriverIdOfChoice(const QString& choice)
{
    return RDBMSNameToDriverID(choice);
}

QString ConnectionFormData::DbmsKindOfChoice(const QString& choice, const IniFile& drivers)
{
    // A choice without a bracket is already a built-in driver name.
    if (!choice.startsWith(QLatin1Char('[')))
        return choice;
    const QString definition = DriverIdOfChoice(choice);
    // An unknown or missing base driver gives an empty display name, and then the definition's own
    // id is returned.
    const QString display =
        DriverIDToRDBMSName(drivers.readString(definition, QStringLiteral("BaseDriverID")).trimmed());
    return display.isEmpty() ? definition : display;
}

QString ConnectionFormData::ParameterHint(const QString& choice, const IniFile& drivers)
{
    if (choice.isEmpty())
        return {};
    // A definition's hint is the hint of its base driver kind.
    const QString id = RDBMSNameToDriverID(DbmsKindOfChoice(choice, drivers));
    static const QList<QPair<QString, QString>> hints{
        {QStringLiteral("PG"), QStringLiteral("Port=5432\nDatabase=postgres\nCharacterSet=UTF8\nApplicationName=\n"
                                              "sslmode=require / verify-ca / verify-full\n"
                                              "sslrootcert=<CA certificate file>\n"
                                              "sslcert=<client certificate file>\nsslkey=<client key file>")},
        {QStringLiteral("MySQL"), QStringLiteral("Port=3306\nDatabase=\nCharacterSet=utf8mb4\n"
                                                 "TLSCA=<CA certificate file>\nTLSCert=<client certificate file>\n"
                                                 "TLSKey=<client key file>\nTLSVerifyServerCert=True\n"
                                                 "TLS=True (encrypted without the files)")},
        {QStringLiteral("SQLite"), QStringLiteral("Database=<path of the database file>\nOpenMode=CreateUTF8")},
        {QStringLiteral("FB"), QStringLiteral("Database=<file path or alias on the server>\nPort=3050\nCharacterSet=UTF8\n"
                                              "Protocol=Local (embedded, no server)")},
        {QStringLiteral("ODBC"), QStringLiteral("ODBCDriver=<driver name>   or   DataSource=<data source name>\n"
                                                "Database=\nPort=\nODBCAdvanced=<more keys, separated by ;>")},
        {QStringLiteral("MSSQL"), QStringLiteral("Database=\nPort=1433\nODBCDriver=FreeTDS")},
        {QStringLiteral("Ora"), QStringLiteral("Database=<service name>\nPort=1521\nODBCDriver=")},
        {QStringLiteral("DB2"), QStringLiteral("Database=\nPort=50000\nODBCDriver=")},
        {QStringLiteral("Infx"), QStringLiteral("Database=\nInformixServer=\nPort=\nODBCDriver=")},
        {QStringLiteral("MSAcc"), QStringLiteral("Database=<path of the .mdb or .accdb file>\nODBCDriver=")},
        {QStringLiteral("TData"), QStringLiteral("Database=\nPort=1025\nODBCDriver=")},
        {QStringLiteral("ASA"), QStringLiteral("Database=\nServerName=\nPort=2638\nODBCDriver=")},
        {QStringLiteral("ADS"), QStringLiteral("Database=<data dictionary or folder>\nPort=6262\nODBCDriver=")},
    };
    QString base = id;
    // IB and IBLite share the hint of "FB".
    if (id.compare(QLatin1String("IB"), Qt::CaseInsensitive) == 0 ||
        id.compare(QLatin1String("IBLite"), Qt::CaseInsensitive) == 0)
        base = QStringLiteral("FB");
    // Kinds match case-insensitively, and a kind without an entry gives no hint.
    for (const auto& [driver, hint] : hints)
        if (driver.compare(base, Qt::CaseInsensitive) == 0)
            return hint;
    return {};
}

namespace {

using Ssh = db::SshTunnelConfig;

// Fills the tunnel field of `key`; false for a key that is not one of the group's.
bool readSshKey(SshTunnelFields& t, const QString& key, const QString& value)
{
    const auto is = [&key](const QString& k) { return key.compare(k, Qt::CaseInsensitive) == 0; };
    // Keys compare case-insensitively, and the enabled flag is read by boolValue with false as the
    // default. A store key whose value is not the keyring store leaves the flag unset. A
    // keep-alive that is not a number becomes 0.
    if (is(Ssh::enabledKey()))
        t.enabled = db::ConnectionParams{{key, value}}.boolValue(key, false);
    else if (is(Ssh::hostKey()))
        t.host = value;
    else if (is(Ssh::portKey()))
        t.port = value;
    else if (is(Ssh::userKey()))
        t.user = value;
    else if (is(Ssh::authKey()))
        Ssh::parseAuth(value, &t.auth);
    else if (is(Ssh::keyFileKey()))
        t.keyFile = value;
    else if (is(Ssh::secretKey()))
        t.secret = value;
    else if (is(Ssh::secretStoreKey()))
        t.secretInKeyring = db::SystemKeyring::isKeyringStore(value);
    else if (is(Ssh::keepAliveKey()))
        t.keepAliveSeconds = value.trimmed().toInt();
    else
        return false;
    return true;
}

// The tunnel's keys; the secret itself only when `secret` is set (else its store, if any).
QList<QPair<QString, QString>> sshValues(const SshTunnelFields& t, bool inlineSecret)
{
    QList<QPair<QString, QString>> v;
    // An unused tunnel, one that is off and has no host, writes no keys. A tunnel that is off but
    // has a host keeps its settings, with the enabled key set to False.
    if (!t.enabled && t.host.trimmed().isEmpty())
        return v;
    v.append({Ssh::enabledKey(), t.enabled ? QStringLiteral("True") : QStringLiteral("False")});
    v.append({Ssh::hostKey(), t.host.trimmed()});
    if (!t.port.trimmed().isEmpty())
        v.append({Ssh::portKey(), t.port.trimmed()});
    if (!t.user.trimmed().isEmpty())
        v.append({Ssh::userKey(), t.user.trimmed()});
    v.append({Ssh::authKey(), Ssh::authText(t.auth)});
    if (!t.keyFile.trimmed().isEmpty())
        v.append({Ssh::keyFileKey(), t.keyFile.trimmed()});
    // Agent authentication writes no secret. Otherwise the secret goes inline when inlining is
    // asked for or when it is not kept in the keyring, and only when it is non-empty. A
    // keyring-held secret writes just the store marker.
    if (t.auth != Ssh::Auth::Agent) {
        if (inlineSecret || !t.secretInKeyring) {
            if (!t.secret.isEmpty())
                v.append({Ssh::secretKey(), t.secret});
        } else {
            v.append({Ssh::secretStoreKey(), db::SystemKeyring::storeValue()});
        }
    }
    if (t.keepAliveSeconds != 30)
        v.append({Ssh::keepAliveKey(), QString::number(t.keepAliveSeconds)});
    return v;
}

} // namespace

bool ConnectionFormData::SshTunnelApplies(const QString& choice, const IniFile& drivers)
{
    if (choice.isEmpty())
        return false;
    // A bracketed definition is judged by its BaseDriverID, or by its own id when it has none. The
    // tunnel applies when SshTunnelConfig gives that id a default port above 0, and always to
    // ODBC.
    QString id = DriverIdOfChoice(choice);
    if (choice.startsWith(QLatin1Char('[')))
        id = drivers.readString(id, QStringLiteral("BaseDriverID"), id);
    return db::SshTunnelConfig::defaultPort(id) > 0 || id.compare(QLatin1String("ODBC"), Qt::CaseInsensitive) == 0;
}

ConnectionFormData ConnectionFormData::FromSection(const QString& name,
                                                   const QList<QPair<QString, QString>>& pairs,
                                                   const QStringList& choices,
                                                   const ConnectionFormData& defaults)
{
    // Starts from `defaults`, so fields the section lacks keep their default values. Keys match
    // case-insensitively, and a repeated key overrides the earlier one. Keys that are neither form
    // fields nor tunnel keys go to paramLines as key=value, in order; this includes a password
    // store key with any value other than the keyring store.
    ConnectionFormData f = defaults;
    f.name = name;
    const auto is = [](const QString& key, const char* wanted) {
        return key.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
    };
    for (const auto& [key, value] : pairs) {
        if (is(key, "DriverID"))
            f.driverChoice = ChoiceOfDriverId(choices, value);
        else if (is(key, "Server"))
            f.server = value;
        else if (is(key, "User_Name"))
            f.user = value;
        else if (is(key, "Password"))
            f.password = value;
        else if (key.compare(db::SystemKeyring::storeKey(), Qt::CaseInsensitive) == 0 &&
                 db::SystemKeyring::isKeyringStore(value))
            f.passwordInKeyring = true;
        else if (!readSshKey(f.ssh, key, value))
            f.paramLines << key + QLatin1Char('=') + value;
    }
    return f;
}

QList<QPair<QString, QString>> ConnectionFormData::SectionValues() const
{
    // Values are written in a fixed order: DriverID, then Server and User_Name trimmed, then
    // either the password as typed or the keyring marker in its place. The tunnel keys follow with
    // a keyring-held secret left out, and the parameter lines come last.
    QList<QPair<QString, QString>> values{{QStringLiteral("DriverID"), DriverIdOfChoice(driverChoice)},
                                          {QStringLiteral("Server"), server.trimmed()},
                                          {QStringLiteral("User_Name"), user.trimmed()}};
    if (passwordInKeyring)
        values.append({db::SystemKeyring::storeKey(), db::SystemKeyring::storeValue()});
    else
        values.append({QStringLiteral("Password"), password});
    values += sshValues(ssh, false);
    for (const QString& line : paramLines) {
        if (line.trimmed().isEmpty())
            continue;
        // Blank lines are skipped, and a line without '=' becomes a key with an empty value. The
        // value after '=' keeps its spaces, so " Port = 5432" gives key "Port" and value " 5432".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = (eq < 0 ? line : line.left(eq)).trimmed();
        if (key.isEmpty())
            continue; // a key needs a name
        values.append({key, eq < 0 ? QString() : line.mid(eq + 1)});
    }
    return values;
}

db::ConnectionParams ConnectionFormData::TestParams() const
{
    // Unlike SectionValues, nothing is trimmed here, and the password and tunnel secret always go
    // inline, since the test connection is built from these values alone. The parameter lines
    // follow unchanged.
    QStringList lines{QStringLiteral("DriverID=") + DriverIdOfChoice(driverChoice),
                      QStringLiteral("Server=") + server, QStringLiteral("User_name=") + user,
                      QStringLiteral("Password=") + password};
    for (const auto& [key, value] : sshValues(ssh, true))
        lines << key + QLatin1Char('=') + value;
    lines += paramLines;
    return db::ConnectionParams::fromLines(lines);
}

db::Result<db::ConnectionPtr> ConnectionFormData::CreateTestConnection(const db::ConnectionManager& manager,
                                                                       const db::ConnectionParams& params)
{
    const QString driverId = params.value(QStringLiteral("DriverID")).trimmed();
    const QString base = manager.baseDriverIdOf(driverId);
    db::ConnectionParams all;
    // The driver definition's parameters come first, without BaseDriverID, and the given
    // parameters override them key by key.
    if (auto drv = manager.driverDefinition(driverId))
        for (const auto& [k, v] : drv->params.items())
            if (k.compare(QLatin1String("BaseDriverID"), Qt::CaseInsensitive) != 0)
                all.setValue(k, v);
    for (const auto& [k, v] : params.items())
        all.setValue(k, v);
    const QString database = all.value(QStringLiteral("Database")).trimmed();
    // A relative SQLite database path is resolved against the directory of the connection
    // definition file. An empty path, ":memory:" and "file:" URIs are left as they are. For
    // example, "data/a.db" with the definition file in directory D becomes D/data/a.db.
    if (base.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0 && !database.isEmpty() &&
        database != QLatin1String(":memory:") && !database.startsWith(QLatin1String("file:")) &&
        QDir::isRelativePath(database) && !manager.connectionDefFile().isEmpty())
        all.setValue(QStringLiteral("Database"),
                     QFileInfo(manager.connectionDefFile()).absoluteDir().filePath(database));
    if (base.isEmpty())
        return db::Error::make(QStringLiteral("[ConnectionManager] No driver is chosen"));
    db::Result<db::ConnectionPtr> c = db::DriverRegistry::create(base, all);
    // Any failure of the registry is reported as an unknown driver, naming the id as given rather
    // than its base.
    if (!c.ok())
        return db::Error::make(QStringLiteral("[ConnectionManager] Unknown driver \"%1\"").arg(driverId));
    // The manager's host-key question goes to the new connection, so an unknown SSH host key can
    // be asked about during the test.
    c.value()->setHostKeyQuestion(manager.hostKeyQuestion());
    return c;
}

QString ConnectionFormData::TestSuccessText(const QString& clientVersion, const QString& serverVersion,
                                            const std::optional<QString>& encryption, const QString& tunnel)
{
    QString text = QStringLiteral("Connection successful!\r\nClient version: %1\r\nServer version: %2")
                       .arg(clientVersion, serverVersion);
    // An absent encryption value adds no line. An empty one reports no encryption, and any other
    // text names the encryption in use.
    if (encryption)
        text += encryption->isEmpty() ? QStringLiteral("\r\nEncrypted: no")
                                      : QStringLiteral("\r\nEncrypted: yes (%1)").arg(*encryption);
    if (!tunnel.isEmpty())
        text += QStringLiteral("\r\nTunnel: ") + tunnel;
    return text;
}

QString ConnectionFormData::HostKeyQuestionText(const QString& server, const QString& keyType,
                                                const QString& fingerprint)
{
    // Lines break with CRLF, as in the success text.
    return QStringLiteral("The SSH server %1 is not known yet. It identifies itself with the %2 key\r\n\r\n%3"
                          "\r\n\r\nCompare the fingerprint with the one its administrator gives you. Trust "
                          "this key and connect? It is then kept in your known-hosts file, and a different key "
                          "from this server will be refused.")
        .arg(server, keyType, fingerprint);
}
