#pragma once

#include "OdbcDialect.h"

namespace db {

// Microsoft SQL Server: bracketed names, TOP, server-wide temporary tables ("##"), N'' literals,
// and the server's types. The ODBC driver is Microsoft's when installed, else FreeTDS.
class MssqlDialect : public OdbcDialect {
public:
    MssqlDialect();
    OdbcFamily family() const override { return OdbcFamily::SqlServer; }
    QString productName() const override { return QStringLiteral("MS SQL Server"); }
    QStringList driverPatterns() const override;
    void addAddress(const ConnectionParams& params, const QString& driverName,
                    OdbcConnectionString& cs) const override;
    QString limitedSelect(const QString& table, int rows) const override;
    QString temporaryTableName(const QDateTime& now) const override;
    const TypeNameTable& typeNames() const override;
    QString quoteString(const QString& value) const override;
    // text, ntext, xml and the (max) types compare through their NVARCHAR(MAX) or
    // VARBINARY(MAX) form ("=" refuses the old large types and xml).
    QString readValueEquals(const FieldDef& field, const QString& quotedColumn) const override;
    // SAVE TRANSACTION and ROLLBACK TRANSACTION; a savepoint lasts until the transaction ends.
    QString savepointSql(const QString& name) const override;
    QString releaseSavepointSql(const QString&) const override { return {}; }
    QString transactionProbeSql() const override { return QStringLiteral("SELECT @@TRANCOUNT"); }
    QString rollbackToSavepointSql(const QString& name) const override;
};

} // namespace db
