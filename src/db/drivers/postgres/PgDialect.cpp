#include "PgDialect.h"

#include <QRegularExpression>

namespace db {

const TypeNameTable& PgDialect::typeNames() const
{
    using R = TypeNameRule;
    using F = FieldType;
    static const TypeNameTable names{
        {
            {{F::Boolean}, "BOOLEAN"},
            {{F::Shortint, F::Byte, F::Smallint}, "SMALLINT"},
            {{F::Word, F::Integer}, "INTEGER"},
            {{F::AutoInc}, "SERIAL"},
            {{F::LongWord, F::Largeint}, "BIGINT"},
            {{F::Single}, "REAL"},
            {{F::Float, F::Extended}, "DOUBLE PRECISION"},
            {{F::Currency}, "NUMERIC(19,4)"},
            {{F::BCD, F::FMTBcd}, "NUMERIC(%1,%2)", R::Precision, 1000},
            {{F::BCD, F::FMTBcd}, "NUMERIC"},
            {{F::Date}, "DATE"},
            {{F::Time}, "TIME(3)"},
            {{F::DateTime, F::TimeStamp, F::OraTimeStamp}, "TIMESTAMP(3)"},
            {{F::TimeStampOffset}, "TIMESTAMPTZ"},
            {{F::Guid}, "UUID"},
            {{F::FixedChar, F::FixedWideChar}, "CHAR(%1)", R::Sized},
            {{F::String, F::WideString}, "VARCHAR(%1)", R::Sized},
        },
        QStringLiteral("TEXT"), QStringLiteral("BYTEA")};
    return names;
}

QString PgDialect::nullSafeEquals(const QString& quotedColumn, const QString& placeholder) const
{
    return quotedColumn + QStringLiteral(" IS NOT DISTINCT FROM ") + placeholder;
}

QString PgDialect::storedName(const QString& name) const
{
    static const QRegularExpression plain(QStringLiteral("^[A-Z_][A-Z0-9_$]*$"));
    return plain.match(name).hasMatch() ? name.toLower() : name;
}

QString PgDialect::quoteString(const QString& value) const
{
    if (!backslashEscapes() || !value.contains(QLatin1Char('\\')))
        return Dialect::quoteString(value);
    QString inner = value;
    inner.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1String("E'") + inner + QLatin1Char('\'');
}

} // namespace db
