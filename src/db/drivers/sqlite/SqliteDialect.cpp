/*
 * Gives SQLite its type-name table and two comparison fragments. One is a null-aware equality
 * built on IS. The other is a read-back equality that compares floating columns through printf at
 * 15 significant digits and every other type with plain "=".
 */
#include "SqliteDialect.h"

namespace db {

const TypeNameTable& SqliteDialect::typeNames() const
{
    using R = TypeNameRule;
    using F = FieldType;
    // Built once, on the first call, as a function-local static. The BCD types appear twice: a
    // NUMERIC(%1,%2) entry flagged R::Precision, then a plain NUMERIC entry with no flag.
    static const TypeNameTable names{
        {
            {{F::Boolean}, "BOOLEAN"},
            {{F::Date}, "DATE"},
            {{F::Time}, "TIME"},
            {{F::DateTime, F::TimeStamp, F::OraTimeStamp}, "DATETIME"},
            {{F::Smallint, F::Byte}, "SMALLINT"},
            {{F::Shortint}, "TINYINT"},
            {{F::Integer, F::Word, F::AutoInc}, "INT"},
            {{F::BCD, F::FMTBcd}, "NUMERIC(%1,%2)", R::Precision},
            {{F::BCD, F::FMTBcd}, "NUMERIC"},
            {{F::String, F::WideString, F::FixedChar, F::FixedWideChar}, "VARCHAR(%1)", R::Sized},
        },
        QStringLiteral("TEXT"), QStringLiteral("BLOB"), QStringLiteral("INTEGER"),
        QStringLiteral("REAL")};
    return names;
}

QString SqliteDialect::nullSafeEquals(const QString& quotedColumn, const QString& placeholder) const
{
    // IS is SQLite's null-safe equality. NULL IS NULL is true, where NULL = NULL yields NULL and
    // matches nothing.
    return quotedColumn + QStringLiteral(" IS ") + placeholder;
}

QString SqliteDialect::readValueEquals(const FieldDef& field, const QString& quotedColumn) const
{
    switch (field.type) {
    case FieldType::Single:
    case FieldType::Float:
    case FieldType::Extended:
        // SQLite's own text of a REAL has 15 digits, and what reads it as text (an ODBC driver)
        // gives back no more.
        return QStringLiteral("printf('%.15g', %1) = printf('%.15g', ?)").arg(quotedColumn);
    default:
        return quotedColumn + QStringLiteral(" = ?");
    }
}

} // namespace db
