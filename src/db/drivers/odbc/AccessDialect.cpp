#include "AccessDialect.h"

#include "AccessFileHeader.h"
#include "OdbcConnectionString.h"

namespace db {

AccessDialect::AccessDialect()
{
    setQuotes(QLatin1Char('['), QLatin1Char(']'));
    setMultipleStatements(false);
}

QStringList AccessDialect::driverPatterns() const
{
    return {QStringLiteral("^Microsoft Access Driver"), QStringLiteral("^MDBTools$"),
            QStringLiteral("Access"), QStringLiteral("MDBTools")};
}

void AccessDialect::addAddress(const ConnectionParams& p, const QString&, OdbcConnectionString& cs) const
{
    cs.set(QStringLiteral("DBQ"), p.value(QStringLiteral("Database")).trimmed());
}

bool AccessDialect::isMdbTools(const QString& driverName)
{
    return driverName.contains(QLatin1String("mdbtools"), Qt::CaseInsensitive) ||
           driverName.contains(QLatin1String("libmdbodbc"), Qt::CaseInsensitive);
}

Result<> AccessDialect::checkAddress(const ConnectionParams& p, const QString& driverName) const
{
    const QString file = p.value(QStringLiteral("Database")).trimmed();
    const Result<AccessFileHeader> header = AccessFileHeader::read(file);
    if (!header.ok())
        return header.error();
    if (!isMdbTools(driverName))
        return {}; // Microsoft's driver decrypts and checks passwords itself
    const AccessFileHeader& h = header.value();
    if (h.encrypted())
        return Error::make(QStringLiteral("The Access database \"%1\" is encrypted, and the MDBTools ODBC "
                                          "driver cannot read encrypted files. Remove the encryption in "
                                          "Access (decrypt the database, or save an unencrypted copy) and "
                                          "open that file")
                               .arg(file));
    if (!h.password().isEmpty()) {
        // MDBTools would read the file without asking: the password is checked here.
        const QString given = p.value(QStringLiteral("Password"));
        if (given.isEmpty())
            return Error::make(QStringLiteral("The Access database \"%1\" is password-protected: give its "
                                              "password as the connection's Password")
                                   .arg(file));
        if (given != h.password())
            return Error::make(QStringLiteral("The password given for the password-protected Access "
                                              "database \"%1\" is not its password")
                                   .arg(file));
    }
    return {};
}

QString AccessDialect::readOnlyReason(const QString& driverName) const
{
    return isMdbTools(driverName)
               ? QStringLiteral("the MDBTools ODBC driver opens Access databases read-only")
               : QString();
}

QString AccessDialect::sqlSubsetNote(const QString& driverName) const
{
    return isMdbTools(driverName)
               ? QStringLiteral("The MDBTools ODBC driver understands a small subset of SQL: SELECT "
                                "[TOP n] * or columns FROM one table of the file [WHERE conditions] "
                                "[LIMIT n], and SELECT count(*); no joins, table aliases, ORDER BY, "
                                "GROUP BY, SELECT without FROM, nor statements that change data or "
                                "tables. The statement is outside that subset, or it names a table the "
                                "file does not have")
               : QString();
}

QString AccessDialect::limitedSelect(const QString& table, int rows) const
{
    return QStringLiteral("SELECT TOP %1 * FROM %2").arg(QString::number(rows), table);
}

const TypeNameTable& AccessDialect::typeNames() const
{
    using R = TypeNameRule;
    using F = FieldType;
    static const TypeNameTable names{
        {
            {{F::Boolean}, "BIT"},
            {{F::Byte}, "BYTE"},
            {{F::Shortint, F::Smallint}, "SMALLINT"},
            {{F::Word, F::Integer}, "INTEGER"},
            {{F::AutoInc}, "COUNTER"},
            {{F::LongWord, F::Largeint}, "DECIMAL(20,0)"}, // no 64-bit integer before Access 2016
            {{F::Single}, "REAL"},
            {{F::Float, F::Extended}, "DOUBLE"},
            {{F::Currency}, "CURRENCY"},
            {{F::BCD, F::FMTBcd}, "DECIMAL(%1,%2)", R::Precision, 28},
            {{F::BCD, F::FMTBcd}, "MEMO"},
            {{F::Date, F::Time, F::DateTime, F::TimeStamp, F::OraTimeStamp}, "DATETIME"},
            {{F::Guid}, "GUID"},
            {{F::FixedChar, F::FixedWideChar, F::String, F::WideString}, "VARCHAR(%1)", R::Sized, 255},
            {{F::Bytes, F::VarBytes}, "VARBINARY(%1)", R::Sized, 255},
        },
        QStringLiteral("MEMO"), QStringLiteral("LONGBINARY")};
    return names;
}

} // namespace db
