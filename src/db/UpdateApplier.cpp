/*
 * Writes the pending changes of a MemTable to its database table. plan, given a connection, asks
 * for the target's nullable columns, its primary key and whether it rolls back; it then builds one
 * Statement per changed record and merges runs of inserts into bulk steps. execute runs the
 * statements in a transaction, or in a savepoint of the session's open transaction. It requires
 * each UPDATE and DELETE to touch exactly one row and takes the work back on failure. apply joins
 * both steps and marks the saved records committed in the table.
 */
#include "UpdateApplier.h"

#include "MetaKind.h"

namespace db {

namespace {

// Keeps the affected-row count the connection reports; it stays -1 when none is reported, and
// result sets land in a throwaway table.
class CountingSink : public ResultSink {
public:
    MemTablePtr beginResultSet(const FieldDefs& f) override { return std::make_shared<MemTable>(f); }
    void statementDone(qint64 rows) override { affected = rows; }
    void serverMessage(const QString&) override {}
    qint64 affected = -1;
};

// The target of a save: the qualified table as written to SQL, its catalog, schema and bare name
// for metadata requests, and the indexes of the writable result columns.
struct WritableColumns {
    QString table;     // unquoted, "qualifier.table" or "table"
    QString catalog;   // where the table lives, for metadata requests
    QString schema;
    QString name;
    QList<int> columns;
};

// "qualifier.table": the schema, or for kinds whose databases take the place of schemas
// (MySQL, SQLite's attached databases) the catalog, so that a result of another database's
// table is saved to that table and no other.
QString qualifiedBaseTable(const FieldDef& f)
{
    // The schema wins over the catalog when both are given.
    const QString qualifier = !f.baseSchema.isEmpty() ? f.baseSchema : f.baseCatalog;
    return qualifier.isEmpty() ? f.baseTable : qualifier + QLatin1Char('.') + f.baseTable;
}

// The table the changes go to and the columns that can be written: not read-only; with a base
// column when the table came from a query.
Result<WritableColumns> writableColumns(const MemTable& t, const QString& targetTable)
{
    WritableColumns w;
    w.table = targetTable;
    for (int c = 0; c < t.fieldCount(); ++c) {
        const FieldDef& f = t.field(c);
        // Read-only columns are never written. Without a target, only columns with a base table
        // count, and all of them must name one table, compared case-insensitively; a single column
        // from another table ends the save with an error.
        if (f.readOnly)
            continue;
        if (targetTable.isEmpty()) {
            if (f.baseTable.isEmpty())
                continue;
            const QString table = qualifiedBaseTable(f);
            if (w.table.isEmpty()) {
                w.table = table;
                w.catalog = f.baseCatalog;
                w.schema = f.baseSchema;
                w.name = f.baseTable;
            } else if (w.table.compare(table, Qt::CaseInsensitive) != 0) {
                return Error::make(QStringLiteral("[MemTable] Cannot save changes: the fields come from more than one table"));
            }
        }
        w.columns << c;
    }
    if (w.table.isEmpty() || w.columns.isEmpty())
        return Error::make(QStringLiteral("[MemTable] Cannot save changes: no updatable table"));
    // An explicit target is split at its last dot: "sales.orders" gives schema "sales" and name
    // "orders", and the catalog stays empty. A leading dot keeps the whole text as the name.
    if (!targetTable.isEmpty()) {
        const qsizetype dot = targetTable.lastIndexOf(QLatin1Char('.'));
        w.schema = dot > 0 ? targetTable.left(dot) : QString();
        w.name = dot > 0 ? targetTable.mid(dot + 1) : targetTable;
    }
    return w;
}

QString quotedTable(const Dialect& d, const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        return d.quoteQualified(name.left(dot), name.mid(dot + 1));
    return d.quoteIdentifier(name);
}

QString columnName(const MemTable& t, int c, const QString& targetTable)
{
    const FieldDef& f = t.field(c);
    // A named target table is addressed by the result's field names; otherwise the base column
    // name is used wherever the field has one.
    return f.baseColumn.isEmpty() || !targetTable.isEmpty() ? f.name : f.baseColumn;
}

bool sameValue(const MemTable& t, int rowA, int rowB, int c)
{
    const bool nullA = t.isNull(rowA, c), nullB = t.isNull(rowB, c);
    // Two nulls count as equal; a null and a value never do.
    return nullA == nullB && (nullA || t.value(rowA, c) == t.value(rowB, c));
}

// "1, 3 and 4"
QString recordList(const QList<int>& recNos)
{
    QStringList parts;
    for (int n : recNos)
        parts << QString::number(n);
    // Example: {4} gives "4", and an empty list gives "".
    if (parts.size() < 2)
        return parts.join(QString());
    const QString last = parts.takeLast();
    return parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

} // namespace

QString UpdateApplier::baseTableOf(const FieldDefs& fields)
{
    // The first writable field with a base table decides; the other fields are not compared.
    for (const FieldDef& f : fields)
        if (!f.readOnly && !f.baseTable.isEmpty())
            return qualifiedBaseTable(f);
    return {};
}

bool UpdateApplier::baseTableRollsBack(const FieldDefs& fields, Connection& c)
{
    for (const FieldDef& f : fields)
        if (!f.readOnly && !f.baseTable.isEmpty())
            return c.tableRollsBack(f.baseCatalog, f.baseSchema, f.baseTable);
    // When no such field exists, the table is treated as rolling back.
    return true;
}

Result<UpdateApplier::Plan> UpdateApplier::plan(const MemTable& t, Connection& c, const QString& targetTable)
{
    Target target;
    bool inserts = false, finds = false;
    // A first pass over every record slot decides which metadata is needed: column attributes only
    // for inserts, and the key only for rows that must be found. Deleted records that never had an
    // original row need no lookup.
    for (int i = 0; i < t.recordSlotCount(); ++i) {
        const UpdateStatus s = t.statusOfRecord(i);
        inserts = inserts || s == UpdateStatus::Inserted;
        finds = finds || s == UpdateStatus::Modified || (s == UpdateStatus::Deleted && t.originalRowOfRecord(i) >= 0);
    }
    const Result<WritableColumns> w = writableColumns(t, targetTable);
    if (!w.ok())
        return w.error();
    MetaRequest r;
    r.catalog = w.value().catalog;
    r.schema = w.value().schema;
    r.object = w.value().name;
    if (inserts) {
        r.kind = MetaKind::TableFields;
        const Result<MemTablePtr> fields = c.metadata(r);
        // A failed metadata request is not an error. The save goes on without that information: no
        // explicit NULLs, or no key, in which case every comparable column is used to find the
        // row.
        if (fields.ok()) {
            const MemTable& m = *fields.value();
            const int name = m.fieldIndex(QStringLiteral("COLUMN_NAME"));
            const int attrs = m.fieldIndex(QStringLiteral("COLUMN_ATTRIBUTES"));
            constexpr int kFilledByServer = AttrDefault | AttrAutoInc | AttrReadOnly | AttrRowId;
            for (int row = 0; name >= 0 && attrs >= 0 && row < m.rowCount(); ++row) {
                // A missing attribute value is read as filled by the server. A nullable column the
                // server does not fill gets NULL written explicitly on insert; any other column is
                // left out when null, so the server supplies its value.
                const qint64 a = m.isNull(row, attrs) ? kFilledByServer : m.intValue(row, attrs);
                if ((a & AttrAllowNull) && !(a & kFilledByServer))
                    target.nullAsValue.insert(m.textValue(row, name).toLower());
            }
        }
    }
    if (finds) {
        r.kind = MetaKind::PrimaryKeyFields;
        const Result<MemTablePtr> key = c.metadata(r);
        if (key.ok()) {
            const MemTable& m = *key.value();
            const int name = m.fieldIndex(QStringLiteral("COLUMN_NAME"));
            for (int row = 0; name >= 0 && row < m.rowCount(); ++row)
                target.keyColumns << m.textValue(row, name);
        }
    }
    target.rollsBack = c.tableRollsBack(w.value().catalog, w.value().schema, w.value().name);
    return plan(t, c.dialect(), targetTable, target);
}

Result<UpdateApplier::Plan> UpdateApplier::plan(const MemTable& t, const Dialect& d, const QString& targetTable)
{
    // Without a connection there is no key and no list of columns to fill with NULL, so rows are
    // found by every comparable column.
    return plan(t, d, targetTable, Target());
}

Result<UpdateApplier::Plan> UpdateApplier::plan(const MemTable& t, const Dialect& d, const QString& targetTable,
                                                const Target& target)
{
    Plan out;
    out.rollsBack = target.rollsBack;
    const Result<WritableColumns> writable = writableColumns(t, targetTable);
    if (!writable.ok())
        return writable.error();
    const QList<int>& cols = writable.value().columns;
    const QString table = quotedTable(d, writable.value().table);
    auto colName = [&](int c) { return d.quoteIdentifier(columnName(t, c, targetTable)); };

    // The key, when every one of its columns is written through this table and comparable.
    QList<int> key;
    // The key is used only if each key column is among the writable columns and its type has a
    // comparison form in the dialect. One missing column clears the key, and rows are then matched
    // on all columns.
    for (const QString& k : target.keyColumns) {
        int found = -1;
        for (int c : cols)
            if (columnName(t, c, targetTable).compare(k, Qt::CaseInsensitive) == 0)
                found = c;
        if (found < 0 || d.readValueEquals(t.field(found), colName(found)).isEmpty()) {
            key.clear();
            break;
        }
        key << found;
    }

    // The condition that finds the row of original row `origRow` (see the class comment);
    // `changed` are the columns an UPDATE sets. Empty when nothing can find it.
    auto where = [&](int origRow, const QList<int>& changed, QVariantList& params) {
        QStringList conds;
        auto match = [&](int c) {
            if (t.isNull(origRow, c)) {
                conds << colName(c) + QStringLiteral(" IS NULL");
                return;
            }
            const QString equals = d.readValueEquals(t.field(c), colName(c));
            if (equals.isEmpty())
                return;
            conds << equals;
            params << t.value(origRow, c);
        };
        if (!key.isEmpty()) {
            for (int c : key)
                match(c);
            for (int c : changed)
                if (!key.contains(c))
                    match(c);
        } else {
            for (int c : cols)
                match(c);
        }
        return conds.join(QStringLiteral(" AND "));
    };
    auto unfindable = [](int recNo) {
        return Error::make(QStringLiteral("[MemTable] Record %1 cannot be saved: the table has no primary key "
                                          "here and no column whose values can be compared, so its row "
                                          "cannot be found")
                               .arg(recNo));
    };

    QList<Statement>& statements = out.statements;
    // Records are visited in record-number order; recordIndex maps each number to its slot, from
    // which the status and rows are read.
    for (int recNo = 1; recNo <= t.recordCount(); ++recNo) {
        const int idx = t.recordIndex(recNo);
        const UpdateStatus status = t.statusOfRecord(idx);
        const int row = t.rowOfRecord(idx);
        const int orig = t.originalRowOfRecord(idx);
        Statement s;
        s.recNo = recNo;
        // A record inserted and then deleted before saving never reached the database, so it
        // produces no statement.
        if (status == UpdateStatus::Unchanged || (status == UpdateStatus::Deleted && orig < 0))
            continue;
        if (status == UpdateStatus::Inserted) {
            QList<int> filled;
            // A null is left out so the server fills the column, unless the column is one that
            // takes NULL as a value.
            for (int c : cols)
                if (!t.isNull(row, c) || target.nullAsValue.contains(columnName(t, c, targetTable).toLower()))
                    filled << c;
            // The record before it inserted into the same columns: one bulk step for both. Not
            // where a failure keeps what was written: a failing multi-row step would leave an
            // unknown part of its rows.
            if (target.rollsBack && !statements.isEmpty() && !filled.isEmpty()) {
                Statement& last = statements.last();
                const bool lastIsInsert = last.bulkCount > 0 || last.sql.startsWith(QLatin1String("INSERT INTO"));
                // A single-row insert has bulkCount 0, which counts as one record. Example:
                // records 3, 4 and 5 inserting the same columns give one statement with recNo 3
                // and bulkCount 3. Its end is 6, so record 6 can join but record 7 cannot.
                const int lastEnd = last.recNo + std::max(1, last.bulkCount);
                if (lastIsInsert && lastEnd == recNo && last.columns == filled) {
                    // On the first merge the statement turns into a bulk step. Its SQL and
                    // parameters are dropped, because insertRows reads the values from the table
                    // rows starting at recNo, and it keeps the quoted table and column names.
                    if (last.bulkCount == 0) {
                        last.bulkCount = 1;
                        last.sql.clear();
                        last.params.clear();
                        for (int c : filled)
                            last.quotedColumns << colName(c);
                        last.quotedTable = table;
                    }
                    ++last.bulkCount;
                    continue;
                }
            }
            QStringList names, marks;
            for (int c : filled) {
                names << colName(c);
                marks << QStringLiteral("?");
                s.params << t.value(row, c);
            }
            s.columns = filled;
            // A record with no filled column gives a DEFAULT VALUES insert, which never merges,
            // since merging needs filled columns.
            s.sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                    : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                          .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        } else if (status == UpdateStatus::Modified) {
            QStringList sets;
            QList<int> changed;
            for (int c : cols) {
                // Only columns whose value differs from the original row are set; a modified
                // record with no real difference is skipped.
                if (sameValue(t, orig, row, c))
                    continue;
                sets << colName(c) + QStringLiteral(" = ?");
                s.params << t.value(row, c);
                changed << c;
            }
            if (sets.isEmpty())
                continue;
            const QString cond = where(orig, changed, s.params);
            // An empty condition means no column could find the row, and the whole plan fails at
            // this record.
            if (cond.isEmpty())
                return unfindable(recNo);
            s.sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QStringLiteral(", ")), cond);
        } else {
            const QString cond = where(orig, {}, s.params);
            if (cond.isEmpty())
                return unfindable(recNo);
            s.sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, cond);
        }
        statements.append(s);
    }
    return out;
}

Result<> UpdateApplier::apply(MemTable& t, Connection& c, const QString& targetTable)
{
    // With no pending changes, nothing is sent to the connection.
    if (t.changeCount() == 0)
        return {};
    if (const QString why = c.readOnlyReason(); !why.isEmpty())
        return Error::make(QStringLiteral("%1 The changes cannot be saved: %2").arg(c.tag(), why));
    const Result<Plan> planned = plan(t, c, targetTable);
    if (!planned.ok())
        return planned.error();
    Report report;
    // When the table cannot roll back, records already written are marked committed, so the
    // MemTable agrees with the database; the rest stay pending.
    if (Result<> e = execute(planned.value(), t, c, report); !e.ok()) {
        if (!report.writtenRecords.isEmpty())
            t.commitUpdates(report.writtenRecords);
        return e;
    }
    t.commitUpdates();
    return {};
}

Result<> UpdateApplier::execute(const Plan& plan, const MemTable& t, Connection& c, Report& report)
{
    // The report is cleared first, so it describes only this run.
    report = {};
    if (const QString why = c.readOnlyReason(); !why.isEmpty())
        return Error::make(QStringLiteral("%1 The changes cannot be saved: %2").arg(c.tag(), why));
    const Dialect& d = c.dialect();
    CountingSink control;
    // Inside a transaction the session has open, the save is a savepoint of it.
    const bool inside = c.sessionInTransaction();
    const QString savepoint = savepointName();
    // A dialect with no savepoint SQL cannot take back a failed save inside the session's
    // transaction, so the save is refused before anything runs.
    if (inside) {
        if (d.savepointSql(savepoint).isEmpty())
            return Error::make(QStringLiteral("%1 The changes cannot be saved inside the open transaction: this kind "
                                              "of database has no savepoints to take them back if the save fails; "
                                              "commit or roll back the transaction first")
                                   .arg(c.tag()));
        if (Result<> e = c.execute(d.savepointSql(savepoint), control); !e.ok())
            return e;
        report.insideOpenTransaction = true;
    } else if (Result<> e = c.startTransaction(); !e.ok()) {
        return e;
    }
    // Takes back what the save wrote (as far as the target can), and says which records stay
    // written where it cannot.
    auto undo = [&](Result<> failure, int writtenStatements) {
        // Errors from the rollback itself are dropped, so the caller sees the original failure.
        if (inside) {
            (void)c.execute(d.rollbackToSavepointSql(savepoint), control);
            if (const QString release = d.releaseSavepointSql(savepoint); !release.isEmpty())
                (void)c.execute(release, control);
        } else {
            (void)c.rollback();
        }
        // With a target that rolls back, or when nothing ran, the rollback undid everything and
        // the error is returned unchanged. Otherwise every record of the first writtenStatements
        // statements, with bulk runs expanded, is listed in the message and in
        // report.writtenRecords.
        if (plan.rollsBack || writtenStatements == 0)
            return failure;
        QList<int> recNos;
        for (int i = 0; i < writtenStatements; ++i) {
            const Statement& s = plan.statements[i];
            for (int n = 0; n < std::max(1, s.bulkCount); ++n) {
                recNos << s.recNo + n;
                report.writtenRecords << t.recordIndex(s.recNo + n);
            }
        }
        failure.error().message +=
            QStringLiteral("\nThe table cannot roll back: the changes of record%1 %2 were written before the "
                           "error and stay written; the other changes were not saved")
                .arg(recNos.size() == 1 ? QString() : QStringLiteral("s"), recordList(recNos));
        return failure;
    };
    for (int i = 0; i < plan.statements.size(); ++i) {
        const Statement& s = plan.statements[i];
        Result<> e;
        if (s.bulkCount > 0) {
            e = c.insertRows(s.quotedTable, s.quotedColumns, t, s.columns, s.recNo, s.bulkCount);
        } else {
            CountingSink sink;
            e = c.execute(s.sql, s.params, sink);
            // INSERTs are exempt. An UPDATE or DELETE must report exactly one row: zero means its
            // condition found no row, and more means it matched several.
            if (e.ok() && sink.affected != 1 && !s.sql.startsWith(QLatin1String("INSERT")))
                e = Error::make(sink.affected == 0
                                    ? QStringLiteral("[MemTable] Record %1 was not saved: the row was changed or deleted by another user")
                                          .arg(s.recNo)
                                    : QStringLiteral("[MemTable] Record %1 was not saved: the statement would change %2 rows")
                                          .arg(s.recNo)
                                          .arg(sink.affected));
        }
        // i statements ran before this one, so i counts what was written.
        if (!e.ok())
            return undo(e, i);
    }
    if (inside) {
        // A failing release, like a failing commit below, counts every statement as written.
        if (const QString release = d.releaseSavepointSql(savepoint); !release.isEmpty())
            if (Result<> e = c.execute(release, control); !e.ok())
                return undo(e, int(plan.statements.size()));
        return {};
    }
    if (Result<> e = c.commit(); !e.ok())
        return undo(e, int(plan.statements.size()));
    return {};
}

} // namespace db
