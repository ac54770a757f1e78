#pragma once

#include <atomic>

#include "db/Dialect.h"

namespace db {

// PostgreSQL: double-quoted identifiers, LIMIT, IS NOT DISTINCT FROM, and the server's own
// types for tables a batch move creates.
class PgDialect : public Dialect {
public:
    const TypeNameTable& typeNames() const override;
    QString nullSafeEquals(const QString& quotedColumn, const QString& placeholder) const override;
    SqlFamily sqlFamily() const override { return SqlFamily::PostgreSQL; }
    // PostgreSQL folds unquoted names to lower case: a name of upper-case letters, digits and
    // underscores (a column "ID" read from a kind that folds to upper case) is stored in lower
    // case, so that unquoted SQL finds it.
    QString storedName(const QString& name) const override;
    // With standard_conforming_strings off a backslash escapes in ordinary literals too: a value
    // holding one is written as E'...'.
    bool backslashEscapes() const override { return !m_standardStrings.load(); }
    QString quoteString(const QString& value) const override;

    // Set by the connection from the server's report after each command.
    void setStandardStrings(bool on) { m_standardStrings = on; }

private:
    std::atomic<bool> m_standardStrings{true};
};

} // namespace db
