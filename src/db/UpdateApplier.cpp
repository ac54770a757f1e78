#include "UpdateApplier.h"

#include "MetaKind.h"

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

struct WritableColumns {
    QString table; // unquoted, "schema.table" or "table"
    QList<int> columns;
};

// The table the changes go to and the columns that can be written: not read-only; with a base
// column when the table came from a query.
Result<WritableColumns> writableColumns(const MemTable& t, const QString& targetTable)
{
    WritableColumns w;
    w.table = targetTable;
    for (int c = 0; c < t.fieldCount(); ++c) {
        const FieldDef& f = t.field(c);
        if (f.readOnly)
            continue;
        if (targetTable.isEmpty()) {
            if (f.baseTable.isEmpty())
                continue;
            const QString table = f.baseSchema.isEmpty() ? f.baseTable : f.baseSchema + QLatin1Char('.') + f.baseTable;
            if (w.table.isEmpty())
                w.table = table;
            else if (w.table.compare(table, Qt::CaseInsensitive) != 0)
                return Error::make(QStringLiteral("[MemTable] Cannot save changes: the fields come from more than one table"));
        }
        w.columns << c;
    }
    if (w.table.isEmpty() || w.columns.isEmpty())
        return Error::make(QStringLiteral("[MemTable] Cannot save changes: no updatable table"));
    return w;
}

QString columnName(const MemTable& t, int c, const QString& targetTable)
{
    const FieldDef& f = t.field(c);
    return f.baseColumn.isEmpty() || !targetTable.isEmpty() ? f.name : f.baseColumn;
}

} // namespace

Result<QList<UpdateApplier::Statement>> UpdateApplier::plan(const MemTable& t, Connection& c,
                                                            const QString& targetTable)
{
    QSet<QString> nullAsValue;
    bool inserts = false;
    for (int i = 0; i < t.recordSlotCount() && !inserts; ++i)
        inserts = t.statusOfRecord(i) == UpdateStatus::Inserted;
    const Result<WritableColumns> w = writableColumns(t, targetTable);
    if (inserts && w.ok()) {
        MetaRequest r;
        r.kind = MetaKind::TableFields;
        const qsizetype dot = w.value().table.lastIndexOf(QLatin1Char('.'));
        r.schema = dot > 0 ? w.value().table.left(dot) : QString();
        r.object = dot > 0 ? w.value().table.mid(dot + 1) : w.value().table;
        const Result<MemTablePtr> fields = c.metadata(r);
        if (fields.ok()) {
            const MemTable& m = *fields.value();
            const int name = m.fieldIndex(QStringLiteral("COLUMN_NAME"));
            const int attrs = m.fieldIndex(QStringLiteral("COLUMN_ATTRIBUTES"));
            constexpr int kFilledByServer = AttrDefault | AttrAutoInc | AttrReadOnly | AttrRowId;
            for (int row = 0; name >= 0 && attrs >= 0 && row < m.rowCount(); ++row) {
                const qint64 a = m.isNull(row, attrs) ? kFilledByServer : m.intValue(row, attrs);
                if ((a & AttrAllowNull) && !(a & kFilledByServer))
                    nullAsValue.insert(m.textValue(row, name).toLower());
            }
        }
    }
    return plan(t, c.dialect(), targetTable, nullAsValue);
}

Result<QList<UpdateApplier::Statement>> UpdateApplier::plan(const MemTable& t, const Dialect& d,
                                                            const QString& targetTable,
                                                            const QSet<QString>& nullAsValue)
{
    QList<Statement> out;
    const Result<WritableColumns> writable = writableColumns(t, targetTable);
    if (!writable.ok())
        return writable.error();
    const QList<int>& cols = writable.value().columns;
    const QString table = quotedTable(d, writable.value().table);
    auto colName = [&](int c) { return d.quoteIdentifier(columnName(t, c, targetTable)); };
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
                if (!t.isNull(row, c) || nullAsValue.contains(columnName(t, c, targetTable).toLower()))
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
    const Result<QList<Statement>> statements = plan(t, c, targetTable);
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
