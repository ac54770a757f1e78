/*
 * Owns the database tree's actions and popup menu and carries them out against the tree view, the
 * data module's tree store and the host window. UpdateActions enables each action from the current
 * item's level and type and the tree's busy state. It runs when the popup opens, when the current
 * item changes and when a refresh ends. Connection and database commands edit the store and then
 * rebuild the visible tree. Tab and script commands fill a QueryTabRequest for the host. The class
 * also answers the connection editor's host calls, and that editor is created once on first use
 * and then reused.
 */
#include "TTreeCommands.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include "TTreeHost.h"
#include "TTreeView.h"
#include "connections/TfrmConnection.h"
#include "controls/ModalResult.h"
#include "controls/TQoGrid.h"
#include "controls/TfMessageDlg.h"
#include "controls/TfrmQoInputQuery.h"
#include "datamodule/DdlScript.h"
#include "datamodule/DriverCatalog.h"
#include "datamodule/ErrorText.h"
#include "datamodule/TDM.h"
#include "datamodule/TreePath.h"
#include "datamodule/SelectScript.h"
#include "datamodule/TreeViewSql.h"
#include "db/SshTunnelConfig.h"
#include "db/SystemKeyring.h"

namespace {

QAction* makeAction(QObject* parent, const char* name, const QString& text, const QString& hint)
{
    auto* a = new QAction(text, parent);
    a->setObjectName(QLatin1String(name));
    if (!hint.isEmpty()) {
        a->setToolTip(hint);
        a->setStatusTip(hint);
    }
    return a;
}

// `path` is `branch` or lies below it (ignoring case).
bool inBranch(const QString& path, const QString& branch)
{
    // Adding the separator before the prefix test keeps a sibling such as "Srv2" from counting as
    // inside "Srv". An empty branch never matches.
    return !branch.isEmpty() && (path.compare(branch, Qt::CaseInsensitive) == 0 ||
                                 path.startsWith(branch + TreeSep(), Qt::CaseInsensitive));
}

} // namespace

TTreeCommands::TTreeCommands(TDM& dm, TTreeView& view, TTreeHost& host, QObject* parent)
    : QObject(parent), m_dm(dm), m_view(view), m_host(host)
{
    acNewConnection = makeAction(this, "acNewConnection", QStringLiteral("New Connection..."), {});
    acEditConnection = makeAction(this, "acEditConnection", QStringLiteral("Edit Connection..."), {});
    acDeleteConnection = makeAction(this, "acDeleteConnection", QStringLiteral("Delete Connection"), {});
    acAddDBToTree = makeAction(this, "acAddDBToTree", QStringLiteral("Add Database..."),
                               QStringLiteral("Add new database item to the tree"));
    acDeleteDBFromTree = makeAction(this, "acDeleteDBFromTree", QStringLiteral("Delete Database"),
                                    QStringLiteral("Delete database from the tree"));
    acNewQueryByTree = makeAction(this, "acNewQueryByTree", QStringLiteral("New Query..."),
                                  QStringLiteral("Create new SQL tab for selected database"));
    acEditTable = makeAction(this, "acEditTable", QStringLiteral("Open Table..."),
                             QStringLiteral("Open table for edit, import, or export data"));
    acSetDefaultDB = makeAction(this, "acSetDefaultDB", QStringLiteral("Set Database as Default"), {});
    acCopyTreeItemPath = makeAction(this, "acCopyTreeItemPath", QStringLiteral("Copy Full Path"),
                                    QStringLiteral("Copy the DB tree item path to use it in cross-DBMS queries"));
    acRefreshTreeItem = makeAction(this, "acRefreshTreeItem", QStringLiteral("Refresh"),
                                   QStringLiteral("Reload meta data from selected database"));

    acScriptCreate = makeAction(this, "acScriptCreate", QStringLiteral("CREATE"), QStringLiteral("Show DDL script"));
    acScriptSelect = makeAction(this, "acScriptSelect", QStringLiteral("SELECT"),
                                QStringLiteral("Show DQL script (tables and views only)"));

    connect(acNewConnection, &QAction::triggered, this, &TTreeCommands::acNewConnectionExecute);
    connect(acEditConnection, &QAction::triggered, this, &TTreeCommands::acEditConnectionExecute);
    connect(acDeleteConnection, &QAction::triggered, this, &TTreeCommands::acDeleteConnectionExecute);
    connect(acAddDBToTree, &QAction::triggered, this, &TTreeCommands::acAddDBToTreeExecute);
    connect(acDeleteDBFromTree, &QAction::triggered, this, &TTreeCommands::acDeleteDBFromTreeExecute);
    connect(acNewQueryByTree, &QAction::triggered, this, &TTreeCommands::acNewQueryByTreeExecute);
    connect(acEditTable, &QAction::triggered, this, &TTreeCommands::acEditTableExecute);
    connect(acSetDefaultDB, &QAction::triggered, this, &TTreeCommands::acSetDefaultDBExecute);
    connect(acCopyTreeItemPath, &QAction::triggered, this, &TTreeCommands::acCopyTreeItemPathExecute);
    connect(acRefreshTreeItem, &QAction::triggered, this, &TTreeCommands::acRefreshTreeItemExecute);
    connect(acScriptCreate, &QAction::triggered, this, &TTreeCommands::acScriptCreateExecute);
    connect(acScriptSelect, &QAction::triggered, this, &TTreeCommands::acScriptSelectExecute);

    // The menu is parented to the view, which owns it and deletes it.
    pmTree = new QMenu(&m_view);
    pmTree->setObjectName(QStringLiteral("pmTree"));
    miConnection = pmTree->addMenu(QStringLiteral("Connection"));
    miConnection->setObjectName(QStringLiteral("miConnection"));
    miConnection->addAction(acNewConnection);
    miConnection->addAction(acEditConnection);
    miConnection->addAction(acDeleteConnection);
    miConnection->addSeparator();
    miConnection->addAction(acAddDBToTree);
    miConnection->addAction(acDeleteDBFromTree);
    pmTree->addAction(acNewQueryByTree);
    pmTree->addAction(acEditTable);
    pmTree->addSeparator();
    miScript = pmTree->addMenu(QStringLiteral("Script"));
    miScript->setObjectName(QStringLiteral("miScript"));
    miScript->addAction(acScriptCreate);
    miScript->addAction(acScriptSelect);
    miScript->setToolTipsVisible(true);
    pmTree->addSeparator();
    pmTree->addAction(acSetDefaultDB);
    pmTree->addAction(acCopyTreeItemPath);
    pmTree->addSeparator();
    pmTree->addAction(acRefreshTreeItem);
    pmTree->setToolTipsVisible(true);

    // The view gets the menu through pmTree. The three signals keep the enabled states current
    // whenever the menu can be seen or used.
    m_view.pmTree = pmTree;
    connect(&m_view, &TTreeView::PopupAboutToOpen, this, &TTreeCommands::UpdateActions);
    connect(&m_view, &TTreeView::CurrentItemChanged, this, &TTreeCommands::UpdateActions);
    connect(&m_view, &TTreeView::RefreshFinished, this, &TTreeCommands::UpdateActions);
    // Sets the initial states before any signal arrives.
    UpdateActions();
}

TTreeCommands::~TTreeCommands() = default;

void TTreeCommands::UpdateActions()
{
    const TTreeItem& item = m_view.CurrTreeId();
    // An item counts as selected only when a row is selected and the item has a full name. Every
    // command below except New Connection needs that.
    const bool selected = m_view.RowSelected() && !item.FullName.isEmpty();
    const bool busy = m_view.IsTreeBusy();
    const int t = item.ItemType;
    acNewConnection->setEnabled(true);
    // Connection commands need a level above 0. Delete Database needs exactly level 2, the level
    // acAddDBToTreeExecute gives new database rows.
    acEditConnection->setEnabled(selected && item.Level > 0);
    // Commands that write the store wait while a refresh's loader writes it on its task.
    acDeleteConnection->setEnabled(selected && item.Level > 0 && !busy);
    acAddDBToTree->setEnabled(selected && item.Level > 0 && !busy);
    acDeleteDBFromTree->setEnabled(selected && item.Level == 2 && !busy);
    // A query tab, and with it the default database, needs an item that belongs to a database.
    acNewQueryByTree->setEnabled(selected && !item.Database.isEmpty());
    acEditTable->setEnabled(selected && (t == TreeType::Table || t == TreeType::View ||
                                         t == TreeType::LocalTempTable || t == 8 ||
                                         t == TreeType::ExternalTable));
    acSetDefaultDB->setEnabled(acNewQueryByTree->isEnabled());
    acCopyTreeItemPath->setEnabled(selected && !busy);
    acRefreshTreeItem->setEnabled(selected && !busy);
    // Script commands need an item type above 1, matching the check at the start of both script
    // handlers. The Script submenu follows their state.
    acScriptCreate->setEnabled(selected && t > 1);
    acScriptSelect->setEnabled(acScriptCreate->isEnabled());
    miScript->setEnabled(acScriptCreate->isEnabled());
}

// ---------------------------------------------------------------------------------------------
// connections

TfrmConnection* TTreeCommands::ConnectionEditor()
{
    // Created on first use, kept, and parented to the host window. This object is passed as the
    // editor's host, so the editor reaches the current item, the tabs and the tree through the
    // methods at the end of this file.
    if (!m_editor)
        m_editor = new TfrmConnection(m_dm, *this, m_host.HostWindow());
    return m_editor;
}

void TTreeCommands::ShowConnectionEditor(int action)
{
    TfrmConnection* editor = ConnectionEditor();
    // The reused editor gets its mode on every call, so an edit never inherits an earlier add.
    editor->FAction = static_cast<TActType>(action);
    // A cancelled dialog changes nothing. While the tree is busy, no refresh is offered.
    if (editor->exec() != QDialog::Accepted || m_view.IsTreeBusy())
        return;
    const QString connPath = m_view.CurrTreeId().ConnectionPath();
    // Yes is the default button, so confirming refreshes the current tree item at once.
    if (ShowMessageDlg(QStringLiteral("Would you like to update database tree items for \"%1\" connection now?")
                           .arg(connPath),
                       mtConfirmation, mbYesNo, QString(), QString(), mrYes) == mrYes)
        m_view.DoRefreshCurrTreeItem();
}

void TTreeCommands::acNewConnectionExecute()
{
    ShowConnectionEditor(atAdd);
}

void TTreeCommands::acEditConnectionExecute()
{
    // The handler checks the level itself rather than relying on the action's enabled state.
    if (m_view.CurrTreeId().Level <= 0)
        return;
    ShowConnectionEditor(atEdit);
}

void TTreeCommands::acDeleteConnectionExecute()
{
    // Checked again on execution, because the store must not be written while a refresh's loader
    // writes it.
    if (m_view.IsTreeBusy())
        return;
    // The item is copied because the tree is rebuilt before this handler ends.
    const TTreeItem item = m_view.CurrTreeId();
    if (item.Level <= 0)
        return;
    const QString connPath = item.ConnectionPath();
    if (ShowMessageDlg(QStringLiteral("Are you sure you want to delete connection \"%1\"?").arg(connPath),
                       mtConfirmation, mbOKCancel, QString(), QString(), mrOk) != mrOk)
        return;
    IniFile& defs = m_dm.FConnDefsINI();
    QStringList secrets;
    // Keyring names are gathered before the section is erased, because afterwards the settings
    // that say where the secrets are stored are gone. The connection's own secret uses the
    // connection name; the SSH tunnel's secret uses the name that keyringName builds.
    if (db::SystemKeyring::isKeyringStore(defs.readString(item.Connection, db::SystemKeyring::storeKey())))
        secrets << item.Connection;
    if (db::SystemKeyring::isKeyringStore(defs.readString(item.Connection, db::SshTunnelConfig::secretStoreKey())))
        secrets << db::SshTunnelConfig::keyringName(item.Connection);
    defs.eraseSection(item.Connection);
    // Keyring entries are removed only when the settings file was written. If writing fails, the
    // secrets stay in the keyring.
    if (const db::Result<> written = defs.updateFile(); !written.ok())
        ShowMessageDlg(NormalizeErrorText(written.message()), mtError, mbOK);
    else
        for (const QString& secret : secrets)
            if (const db::Result<> removed = db::SystemKeyring::remove(secret); !removed.ok())
                ShowMessageDlg(NormalizeErrorText(removed.message()), mtWarning, mbOK);
    // Tree rows are deleted whatever happened to the settings file, and the tree is rebuilt in
    // every case.
    if (auto e = DeleteConnectionRows(item); !e.ok())
        ShowMessageDlg(NormalizeErrorText(e.message()), mtError, mbOK);
    AfterBranchDeleted(connPath);
}

db::Result<> TTreeCommands::DeleteConnectionRows(const TTreeItem& item)
{
    // The driver manager is loaded first, and a failure there returns before any row is deleted.
    if (auto e = m_dm.FDManager().load(); !e.ok())
        return e;
    if (auto e = m_dm.DeleteFromTreeById(item.ConnectionPath()); !e.ok())
        return e;
    // The DBMS row goes too when this was its last connection.
    const QString dbms = DriverIDToRDBMSName(item.BaseDriverID).isEmpty()
                             ? PathSegment(0, item.FullName)
                             : DriverIDToRDBMSName(item.BaseDriverID);
    db::Query& q = m_dm.fdqInt();
    const db::Result<> e = q.exec(TreeViewSql::DbmsBranchRows(dbms));
    // left is -1 after a failed query. The query is closed before either return, so fdqInt is free
    // for its next user.
    const int left = e.ok() ? q.table()->recordCount() : -1;
    q.close();
    if (!e.ok())
        return e;
    // Example: with the connection's rows already deleted, a count of 1 leaves only the DBMS row,
    // which is then deleted. A count of 2 or more keeps it.
    if (left == 1)
        return m_dm.DeleteFromTreeById(dbms);
    return {};
}

void TTreeCommands::AfterBranchDeleted(const QString& removedPath)
{
    // The tree is rebuilt from the store's visible rows, so the deleted branch disappears, and the
    // first row, if there is one, becomes current.
    m_view.ReInitTree(TreeViewSql::VisibleRows());
    m_view.LoadActualDBList();
    if (m_view.RowCount() > 0)
        m_view.SelectRow(0);
    // A default database inside the removed branch is cleared and GetDefaultDB is called. The
    // viewport is then repainted, as acSetDefaultDBExecute also does after changing the default.
    if (inBranch(m_host.DefaultDB(), removedPath)) {
        m_host.SetDefaultDB(QString());
        m_host.GetDefaultDB();
        m_view.grTree->viewport()->update();
    }
}

void TTreeCommands::acAddDBToTreeExecute()
{
    if (m_view.IsTreeBusy())
        return;
    const TTreeItem item = m_view.CurrTreeId();
    if (item.Level <= 0)
        return;
    QString name;
    if (!ShowInputQuery(QStringLiteral("Add Database"), QStringLiteral("Database Name:"), name, QLatin1Char('>')))
        return;
    // Surrounding blanks are dropped. A name made only of blanks, like a cancelled query, adds
    // nothing.
    name = name.trimmed();
    if (name.isEmpty())
        return;
    const QString connPath = item.ConnectionPath();
    // Example: connection path P and name N give P, the tree separator, then N as the new row's
    // path.
    const QString path = connPath + TreeSep() + name;
    // LocateTreeId sees only the rows the view holds. The FindTreeId check below also catches
    // hidden rows, and a failed store lookup there counts as not found.
    if (m_view.LocateTreeId(path)) {
        ShowMessageDlg(QStringLiteral("Database \"%1\" already exists for \"%2\" connection").arg(name, connPath),
                       mtInformation, mbOK);
        return;
    }
    if (m_dm.FindTreeId(path).valueOr(false)) { // hidden rows count too
        ShowMessageDlg(QStringLiteral("Database \"%1\" already exists for \"%2\" connection").arg(name, connPath),
                       mtInformation, mbOK);
        return;
    }
    // Level 2 makes the new row one that Delete Database accepts.
    m_dm.AppendRecordToTree({name, path, true, TreeType::Database, 2, true, QString()});
    // Passing the new path as the locate id makes the new row current after the rebuild.
    m_view.ReInitTree(TreeViewSql::VisibleRows(), path);
    m_view.LoadActualDBList();
}

void TTreeCommands::acDeleteDBFromTreeExecute()
{
    if (m_view.IsTreeBusy())
        return;
    const TTreeItem item = m_view.CurrTreeId();
    // Only level 2 rows are databases that can be removed from the tree.
    if (item.Level != 2)
        return;
    const QString dbPath = item.DatabasePath();
    // OK is the default button. Only tree rows under dbPath are deleted.
    if (ShowMessageDlg(QStringLiteral("Are you sure you want to delete database \"%1\" from the tree?\r\n"
                                      "Please note: this will not drop your physical database.")
                           .arg(dbPath),
                       mtConfirmation, mbOKCancel, QString(), QString(), mrOk) != mrOk)
        return;
    // The tree is rebuilt even after a failed delete, so it shows what the store holds.
    if (auto e = m_dm.DeleteFromTreeById(dbPath); !e.ok())
        ShowMessageDlg(NormalizeErrorText(e.message()), mtError, mbOK);
    AfterBranchDeleted(dbPath);
}

// ---------------------------------------------------------------------------------------------
// tabs

void TTreeCommands::acNewQueryByTreeExecute()
{
    const TTreeItem item = m_view.CurrTreeId();
    if (item.Database.isEmpty())
        return;
    QueryTabRequest r;
    r.dbPath = item.DatabasePath();
    // The new tab starts with a CONNECT command naming the database path, followed by a blank
    // line.
    r.text = QStringLiteral("{$CMD CONNECT \"%1\"}\n\n").arg(r.dbPath);
    r.unchanged = true;
    m_host.OpenQueryTab(r);
}

void TTreeCommands::acEditTableExecute()
{
    const TTreeItem item = m_view.CurrTreeId();
    if (item.Name.isEmpty() || item.Database.isEmpty())
        return;
    QueryTabRequest r;
    r.dbPath = item.DatabasePath();
    r.tableName = item.Name;
    // Without a schema the tab opens with no text. With one, it gets a comment and a SELECT built
    // for the item's driver with 1000 as the limit argument.
    if (!item.Schema.isEmpty())
        r.text = QStringLiteral("-- Change or remove the limitation clause according to your preference:\n") +
                 LimitedSelectText(item.BaseDriverID, item.Schema, item.Name, 1000);
    // The host is asked to execute the tab's text once the tab is open.
    r.then = QueryTabRequest::Then::Execute;
    m_host.OpenQueryTab(r);
}

// ---------------------------------------------------------------------------------------------
// scripts

void TTreeCommands::acScriptCreateExecute()
{
    const TTreeItem item = m_view.CurrTreeId();
    if (item.ItemType <= 1 || item.Database.isEmpty())
        return;
    DdlTableKeys keys;
    // Only MSSQL items read table keys from the store first; other drivers pass empty keys. A
    // failed read shows the error and opens no tab.
    if (item.BaseDriverID.compare(QLatin1String("MSSQL"), Qt::CaseInsensitive) == 0) {
        const db::Result<DdlTableKeys> stored = DdlTableKeysFromStore(m_dm.fdqInt(), item.FullName);
        if (!stored.ok()) {
            ShowMessageDlg(NormalizeErrorText(stored.message()), mtError, mbOK);
            return;
        }
        keys = stored.value();
    }
    const db::Result<DdlRequest> request = DdlScriptRequest(item, keys);
    QueryTabRequest r;
    r.dbPath = item.DatabasePath();
    // A failed request still opens a tab, with the error text as its content.
    if (!request.ok()) {
        r.text = NormalizeErrorText(request.message());
    } else if (!request.value().sql.isEmpty()) {
        // The catalogue queries run on the tab's own connection once it is connected.
        r.then = QueryTabRequest::Then::ReturnData;
        // The request's SQL, field index and row delimiter go to the tab unchanged.
        r.returnSql = request.value().sql;
        r.returnField = request.value().fieldIndex;
        r.returnRowDelim = request.value().rowDelim;
    }
    // When the request succeeded with no SQL, the tab opens empty.
    m_host.OpenQueryTab(r);
}

void TTreeCommands::acScriptSelectExecute()
{
    const TTreeItem item = m_view.CurrTreeId();
    if (item.ItemType <= 1 || item.Database.isEmpty())
        return;
    // Columns are read before the tab opens. A failed read still opens a tab, only without text.
    const db::Result<QStringList> columns = SelectScriptColumns(m_dm.fdqInt(), item.FullName);
    QueryTabRequest r;
    r.dbPath = item.DatabasePath();
    if (columns.ok() && SelectScriptApplies(item.ItemType))
        r.text = SelectScriptText(item, columns.value());
    // The error is shown only when the host actually opened a tab. A refused tab ends quietly.
    if (!m_host.OpenQueryTab(r))
        return;
    if (!columns.ok())
        ShowMessageDlg(NormalizeErrorText(columns.message()), mtError, mbOK);
}

// ---------------------------------------------------------------------------------------------
// default database, path, refresh

void TTreeCommands::acSetDefaultDBExecute()
{
    const TTreeItem item = m_view.CurrTreeId();
    if (item.Database.isEmpty())
        return;
    // The default becomes the item's database path, and the viewport is repainted afterwards.
    m_host.SetDefaultDB(item.DatabasePath());
    m_view.grTree->viewport()->update();
}

void TTreeCommands::acCopyTreeItemPathExecute()
{
    const TTreeItem item = m_view.CurrTreeId();
    if (item.FullName.isEmpty())
        return;
    // The full name goes through TreeFullNameToPath before it is copied.
    QGuiApplication::clipboard()->setText(TreeFullNameToPath(item.FullName));
}

void TTreeCommands::acRefreshTreeItemExecute()
{
    if (m_view.CurrTreeId().FullName.isEmpty() || m_view.IsTreeBusy())
        return;
    m_view.DoRefreshCurrTreeItem();
    // Re-evaluates the action states right after starting the refresh, which may have made the
    // tree busy. RefreshFinished evaluates them again when the refresh ends.
    UpdateActions();
}

// ---------------------------------------------------------------------------------------------
// TConnectionEditorHost

TTreeItem TTreeCommands::CurrentTreeItem() const
{
    // The editor's host calls delegate to the tree view and to the host window.
    return m_view.CurrTreeId();
}

QList<DriverReloadGuard::Tab> TTreeCommands::Tabs() const
{
    return m_host.QueryTabs();
}

bool TTreeCommands::IsTreeBusy() const
{
    return m_view.IsTreeBusy();
}

void TTreeCommands::ReInitTree(const QString& locateId)
{
    // After the editor changes the store, the tree is rebuilt with locateId passed as the row to
    // find, and the database list is reloaded.
    m_view.ReInitTree(TreeViewSql::VisibleRows(), locateId);
    m_view.LoadActualDBList();
}
