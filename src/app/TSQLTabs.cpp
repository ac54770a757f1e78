/*
 * Manages the main window's SQL tabs. Each tab is a page in TC, a header in floTabs, a
 * TfraSQLFrame on the page and a TSQLTabFile kept in m_tabs, tied together by one tag number.
 * FCurrentSQLFrame marks the current tab. TCChange runs on every page change and keeps the unsaved
 * text of the tab being left. Closing asks through each TSQLTabFile before its page is removed. At
 * start, RestoreTabs reopens tabs from the settings and the automatic files, and
 * OfferRecoveredText brings back the journal's recovery copies.
 */
#include "TSQLTabs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

#include "TMainActions.h"
#include "TRecentFilesPanel.h"
#include "TSQLTabFile.h"
#include "TTabItem.h"
#include "TTabPages.h"
#include "TTabStrip.h"
#include "TTreeArea.h"
#include "TfraSQLTab.h"
#include "TfrmLogo.h"
#include "TfrmSKVO.h"
#include "controls/TQoGrid.h"
#include "controls/TQoMemo.h"
#include "controls/TfMessageDlg.h"
#include "datamodule/QueryTabRequest.h"
#include "datamodule/TDM.h"
#include "datamodule/TabFiles.h"
#include "datamodule/TabJournal.h"
#include "datamodule/TabOrder.h"
#include "datamodule/TabRestorePlan.h"
#include "datamodule/DriverCatalog.h"
#include "datamodule/TreePath.h"
#include "sqlframe/TfraSQLFrame.h"

// The journal lives in the settings directory and is shared with every tab through NewTabFile;
// dropping files on the pages or on the tab strip opens them like the Open command.
TSQLTabs::TSQLTabs(TfrmSKVO& window)
    : QObject(&window), m_window(window), m_journal(std::make_unique<TabJournal>(window.dm().SettingsDir()))
{
    // m_closing is set while CloseTab removes a page: removing it can change the current page, and
    // TCChange must not run for a tab that is half gone; CloseTab runs it itself once it has
    // chosen the next tab.
    connect(m_window.TC, &QStackedWidget::currentChanged, this, [this] {
        if (!m_closing)
            TCChange();
    });
    connect(m_window.TC, &TTabPages::filesDropped, this, &TSQLTabs::OpenMultipleFiles);
    connect(m_window.floTabs, &TTabStrip::filesDropped, this, &TSQLTabs::OpenMultipleFiles);
}

TSQLTabs::~TSQLTabs() = default;

// Shared by the open and save dialogs; the save dialog also adds "sql" as the default suffix.
QString TSQLTabs::FileFilter()
{
    return QStringLiteral("SQL Files (*.sql);;All Files (*.*)");
}

QList<TSQLTabFile*> TSQLTabs::Tabs() const
{
    return m_tabs;
}

int TSQLTabs::Count() const
{
    return int(m_tabs.size());
}

// Linear search over m_tabs; nullptr when the header belongs to no tab, which CloseTab treats as
// already closed.
TSQLTabFile* TSQLTabs::TabOf(const TfraSQLTab* header) const
{
    for (TSQLTabFile* t : m_tabs)
        if (t->Header() == header)
            return t;
    return nullptr;
}

// Matches the tag a tab was created with, which is also its page's tag, so a page found in TC
// leads back to its tab.
TSQLTabFile* TSQLTabs::TabByTag(int tag) const
{
    for (TSQLTabFile* t : m_tabs)
        if (t->Tag() == tag)
            return t;
    return nullptr;
}

// Goes by FCurrentSQLFrame, so it returns nullptr while that is cleared, e.g. between a close and
// the following TCChange.
TSQLTabFile* TSQLTabs::CurrentFile() const
{
    for (TSQLTabFile* t : m_tabs)
        if (t->Frame() == FCurrentSQLFrame)
            return t;
    return nullptr;
}

TfraSQLTab* TSQLTabs::CurrentHeader() const
{
    const TSQLTabFile* t = CurrentFile();
    return t ? t->Header() : nullptr;
}

// ---------------------------------------------------------------- creating

QString TSQLTabs::UniqueAutomaticCaption(const QString& caption) const
{
    const QString dir = m_window.dm().SettingsDir();
    // A name is taken when an open tab already uses its automatic file (paths compared
    // case-insensitively) or when that file exists on disk.
    auto used = [&](const QString& c) {
        const QString file = AutomaticFileName(dir, c);
        for (const TSQLTabFile* t : m_tabs)
            if (t->Filename().compare(file, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // A caption names a file of the settings directory itself: no folder separators in it.
    QString base = caption;
    base.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    QString result = base;
    // Numbering starts at 2: if "Query3" is taken, the loop tries "Query3 2", then "Query3 3", and
    // so on until a name is free both among the tabs and on disk.
    for (int n = 2; used(result) || QFileInfo::exists(AutomaticFileName(dir, result)); ++n)
        result = QString(base + QLatin1Char(' ') + QString::number(n));
    return result;
}

// Binds a tab's Services to this window. Opened files go to the "OpenedFiles" section under the
// tab number, and save dialogs go through ShowSaveDialog, so OnSaveDialog applies. Interrupting
// errors become a message dialog; the rest become status text.
TSQLTabFile* TSQLTabs::NewTabFile(TfraSQLFrame* frame, TfraSQLTab* header, int tag)
{
    TSQLTabFile::Services s;
    s.settingsDir = m_window.dm().SettingsDir();
    s.chooseSaveFileName = [this](const QString& caption) { return ShowSaveDialog(caption); };
    s.recordOpenedFile = [this](int t, const QString& path) {
        m_window.dm().FSettingsINI().writeString(QStringLiteral("OpenedFiles"), QString::number(t), path);
    };
    s.moveToRecentTop = [this](const QString& path) { m_window.AddRecentFilesMenuItem(path, true); };
    s.reportError = [this](const QString& message, bool interrupting) {
        if (interrupting)
            ShowMessageDlg(message, mtError, mbOK);
        else
            m_window.SetStatusText(message, 10);
    };
    s.journal = m_journal.get();
    return new TSQLTabFile(frame, header, tag, std::move(s));
}

TfraSQLFrame* TSQLTabs::DoNewQuery(const QString& dbName, const QString& fileName,
                                   db::MemTablePtr table, const QString& connStr, bool doConnect)
{
    return CreateTab(dbName, fileName, std::move(table), connStr, doConnect, false);
}

// A tree item opens an empty query tab on the part of its name that CutIdToLevel keeps at level 2,
// and connects it.
TfraSQLFrame* TSQLTabs::NewQueryForTreeItem(const QString& fullName)
{
    return DoNewQuery(CutIdToLevel(fullName, 2), QString(), nullptr, QString(), true);
}

// With nameOnly set, the name only becomes the caption: no file is read and the tab gets an
// automatic file. When both schema and name are given, the tab starts with a limited SELECT of the
// table built for the frame's driver, passing 1000 to LimitedSelectText.
TfraSQLFrame* TSQLTabs::OpenTableInNewTab(const QString& fullName, const QString& name,
                                          const QString& schema)
{
    TfraSQLFrame* frame = CreateTab(CutIdToLevel(fullName, 2), name, nullptr, QString(), true, true);
    if (!frame || schema.isEmpty() || name.isEmpty())
        return frame;
    QueryTabRequest r;
    r.text = QStringLiteral("-- Change or remove the limitation clause according to your preference:\n") +
             LimitedSelectText(frame->BaseDriverID(), schema, name, 1000);
    frame->Start(r);
    // Run directly: the action stays disabled while the tab is still connecting, and the run
    // waits for that connection itself.
    frame->ExecuteSQL();
    return frame;
}

// FTabCreating stays true for the whole creation; the scope guard also resets it on the early
// return after an unreadable file. A non-null table makes an internal tab over an in-memory table,
// and such a tab never loads a file.
TfraSQLFrame* TSQLTabs::CreateTab(const QString& dbName, const QString& fileName,
                                  db::MemTablePtr table, const QString& connStr, bool doConnect,
                                  bool nameOnly)
{
    FTabCreating = true;
    const auto done = qScopeGuard([this] { FTabCreating = false; });
    const QString settingsDir = m_window.dm().SettingsDir();
    const bool internal = table != nullptr;

    // A file that cannot be read makes no tab: saving an empty tab over it would lose it.
    QString loaded;
    const bool loadFile = !fileName.isEmpty() && !internal && !nameOnly;
    if (loadFile) {
        const TabFileText read = ReadTabFile(fileName);
        if (!read.error.isEmpty()) {
            ShowMessageDlg(QStringLiteral("Could not open \"%1\": %2")
                               .arg(QDir::toNativeSeparators(fileName), read.error),
                           mtError, mbOK);
            return nullptr;
        }
        loaded = read.text;
    }

    // Leaving the current tab for the new one is a tab switch: its text goes to its automatic
    // file first (the new frame is current before the page changes).
    if (TSQLTabFile* previous = CurrentFile())
        previous->KeepUnsavedText(false);

    // 1-2. The tab's number, page and header.
    int n = ++FTabCounter;
    QString name = fileName;
    if (name.isEmpty()) {
        // A new query never takes over an automatic file that holds someone's text.
        n = FTabCounter = NextFreeTabNumber(FTabCounter - 1, settingsDir);
        name = QStringLiteral("Query%1").arg(n);
    }
    QString caption = TabCaptionForName(name, settingsDir);
    // Every tab that does not load a file is saved under an automatic file named after its
    // caption, so that caption must not collide with another tab's file or an existing one.
    if (internal || !loadFile)
        caption = UniqueAutomaticCaption(caption);

    // The page, header and frame all carry n; TabByTag in TCChange and StepTab finds the tab
    // through the page's tag.
    TTabItem* page = m_window.TC->AddPage(n);
    auto* header = new TfraSQLTab(m_window.floTabs);
    header->setObjectName(QStringLiteral("fraSQLTab%1").arg(n));
    header->SetTag(n);
    header->SetCaptionFont(m_window.loLeft->grTree->font());
    header->SetCaption(caption);
    header->SetTabItem(page);
    // The header's menu holds the window's shared actions, which work on the current tab;
    // HeaderMenu makes the clicked tab current before showing it.
    for (QAction* a : {m_window.Actions->acSaveFile, m_window.Actions->acSaveFileAs})
        header->PM->addAction(a);
    header->PM->addSeparator();
    for (QAction* a : {m_window.Actions->acCloseCurrFrame, m_window.Actions->acCloseAllTabs,
                       m_window.Actions->acCloseAllButThis})
        header->PM->addAction(a);
    header->PM->addSeparator();
    header->PM->addAction(m_window.Actions->acDisconnectAll);
    m_window.floTabs->AddHeader(header);
    connect(header, &TfraSQLTab::activateRequested, this,
            [this](TfraSQLTab* h) { ActivateTab(TabOf(h)); });
    // A header's close button closes without the application-exit behaviour, then re-lays out the
    // strip for the header that is gone.
    connect(header, &TfraSQLTab::closeRequested, this, [this](TfraSQLTab* h) {
        CloseTab(h, false);
        m_window.floTabs->ResizeTabsLayout();
    });
    connect(header, &TfraSQLTab::menuRequested, this, &TSQLTabs::HeaderMenu);

    // 3. The frame on the page.
    auto* frame = new TfraSQLFrame(&m_window.dm(), &m_window, page);
    frame->setObjectName(QStringLiteral("fraSQLFrame%1").arg(n));
    frame->setProperty("Tag", n);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    // The editor's style was applied while it was built: take its colour now, and later changes.
    m_window.SetSearchResultColor(frame->FoundTextColor());
    connect(frame, &TfraSQLFrame::FoundTextColorChanged, &m_window, &TfrmSKVO::SetSearchResultColor);
    // The new tab becomes the current file before ActivateTab. TCChange then sees the same tab as
    // old and new and writes nothing, which is why the previous tab's text was kept earlier.
    TSQLTabFile* tab = NewTabFile(frame, header, n);
    m_tabs << tab;
    FCurrentSQLFrame = frame;

    // 4. Over an in-memory table.
    if (internal) {
        // A failure to open the in-memory table only becomes a message in the frame; the tab
        // stays, with its query still set.
        if (auto e = frame->OpenInternal(table, connStr); !e.ok())
            frame->AddMessage(e.message());
        tab->LoadText(QStringLiteral("SELECT * FROM MemTable"));
    }

    // 5. The file.
    if (!loadFile) {
        tab->SetFilename(AutomaticFileName(settingsDir, caption));
    } else {
        tab->SetFilename(fileName);
        tab->LoadText(loaded);
    }

    // 6. Active, focused; the page change runs the tab-change steps (also for the first tab).
    ActivateTab(tab);
    frame->FocusEditor();

    // 7-8.
    if (!internal)
        (void)frame->SetDatabase(dbName, doConnect, true); // connects in a task: nothing to report here
    else
        frame->ExecuteSQL();
    m_window.floTabs->ResizeTabsLayout();
    return frame;
}

// ---------------------------------------------------------------- switching

void TSQLTabs::ActivateTab(TSQLTabFile* tab)
{
    // A null tab or a header already destroyed (the QPointer reads null) is ignored.
    if (!tab || !tab->Header())
        return;
    QWidget* page = tab->Header()->TabItem();
    // Changing the page emits currentChanged, which runs TCChange. If the page is already current,
    // TCChange is still needed when the bookkeeping lags. The first tab is such a case: its page
    // is current as soon as it is added, but its header is not yet marked current.
    if (m_window.TC->currentWidget() != page)
        m_window.TC->setCurrentWidget(page); // runs TCChange
    else if (FCurrentSQLFrame != tab->Frame() || !tab->Header()->IsCurrent())
        TCChange();
}

// The tab being left keeps its text in one of two ways. A changed automatic tab writes its
// automatic file and the window saves its obligatory parameters. Any other tab goes through
// WriteRecoveryCopy, which writes only for a changed user file. Nothing is written when old and
// new are the same tab.
void TSQLTabs::TCChange()
{
    m_window.SetTabChanging(true);
    TSQLTabFile* old = CurrentFile();
    TTabItem* page = m_window.TC->ActivePage();
    // The new tab is found through the active page's tag; a page with no tab leaves no current
    // frame.
    TSQLTabFile* now = page ? TabByTag(page->Tag()) : nullptr;
    if (old && old != now && old->FilenameIsUserDefined() == false && old->CanSave()) {
        old->WriteAutomaticFile(false);
        m_window.SaveObligatoryParameters();
    } else if (old && old != now) {
        old->WriteRecoveryCopy(false);
    }
    FCurrentSQLFrame = now ? now->Frame() : nullptr;
    if (now) {
        now->Frame()->UpdateDBList(QString());
        if (now->Header())
            now->Header()->SetIsCurrent(true);
    }
}

void TSQLTabs::acNextTabExecute()
{
    StepTab(true);
}

void TSQLTabs::acPrevTabExecute()
{
    StepTab(false);
}

// The order follows the pages in TC, not m_tabs, and pages without a tab are skipped. If there is
// no current tab, current is -1, and a negative result from the index helpers means there is
// nowhere to go.
void TSQLTabs::StepTab(bool forward)
{
    QList<TSQLTabFile*> ordered;
    for (int i = 0; i < m_window.TC->count(); ++i)
        if (TSQLTabFile* t = TabByTag(m_window.TC->Page(i)->Tag()))
            ordered << t;
    const int current = int(ordered.indexOf(CurrentFile()));
    const int count = int(ordered.size());
    const int next = forward ? NextTabIndex(count, current) : PreviousTabIndex(count, current);
    if (next < 0)
        return;
    TSQLTabFile* tab = ordered[next];
    // Stepping back onto the same tab (e.g. the only one) still marks a tab change, so its control
    // gets the focus again.
    if (tab == CurrentFile())
        m_window.SetTabChanging(true); // the same tab again: its control gets the focus back
    ActivateTab(tab);
}

// ---------------------------------------------------------------- closing

bool TSQLTabs::CloseTab(TfraSQLTab* header, bool closingApp, bool asked)
{
    // asked means the questions were already answered (CloseAllTabs at exit), so the tab is only
    // released. Otherwise CloseFrame asks, and a Cancel returns false with the tab left in place.
    TSQLTabFile* tab = TabOf(header);
    if (!tab)
        return true;
    if (asked)
        tab->Release(closingApp);
    else if (tab->CloseFrame(closingApp) == TabCloser::Outcome::Cancelled)
        return false;

    TTabPages* tc = m_window.TC;
    QWidget* page = header->TabItem();
    // Indices are taken before the page goes; the result is compared below with TC's indices after
    // the removal.
    const int count = tc->count();
    const int closed = tc->indexOf(page);
    const int active = tc->currentIndex();
    const int next = TabToActivateAfterClose(count, closed, active);

    // Clearing the current frame first means the following TCChange finds no old tab, so nothing
    // is written for the tab being closed.
    m_tabs.removeOne(tab);
    if (FCurrentSQLFrame == tab->Frame())
        FCurrentSQLFrame = nullptr;
    m_closing = true;
    tc->removeWidget(page);
    m_closing = false;
    page->hide();
    page->deleteLater(); // the frame and its file side go with it
    m_window.floTabs->RemoveHeader(header);
    header->deleteLater(); // it may be the sender of this close
    // At application exit no other tab is activated. When TC already shows the chosen index, its
    // change signal was suppressed by m_closing, so TCChange is run directly.
    if (next >= 0 && !closingApp) {
        if (tc->currentIndex() != next)
            tc->setCurrentIndex(next); // runs TCChange
        else
            TCChange();
    }
    return true;
}

// At exit every tab is asked before any is released, so a Cancel on any tab leaves all tabs open.
// The closes that follow pass asked = true and do not ask again. Outside exit, each tab is asked
// as it closes, and a Cancel stops the loop with the earlier tabs already closed.
bool TSQLTabs::CloseAllTabs(bool closingApp)
{
    if (closingApp) {
        for (TfraSQLTab* header : m_window.floTabs->Headers()) {
            TSQLTabFile* tab = TabOf(header);
            if (tab && tab->QueryClose(true) == TabCloser::Outcome::Cancelled) {
                m_window.floTabs->ResizeTabsLayout();
                return false;
            }
        }
    }
    for (TfraSQLTab* header : m_window.floTabs->Headers())
        if (!CloseTab(header, closingApp, closingApp)) {
            m_window.floTabs->ResizeTabsLayout();
            return false;
        }
    m_window.floTabs->ResizeTabsLayout();
    return true;
}

// Stops at the first cancelled close. The kept tab is activated again and TCChange runs explicitly
// so its frame and header are current. With no current tab, keep is null and every tab is offered
// for closing.
void TSQLTabs::CloseAllButCurrent()
{
    TfraSQLTab* keep = CurrentHeader();
    for (TfraSQLTab* header : m_window.floTabs->Headers())
        if (header != keep && !CloseTab(header, false))
            break;
    if (TSQLTabFile* tab = TabOf(keep))
        ActivateTab(tab);
    TCChange();
    m_window.floTabs->ResizeTabsLayout();
}

void TSQLTabs::acCloseCurrFrameExecute()
{
    if (TfraSQLTab* header = CurrentHeader())
        CloseTab(header, false);
    m_window.floTabs->ResizeTabsLayout();
}

void TSQLTabs::acDisconnectAllExecute()
{
    // Cancel is the default answer; only OK disconnects each tab's frame.
    if (ShowMessageDlg(QStringLiteral("Are you sure you want to disconnect all tabs?"), mtConfirmation,
                       mbOKCancel, QString(), QString(), mrCancel) != mrOk)
        return;
    for (TSQLTabFile* tab : std::as_const(m_tabs))
        tab->Frame()->Disconnect();
}

void TSQLTabs::HeaderMenu(TfraSQLTab* header, const QPoint& globalPos)
{
    // The menu's commands act on the current tab: the one clicked becomes current first.
    ActivateTab(TabOf(header));
    // Updates the actions' state for the newly current tab before the menu shows them.
    m_window.Actions->UpdateActions();
    header->PM->popup(globalPos);
}

// ---------------------------------------------------------------- files

bool TSQLTabs::FileIsOpened(const QString& fileName, bool makeTabCurrent)
{
    // Compares case-insensitively with each tab's stored file name, automatic ones included; the
    // first match counts.
    for (TSQLTabFile* tab : std::as_const(m_tabs))
        if (tab->Filename().compare(fileName, Qt::CaseInsensitive) == 0) {
            if (makeTabCurrent)
                ActivateTab(tab);
            return true;
        }
    return false;
}

void TSQLTabs::OpenMultipleFiles(const QStringList& files)
{
    // An already open file is brought to the front only when a single file is opened; with
    // several, existing tabs are left where they are.
    for (const QString& file : files)
        if (!FileIsOpened(file, files.size() == 1))
            DoNewQuery(m_window.DefaultDB(), file, nullptr, QString(), true);
}

void TSQLTabs::OpenRecentFile(const QString& fileName)
{
    // A recent entry whose file is gone gets a warning and no tab; the recent-files panel is then
    // left open.
    if (!QFileInfo(fileName).isFile()) {
        ShowMessageDlg(QStringLiteral("File \"%1\" not found").arg(QDir::toNativeSeparators(fileName)),
                       mtWarning, mbOK);
        return;
    }
    if (!FileIsOpened(fileName, true))
        DoNewQuery(m_window.DefaultDB(), fileName, nullptr, QString(), true);
    TfrmSKVO::HideMenuPanel(m_window.pnRecentFiles, m_window.sbRecentFiles);
}

QString TSQLTabs::ShowSaveDialog(const QString& proposed)
{
    // An installed OnSaveDialog replaces the dialog completely, and its answer is returned as is.
    if (OnSaveDialog)
        return OnSaveDialog(proposed);
    QFileDialog dialog(&m_window);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(FileFilter());
    dialog.setDefaultSuffix(QStringLiteral("sql"));
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

QStringList TSQLTabs::ShowOpenDialog()
{
    if (OnOpenDialog)
        return OnOpenDialog();
    QFileDialog dialog(&m_window);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(FileFilter());
    dialog.setDefaultSuffix(QStringLiteral("sql"));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

void TSQLTabs::acOpenFileExecute()
{
    TfrmSKVO::HideMenuPanel(m_window.pnRecentFiles, m_window.sbRecentFiles);
    const QStringList files = ShowOpenDialog();
    if (!files.isEmpty())
        OpenMultipleFiles(files);
}

void TSQLTabs::SaveToChosenFile(TSQLTabFile* tab)
{
    // The header's caption is proposed as the name. An empty answer (cancelled dialog) changes
    // nothing.
    const QString chosen = ShowSaveDialog(tab->Header() ? tab->Header()->Caption() : QString());
    if (chosen.isEmpty())
        return;
    const QString old = tab->Filename();
    const bool wasAutomatic = !tab->FilenameIsUserDefined();
    tab->SetFilename(chosen);
    // SetFilename runs before the write because DoSaveFile writes to the tab's current file. On
    // failure the old name is set back, which also restores its caption and read-only state.
    if (auto saved = tab->DoSaveFile(); !saved.ok()) {
        tab->SetFilename(old);
        ShowMessageDlg(QStringLiteral("Could not save \"%1\": %2").arg(QDir::toNativeSeparators(chosen), saved.message()),
                       mtError, mbOK);
        return;
    }
    // The text lives in the chosen file now; its automatic file goes.
    if (wasAutomatic && QFileInfo(old).absoluteFilePath() != QFileInfo(chosen).absoluteFilePath())
        DeleteAutomaticFile(old, m_window.dm().SettingsDir());
}

void TSQLTabs::acSaveFileExecute()
{
    TSQLTabFile* tab = CurrentFile();
    if (!tab)
        return;
    // A tab still on its automatic file has no user file to write to, so Save behaves as Save As.
    if (!tab->FilenameIsUserDefined()) {
        SaveToChosenFile(tab);
        return;
    }
    if (auto saved = tab->DoSaveFile(); !saved.ok())
        ShowMessageDlg(QStringLiteral("Could not save \"%1\": %2")
                           .arg(QDir::toNativeSeparators(tab->Filename()), saved.message()),
                       mtError, mbOK);
}

void TSQLTabs::acSaveFileAsExecute()
{
    if (TSQLTabFile* tab = CurrentFile())
        SaveToChosenFile(tab);
}

void TSQLTabs::WriteAutomaticFiles()
{
    // Each tab keeps its unsaved text: changed automatic files are written, changed user files go
    // to their recovery copies, and no dialogs interrupt.
    for (TSQLTabFile* tab : std::as_const(m_tabs))
        tab->KeepUnsavedText(false);
}

// ---------------------------------------------------------------- restoring

void TSQLTabs::RestoreTabs(TfrmLogo* splash)
{
    TDM& dm = m_window.dm();
    const QString dir = dm.SettingsDir();
    // The plan combines the "OpenedFiles" entries with the automatic files of the settings
    // directory, and checks existence with the given predicate.
    const TabRestorePlan plan(TabRestorePlan::OpenedFilesEntries(dm.FSettingsINI()),
                              TabRestorePlan::AutomaticFilesIn(dir), dir,
                              [](const QString& path) { return QFileInfo(path).isFile(); });
    // The splash starts at one step and advances one step per plan step. Events are processed only
    // when there is a splash to repaint.
    const int step = plan.progressStep();
    int progress = step;
    if (splash)
        splash->SetProgress(progress);
    QStringList emptied;
    for (const TabRestorePlan::Step& s : plan.steps()) {
        // Automatic files found empty are gathered once each (compared case-insensitively) and
        // reported together in one status line.
        if (s.emptyAutomatic && !emptied.contains(s.path, Qt::CaseInsensitive))
            emptied << s.path;
        // A file already open is not opened twice. Each reopened tab gets the database the journal
        // last recorded for it, when that database still exists.
        if (s.open && !FileIsOpened(s.path, false))
            DoNewQuery(RestoredDatabase(m_journal->PreviousDatabase(s.path)), s.path, nullptr,
                       QString(), m_window.settings().restoreConnsOnStart);
        progress += step;
        if (splash) {
            splash->SetProgress(progress);
            QCoreApplication::processEvents();
        }
    }
    // The plan decides the counter after restoring, so new queries do not reuse restored numbers.
    FTabCounter = plan.tabCounter(FTabCounter);
    if (!emptied.isEmpty()) {
        QStringList names;
        for (const QString& path : std::as_const(emptied))
            names << QStringLiteral("\"%1\"").arg(QFileInfo(path).fileName());
        m_window.SetStatusText(QStringLiteral("Not reopened: %1 found empty, although a tab's text was "
                                              "saved in it (the file is left as it is)")
                                   .arg(names.join(QStringLiteral(", "))));
    }
}

QString TSQLTabs::RestoredDatabase(const QString& recorded) const
{
    // The recorded database is kept only if it appears in the comma-separated list of actual
    // databases, compared case-insensitively. For example, "sales" is kept with "main,Sales". An
    // empty or unknown name gives the default database.
    if (!recorded.isEmpty() &&
        m_window.ActualDBList().split(QLatin1Char(',')).contains(recorded, Qt::CaseInsensitive))
        return recorded;
    return m_window.DefaultDB();
}

void TSQLTabs::OfferRecoveredText()
{
    for (const TabJournal::Entry& e : m_journal->PendingRecoveries()) {
        const QString question = QStringLiteral("\"%1\" has unsaved changes from the last run: restore them?")
                                     .arg(QDir::toNativeSeparators(e.file));
        // Answering No discards the recovery copy, so the same question is not asked again at the
        // next start.
        if (ShowMessageDlg(question, mtConfirmation, mbYesNo, QString(), QString(), mrYes) != mrYes) {
            (void)m_journal->DropRecovery(e.file, true); // a record left behind only asks again
            continue;
        }
        const TabFileText recovered = m_journal->ReadRecovery(e);
        if (!recovered.error.isEmpty()) {
            ShowMessageDlg(QStringLiteral("Could not read \"%1\": %2")
                               .arg(QDir::toNativeSeparators(e.recovery), recovered.error),
                           mtError, mbOK);
            continue; // the copy stays; the question comes again at the next start
        }
        // The file's own tab; a file that is gone gets a new tab that keeps the text in its
        // automatic file.
        const bool fileExists = QFileInfo(e.file).isFile();
        // An existing file is opened or brought forward in its own tab. A file that is gone gets a
        // new unnamed tab, whose automatic file then keeps the text.
        if (!fileExists || !FileIsOpened(e.file, true))
            DoNewQuery(RestoredDatabase(e.database), fileExists ? e.file : QString(), nullptr, QString(),
                       m_window.settings().restoreConnsOnStart);
        // The tab that should now be current is checked. A user file whose tab could not be opened
        // fails the name match, so its recovery stays pending.
        TSQLTabFile* tab = CurrentFile();
        if (!tab || (fileExists && tab->Filename().compare(e.file, Qt::CaseInsensitive) != 0))
            continue;
        // The text goes in as one undoable edit and leaves the tab changed, so it is kept again
        // like typed text.
        tab->ApplyRecoveredText(recovered.text);
        if (!fileExists)
            m_window.SetStatusText(QStringLiteral("\"%1\" no longer exists: its unsaved text is in tab \"%2\"")
                                       .arg(QDir::toNativeSeparators(e.file),
                                            tab->Header() ? tab->Header()->Caption() : QString()));
        // The tab's own copy replaced the waiting one (the same file for the same user file).
        (void)m_journal->DropRecovery(e.file, !fileExists);
    }
}
