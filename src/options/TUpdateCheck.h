#pragma once

#include <QObject>
#include <QString>

#include "datamodule/UpdateCheck.h"

class QWidget;
class TDM;
class TfrmUpdate;

// The update check of the running program: the weekly start-up check and the on-demand check
// ("Check for Updates...", the status-bar link), the cached update text and the update window.
// The page download always runs on a task; its outcome is handed back to the UI thread, which
// records the day of a successful download ("LastUpdateCheck") and shows the result.
class TUpdateCheck : public QObject {
    Q_OBJECT
public:
    TUpdateCheck(TDM& dm, QWidget* window);
    ~TUpdateCheck() override;

    // Where the check reads the version history and how long it waits (tests use a local page).
    QString PageUrl;
    int TimeoutMs = UpdateCheck::kTimeoutMs;
    int CurrentVersion;

    // At start: when the last check is more than 7 days before `today` (a day number), checks in
    // the background, silent on failure; newVersionFound() when the page lists newer versions.
    // False when no check was due.
    bool StartupCheck(int today);
    // "Check for Updates...": the cached text when it lists a newer version, else a check now;
    // then "up-to-date", the update window, or (the page could not be read) an error message
    // saying the check failed and why.
    void CheckOnDemand();

    QString CachedText() const { return m_cached; }
    bool Running() const { return m_running; }
    int DownloadCount() const { return m_downloads; }
    TfrmUpdate* UpdateWindow() const { return m_window; }

Q_SIGNALS:
    void newVersionFound();
    // A check ended (its outcome handled).
    void checkFinished();

private:
    void Start(bool returnErrorResult, bool onDemand);
    void Finished(const UpdateCheck::Outcome& outcome, bool returnErrorResult, bool onDemand);
    void ShowUpdateWindow();

    TDM& m_dm;
    QWidget* m_mainWindow;
    QString m_cached;
    bool m_running = false;
    int m_downloads = 0;
    TfrmUpdate* m_window = nullptr;
};
