/*
 * Runs EXPLAIN for one statement and turns the server's answer into a QueryPlan; also picks the
 * statement under the caret. run() builds the explain text, executes it and hands the result table
 * to readPlan, which picks the parser by base driver. A statement that really runs is wrapped in a
 * new transaction or a savepoint and undone before the plan is returned.
 */
#include "ExplainRun.h"

#include "db/Dialect.h"
#include "db/Query.h"

namespace {

db::Error explainError(const QString& text)
{
    return db::Error::make(QStringLiteral("[Plan] ") + text);
}

// SQLite returns one row per plan step, read as two integer columns and the last column's text;
// the other drivers return JSON text.
db::Result<QueryPlan> readPlan(db::Query& q, const QString& baseDriverId)
{
    const db::MemTablePtr t = q.table();
    if (!t || t->rowCount() == 0)
        return explainError(QStringLiteral("The server gave no plan"));
    if (baseDriverId.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0) {
        QList<QueryPlan::SqliteRow> rows;
        for (int r = 0; r < t->rowCount(); ++r)
            rows.append({t->textValue(r, 0).toInt(), t->textValue(r, 1).toInt(), t->textValue(r, t->fieldCount() - 1)});
        return QueryPlan::fromSqlite(rows);
    }
    // One text: a JSON document, split over rows by some clients.
    QString json;
    for (int r = 0; r < t->rowCount(); ++r)
        json += t->textValue(r, 0);
    if (baseDriverId.compare(QLatin1String("PG"), Qt::CaseInsensitive) == 0)
        return QueryPlan::fromPostgreSql(json.toUtf8());
    return QueryPlan::fromMariaDb(json.toUtf8());
}

} // namespace

db::Result<ExplainRun> ExplainRun::run(db::Connection& connection, const QString& baseDriverId, const QString& sql,
                                       bool analyze)
{
    const bool sqlite = baseDriverId.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0;
    const QString statement = ExplainStatement(baseDriverId, sql, analyze);
    // An unsupported driver is reported before an empty statement, so that error wins when both
    // hold.
    if (statement.isEmpty())
        return explainError(QStringLiteral("Plans can be shown for PostgreSQL, MySQL/MariaDB and SQLite connections"));
    if (sql.trimmed().isEmpty())
        return explainError(QStringLiteral("There is no statement to explain"));
    ExplainRun result;
    // For SQLite, analyze only adds the note; the plan is read as without it.
    const bool runs = analyze && !sqlite;
    if (analyze && sqlite)
        result.note = QStringLiteral("SQLite gives no run-time figures; this is its plan without them.");

    db::Query q(&connection);
    if (!runs) {
        if (db::Result<> e = q.exec(statement); !e.ok())
            return e.error();
        db::Result<QueryPlan> plan = readPlan(q, baseDriverId);
        if (!plan.ok())
            return plan.error();
        result.plan = std::move(plan).value();
        return result;
    }

    // The statement runs: whatever it changes is taken back.
    const bool inOwnTransaction = connection.sessionInTransaction();
    const QString savepoint = QStringLiteral("skvo_explain");
    const db::Dialect& dialect = connection.dialect();
    if (inOwnTransaction) {
        if (db::Result<> e = q.exec(dialect.savepointSql(savepoint)); !e.ok())
            return e.error();
    } else if (db::Result<> e = connection.startTransaction(); !e.ok()) {
        return e.error();
    }
    const db::Result<> ran = q.exec(statement);
    // A failed run still goes through the undo below; its error is kept in `plan`.
    db::Result<QueryPlan> plan = ran.ok() ? readPlan(q, baseDriverId) : db::Result<QueryPlan>(ran.error());
    db::Query undo(&connection);
    db::Result<> undone =
        inOwnTransaction ? undo.exec(dialect.rollbackToSavepointSql(savepoint)) : connection.rollback();
    if (const QString release = dialect.releaseSavepointSql(savepoint); undone.ok() && inOwnTransaction && !release.isEmpty())
        undone = undo.exec(release);
    // An undo error is returned first, ahead of any plan error.
    if (!undone.ok())
        return undone.error();
    if (!plan.ok())
        return plan.error();
    result.plan = std::move(plan).value();
    if (ChangesData(sql))
        result.note = QStringLiteral("The statement ran inside a transaction that was rolled back: nothing it changed "
                                     "was kept.");
    return result;
}

// Each statement is searched for after the end of the previous one, so repeated texts map to
// successive places. For "select 1; select 2;", with the pieces at 0 and 10, caret 9 gives "select
// 1" and caret 12 gives "select 2".
QString ExplainRun::statementAt(const QString& text, const QStringList& statements, int caret)
{
    qsizetype from = 0;
    QString chosen;
    for (const QString& statement : statements) {
        const qsizetype at = text.indexOf(statement, from);
        if (at < 0) // a piece that is not a plain part of the text (comments taken out): by order
            continue;
        if (at > caret && !chosen.isEmpty())
            break;
        chosen = statement;
        from = at + statement.size();
        if (from >= caret)
            break;
    }
    return chosen;
}
