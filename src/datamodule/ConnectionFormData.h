#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "db/Connection.h"
#include "db/ConnectionParams.h"
#include "db/Error.h"
#include "db/SshTunnelConfig.h"

class IniFile;
namespace db {
class ConnectionManager;
}

// The SSH tunnel group of the connection editor (keys: db::SshTunnelConfig).
struct SshTunnelFields {
    bool enabled = false;
    QString host;
    QString port; // empty: 22
    QString user; // empty: the database user
    db::SshTunnelConfig::Auth auth = db::SshTunnelConfig::Auth::KeyFile;
    QString keyFile;
    QString secret; // the key's passphrase or the SSH password
    bool secretInKeyring = false;
    int keepAliveSeconds = 30;

    bool operator==(const SshTunnelFields&) const = default;
};

// The fields of the connection editor and the rules between them and a connection definition
// (a section of the connection definition file).
struct ConnectionFormData {
    QString name;
    QString driverChoice; // one of DriverChoices(), empty when none is chosen
    QString server;
    QString user;
    QString password;
    bool passwordInKeyring = false; // the password goes to the desktop keyring, not the file
    QStringList paramLines; // further "name=value" lines
    SshTunnelFields ssh;

    // The name without ">" (a tree path uses " > " as separator).
    static QString WithoutForbiddenChar(const QString& name);
    // The driver choices: every driver definition as "[name]", then the catalogue's display
    // names in catalogue order.
    static QStringList DriverChoices(const QStringList& driverDefinitions);
    // The choice a "DriverID" value selects: the first equal (ignoring case) to the id's display
    // name or to "[value]"; empty when none is.
    static QString ChoiceOfDriverId(const QStringList& choices, const QString& driverId);
    // The driver id written for a choice: a catalogue id, or a driver definition's name.
    static QString DriverIdOfChoice(const QString& choice);
    // The DBMS kind a connection of `choice` is listed under: the choice itself, or for a driver
    // definition the display name of its "BaseDriverID" (the definition's name when that is
    // missing or unknown).
    static QString DbmsKindOfChoice(const QString& choice, const IniFile& drivers);

    // The parameter lines that matter for connections of `choice` (its base driver for a driver
    // definition), one "name=value" per line with a typical value or a description of it: the
    // parameter box's placeholder. Empty for no choice.
    static QString ParameterHint(const QString& choice, const IniFile& drivers);

    // Whether connections of `choice` reach a server over TCP, so that they can go through an SSH
    // tunnel (not for file databases such as SQLite or Access).
    static bool SshTunnelApplies(const QString& choice, const IniFile& drivers);

    // The fields of section `name` (its key/value pairs in file order): "DriverID" chooses the
    // driver, "Server", "User_Name" and "Password" fill their fields, "PasswordStore" with the
    // keyring's value ticks passwordInKeyring, the SSH keys fill the tunnel group, every other
    // pair becomes a parameter line. Fields the section lacks keep the values of `defaults`.
    static ConnectionFormData FromSection(const QString& name, const QList<QPair<QString, QString>>& pairs,
                                          const QStringList& choices, const ConnectionFormData& defaults);
    // The keys written for the fields, in order: DriverID, Server and User_Name (trimmed),
    // Password as typed (or, for a password in the keyring, "PasswordStore=SystemKeyring"), then
    // the tunnel's keys when it is used or has a host (its secret as "SSHPasswordStore=
    // SystemKeyring" when in the keyring), then each parameter line that is not blank, split at
    // its first "=".
    QList<QPair<QString, QString>> SectionValues() const;
    // The parameters a test opens with: DriverID, Server, User_name, Password, the tunnel's keys
    // (its secret as typed), then the parameter lines as they are.
    db::ConnectionParams TestParams() const;

    // A closed connection for test parameters: a "DriverID" naming a driver definition takes
    // that definition's settings and base driver; a relative SQLite database path is taken
    // relative to the connection definition file, as for a saved definition.
    static db::Result<db::ConnectionPtr> CreateTestConnection(const db::ConnectionManager& manager,
                                                              const db::ConnectionParams& params);
    // The message of a successful test; a line "Encrypted: yes (<protocol, cipher>)" or
    // "Encrypted: no" follows when the driver can tell (db::Connection::encryption()).
    // A line "Tunnel: SSH to host:port, key <fingerprint>" follows for a connection through a tunnel.
    static QString TestSuccessText(const QString& clientVersion, const QString& serverVersion,
                                   const std::optional<QString>& encryption = std::nullopt,
                                   const QString& tunnel = {});
    // The question asked when an SSH server offers a host key the known-hosts file lacks.
    static QString HostKeyQuestionText(const QString& server, const QString& keyType, const QString& fingerprint);
};
