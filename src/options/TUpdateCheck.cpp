/*
 * Downloads the version page on the thread pool through QtConcurrent, watched by a QFutureWatcher
 * owned by this object, and handles the outcome in Finished on this object's thread. m_running
 * blocks a second on-demand check while one is under way. m_cached keeps the last result text for
 * the update window, and m_downloads counts every check started. Only a successful download
 * records today's day number in the settings and flushes them.
 */
#include "TUpdateCheck.h"

#include <QDate>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include "TfrmUpdate.h"
#include "controls/TfMessageDlg.h"
#include "datamodule/ProgramInfo.h"
#include "datamodule/Settings.h"
#include "datamodule/TDM.h"

TUpdateCheck::TUpdateCheck(TDM& dm, QWidget* window)
    : QObject(window), PageUrl(QLatin1String(ProgramInfo::kVersionHistoryPage)),
      CurrentVersion(ProgramInfo::CurrentVersionNumber()), m_dm(dm), m_mainWindow(window)
{
}

TUpdateCheck::~TUpdateCheck() = default;

bool TUpdateCheck::StartupCheck(int today)
{
    if (!UpdateCheckDue(m_dm.settings().lastUpdateCheck, today))
        return false;
    Start(false, false);
    return true;
}

void TUpdateCheck::CheckOnDemand()
{
    if (m_running)
        return;
    // When the cached text contains the U+2022 character, the earlier result is shown again
    // without a new download.
    if (m_cached.contains(QChar(0x2022))) {
        ShowUpdateWindow();
        return;
    }
    Start(true, true);
}

void TUpdateCheck::Start(bool returnErrorResult, bool onDemand)
{
    m_running = true;
    ++m_downloads;
    // Copies are captured so the worker lambda reads no members of this object from another
    // thread.
    const QString url = PageUrl;
    const int current = CurrentVersion;
    const int timeout = TimeoutMs;
    auto* watcher = new QFutureWatcher<UpdateCheck::Outcome>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, returnErrorResult, onDemand] {
        // deleteLater, not delete, because this runs inside the watcher's own finished signal.
        watcher->deleteLater();
        Finished(watcher->result(), returnErrorResult, onDemand);
    });
    watcher->setFuture(QtConcurrent::run([url, current, timeout] { return UpdateCheck::Check(url, current, timeout); }));
}

void TUpdateCheck::Finished(const UpdateCheck::Outcome& outcome, bool returnErrorResult, bool onDemand)
{
    m_running = false;
    if (outcome.downloaded) {
        Settings& s = m_dm.settings();
        // A failed download leaves the stored day alone, so the next start-up check is still due.
        s.lastUpdateCheck = DayNumber(QDate::currentDate());
        s.saveLastUpdateCheck(m_dm.FSettingsINI());
        (void)m_dm.FlushSettings(); // a settings file that cannot be written is told at close
    }
    m_cached = UpdateCheck::ResultText(outcome, returnErrorResult);
    // Clearing the cache after an on-demand failure makes the next request download again.
    if (onDemand && !outcome.downloaded) {
        // A failure is no list of changes: it is told as what it is, with nothing to update to.
        m_cached.clear();
        ShowMessageDlg(UpdateCheck::CheckFailedText(outcome.text), mtError, mbOK);
    } else if (onDemand) {
        if (m_cached.isEmpty())
            ShowMessageDlg(QStringLiteral("Your Skarvo version is up-to-date!"), mtInformation, mbOK);
        else
            ShowUpdateWindow();
    } else if (!m_cached.isEmpty()) {
        Q_EMIT newVersionFound();
    }
    Q_EMIT checkFinished();
}

void TUpdateCheck::ShowUpdateWindow()
{
    // The update window is created once, parented to the main window, and reused with fresh text
    // on each later show.
    if (!m_window) {
        m_window = new TfrmUpdate(m_mainWindow);
        m_window->ProgramDir = m_dm.ProgramDir();
        m_window->DownloadDir = m_dm.SettingsDir();
    }
    m_window->SetChanges(m_cached);
    m_window->exec();
}
