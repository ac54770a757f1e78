#pragma once

#include "db/Dialect.h"

namespace db {

// PostgreSQL: double-quoted identifiers, LIMIT, IS NOT DISTINCT FROM, and the server's own
// types for tables a batch move creates.
class PgDialect : public Dialect {
public:
    const TypeNameTable& typeNames() const override;
    QString nullSafeEquals(const QString& quotedColumn, const QString& placeholder) const override;
    SqlFamily sqlFamily() const override { return SqlFamily::PostgreSQL; }
    NameCase unquotedNameCase() const override { return NameCase::Lower; }
    // PostgreSQL folds unquoted names to lower case: a name of upper-case letters, digits and
    // underscores (a column "ID" read from a kind that folds to upper case) is stored in lower
    // case, so that unquoted SQL finds it.
    QString storedName(const QString& name) const override;
};

} // namespace db
