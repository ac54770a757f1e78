#pragma once

#include <QString>

#include "QueryPlan.h"
#include "db/Connection.h"

// Asks a connection's server for the plan of one statement and reads it. With `analyze` the
// statement really runs (PostgreSQL's EXPLAIN ANALYZE, MariaDB's ANALYZE), always inside a
// transaction that is rolled back afterwards (a savepoint when the session is in a transaction of
// its own), so a statement that changes data leaves nothing behind; `note` then says so.
struct ExplainRun {
    QueryPlan plan;
    QString note; // what the user should know about how the plan was made; empty when nothing

    // `baseDriverId` is the connection's base driver ("PG", "MySQL", "SQLite").
    // Of `statements`, the pieces `text` was cut into in order, the one the caret at `caret` is
    // in or right after (the last before the caret when it sits between two); empty when there
    // are none.
    static QString statementAt(const QString& text, const QStringList& statements, int caret);

    static db::Result<ExplainRun> run(db::Connection& connection, const QString& baseDriverId, const QString& sql,
                                      bool analyze);
};
