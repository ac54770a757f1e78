#pragma once

#include "OdbcDialect.h"

namespace db {

// Microsoft Access: bracketed names, TOP, Jet types, one statement per execute. Driver:
// Microsoft's Access driver, else MDBTools; the file goes in DBQ. MDBTools reads only, runs a
// small subset of SELECT, ignores database passwords and cannot read encrypted files: the file
// is checked before it connects, and its limits are named in errors.
class AccessDialect : public OdbcDialect {
public:
    AccessDialect();
    OdbcFamily family() const override { return OdbcFamily::Access; }
    QString productName() const override { return QStringLiteral("MS Access"); }
    QStringList driverPatterns() const override;
    void addAddress(const ConnectionParams& params, const QString& driverName,
                    OdbcConnectionString& cs) const override;
    Result<> checkAddress(const ConnectionParams& params, const QString& driverName) const override;
    QString readOnlyReason(const QString& driverName) const override;
    QString sqlSubsetNote(const QString& driverName) const override;
    QString limitedSelect(const QString& table, int rows) const override;
    const TypeNameTable& typeNames() const override;

    // Whether `driverName` (registered name or library) is the MDBTools driver.
    static bool isMdbTools(const QString& driverName);
};

} // namespace db
