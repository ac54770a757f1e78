/*
 * Builds the checkable "SSH tunnel" group and moves an SshTunnelFields value into and out of its
 * widgets. Every field sits inside one body widget, so hiding that widget collapses the group to
 * its title check box. SetFields fills the widgets and Fields reads them back. UpdateParts keeps
 * the visible rows in step with the check state and the chosen login method; it runs after every
 * SetFields, on every toggle and on every change of login method. The combo box items carry the
 * Auth value as int data, so both directions map through findData and currentData rather than
 * through item positions.
 */
#include "TSshTunnelGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
using Auth = db::SshTunnelConfig::Auth;
} // namespace

TSshTunnelGroup::TSshTunnelGroup(QWidget* parent) : QGroupBox(QStringLiteral("SSH tunnel"), parent)
{
    setObjectName(QStringLiteral("gbSshTunnel"));
    // The toggled handler is connected further down, so this initial state emits nothing; the
    // closing SetFields call does the first UpdateParts.
    setCheckable(true);
    setChecked(false);
    setToolTip(QStringLiteral("Reach the database server through an SSH server: Server and Port are then "
                              "the database's address as the SSH server sees it"));

    // A checkable QGroupBox only disables its children when it is unchecked, so the fields are
    // kept in this one widget that UpdateParts can hide as a whole.
    m_body = new QWidget(this);
    auto* form = new QFormLayout(m_body);
    form->setContentsMargins(0, 0, 0, 0);

    edSshHost = new QLineEdit(m_body);
    edSshHost->setObjectName(QStringLiteral("edSshHost"));
    edSshHost->setPlaceholderText(QStringLiteral("bastion.example.com"));
    edSshPort = new QLineEdit(m_body);
    edSshPort->setObjectName(QStringLiteral("edSshPort"));
    edSshPort->setPlaceholderText(QStringLiteral("22"));
    edSshPort->setMaximumWidth(70);
    auto* hostRow = new QHBoxLayout;
    hostRow->addWidget(edSshHost, 1);
    hostRow->addWidget(new QLabel(QStringLiteral("Port:"), m_body));
    hostRow->addWidget(edSshPort);
    form->addRow(QStringLiteral("SSH host:"), hostRow);

    edSshUser = new QLineEdit(m_body);
    edSshUser->setObjectName(QStringLiteral("edSshUser"));
    edSshUser->setPlaceholderText(QStringLiteral("the database user"));
    form->addRow(QStringLiteral("SSH user:"), edSshUser);

    cbSshAuth = new QComboBox(m_body);
    cbSshAuth->setObjectName(QStringLiteral("cbSshAuth"));
    // Each item's data is the Auth value as an int, so the item order can change without breaking
    // SetFields or Fields.
    cbSshAuth->addItem(QStringLiteral("Key file"), int(Auth::KeyFile));
    cbSshAuth->addItem(QStringLiteral("SSH agent"), int(Auth::Agent));
    cbSshAuth->addItem(QStringLiteral("Password"), int(Auth::Password));
    form->addRow(QStringLiteral("Log in with:"), cbSshAuth);

    edSshKeyFile = new QLineEdit(m_body);
    edSshKeyFile->setObjectName(QStringLiteral("edSshKeyFile"));
    edSshKeyFile->setPlaceholderText(QStringLiteral("~/.ssh/id_ed25519"));
    sbSshKeyFile = new QToolButton(m_body);
    sbSshKeyFile->setObjectName(QStringLiteral("sbSshKeyFile"));
    sbSshKeyFile->setText(QStringLiteral("..."));
    sbSshKeyFile->setToolTip(QStringLiteral("Choose the private key file"));
    connect(sbSshKeyFile, &QToolButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Private key file"),
                                                          QDir::homePath() + QStringLiteral("/.ssh"));
        // A cancelled dialog returns an empty string, which leaves the current path untouched.
        if (!file.isEmpty())
            edSshKeyFile->setText(file);
    });
    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(edSshKeyFile, 1);
    keyRow->addWidget(sbSshKeyFile);
    lbSshKeyFile = new QLabel(QStringLiteral("Key file:"), m_body);
    form->addRow(lbSshKeyFile, keyRow);

    edSshSecret = new QLineEdit(m_body);
    edSshSecret->setObjectName(QStringLiteral("edSshSecret"));
    edSshSecret->setEchoMode(QLineEdit::Password);
    lbSshSecret = new QLabel(QStringLiteral("Passphrase:"), m_body);
    form->addRow(lbSshSecret, edSshSecret);
    cbSshSecretInKeyring = new QCheckBox(QStringLiteral("Save it in the system keyring"), m_body);
    cbSshSecretInKeyring->setObjectName(QStringLiteral("cbSshSecretInKeyring"));
    form->addRow(QString(), cbSshSecretInKeyring);

    edSshKeepAlive = new QSpinBox(m_body);
    edSshKeepAlive->setObjectName(QStringLiteral("edSshKeepAlive"));
    edSshKeepAlive->setRange(0, 3600);
    edSshKeepAlive->setSuffix(QStringLiteral(" s"));
    // The special text replaces the value at the range minimum, so 0 reads "off" and 1 to 3600
    // read as seconds.
    edSshKeepAlive->setSpecialValueText(QStringLiteral("off"));
    edSshKeepAlive->setToolTip(QStringLiteral("A dropped link ends a statement after about three times this"));
    form->addRow(QStringLiteral("Keep-alive:"), edSshKeepAlive);

    auto* v = new QVBoxLayout(this);
    v->addWidget(m_body);

    // Toggled is emitted after UpdateParts so that a listener measuring the dialog sees the body
    // already shown or hidden.
    connect(this, &QGroupBox::toggled, this, [this] {
        UpdateParts();
        Q_EMIT Toggled();
    });
    connect(cbSshAuth, &QComboBox::currentIndexChanged, this, &TSshTunnelGroup::UpdateParts);
    // Puts every widget into the state of a default SshTunnelFields, which also sets the first
    // visibility before the group is shown.
    SetFields({});
}

void TSshTunnelGroup::SetFields(const SshTunnelFields& f)
{
    setChecked(f.enabled);
    edSshHost->setText(f.host);
    edSshPort->setText(f.port);
    edSshUser->setText(f.user);
    // An auth value that matches no item gives -1, which leaves the combo box with nothing
    // selected.
    cbSshAuth->setCurrentIndex(cbSshAuth->findData(int(f.auth)));
    edSshKeyFile->setText(f.keyFile);
    edSshSecret->setText(f.secret);
    cbSshSecretInKeyring->setChecked(f.secretInKeyring);
    // The spin box clamps out-of-range values, so a stored 5000 comes back from Fields as 3600.
    edSshKeepAlive->setValue(f.keepAliveSeconds);
    UpdateParts();
}

// Rows hidden by UpdateParts keep their text, so a key file path or secret is returned even when
// the chosen login method does not use it.
SshTunnelFields TSshTunnelGroup::Fields() const
{
    SshTunnelFields f;
    f.enabled = isChecked();
    f.host = edSshHost->text();
    f.port = edSshPort->text();
    f.user = edSshUser->text();
    f.auth = Auth(cbSshAuth->currentData().toInt());
    f.keyFile = edSshKeyFile->text();
    f.secret = edSshSecret->text();
    f.secretInKeyring = cbSshSecretInKeyring->isChecked();
    f.keepAliveSeconds = edSshKeepAlive->value();
    return f;
}

// For example, Agent hides the key row, the secret row and the keyring box. Password hides only
// the key row and relabels the secret "Password:". Key file shows every row with "Passphrase:".
void TSshTunnelGroup::UpdateParts()
{
    // The per-method visibility below is still applied while the body is hidden, so the body
    // reappears already arranged for the current method.
    m_body->setVisible(isChecked());
    const Auth auth = Auth(cbSshAuth->currentData().toInt());
    lbSshKeyFile->setVisible(auth == Auth::KeyFile);
    edSshKeyFile->setVisible(auth == Auth::KeyFile);
    sbSshKeyFile->setVisible(auth == Auth::KeyFile);
    lbSshSecret->setText(auth == Auth::Password ? QStringLiteral("Password:") : QStringLiteral("Passphrase:"));
    lbSshSecret->setVisible(auth != Auth::Agent);
    edSshSecret->setVisible(auth != Auth::Agent);
    cbSshSecretInKeyring->setVisible(auth != Auth::Agent);
}
