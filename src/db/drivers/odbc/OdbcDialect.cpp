/*
 * Chooses the dialect subclass for a catalogue driver id and gives the base behaviour used by the
 * generic ODBC driver. That behaviour covers the common address keys and the SQL text the program
 * builds. Most SQL methods forward to the delegate Dialect once setDelegate() has installed one.
 * Otherwise they fall back to Dialect's own versions. Without a delegate, quoting follows the
 * characters given to setQuotes(). Name case and SQL family are then derived from family(), which
 * is virtual.
 */
#include "OdbcDialect.h"

#include "AccessDialect.h"
#include "AdvantageDialect.h"
#include "AnywhereDialect.h"
#include "Db2Dialect.h"
#include "InformixDialect.h"
#include "MssqlDialect.h"
#include "OdbcConnectionString.h"
#include "OracleDialect.h"
#include "TeradataDialect.h"

namespace db {

// odbcFamilyOfDriverId() returns only the eight listed kinds or Other. So "ODBC", unknown ids, and
// any family without its own case all get the base OdbcDialect.
std::unique_ptr<OdbcDialect> OdbcDialect::forDriverId(const QString& driverId)
{
    switch (odbcFamilyOfDriverId(driverId)) {
    case OdbcFamily::SqlServer:
        return std::make_unique<MssqlDialect>();
    case OdbcFamily::Oracle:
        return std::make_unique<OracleDialect>();
    case OdbcFamily::Db2:
        return std::make_unique<Db2Dialect>();
    case OdbcFamily::Informix:
        return std::make_unique<InformixDialect>();
    case OdbcFamily::Access:
        return std::make_unique<AccessDialect>();
    case OdbcFamily::Teradata:
        return std::make_unique<TeradataDialect>();
    case OdbcFamily::Anywhere:
        return std::make_unique<AnywhereDialect>();
    case OdbcFamily::Advantage:
        return std::make_unique<AdvantageDialect>();
    default:
        return std::make_unique<OdbcDialect>();
    }
}

// The base class ignores the driver name. Each value is trimmed, and set() drops empty ones, so a
// blank Port adds no PORT key and removes one written earlier.
void OdbcDialect::addAddress(const ConnectionParams& p, const QString&, OdbcConnectionString& cs) const
{
    cs.set(QStringLiteral("SERVER"), p.value(QStringLiteral("Server")).trimmed());
    cs.set(QStringLiteral("PORT"), p.value(QStringLiteral("Port")).trimmed());
    cs.set(QStringLiteral("DATABASE"), p.value(QStringLiteral("Database")).trimmed());
}

QString OdbcDialect::quoteIdentifier(const QString& name) const
{
    // A delegate takes precedence over the quote characters given to setQuotes().
    if (m_delegate)
        return m_delegate->quoteIdentifier(name);
    // A blank open quote, as set through setQuotes(), means names are returned as written with no
    // quoting.
    if (m_open.isSpace())
        return name; // the driver does not quote names
    return Dialect::quoteIdentifier(name);
}

QString OdbcDialect::limitedSelect(const QString& table, int rows) const
{
    return m_delegate ? m_delegate->limitedSelect(table, rows) : Dialect::limitedSelect(table, rows);
}

const TypeNameTable& OdbcDialect::typeNames() const
{
    return m_delegate ? m_delegate->typeNames() : Dialect::typeNames();
}

QString OdbcDialect::nullSafeEquals(const QString& quotedColumn, const QString& placeholder) const
{
    return m_delegate ? m_delegate->nullSafeEquals(quotedColumn, placeholder)
                      : Dialect::nullSafeEquals(quotedColumn, placeholder);
}

QString OdbcDialect::quoteString(const QString& value) const
{
    return m_delegate ? m_delegate->quoteString(value) : Dialect::quoteString(value);
}

QString OdbcDialect::readValueEquals(const FieldDef& field, const QString& quotedColumn) const
{
    return m_delegate ? m_delegate->readValueEquals(field, quotedColumn)
                      : Dialect::readValueEquals(field, quotedColumn);
}

QString OdbcDialect::savepointSql(const QString& name) const
{
    return m_delegate ? m_delegate->savepointSql(name) : Dialect::savepointSql(name);
}

QString OdbcDialect::releaseSavepointSql(const QString& name) const
{
    return m_delegate ? m_delegate->releaseSavepointSql(name) : Dialect::releaseSavepointSql(name);
}

QString OdbcDialect::rollbackToSavepointSql(const QString& name) const
{
    return m_delegate ? m_delegate->rollbackToSavepointSql(name) : Dialect::rollbackToSavepointSql(name);
}

QString OdbcDialect::temporaryTableName(const QDateTime& now) const
{
    return m_delegate ? m_delegate->temporaryTableName(now) : Dialect::temporaryTableName(now);
}

QString OdbcDialect::storedName(const QString& name) const
{
    return m_delegate ? m_delegate->storedName(name) : Dialect::storedName(name);
}

} // namespace db

namespace db {

Dialect::NameCase OdbcDialect::unquotedNameCase() const
{
    if (m_delegate)
        return m_delegate->unquotedNameCase();
    // Without a delegate, Oracle and DB2 fold unquoted names to upper case and Informix to lower.
    // Other, the plain generic driver, is Unknown because the database behind it is not known
    // here. Every remaining family keeps names as written.
    switch (family()) {
    case OdbcFamily::Oracle:
    case OdbcFamily::Db2:
        return NameCase::Upper;
    case OdbcFamily::Informix:
        return NameCase::Lower;
    case OdbcFamily::Other:
        return NameCase::Unknown;
    default:
        return NameCase::AsWritten;
    }
}

SqlFamily OdbcDialect::sqlFamily() const
{
    if (m_delegate)
        return m_delegate->sqlFamily();
    // Only SQL Server and Oracle get their own SQL family; every other family is treated as
    // standard SQL.
    switch (family()) {
    case OdbcFamily::SqlServer:
        return SqlFamily::SqlServer;
    case OdbcFamily::Oracle:
        return SqlFamily::Oracle;
    default:
        return SqlFamily::Standard;
    }
}

} // namespace db
