#pragma once

#include <QWidget>

class QLabel;
class QMenu;
class TDM;
class TQoGrid;
class TQoColumn;
struct TCellDrawState;

// One row of the tree store as the tree shows it.
struct TTreeRow {
    QString FullName;
    QString Name;
    QString Info;
    int Level = 0;
    int ItemType = 0;
    bool Expanded = false;
};

// The tree area on the left of the main window ("loLeft"): the tree grid over the store's visible
// rows (the data module's query fdqIntDBTree) and, at its bottom, the default-database bar. Rows
// are drawn indented by level with their expand marks, the default database in bold.
class TTreeArea : public QWidget {
    Q_OBJECT
public:
    TTreeArea(TDM& dm, QWidget* parent = nullptr);

    static QString VisibleRowsSQL();

    // ReInitTree: runs `sql` on the store into fdqIntDBTree and shows its rows; selects the row
    // of `locateId` when given and found.
    void ReInitTree(const QString& sql, const QString& locateId = QString());
    // LocateTreeId: selects the first row whose FullName equals `id` ignoring case.
    bool LocateTreeId(const QString& id);

    int RowCount() const;
    // The row at `row` (0-based); an empty row when out of range.
    TTreeRow Row(int row) const;
    // The selected row, -1 without one.
    int SelectedRow() const;

    // Shows the default database in the bar and draws its row in bold.
    void ShowDefaultDB(const QString& path);
    QString DefaultDBShown() const { return m_defaultDB; }

    void ApplyTheme();

    TQoGrid* grTree;
    TQoColumn* Column1;
    QWidget* sbDefaultDB;
    QLabel* lbDefaultDB;
    QMenu* pmTree;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DrawRow(QPainter& painter, const QRectF& bounds, int row, const TCellDrawState& state);
    void FitColumn();

    TDM& m_dm;
    QString m_defaultDB;
    bool m_hasRows = false;
};
