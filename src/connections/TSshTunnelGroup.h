#pragma once

#include <QGroupBox>

#include "datamodule/ConnectionFormData.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;

// The "SSH tunnel" group of the connection editor: a check box that turns the tunnel on, and
// below it, shown only while it is on, the SSH server, the user, how the user logs in (a key
// file with an optional passphrase, the running SSH agent, or a password) and the keep-alive
// interval. The secret is never shown unless asked for, and may go to the desktop keyring.
class TSshTunnelGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TSshTunnelGroup(QWidget* parent = nullptr);

    void SetFields(const SshTunnelFields& fields);
    SshTunnelFields Fields() const;

Q_SIGNALS:
    // The group opened or closed (the dialog makes room for it).
    void Toggled();

private:
    void UpdateParts();

    QWidget* m_body;
    QLineEdit* edSshHost;
    QLineEdit* edSshPort;
    QLineEdit* edSshUser;
    QComboBox* cbSshAuth;
    QLabel* lbSshKeyFile;
    QLineEdit* edSshKeyFile;
    QToolButton* sbSshKeyFile;
    QLabel* lbSshSecret;
    QLineEdit* edSshSecret;
    QCheckBox* cbSshSecretInKeyring;
    QSpinBox* edSshKeepAlive;
};
