#pragma once

#include "OdbcDialect.h"

namespace db {

// SAP SQL Anywhere: TOP, SQL Anywhere types. Driver: SQL Anywhere's ODBC driver with Host
// ("host:port"), ServerName and DatabaseName.
class AnywhereDialect : public OdbcDialect {
public:
    OdbcFamily family() const override { return OdbcFamily::Anywhere; }
    QString productName() const override { return QStringLiteral("SAP SQL Anywhere"); }
    QStringList driverPatterns() const override;
    void addAddress(const ConnectionParams& params, const QString& driverName,
                    OdbcConnectionString& cs) const override;
    QString limitedSelect(const QString& table, int rows) const override;
    const TypeNameTable& typeNames() const override;
};

} // namespace db
