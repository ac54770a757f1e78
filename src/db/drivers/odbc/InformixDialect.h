#pragma once

#include "OdbcDialect.h"

namespace db {

// IBM Informix: SELECT FIRST, delimited identifiers (DELIMIDENT), Informix types, one statement
// per execute. Driver: IBM Informix ODBC with HOST, SERVICE, SERVER, DATABASE.
class InformixDialect : public OdbcDialect {
public:
    InformixDialect();
    OdbcFamily family() const override { return OdbcFamily::Informix; }
    QString productName() const override { return QStringLiteral("IBM Informix"); }
    QStringList driverPatterns() const override;
    void addAddress(const ConnectionParams& params, const QString& driverName,
                    OdbcConnectionString& cs) const override;
    QString limitedSelect(const QString& table, int rows) const override;
    const TypeNameTable& typeNames() const override;
};

} // namespace db
