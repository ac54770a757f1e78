#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

#include "db/MemTable.h"
#include "sqlframe/TfraSQLFrame.h" // complete for the QPointer to the current frame

class TSQLTabFile;
class TabJournal;
class TTabItem;
class TfraSQLTab;
class TfrmLogo;
class TfrmSKVO;

// The SQL tabs of the main window: creating them (DoNewQuery), switching, reordering, closing
// and restoring them, the current SQL frame, and the file commands (open, save, save as, recent
// files, dropped files). One tab is a page of the tab control, a header in the strip, a SQL frame
// on the page and the frame's file side (TSQLTabFile); all four share the tab's number (tag).
class TSQLTabs : public QObject {
    Q_OBJECT
public:
    explicit TSQLTabs(TfrmSKVO& window);
    ~TSQLTabs() override;

    // ---- tabs
    // Opens a new tab on database `dbName`: with `fileName` loaded (a file that cannot be read is
    // reported and no tab is made), over a copy of `table` ("Query This Dataset...", `fileName`
    // then only names the tab), or empty. Returns the new frame, null when none was made.
    TfraSQLFrame* DoNewQuery(const QString& dbName, const QString& fileName, db::MemTablePtr table,
                             const QString& connStr, bool doConnect);
    // A new tab "Query<N>" on the database of tree item `fullName` (its path cut after the
    // database), connecting; the caller fills the editor.
    TfraSQLFrame* NewQueryForTreeItem(const QString& fullName);
    // A new tab named after table `name` (its automatic file named so too) on the database of tree
    // item `fullName`, connecting; with a schema ("NO_SCHEMA" for none) the editor gets the
    // table's row-limited SELECT, which runs at once.
    TfraSQLFrame* OpenTableInNewTab(const QString& fullName, const QString& name, const QString& schema);
    bool TabCreating() const { return FTabCreating; }
    int TabCounter() const { return FTabCounter; }

    TfraSQLFrame* CurrentSQLFrame() const { return FCurrentSQLFrame; }
    TSQLTabFile* CurrentFile() const;
    TfraSQLTab* CurrentHeader() const;
    // The tabs in creation order.
    QList<TSQLTabFile*> Tabs() const;
    int Count() const;
    TSQLTabFile* TabOf(const TfraSQLTab* header) const;
    TSQLTabFile* TabByTag(int tag) const;
    // Makes a tab active (its page shown, its header current, the tab-change steps run).
    void ActivateTab(TSQLTabFile* tab);

    // ---- closing
    // Closes one tab; false when its frame refused (the tab stays as it was). `asked`: its
    // questions were answered already, only the release is left.
    bool CloseTab(TfraSQLTab* header, bool closingApp, bool asked = false);
    // Closes every tab in strip order; false at the first refusal (the rest stay open). For the
    // application's exit every tab answers first and none goes before all agreed, so a Cancel
    // leaves the window as it was.
    bool CloseAllTabs(bool closingApp);
    void CloseAllButCurrent();
    void acCloseCurrFrameExecute();
    void acNextTabExecute();
    void acPrevTabExecute();
    void acDisconnectAllExecute();

    // ---- files
    // True when a tab holds `fileName` (ignoring case); with `makeTabCurrent` that tab becomes
    // active.
    bool FileIsOpened(const QString& fileName, bool makeTabCurrent);
    // Opens each file that is not open yet for the default database, connecting. With a single
    // file, an open one's tab is brought to the front.
    void OpenMultipleFiles(const QStringList& files);
    // A double click in the recent-files list.
    void OpenRecentFile(const QString& fileName);
    void acOpenFileExecute();
    void acSaveFileExecute();
    void acSaveFileAsExecute();
    // Writes the automatic files of changed tabs and the recovery copies of changed user files
    // (the exception handler).
    void WriteAutomaticFiles();

    // Reopens the previous run's tabs: the "OpenedFiles" entries, then every "*.sql" file of the
    // settings directory, each on the database it had (the default database when that one is
    // gone from the tree); the splash shows the progress.
    void RestoreTabs(TfrmLogo* splash);
    // Asks about each user file whose unsaved text of the last run waits in a recovery copy;
    // Yes puts the text back into the file's tab (opened if needed) as unsaved changes, No
    // deletes the copy.
    void OfferRecoveredText();
    TabJournal& Journal() const { return *m_journal; }

    // The tab-change steps (the tab control's change).
    void TCChange();

    // Dialogs, replaceable (tests): the save dialog proposing a name, the open dialog.
    std::function<QString(const QString& proposed)> OnSaveDialog;
    std::function<QStringList()> OnOpenDialog;

    static QString FileFilter();

private:
    struct Tab;
    // DoNewQuery; with `nameOnly`, `fileName` is a caption whose automatic file the tab gets.
    TfraSQLFrame* CreateTab(const QString& dbName, const QString& fileName, db::MemTablePtr table,
                            const QString& connStr, bool doConnect, bool nameOnly);
    TSQLTabFile* NewTabFile(TfraSQLFrame* frame, TfraSQLTab* header, int tag);
    QString ShowSaveDialog(const QString& proposed);
    QStringList ShowOpenDialog();
    // A caption whose automatic file no open tab uses ("Local Query", "Local Query 2", ...).
    QString UniqueAutomaticCaption(const QString& caption) const;
    void HeaderMenu(TfraSQLTab* header, const QPoint& globalPos);
    // Saves the current tab to a file the user chooses; `saveAs` runs even without changes.
    void SaveToChosenFile(TSQLTabFile* tab);
    // Ctrl+Tab and Ctrl+Shift+Tab.
    void StepTab(bool forward);
    // `recorded` when the tree still has it, else the default database.
    QString RestoredDatabase(const QString& recorded) const;

    TfrmSKVO& m_window;
    std::unique_ptr<TabJournal> m_journal;
    QList<TSQLTabFile*> m_tabs; // creation order
    QPointer<TfraSQLFrame> FCurrentSQLFrame;
    int FTabCounter = 0;
    bool FTabCreating = false;
    bool m_closing = false;
};
