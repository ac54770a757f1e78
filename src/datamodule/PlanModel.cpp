/*
 * Presents a QueryPlan as a read-only tree model. Each index carries its plan node number as
 * internal id; childrenOf() maps -1 to the plan's roots and any other number to that node's
 * children, so index(), parent() and rowCount() walk the same lists. data() formats counts and
 * times for display and passes the node's share, hot and misestimate flags through custom roles.
 */
#include "PlanModel.h"

#include <QLocale>

#include <cmath>

namespace {

QString count(double value)
{
    // Negative values mean the figure is absent and show as empty text.
    if (value < 0)
        return {};
    // Whole numbers print without decimals (3.0 as "3"), others with one (2.54 as "2.5").
    return value == std::floor(value) ? QLocale::c().toString(qlonglong(value)) : QString::number(value, 'f', 1);
}

} // namespace

PlanModel::PlanModel(QObject* parent) : QAbstractItemModel(parent) {}

void PlanModel::setPlan(QueryPlan plan)
{
    // Resetting tells views every index is stale, since internal ids are node numbers of the old
    // plan.
    beginResetModel();
    m_plan = std::move(plan);
    endResetModel();
}

const QList<int>& PlanModel::childrenOf(int node) const
{
    return node < 0 ? m_plan.roots : m_plan.nodes[node].children;
}

int PlanModel::nodeOf(const QModelIndex& index) const
{
    return index.isValid() ? int(index.internalId()) : -1;
}

QModelIndex PlanModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only column 0 has children, as tree views expect.
    if (column < 0 || column >= ColumnCount || (parent.isValid() && parent.column() != 0))
        return {};
    const QList<int>& children = childrenOf(nodeOf(parent));
    if (row < 0 || row >= children.size())
        return {};
    return createIndex(row, column, quintptr(children[row]));
}

QModelIndex PlanModel::parent(const QModelIndex& child) const
{
    const int node = nodeOf(child);
    if (node < 0)
        return {};
    const int parent = m_plan.nodes[node].parent;
    if (parent < 0)
        return {};
    // The parent's row is its position among its own parent's children, found through the
    // grandparent or, for a root, the roots list.
    const QList<int>& siblings = childrenOf(m_plan.nodes[parent].parent);
    return createIndex(int(siblings.indexOf(parent)), 0, quintptr(parent));
}

int PlanModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(childrenOf(nodeOf(parent)).size());
}

int PlanModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

QVariant PlanModel::data(const QModelIndex& index, int role) const
{
    const int node = nodeOf(index);
    if (node < 0)
        return {};
    const PlanNode& n = m_plan.nodes[node];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case Operation:
            return n.operation;
        case Relation:
            return n.relation;
        case Index:
            return n.index;
        case Join:
            return n.joinType;
        case EstimatedRows:
            return count(n.estimatedRows);
        case ActualRows:
            return count(n.actualRows);
        case Loops:
            return count(n.loops);
        case Time:
            // Time shows three decimals; a negative time, meaning none, is blank.
            return n.timeMs < 0 ? QString() : QString::number(n.timeMs, 'f', 3);
        case Share:
            // Share is shown as a percentage, e.g. 0.257 as "25.7%", and blank when the plan has
            // no basis.
            return m_plan.shareBasis.isEmpty() ? QString() : QString::number(n.share * 100, 'f', 1) + QLatin1Char('%');
        }
        return {};
    case Qt::ToolTipRole:
        return n.detail.isEmpty() ? QVariant() : QVariant(n.detail);
    case Qt::TextAlignmentRole:
        // The numeric columns from EstimatedRows on are right-aligned.
        return index.column() >= EstimatedRows ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    case ShareRole:
        return n.share;
    case HotRole:
        return n.hot;
    case MisestimateRole:
        return n.misestimated;
    default:
        return {};
    }
}

QVariant PlanModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Operation:
        return QStringLiteral("Operation");
    case Relation:
        return QStringLiteral("Relation");
    case Index:
        return QStringLiteral("Index");
    case Join:
        return QStringLiteral("Join");
    case EstimatedRows:
        return QStringLiteral("Est. rows");
    case ActualRows:
        return QStringLiteral("Actual rows");
    case Loops:
        return QStringLiteral("Loops");
    case Time:
        return QStringLiteral("Time (ms)");
    case Share:
        // The header names the basis, e.g. "Share of time".
        return m_plan.shareBasis.isEmpty() ? QStringLiteral("Share") : QStringLiteral("Share of ") + m_plan.shareBasis;
    }
    return {};
}
