/*
 * Supplies the PostgreSQL pieces of SQL that the generic dialect asks for: the type names used
 * when a table is created, a NULL-aware equality, the comparison that matches a column against a
 * value read back from a result, the case folding of stored names, and string literals whose form
 * depends on the standard_conforming_strings state that the connection sets.
 */
#include "PgDialect.h"

#include <QRegularExpression>

namespace db {

const TypeNameTable& PgDialect::typeNames() const
{
    using R = TypeNameRule;
    using F = FieldType;
    // Built once, on the first call. The BCD types have two entries: a sized NUMERIC that carries
    // a precision rule, and a bare NUMERIC.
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
    // IS NOT DISTINCT FROM treats two NULLs as equal and a NULL against a value as unequal, where
    // "=" would yield NULL in both cases.
    return quotedColumn + QStringLiteral(" IS NOT DISTINCT FROM ") + placeholder;
}

QString PgDialect::readValueEquals(const FieldDef& field, const QString& quotedColumn) const
{
    // Binary columns keep the plain "=" whatever their native type name says.
    if (isBinaryType(field.type))
        return quotedColumn + QStringLiteral(" = ?");
    // By the type's name too: an ODBC driver may describe them as short text (psqlODBC names
    // the types it does not know, json among them, "unknown").
    static const QStringList byText{QStringLiteral("unknown"), QStringLiteral("json"),    QStringLiteral("jsonb"),
                                    QStringLiteral("xml"),     QStringLiteral("point"),   QStringLiteral("line"),
                                    QStringLiteral("lseg"),    QStringLiteral("box"),     QStringLiteral("path"),
                                    QStringLiteral("polygon"), QStringLiteral("circle")};
    const QString type = field.nativeTypeName.toLower();
    // A leading underscore is PostgreSQL's internal name for an array type (such as "_int4"), and
    // a trailing "[]" is the form format_type gives (such as "integer[]").
    if (byText.contains(type) || type.startsWith(QLatin1Char('_')) || type.endsWith(QLatin1String("[]")))
        return quotedColumn + QStringLiteral("::text = ?");
    switch (field.type) {
    case FieldType::Memo:
    case FieldType::WideMemo:
    case FieldType::FmtMemo:
        return quotedColumn + QStringLiteral("::text = ?");
    case FieldType::Single:
        // A value sent as double precision (ODBC binds it so) would compare at that precision.
        return quotedColumn + QStringLiteral(" = CAST(? AS REAL)");
    default:
        return Dialect::readValueEquals(field, quotedColumn);
    }
}

QString PgDialect::storedName(const QString& name) const
{
    // Only all-upper-case names are folded. For example, "CUSTOMER_ID" becomes "customer_id",
    // while "Name", "my col" and "1ST" stay as they are.
    static const QRegularExpression plain(QStringLiteral("^[A-Z_][A-Z0-9_$]*$"));
    return plain.match(name).hasMatch() ? name.toLower() : name;
}

QString PgDialect::quoteString(const QString& value) const
{
    // Ordinary quoting is enough when backslashes are literal or the value holds none.
    if (!backslashEscapes() || !value.contains(QLatin1Char('\\')))
        return Dialect::quoteString(value);
    QString inner = value;
    // For example, a\b'c becomes E'a\\b''c'.
    inner.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1String("E'") + inner + QLatin1Char('\'');
}

} // namespace db
