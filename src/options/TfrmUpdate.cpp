/*
 * Shows the changes of a newer version. For an installed copy, it downloads the installer through
 * HC, saves it in DownloadDir, starts it and closes the main window. m_reply is the shared state
 * that matters: while it is non-null a download is running, Update is ignored, and Cancel aborts
 * the download instead of closing the dialog. DownloadInstaller starts the request, HCReceiveData
 * stretches rectPB across loPB, and DownloadDone clears m_reply and then either reports a failure
 * in the memo or launches the installer. Every path through DownloadDone emits downloadFinished.
 * ProgramDir and DownloadDir are not set here; they are read when Update is pressed and when the
 * file is saved.
 */
#include "TfrmUpdate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSaveFile>
#include <QSysInfo>
#include <QVBoxLayout>

#include "controls/QoSystem.h"
#include "controls/THtmlLabel.h"
#include "controls/TQoMemo.h"
#include "controls/TfMessageDlg.h"
#include "datamodule/ProgramInfo.h"
#include "datamodule/UpdateCheck.h"

namespace {
// Height in pixels of both the progress track loPB and its fill rectPB.
constexpr int kStripHeight = 4;
}

// These flags give a title bar, system menu, minimise and close buttons, and no context-help
// button.
TfrmUpdate::TfrmUpdate(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      DownloadFolder(QLatin1String(ProgramInfo::kDownloadFolder)),
      DownloadPage(QLatin1String(ProgramInfo::kDownloadPage)),
      HistoryPage(QLatin1String(ProgramInfo::kVersionHistoryPage))
{
    setObjectName(QStringLiteral("frmUpdate"));
    setWindowTitle(QStringLiteral("Update"));
    resize(600, 400);

    lbNewVersion = new QLabel(QStringLiteral("New version changes:"), this);
    lbNewVersion->setObjectName(QStringLiteral("lbNewVersion"));
    lbHelp = new THtmlLabel(this);
    lbHelp->setObjectName(QStringLiteral("lbHelp"));
    lbHelp->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbHelp->setLinkColor(0xFF14A9F5);
    lbHelp->setText(QStringLiteral("<a href=\"history\">Full Changelog</a>"));
    // Whatever link is clicked in the label, HistoryPage is opened.
    lbHelp->setOnLinkClick([this](THtmlLabel*, const QString&) { QoSystem::ShellOpen(HistoryPage); });

    memChanges = new TQoMemo(this);
    memChanges->setObjectName(QStringLiteral("memChanges"));
    memChanges->setReadOnly(true);
    memChanges->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    Button1 = new QPushButton(QStringLiteral("Update"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TfrmUpdate::Button1Click);
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setAutoDefault(false);
    connect(btCancel, &QPushButton::clicked, this, &TfrmUpdate::btCancelClick);

    // rectPB is not in a layout. It is sized by hand inside loPB, from width 0 up to loPB's width,
    // and loPB stays hidden until a download starts.
    loPB = new QWidget(this);
    loPB->setObjectName(QStringLiteral("loPB"));
    loPB->setFixedHeight(kStripHeight);
    rectPB = new QWidget(loPB);
    rectPB->setObjectName(QStringLiteral("rectPB"));
    rectPB->setAutoFillBackground(true);
    QPalette p = rectPB->palette();
    p.setColor(QPalette::Window, QColor::fromRgba(0xFF14A9F5));
    rectPB->setPalette(p);
    rectPB->setGeometry(0, 0, 0, kStripHeight);
    loPB->setVisible(false);

    auto* top = new QHBoxLayout;
    top->addWidget(lbNewVersion);
    top->addStretch(1);
    top->addWidget(lbHelp);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(btCancel);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(10, 10, 10, 0);
    v->addLayout(top);
    v->addWidget(memChanges, 1);
    v->addLayout(buttons);
    v->addSpacing(6);
    v->addWidget(loPB);

    HC = new QNetworkAccessManager(this);
    QoSystem::CenterOnMainWindow(this);
}

TfrmUpdate::~TfrmUpdate()
{
    // QPointer becomes null once the reply is deleted, so only a reply that is still alive is
    // aborted.
    if (m_reply)
        m_reply->abort();
}

void TfrmUpdate::SetChanges(const QString& text)
{
    memChanges->setPlainText(text);
}

QString TfrmUpdate::InstallerName()
{
    return QStringLiteral("Skarvo%1Setup.exe").arg(QSysInfo::WordSize);
}

bool TfrmUpdate::IsInstalledCopy(const QString& programDir)
{
    // Both uninstaller files must exist as files in programDir. If either one is missing, the copy
    // counts as portable.
    const QDir dir(programDir);
    return QFileInfo(dir.filePath(QStringLiteral("unins000.exe"))).isFile() &&
           QFileInfo(dir.filePath(QStringLiteral("unins000.dat"))).isFile();
}

QString TfrmUpdate::PortableText(const QString& downloadPage)
{
    return QStringLiteral("Looks like you're using portable version. Please <a href=\"%1\">update it manually</a>.")
        .arg(downloadPage);
}

void TfrmUpdate::Button1Click()
{
    // A second click on Update during a download does nothing.
    if (Downloading())
        return;
    // A portable copy only gets the manual-update message, and the dialog then closes as accepted.
    if (!IsInstalledCopy(ProgramDir)) {
        ShowMessageDlg(PortableText(DownloadPage), mtInformation, mbOK);
        accept();
        return;
    }
    DownloadInstaller();
}

void TfrmUpdate::btCancelClick()
{
    // The flag is set before the abort so that DownloadDone, which the abort leads to, treats the
    // end as a cancel. The dialog then stays open. The flag also makes HCReceiveData abort if more
    // progress arrives.
    if (Downloading()) {
        FAbortDonwloading = true;
        m_reply->abort();
        return;
    }
    reject();
}

void TfrmUpdate::DownloadInstaller()
{
    loPB->setVisible(true);
    rectPB->resize(0, kStripHeight);
    // The flag is reset for each new download, so an earlier cancel does not affect this one.
    FAbortDonwloading = false;
    QNetworkRequest request{QUrl(DownloadFolder + InstallerName())};
    // Redirects are followed unless they lower the security, such as a move from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Skarvo Update Dialog"));
    // The transfer is aborted when no data moves for UpdateCheck::kTimeoutMs milliseconds.
    request.setTransferTimeout(UpdateCheck::kTimeoutMs);
    m_reply = HC->get(request);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &TfrmUpdate::HCReceiveData);
    connect(m_reply, &QNetworkReply::finished, this, &TfrmUpdate::DownloadDone);
}

void TfrmUpdate::HCReceiveData(qint64 received, qint64 total)
{
    if (FAbortDonwloading && m_reply) {
        m_reply->abort();
        return;
    }
    // An unknown total, reported as -1, or a total of 0 leaves the strip as it is. The product is
    // computed in qint64. For example, with loPB 500 pixels wide and 250000 of 1000000 bytes
    // received, the fill becomes 125 pixels wide.
    if (total > 0)
        rectPB->resize(int(loPB->width() * received / total), kStripHeight);
}

void TfrmUpdate::DownloadDone()
{
    // m_reply is cleared first so Downloading() is already false for everything that follows.
    // deleteLater defers the deletion, so the reply can still be read in this method.
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    const QString url = reply->url().toString();
    if (FAbortDonwloading) {
        loPB->setVisible(false);
        Q_EMIT downloadFinished();
        return;
    }
    const QString prefix = QStringLiteral("Error on connect to: ") + url + QStringLiteral("\r\n");
    QString error;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A non-2xx HTTP status takes precedence over a network error, for example "404 Not Found"
    // after the prefix. Without an HTTP response, such as a failed connection, the status is
    // invalid and errorString supplies the text.
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        error = prefix + QStringLiteral("%1 %2").arg(status.toInt()).arg(
                             reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    else if (reply->error() != QNetworkReply::NoError)
        error = prefix + reply->errorString();
    QString target;
    if (error.isEmpty()) {
        // The old installer goes only when the new one is there to take its place.
        target = QDir(DownloadDir).filePath(InstallerName());
        QSaveFile file(target);
        // The whole body is read into memory at once. A failure to open, write or commit gives one
        // message that carries the save file's error string.
        if (!file.open(QIODevice::WriteOnly) || file.write(reply->readAll()) < 0 || !file.commit())
            error = QStringLiteral("Could not save \"%1\": %2").arg(target, file.errorString());
    }
    loPB->setVisible(false);
    if (!error.isEmpty()) {
        // The error replaces the change list, and the dialog stays open so Update can be pressed
        // again.
        memChanges->setPlainText(error);
        Q_EMIT downloadFinished();
        return;
    }
    // Order: the installer is started, the dialog is accepted and downloadFinished is sent, all
    // before the main window is asked to close.
    QoSystem::ShellOpen(target);
    accept();
    Q_EMIT downloadFinished();
    if (QWidget* main = QoSystem::MainWindow())
        main->close();
}
