#pragma once

#include <QDialog>
#include <QNetworkReply>
#include <QPointer>

class QLabel;
class QNetworkAccessManager;

class QPushButton;
class QWidget;
class THtmlLabel;
class TQoMemo;

// The update window: the changes of the newer versions, a link to the full version history, and
// "Update". An installed copy (its uninstaller beside the program) downloads the installer with a
// progress strip and Cancel, then starts it and closes the main window; any other copy (always so
// on Linux, where packages update the program) is told to update manually from the download page.
class TfrmUpdate : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUpdate(QWidget* parent = nullptr);
    ~TfrmUpdate() override;

    void SetChanges(const QString& text);
    // The installer's name for this build: "Skarvo64Setup.exe" or "Skarvo32Setup.exe".
    static QString InstallerName();
    // True when `programDir` holds the uninstaller of an installed copy.
    static bool IsInstalledCopy(const QString& programDir);
    // The text shown to a copy that cannot update itself.
    static QString PortableText(const QString& downloadPage);

    QString ProgramDir;      // the program's folder
    QString DownloadDir;     // where the installer is saved (the settings directory)
    QString DownloadFolder;  // web folder of the installers
    QString DownloadPage;
    QString HistoryPage;

    bool Downloading() const { return m_reply != nullptr; }

    QLabel* lbNewVersion;
    THtmlLabel* lbHelp;
    TQoMemo* memChanges;
    QPushButton* Button1;
    QPushButton* btCancel;
    QWidget* loPB;
    QWidget* rectPB;
    bool FAbortDonwloading = false;

    void Button1Click();
    void btCancelClick();

Q_SIGNALS:
    // The download ended: saved, cancelled or failed.
    void downloadFinished();

private:
    void DownloadInstaller();
    void HCReceiveData(qint64 received, qint64 total);
    void DownloadDone();

    QNetworkAccessManager* HC;
    QPointer<QNetworkReply> m_reply;
};
