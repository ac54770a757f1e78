#pragma once

#include <atomic>

#include "db/Dialect.h"

namespace db {

// MySQL and MariaDB: back-quoted identifiers, LIMIT, the <=> comparison, backslash escapes in
// string literals (unless the session runs with NO_BACKSLASH_ESCAPES), and the server's types for
// tables a batch move creates.
class MySqlDialect : public Dialect {
public:
    QChar openQuote() const override { return QLatin1Char('`'); }
    QChar closeQuote() const override { return QLatin1Char('`'); }
    const TypeNameTable& typeNames() const override;
    QString nullSafeEquals(const QString& quotedColumn, const QString& placeholder) const override;
    QString quoteString(const QString& value) const override;
    // Long text and binary values compare with "=", JSON as its text. A FLOAT reaches the client
    // as text cut to about six digits, which "=" never finds again: both sides are compared as
    // the server writes a FLOAT.
    QString readValueEquals(const FieldDef& field, const QString& quotedColumn) const override;
    QString transactionProbeSql() const override { return QStringLiteral("SELECT @@in_transaction"); }
    SqlFamily sqlFamily() const override { return SqlFamily::MySQL; }
    bool backslashEscapes() const override { return !m_noBackslashEscapes.load(); }

    // Set by the connection from the server's status after each command.
    void setNoBackslashEscapes(bool on) { m_noBackslashEscapes = on; }

private:
    std::atomic<bool> m_noBackslashEscapes{false};
};

} // namespace db
