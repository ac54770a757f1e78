#pragma once

#include <QSet>
#include <QString>

#include "Connection.h"
#include "Result.h"
#include "MemTable.h"

namespace db {

// Saves the cached changes of a MemTable to its base table: one INSERT, UPDATE or DELETE per
// changed record, in record order, inside one transaction. A run of consecutive inserted records
// with the same non-NULL columns goes through the driver's bulk path (Connection::insertRows)
// as one step; a column NULL in every record of a run is left out of its INSERT, so its default
// applies, exactly as for a record inserted alone (a nullable column without a default takes its
// NULLs as values, which keeps runs with scattered NULLs together). UPDATE and DELETE find the row by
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
        // A bulk insert of `bulkCount` records from recNo on (sql empty): `columns` of the
        // table into `quotedColumns` of `quotedTable`.
        int bulkCount = 0;
        QList<int> columns;
        QStringList quotedColumns;
        QString quotedTable;
    };
    // `nullAsValue`: columns (unquoted names, lower case) an INSERT may give an explicit NULL
    // with the same outcome as leaving them out (nullable, no default, not generated); they keep
    // runs of inserted records with NULLs in them together.
    static Result<QList<Statement>> plan(const MemTable& table, const Dialect& dialect,
                                         const QString& targetTable, const QSet<QString>& nullAsValue = {});
    // The same, with `nullAsValue` read from the target table's columns on `connection` (none
    // when they cannot be read or nothing is inserted).
    static Result<QList<Statement>> plan(const MemTable& table, Connection& connection,
                                         const QString& targetTable);
    // Runs planned statements inside one transaction (the connection's own when one is open),
    // each UPDATE and DELETE required to touch exactly one row; rolls back on the first failure.
    // The table is not touched: a caller that planned on another thread commits it afterwards
    // (MemTable::commitUpdates) on success.
    // `table` is the one planned (its bulk inserts read it).
    static Result<> execute(const QList<Statement>& statements, const MemTable& table, Connection& connection);
};

} // namespace db
