#include "AccessDialect.h"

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
