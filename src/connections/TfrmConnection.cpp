/*
 * Runs the modal dialog that creates or edits one named connection definition in the
 * connection-definitions INI file kept by TDM. On each shown event not raised by the window
 * system, FormShow rebuilds the driver list and fills the form from the current tree item's
 * section (when FAction is atEdit) or from defaults, reading any keyring secrets. Fields and
 * SetFields convert between the widgets and ConnectionFormData. Test Connection opens a throwaway
 * connection on a worker thread and reports back on the GUI thread through TestEnded; while a test
 * runs, done refuses to close. Accepting runs SaveDefinition, which validates the input, stores
 * the keyring secrets, rewrites the section, drops stale keyring entries, reloads the driver
 * manager and updates the tree rows.
 */
#include "TfrmConnection.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "TConnectionEditorHost.h"
#include "TSshTunnelGroup.h"
#include "configviewer/TfrmTextFile.h"
#include "controls/ModalResult.h"
#include "controls/TQoMemo.h"
#include "controls/TfMessageDlg.h"
#include "datamodule/DriverCatalog.h"
#include "datamodule/ErrorText.h"
#include "datamodule/TDM.h"
#include "datamodule/TreePath.h"
#include "datamodule/TreeViewSql.h"
#include "db/SystemKeyring.h"
#include "controls/TRunningBar.h"

namespace {
const char* kHelpUrl = "https://skarvo.app/help/connections";
const QString kLoopbackHost = QStringLiteral("localhost");
} // namespace

// Holds references to dm and host for the dialog's whole life; both must outlive it.
TfrmConnection::TfrmConnection(TDM& dm, TConnectionEditorHost& host, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_host(host)
{
    setObjectName(QStringLiteral("frmConnection"));
    resize(450, 480);
    setModal(true);

    auto* form = new QFormLayout;
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setToolTip(QStringLiteral("Connection name (any characters other than '>')"));
    // Strips '>' as it is typed or pasted, because the name also ends up in tree paths.
    connect(edName, &QLineEdit::textChanged, this, &TfrmConnection::edNameChangeTracking);
    form->addRow(QStringLiteral("Name:"), edName);

    cbDriver = new QComboBox(this);
    cbDriver->setObjectName(QStringLiteral("cbDriver"));
    cbDriver->setMaxVisibleItems(30);
    btConfigDrivers = new QPushButton(QStringLiteral("Configure..."), this);
    btConfigDrivers->setObjectName(QStringLiteral("btConfigDrivers"));
    connect(btConfigDrivers, &QPushButton::clicked, this, &TfrmConnection::btConfigDriversClick);
    auto* driverRow = new QHBoxLayout;
    driverRow->addWidget(cbDriver, 1);
    driverRow->addWidget(btConfigDrivers);
    form->addRow(QStringLiteral("Driver (RDBMS):"), driverRow);

    edServer = new QLineEdit(this);
    edServer->setObjectName(QStringLiteral("edServer"));
    form->addRow(QStringLiteral("Server:"), edServer);
    edUser = new QLineEdit(this);
    edUser->setObjectName(QStringLiteral("edUser"));
    form->addRow(QStringLiteral("User:"), edUser);

    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    acShowPassword = new QAction(QStringLiteral("Show"), this);
    acShowPassword->setObjectName(QStringLiteral("acShowPassword"));
    acShowPassword->setCheckable(true);
    connect(acShowPassword, &QAction::toggled, this, [this](bool on) {
        edPassword->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    });
    sbShowPassword = new QToolButton(this);
    sbShowPassword->setObjectName(QStringLiteral("sbShowPassword"));
    sbShowPassword->setDefaultAction(acShowPassword);
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(edPassword, 1);
    passwordRow->addWidget(sbShowPassword);
    form->addRow(QStringLiteral("Password:"), passwordRow);
    cbSavePasswordInKeyring = new QCheckBox(QStringLiteral("Save password in the system keyring"), this);
    cbSavePasswordInKeyring->setObjectName(QStringLiteral("cbSavePasswordInKeyring"));
    form->addRow(QString(), cbSavePasswordInKeyring);

    memParams = new TQoMemo(this);
    memParams->setObjectName(QStringLiteral("memParams"));
    memParams->SetAllowBlockSelection(false);
    memParams->setTabChangesFocus(true);
    memParams->setLineWrapMode(QPlainTextEdit::NoWrap);
    form->addRow(QStringLiteral("Parameters:"), memParams);

    gbSshTunnel = new TSshTunnelGroup(this);
    form->addRow(gbSshTunnel);
    // The dialog grows by the group's fields while the tunnel is on, and shrinks back.
    connect(gbSshTunnel, &TSshTunnelGroup::Toggled, this, [this] {
        // The dialog never shrinks below the initial 480 height, but grows to the size hint when
        // the tunnel fields need more room.
        resize(width(), std::max(480, sizeHint().height()));
    });

    acTestConn = new QAction(QStringLiteral("Test Connection"), this);
    acTestConn->setObjectName(QStringLiteral("acTestConn"));
    connect(acTestConn, &QAction::triggered, this, &TfrmConnection::acTestConnExecute);
    btTestConn = new QPushButton(QStringLiteral("Test Connection"), this);
    btTestConn->setObjectName(QStringLiteral("btTestConn"));
    // The button forwards to the action, and the next line keeps the button's enabled state in
    // step with the action's.
    connect(btTestConn, &QPushButton::clicked, acTestConn, &QAction::trigger);
    connect(acTestConn, &QAction::changed, this, [this] { btTestConn->setEnabled(acTestConn->isEnabled()); });

    lbHelp = new QLabel(QStringLiteral("<a href=\"%1\">Help</a>").arg(QLatin1String(kHelpUrl)), this);
    lbHelp->setObjectName(QStringLiteral("lbHelp"));
    lbHelp->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The link opens in the desktop's default handler, not in the dialog.
    connect(lbHelp, &QLabel::linkActivated, this, [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });

    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    // OK goes through accept and then done, which saves the definition first and keeps the dialog
    // open if saving fails.
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btTestConn);
    buttons->addWidget(lbHelp);
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);

    loTreePB = new TRunningBar(this, 160, 10000);
    loTreePB->setObjectName(QStringLiteral("loTreePB"));

    auto* v = new QVBoxLayout(this);
    v->addLayout(form, 1);
    v->addLayout(buttons);
    v->addWidget(loTreePB);

    // Show Password needs a non-empty password, and Test needs a driver, so both signals recompute
    // the actions.
    connect(edPassword, &QLineEdit::textChanged, this, &TfrmConnection::UpdateActions);
    connect(cbDriver, &QComboBox::currentIndexChanged, this, &TfrmConnection::UpdateActions);
    // The keys that matter for the chosen driver, shown while the box is empty.
    connect(cbDriver, &QComboBox::currentIndexChanged, this, [this] {
        // Index -1 means no driver is chosen, which gives an empty choice for the hint and the
        // tunnel check.
        const QString choice = cbDriver->currentIndex() >= 0 ? cbDriver->currentText() : QString();
        memParams->setPlaceholderText(ConnectionFormData::ParameterHint(choice, m_dm.FDriversINI()));
        // Only kinds that reach a server over TCP can go through a tunnel.
        gbSshTunnel->setVisible(ConnectionFormData::SshTunnelApplies(choice, m_dm.FDriversINI()));
    });
}

TfrmConnection::~TfrmConnection()
{
    // Blocks until a running test finishes, so the worker never outlives the dialog's members; its
    // queued reply is also guarded by a QPointer.
    FConnTask.waitForFinished();
}

void TfrmConnection::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shown events raised by the window system, such as restoring a minimized window, skip
    // FormShow so that unsaved edits are not reset.
    if (!event->spontaneous())
        FormShow();
}

void TfrmConnection::FormShow()
{
    // Centres on the parent's top-level window rather than on the parent widget itself.
    if (parentWidget())
        move(parentWidget()->window()->geometry().center() - rect().center());
    FDriversIniWasChanged = false;
    FillDriverChoices();
    ConnectionFormData defaults;
    defaults.server = kLoopbackHost;
    if (FAction == atEdit) {
        const QString name = m_host.CurrentTreeItem().Connection;
        setWindowTitle(QStringLiteral("Edit Connection: ") + name);
        QStringList choices;
        for (int i = 0; i < cbDriver->count(); ++i)
            choices << cbDriver->itemText(i);
        ConnectionFormData fields =
            ConnectionFormData::FromSection(name, m_dm.FConnDefsINI().values(name), choices, defaults);
        if (fields.passwordInKeyring) {
            const db::Result<QString> secret = db::SystemKeyring::lookup(name);
            // A failed lookup shows the error but still opens the form, with whatever password the
            // section itself gave.
            if (secret.ok())
                fields.password = secret.value();
            else
                ShowMessageDlg(NormalizeErrorText(secret.message()), mtError, mbOK);
        }
        if (fields.ssh.secretInKeyring) {
            // The tunnel secret is stored under its own keyring name derived from the connection
            // name, separate from the connection password.
            const db::Result<QString> secret = db::SystemKeyring::lookup(db::SshTunnelConfig::keyringName(name));
            if (secret.ok())
                fields.ssh.secret = secret.value();
            else
                ShowMessageDlg(NormalizeErrorText(secret.message()), mtError, mbOK);
        }
        SetFields(fields);
    } else {
        setWindowTitle(QStringLiteral("New Connection"));
        SetFields(defaults);
    }
    // The password is masked again on every show.
    acShowPassword->setChecked(false);
    UpdateActions();
    edName->setFocus();
}

void TfrmConnection::FillDriverChoices()
{
    cbDriver->clear();
    cbDriver->addItems(ConnectionFormData::DriverChoices(m_dm.FDriversINI().sections()));
    // Starts with no driver selected; SetFields then picks the stored one.
    cbDriver->setCurrentIndex(-1);
}

void TfrmConnection::SetFields(const ConnectionFormData& f)
{
    edName->setText(f.name);
    // findText gives -1 for a stored driver that is no longer in the list, so the form then shows
    // no driver.
    cbDriver->setCurrentIndex(f.driverChoice.isEmpty() ? -1 : cbDriver->findText(f.driverChoice));
    edServer->setText(f.server);
    edUser->setText(f.user);
    edPassword->setText(f.password);
    cbSavePasswordInKeyring->setChecked(f.passwordInKeyring);
    // Lines are joined with '\n' here and split on '\n' again in Fields.
    memParams->setPlainText(f.paramLines.join(QLatin1Char('\n')));
    gbSshTunnel->SetFields(f.ssh);
}

ConnectionFormData TfrmConnection::Fields() const
{
    ConnectionFormData f;
    f.name = edName->text();
    f.driverChoice = cbDriver->currentIndex() >= 0 ? cbDriver->currentText() : QString();
    f.server = edServer->text();
    f.user = edUser->text();
    f.password = edPassword->text();
    f.passwordInKeyring = cbSavePasswordInKeyring->isChecked();
    const QString params = memParams->toPlainText();
    // Splitting an empty string would give one empty line, so an empty box gives an empty list
    // instead.
    if (!params.isEmpty())
        f.paramLines = params.split(QLatin1Char('\n'));
    f.ssh = gbSshTunnel->Fields();
    // The group may still be checked while it is hidden for a driver kind that cannot tunnel, so
    // the tunnel is forced off here.
    if (!ConnectionFormData::SshTunnelApplies(f.driverChoice, m_dm.FDriversINI()))
        f.ssh.enabled = false;
    return f;
}

void TfrmConnection::edNameChangeTracking()
{
    const QString text = edName->text();
    if (!text.contains(QLatin1Char('>')))
        return;
    const int pos = edName->cursorPosition();
    // The cursor moves back by the number of '>' characters left of it: "ab>c" with the cursor at
    // 4 becomes "abc" with the cursor at 3. The setText call fires textChanged again, but that
    // second pass finds no '>' and returns.
    const int removedBefore = static_cast<int>(text.left(pos).count(QLatin1Char('>')));
    edName->setText(ConnectionFormData::WithoutForbiddenChar(text));
    edName->setCursorPosition(pos - removedBefore);
}

void TfrmConnection::UpdateActions()
{
    acShowPassword->setEnabled(!edPassword->text().isEmpty());
    // Testing needs a chosen driver and no test already running.
    acTestConn->setEnabled(cbDriver->currentIndex() >= 0 && !FConnectionInProgress);
    btTestConn->setEnabled(acTestConn->isEnabled());
}

// ---------------------------------------------------------------------------------------------
// driver settings

bool TfrmConnection::CanReloadFDManager()
{
    // Every refusal is shown as a warning; any refusal at all blocks the reload and whatever
    // called for it.
    const QStringList refusals = DriverReloadGuard::Refusals(m_host.Tabs(), m_host.IsTreeBusy());
    for (const QString& message : refusals)
        ShowMessageDlg(message, mtWarning, mbOK);
    return refusals.isEmpty();
}

void TfrmConnection::ReloadFDManager()
{
    // The manager reads the same file below and reports a failure.
    (void)m_dm.FDriversINI().load();
    if (const db::Result<> e = m_dm.FDManager().load(); !e.ok())
        ShowMessageDlg(NormalizeErrorText(e.message()), mtError, mbOK);
    FDriversIniWasChanged = false;
}

void TfrmConnection::btConfigDriversClick()
{
    const QString path = m_dm.FDManager().driverDefFile();
    TfrmTextFile viewer(&m_dm, this);
    viewer.CanSave = [this] { return CanReloadFDManager(); };
    viewer.LoadFile(path);
    // After a save, only the drivers file is re-read and the change is flagged; the manager itself
    // is reloaded later, by a test or by saving the definition.
    if (viewer.exec() == QDialog::Accepted) {
        (void)m_dm.FDriversINI().load(); // ReloadFDManager() reports a file it cannot read
        FDriversIniWasChanged = true;
    }
    // The list is rebuilt from the drivers file whether or not the editor saved.
    FillDriverChoices();
    UpdateActions();
}

// ---------------------------------------------------------------------------------------------
// testing

void TfrmConnection::acTestConnExecute()
{
    // Repeats the UpdateActions rule for triggers that do not go through the button.
    if (FConnectionInProgress || cbDriver->currentIndex() < 0)
        return;
    // The previous test's connection is closed and released before a new one is made.
    if (fdcTest)
        fdcTest->close();
    fdcTest.reset();
    const ConnectionFormData fields = Fields();
    // For a choice starting with '[', the manager is reloaded only when the drivers file changed
    // since the last reload and the guard allows it; otherwise the test uses the manager as
    // already loaded.
    if (fields.driverChoice.startsWith(QLatin1Char('[')) && FDriversIniWasChanged && CanReloadFDManager())
        ReloadFDManager();

    db::Result<db::ConnectionPtr> created =
        ConnectionFormData::CreateTestConnection(m_dm.FDManager(), fields.TestParams());
    // The result's error is copied before its value is moved out, so the worker can still report a
    // failed creation.
    const db::Result<> createError = created;
    if (created.ok())
        fdcTest = std::move(created).value();
    FConnectionInProgress = true;
    FShowProgressBar = true;
    loTreePB->SetRunning(true);
    UpdateActions();
    // The worker holds its own shared_ptr, so the connection stays alive even if fdcTest is reset
    // by a later test.
    std::shared_ptr<db::Connection> conn = fdcTest;
    QPointer<TfrmConnection> self(this);
    FConnTask = QtConcurrent::run([conn, createError, self] {
        bool ok = false;
        QString message;
        if (!conn) {
            message = NormalizeErrorText(createError.message());
        } else {
            const db::Result<> e = TDM::OpenWithProbeRetry(*conn);
            if (!e.ok()) {
                message = NormalizeErrorText(e.message());
            } else {
                ok = true;
                message = ConnectionFormData::TestSuccessText(conn->clientVersion(), conn->serverVersion(),
                                                              conn->encryption(), conn->tunnelDescription());
            }
            conn->close();
        }
        // The reply is queued on the application object, so it runs on the GUI thread; the
        // QPointer skips it when the dialog is already gone.
        QMetaObject::invokeMethod(
            qApp, [self, ok, message] {
                if (self)
                    self->TestEnded(ok, message);
            },
            Qt::QueuedConnection);
    });
}

void TfrmConnection::TestEnded(bool ok, const QString& message)
{
    // Clears the running state before showing the modal message, so the dialog can close again and
    // testing is re-enabled.
    loTreePB->SetRunning(false);
    FShowProgressBar = false;
    FConnectionInProgress = false;
    UpdateActions();
    ShowMessageDlg(message, ok ? mtInformation : mtError, mbOK);
    Q_EMIT TestFinished(ok, message);
}

// ---------------------------------------------------------------------------------------------
// closing

void TfrmConnection::done(int result)
{
    // While a test runs, OK, Cancel and Escape all do nothing.
    if (FConnectionInProgress)
        return; // a test holds the dialog open
    if (result == QDialog::Accepted && !SaveDefinition())
        return;
    QDialog::done(result);
}

bool TfrmConnection::SaveDefinition()
{
    // The trimmed name is written back so the field shows exactly what is saved.
    edName->setText(edName->text().trimmed());
    const ConnectionFormData fields = Fields();
    if (fields.name.isEmpty()) {
        ShowMessageDlg(QStringLiteral("Connection name cannot be empty"), mtError, mbOK);
        return false;
    }
    if (fields.driverChoice.isEmpty()) {
        ShowMessageDlg(QStringLiteral("Please select a driver"), mtError, mbOK);
        return false;
    }
    // Saving reloads the driver manager, so the same guard as a reload applies before anything is
    // written.
    if (!CanReloadFDManager())
        return false;
    IniFile& defs = m_dm.FConnDefsINI();
    const TTreeItem item = m_host.CurrentTreeItem();
    // Compares case-insensitively, so renaming "Prod" to "prod" while editing is not treated as
    // overwriting another definition.
    const bool editingSame = FAction == atEdit && item.Connection.compare(fields.name, Qt::CaseInsensitive) == 0;
    if (defs.sectionExists(fields.name) && !editingSame &&
        ShowMessageDlg(QStringLiteral("Connection \"%1\" already exists. Do you want to overwrite it?").arg(fields.name),
                       mtConfirmation, mbYesNo) != mrYes)
        return false;

    const auto failed = [](const db::Result<>& r) {
        if (r.ok())
            return false;
        ShowMessageDlg(NormalizeErrorText(r.message()), mtError, mbOK);
        return true;
    };
    const auto inKeyring = [&defs](const QString& section) {
        return !section.isEmpty() && defs.sectionExists(section) &&
               db::SystemKeyring::isKeyringStore(defs.readString(section, db::SystemKeyring::storeKey()));
    };
    // These keyring states are read before any section is erased, because afterwards the old store
    // keys are gone.
    const QString oldName = FAction == atEdit ? item.Connection : QString();
    const bool oldInKeyring = inKeyring(oldName);
    const bool oldSshInKeyring =
        !oldName.isEmpty() && defs.sectionExists(oldName) &&
        db::SystemKeyring::isKeyringStore(defs.readString(oldName, db::SshTunnelConfig::secretStoreKey()));
    const bool overwrittenInKeyring = !editingSame && inKeyring(fields.name);
    // Secrets go to the keyring before the file changes, so a keyring failure leaves the file
    // untouched.
    if (!StoreKeyringPassword(fields))
        return false;
    if (FAction == atEdit && !item.Connection.isEmpty()) {
        defs.eraseSection(item.Connection);
        // The old tree branch is the first level of the edited item's full path.
        if (failed(m_dm.DeleteFromTreeById(CutIdToLevel(item.FullName, 1, TreeSep()))))
            return false;
    }
    // An overwritten definition takes its tree branch with it.
    if (defs.sectionExists(fields.name)) {
        // The manager has not been reloaded yet, so it still knows the driver of the definition
        // being overwritten.
        const QString oldKind = DriverIDToRDBMSName(m_dm.FDManager().baseDriverOfConnection(fields.name));
        if (!oldKind.isEmpty() && failed(m_dm.DeleteFromTreeById(oldKind + TreeSep() + fields.name)))
            return false;
    }
    defs.eraseSection(fields.name);
    for (const auto& [key, value] : fields.SectionValues())
        defs.writeString(fields.name, key, value);
    // A failed write returns before the keyring cleanup and the reload.
    if (const db::Result<> written = defs.updateFile(); !written.ok()) {
        ShowMessageDlg(NormalizeErrorText(written.message()), mtError, mbOK);
        return false;
    }
    DropStaleKeyringPasswords(fields, oldName, oldInKeyring, overwrittenInKeyring);
    DropStaleSshSecret(fields, oldName, oldSshInKeyring);
    // Reloading after the write makes the manager see the new definition.
    ReloadFDManager();

    const QString kind = ConnectionFormData::DbmsKindOfChoice(fields.driverChoice, m_dm.FDriversINI());
    const db::Result<bool> hasKind = m_dm.FindTreeId(kind);
    if (failed(hasKind))
        return false;
    // A row for the driver kind is inserted only when none exists yet.
    if (!hasKind.value() && failed(m_dm.ExecIntQuery(TreeViewSql::InsertDbmsRow(kind))))
        return false;
    // The connection row is deleted before it is inserted, so saving the same name twice leaves
    // one row.
    if (failed(m_dm.DeleteFromTreeById(kind + TreeSep() + fields.name)) ||
        failed(m_dm.ExecIntQuery(TreeViewSql::InsertConnectionRow(kind, fields.name))))
        return false;
    // Rebuilds the tree and selects the saved connection.
    m_host.ReInitTree(kind + TreeSep() + fields.name);
    return true;
}

bool TfrmConnection::StoreKeyringPassword(const ConnectionFormData& fields)
{
    const auto store = [](const QString& name, const QString& secret) {
        const db::Result<> stored = db::SystemKeyring::store(name, secret);
        if (!stored.ok())
            ShowMessageDlg(NormalizeErrorText(stored.message()), mtError, mbOK);
        return stored.ok();
    };
    if (fields.passwordInKeyring && !store(fields.name, fields.password))
        return false;
    // The tunnel secret is stored when the tunnel is on or an SSH host is filled in, the login
    // does not use the agent, and the keyring box is ticked; with the tunnel off and a host given,
    // it is still stored.
    const bool sshSecret = (fields.ssh.enabled || !fields.ssh.host.trimmed().isEmpty()) &&
                           fields.ssh.auth != db::SshTunnelConfig::Auth::Agent && fields.ssh.secretInKeyring;
    return !sshSecret || store(db::SshTunnelConfig::keyringName(fields.name), fields.ssh.secret);
}

void TfrmConnection::DropStaleKeyringPasswords(const ConnectionFormData& fields, const QString& oldName,
                                               bool oldInKeyring, bool overwrittenInKeyring)
{
    QStringList stale;
    // A renamed connection's secret moved to the new name; a password taken back into the file
    // leaves none behind, nor does a definition this one replaced.
    if (oldInKeyring && oldName != fields.name)
        stale << oldName;
    // Saving "A" with the keyring box unticked removes the keyring entry for "A" when the edited
    // or overwritten definition kept one there.
    if (!fields.passwordInKeyring &&
        (overwrittenInKeyring || (oldInKeyring && oldName.compare(fields.name, Qt::CaseInsensitive) == 0)))
        stale << fields.name;
    for (const QString& name : stale)
        if (const db::Result<> removed = db::SystemKeyring::remove(name); !removed.ok())
            ShowMessageDlg(NormalizeErrorText(removed.message()), mtWarning, mbOK);
}

void TfrmConnection::DropStaleSshSecret(const ConnectionFormData& fields, const QString& oldName,
                                        bool oldSshInKeyring)
{
    // The old definition kept its tunnel secret in the keyring: a renamed one's secret, or one
    // the saved definition no longer keeps there, goes.
    if (!oldSshInKeyring)
        return;
    QString stale;
    // A rename removes the old name's tunnel secret; keeping the same name removes it only when
    // the keyring box is now unticked.
    if (oldName.compare(fields.name, Qt::CaseInsensitive) != 0)
        stale = oldName;
    else if (!fields.ssh.secretInKeyring)
        stale = fields.name;
    if (stale.isEmpty())
        return;
    if (const db::Result<> removed = db::SystemKeyring::remove(db::SshTunnelConfig::keyringName(stale)); !removed.ok())
        ShowMessageDlg(NormalizeErrorText(removed.message()), mtWarning, mbOK);
}
