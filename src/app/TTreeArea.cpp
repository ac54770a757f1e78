/*
 * Builds the left-hand column: a TTreeView over the tree store, a TTreeCommands object for its
 * popup menu, and a 22-pixel bar at the bottom whose label shows the default database. grTree,
 * Column1 and pmTree are copies of the view's and the commands' pointers, taken once here; the
 * other methods pass straight through to the view.
 */
#include "TTreeArea.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "datamodule/TreeViewSql.h"
#include "tree/TTreeCommands.h"
#include "tree/TTreeView.h"

TTreeArea::TTreeArea(TDM& dm, TTreeHost& host, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("loLeft"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    Tree = new TTreeView(dm, host, this);
    Commands = new TTreeCommands(dm, *Tree, host, this);
    grTree = Tree->grTree;
    Column1 = Tree->Column1;
    pmTree = Commands->pmTree;
    // Stretch 1 gives the tree all the height the fixed bar leaves.
    v->addWidget(Tree, 1);

    sbDefaultDB = new QWidget(this);
    sbDefaultDB->setObjectName(QStringLiteral("sbDefaultDB"));
    sbDefaultDB->setFixedHeight(22);
    auto* h = new QHBoxLayout(sbDefaultDB);
    h->setContentsMargins(4, 0, 4, 0);
    lbDefaultDB = new QLabel(QStringLiteral("DB:"), sbDefaultDB);
    lbDefaultDB->setObjectName(QStringLiteral("lbDefaultDB"));
    lbDefaultDB->setToolTip(QStringLiteral("Current database to run SQL on"));
    // Plain text, so a database path is never read as rich-text markup.
    lbDefaultDB->setTextFormat(Qt::PlainText);
    h->addWidget(lbDefaultDB, 1);
    v->addWidget(sbDefaultDB);
}

QString TTreeArea::VisibleRowsSQL()
{
    return TreeViewSql::VisibleRows();
}

void TTreeArea::ReInitTree(const QString& sql, const QString& locateId)
{
    Tree->ReInitTree(sql, locateId);
}

bool TTreeArea::LocateTreeId(const QString& id)
{
    return Tree->LocateTreeId(id);
}

int TTreeArea::RowCount() const
{
    return Tree->RowCount();
}

TTreeLine TTreeArea::Row(int row) const
{
    return Tree->Line(row);
}

int TTreeArea::SelectedRow() const
{
    return Tree->SelectedRow();
}

void TTreeArea::ShowDefaultDB(const QString& path)
{
    m_defaultDB = path;
    lbDefaultDB->setText(path.isEmpty() ? QStringLiteral("DB:") : path);
    lbDefaultDB->setToolTip(path.isEmpty() ? QStringLiteral("Current database to run SQL on")
                                           : QStringLiteral("Default DB: %1").arg(path));
    // Repaints the tree grid so the new default database's row is drawn in bold.
    Tree->grTreeRepaint();
}

void TTreeArea::ApplyTheme()
{
    Tree->ApplyTheme();
}
