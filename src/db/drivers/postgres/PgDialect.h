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
    // Long text, json, xml, arrays and the geometric types (some without "=", some whose "="
    // is no equality) compare as their text, which is what a result reads of them; a real as
    // a real.
    QString readValueEquals(const FieldDef& field, const QString& quotedColumn) const override;
    // now() is the transaction's start, which outside a transaction block is the statement's.
    QString transactionProbeSql() const override
    {
        return QStringLiteral("SELECT CASE WHEN now() <> statement_timestamp() THEN 1 ELSE 0 END");
    }
    SqlFamily sqlFamily() const override { return SqlFamily::PostgreSQL; }
    NameCase unquotedNameCase() const override { return NameCase::Lower; }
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
