/*
 * Turns explain output (PostgreSQL JSON, MariaDB JSON or SQLite query-plan rows) into one
 * QueryPlan: a flat list of nodes linked by parent index and child lists, with the roots listed
 * apart. Each parser fills nodes through add(), records whether actual figures were present, picks
 * a basis for shares (time, cost or estimated rows) and ends with finish(). finish() computes each
 * node's own share and the hot and misestimate flags. Two free functions look at SQL text:
 * ChangesData() tells whether a statement writes, and ExplainStatement() wraps one in a driver's
 * explain form.
 */
#include "QueryPlan.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace {

db::Error planError(const QString& text)
{
    return db::Error::make(QStringLiteral("[Plan] ") + text);
}

double number(const QJsonObject& o, const char* key, double missing = -1)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // A missing or non-numeric key gives -1 by default, which the model and finish() read as "no
    // figure".
    return v.isDouble() ? v.toDouble() : missing;
}

QString text(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    if (v.isArray()) {
        QStringList parts;
        for (const QJsonValue& item : v.toArray())
            parts << (item.isString() ? item.toString() : QString::fromUtf8(QJsonDocument(item.toObject()).toJson(QJsonDocument::Compact)));
        return parts.join(QStringLiteral(", "));
    }
    return {};
}

// "Key: value" lines of the keys that hold conditions and the like.
QString details(const QJsonObject& o, std::initializer_list<const char*> keys)
{
    QStringList lines;
    for (const char* k : keys) {
        const QString v = text(o, k);
        if (!v.isEmpty())
            lines << QLatin1String(k) + QStringLiteral(": ") + v;
    }
    return lines.join(QLatin1Char('\n'));
}

// Nesting deeper than this is not a plan a server made.
constexpr int kMaxDepth = 200;

} // namespace

int QueryPlan::add(PlanNode node, int parent)
{
    // Nodes only grow at the end, so an index returned here stays valid while children are added
    // later; a negative parent makes a root.
    node.parent = parent;
    nodes.append(std::move(node));
    const int index = int(nodes.size()) - 1;
    if (parent < 0)
        roots.append(index);
    else
        nodes[parent].children.append(index);
    return index;
}

db::Result<QueryPlan> QueryPlan::fromPostgreSql(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return planError(QStringLiteral("The plan is not JSON: %1").arg(error.errorString()));
    // EXPLAIN with FORMAT JSON gives an array of one object; a bare object is also accepted. Only
    // the first element is read.
    const QJsonObject top = doc.isArray() ? doc.array().at(0).toObject() : doc.object();
    if (!top.value(QLatin1String("Plan")).isObject())
        return planError(QStringLiteral("The JSON holds no plan"));
    QueryPlan plan;
    plan.source = Source::PostgreSQL;
    plan.raw = QString::fromUtf8(json);
    plan.planningMs = number(top, "Planning Time");
    plan.executionMs = number(top, "Execution Time");

    bool tooDeep = false;
    // walk adds a node before its children, so a parent always has a lower index than its
    // children; finish() relies on that when it runs from the end.
    std::function<void(const QJsonObject&, int, int)> walk = [&](const QJsonObject& o, int parent, int depth) {
        // Past kMaxDepth the branch is dropped, and the whole parse fails below.
        if (depth > kMaxDepth) {
            tooDeep = true;
            return;
        }
        PlanNode n;
        n.operation = o.value(QLatin1String("Node Type")).toString();
        // Named as PostgreSQL's text plans name them.
        if (n.operation == QLatin1String("Aggregate")) {
            const QString strategy = text(o, "Strategy");
            if (strategy == QLatin1String("Hashed"))
                n.operation = QStringLiteral("HashAggregate");
            else if (strategy == QLatin1String("Sorted"))
                n.operation = QStringLiteral("GroupAggregate");
            else if (strategy == QLatin1String("Mixed"))
                n.operation = QStringLiteral("MixedAggregate");
        }
        n.relation = text(o, "Relation Name");
        if (n.relation.isEmpty())
            n.relation = text(o, "CTE Name");
        if (n.relation.isEmpty())
            n.relation = text(o, "Function Name");
        // An alias that differs from the relation is appended, e.g. "orders o"; an alias alone
        // becomes the relation.
        if (const QString alias = text(o, "Alias"); !alias.isEmpty() && alias != n.relation)
            n.relation = n.relation.isEmpty() ? alias : n.relation + QLatin1Char(' ') + alias;
        n.index = text(o, "Index Name");
        n.joinType = text(o, "Join Type");
        n.detail = details(o, {"Subplan Name", "Hash Cond", "Merge Cond", "Join Filter", "Index Cond", "Recheck Cond",
                               "Filter", "Sort Key", "Group Key", "Sort Method", "Output"});
        n.estimatedRows = number(o, "Plan Rows");
        n.cost = number(o, "Total Cost");
        n.actualRows = number(o, "Actual Rows");
        n.loops = number(o, "Actual Loops");
        // Actual Total Time is per loop, so it is multiplied by the loop count: 0.5 ms over 4
        // loops gives 2 ms. A loop count of 0 or an absent one counts as 1.
        if (const double t = number(o, "Actual Total Time"); t >= 0)
            n.timeMs = t * std::max(n.loops, 1.0);
        // Any node with actual rows marks the plan analyzed, which switches the share basis to
        // time.
        if (n.actualRows >= 0)
            plan.analyzed = true;
        const int index = plan.add(std::move(n), parent);
        for (const QJsonValue& child : o.value(QLatin1String("Plans")).toArray())
            walk(child.toObject(), index, depth + 1);
    };
    walk(top.value(QLatin1String("Plan")).toObject(), -1, 0);
    if (tooDeep)
        return planError(QStringLiteral("The plan is nested deeper than %1 levels").arg(kMaxDepth));
    plan.shareBasis = plan.analyzed ? QStringLiteral("time") : QStringLiteral("cost");
    plan.finish();
    return plan;
}

db::Result<QueryPlan> QueryPlan::fromMariaDb(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return planError(QStringLiteral("The plan is not a JSON object: %1").arg(error.errorString()));
    if (!doc.object().value(QLatin1String("query_block")).isObject())
        return planError(QStringLiteral("The JSON holds no query block"));
    QueryPlan plan;
    plan.source = Source::MariaDB;
    plan.raw = QString::fromUtf8(json);

    bool tooDeep = false;
    // Containers that become nodes of their own; the rest of the keys are walked through.
    std::function<void(const QJsonObject&, int, int)> walk;
    // nodeOf makes a node for a container such as a query block or sort, with loop count, time and
    // cost but no relation.
    const auto nodeOf = [&](const QString& operation, const QJsonObject& o, int parent) {
        PlanNode n;
        n.operation = operation;
        n.detail = details(o, {"sort_key", "attached_condition", "having_condition", "join_type", "buffer_type"});
        n.loops = number(o, "r_loops");
        n.timeMs = number(o, "r_total_time_ms");
        n.cost = number(o, "cost");
        if (n.loops >= 0)
            plan.analyzed = true;
        return plan.add(std::move(n), parent);
    };
    // tableNode makes a node for a table access; via, when not empty, names the operation instead
    // of the access type.
    const auto tableNode = [&](const QJsonObject& t, int parent, const QString& via) {
        PlanNode n;
        n.operation = via.isEmpty() ? t.value(QLatin1String("access_type")).toString() : via;
        n.relation = text(t, "table_name");
        n.index = text(t, "key");
        n.joinType = t.value(QLatin1String("access_type")).toString();
        n.detail = details(t, {"attached_condition", "ref", "used_key_parts", "possible_keys", "index_condition"});
        n.estimatedRows = number(t, "rows");
        n.actualRows = number(t, "r_rows");
        n.loops = number(t, "r_loops");
        n.cost = number(t, "cost");
        // If either split time is present, their non-negative parts are summed (1.5 and absent
        // give 1.5); r_total_time_ms is used only when both are absent.
        const double table = number(t, "r_table_time_ms"), other = number(t, "r_other_time_ms");
        if (table >= 0 || other >= 0)
            n.timeMs = std::max(table, 0.0) + std::max(other, 0.0);
        else
            n.timeMs = number(t, "r_total_time_ms");
        if (n.actualRows >= 0)
            plan.analyzed = true;
        return plan.add(std::move(n), parent);
    };
    walk = [&](const QJsonObject& o, int parent, int depth) {
        if (depth > kMaxDepth) {
            tooDeep = true;
            return;
        }
        for (auto it = o.begin(); it != o.end(); ++it) {
            const QString key = it.key();
            if (key == QLatin1String("query_block")) {
                const QJsonObject b = it.value().toObject();
                // A query block's node is named by its select_id, e.g. "Query block #1", and its
                // contents become its children.
                const int n = nodeOf(QStringLiteral("Query block #%1").arg(b.value(QLatin1String("select_id")).toInt()),
                                     b, parent);
                walk(b, n, depth + 1);
            } else if (key == QLatin1String("table")) {
                const QJsonObject t = it.value().toObject();
                walk(t, tableNode(t, parent, {}), depth + 1);
            } else if (key == QLatin1String("block-nl-join")) {
                const QJsonObject j = it.value().toObject();
                const int n = nodeOf(QStringLiteral("Block nested loop join"), j, parent);
                // The joined table becomes a child of the join node; the rest of the join object
                // is walked without it, so the table is not added twice.
                if (j.value(QLatin1String("table")).isObject())
                    walk(j.value(QLatin1String("table")).toObject(),
                         tableNode(j.value(QLatin1String("table")).toObject(), n, {}), depth + 1);
                QJsonObject rest = j;
                rest.remove(QLatin1String("table"));
                walk(rest, n, depth + 1);
            } else if (key == QLatin1String("filesort")) {
                walk(it.value().toObject(), nodeOf(QStringLiteral("Sort"), it.value().toObject(), parent), depth + 1);
            } else if (key == QLatin1String("temporary_table")) {
                walk(it.value().toObject(), nodeOf(QStringLiteral("Temporary table"), it.value().toObject(), parent),
                     depth + 1);
            } else if (key == QLatin1String("duplicates_removal")) {
                walk(it.value().toObject(), nodeOf(QStringLiteral("Duplicates removal"), it.value().toObject(), parent),
                     depth + 1);
            } else if (key == QLatin1String("union_result")) {
                const QJsonObject u = it.value().toObject();
                // A union result gets no detail or time, only its table name and loop count.
                PlanNode n;
                n.operation = QStringLiteral("Union");
                n.relation = text(u, "table_name");
                n.loops = number(u, "r_loops");
                const int index = plan.add(std::move(n), parent);
                walk(u, index, depth + 1);
            } else if (it.value().isObject()) {
                walk(it.value().toObject(), parent, depth + 1);
            } else if (it.value().isArray()) {
                for (const QJsonValue& item : it.value().toArray())
                    if (item.isObject())
                        walk(item.toObject(), parent, depth + 1);
            }
        }
    };
    walk(doc.object(), -1, 0);
    if (tooDeep)
        return planError(QStringLiteral("The plan is nested deeper than %1 levels").arg(kMaxDepth));
    if (plan.analyzed)
        plan.executionMs = number(doc.object().value(QLatin1String("query_block")).toObject(), "r_total_time_ms");
    // Unanalyzed MariaDB plans share by estimated rows, where PostgreSQL ones use cost.
    plan.shareBasis = plan.analyzed ? QStringLiteral("time") : QStringLiteral("estimated rows");
    plan.finish();
    return plan;
}

db::Result<QueryPlan> QueryPlan::fromSqlite(const QList<SqliteRow>& rows)
{
    QueryPlan plan;
    plan.source = Source::SQLite;
    QStringList raw;
    QHash<int, int> nodeOfId;
    // Example: "SEARCH t USING INDEX ix (a=?)" gives operation SEARCH, relation t, index ix and
    // detail "(a=?)"; "SCAN t USING INTEGER PRIMARY KEY" takes the key phrase as its index.
    static const QRegularExpression access(
        QStringLiteral("^(SCAN|SEARCH)\\s+(\\S+)(?:\\s+USING\\s+(?:COVERING\\s+)?(INDEX\\s+(\\S+)|INTEGER PRIMARY KEY|"
                       "PRIMARY KEY))?\\s*(.*)$"));
    static const QRegularExpression named(QStringLiteral("^(MATERIALIZE|CO-ROUTINE)\\s+(.+)$"));
    for (const SqliteRow& r : rows) {
        raw << QStringLiteral("%1|%2|0|%3").arg(r.id).arg(r.parent).arg(r.detail);
        PlanNode n;
        if (const QRegularExpressionMatch m = access.match(r.detail); m.hasMatch()) {
            n.operation = m.captured(1);
            n.relation = m.captured(2);
            n.index = !m.captured(4).isEmpty() ? m.captured(4) : m.captured(3);
            n.detail = m.captured(5);
        } else if (const QRegularExpressionMatch m2 = named.match(r.detail); m2.hasMatch()) {
            n.operation = m2.captured(1);
            n.relation = m2.captured(2);
        } else {
            n.operation = r.detail;
        }
        // Parent id 0 marks a root; any other parent must be a row seen earlier, or else the plan
        // is rejected.
        const int parent = r.parent == 0 ? -1 : nodeOfId.value(r.parent, -1);
        if (r.parent != 0 && parent < 0)
            return planError(QStringLiteral("Plan row %1 names parent %2, which comes after it").arg(r.id).arg(r.parent));
        // Row ids map to node indexes, so ids need not be consecutive.
        nodeOfId.insert(r.id, plan.add(std::move(n), parent));
    }
    plan.raw = raw.join(QLatin1Char('\n'));
    plan.finish();
    return plan;
}

void QueryPlan::finish()
{
    // Without a basis or without nodes, shares stay as they were and no node is flagged.
    if (shareBasis.isEmpty() || nodes.isEmpty())
        return;
    // Each node's figure covers its children; a node's own part is the rest. Nodes without a
    // figure count as the sum of their children.
    QList<double> inclusive(nodes.size(), 0.0);
    // Nodes are walked from the end, so every child's inclusive figure is ready before its
    // parent's.
    for (int i = int(nodes.size()) - 1; i >= 0; --i) {
        const PlanNode& n = nodes[i];
        double own = shareBasis == QLatin1String("time")   ? n.timeMs
                     : shareBasis == QLatin1String("cost") ? n.cost
                                                            : n.estimatedRows;
        double children = 0;
        for (int c : n.children)
            children += inclusive[c];
        if (shareBasis == QLatin1String("estimated rows") && own >= 0)
            own += children; // rows a node reads are its own; its children's come on top
        // For rows, 100 own over children totalling 30 gives 130. Time and cost already include
        // children, so the larger of the two is kept. A node without a figure (-1) takes its
        // children's sum.
        inclusive[i] = own >= 0 ? std::max(own, children) : children;
    }
    double total = 0;
    for (int r : roots)
        total += inclusive[r];
    // A zero or negative total leaves shares and flags untouched.
    if (total <= 0)
        return;
    int largest = -1;
    for (int i = 0; i < nodes.size(); ++i) {
        double children = 0;
        for (int c : nodes[i].children)
            children += inclusive[c];
        // A node's share is its own part over the total, clamped to 0..1; e.g. inclusive 40 with
        // children 30 over a total of 100 gives 0.1.
        nodes[i].share = std::clamp((inclusive[i] - children) / total, 0.0, 1.0);
        if (largest < 0 || nodes[i].share > nodes[largest].share)
            largest = i;
    }
    for (PlanNode& n : nodes) {
        n.hot = n.share >= 0.25;
        if (analyzed && n.estimatedRows >= 0 && n.actualRows >= 0) {
            const double hi = std::max(n.estimatedRows, n.actualRows), lo = std::min(n.estimatedRows, n.actualRows);
            // Adding 1 to both sides keeps zero rows from dividing by zero: estimated 0 against
            // actual 15 gives 16/1 = 16, flagged; 5 against 50 gives 51/6 ≈ 8.5, not flagged.
            n.misestimated = (hi + 1) / (lo + 1) > 10;
        }
    }
    // The largest share is always hot when it is above zero, even under a quarter.
    if (largest >= 0 && nodes[largest].share > 0)
        nodes[largest].hot = true;
}

namespace {

// The text with literals, quoted names and comments blanked, for looking at its keywords.
QString codeOnly(const QString& sql)
{
    // Blanking with spaces keeps every position, so offsets found in the result match the input.
    QString s = sql;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = s[i];
        // A quote runs to the next identical character, so a doubled quote inside is read as two
        // strings and both are blanked; an unclosed quote blanks to the end.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            qsizetype j = i + 1;
            while (j < n && s[j] != c)
                ++j;
            for (qsizetype k = i; k < std::min(j + 1, n); ++k)
                s[k] = QLatin1Char(' ');
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n'))
                s[i++] = QLatin1Char(' ');
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            while (i < stop)
                s[i++] = QLatin1Char(' ');
        } else {
            ++i;
        }
    }
    return s;
}

QString withoutTrailingSemicolons(const QString& sql)
{
    QString s = sql.trimmed();
    while (s.endsWith(QLatin1Char(';')))
        s = s.chopped(1).trimmed();
    return s;
}

} // namespace

bool ChangesData(const QString& sql)
{
    static const QRegularExpression first(QStringLiteral("^\\s*(\\w+)"));
    static const QRegularExpression locking(QStringLiteral("\\bFOR\\s+(NO\\s+KEY\\s+)?UPDATE\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression changing(QStringLiteral("\\b(INSERT|UPDATE|DELETE|MERGE)\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    // FOR UPDATE and FOR NO KEY UPDATE are removed first, so a locking query's UPDATE word is not
    // read as a write; words in literals and comments are already blank and do not count.
    const QString code = codeOnly(sql).replace(locking, QStringLiteral(" "));
    const QString word = first.match(code).captured(1).toUpper();
    // After WITH, any INSERT, UPDATE, DELETE or MERGE word in the code counts, e.g. a CTE wrapping
    // a DELETE.
    if (word == QLatin1String("WITH"))
        return changing.match(code).hasMatch();
    // Otherwise only the first word decides; SELECT, EXPLAIN or an empty text give false.
    return QStringList{QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE"),
                       QStringLiteral("MERGE"), QStringLiteral("REPLACE"), QStringLiteral("UPSERT")}
        .contains(word);
}

QString ExplainStatement(const QString& driverId, const QString& sql, bool analyze)
{
    // Trailing semicolons are removed so that the statement follows the explain prefix as one
    // statement.
    const QString statement = withoutTrailingSemicolons(sql);
    if (driverId.compare(QLatin1String("PG"), Qt::CaseInsensitive) == 0)
        return (analyze ? QStringLiteral("EXPLAIN (FORMAT JSON, ANALYZE, BUFFERS) ") : QStringLiteral("EXPLAIN (FORMAT JSON) ")) +
               statement;
    if (driverId.compare(QLatin1String("MySQL"), Qt::CaseInsensitive) == 0)
        return (analyze ? QStringLiteral("ANALYZE FORMAT=JSON ") : QStringLiteral("EXPLAIN FORMAT=JSON ")) + statement;
    if (driverId.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("EXPLAIN QUERY PLAN ") + statement;
    return {};
}
