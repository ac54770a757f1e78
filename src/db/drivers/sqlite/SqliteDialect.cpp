#include "SqliteDialect.h"

namespace db {

const TypeNameTable& SqliteDialect::typeNames() const
{
    using R = TypeNameRule;
    using F = FieldType;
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
    return quotedColumn + QStringLiteral(" IS ") + placeholder;
}

} // namespace db
