#pragma once

#include "OdbcDialect.h"

namespace db {

// SAP Advantage Database Server: TOP, Advantage types. Driver: Advantage's ODBC driver; the
// data dictionary or folder goes in DataDirectory ("\\server:port\path" for a remote server).
class AdvantageDialect : public OdbcDialect {
public:
    OdbcFamily family() const override { return OdbcFamily::Advantage; }
    QString productName() const override { return QStringLiteral("SAP Advantage DB Server"); }
    QStringList driverPatterns() const override;
    void addAddress(const ConnectionParams& params, const QString& driverName,
                    OdbcConnectionString& cs) const override;
    QString limitedSelect(const QString& table, int rows) const override;
    const TypeNameTable& typeNames() const override;
};

} // namespace db
