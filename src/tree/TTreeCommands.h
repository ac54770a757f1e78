#pragma once

#include <QObject>

#include <functional>
#include <memory>

#include "connections/TConnectionEditorHost.h"
#include "db/Result.h"

class QAction;
class QMenu;
class TDM;
class TTreeHost;
class TTreeView;
class TfrmConnection;

// The tree's popup menu pmTree and its commands. Every command acts on the tree view's current
// item: it edits the connections and databases listed in the tree, opens SQL tabs on an item's
// database, sets the default database, copies a path for cross-DBMS references or reloads the
// item from its server. Enable rules are evaluated by UpdateActions() (the popup runs it before
// it opens; the window may run it when idle). UI thread only.
class TTreeCommands : public QObject, public TConnectionEditorHost {
    Q_OBJECT
public:
    TTreeCommands(TDM& dm, TTreeView& view, TTreeHost& host, QObject* parent = nullptr);
    ~TTreeCommands() override;

    void UpdateActions();

    void acNewConnectionExecute();
    void acEditConnectionExecute();
    void acDeleteConnectionExecute();
    void acAddDBToTreeExecute();
    void acDeleteDBFromTreeExecute();
    void acNewQueryByTreeExecute();
    void acEditTableExecute();
    void acSetDefaultDBExecute();
    void acCopyTreeItemPathExecute();
    void acRefreshTreeItemExecute();
    // The "Script" submenu: the item's DDL as its server reports it, a SELECT of its columns.
    void acScriptCreateExecute();
    void acScriptSelectExecute();

    // The connection editor (created on first use, kept afterwards).
    TfrmConnection* ConnectionEditor();

    // ---- TConnectionEditorHost
    TTreeItem CurrentTreeItem() const override;
    QList<DriverReloadGuard::Tab> Tabs() const override;
    bool IsTreeBusy() const override;
    void ReInitTree(const QString& locateId) override;

    QMenu* pmTree;
    QMenu* miConnection;
    QAction* acNewConnection;
    QAction* acEditConnection;
    QAction* acDeleteConnection;
    QAction* acAddDBToTree;
    QAction* acDeleteDBFromTree;
    QAction* acNewQueryByTree;
    QAction* acEditTable;
    QAction* acSetDefaultDB;
    QAction* acCopyTreeItemPath;
    QAction* acRefreshTreeItem;
    QMenu* miScript;
    QAction* acScriptCreate;
    QAction* acScriptSelect;

private:
    void ShowConnectionEditor(int action);
    // After a connection or a database was removed from the store: the tree shown again, the
    // database list reloaded, the first row selected, and a default database that lay in the
    // removed branch replaced.
    void AfterBranchDeleted(const QString& removedPath);
    // Reloads the definitions and deletes the connection's rows (and its DBMS kind's row when
    // it was the kind's last connection).
    db::Result<> DeleteConnectionRows(const TTreeItem& item);

    TDM& m_dm;
    TTreeView& m_view;
    TTreeHost& m_host;
    TfrmConnection* m_editor = nullptr;
};
