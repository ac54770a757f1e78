/*
 * Keeps the driver and connection definitions read from two INI files and turns a definition name
 * into parameters or a new connection. load() fills the two lists that every lookup scans by name,
 * ignoring case, so it must run first. Parameters are layered as driver definition, then
 * connection, then overrides, and the driver id is resolved through a driver definition's
 * BaseDriverID before DriverRegistry creates the connection.
 */
#include "ConnectionManager.h"

#include <QDir>
#include <QFileInfo>

#include "DriverRegistry.h"
#include "text/IniFile.h"

namespace db {

namespace {
const QString kDriverId = QStringLiteral("DriverID");
const QString kBaseDriverId = QStringLiteral("BaseDriverID");
const QString kDatabase = QStringLiteral("Database");

// Keys come in the order values() gives them; a name repeated ignoring case keeps its first
// position and takes the last value.
ConnectionParams sectionParams(const IniFile& ini, const QString& section)
{
    ConnectionParams p;
    for (const auto& [k, v] : ini.values(section))
        p.setValue(k, v);
    return p;
}
} // namespace

Result<> ConnectionManager::load()
{
    IniFile drivers(m_driverFile), conns(m_connFile);
    for (auto [ini, file] : {std::pair{&drivers, &m_driverFile}, std::pair{&conns, &m_connFile}}) {
        // A file path left empty is skipped, so its list ends up empty after the reload.
        if (file->isEmpty())
            continue;
        // A read failure returns before the lists are cleared, so the previous definitions stay.
        if (const Result<> read = ini->load(); !read.ok())
            return Error::make(QStringLiteral("[ConnectionManager] Cannot read \"%1\": %2").arg(*file, read.message()));
    }

    m_drivers.clear();
    for (const QString& s : drivers.sections()) {
        DriverDefinition d{s, {}, sectionParams(drivers, s)};
        // A driver definition without BaseDriverID gets an empty base id, which createConnection()
        // reports as naming no driver.
        d.baseDriverId = d.params.value(kBaseDriverId).trimmed();
        m_drivers << d;
    }
    m_connections.clear();
    for (const QString& s : conns.sections())
        m_connections << ConnectionDefinition{s, sectionParams(conns, s)};
    m_active = true;
    return {};
}

std::optional<ConnectionDefinition> ConnectionManager::connectionDefinition(const QString& name) const
{
    // Linear scan; of two sections differing only in case, the first one wins.
    for (const ConnectionDefinition& d : m_connections)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return d;
    return std::nullopt;
}

std::optional<DriverDefinition> ConnectionManager::driverDefinition(const QString& name) const
{
    for (const DriverDefinition& d : m_drivers)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return d;
    return std::nullopt;
}

QString ConnectionManager::baseDriverIdOf(const QString& driverId) const
{
    const QString id = driverId.trimmed();
    // Example: "MyPG" defined with BaseDriverID=PG gives "PG"; an undefined " PG " gives "PG".
    if (auto d = driverDefinition(id))
        return d->baseDriverId;
    return id;
}

QString ConnectionManager::baseDriverOfConnection(const QString& connectionName) const
{
    auto c = connectionDefinition(connectionName);
    return c ? baseDriverIdOf(c->params.value(kDriverId)) : QString();
}

ConnectionParams ConnectionManager::databaseOverride(const QString& baseDriverId,
                                                     const QString& database)
{
    ConnectionParams p;
    // Example: ("PG", "sales") sets Database=sales; ("SQLite", "sales"), ("PG", "") and ("PG",
    // "NO_DB_NAME") give empty parameters.
    if (!database.isEmpty() && database != QLatin1String("NO_DB_NAME") &&
        baseDriverId.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) != 0)
        p.setValue(kDatabase, database);
    return p;
}

std::optional<ConnectionParams> ConnectionManager::connectionParams(const QString& name,
                                                                    const ConnectionParams& overrides) const
{
    auto def = connectionDefinition(name);
    if (!def)
        return std::nullopt;
    ConnectionParams params;
    // The driver definition's BaseDriverID is not copied; each later layer overwrites earlier
    // values in place through setValue().
    if (auto drv = driverDefinition(def->params.value(kDriverId).trimmed()))
        for (const auto& [k, v] : drv->params.items())
            if (k.compare(kBaseDriverId, Qt::CaseInsensitive) != 0)
                params.setValue(k, v);
    for (const auto& [k, v] : def->params.items())
        params.setValue(k, v);
    for (const auto& [k, v] : overrides.items())
        params.setValue(k, v);
    // Set after the overrides so it names the definition whatever they hold; Connection::open()
    // reads the keyring password by it.
    params.setValue(QStringLiteral("ConnectionDef"), def->name);

    const QString base = baseDriverIdOf(def->params.value(kDriverId));
    const QString db = params.value(kDatabase).trimmed();
    // Example: Database=data/x.db with the definition file at /etc/app/conns.ini becomes
    // /etc/app/data/x.db; ":memory:", "file:" URIs and absolute paths stay as they are.
    if (base.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0 && !db.isEmpty() &&
        db != QLatin1String(":memory:") && !db.startsWith(QLatin1String("file:")) &&
        QDir::isRelativePath(db) && !m_connFile.isEmpty())
        params.setValue(kDatabase, QFileInfo(m_connFile).absoluteDir().filePath(db));
    return params;
}

Result<ConnectionPtr> ConnectionManager::createConnection(const QString& name,
                                                          const ConnectionParams& overrides) const
{
    auto def = connectionDefinition(name);
    if (!def)
        return Error::make(
            QStringLiteral("[ConnectionManager] Connection definition \"%1\" is not found").arg(name));
    const QString driverId = def->params.value(kDriverId).trimmed();
    const QString base = baseDriverIdOf(driverId);
    if (base.isEmpty())
        return Error::make(
            QStringLiteral("[ConnectionManager] Connection definition \"%1\" names no driver (DriverID)")
                .arg(name));
    // connectionParams() finds the same definition found above, so it returns a value here.
    Result<ConnectionPtr> c = DriverRegistry::create(base, *connectionParams(name, overrides));
    // The registry's own error is replaced by one naming the definition and its DriverID as
    // written, with DriverUnavailable as the layer code.
    if (!c.ok())
        return Error::make(QStringLiteral("[ConnectionManager] Connection definition \"%1\" names "
                                          "the unknown driver \"%2\"")
                               .arg(name, driverId),
                           0, {}, Error::DriverUnavailable);
    // Each connection gets its own copy of the question, so a later setHostKeyQuestion() on the
    // manager does not reach connections already created.
    c.value()->setHostKeyQuestion(m_hostKeyQuestion);
    return c;
}

} // namespace db
