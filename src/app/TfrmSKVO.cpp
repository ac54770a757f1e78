/*
 * Builds and drives the main window: the tree area and the tab area side by side in a splitter,
 * the tab strip with its menu and recent-files buttons, the status bar, two drop-down panels and
 * the bindings of the main actions. FormCreate sets these up in a fixed order — layout, panels,
 * tab manager, update check, action bindings, settings, theme, tree, then the restored tabs —
 * because each step uses what the earlier ones made. Tab work is handed to TSQLTabs (m_tabs) and
 * settings to the data module's Settings. The window itself keeps the default database, the tree
 * width with its zen state, the theme brushes and the grid hint. An idle hook refreshes action
 * states and focus, and an application-wide exception handler saves the users' texts and the
 * settings before reporting.
 */
#include "tools/TfrmScriptMapper.h"
#include "tools/TfrmHistory.h"
#include "TfrmSKVO.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QToolButton>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <cxxabi.h>
#include <cstdlib>

#include "AppIcons.h"
#include "TMainActions.h"
#include "TMainMenuPanel.h"
#include "TMainStatusBar.h"
#include "TPaneFocus.h"
#include "TRecentFilesPanel.h"
#include "TSQLTabFile.h"
#include "TSQLTabs.h"
#include "TSkarvoApplication.h"
#include "TSplitterGrip.h"
#include "TTabPages.h"
#include "TTabStrip.h"
#include "TTreeArea.h"
#include "TfraSQLTab.h"
#include "TfrmLogo.h"
#include "controls/HostKeyQuestion.h"
#include "controls/Theme.h"
#include "ThrowSite.h"
#include "controls/QoSystem.h"
#include "controls/SQLFontFamily.h"
#include "controls/TQoColumn.h"
#include "controls/TQoGrid.h"
#include "controls/TQoMemo.h"
#include "controls/TThemeNotifier.h"
#include "controls/TfMessageDlg.h"
#include "datamodule/DefaultDatabase.h"
#include "datamodule/ErrorText.h"
#include "datamodule/ExceptionReport.h"
#include "datamodule/QueryTabRequest.h"
#include "datamodule/GuidText.h"
#include "datamodule/SettingsDir.h"
#include "datamodule/TDM.h"
#include "datamodule/TreePath.h"
#include "datamodule/ProgramInfo.h"
#include "datamodule/RunHistory.h"
#include "datamodule/Settings.h"
#include "options/TUpdateCheck.h"
#include "options/TfrmAbout.h"
#include "options/TfrmOptions.h"
#include "sqlframe/TCompletionController.h"
#include "sqlframe/TFindPanel.h"
#include "sqlframe/TfraSQLFrame.h"
#include "text/IniFile.h"
#include "tree/TTreeCommands.h"
#include "tree/TTreeView.h"

namespace {

// Makes a flat 32 x 32 tab-strip button with a 24 x 24 icon; it takes no focus, so clicking it
// leaves the editor focused.
QToolButton* stripButton(QWidget* parent, const char* name, AppIcons::Kind image, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(32, 32);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setIconSize(QSize(24, 24));
    b->setToolTip(hint);
    AppIcons::setButtonImage(b, image);
    return b;
}

// The demangled type name of the exception being handled.
QString currentExceptionClass()
{
    // Null when no exception is being handled; the name is then "unknown".
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type)
        return QStringLiteral("unknown");
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free below. A status of 0 means
    // success; otherwise the mangled name is used as it is.
    char* name = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    const QString result = QString::fromLatin1(status == 0 && name ? name : type->name());
    std::free(name);
    return result;
}
} // namespace

// m_dm is held by reference, so the data module must outlive the window; all building happens in
// FormCreate.
TfrmSKVO::TfrmSKVO(TDM& dm, QWidget* parent, TfrmLogo* splash) : QMainWindow(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmSKVO"));
    FormCreate(splash);
}

TfrmSKVO::~TfrmSKVO()
{
    // The handler installed in FormCreate captures this window, so it is cleared here to keep
    // later exceptions from reaching a destroyed object.
    TSkarvoApplication::SetExceptionHandler({});
}

Settings& TfrmSKVO::settings()
{
    return m_dm.settings();
}

QSize TfrmSKVO::CompletionListSize() const
{
    // settings() is not const, so this const method casts the constness away only to read.
    const Settings& s = const_cast<TfrmSKVO*>(this)->settings();
    return {s.completionListWidth, s.completionListHeight};
}

void TfrmSKVO::SetCompletionListSize(const QSize& size)
{
    settings().completionListWidth = size.width();
    settings().completionListHeight = size.height();
}

// Each notice's position is the index that hiddenToolTips stores and that LoadObligatoryParameters
// counts, so the order of this list matters.
QStringList TfrmSKVO::StatusBarToolTips()
{
    return {QStringLiteral("Press \"Ctrl + Space\" to show completion list, use \"Esc\" to hide it"),
            QStringLiteral("In case of SQL query error, try to run it with different options. Click "
                           "3-dots button near to Execute button")};
}

// ---------------------------------------------------------------- creation

void TfrmSKVO::CreateLayout()
{
    rectClient = new QWidget(this);
    rectClient->setObjectName(QStringLiteral("rectClient"));
    setCentralWidget(rectClient);
    // Side margins of 4 and no spacing: the splitter takes the whole height above the status bar.
    auto* v = new QVBoxLayout(rectClient);
    v->setContentsMargins(4, 0, 4, 0);
    v->setSpacing(0);

    splLeft = new QSplitter(Qt::Horizontal, rectClient);
    splLeft->setObjectName(QStringLiteral("splLeft"));
    splLeft->setHandleWidth(4);
    // The tree may collapse to zero width; the tab area (index 1) may not.
    splLeft->setChildrenCollapsible(true);
    loLeft = new TTreeArea(m_dm, *this, splLeft);
    loLeft->setMinimumWidth(20);
    loClient = new QWidget(splLeft);
    loClient->setObjectName(QStringLiteral("loClient"));
    splLeft->addWidget(loLeft);
    splLeft->addWidget(loClient);
    splLeft->setCollapsible(1, false);
    // Stretch factors 0 and 1: when the window resizes, only the tab area changes width, and the
    // tree keeps its own.
    splLeft->setStretchFactor(0, 0);
    splLeft->setStretchFactor(1, 1);
    // The grip sits on handle 1, the handle between the tree and the tab area; its click hides or
    // shows the tree through loHideClick.
    loHide = new TSplitterGrip(splLeft->handle(1));
    connect(loHide, &TSplitterGrip::clicked, this, &TfrmSKVO::loHideClick);
    // The strip's width changes with the splitter, so its headers are laid out again.
    connect(splLeft, &QSplitter::splitterMoved, this, [this] { floTabs->ResizeTabsLayout(); });
    v->addWidget(splLeft, 1);

    auto* c = new QVBoxLayout(loClient);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(0);
    floTabs = new TTabStrip(loClient);
    // All three buttons belong to the strip. sbNewQuery3 gets its tooltip and enabled state from
    // acNewQuery in BindActions.
    sbMainMenu = stripButton(floTabs, "sbMainMenu", AppIcons::MainMenu, QStringLiteral("Main menu"));
    sbMainMenu->setCheckable(true);
    sbRecentFiles = stripButton(floTabs, "sbRecentFiles", AppIcons::OpenFile,
                                QStringLiteral("Open a file (Ctrl+O)"));
    sbRecentFiles->setCheckable(true);
    sbNewQuery3 = stripButton(floTabs, "sbNewQuery3", AppIcons::NewQuery, QString());
    floTabs->AddFixedWidget(sbMainMenu);
    floTabs->AddFixedWidget(sbRecentFiles);
    floTabs->AddFixedWidget(sbNewQuery3, 10);
    c->addWidget(floTabs);
    TC = new TTabPages(loClient);
    c->addWidget(TC, 1);
    connect(sbMainMenu, &QToolButton::clicked, this, &TfrmSKVO::sbMainMenuClick);
    connect(sbRecentFiles, &QToolButton::clicked, this, &TfrmSKVO::sbRecentFilesClick);

    SB = new TMainStatusBar(rectClient);
    v->addWidget(SB);
    SB->SetNotices(StatusBarToolTips());
    // A closed notice's index is recorded so that it stays closed; it reaches the file with the
    // next settings save.
    connect(SB, &TMainStatusBar::noticeClosed, this,
            [this](int index) { settings().hiddenToolTips.insert(index); });
    connect(SB, &TMainStatusBar::linkClicked, this, &TfrmSKVO::lbStatus0LinkClick);
}

void TfrmSKVO::CreateMenuPanel()
{
    // Uses Actions, sbMainMenu and sbRecentFiles, so it must run after the actions and
    // CreateLayout exist.
    pnMM = new TMainMenuPanel(loClient);
    const QString line = QStringLiteral("————————————");
    pnMM->AddCaption(line + QStringLiteral(" SQL Files ———————————"));
    pnMM->AddAction(Actions->acSaveFile, QStringLiteral("Ctrl+S"));
    pnMM->AddAction(Actions->acSaveFileAs, QStringLiteral("Shift+Ctrl+S"));
    pnMM->AddCaption(line + QStringLiteral(" View ———————————"));
    pnMM->AddAction(Actions->acZenMode, QStringLiteral("F11"));
    pnMM->AddAction(Actions->acStayOnTop);
    pnMM->AddCaption(line + QStringLiteral(" Tools ———————————"));
    pnMM->AddAction(Actions->acScriptMapper);
    pnMM->AddAction(Actions->acHistory, QStringLiteral("Ctrl+H"));
    pnMM->AddAction(Actions->acNewGUID);
    pnMM->AddAction(Actions->acOptions, QStringLiteral("F12"));
    pnMM->AddCaption(QStringLiteral("—————————————————————————"));
    pnMM->AddAction(Actions->acHelp, QStringLiteral("F1"));
    btCheckUpdates = pnMM->AddButton(QStringLiteral("btCheckUpdates"), QStringLiteral("Check for Updates..."));
    pnMM->AddAction(Actions->acFeedback);
    pnMM->AddAction(Actions->acAbout);
    pnMM->AddAction(Actions->acExit);

    pnMM->SetHideOnOutsideClick(sbMainMenu);
    connect(pnMM, &TDropDownPanel::panelHidden, this, [this] { sbMainMenu->setChecked(false); });

    pnRecentFiles = new TRecentFilesPanel(Actions->acOpenFile, loClient);
    // The panel's open-file button only hides the panel; acOpenFile, given to the panel above,
    // does the opening.
    connect(pnRecentFiles->btOpenFile, &QPushButton::clicked, this,
            [this] { HideMenuPanel(pnRecentFiles, sbRecentFiles); });
    // The panel keeps the focus in its search box; Escape there closes it again.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), pnRecentFiles);
    // With this context, Escape acts only while focus is inside the panel, so the editor keeps its
    // own Escape.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        HideMenuPanel(pnRecentFiles, sbRecentFiles);
        if (TfraSQLFrame* frame = CurrentSQLFrame())
            frame->FocusEditor();
    });
}

// Bind takes the action's work and, where given, a second lambda that answers whether the action
// may run. m_tabs, m_updateCheck and the tree must already exist, since the lambdas capture them.
void TfrmSKVO::BindActions()
{
    TMainActions& a = *Actions;
    a.Bind(a.acZenMode, [this] { acZenModeExecute(); });
    a.Bind(a.acStayOnTop, [this] { acStayOnTopExecute(); });
    a.Bind(a.acNewGUID, [this] { acNewGUIDExecute(); });
    a.Bind(a.acScriptMapper, [this] { acScriptMapperExecute(); });
    a.Bind(a.acHistory, [this] { acHistoryExecute(); });
    a.Bind(a.acExit, [this] { close(); });
    a.Bind(a.acOptions, [this] { acOptionsExecute(); });
    a.Bind(a.acAbout, [this] { acAboutExecute(); });
    // A plain button of the panel, not an action: it hides the menu first, then starts the
    // on-demand check.
    connect(btCheckUpdates, &QPushButton::clicked, this, [this] {
        HideMenuPanel(pnMM, sbMainMenu);
        m_updateCheck->CheckOnDemand();
    });
    a.Bind(a.acHelp, [] { QoSystem::ShellOpen(QLatin1String(ProgramInfo::kHelpPage)); });
    a.Bind(a.acFeedback, [] { QoSystem::ShellOpen(QLatin1String(ProgramInfo::kContactPage)); });
    // Enabled only when a tree row is selected and segment 2 of its path is not empty;
    // acSetDefaultDBExecute cuts the path down to that level.
    a.Bind(a.acSetDefaultDB, [this] { acSetDefaultDBExecute(); }, [this] {
        const int row = loLeft->SelectedRow();
        return row >= 0 && !PathSegment(2, loLeft->Row(row).FullName).isEmpty();
    });

    // The window's tree commands run the tree's own (its popup menu's), under the same rules.
    TTreeCommands& tree = *loLeft->Commands;
    // Each pair is (window action, tree action): the window's action triggers the tree's and is
    // enabled exactly when the tree's is.
    const std::pair<QAction*, QAction*> treeCommands[] = {
        {a.acNewConnection, tree.acNewConnection},       {a.acEditConnection, tree.acEditConnection},
        {a.acDeleteConnection, tree.acDeleteConnection}, {a.acAddDBToTree, tree.acAddDBToTree},
        {a.acDeleteDBFromTree, tree.acDeleteDBFromTree}, {a.acNewQueryByTree, tree.acNewQueryByTree},
        {a.acEditTable, tree.acEditTable},               {a.acCopyTreeItemPath, tree.acCopyTreeItemPath},
        {a.acRefreshTreeItem, tree.acRefreshTreeItem},   {a.acScriptCreate, tree.acScriptCreate},
        {a.acScriptSelect, tree.acScriptSelect},
    };
    for (const auto& [own, treeAction] : treeCommands) {
        // Copied to a plain variable because structured bindings cannot be captured by lambdas
        // before C++20.
        QAction* target = treeAction;
        a.Bind(own, [target] { target->trigger(); }, [target] { return target->isEnabled(); });
    }

    TSQLTabs& tabs = *m_tabs;
    // Shared test: the commands bound with it need a current SQL frame.
    auto hasFrame = [this] { return m_tabs->CurrentSQLFrame() != nullptr; };
    // Hides the recent-files panel, then does nothing while a tab is still being created, so a
    // repeated press starts no second tab. It stays disabled while no default database is set.
    a.Bind(a.acNewQuery, [this] {
        HideMenuPanel(pnRecentFiles, sbRecentFiles);
        if (!m_tabs->TabCreating())
            m_tabs->DoNewQuery(FDefaultDB, QString(), nullptr, QString(), true);
    }, [this] { return !FDefaultDB.isEmpty(); });
    // &tabs refers to the object m_tabs points to, so these lambdas must not outlive it.
    a.Bind(a.acOpenFile, [&tabs] { tabs.acOpenFileExecute(); });
    a.Bind(a.acSaveFile, [&tabs] { tabs.acSaveFileExecute(); }, [this] {
        const TSQLTabFile* tab = m_tabs->CurrentFile();
        return tab && tab->CanSave();
    });
    a.Bind(a.acSaveFileAs, [&tabs] { tabs.acSaveFileAsExecute(); }, hasFrame);
    a.Bind(a.acCloseCurrFrame, [&tabs] { tabs.acCloseCurrFrameExecute(); }, hasFrame);
    a.Bind(a.acCloseAllTabs, [&tabs] { tabs.CloseAllTabs(false); }, hasFrame);
    // Needs a current frame and at least two tabs.
    a.Bind(a.acCloseAllButThis, [&tabs] { tabs.CloseAllButCurrent(); },
           [this] { return m_tabs->CurrentSQLFrame() && m_tabs->Count() > 1; });
    a.Bind(a.acDisconnectAll, [&tabs] { tabs.acDisconnectAllExecute(); }, hasFrame);
    // The table list opens only while the editor has the focus; otherwise the command does
    // nothing.
    a.Bind(a.acShowTablesCompletionList, [this] {
        TfraSQLFrame* frame = m_tabs->CurrentSQLFrame();
        if (frame && frame->EditorHasFocus())
            frame->Completion()->ShowTablesCompletionList();
    }, hasFrame);
    a.Bind(a.acNextTab, [&tabs] { tabs.acNextTabExecute(); });
    a.Bind(a.acPrevTab, [&tabs] { tabs.acPrevTabExecute(); });
    // A fresh TPaneFocus is made for each press: Cycle(true) moves to the next pane, and
    // Cycle(false) to the previous one.
    a.Bind(a.acNextPane, [this] { TPaneFocus(*this).Cycle(true); });
    a.Bind(a.acPrevPane, [this] { TPaneFocus(*this).Cycle(false); });
    connect(pnRecentFiles, &TRecentFilesPanel::fileChosen, &tabs, &TSQLTabs::OpenRecentFile);

    sbNewQuery3->setToolTip(a.acNewQuery->toolTip());
    connect(sbNewQuery3, &QToolButton::clicked, a.acNewQuery, &QAction::trigger);
    // The strip button follows every change of acNewQuery's enabled state, and is set once below
    // for the state at bind time.
    connect(a.acNewQuery, &QAction::changed, sbNewQuery3,
            [this] { sbNewQuery3->setEnabled(Actions->acNewQuery->isEnabled()); });
    sbNewQuery3->setEnabled(a.acNewQuery->isEnabled());
}

// The order matters: Actions before CreateMenuPanel, m_tabs and m_updateCheck before BindActions,
// and settings before the brushes, the default database and the tab restore, which all read them.
void TfrmSKVO::FormCreate(TfrmLogo* splash)
{
    setWindowTitle(ApplicationTitle());
    resize(1000, 600);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Actions = new TMainActions(this);
    CreateLayout();
    CreateMenuPanel();
    m_tabs = new TSQLTabs(*this);
    m_updateCheck = new TUpdateCheck(m_dm, this);
    // What the status-bar link runs; see lbStatus0LinkClick.
    OnCheckForUpdates = [this] { m_updateCheck->CheckOnDemand(); };
    connect(m_updateCheck, &TUpdateCheck::newVersionFound, this, [this] {
        // check_for_updates is the target that lbStatus0LinkClick matches.
        SetStatusText(QStringLiteral("New version is available. Click <a href=\"check_for_updates\">here</a> for update"));
    });
    BindActions();
    // A history write that fails (a full disk) says so once in the status bar; the runs go on.
    if (const std::shared_ptr<RunHistory>& history = m_dm.History()) {
        const QPointer<TfrmSKVO> self(this);
        // The status bar is touched only through a call queued to qApp. If the window is destroyed
        // before that call runs, self is null and the message is dropped.
        history->onWriteFailed = [self](const QString& reason) {
            QMetaObject::invokeMethod(
                qApp,
                [self, reason] {
                    if (self)
                        self->SetStatusText(QStringLiteral("History could not be written: %1").arg(reason));
                },
                Qt::QueuedConnection);
        };
    }
    // An SSH server with a host key not yet known is asked about, whichever thread opens.
    m_dm.FDManager().setHostKeyQuestion(HostKeyQuestionInMessageDialog());

    // Settings load before InitThemeBrushes, which reads darkTheme.
    LoadObligatoryParameters();
    InitThemeBrushes();

    // Idle and exception handlers.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TfrmSKVO::AppIdle);
    // The lambda captures this; the destructor clears the handler again.
    TSkarvoApplication::SetExceptionHandler([this](std::exception_ptr e) { AppException(e); });
    connect(qApp, &QApplication::focusChanged, this, &TfrmSKVO::FocusChanged);

    SetStatusText(QString());
    FGridHint.clear();

    loLeft->ReInitTree(TTreeArea::VisibleRowsSQL());
    // The list comes back through ActualDBListChanged; GetDefaultDB then resolves the stored
    // default against the data module.
    LoadActualDBList();
    GetDefaultDB();

    pnMM->hide();
    pnRecentFiles->hide();
    SB->loStatusBarToolTip->hide();

    // RestoreTabs may leave a status text, and the tightened-files text is appended to it below.
    m_tabs->RestoreTabs(splash);
    if (!m_dm.TightenedFiles().isEmpty()) {
        // After what the tab restore reported, not instead of it.
        const QString restored = StatusText();
        const QString tightened = TightenedFilesText(m_dm.TightenedFiles());
        // Two spaces separate the restore text from the tightened-files text; with no restore
        // text, the tightened text stands alone.
        SetStatusText(restored.isEmpty() ? tightened : restored + QStringLiteral("  ") + tightened);
    }

    if (!m_dm.ReadOnlyNotice().isEmpty()) {
        SetStatusText(m_dm.ReadOnlyNotice());
        // Once the window is up, so that the message is not hidden behind the splash.
        QTimer::singleShot(0, this, [this] { ShowMessageDlg(m_dm.ReadOnlyNotice(), mtWarning, mbOK); });
    }

    MessageDlg(); // the program's message dialog exists from now on
    ApplyNewStyle();
    // A theme or SQL font chosen in the options: every open window follows at once.
    connect(&TThemeNotifier::instance(), &TThemeNotifier::styleChanged, this, &TfrmSKVO::ApplyNewStyle);
    // Sets the actions' enabled states before the first idle pass.
    Actions->UpdateActions();
}

// Gives the tree `width` and the rest of the current total to the tab area. The total is at least
// width + 100, so before the splitter has any size (0 and 0), a width of 250 gives sizes 250 and
// 100. A negative width counts as 0, and the tab area never gets less than 1.
void TfrmSKVO::ApplyTreeWidth(int width)
{
    const QList<int> sizes = splLeft->sizes();
    const int total = std::max(sizes.value(0) + sizes.value(1), width + 100);
    splLeft->setSizes({std::max(width, 0), std::max(total - std::max(width, 0), 1)});
    floTabs->ResizeTabsLayout();
}

int TfrmSKVO::TreeWidth() const
{
    // 0 when the tree is collapsed.
    return splLeft->sizes().value(0);
}

void TfrmSKVO::SetTreeWidth(int width)
{
    ApplyTreeWidth(width);
}

// ---------------------------------------------------------------- settings

void TfrmSKVO::LoadObligatoryParameters()
{
    // The options dialog is made on the first load and reused; later calls only refresh what it
    // shows.
    if (!FOptions) {
        FOptions = new TfrmOptions(settings(), this);
        FOptions->IconFile = m_dm.ProgramDir() + QStringLiteral("/skarvo.svg");
        // The options ask for the current editor's font through this callback; it gives nullopt
        // when no tab is open.
        FOptions->CurrentEditorFont = [this]() -> std::optional<QFont> {
            if (const TfraSQLFrame* frame = CurrentSQLFrame())
                return frame->EditorFont();
            return std::nullopt;
        };
    }
    // The result pane's default height is a quarter of the primary screen's height: 270 on a
    // 1080-pixel screen.
    Settings::Defaults defaults;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        defaults.tcrsHeight = screen->size().height() / 4;
    defaults.sqlFontFamily = SQLFontFamily(QString());
    // load gets the number of notices and a test of whether a recent-file path is an existing
    // file.
    settings().load(m_dm.FSettingsINI(), defaults, static_cast<int>(StatusBarToolTips().size()),
                    [](const QString& path) { return QFileInfo(path).isFile(); });
    const Settings& s = settings();
    SetDefaultDB(s.defaultDB);
    // The width read from the file is kept in FTreeWidth, so hiding the tree and zen mode can
    // bring it back.
    FTreeWidth.setStored(s.treeWidth);
    ApplyTreeWidth(s.treeWidth);
    if (!m_themeApplied) {
        // Later loads (after "Save" in the options) leave switching to ApplyNewStyle.
        m_themeApplied = true;
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
            Theme::apply(*app, s.darkTheme);
    }
    FOptions->ShowSettings();
    if (const std::shared_ptr<RunHistory>& history = m_dm.History())
        history->setLimit(s.historySize);
    pnRecentFiles->SetFiles(s.recentFiles);
    SB->SetClosedNotices(s.hiddenToolTips);
}

void TfrmSKVO::SaveObligatoryParameters()
{
    Settings& s = settings();
    // normalGeometry is used while it is valid, since it keeps the restore size of a maximized or
    // full-screen window; otherwise geometry() is taken.
    const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
    // Stored as edges with right = left + width: a 1000 x 600 window at (100, 50) gives (100, 50,
    // 1100, 650).
    s.boundsRect = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    s.isMaximized = isMaximized();
    s.defaultDB = FDefaultDB;
    // Zen mode is not kept between runs, so neither is the tree it hid.
    s.treeWidth = FZenMode && TreeWidth() <= TreeAreaWidth::kHiddenLimit ? FTreeWidth.stored() : TreeWidth();
    pnRecentFiles->sbxRecentFilesFilter->clear();
    std::optional<int> tcrsHeight;
    // The result-pane height is taken only from a current frame that has an editor pane and a
    // bottom part over 10 pixels; otherwise the stored value stays.
    if (const TfraSQLFrame* frame = CurrentSQLFrame())
        if (frame->EditorPane() && frame->BottomHeight() > 10)
            tcrsHeight = frame->BottomHeight();
    if (tcrsHeight)
        s.tcrsHeight = *tcrsHeight;
    // The options as last saved: values of a visit ended with "Cancel" live only for this run.
    Settings written = s;
    FOptions->ValuesForFile().applyTo(written);
    written.save(m_dm.FSettingsINI(), tcrsHeight);
    // While closing, FormCloseQuery flushes again and reports the failure itself, so nothing is
    // shown here.
    if (const db::Result<> flushed = m_dm.FlushSettings(); !flushed.ok() && !m_closing)
        SetStatusText(SettingsNotSavedText(flushed.message()), 10);
}

QString TfrmSKVO::SettingsNotSavedText(const QString& error) const
{
    return QStringLiteral("Could not save the settings to \"%1\": %2. The file keeps the settings it had.")
        .arg(QDir::toNativeSeparators(m_dm.FSettingsINI().fileName()), error);
}

void TfrmSKVO::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Runs FormShow on the first show only; later shows, such as the one after toggling
    // stay-on-top, skip it.
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TfrmSKVO::FormShow()
{
    const Settings& s = settings();
    if (s.isMaximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        // An empty stored rectangle (none saved yet) keeps the default size instead of making
        // the window vanish.
        const BoundsRect& b = s.boundsRect;
        // Edges back to a rectangle: (100, 50, 1100, 650) gives 1000 x 600 at (100, 50).
        const QRect r(QPoint(b.left, b.top), QSize(b.right - b.left, b.bottom - b.top));
        if (r.width() > 0 && r.height() > 0)
            setGeometry(r);
    }
    loLeft->grTree->setFocus();
    // Once the window is there: the unsaved texts of user files a crash left behind.
    QTimer::singleShot(0, m_tabs, &TSQLTabs::OfferRecoveredText);
}

void TfrmSKVO::closeEvent(QCloseEvent* event)
{
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

bool TfrmSKVO::FormCloseQuery()
{
    // One report at the end: the settings are written again after the tabs closed.
    m_closing = true;
    // Resets m_closing on every way out of this method.
    const auto done = qScopeGuard([this] { m_closing = false; });
    SaveObligatoryParameters();
    IniFile& ini = m_dm.FSettingsINI();
    // Copied before the section is cleared, so that a refused close can write it back.
    const QList<QPair<QString, QString>> openedBefore = ini.values(QStringLiteral("OpenedFiles"));
    ini.eraseSection(QStringLiteral("OpenedFiles"));
    const bool canClose = CloseAllTabs(true);
    if (!canClose) {
        // The window stays as it was, and so does the record of the tabs to reopen.
        ini.eraseSection(QStringLiteral("OpenedFiles"));
        for (const auto& [key, value] : openedBefore)
            ini.writeString(QStringLiteral("OpenedFiles"), key, value);
    }
    // A failed flush is reported once. If the program is about to end, it is shown in a dialog; if
    // the window stays open, it appears in the status bar for 10 seconds.
    if (const db::Result<> flushed = m_dm.FlushSettings(); !flushed.ok()) {
        if (canClose)
            ShowMessageDlg(SettingsNotSavedText(flushed.message()), mtError, mbOK);
        else
            SetStatusText(SettingsNotSavedText(flushed.message()), 10);
    }
    return canClose;
}

bool TfrmSKVO::CloseAllTabs(bool closingApp)
{
    return m_tabs->CloseAllTabs(closingApp);
}

TfraSQLFrame* TfrmSKVO::CurrentSQLFrame() const
{
    return m_tabs->CurrentSQLFrame();
}

// zeroIndex moves an existing entry to the top; otherwise the file is added through addRecentFile
// with false. Either way, the panel shows the updated list.
void TfrmSKVO::AddRecentFilesMenuItem(const QString& fileName, bool zeroIndex)
{
    if (zeroIndex)
        settings().moveRecentFileToTop(fileName);
    else
        settings().addRecentFile(fileName, false);
    pnRecentFiles->SetFiles(settings().recentFiles);
}

// ---------------------------------------------------------------- services

void TfrmSKVO::SetStatusText(const QString& text, int seconds)
{
    SB->SetStatusText(text, seconds);
}

QString TfrmSKVO::StatusText() const
{
    return SB->StatusText();
}

void TfrmSKVO::ShowStatusBarToolTip(int index)
{
    SB->ShowStatusBarToolTip(index);
}

void TfrmSKVO::HideMenuPanel(TDropDownPanel* panel, QAbstractButton* button)
{
    panel->HideMenuPanel(button);
}

void TfrmSKVO::PositionMenuPanel(TDropDownPanel* panel, QWidget* button)
{
    panel->PositionMenuPanel(button);
}

void TfrmSKVO::SetDefaultDB(const QString& path)
{
    FDefaultDB = path;
    loLeft->ShowDefaultDB(path);
}

void TfrmSKVO::GetDefaultDB()
{
    // ResolveDefaultDB chooses the path from the data module and the current value; SetDefaultDB
    // also marks it in the tree.
    SetDefaultDB(ResolveDefaultDB(m_dm, FDefaultDB));
}

void TfrmSKVO::LoadActualDBList()
{
    loLeft->Tree->LoadActualDBList(); // hands the list back through ActualDBListChanged
}

// ---------------------------------------------------------------- the tree's host

Theme::Colors TfrmSKVO::HostColors() const
{
    return Theme::colors(m_dm.settings().darkTheme);
}

void TfrmSKVO::ActualDBListChanged(const QString& list)
{
    FActualDBList = list;
    // The frame reads the new list through ActualDBList() and keeps its own selected database.
    if (TfraSQLFrame* frame = CurrentSQLFrame())
        frame->UpdateDBList(QString());
}

QList<DriverReloadGuard::Tab> TfrmSKVO::QueryTabs() const
{
    // One entry per tab, holding its caption (empty without a header) and whether its query is
    // running. Frame() is dereferenced, so each tab needs a frame.
    QList<DriverReloadGuard::Tab> tabs;
    for (TSQLTabFile* tab : m_tabs->Tabs())
        tabs.append({tab->Header() ? tab->Header()->Caption() : QString(), tab->Frame()->QueryInProgress()});
    return tabs;
}

bool TfrmSKVO::OpenQueryTab(const QueryTabRequest& request)
{
    // A named tab is a table's: the name is its caption and its automatic file's name.
    TfraSQLFrame* frame = request.tableName.isEmpty()
                              ? m_tabs->NewQueryForTreeItem(request.dbPath)
                              : m_tabs->OpenTableInNewTab(request.dbPath, request.tableName, QString());
    // With no frame made, the request is not started and the caller gets false.
    if (!frame)
        return false;
    frame->Start(request);
    return true;
}

void TfrmSKVO::FocusEditor()
{
    if (TfraSQLFrame* frame = CurrentSQLFrame())
        frame->FocusEditor();
}

bool TfrmSKVO::EditorWantsTab() const
{
    const TfraSQLFrame* frame = CurrentSQLFrame();
    return frame && frame->EditorWantsTab();
}

QString TfrmSKVO::SettingsDir() const
{
    return m_dm.SettingsDir();
}

void TfrmSKVO::InitThemeBrushes()
{
    // The tree and header brushes follow the theme on each call. The gray, search-result and
    // change-track brushes are set only while FGrayBrush still has no style, that is, on the first
    // call. A search colour set later through SetSearchResultColor therefore survives theme
    // changes.
    const Theme::Colors c = Theme::colors(settings().darkTheme);
    FTreeBrushBG = QBrush(c.treeBG);
    FTreeBrushText = QBrush(c.treeText);
    FTreeSelBrush = QBrush(c.selection);
    FTreeBrushBGAlt = QBrush(c.treeBGAlt);
    FGridHeaderBrush = QBrush(c.gridHeader);
    if (FGrayBrush.style() == Qt::NoBrush) {
        FGrayBrush = QBrush(c.gray);
        FSearchResBrush = QBrush(c.searchResult);
        FChangeTrackBrush = QBrush(c.changeTrack);
    }
}

void TfrmSKVO::SetSearchResultColor(const QColor& color)
{
    // An invalid colour is ignored, and the brush and the theme keep the previous one.
    if (!color.isValid())
        return;
    FSearchResBrush.setColor(color);
    Theme::setSearchResultColor(color);
}

void TfrmSKVO::ApplyNewStyle()
{
    // Brushes come first because loHide below takes FTreeBrushText's colour. The application theme
    // is switched only when it differs from the setting.
    InitThemeBrushes();
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        if (Theme::isDark() != settings().darkTheme)
            Theme::apply(*app, settings().darkTheme);
    if (TfMessageDlg* dlg = MessageDlg())
        dlg->setPalette(QApplication::palette());
    loLeft->ApplyTheme();
    loHide->SetLineColor(FTreeBrushText.color());
    SB->ApplyTheme();
    pnMM->ApplyTheme();
    pnRecentFiles->ApplyTheme();
    // The tab pages' hints and every tab header use the tree's font.
    TC->SetHintFont(loLeft->grTree->font());
    for (TfraSQLTab* header : floTabs->Headers()) {
        header->SetCaptionFont(loLeft->grTree->font());
        header->ApplyTheme();
    }
    UpdateImages(this);
}

void TfrmSKVO::UpdateImages(QWidget* parent)
{
    AppIcons::updateImages(parent);
}

// Shows a string cell's text as a tooltip only when the text is wider than its column. Non-string
// values, points outside any cell and texts that fit clear the hint.
void TfrmSKVO::ShowGridCellHint(TQoGrid* grid, const QPoint& viewportPos)
{
    QString text;
    try {
        const TCellCoord cell = grid->CellAt(viewportPos);
        TQoColumn* column = cell.X >= 0 ? grid->GetColumn(cell.X) : nullptr;
        // Negative coordinates mean no cell, so the index stays invalid.
        const QModelIndex index = column && cell.Y >= 0 ? grid->CellIndex(cell.X, cell.Y) : QModelIndex();
        if (index.isValid()) {
            const QVariant value = index.data(Qt::EditRole);
            if (value.metaType().id() == QMetaType::QString) {
                text = value.toString();
                qsizetype start = 0;
                // Skips leading spaces and control characters (anything up to ' '), then keeps at
                // most 1000 characters.
                while (start < text.size() && text[start] <= QLatin1Char(' '))
                    ++start;
                text = text.mid(start, 1000);
                // In a 120-pixel column the limit is 116: a text measuring 110 fits and gets no
                // hint, while one measuring 130 does get one.
                if (column->Width() - 4 > grid->MeasureMetrics().horizontalAdvance(text))
                    text.clear();
            }
        }
    } catch (...) {
        // Any failure while reading the cell means no hint.
        text.clear();
    }
    FGridHint = text;
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(grid->viewport()->mapToGlobal(viewportPos), text, grid->viewport());
}

void TfrmSKVO::HideGridCellHint()
{
    FGridHint.clear();
    QToolTip::hideText();
}

void TfrmSKVO::DoNewQuery(const QString& dbName, const QString& fileName, db::MemTablePtr table,
                          const QString& connStr, bool doConnect)
{
    m_tabs->DoNewQuery(dbName, fileName, std::move(table), connStr, doConnect);
}

QString TfrmSKVO::CurrentSQLTabCaption() const
{
    const TfraSQLTab* header = m_tabs->CurrentHeader();
    return header ? header->Caption() : QString();
}

// ---------------------------------------------------------------- commands

void TfrmSKVO::sbMainMenuClick()
{
    // Only one drop-down is open at a time. The button's checked state is read from the panel
    // after the toggle.
    HideMenuPanel(pnRecentFiles, sbRecentFiles);
    pnMM->Toggle();
    sbMainMenu->setChecked(pnMM->isVisible());
    PositionMenuPanel(pnMM, sbMainMenu);
}

int TfrmSKVO::RecentFilesMaxHeight() const
{
    // From the top of the tab area to the bottom of the window, less one button height: a
    // 600-pixel window, loClient at y 0 and a 32-pixel button allow 568.
    return height() - loClient->mapTo(this, QPoint(0, 0)).y() - sbRecentFiles->height();
}

void TfrmSKVO::sbRecentFilesClick()
{
    HideMenuPanel(pnMM, sbMainMenu);
    // The list is refreshed and sized only when the panel is about to open.
    if (!pnRecentFiles->isVisible()) {
        pnRecentFiles->SetFiles(settings().recentFiles);
        pnRecentFiles->ResizeRecentFilesMenu(RecentFilesMaxHeight());
    }
    pnRecentFiles->Toggle();
    sbRecentFiles->setChecked(pnRecentFiles->isVisible());
    PositionMenuPanel(pnRecentFiles, sbRecentFiles);
    if (pnRecentFiles->isVisible())
        pnRecentFiles->sbxRecentFilesFilter->setFocus();
}

void TfrmSKVO::FocusChanged(QWidget* old, QWidget* now)
{
    // Focus coming back with the window's activation is no change of the focused control.
    if (!old || !now || now->window() != this)
        return;
    // The main menu closes when focus moves to a control outside it; the recent-files panel is not
    // closed here.
    if (pnMM->isVisible() && !pnMM->isAncestorOf(now))
        HideMenuPanel(pnMM, sbMainMenu);
}

void TfrmSKVO::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The panels stay under their buttons when the window changes size.
    PositionMenuPanel(pnMM, sbMainMenu);
    PositionMenuPanel(pnRecentFiles, sbRecentFiles);
    floTabs->ResizeTabsLayout();
}

void TfrmSKVO::loHideClick()
{
    // FTreeWidth.toggle works out the new width from the current one.
    ApplyTreeWidth(FTreeWidth.toggle(TreeWidth()));
}

void TfrmSKVO::acZenModeExecute()
{
    // FZenMode is flipped first, so enterZen runs when entering zen mode and leaveZen when leaving
    // it, each given the current width.
    FZenMode = !FZenMode;
    ApplyTreeWidth(FZenMode ? FTreeWidth.enterZen(TreeWidth()) : FTreeWidth.leaveZen(TreeWidth()));
    SB->setVisible(!FZenMode);
    Actions->acZenMode->setChecked(FZenMode);
    if (FZenMode) {
        showFullScreen();
    } else {
        // Normal, then maximized: leaving zen mode always ends with a maximized window.
        showNormal();
        showMaximized();
    }
}

void TfrmSKVO::acStayOnTopExecute()
{
    // Only when turning stay-on-top on are the maximized and full-screen states dropped first.
    const bool onTop = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (!onTop)
        setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    setWindowFlag(Qt::WindowStaysOnTopHint, !onTop);
    // Changing a window flag hides a visible top-level window, so show() brings it back.
    show();
    Actions->acStayOnTop->setChecked(windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

void TfrmSKVO::acNewGUIDExecute()
{
    // When NewGuidText gives nothing, the clipboard keeps what it had.
    if (const auto guid = NewGuidText())
        QGuiApplication::clipboard()->setText(*guid);
}

void TfrmSKVO::acScriptMapperExecute()
{
    // Made on the first use and kept; later calls only bring it to the front.
    if (!FScriptMapper) {
        FScriptMapper = new TfrmScriptMapper(&m_dm, this, this);
        FScriptMapper->OpenScript = [this](const QString& text) {
            // Skipped while a tab is being created; otherwise the script goes into the tab that is
            // current after DoNewQuery.
            if (m_tabs->TabCreating())
                return;
            m_tabs->DoNewQuery(FDefaultDB, QString(), nullptr, QString(), true);
            if (TfraSQLFrame* frame = m_tabs->CurrentSQLFrame())
                frame->SetText(text);
        };
    }
    FScriptMapper->show();
    FScriptMapper->raise();
    FScriptMapper->activateWindow();
}

void TfrmSKVO::acHistoryExecute()
{
    HideMenuPanel(pnMM, sbMainMenu);
    if (!FHistory) {
        FHistory = new TfrmHistory(m_dm.History(), this);
        FHistory->OpenInNewTab = [this](const QString& path, const QString& text) {
            if (m_tabs->TabCreating())
                return;
            // An empty path falls back to the default database.
            m_tabs->DoNewQuery(path.isEmpty() ? FDefaultDB : path, QString(), nullptr, QString(), true);
            if (TfraSQLFrame* frame = m_tabs->CurrentSQLFrame())
                frame->SetText(text);
        };
        // Inserts into the current tab and gives focus back to this window's editor; with no
        // current tab, nothing happens.
        FHistory->InsertAtCaret = [this](const QString& text) {
            if (TfraSQLFrame* frame = m_tabs->CurrentSQLFrame()) {
                frame->InsertAtCaret(text);
                activateWindow();
                frame->FocusEditor();
            }
        };
    }
    // Reloaded on every open, so the list shows the runs made since the last visit.
    FHistory->Reload();
    FHistory->show();
    FHistory->raise();
    FHistory->activateWindow();
}

void TfrmSKVO::acSetDefaultDBExecute()
{
    const int row = loLeft->SelectedRow();
    if (row < 0)
        return;
    // The selected row's path, cut to level 2, becomes the default database.
    SetDefaultDB(CutIdToLevel(loLeft->Row(row).FullName, 2));
}

void TfrmSKVO::acOptionsExecute()
{
    HideMenuPanel(pnMM, sbMainMenu);
    // On OK, the values are marked as stored, written, read back so the window takes them on, and
    // the style is applied again.
    if (FOptions->exec() != QDialog::Accepted)
        return;
    FOptions->MarkStored();
    SaveObligatoryParameters();
    LoadObligatoryParameters();
    ApplyNewStyle();
}

void TfrmSKVO::acAboutExecute()
{
    HideMenuPanel(pnMM, sbMainMenu);
    TfrmAbout about(m_dm.ProgramDir() + QStringLiteral("/skarvo.svg"), this);
    about.exec();
}

void TfrmSKVO::StartUpdateCheck()
{
    m_updateCheck->StartupCheck(DayNumber(QDate::currentDate()));
}

void TfrmSKVO::lbStatus0LinkClick(const QString& target)
{
    // Only the check_for_updates link is handled, with case ignored; the status text is cleared
    // before the check starts.
    if (target.compare(QStringLiteral("check_for_updates"), Qt::CaseInsensitive) != 0)
        return;
    SetStatusText(QString());
    if (OnCheckForUpdates)
        OnCheckForUpdates();
}

void TfrmSKVO::keyPressEvent(QKeyEvent* event)
{
    // Keys no control took: the current tab's commands work wherever the focus is.
    TfraSQLFrame* frame = CurrentSQLFrame();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // F5 without Ctrl runs the query, and Ctrl+R shows or hides the results.
    if (frame && event->key() == Qt::Key_F5 && !ctrl) {
        frame->TriggerExecute();
        event->accept();
        return;
    }
    if (frame && event->key() == Qt::Key_R && ctrl) {
        frame->TriggerShowHideResults();
        event->accept();
        return;
    }
    if (frame && event->key() == Qt::Key_Escape) {
        // The completion list first, then the find panel.
        if (frame->Completion()->IsShown())
            frame->Completion()->HideCompletionList();
        else if (frame->FindPanelShown())
            frame->ShowFindPanel(false);
        // Escape is accepted even when neither the list nor the panel is open, so it goes no
        // further.
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// ---------------------------------------------------------------- idle and exceptions

void TfrmSKVO::AppIdle()
{
    // Runs each time the event loop is about to wait, so action states are refreshed after every
    // batch of events.
    Actions->UpdateActions();
    if (TfraSQLFrame* frame = CurrentSQLFrame()) {
        // After a tab change, focus returns to the frame's last used control if that control can
        // still take focus; otherwise it goes to the editor. The flag is then cleared, so this
        // happens once per change.
        if (FTabChanging) {
            QWidget* last = frame->LastActiveControl();
            if (last && last->isVisible() && last->isEnabled() && last->focusPolicy() != Qt::NoFocus &&
                frame->isAncestorOf(last))
                last->setFocus();
            else
                frame->FocusEditor();
            FTabChanging = false;
        } else if (QWidget* focused = QApplication::focusWidget(); focused && frame->isAncestorOf(focused)) {
            // Otherwise, the focused control inside the frame is remembered for the next switch
            // back.
            frame->SetLastActiveControl(focused);
        }
    }
    // m_startUpFilePending stops repeated idle passes from queuing more than one timer. The name
    // is cleared before the open, so the file is opened only once.
    if (!m_startUpFile.isEmpty() && !m_startUpFilePending) {
        // Opened from the event loop, not from inside its wait.
        m_startUpFilePending = true;
        QTimer::singleShot(0, this, [this] {
            const QString file = m_startUpFile;
            m_startUpFile.clear();
            m_startUpFilePending = false;
            if (!file.isEmpty() && !m_tabs->FileIsOpened(file, true))
                m_tabs->DoNewQuery(FDefaultDB, file, nullptr, QString(), true);
        });
    }
}

void TfrmSKVO::OpenFilesFromAnotherStart(const QStringList& files)
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    // Each file that is not already open goes into a new tab on the default database.
    for (const QString& file : files)
        if (!m_tabs->FileIsOpened(file, true))
            m_tabs->DoNewQuery(FDefaultDB, file, nullptr, QString(), true);
}

void TfrmSKVO::AppException(std::exception_ptr exception)
{
    // Read before anything else runs, since the saving below can throw again.
    const quintptr address = LastThrowAddress();
    // The users' texts first: automatic files of changed tabs (user files are never written).
    try {
        // A failure here is swallowed so that the settings are still saved and the report still
        // shown.
        m_tabs->WriteAutomaticFiles();
    } catch (...) {
    }
    SaveObligatoryParameters();
    QString message, className;
    try {
        // Rethrown only to read what() and the dynamic type's name; anything not derived from
        // std::exception is reported as unknown.
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        message = QString::fromLocal8Bit(e.what());
        className = currentExceptionClass();
    } catch (...) {
        message = QStringLiteral("Unknown exception");
        className = currentExceptionClass();
    }
    const QString text = ExceptionReportText(message, className, address);
    AddToErrorLogDebug(text);
    // When OnShowException is set, it replaces the message box.
    if (OnShowException)
        OnShowException(text);
    else
        QMessageBox::critical(this, ApplicationTitle(), text);
}
