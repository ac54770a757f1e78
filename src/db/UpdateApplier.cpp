#include "UpdateApplier.h"

namespace db {

namespace {

bool comparable(FieldType t)
{
    if (isBinaryType(t))
        return false;
    switch (t) {
    case FieldType::Memo:
    case FieldType::WideMemo:
    case FieldType::FmtMemo:
    case FieldType::OraClob:
        return false;
    default:
        return true;
    }
}

QString quotedTable(const Dialect& d, const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        return d.quoteQualified(name.left(dot), name.mid(dot + 1));
    return d.quoteIdentifier(name);
}

class CountingSink : public ResultSink {
public:
    MemTablePtr beginResultSet(const FieldDefs& f) override { return std::make_shared<MemTable>(f); }
    void statementDone(qint64 rows) override { affected = rows; }
    void serverMessage(const QString&) override {}
    qint64 affected = -1;
};

} // namespace

Result<QList<UpdateApplier::Statement>> UpdateApplier::plan(const MemTable& t, const Dialect& d,
                                                            const QString& targetTable)
{
    QList<Statement> out;
    // The columns that can be written: not read-only; with a base column when the table came
    // from a query.
    QList<int> cols;
    QString baseTable = targetTable;
    for (int c = 0; c < t.fieldCount(); ++c) {
        const FieldDef& f = t.field(c);
        if (f.readOnly)
            continue;
        if (targetTable.isEmpty()) {
            if (f.baseTable.isEmpty())
                continue;
            const QString table = f.baseSchema.isEmpty() ? f.baseTable : f.baseSchema + QLatin1Char('.') + f.baseTable;
            if (baseTable.isEmpty())
                baseTable = table;
            else if (baseTable.compare(table, Qt::CaseInsensitive) != 0)
                return Error::make(QStringLiteral("[MemTable] Cannot save changes: the fields come from more than one table"));
        }
        cols << c;
    }
    if (baseTable.isEmpty() || cols.isEmpty())
        return Error::make(QStringLiteral("[MemTable] Cannot save changes: no updatable table"));
    const QString table = quotedTable(d, baseTable);
    auto colName = [&](int c) {
        const FieldDef& f = t.field(c);
        return d.quoteIdentifier(f.baseColumn.isEmpty() || !targetTable.isEmpty() ? f.name : f.baseColumn);
    };
    auto where = [&](int origRow, QVariantList& params) {
        QStringList conds;
        for (int c : cols) {
            if (!comparable(t.field(c).type))
                continue;
            if (t.isNull(origRow, c)) {
                conds << colName(c) + QStringLiteral(" IS NULL");
            } else {
                conds << colName(c) + QStringLiteral(" = ?");
                params << t.value(origRow, c);
            }
        }
        return conds.join(QStringLiteral(" AND "));
    };

    for (int recNo = 1; recNo <= t.recordCount(); ++recNo) {
        const int idx = t.recordIndex(recNo);
        const UpdateStatus status = t.statusOfRecord(idx);
        const int row = t.rowOfRecord(idx);
        const int orig = t.originalRowOfRecord(idx);
        Statement s;
        s.recNo = recNo;
        if (status == UpdateStatus::Unchanged || (status == UpdateStatus::Deleted && orig < 0))
            continue;
        if (status == UpdateStatus::Inserted) {
            QList<int> filled;
            for (int c : cols)
                if (!t.isNull(row, c))
                    filled << c;
            // The record before it inserted into the same columns: one bulk step for both.
            if (!out.isEmpty() && !filled.isEmpty()) {
                Statement& last = out.last();
                const bool lastIsInsert = last.bulkCount > 0 || last.sql.startsWith(QLatin1String("INSERT INTO"));
                const int lastEnd = last.recNo + std::max(1, last.bulkCount);
                if (lastIsInsert && lastEnd == recNo && last.columns == filled) {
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
            s.sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                    : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                          .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        } else if (status == UpdateStatus::Modified) {
            QStringList sets;
            for (int c : cols) {
                const bool wasNull = t.isNull(orig, c), isNull = t.isNull(row, c);
                if (wasNull == isNull && (isNull || t.value(orig, c) == t.value(row, c)))
                    continue;
                sets << colName(c) + QStringLiteral(" = ?");
                s.params << t.value(row, c);
            }
            if (sets.isEmpty())
                continue;
            const QString cond = where(orig, s.params);
            s.sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QStringLiteral(", ")), cond);
        } else {
            const QString cond = where(orig, s.params);
            s.sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, cond);
        }
        out.append(s);
    }
    return out;
}

Result<> UpdateApplier::apply(MemTable& t, Connection& c, const QString& targetTable)
{
    if (t.changeCount() == 0)
        return {};
    if (const QString why = c.readOnlyReason(); !why.isEmpty())
        return Error::make(QStringLiteral("%1 The changes cannot be saved: %2").arg(c.tag(), why));
    const Result<QList<Statement>> statements = plan(t, c.dialect(), targetTable);
    if (!statements.ok())
        return statements.error();
    if (Result<> e = execute(statements.value(), t, c); !e.ok())
        return e;
    t.commitUpdates();
    return {};
}

Result<> UpdateApplier::execute(const QList<Statement>& statements, const MemTable& t, Connection& c)
{
    if (const QString why = c.readOnlyReason(); !why.isEmpty())
        return Error::make(QStringLiteral("%1 The changes cannot be saved: %2").arg(c.tag(), why));
    const bool ownTransaction = !c.inTransaction();
    if (ownTransaction)
        if (auto e = c.startTransaction(); !e.ok())
            return e;
    for (const Statement& s : statements) {
        CountingSink sink;
        if (s.bulkCount > 0) {
            if (Result<> e = c.insertRows(s.quotedTable, s.quotedColumns, t, s.columns, s.recNo, s.bulkCount); !e.ok()) {
                if (ownTransaction)
                    (void)c.rollback();
                return e;
            }
            continue;
        }
        Result<> e = c.execute(s.sql, s.params, sink);
        if (e.ok() && sink.affected != 1 && !s.sql.startsWith(QLatin1String("INSERT")))
            e = Error::make(sink.affected == 0
                                ? QStringLiteral("[MemTable] Record %1 was not saved: the row was changed or deleted by another user")
                                      .arg(s.recNo)
                                : QStringLiteral("[MemTable] Record %1 was not saved: the statement would change %2 rows")
                                      .arg(s.recNo)
                                      .arg(sink.affected));
        if (!e.ok()) {
            if (ownTransaction)
                (void)c.rollback();
            return e;
        }
    }
    if (ownTransaction)
        if (auto e = c.commit(); !e.ok()) {
            (void)c.rollback();
            return e;
        }
    return {};
}

} // namespace db
