#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "db/Result.h"

// A query plan as a tree of operations, read from what a server's EXPLAIN gives: PostgreSQL's
// EXPLAIN (FORMAT JSON[, ANALYZE]), MariaDB's EXPLAIN / ANALYZE FORMAT=JSON and SQLite's EXPLAIN
// QUERY PLAN rows. Numbers a server does not give are negative.
struct PlanNode {
    QString operation; // "Hash Join", "Seq Scan", "Sort", "SCAN", "ref", ...
    QString relation;  // table (or CTE, alias) the node reads
    QString index;
    QString joinType;  // "Inner", "Left", ... ; MariaDB's access type ("ALL", "ref", ...)
    QString detail;    // condition, sort key and the like, for the tool tip
    double estimatedRows = -1; // per loop
    double actualRows = -1;    // per loop
    double loops = -1;
    double cost = -1;        // the server's total cost of the node and its children
    double timeMs = -1;      // actual time of the node and its children, all loops
    double share = 0;        // the node's own part of the plan's total cost or time, 0..1
    bool hot = false;        // among the most expensive nodes
    bool misestimated = false; // estimated and actual rows differ more than tenfold
    int parent = -1;
    QList<int> children;
};

struct QueryPlan {
    enum class Source { PostgreSQL, MariaDB, SQLite };
    Source source = Source::PostgreSQL;
    bool analyzed = false;
    QList<PlanNode> nodes; // nodes[0] is the root when there is one; parents before children
    QList<int> roots;
    double planningMs = -1, executionMs = -1;
    QString shareBasis; // what the shares are of: "time", "cost", "estimated rows", or empty
    QString raw;        // the server's text as it came

    static db::Result<QueryPlan> fromPostgreSql(const QByteArray& json);
    static db::Result<QueryPlan> fromMariaDb(const QByteArray& json);
    // Rows of (id, parent, notused, detail), as SQLite's EXPLAIN QUERY PLAN returns them.
    struct SqliteRow {
        int id = 0, parent = 0;
        QString detail;
    };
    static db::Result<QueryPlan> fromSqlite(const QList<SqliteRow>& rows);

private:
    int add(PlanNode node, int parent);
    // Shares of the nodes' own cost or time, the hot nodes and misestimates.
    void finish();
};

// The statement that asks the server of `driverId` for the plan of `sql` (the base driver's id:
// "PG", "MySQL", "SQLite"); empty when the kind has no plan the program can read. SQLite has no
// run-time figures, so `analyze` asks for its plain plan there.
QString ExplainStatement(const QString& driverId, const QString& sql, bool analyze);
// Whether running `sql` changes data (INSERT, UPDATE, DELETE, MERGE, also under WITH): EXPLAIN
// ANALYZE of it runs inside a transaction that is rolled back.
bool ChangesData(const QString& sql);
