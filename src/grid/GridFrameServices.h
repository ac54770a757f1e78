#pragma once

#include <QString>

#include "db/MemTable.h"

class QPoint;
class QWidget;
class TQoGrid;

// What result frames ask of the main window, which passes itself to the frames' creators (a SQL
// tab through its SQLFrameServices, the script mapper); a frame shown without it (a test, a
// preview) has no cell hints, shows the plain file dialogs and cannot open "Query This
// Dataset..." in a new tab.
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
    // The window's file dialogs: the chosen path, empty when cancelled. `filter` is in the file
    // dialog's form ("Name (*.x);;..."). The save dialog proposes `proposedName`, asks before
    // overwriting and gives a name typed without extension `defaultSuffix`. The defaults show
    // the dialogs below.
    virtual QString ChooseSaveFileName(QWidget* parent, const QString& filter, const QString& defaultSuffix,
                                       const QString& proposedName)
    {
        return SaveFileDialog(parent, filter, defaultSuffix, proposedName);
    }
    virtual QString ChooseOpenFileName(QWidget* parent, const QString& filter)
    {
        return OpenFileDialog(parent, filter);
    }
    // Modal file dialogs over `parent`.
    static QString SaveFileDialog(QWidget* parent, const QString& filter, const QString& defaultSuffix,
                                  const QString& proposedName);
    static QString OpenFileDialog(QWidget* parent, const QString& filter);
};
