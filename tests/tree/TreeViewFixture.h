/*
 * Fixtures for tree view tests. FakeTreeHost stands in for the main window and records status
 * text, default database, database list, opened query tabs, editor focus requests and tab saves.
 * TreeViewEnv builds a sample tree module, then the view and its commands over that host. Tests
 * drive the view, then read the host's fields and visible() to check what the tree asked for and
 * what it shows.
 */
#pragma once

#include <QCoreApplication>
#include <QStringList>

#include <memory>

#include "TreeSample.h"
#include "sqlframe/TfraSQLFrame.h"
#include "tree/TTreeCommands.h"
#include "tree/TTreeHost.h"
#include "tree/TTreeView.h"

// The main window as the tree sees it: records what the tree asks of it.
struct FakeTreeHost : TTreeHost {
    QWidget* HostWindow() override { return nullptr; }
    Theme::Colors HostColors() const override { return Theme::colors(true); }
    void SetStatusText(const QString& text, int) override { status = text; }
    QString DefaultDB() const override { return defaultDB; }
    void SetDefaultDB(const QString& path) override { defaultDB = path; }
    // Takes the first entry of the comma-separated list last passed to ActualDBListChanged; an
    // empty list gives an empty default.
    void GetDefaultDB() override { defaultDB = dbList.section(',', 0, 0); }
    void ActualDBListChanged(const QString& list) override { dbList = list; }
    QList<DriverReloadGuard::Tab> QueryTabs() const override
    {
        // Pairs each frame with the caption appended for it in OpenQueryTab, so the two lists must
        // grow together.
        QList<DriverReloadGuard::Tab> tabs;
        for (int i = 0; i < static_cast<int>(frames.size()); ++i)
            tabs.append({captions[i], frames[i]->QueryInProgress()});
        return tabs;
    }
    // Opens a real tab's frame and hands it the request, as the window does.
    bool OpenQueryTab(const QueryTabRequest& r) override
    {
        // Each request is logged as "path|table" for tests to compare.
        opened << r.dbPath + "|" + r.tableName;
        frames.push_back(std::make_unique<TfraSQLFrame>(dm, nullptr));
        TfraSQLFrame* f = frames.back().get();
        // Every TabSaved signal of a tab is counted in unchangedMarks.
        QObject::connect(f, &TfraSQLFrame::TabSaved, [this] { ++unchangedMarks; });
        // The tab opens its database only when connectTabs is set; otherwise it starts
        // unconnected.
        if (connectTabs)
            (void)f->SetDatabase(r.dbPath, true, true);
        // An untitled tab is named after the tab count including itself, so the first one is
        // Query1.
        captions << (r.tableName.isEmpty() ? QString("Query%1").arg(frames.size()) : r.tableName);
        f->Start(r);
        return true;
    }
    void FocusEditor() override { ++editorFocused; }
    // Only the most recently opened tab is asked; with no tab the answer is false.
    bool EditorWantsTab() const override { return !frames.empty() && frames.back()->EditorWantsTab(); }
    QString SettingsDir() const override { return {}; }

    QString status, defaultDB, dbList;
    QStringList opened, captions;
    std::vector<std::unique_ptr<TfraSQLFrame>> frames;
    int unchangedMarks = 0;
    int editorFocused = 0;
    TDM* dm = nullptr; // the data module the tabs use
    bool connectTabs = false; // new tabs connect to their database, as the window's do
};

// A tree view with its commands over the sample tree, shown offscreen.
struct TreeViewEnv {
    // The default connections define two SQLite entries, Demo and Other.
    explicit TreeViewEnv(const QByteArray& connections = "[Demo]\nDriverID=SQLite\nDatabase=demo.db\n"
                                                         "[Other]\nDriverID=SQLite\nDatabase=other.db\n")
        : m(connections)
    {
        // The sample rows are filled and host.dm is set before the view exists. The first
        // ReInitTree therefore already sees the rows, and tabs opened later get the module.
        FillSampleTree(*m.dm);
        host.dm = m.dm.get();
        view = std::make_unique<TTreeView>(*m.dm, host);
        commands = std::make_unique<TTreeCommands>(*m.dm, *view, host);
        view->resize(400, 700);
        view->show();
        view->ReInitTree(TreeViewSql::VisibleRows());
        view->LoadActualDBList();
        // GetDefaultDB runs last, after the view has loaded the database list.
        host.GetDefaultDB();
    }
    ~TreeViewEnv()
    {
        // The commands are released before the view they were built over, and both before the host
        // and module they reference.
        commands.reset();
        view.reset();
    }
    QStringList visible() const
    {
        QStringList out;
        // Reads each shown row's full path in display order.
        for (int r = 0; r < view->RowCount(); ++r)
            out << view->Line(r).FullName;
        return out;
    }
    // Returns -1 when the path is not shown.
    int rowOf(const QString& path) const { return static_cast<int>(visible().indexOf(path)); }

    TreeModule m;
    FakeTreeHost host;
    std::unique_ptr<TTreeView> view;
    std::unique_ptr<TTreeCommands> commands;
};
