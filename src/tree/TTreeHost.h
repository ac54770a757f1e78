#pragma once

#include <QList>
#include <QString>

#include "controls/Theme.h"

class QWidget;
class TfraSQLFrame;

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

    // The SQL frames of the window's tabs with their captions, and the current one (null when
    // no tab is open).
    virtual QList<TfraSQLFrame*> SQLFrames() const = 0;
    virtual QString SQLFrameCaption(TfraSQLFrame* frame) const = 0;
    virtual TfraSQLFrame* CurrentSQLFrame() const = 0;
    // Opens a new tab on database path `dbPath`, connecting; `fileName` empty gives an automatic
    // "Query%d" tab, otherwise it names the tab's file. Returns the new (current) frame.
    virtual TfraSQLFrame* NewQueryTab(const QString& dbPath, const QString& fileName) = 0;
    // The current tab counts as unchanged (nothing to save).
    virtual void MarkCurrentTabUnchanged() = 0;
    // The settings directory with trailing delimiter (automatic tab files live there).
    virtual QString SettingsDir() const = 0;
};
