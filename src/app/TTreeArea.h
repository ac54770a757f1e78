#pragma once

#include <QWidget>

#include "datamodule/TTreeLine.h"

class QLabel;
class QMenu;
class TDM;
class TQoColumn;
class TQoGrid;
class TTreeCommands;
class TTreeHost;
class TTreeView;

// The tree area on the left of the main window ("loLeft"): the tree view (filter box, tree grid
// over the store's visible rows, busy bar) with its popup-menu commands and, at its bottom, the
// default-database bar.
class TTreeArea : public QWidget {
    Q_OBJECT
public:
    TTreeArea(TDM& dm, TTreeHost& host, QWidget* parent = nullptr);

    static QString VisibleRowsSQL();

    // ReInitTree: runs `sql` on the store into fdqIntDBTree and shows its rows; selects the row
    // of `locateId` when given and found.
    void ReInitTree(const QString& sql, const QString& locateId = QString());
    // LocateTreeId: selects the first row whose FullName equals `id` ignoring case.
    bool LocateTreeId(const QString& id);

    int RowCount() const;
    // The row at `row` (0-based); an empty row when out of range.
    TTreeLine Row(int row) const;
    // The selected row, -1 without one.
    int SelectedRow() const;

    // Shows the default database in the bar; the tree draws its row in bold.
    void ShowDefaultDB(const QString& path);
    QString DefaultDBShown() const { return m_defaultDB; }

    void ApplyTheme();

    TTreeView* Tree;
    TTreeCommands* Commands;
    TQoGrid* grTree;
    TQoColumn* Column1;
    QWidget* sbDefaultDB;
    QLabel* lbDefaultDB;
    QMenu* pmTree;

private:
    QString m_defaultDB;
};
