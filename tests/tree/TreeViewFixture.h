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
    void GetDefaultDB() override { defaultDB = dbList.section(',', 0, 0); }
    void ActualDBListChanged(const QString& list) override { dbList = list; }
    QList<TfraSQLFrame*> SQLFrames() const override
    {
        QList<TfraSQLFrame*> out;
        for (const auto& f : frames)
            out << f.get();
        return out;
    }
    QString SQLFrameCaption(TfraSQLFrame* f) const override
    {
        for (int i = 0; i < frames.size(); ++i)
            if (frames[i].get() == f)
                return captions[i];
        return {};
    }
    TfraSQLFrame* CurrentSQLFrame() const override { return frames.empty() ? nullptr : frames.back().get(); }
    TfraSQLFrame* NewQueryTab(const QString& dbPath, const QString& fileName) override
    {
        opened << dbPath + "|" + fileName;
        frames.push_back(std::make_unique<TfraSQLFrame>());
        if (connectTabs)
            (void)frames.back()->SetDatabase(dbPath, true, true);
        captions << (fileName.isEmpty() ? QString("Query%1").arg(frames.size()) : fileName);
        return frames.back().get();
    }
    void MarkCurrentTabUnchanged() override { ++unchangedMarks; }
    QString SettingsDir() const override { return {}; }

    QString status, defaultDB, dbList;
    QStringList opened, captions;
    std::vector<std::unique_ptr<TfraSQLFrame>> frames;
    int unchangedMarks = 0;
    bool connectTabs = false; // new tabs connect to their database, as the window's do
};

// A tree view with its commands over the sample tree, shown offscreen.
struct TreeViewEnv {
    explicit TreeViewEnv(const QByteArray& connections = "[Demo]\nDriverID=SQLite\nDatabase=demo.db\n"
                                                         "[Other]\nDriverID=SQLite\nDatabase=other.db\n")
        : m(connections)
    {
        FillSampleTree(*m.dm);
        view = std::make_unique<TTreeView>(*m.dm, host);
        commands = std::make_unique<TTreeCommands>(*m.dm, *view, host);
        view->resize(400, 700);
        view->show();
        view->ReInitTree(TreeViewSql::VisibleRows());
        view->LoadActualDBList();
        host.GetDefaultDB();
    }
    ~TreeViewEnv()
    {
        commands.reset();
        view.reset();
    }
    QStringList visible() const
    {
        QStringList out;
        for (int r = 0; r < view->RowCount(); ++r)
            out << view->Line(r).FullName;
        return out;
    }
    int rowOf(const QString& path) const { return static_cast<int>(visible().indexOf(path)); }

    TreeModule m;
    FakeTreeHost host;
    std::unique_ptr<TTreeView> view;
    std::unique_ptr<TTreeCommands> commands;
};
