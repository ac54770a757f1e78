/*
 * Maps driver ids to connection factories and to dialects. create() first matches the id against a
 * fixed catalogue, ignoring case, to get its display spelling. It then looks up a factory under
 * that spelling in lower case while holding the registry's mutex, and calls the factory after the
 * lock is released. A catalogue id without a factory still yields a connection object that reports
 * why it is unavailable. Factories are built in on first use and can be added or replaced with
 * registerDriver(); dialects live in a separate table filled once, with the standard Dialect for
 * unknown ids.
 */
#include "DriverRegistry.h"

#include <QHash>
#include <QMutex>

#include "UnavailableConnection.h"
#include "drivers/firebird/FbConnection.h"
#include "drivers/firebird/FbDialect.h"
#include "drivers/mongo/MongoConnection.h"
#include "drivers/mongo/MongoDialect.h"
#include "drivers/mysql/MySqlConnection.h"
#include "drivers/mysql/MySqlDialect.h"
#include "drivers/odbc/OdbcConnection.h"
#include "drivers/odbc/OdbcDialect.h"
#include "drivers/postgres/PgConnection.h"
#include "drivers/postgres/PgDialect.h"
#include "drivers/sqlite/SqliteConnection.h"
#include "drivers/sqlite/SqliteDialect.h"

namespace db {

namespace {

struct Registry {
    // Guards `factories`, because registerDriver() may write to it while create() and
    // availableIds() read it.
    QMutex mutex;
    QHash<QString, DriverRegistry::Factory> factories; // key: id in lower case
};

Registry& registry()
{
    // Allocated once and never freed, so the registry stays usable during static destruction. The
    // lambda runs only on the first call, since function-local static initialisation is
    // thread-safe.
    static Registry* r = [] {
        auto* reg = new Registry;
        reg->factories.insert(QStringLiteral("sqlite"), [](const QString& id, const ConnectionParams& p) {
            return ConnectionPtr(new SqliteConnection(p, id));
        });
        reg->factories.insert(QStringLiteral("pg"), [](const QString& id, const ConnectionParams& p) {
            return ConnectionPtr(new PgConnection(p, id));
        });
        reg->factories.insert(QStringLiteral("mysql"), [](const QString& id, const ConnectionParams& p) {
            return ConnectionPtr(new MySqlConnection(p, id));
        });
        // ODBC and the kinds reached through it, each with its dialect and default driver.
        for (const char* id : {"odbc", "mssql", "ora", "db2", "infx", "msacc", "tdata", "asa", "ads"})
            reg->factories.insert(QLatin1String(id), [](const QString& id, const ConnectionParams& p) {
                return ConnectionPtr(new OdbcConnection(p, id));
            });
        reg->factories.insert(QStringLiteral("mongo"), [](const QString& id, const ConnectionParams& p) {
            return ConnectionPtr(new MongoConnection(p, id));
        });
        for (const char* id : {"fb", "ib", "iblite"})
            reg->factories.insert(QLatin1String(id), [](const QString& id, const ConnectionParams& p) {
                return ConnectionPtr(new FbConnection(p, id));
            });
        return reg;
    }();
    return *r;
}

const QStringList& ids()
{
    // Catalogue order and spelling: availableIds() and catalogueIds() follow this order, and
    // create() passes this spelling to the factories.
    static const QStringList list{
        QStringLiteral("Ora"),    QStringLiteral("MySQL"), QStringLiteral("MSSQL"),
        QStringLiteral("PG"),     QStringLiteral("Mongo"), QStringLiteral("SQLite"),
        QStringLiteral("DB2"),    QStringLiteral("Infx"),  QStringLiteral("MSAcc"),
        QStringLiteral("TData"),  QStringLiteral("ADS"),   QStringLiteral("ASA"),
        QStringLiteral("FB"),     QStringLiteral("IB"),    QStringLiteral("IBLite"),
        QStringLiteral("Nexus"),  QStringLiteral("DS"),    QStringLiteral("TDBX"),
        QStringLiteral("ODBC"),
    };
    return list;
}

// Matches ignoring case, so " MsSql" (trimmed by create()) and "mssql" both give "MSSQL". Any id
// not in the list gives an empty string, even one added with registerDriver().
QString canonicalId(const QString& id)
{
    for (const QString& known : ids())
        if (known.compare(id, Qt::CaseInsensitive) == 0)
            return known;
    return {};
}

} // namespace

Result<ConnectionPtr> DriverRegistry::create(const QString& driverId, const ConnectionParams& params)
{
    const QString id = canonicalId(driverId.trimmed());
    // An unknown id fails outright with the DriverUnavailable code, and the given text fills both
    // %1 places.
    if (id.isEmpty())
        return Error::make(QStringLiteral("[%1] Unknown driver id \"%1\"").arg(driverId), 0, {},
                           Error::DriverUnavailable);
    Factory factory;
    {
        Registry& r = registry();
        QMutexLocker lock(&r.mutex);
        // value() gives an empty Factory when none is registered, which is checked below.
        factory = r.factories.value(id.toLower());
    }
    // The factory runs after the lock is released, so a constructor that calls back into the
    // registry does not block on the non-recursive mutex.
    if (factory)
        return factory(id, params);
    QString reason;
    // These three catalogue ids never get a built-in factory, so they are given a different reason
    // text.
    if (id == QLatin1String("Nexus") || id == QLatin1String("DS") || id == QLatin1String("TDBX"))
        reason = QStringLiteral("The driver \"%1\" does not exist on this platform").arg(id);
    else
        reason = QStringLiteral("The driver \"%1\" is not available in this build").arg(id);
    // This is not an error: the caller receives a connection that carries the reason.
    return ConnectionPtr(new UnavailableConnection(id, params, reason));
}

void DriverRegistry::registerDriver(const QString& driverId, Factory factory)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    // The id is lower-cased so that create()'s lookup finds it, and any factory already under that
    // id is replaced. create() reaches it only when the id is also in the catalogue.
    r.factories.insert(driverId.toLower(), std::move(factory));
}

QStringList DriverRegistry::availableIds()
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    QStringList result;
    for (const QString& id : ids())
        if (r.factories.contains(id.toLower()))
            result << id;
    return result;
}

QStringList DriverRegistry::catalogueIds()
{
    return ids();
}

const Dialect& DriverRegistry::dialectOf(const QString& driverId)
{
    // Built once, read only afterwards: safe to share between threads.
    static const QHash<QString, std::shared_ptr<const Dialect>> dialects = [] {
        QHash<QString, std::shared_ptr<const Dialect>> d;
        d.insert(QStringLiteral("sqlite"), std::make_shared<SqliteDialect>());
        d.insert(QStringLiteral("pg"), std::make_shared<PgDialect>());
        d.insert(QStringLiteral("mysql"), std::make_shared<MySqlDialect>());
        d.insert(QStringLiteral("mongo"), std::make_shared<MongoDialect>());
        d.insert(QStringLiteral("fb"), std::make_shared<FbDialect>(FbDialect::Variant::Firebird));
        for (const char* id : {"ib", "iblite"})
            d.insert(QLatin1String(id), std::make_shared<FbDialect>(FbDialect::Variant::InterBase));
        for (const char* id : {"odbc", "mssql", "ora", "db2", "infx", "msacc", "tdata", "asa", "ads"})
            d.insert(QLatin1String(id), std::shared_ptr<const Dialect>(OdbcDialect::forDriverId(QLatin1String(id))));
        return d;
    }();
    // Used for ids without an entry, such as Nexus: standard SQL with double-quoted identifiers.
    static const Dialect standard;
    // Looked up by the trimmed, lower-cased id directly, without the catalogue, so "SQLite" and
    // "sqlite" reach the same dialect.
    const auto found = dialects.constFind(driverId.trimmed().toLower());
    return found != dialects.constEnd() ? **found : standard;
}

} // namespace db
