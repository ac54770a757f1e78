#pragma once

#include <QComboBox>

#include <memory>

#include "TestEnv.h"
#include "connections/TConnectionEditorHost.h"
#include "connections/TfrmConnection.h"
#include "controls/TfMessageDlg.h"
#include "datamodule/TDM.h"
#include "datamodule/TreeRecord.h"

// The tree and tabs as the connection editor sees them.
struct FakeEditorHost : TConnectionEditorHost {
    TTreeItem CurrentTreeItem() const override { return item; }
    QList<DriverReloadGuard::Tab> Tabs() const override { return tabs; }
    bool IsTreeBusy() const override { return busy; }
    void ReInitTree(const QString& locateId) override { located << locateId; }

    TTreeItem item;
    QList<DriverReloadGuard::Tab> tabs;
    bool busy = false;
    QStringList located;
};

// A data module over the given definition files and a connection editor on it.
struct EditorEnv {
    explicit EditorEnv(const QByteArray& connections)
    {
        writeFile(iso.settingsDir() + "Drivers.ini", "[SQLite_Demo]\nBaseDriverID=SQLite\n");
        writeFile(iso.settingsDir() + "Connections.ini", connections);
        dm = std::make_unique<TDM>(TDM::Environment{binDir(), [](const QString&) {}});
        dm->DataModuleCreate();
        editor = std::make_unique<TfrmConnection>(*dm, host);
    }
    ~EditorEnv()
    {
        editor.reset();
        dm.reset();
    }
    // Shows the editor (not modally) for `action`, as the tree's commands do.
    void show(TActType action)
    {
        editor->FAction = action;
        editor->show();
    }
    void choose(const QString& driverChoice)
    {
        editor->cbDriver->setCurrentIndex(editor->cbDriver->findText(driverChoice));
    }
    QString connectionsFile() { return QString::fromUtf8(readFile(iso.settingsDir() + "Connections.ini")); }

    IsolatedSettings iso;
    std::unique_ptr<TDM> dm;
    FakeEditorHost host;
    std::unique_ptr<TfrmConnection> editor;
};

// Answers every message with `answer` and keeps them.
struct Answers {
    explicit Answers(int answer)
        : r([this, answer](const TMessageDlgRequest& q) {
              asked << q.Message;
              kinds << q.Kind;
              return TMessageDlgReply{answer};
          })
    {
    }
    QStringList asked;
    QList<int> kinds;
    TfMessageDlg::ScopedResponder r;
};
