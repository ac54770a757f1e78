#pragma once

#include "OdbcDialect.h"

namespace db {

// IBM DB2: FETCH FIRST row limits, upper-case names for new objects, DB2 types, one statement per
// execute. Driver: IBM's CLI/ODBC driver with HOSTNAME, PORT, DATABASE and PROTOCOL=TCPIP.
class Db2Dialect : public OdbcDialect {
public:
    Db2Dialect();
    OdbcFamily family() const override { return OdbcFamily::Db2; }
    QString productName() const override { return QStringLiteral("IBM DB2"); }
    QStringList driverPatterns() const override;
    void addAddress(const ConnectionParams& params, const QString& driverName,
                    OdbcConnectionString& cs) const override;
    QString limitedSelect(const QString& table, int rows) const override;
    QString storedName(const QString& name) const override;
    const TypeNameTable& typeNames() const override;
};

} // namespace db
