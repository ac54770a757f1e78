#pragma once

#include <QDialog>
#include <QFuture>

#include <memory>

#include "datamodule/ConnectionFormData.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TConnectionEditorHost;
class TDM;
class TQoMemo;
class TRunningBar;
class TSshTunnelGroup;
namespace db {
class Connection;
}

// What the connection editor is opened for.
enum TActType { atAdd, atEdit };

// The dialog in which a connection definition is created or the current one edited. It writes
// the definition into the connection definition file, reloads the connection manager, adds the
// connection's rows to the tree store and shows the tree again on the new connection. A test
// opens the entered settings on a background task with the dialog's own connection object; the
// dialog does not close while a test runs. The object lives across uses; every showing starts
// from reset fields.
class TfrmConnection : public QDialog {
    Q_OBJECT
public:
    TfrmConnection(TDM& dm, TConnectionEditorHost& host, QWidget* parent = nullptr);
    ~TfrmConnection() override;

    TActType FAction = atAdd;
    bool FDriversIniWasChanged = false;
    bool FConnectionInProgress = false;
    bool FShowProgressBar = false;

    // The fields as the user sees them now.
    ConnectionFormData Fields() const;
    // False (after the warnings) while a query runs in a tab or the tree is being updated.
    bool CanReloadFDManager();
    // Reads both definition files into the connection manager again.
    void ReloadFDManager();
    // Starts a test of the entered settings (when a driver is chosen and no test runs).
    void acTestConnExecute();
    // Opens the driver definition file in the configuration viewer.
    void btConfigDriversClick();

    QLineEdit* edName;
    QComboBox* cbDriver;
    QPushButton* btConfigDrivers;
    QLineEdit* edServer;
    QLineEdit* edUser;
    QLineEdit* edPassword;
    QToolButton* sbShowPassword;
    QCheckBox* cbSavePasswordInKeyring;
    TQoMemo* memParams;
    TSshTunnelGroup* gbSshTunnel;
    QPushButton* btTestConn;
    QPushButton* btOK;
    QPushButton* btCancel;
    QLabel* lbHelp;
    TRunningBar* loTreePB;
    QAction* acTestConn;
    QAction* acShowPassword;

Q_SIGNALS:
    // A test ended and its message was shown.
    void TestFinished(bool ok, const QString& message);

public Q_SLOTS:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void FillDriverChoices();
    void SetFields(const ConnectionFormData& fields);
    // The checks and writes of closing with OK; false keeps the dialog open.
    bool SaveDefinition();
    // The keyring's side of saving: the secret of the saved definition is stored before the file
    // is written (a failure keeps the dialog open), the ones the file no longer names go after.
    bool StoreKeyringPassword(const ConnectionFormData& fields);
    void DropStaleKeyringPasswords(const ConnectionFormData& fields, const QString& oldName, bool oldInKeyring,
                                   bool overwrittenInKeyring);
    void DropStaleSshSecret(const ConnectionFormData& fields, const QString& oldName, bool oldSshInKeyring);
    void UpdateActions();
    void edNameChangeTracking();
    void TestEnded(bool ok, const QString& message);

    TDM& m_dm;
    TConnectionEditorHost& m_host;
    std::shared_ptr<db::Connection> fdcTest;
    QFuture<void> FConnTask;
};
