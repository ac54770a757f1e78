#pragma once

#include <QWidget>

#include "datamodule/QueryPlan.h"

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;
class QTreeView;
class PlanModel;

// The "Plan" page of a SQL tab: the plan's nodes as a tree with a bar per node for its share of
// the plan's cost or time, the most expensive nodes in bold with a warm bar, rows whose estimate
// missed the actual rows more than tenfold marked; the server's own text one click away.
class TPlanView : public QWidget {
    Q_OBJECT
public:
    explicit TPlanView(QWidget* parent = nullptr);

    // `note` says how the plan was made (empty: nothing to say).
    void setPlan(QueryPlan plan, const QString& note);

    PlanModel* model() const { return m_model; }
    QTreeView* tree() const { return m_tree; }
    QPlainTextEdit* rawText() const { return m_raw; }
    QToolButton* rawButton() const { return m_rawButton; }
    QLabel* noteLabel() const { return m_note; }

private:
    void showRaw(bool raw);

    PlanModel* m_model;
    QTreeView* m_tree;
    QPlainTextEdit* m_raw;
    QStackedWidget* m_pages;
    QToolButton* m_rawButton;
    QLabel* m_note;
    QLabel* m_summary;
};
