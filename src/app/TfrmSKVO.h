#pragma once

#include <QBrush>
#include <QMainWindow>

#include <exception>
#include <functional>
#include <memory>

#include "datamodule/Settings.h"
#include "datamodule/TreeAreaWidth.h"
#include "grid/GridFrameServices.h"
#include "sqlframe/SQLFrameServices.h"
#include "tree/TTreeHost.h"

class QAbstractButton;
class QPushButton;
class QSplitter;
class QToolButton;
class TDM;
class TDropDownPanel;
class TMainActions;
class TMainMenuPanel;
class TMainStatusBar;
class TRecentFilesPanel;
class TfrmOptions;
class TUpdateCheck;
class TfrmHistory;
class TfrmScriptMapper;
class TSplitterGrip;
class TTabPages;
class TTabStrip;
class TSQLTabs;
class TTreeArea;
class TfraSQLFrame;
class TfrmLogo;

// The program's main window: the database tree on the left, the strip of tab headers and the
// tab pages on the right, the status bar, and the drop-down panels that stand in for a menu bar.
// It holds the action list, the theme brushes and the default database, and offers the services
// other parts call (status text, notices, the shared cell hint, panel placement). The pieces are
// their own classes: the tree area, the tab strip, the pages, the panels, the status bar.
class TfrmSKVO : public QMainWindow,
                 public GridFrameServices,
                 public SQLFrameServices,
                 public TTreeHost {
    Q_OBJECT
public:
    // `splash` (optional) shows the progress of restoring the previous run's tabs.
    explicit TfrmSKVO(TDM& dm, QWidget* parent = nullptr, TfrmLogo* splash = nullptr);
    ~TfrmSKVO() override;

    // Reads section "Options" and the sections "RecentFiles" and "HiddenToolTips" into the
    // settings object and applies what the window shows.
    void LoadObligatoryParameters();
    // Writes them back and flushes Settings.ini; a failed write is told in the status bar (at
    // close, in a message) and leaves the old file whole.
    void SaveObligatoryParameters();

    // Status-bar notices (their closed state is kept in "HiddenToolTips").
    static QStringList StatusBarToolTips();

    Settings& settings();
    TDM& dm() { return m_dm; }

    // ---- services
    // The status text; with `seconds` > 0 it is emptied after that time.
    void SetStatusText(const QString& text, int seconds = 0) override;
    QString StatusText() const;
    // Shows notice `index` unless the user closed it before.
    void ShowStatusBarToolTip(int index) override;
    static void HideMenuPanel(TDropDownPanel* panel, QAbstractButton* button);
    static void PositionMenuPanel(TDropDownPanel* panel, QWidget* button);

    // The default database (a tree path); setting it shows it in the default-database bar.
    QString DefaultDB() const override { return FDefaultDB; }
    void SetDefaultDB(const QString& path) override;
    // Keeps the default database when the tree still has it, else takes the first database.
    void GetDefaultDB() override;
    // All database paths of the tree joined by ",".
    QString ActualDBList() const override { return FActualDBList; }
    GridFrameServices* GridServices() override { return this; }
    QSize CompletionListSize() const override;
    void SetCompletionListSize(const QSize& size) override;
    void LoadActualDBList();

    // Theme brushes: the five theme colours are made again, the three fixed ones once.
    void InitThemeBrushes();
    void ApplyNewStyle();
    // The search-hit brush follows the SQL editor's found-text colour.
    void SetSearchResultColor(const QColor& color);

    // The tabs and their files; the current SQL frame (null without tabs).
    TSQLTabs& Tabs() const { return *m_tabs; }
    TfraSQLFrame* CurrentSQLFrame() const;
    // Inserts a recent file at the top (moving an existing entry) or appends it.
    void AddRecentFilesMenuItem(const QString& fileName, bool zeroIndex);
    // A file named on the command line, opened at the first idle moment.
    void SetStartUpFile(const QString& fileName) { m_startUpFile = fileName; }
    // A later start of the program on the same settings folder handed over `files`: they open in
    // tabs (a file already open becomes current) and the window comes to the front.
    void OpenFilesFromAnotherStart(const QStringList& files);
    // Set while the active tab changes; the idle handler then focuses the new tab.
    void SetTabChanging(bool value) { FTabChanging = value; }
    bool TabChanging() const { return FTabChanging; }

    bool ZenMode() const { return FZenMode; }
    // The tree area's width now (0 when hidden).
    int TreeWidth() const;
    void SetTreeWidth(int width);

    // Runs the idle handler now (the event loop does it whenever it is about to wait).
    void AppIdle();
    // The exception handler: writes the automatic tab files, saves the settings, reports.
    void AppException(std::exception_ptr exception);
    // Shows the rewritten exception text; a message box unless replaced (tests).
    std::function<void(const QString&)> OnShowException;
    // Runs the update check when the status link asks for it (the on-demand check).
    std::function<void()> OnCheckForUpdates;
    // The weekly update check of the start (step 10 of the window's creation), started by the
    // program's entry right after the window is created, so that windows made by tests stay off
    // the network. A newer version puts the update link into the status bar.
    void StartUpdateCheck();
    TUpdateCheck* UpdateChecker() const { return m_updateCheck; }

    // ---- GridFrameServices
    void ShowGridCellHint(TQoGrid* grid, const QPoint& viewportPos) override;
    void HideGridCellHint() override;
    void DoNewQuery(const QString& dbName, const QString& fileName, db::MemTablePtr table,
                    const QString& connStr, bool doConnect) override;
    QString CurrentSQLTabCaption() const override;
    void UpdateImages(QWidget* parent) override;
    // The shared cell hint's text (empty when hidden).
    QString GridHintText() const { return FGridHint; }

    // ---- TTreeHost
    QWidget* HostWindow() override { return this; }
    Theme::Colors HostColors() const override;
    void ActualDBListChanged(const QString& list) override;
    QList<DriverReloadGuard::Tab> QueryTabs() const override;
    bool OpenQueryTab(const QueryTabRequest& request) override;
    void FocusEditor() override;
    bool EditorWantsTab() const override;
    QString SettingsDir() const override;

    // ---- parts
    TMainActions* Actions;
    QWidget* rectClient;
    QSplitter* splLeft;
    TTreeArea* loLeft;
    TSplitterGrip* loHide;
    QWidget* loClient;
    TTabStrip* floTabs;
    QToolButton* sbMainMenu;
    QToolButton* sbRecentFiles;
    QToolButton* sbNewQuery3;
    TTabPages* TC;
    TMainStatusBar* SB;
    TMainMenuPanel* pnMM;
    TRecentFilesPanel* pnRecentFiles;
    QPushButton* btCheckUpdates;
    // The options dialog: its controls edit the live settings (created by the first load).
    TfrmOptions* FOptions = nullptr;

    // ---- theme brushes
    QBrush FTreeBrushBG, FTreeBrushText, FTreeSelBrush, FTreeBrushBGAlt, FGridHeaderBrush;
    QBrush FGrayBrush, FSearchResBrush, FChangeTrackBrush;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate(TfrmLogo* splash);
    void FormShow();
    bool FormCloseQuery();
    QString SettingsNotSavedText(const QString& error) const;
    // Closes every tab; false when a tab refused (unsaved text the user kept).
    bool CloseAllTabs(bool closingApp);

    void CreateLayout();
    void CreateMenuPanel();
    void BindActions();
    void ApplyTreeWidth(int width);

    void sbMainMenuClick();
    void sbRecentFilesClick();
    void loHideClick();
    void acZenModeExecute();
    void acStayOnTopExecute();
    void acNewGUIDExecute();
    void acScriptMapperExecute();
    void acHistoryExecute();
    void acSetDefaultDBExecute();
    void acOptionsExecute();
    void acAboutExecute();
    void lbStatus0LinkClick(const QString& target);
    void FocusChanged(QWidget* old, QWidget* now);
    int RecentFilesMaxHeight() const;

    TDM& m_dm;
    bool m_shownOnce = false;
    bool m_closing = false; // FormCloseQuery runs
    QString FDefaultDB;
    QString FActualDBList;
    TreeAreaWidth FTreeWidth;
    bool FZenMode = false;
    bool FTabChanging = false;
    QString FGridHint;
    QString m_startUpFile;
    bool m_startUpFilePending = false;
    TSQLTabs* m_tabs = nullptr;
    TfrmScriptMapper* FScriptMapper = nullptr; // created on first use
    TfrmHistory* FHistory = nullptr;           // created on first use
    bool m_themeApplied = false;
    TUpdateCheck* m_updateCheck = nullptr;
};
