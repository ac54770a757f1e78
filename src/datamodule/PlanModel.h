#pragma once

#include <QAbstractItemModel>

#include "QueryPlan.h"

// A query plan as a tree model for a view: one row per plan node under its parent, the columns
// below. Besides the display texts, the roles give what a delegate paints: the node's share of
// the plan's cost or time (a bar), whether it is among the most expensive, whether its estimate
// missed the actual rows more than tenfold. Read-only; setPlan() resets it.
class PlanModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { Operation, Relation, Index, Join, EstimatedRows, ActualRows, Loops, Time, Share, ColumnCount };
    enum Role {
        ShareRole = Qt::UserRole + 1, // double 0..1
        HotRole,                      // bool
        MisestimateRole,              // bool
    };

    explicit PlanModel(QObject* parent = nullptr);

    void setPlan(QueryPlan plan);
    const QueryPlan& plan() const { return m_plan; }
    // The node of an index (-1 for an invalid one).
    int nodeOf(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const QList<int>& childrenOf(int node) const;

    QueryPlan m_plan;
};
