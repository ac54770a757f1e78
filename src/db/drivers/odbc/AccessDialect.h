#pragma once

#include "OdbcDialect.h"

namespace db {

// Microsoft Access: bracketed names, TOP, Jet types, one statement per execute. Driver:
// Microsoft's Access driver, else MDBTools (read-only); the file goes in DBQ.
class AccessDialect : public OdbcDialect {
public:
    AccessDialect();
    OdbcFamily family() const override { return OdbcFamily::Access; }
    QString productName() const override { return QStringLiteral("MS Access"); }
    QStringList driverPatterns() const override;
    void addAddress(const ConnectionParams& params, const QString& driverName,
                    OdbcConnectionString& cs) const override;
    QString limitedSelect(const QString& table, int rows) const override;
    const TypeNameTable& typeNames() const override;
};

} // namespace db
