#pragma once

#include <QList>
#include <QString>

#include "controls/Theme.h"
#include "datamodule/DriverReloadGuard.h"
#include "datamodule/QueryTabRequest.h"

class QWidget;

// What the tree view and its commands ask of the main window.
class TTreeHost {
public:
    virtual ~TTreeHost() = default;

    // The window dialogs are centred on.
    virtual QWidget* HostWindow() = 0;
    // The theme's colours (tree background and text, band of level-0 rows, selection, search
    // hits).
    virtual Theme::Colors HostColors() const = 0;
    // The status text; with `seconds` > 0 it is emptied after that time.
    virtual void SetStatusText(const QString& text, int seconds) = 0;

    // The default database (a tree path; empty when none).
    virtual QString DefaultDB() const = 0;
    virtual void SetDefaultDB(const QString& path) = 0;
    // Keeps the default database when the tree still has it, else takes the first database.
    virtual void GetDefaultDB() = 0;
    // The tree's database list changed: the window keeps it and the current tab refreshes its
    // list of databases.
    virtual void ActualDBListChanged(const QString& list) = 0;

    // The window's query tabs: caption and whether a query runs in each.
    virtual QList<DriverReloadGuard::Tab> QueryTabs() const = 0;
    // Opens a new query tab as `request` says and makes it current; false when none opened.
    virtual bool OpenQueryTab(const QueryTabRequest& request) = 0;
    // Gives the keyboard focus to the current tab's editor (nothing when no tab is open).
    virtual void FocusEditor() = 0;
    // The current tab's editor takes the Tab key itself (indenting a selection).
    virtual bool EditorWantsTab() const = 0;
    // The settings directory with trailing delimiter (automatic tab files live there).
    virtual QString SettingsDir() const = 0;
};
