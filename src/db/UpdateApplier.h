#pragma once

#include <QString>

#include "Connection.h"
#include "Result.h"
#include "MemTable.h"

namespace db {

// Saves the cached changes of a MemTable to its base table: one INSERT, UPDATE or DELETE per
// changed record, in record order, inside one transaction. UPDATE and DELETE find the row by
// every original column that can be compared (not binary or long-text columns), NULL matched as
// IS NULL; each must touch exactly one row. On success the table's changes are committed (see
// MemTable::commitUpdates); on failure everything is rolled back and the table and its change log
// are left as they were.
class UpdateApplier {
public:
    // `targetTable` names the table to write ("schema.table" or "table", unquoted); empty means
    // the base table the updatable fields come from.
    static Result<> apply(MemTable& table, Connection& connection, const QString& targetTable = QString());

    // The statements apply() would run, with "?" placeholders, for inspection and tests.
    struct Statement {
        QString sql;
        QVariantList params;
        int recNo = 0; // the record it saves (1-based, in the table's order)
    };
    static Result<QList<Statement>> plan(const MemTable& table, const Dialect& dialect,
                                         const QString& targetTable);
};

} // namespace db
