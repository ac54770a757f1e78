#pragma once

#include <QStringList>

#include <memory>

#include "OdbcFamily.h"
#include "db/ConnectionParams.h"
#include "db/Dialect.h"
#include "db/Result.h"

namespace db {

class OdbcConnectionString;

// What a database kind reached through ODBC differs in: its SQL (quoting, row limits, names of
// temporary tables, column types for new tables) and how its ODBC driver is found and addressed.
// This base class serves the generic "ODBC" driver: standard SQL with the quote character the
// ODBC driver reports, and the common connection-string keys.
class OdbcDialect : public Dialect {
public:
    // The dialect of a catalogue driver id ("MSSQL", "Ora", ...; the base class for others).
    static std::unique_ptr<OdbcDialect> forDriverId(const QString& driverId);

    virtual OdbcFamily family() const { return OdbcFamily::Other; }
    // The kind's name in messages ("MS SQL Server").
    virtual QString productName() const { return QStringLiteral("ODBC"); }
    // Installed ODBC driver names that serve the kind, as regular expressions matched ignoring
    // case, in order of preference. The first installed match is used when the definition names
    // no driver; empty when the kind has no usual driver.
    virtual QStringList driverPatterns() const { return {}; }
    // Writes the keys for the definition's Server, Port and Database (those given) to `cs`, for
    // the ODBC driver named `driverName`.
    virtual void addAddress(const ConnectionParams& params, const QString& driverName,
                            OdbcConnectionString& cs) const;
    // Checks what the definition addresses before the driver named `driverName` is asked to
    // connect (the file of a file-based kind); the error's text carries no driver tag.
    virtual Result<> checkAddress(const ConnectionParams&, const QString& /*driverName*/) const { return {}; }
    // Why a connection through the driver (its registered name or SQL_DRIVER_NAME) cannot change
    // the database, naming the limit; empty when it can.
    virtual QString readOnlyReason(const QString& /*driverName*/) const { return {}; }
    // What the driver's SQL leaves out, added to the errors of statements it cannot parse;
    // empty when it has no such limits.
    virtual QString sqlSubsetNote(const QString& /*driverName*/) const { return {}; }

    // The quote characters the driver reports (SQL_IDENTIFIER_QUOTE_CHAR); a blank means the
    // driver does not quote.
    void setQuotes(QChar open, QChar close)
    {
        m_open = open;
        m_close = close;
    }
    QChar openQuote() const override { return m_delegate ? m_delegate->openQuote() : m_open; }
    QChar closeQuote() const override { return m_delegate ? m_delegate->closeQuote() : m_close; }

    void setMultipleStatements(bool on) { m_multipleStatements = on; }
    bool supportsMultipleStatements() const override { return m_multipleStatements; }

    // For the generic route: the SQL of the database found behind the driver (quoting, limits,
    // temporary names, column types) comes from `sql`, the dialect of that kind.
    void setDelegate(std::unique_ptr<Dialect> sql) { m_delegate = std::move(sql); }
    QString quoteIdentifier(const QString& name) const override;
    QString limitedSelect(const QString& table, int rows) const override;
    const TypeNameTable& typeNames() const override;
    QString nullSafeEquals(const QString& quotedColumn, const QString& placeholder) const override;
    QString quoteString(const QString& value) const override;
    QString readValueEquals(const FieldDef& field, const QString& quotedColumn) const override;
    QString transactionProbeSql() const override
    {
        return m_delegate ? m_delegate->transactionProbeSql() : Dialect::transactionProbeSql();
    }
    QString savepointSql(const QString& name) const override;
    QString releaseSavepointSql(const QString& name) const override;
    QString rollbackToSavepointSql(const QString& name) const override;
    QString temporaryTableName(const QDateTime& now) const override;
    QString storedName(const QString& name) const override;
    NameCase unquotedNameCase() const override;
    SqlFamily sqlFamily() const override;
    bool backslashEscapes() const override { return m_delegate && m_delegate->backslashEscapes(); }

private:
    std::unique_ptr<Dialect> m_delegate;
    QChar m_open = QLatin1Char('"');
    QChar m_close = QLatin1Char('"');
    bool m_multipleStatements = true;
};

} // namespace db
