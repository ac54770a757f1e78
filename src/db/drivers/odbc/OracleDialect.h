#pragma once

#include "OdbcDialect.h"

namespace db {

// Oracle: ROWNUM row limits, upper-case names for new objects,
// NVARCHAR2/NUMBER types, one statement per execute. Driver: Oracle's ODBC driver; address
// "host:port/service" or a TNS alias in DBQ.
class OracleDialect : public OdbcDialect {
public:
    OracleDialect();
    OdbcFamily family() const override { return OdbcFamily::Oracle; }
    QString productName() const override { return QStringLiteral("Oracle"); }
    QStringList driverPatterns() const override;
    void addAddress(const ConnectionParams& params, const QString& driverName,
                    OdbcConnectionString& cs) const override;
    QString limitedSelect(const QString& table, int rows) const override;
    QString storedName(const QString& name) const override;
    const TypeNameTable& typeNames() const override;
    QString quoteString(const QString& value) const override;
    // CLOB, NCLOB and BLOB values compare through DBMS_LOB.COMPARE ("=" refuses them).
    QString readValueEquals(const FieldDef& field, const QString& quotedColumn) const override;
    // A savepoint lasts until the transaction ends.
    QString releaseSavepointSql(const QString&) const override { return {}; }
};

} // namespace db
