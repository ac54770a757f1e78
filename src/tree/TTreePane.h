#pragma once

#include <QSplitter>

#include "TTreeHost.h"
#include "sqlframe/SQLFrameServices.h"

class QMainWindow;
class QTabWidget;
class TDM;
class TTreeCommands;
class TTreeView;

// The tree view with its commands on the left and the SQL tabs it opens on the right, as one
// piece a main window places in its client area. It answers the tree's questions to the window
// (status text in the window's status bar, the default database kept in the settings, the tabs
// of its own tab widget). A main window that has its own tabs and status text implements
// TTreeHost itself and places TTreeView and TTreeCommands directly.
class TTreePane : public QSplitter, public TTreeHost, public SQLFrameServices {
    Q_OBJECT
public:
    TTreePane(TDM& dm, QMainWindow* window);
    ~TTreePane() override;

    TTreeView* Tree() const { return m_view; }
    TTreeCommands* Commands() const { return m_commands; }
    QTabWidget* TabWidget() const { return m_tabs; }

    // ---- TTreeHost
    QWidget* HostWindow() override;
    Theme::Colors HostColors() const override;
    void SetStatusText(const QString& text, int seconds) override;
    QString DefaultDB() const override;
    void SetDefaultDB(const QString& path) override;
    void GetDefaultDB() override;
    void ActualDBListChanged(const QString& list) override;
    QList<TfraSQLFrame*> SQLFrames() const override;
    QString SQLFrameCaption(TfraSQLFrame* frame) const override;
    TfraSQLFrame* CurrentSQLFrame() const override;
    TfraSQLFrame* NewQueryTab(const QString& dbPath, const QString& fileName) override;
    void MarkCurrentTabUnchanged() override;
    QString SettingsDir() const override;

    // ---- SQLFrameServices
    QString ActualDBList() const override { return m_dbList; }
    void ShowStatusBarToolTip(int) override {}

private:
    TDM& m_dm;
    QMainWindow* m_window;
    TTreeView* m_view;
    TTreeCommands* m_commands;
    QTabWidget* m_tabs;
    QString m_dbList;
    int m_queryNo = 0;
    SQLFrameServices* m_previousServices;
};
