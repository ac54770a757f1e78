/*
 * Supplies the MySQL forms the shared dialect layer asks for: column types for tables it creates,
 * a null-safe equality, per-type tests that find a row again from the values read from it, and
 * string literals quoted to match the session's escape mode. The connection keeps that mode
 * current through setNoBackslashEscapes.
 */
#include "MySqlDialect.h"

namespace db {

const TypeNameTable& MySqlDialect::typeNames() const
{
    using R = TypeNameRule;
    using F = FieldType;
    // A function-local static, built once on first use and shared by every dialect object, so the
    // returned reference stays valid for the rest of the program.
    static const TypeNameTable names{
        {
            {{F::Boolean}, "TINYINT(1)"},
            {{F::Shortint}, "TINYINT"},
            {{F::Byte}, "TINYINT UNSIGNED"},
            {{F::Smallint}, "SMALLINT"},
            {{F::Word}, "SMALLINT UNSIGNED"},
            {{F::Integer}, "INT"},
            {{F::AutoInc}, "INT AUTO_INCREMENT"},
            {{F::LongWord}, "INT UNSIGNED"},
            {{F::Largeint}, "BIGINT"},
            {{F::Single}, "FLOAT"},
            {{F::Float, F::Extended}, "DOUBLE"},
            {{F::Currency}, "DECIMAL(19,4)"},
            {{F::BCD, F::FMTBcd}, "DECIMAL(%1,%2)", R::Precision, 65, 30},
            // Wider than DECIMAL can hold: the exact digits as text.
            {{F::BCD, F::FMTBcd}, "VARCHAR(1000)"},
            {{F::Date}, "DATE"},
            {{F::Time}, "TIME(3)"},
            {{F::DateTime, F::TimeStamp, F::OraTimeStamp}, "DATETIME(3)"},
            {{F::TimeStampOffset}, "VARCHAR(40)"},
            {{F::Guid}, "CHAR(36)"},
            {{F::FixedChar, F::FixedWideChar}, "CHAR(%1)", R::Sized, 255},
            // 16,383 characters of four bytes fill a row.
            {{F::String, F::WideString}, "VARCHAR(%1)", R::Sized, 16383},
            {{F::Bytes, F::VarBytes}, "VARBINARY(%1)", R::Sized, 65535},
        },
        QStringLiteral("LONGTEXT"), QStringLiteral("LONGBLOB")};
    return names;
}

QString MySqlDialect::nullSafeEquals(const QString& quotedColumn, const QString& placeholder) const
{
    // <=> yields true when both sides are NULL, where = would yield NULL, so `a` <=> ? matches a
    // row whose `a` is NULL when the bound value is NULL too.
    return quotedColumn + QStringLiteral(" <=> ") + placeholder;
}

QString MySqlDialect::readValueEquals(const FieldDef& field, const QString& quotedColumn) const
{
    // Matched on the lower-cased native name, so GEOMETRY and geometry both give the empty string,
    // that is, no equality form for the column.
    const QString type = field.nativeTypeName.toLower();
    if (type == QLatin1String("geometry"))
        return {}; // the client reads the server's internal form, which "=" does not take
    if (type == QLatin1String("json"))
        return QStringLiteral("CAST(%1 AS CHAR) = ?").arg(quotedColumn);
    if (field.type == FieldType::Single)
        return QStringLiteral("CAST(%1 AS CHAR) = CAST(CAST(? AS FLOAT) AS CHAR)").arg(quotedColumn);
    return quotedColumn + QStringLiteral(" = ?");
}

QString MySqlDialect::quoteString(const QString& value) const
{
    QString inner = value;
    // Worked case: O'Re\x becomes 'O''Re\\x' by default and 'O''Re\x' once the session runs with
    // NO_BACKSLASH_ESCAPES, where a doubled backslash would stay two characters.
    if (!m_noBackslashEscapes)
        inner.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    inner.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

} // namespace db
