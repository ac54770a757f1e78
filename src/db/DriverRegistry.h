#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "Connection.h"

namespace db {

// Creates connections by base driver id. Every id of the driver catalogue is known: ids whose
// driver is not built (or cannot exist on this platform) give a connection whose open() fails
// with a clear error naming the id.
class DriverRegistry {
public:
    using Factory = std::function<ConnectionPtr(const QString& driverId, const ConnectionParams&)>;

    // A new, closed connection for `driverId` (compared ignoring case); an error only for an id
    // nobody knows.
    static Result<ConnectionPtr> create(const QString& driverId, const ConnectionParams& params);
    // Installs (or replaces) the factory of an id.
    static void registerDriver(const QString& driverId, Factory factory);
    // Ids that have a working driver in this build.
    static QStringList availableIds();
    // All 19 ids of the catalogue, in catalogue order.
    static QStringList catalogueIds();
    // The SQL of a kind by driver id (ignoring case), for text written without a connection: the
    // dialect its connections use (the ODBC kinds' before the driver is asked anything), standard
    // SQL for the kinds without a driver here and for unknown ids. Lives as long as the process.
    static const Dialect& dialectOf(const QString& driverId);
};

} // namespace db
