#pragma once

#include "OdbcDialect.h"

namespace db {

// Teradata: TOP, Unicode character columns, BYTEINT/VARBYTE types. Driver: Teradata's ODBC driver
// with DBCName, PortNumber and Database.
class TeradataDialect : public OdbcDialect {
public:
    OdbcFamily family() const override { return OdbcFamily::Teradata; }
    QString productName() const override { return QStringLiteral("Teradata"); }
    QStringList driverPatterns() const override;
    void addAddress(const ConnectionParams& params, const QString& driverName,
                    OdbcConnectionString& cs) const override;
    QString limitedSelect(const QString& table, int rows) const override;
    const TypeNameTable& typeNames() const override;
};

} // namespace db
