#pragma once

#include <QString>

#include "db/MemTable.h"

class QPoint;
class QWidget;
class TQoGrid;

// What result frames ask of the main window. The main window installs itself with
// SetInstance(); a frame shown without a main window (a test, a preview) has no cell hints and
// cannot open "Query This Dataset..." in a new tab.
class GridFrameServices {
public:
    virtual ~GridFrameServices() = default;

    // Shows the shared hint for the cell of `grid` under `viewportPos` (or clears it).
    virtual void ShowGridCellHint(TQoGrid* grid, const QPoint& viewportPos) = 0;
    virtual void HideGridCellHint() = 0;
    // Opens a new SQL tab (see the main window's DoNewQuery).
    virtual void DoNewQuery(const QString& dbName, const QString& fileName, db::MemTablePtr table,
                            const QString& connStr, bool doConnect) = 0;
    // Caption of the current SQL tab, empty when none is current.
    virtual QString CurrentSQLTabCaption() const = 0;
    // Re-applies the theme's button images to the buttons owned by `parent`.
    virtual void UpdateImages(QWidget* parent) = 0;

    static GridFrameServices* Instance();
    // Installs `services` (null removes them); returns the previous ones.
    static GridFrameServices* SetInstance(GridFrameServices* services);
};
