#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include "Connection.h"
#include "Result.h"
#include "MemTable.h"

namespace db {

// Saves the cached changes of a MemTable to its base table: one INSERT, UPDATE or DELETE per
// changed record, in record order. A run of consecutive inserted records with the same non-NULL
// columns goes through the driver's bulk path (Connection::insertRows) as one step; a column NULL
// in every record of a run is left out of its INSERT, so its default applies, exactly as for a
// record inserted alone (a nullable column without a default takes its NULLs as values, which
// keeps runs with scattered NULLs together).
//
// Finding the row of an UPDATE or DELETE: with the target's primary key among the writable
// columns, an UPDATE matches the key plus the original values of the columns it changes (a
// change made meanwhile to one of them is found, one to another column is kept), a DELETE the
// key alone. Without a key, every writable column whose values the kind can compare takes part
// (Dialect::readValueEquals: long text, JSON and floating values included where the kind
// allows), NULL matched as IS NULL. Each statement must touch exactly one row; a row changed
// meanwhile fails the save with the record's number.
//
// Transactions: outside a transaction the save runs in one of its own (committed on success,
// rolled back on failure). Inside a transaction the session already had open (the user's own
// BEGIN, Connection::sessionInTransaction) it runs inside it after a savepoint, which it
// releases on success and rolls back to on failure; it never commits or rolls back that
// transaction. A target that cannot roll back (Connection::tableRollsBack) keeps what was written
// before a failure: every inserted record then goes alone, and the failure says which records
// were written.
class UpdateApplier {
public:
    // `targetTable` names the table to write ("schema.table" or "table", unquoted); empty means
    // the base table the updatable fields come from. On success the table's changes are
    // committed (MemTable::commitUpdates); on failure the changes that are in the database all
    // the same (a target that cannot roll back) are committed and the others stay pending.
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
    // What planning knows of the target beyond the table's own fields.
    struct Target {
        // Columns (unquoted names, lower case) an INSERT may give an explicit NULL with the same
        // outcome as leaving them out (nullable, no default, not generated); they keep runs of
        // inserted records with NULLs in them together.
        QSet<QString> nullAsValue;
        // The target's primary key (unquoted column names); empty when it has none or it is not
        // known.
        QStringList keyColumns;
        // False when what is written to the target stays written after a rollback.
        bool rollsBack = true;
    };
    struct Plan {
        QList<Statement> statements;
        bool rollsBack = true; // the target's
    };
    static Result<Plan> plan(const MemTable& table, const Dialect& dialect, const QString& targetTable,
                             const Target& target);
    // The same for a target of which nothing more is known.
    static Result<Plan> plan(const MemTable& table, const Dialect& dialect, const QString& targetTable);
    // The same, with the target read on `connection`: its columns when records are inserted, its
    // primary key when records are updated or deleted, whether it rolls back (what cannot be read
    // counts as none, or as rolling back).
    static Result<Plan> plan(const MemTable& table, Connection& connection, const QString& targetTable);

    // What execute() did, also when it failed.
    struct Report {
        // It ran inside a transaction the session had open, after a savepoint, and ended
        // neither: that transaction's owner commits or rolls back.
        bool insideOpenTransaction = false;
        // After a failure on a target that cannot roll back: the records (record indexes, see
        // MemTable::recordIndex) whose changes were written before it and stay written.
        QList<int> writtenRecords;
    };
    // Runs planned statements as described above. The table is not touched: a caller that
    // planned on another thread commits it afterwards (MemTable::commitUpdates) on success, and
    // after a failure commits the records of `report.writtenRecords`.
    // `table` is the one planned (its bulk inserts read it).
    static Result<> execute(const Plan& plan, const MemTable& table, Connection& connection, Report& report);
    static Result<> execute(const Plan& plan, const MemTable& table, Connection& connection)
    {
        Report report;
        return execute(plan, table, connection, report);
    }

    // The table a result's changes are written to: "qualifier.table" (the schema, or the
    // catalog of kinds whose databases stand in for schemas) or "table", unquoted; empty when no
    // writable field names a base table.
    static QString baseTableOf(const FieldDefs& fields);
    // Whether a rollback on `connection` takes back what is written to that table
    // (Connection::tableRollsBack); true without one.
    static bool baseTableRollsBack(const FieldDefs& fields, Connection& connection);

    // The name of the savepoint a save sets inside an open transaction.
    static QString savepointName() { return QStringLiteral("skvo_save"); }
};

} // namespace db
