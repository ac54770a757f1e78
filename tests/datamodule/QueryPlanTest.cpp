// Query plans read from what the servers gave for a table of queries (tests/data/plans, made by
// its capture script from the test servers), and the tree model a view shows them in.
#include <QAbstractItemModelTester>
#include <QFile>

#include <gtest/gtest.h>

#include <numeric>

#include "TestEnv.h"
#include "datamodule/PlanModel.h"
#include "datamodule/QueryPlan.h"

namespace {

// Reads a captured plan by file name; a missing or empty file is recorded as a test failure, but
// the empty bytes are still returned and the caller goes on.
QByteArray plan(const QString& name)
{
    const QByteArray bytes = readFile(sourcePath("tests/data/plans/" + name));
    EXPECT_FALSE(bytes.isEmpty()) << "missing plan file " << name.toStdString();
    return bytes;
}

db::Result<QueryPlan> sqlitePlan(const QString& name)
{
    QList<QueryPlan::SqliteRow> rows;
    // The first two bar-separated fields are read as integers and the third is skipped; the text
    // after the third bar is rejoined so any bars inside it survive; lines with fewer than four
    // fields, such as a trailing empty one, are dropped.
    for (const QByteArray& line : plan("sqlite-" + name + ".txt").split('\n')) {
        const QList<QByteArray> f = line.split('|');
        if (f.size() >= 4)
            rows.append({f[0].toInt(), f[1].toInt(), QString::fromUtf8(f.mid(3).join('|'))});
    }
    return QueryPlan::fromSqlite(rows);
}

// "operation relation index" of every node, for looking a node up.
QStringList nodesOf(const QueryPlan& p)
{
    QStringList out;
    // simplified() collapses the gaps left by an empty relation or index, so a node with neither
    // reads just "Sort".
    for (const PlanNode& n : p.nodes)
        out << QStringList{n.operation, n.relation, n.index}.join(' ').simplified();
    return out;
}

// The match is by substring, so a wanted "SEARCH o" would also match a node reading "SEARCH
// orders".
bool has(const QueryPlan& p, const QString& wanted)
{
    for (const QString& n : nodesOf(p))
        if (n.contains(wanted))
            return true;
    return false;
}

void checkShares(const QueryPlan& p, const std::string& what)
{
    // A plan with no share basis carries no shares to check.
    if (p.shareBasis.isEmpty())
        return;
    // Each share is a node's own portion of the whole, so across all nodes the shares must sum to
    // 1 and at least one node must be marked hot.
    const double sum = std::accumulate(p.nodes.begin(), p.nodes.end(), 0.0,
                                       [](double s, const PlanNode& n) { return s + n.share; });
    EXPECT_NEAR(sum, 1.0, 1e-6) << what << ": the nodes' own shares make the whole";
    EXPECT_TRUE(std::any_of(p.nodes.begin(), p.nodes.end(), [](const PlanNode& n) { return n.hot; })) << what;
}

struct Case {
    const char* name;
    QString pg;      // a node of PostgreSQL's plan ("operation relation index")
    QString mariadb; // and of MariaDB's ("access type table key"), empty when not captured
    QString sqlite;
};

// Each name selects pg-<name>.json and pg-<name>-analyze.json, the matching mariadb- pair when
// mariadb is set, and sqlite-<name>.txt when sqlite is set; "merge" has only PostgreSQL captures.
const Case kCases[] = {
    {"scan", "Seq Scan customers", "ALL customers", "SCAN customers"},
    {"index", "Index Scan orders orders_pkey", "const orders PRIMARY", "SEARCH orders INTEGER PRIMARY KEY"},
    {"nested", "Nested Loop", "ref o ix_orders_customer", "SEARCH o"},
    {"hash", "Hash Join", "ref o ix_orders_customer", "SCAN c"},
    {"merge", "Merge Join", {}, {}},
    {"sort", "Sort", "Sort", "USE TEMP B-TREE FOR ORDER BY"},
    {"aggregate", "HashAggregate", "index orders ix_orders_customer", "SCAN orders"},
    {"cte", "Subquery Scan", "ref <derived2> key0", "MATERIALIZE big"},
    {"subquery", "Aggregate", "Query block #2", "SCALAR SUBQUERY"},
    {"threeway", "Hash Join", "ref i ix_items_order", "SEARCH i"},
};

TEST(QueryPlan, CapturedPlansOfEveryServerReadAsTrees)
{
    for (const Case& c : kCases) {
        const QString name = QString::fromLatin1(c.name);
        // Each query is read twice, plain and analyzed; analyzed plans divide shares by time and
        // plain ones by cost.
        for (const bool analyze : {false, true}) {
            const std::string what = std::string(c.name) + (analyze ? " analyze" : "");
            const db::Result<QueryPlan> pg = QueryPlan::fromPostgreSql(plan("pg-" + name + (analyze ? "-analyze" : "") + ".json"));
            ASSERT_OK(pg) << what;
            EXPECT_EQ(pg.value().analyzed, analyze) << what;
            EXPECT_TRUE(has(pg.value(), c.pg)) << what << ": " << nodesOf(pg.value()).join(" | ").toStdString();
            EXPECT_EQ(pg.value().shareBasis, analyze ? "time" : "cost");
            EXPECT_EQ(pg.value().roots.size(), 1);
            if (analyze) {
                EXPECT_GT(pg.value().executionMs, 0) << what;
                EXPECT_GE(pg.value().nodes[0].actualRows, 0) << what;
            }
            checkShares(pg.value(), "PostgreSQL " + what);

            // This continue skips only the MariaDB half of the current pass; the SQLite check
            // after the inner loop still runs for the query.
            if (c.mariadb.isEmpty())
                continue;
            const db::Result<QueryPlan> my =
                QueryPlan::fromMariaDb(plan("mariadb-" + name + (analyze ? "-analyze" : "") + ".json"));
            ASSERT_OK(my) << what;
            EXPECT_EQ(my.value().analyzed, analyze) << what;
            EXPECT_TRUE(has(my.value(), c.mariadb)) << what << ": " << nodesOf(my.value()).join(" | ").toStdString();
            checkShares(my.value(), "MariaDB " + what);
        }
        // SQLite has one capture per query and no analyzed variant.
        if (c.sqlite.isEmpty())
            continue;
        const db::Result<QueryPlan> lite = sqlitePlan(name);
        ASSERT_OK(lite) << c.name;
        EXPECT_TRUE(has(lite.value(), c.sqlite)) << c.name << ": " << nodesOf(lite.value()).join(" | ").toStdString();
    }
}

TEST(QueryPlan, NodesKeepTheirPlaceFiguresAndMarks)
{
    // A three-way join: the aggregate over the joins, every relation read once.
    const QueryPlan pg = QueryPlan::fromPostgreSql(plan("pg-threeway-analyze.json")).value();
    QStringList relations;
    // Besides collecting relations, every child's parent must equal this node's position in nodes,
    // which is worked out from its address.
    for (const PlanNode& n : pg.nodes) {
        if (!n.relation.isEmpty())
            relations << n.relation.section(' ', 0, 0);
        for (int c : n.children)
            EXPECT_EQ(pg.nodes[c].parent, &n - pg.nodes.data());
    }
    relations.sort();
    // Sorting before comparing makes the check independent of node order, and a relation read
    // twice would show up as a duplicate.
    EXPECT_EQ(relations, (QStringList{"customers", "items", "orders"}));

    // A subplan keeps its name; the sort key is in the node's detail.
    const QueryPlan sub = QueryPlan::fromPostgreSql(plan("pg-subquery.json")).value();
    EXPECT_TRUE(std::any_of(sub.nodes.begin(), sub.nodes.end(),
                            [](const PlanNode& n) { return n.detail.contains("Subplan Name: InitPlan 1"); }));
    const QueryPlan sort = QueryPlan::fromPostgreSql(plan("pg-sort.json")).value();
    EXPECT_TRUE(sort.nodes[0].detail.contains("Sort Key: amount DESC, id")) << sort.nodes[0].detail.toStdString();

    // An estimate that misses the actual rows tenfold is marked; one that is close is not.
    const QByteArray json = R"([{"Plan": {"Node Type": "Nested Loop", "Total Cost": 10, "Plan Rows": 5,
        "Actual Rows": 4, "Actual Loops": 1, "Actual Total Time": 9.0, "Plans": [
        {"Node Type": "Seq Scan", "Relation Name": "a", "Total Cost": 4, "Plan Rows": 1, "Actual Rows": 2000,
         "Actual Loops": 1, "Actual Total Time": 6.0},
        {"Node Type": "Index Scan", "Relation Name": "b", "Index Name": "b_pkey", "Total Cost": 5, "Plan Rows": 3,
         "Actual Rows": 2, "Actual Loops": 2000, "Actual Total Time": 0.001}]}, "Execution Time": 9.5}])";
    // Nodes are numbered parent first: 0 is the Nested Loop, 1 the scan of a, 2 the index scan of
    // b.
    const QueryPlan made = QueryPlan::fromPostgreSql(json).value();
    ASSERT_EQ(made.nodes.size(), 3);
    EXPECT_FALSE(made.nodes[0].misestimated);
    // The scan of a estimated 1 row and produced 2000.
    EXPECT_TRUE(made.nodes[1].misestimated);
    // The index scan of b estimated 3 rows against 2 actual per loop and stays unmarked, so actual
    // rows are compared per loop and not as 2 × 2000.
    EXPECT_FALSE(made.nodes[2].misestimated);
    // 0.001 ms per loop × 2000 loops gives 2.0 ms.
    EXPECT_DOUBLE_EQ(made.nodes[2].timeMs, 2.0) << "time over all loops";
    // Own times 1, 6 and 2 of 9: the scan of a is the hot one.
    EXPECT_NEAR(made.nodes[1].share, 6.0 / 9.0, 1e-9);
    EXPECT_TRUE(made.nodes[1].hot);
    EXPECT_FALSE(made.nodes[0].hot);
}

TEST(QueryPlan, WhatIsNotAPlanIsRefusedWithAReason)
{
    struct Bad {
        const char* what;
        QByteArray pg, mariadb;
        const char* message;
    };
    // Three hundred levels of nesting go deeper than the parsers accept, so both must refuse the
    // input with a reason rather than return a plan.
    QByteArray deep = "{\"Node Type\": \"Result\"}";
    for (int i = 0; i < 300; ++i)
        deep = "{\"Node Type\": \"Result\", \"Plans\": [" + deep + "]}";
    QByteArray deepMaria = "{\"table\": {\"table_name\": \"t\"}}";
    for (int i = 0; i < 300; ++i)
        deepMaria = "{\"query_block\": {\"select_id\": 1, \"subqueries\": [" + deepMaria + "]}}";
    // Each message is a fragment looked for in the error text; the PostgreSQL error must also
    // start with "[Plan] ", while the MariaDB one is only checked for the fragment.
    const Bad bad[] = {
        {"not JSON", "Seq Scan on t", "ALL t", "not"},
        {"no plan", "[{\"x\": 1}]", "{\"x\": 1}", "holds no"},
        {"nested too deep", "[{\"Plan\": " + deep + "}]", deepMaria, "deeper than"},
    };
    for (const Bad& b : bad) {
        const db::Result<QueryPlan> pg = QueryPlan::fromPostgreSql(b.pg);
        ASSERT_FALSE(pg.ok()) << b.what;
        EXPECT_TRUE(pg.message().startsWith("[Plan] ") && pg.message().contains(b.message)) << pg.message().toStdString();
        const db::Result<QueryPlan> my = QueryPlan::fromMariaDb(b.mariadb);
        ASSERT_FALSE(my.ok()) << b.what;
        EXPECT_TRUE(my.message().contains(b.message)) << my.message().toStdString();
    }
}

TEST(QueryPlan, ExplainStatementsAndWhatChangesData)
{
    // A trailing semicolon and surrounding spaces are stripped before wrapping; analyzing adds
    // ANALYZE and BUFFERS for PG and turns EXPLAIN into ANALYZE for MySQL, SQLite gives the same
    // statement either way, and FB gets an empty string.
    EXPECT_EQ(ExplainStatement("PG", "select 1;", false), "EXPLAIN (FORMAT JSON) select 1");
    EXPECT_EQ(ExplainStatement("PG", " select 1 ; ", true), "EXPLAIN (FORMAT JSON, ANALYZE, BUFFERS) select 1");
    EXPECT_EQ(ExplainStatement("MySQL", "select 1", false), "EXPLAIN FORMAT=JSON select 1");
    EXPECT_EQ(ExplainStatement("MySQL", "select 1", true), "ANALYZE FORMAT=JSON select 1");
    EXPECT_EQ(ExplainStatement("SQLite", "select 1", true), "EXPLAIN QUERY PLAN select 1");
    EXPECT_EQ(ExplainStatement("FB", "select 1", false), "");

    // Leading line comments are looked past and data-changing statements inside WITH bodies count,
    // while keywords inside string literals, quoted identifiers or block comments do not; FOR
    // UPDATE row locking is not counted as a change.
    const std::pair<const char*, bool> cases[] = {
        {"UPDATE t SET a = 1", true},
        {"  -- note\n delete from t", true},
        {"insert into t values (1)", true},
        {"MERGE INTO t USING s ON (t.id = s.id) WHEN MATCHED THEN DELETE", true},
        {"WITH x AS (DELETE FROM t RETURNING *) SELECT * FROM x", true},
        {"WITH x AS (SELECT 1) SELECT * FROM x", false},
        {"SELECT * FROM t FOR UPDATE", false},
        {"WITH x AS (SELECT 1) SELECT * FROM x FOR NO KEY UPDATE", false},
        {"SELECT 'delete from t'", false},
        {"SELECT \"update\" FROM t /* insert */", false},
    };
    for (const auto& [sql, changes] : cases)
        EXPECT_EQ(ChangesData(sql), changes) << sql;
}

TEST(PlanModel, ShowsEveryCapturedPlanAsAConsistentTree)
{
    PlanModel model;
    // In fatal mode any inconsistency the tester finds during setPlan or later reads aborts the
    // test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (const Case& c : kCases) {
        const QString name = QString::fromLatin1(c.name);
        // Every captured plan is loaded in turn so each reset is checked by the tester; only the
        // last one, the analyzed MariaDB three-way join, remains for the walk below.
        for (const QByteArray& json : {plan("pg-" + name + ".json"), plan("pg-" + name + "-analyze.json")})
            model.setPlan(QueryPlan::fromPostgreSql(json).value());
        if (!c.mariadb.isEmpty())
            model.setPlan(QueryPlan::fromMariaDb(plan("mariadb-" + name + "-analyze.json")).value());
    }
    // The last plan: every node reachable from the roots once, with its figures.
    int seen = 0;
    // The recursive walk counts rows, checks that parent() returns the index each child came from,
    // and compares the display, share and hot roles with the node that nodeOf maps the index to.
    std::function<void(const QModelIndex&)> visit = [&](const QModelIndex& parent) {
        for (int r = 0; r < model.rowCount(parent); ++r) {
            const QModelIndex i = model.index(r, 0, parent);
            ++seen;
            EXPECT_EQ(model.parent(i), parent);
            const PlanNode& n = model.plan().nodes[model.nodeOf(i)];
            EXPECT_EQ(model.data(i).toString(), n.operation);
            EXPECT_DOUBLE_EQ(model.data(i, PlanModel::ShareRole).toDouble(), n.share);
            EXPECT_EQ(model.data(i, PlanModel::HotRole).toBool(), n.hot);
            visit(i);
        }
    };
    visit({});
    EXPECT_EQ(seen, model.plan().nodes.size());
    // The header is expected to read time because the last plan loaded was an analyzed one.
    EXPECT_EQ(model.headerData(PlanModel::Share, Qt::Horizontal).toString(), "Share of time");
}

} // namespace
