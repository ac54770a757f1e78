#pragma once

#include <QList>
#include <QString>

#include "datamodule/DriverReloadGuard.h"
#include "datamodule/TTreeItem.h"

// What the connection editor asks of the main window and its tree.
class TConnectionEditorHost {
public:
    virtual ~TConnectionEditorHost() = default;

    // The tree's current item (the connection being edited and its path).
    virtual TTreeItem CurrentTreeItem() const = 0;
    // Every tab with its caption and whether its query runs now.
    virtual QList<DriverReloadGuard::Tab> Tabs() const = 0;
    // A tree filter, expand or refresh is running.
    virtual bool IsTreeBusy() const = 0;
    // Shows the tree's visible rows again and selects `locateId`.
    virtual void ReInitTree(const QString& locateId) = 0;
};
