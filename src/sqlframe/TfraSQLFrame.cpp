/*
 * A SQL tab: a database bar, an editor with gutter and status line, a splitter bar and a tabbed
 * results area holding result frames and a messages log. LayoutParts places these by hand, top to
 * bottom, and LayoutFloating puts the progress strip, the hide strip and the run-as panel over
 * them. Running is left to a TSQLRunEngine built on m_gate; its connection-state notices may
 * arrive on any thread and are posted back before they touch controls. Action states are
 * recomputed whenever the event loop is about to wait. Shutdown releases the connection, detaches
 * the engine, deletes the gate and then the result frames.
 */
#include "TfraSQLFrame.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QFontDatabase>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "SQLFrameServices.h"
#include "TAniIndicator.h"
#include "TCompletionController.h"
#include "TDBStateIndicator.h"
#include "TDatabaseSelector.h"
#include "TFindPanel.h"
#include "TMarkScrollBar.h"
#include "datamodule/TRunContext.h"
#include "datamodule/TSQLRunEngine.h"
#include "TSplitterBar.h"
#include "controls/QoSystem.h"
#include "controls/TStyleTweaks.h"
#include "controls/Theme.h"
#include "controls/SQLMemoHighlights.h"
#include "controls/TQoGrid.h"
#include "controls/TQoGridStatusBar.h"
#include "controls/TQoMemo.h"
#include "datamodule/ResultsAreaHeight.h"
#include "datamodule/SqlRunMessages.h"
#include "datamodule/TDM.h"
#include "grid/GridFrameIcons.h"
#include "grid/TPaintBox.h"
#include "grid/GridFrameServices.h"
#include "grid/TfraGridFrame.h"

namespace {

// The services of a frame made without a main window: no database list, no notices, the
// program's own dialogs.
class TFrameOnItsOwn final : public SQLFrameServices {
public:
    // An empty database list and a status tip that does nothing; the other SQLFrameServices
    // members keep their base behaviour.
    QString ActualDBList() const override { return {}; }
    void ShowStatusBarToolTip(int) override {}
};

} // namespace

// m_services points to the caller's services or to the owned fallback; the initializer reads
// m_ownServices.get(), so that member must be declared, and so initialised, before m_services.
TfraSQLFrame::TfraSQLFrame(TDM* dm, SQLFrameServices* services, QWidget* owner)
    : QWidget(owner), m_dm(dm), m_ownServices(services ? nullptr : std::make_unique<TFrameOnItsOwn>()),
      m_services(services ? services : m_ownServices.get())
{
    setObjectName(QStringLiteral("fraSQLFrame"));
    // The engine hangs on m_gate, a child of the tab that the destructor deletes explicitly after
    // detaching the engine.
    m_gate = new QObject(this);
    m_engine = TSQLRunEngine::Create(m_gate, dm);
    // The engine asks the tab, through BindDatabase, to tie a database path to a connect target.
    m_engine->SetDatabaseUi = [this](const QString& path, TConnectTarget& target) {
        return BindDatabase(path, target);
    };
    // A weak pointer: once the engine is gone, lock() fails and a late notice is dropped instead
    // of posting through a dead engine.
    const std::weak_ptr<TSQLRunEngine> weakEngine = m_engine;
    m_engine->Connection().SetStateHandler([weakEngine, this](TDBConnState state, const QString& hint) {
        // Any thread: the controls change on the UI thread, if the tab is still there.
        if (auto engine = weakEngine.lock())
            engine->Post([this, state, hint] { DBConnStateChanged(state, hint); });
    });

    // FBotPanelHeight is the height to restore when results are shown again; a negative setting
    // becomes 0.
    FBotPanelHeight = std::max(0, CurrentSettings().tcrsHeight);
    m_engine->Connection().SetLoginTimeout(CurrentSettings().connTO);
    m_bottomHeight = FBotPanelHeight;

    // The parts are stacked by LayoutParts(): the database bar, the editor area taking what is
    // left, the splitter and the results area at the height the user gave it.
    CreateActions();
    CreateExplainActions();
    CreateDBBar();
    CreateEditor();
    CreateEditorActions();
    CreateFindPanel();
    // Needs MemoCode, so it follows CreateEditor; its lambdas read the query text and database
    // when completion asks, not now.
    m_completion = new TCompletionController(MemoCode, this, m_dm, services);
    m_completion->TablesQuery = [this] { return FTablesCompletionListQuery; };
    m_completion->Database = [this] { return FDatabase; };
    CreateBottom();
    CreateProgressStrip();
    CreateRunAsPanel();
    ConnectRunEngine();

    // Every Create* call must come first, as LayoutParts and ApplyThemeColors use their widgets.
    // The splitter starts disabled, which gives it no height until ShowRSPanel enables it.
    SetBottomHeight(m_bottomHeight);
    SetSplitterDisabled(true);
    SetTCRSTabsSize();
    AdjustRSGridHeights();
    // The indicator shows "connecting" before the first real notice arrives.
    DBConnStateChanged(dbcsConnecting, QString());
    ApplyThemeColors();

    QueryTimer = new QTimer(this);
    // Every 900 ms while a query runs, QueryTimerTimer rewrites the progress text with the elapsed
    // time.
    QueryTimer->setInterval(900);
    connect(QueryTimer, &QTimer::timeout, this, &TfraSQLFrame::QueryTimerTimer);

    // aboutToBlock fires each time the event loop is about to wait, so action states follow the
    // text, the run state and the engine without a call at each change; with no dispatcher only
    // the explicit calls update them.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TfraSQLFrame::UpdateActions);
    UpdateActions();
}

TfraSQLFrame::~TfraSQLFrame()
{
    // Guarded by m_released, so it does nothing here if it already ran.
    ReleaseResources();
    // The engine's tasks may outlive the tab: from here on none of their steps reaches it.
    m_engine->Detach();
    // Cleared so nothing later in destruction reaches the deleted object.
    delete m_gate;
    m_gate = nullptr;
    // The result frames let go of their rows before the queries do.
    DestroyRSComponents();
}

// ---------------------------------------------------------------------------------------------
// construction

void TfraSQLFrame::CreateActions()
{
    acExecuteSQL = new QAction(QStringLiteral("Execute"), this);
    acExecuteSQL->setObjectName(QStringLiteral("acExecuteSQL"));
    acExecuteSQL->setToolTip(QStringLiteral("Run SQL text, splitting it by delimiter (semicolon by default)"));
    acExecuteSQL->setShortcut(QKeySequence(Qt::Key_F5));
    // F5 acts only while focus is inside this tab, so several open tabs don't compete for it.
    acExecuteSQL->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(acExecuteSQL, &QAction::triggered, this, [this] {
        // States are recomputed first: a shortcut can fire before the idle update, and a run must
        // not start on blank text or while another is active.
        UpdateActions();
        if (!acExecuteSQL->isEnabled())
            return;
        ToggleRunAsPanel(false);
        ExecuteSQL();
    });
    addAction(acExecuteSQL);

    acStopSQL = new QAction(QStringLiteral("Stop"), this);
    acStopSQL->setObjectName(QStringLiteral("acStopSQL"));
    connect(acStopSQL, &QAction::triggered, this, [this] {
        // Same check as Execute: Stop acts only while a query runs and is not already being
        // stopped.
        UpdateActions();
        if (acStopSQL->isEnabled())
            StopSQL();
    });
    addAction(acStopSQL);

    acShowHideRS = new QAction(this);
    acShowHideRS->setObjectName(QStringLiteral("acShowHideRS"));
    connect(acShowHideRS, &QAction::triggered, this, &TfraSQLFrame::ShowHideResults);
    addAction(acShowHideRS);
}

void TfraSQLFrame::CreateDBBar()
{
    loDB = new QWidget(this);
    loDB->setObjectName(QStringLiteral("loDB"));
    // Fixed 32 high; LayoutParts starts the editor right below it.
    loDB->setFixedHeight(32);
    // The filter re-places loDBList, sbFRDialog and the run-as panel when the bar resizes
    // (LayoutDBBar).
    loDB->installEventFilter(this);

    loDBList = new QWidget(loDB);
    loDBList->setObjectName(QStringLiteral("loDBList"));
    // loDBList is not in a layout of loDB: its size is set here once and LayoutDBBar only moves
    // it.
    loDBList->resize(650, 32);
    auto* row = new QHBoxLayout(loDBList);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    pbDBState = new TDBStateIndicator(loDBList);
    pbDBState->setObjectName(QStringLiteral("pbDBState"));
    connect(pbDBState, &TDBStateIndicator::clicked, this, &TfraSQLFrame::pbDBStateClick);
    row->addSpacing(7);
    row->addWidget(pbDBState);
    row->addSpacing(7);

    ceDatabase = new TDatabaseSelector(loDBList);
    ceDatabase->setFixedSize(503, 26);
    connect(ceDatabase, &TDatabaseSelector::picked, this, &TfraSQLFrame::ceDatabasePicked);
    row->addWidget(ceDatabase);

    sbExecute = new QToolButton(loDBList);
    sbExecute->setObjectName(QStringLiteral("sbExecute"));
    sbExecute->setFixedSize(76, 28);
    sbExecute->setToolTip(QStringLiteral("Run SQL code"));
    sbExecute->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The button triggers whichever action m_executeButtonAction holds: Execute when idle, Stop
    // while a query runs (SetQueryInProgress swaps it).
    connect(sbExecute, &QToolButton::clicked, this, [this] {
        if (m_executeButtonAction)
            m_executeButtonAction->trigger();
    });
    m_executeButtonAction = acExecuteSQL;
    row->addSpacing(2);
    row->addWidget(sbExecute);

    sbQueryPanel = new QToolButton(loDBList);
    sbQueryPanel->setObjectName(QStringLiteral("sbQueryPanel"));
    sbQueryPanel->setFixedSize(32, 28);
    sbQueryPanel->setCheckable(true);
    sbQueryPanel->setText(QStringLiteral("..."));
    sbQueryPanel->setToolTip(QStringLiteral("SQL execution options (press F1 for Help)"));
    // toggled passes the check state straight into ToggleRunAsPanel, which shows or hides the
    // panel to match.
    connect(sbQueryPanel, &QToolButton::toggled, this, &TfraSQLFrame::ToggleRunAsPanel);
    row->addWidget(sbQueryPanel);
    row->addStretch(1);

    // The find panel's toggle.
    sbFRDialog = new QToolButton(loDB);
    // A child of loDB, not loDBList, so LayoutDBBar pins it to the bar's right edge; it starts
    // disabled.
    sbFRDialog->setObjectName(QStringLiteral("sbFRDialog"));
    sbFRDialog->setFixedSize(46, 28);
    sbFRDialog->setCheckable(true);
    sbFRDialog->setEnabled(false);
    sbFRDialog->setIconSize(QSize(20, 20));
}

void TfraSQLFrame::CreateEditor()
{
    loEditor = new QWidget(this);
    loEditor->setObjectName(QStringLiteral("loEditor"));
    // The filter moves the progress strip and the hide strip whenever the editor area moves or
    // resizes.
    loEditor->installEventFilter(this);
    auto* grid = new QGridLayout(loEditor);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    pbGutter = new TPaintBox(loEditor);
    pbGutter->setObjectName(QStringLiteral("pbGutter"));
    pbGutter->setFixedWidth(40);
    grid->addWidget(pbGutter, 0, 0);

    MemoCode = new TQoMemo(loEditor);
    MemoCode->setObjectName(QStringLiteral("MemoCode"));
    MemoCode->SetGutter(pbGutter);
    connect(MemoCode, &TQoMemo::FoundTextColorChanged, this, &TfraSQLFrame::FoundTextColorChanged);
    InitSQLMemoHighlights(*MemoCode, m_dm);
    MemoCode->SetUseSyntaxHighlight(true);
    grid->addWidget(MemoCode, 0, 1);
    // Replaces the editor's own vertical scroll bar; setVerticalScrollBar makes the editor its
    // owner.
    sbMemoVert = new TMarkScrollBar(MemoCode);
    sbMemoVert->setObjectName(QStringLiteral("sbMemoVert"));
    MemoCode->setVerticalScrollBar(sbMemoVert);
    MemoCode->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(MemoCode, &QWidget::customContextMenuRequested, this, &TfraSQLFrame::ShowMemoMenu);
    // Both the editor and its viewport are filtered, as key events reach the editor and mouse
    // events its viewport; eventFilter hands both to MemoEvent.
    MemoCode->installEventFilter(this);
    MemoCode->viewport()->installEventFilter(this);
    pbGutter->OnPaint = [this](QPainter& p) { PaintGutter(p); };
    connect(MemoCode->document(), &QTextDocument::contentsChanged, this, &TfraSQLFrame::MemoCodeChange);
    connect(MemoCode, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        // dy != 0 means a scroll and a rect covering the whole viewport a full repaint; only then
        // is the gutter width recomputed and the gutter repainted, not on each small update such
        // as the cursor's blink.
        if (dy != 0 || rect.contains(MemoCode->viewport()->rect())) {
            UpdateGutterWidth();
            pbGutter->update();
        }
    });
    // Cursor moves and selection changes both refresh the position labels.
    connect(MemoCode, &QPlainTextEdit::cursorPositionChanged, this, &TfraSQLFrame::UpdateMemoStatus);
    connect(MemoCode, &QPlainTextEdit::selectionChanged, this, &TfraSQLFrame::UpdateMemoStatus);

    SBMemo = new QWidget(loEditor);
    SBMemo->setObjectName(QStringLiteral("SBMemo"));
    SBMemo->setFixedHeight(22);
    auto* bar = new QHBoxLayout(SBMemo);
    bar->setContentsMargins(4, 0, 4, 0);
    bar->setSpacing(0);
    lbSBMemoSimpleText = new QLabel(SBMemo);
    lbSBMemoSimpleText->setObjectName(QStringLiteral("lbSBMemoSimpleText"));
    lbMemoCurrPos = new QLabel(SBMemo);
    lbMemoCurrPos->setObjectName(QStringLiteral("lbMemoCurrPos"));
    // Fixed sizes: a new text (every keystroke) then repaints the label alone, without laying out
    // the editor's area again.
    lbMemoCurrPos->setFixedSize(250, SBMemo->height());
    lbMemoTotal = new QLabel(SBMemo);
    lbMemoTotal->setObjectName(QStringLiteral("lbMemoTotal"));
    lbMemoTotal->setFixedSize(200, SBMemo->height());
    bar->addWidget(lbSBMemoSimpleText, 1);
    bar->addWidget(lbMemoCurrPos);
    bar->addWidget(lbMemoTotal);
    // Row 1, spanning both columns, under the gutter and the editor.
    grid->addWidget(SBMemo, 1, 0, 1, 2);
    UpdateMemoStatus();
}

void TfraSQLFrame::CreateBottom()
{
    // rsBelow: dragging the bar up makes loBottom taller.
    SplitterClient = new TSplitterBar(TSplitterBar::rsBelow, this);
    SplitterClient->setObjectName(QStringLiteral("SplitterClient"));
    SplitterClient->installEventFilter(this);
    SplitterClient->setToolTip(QStringLiteral("Drag to resize the results, click the middle to hide or show datasets"));
    // Example: tab 600 high with a 32-high database bar: a drag asking for 700 is cut to 600 - 32
    // - 32 = 536.
    SplitterClient->OnResize = [this](int height) {
        // The editor keeps at least the database bar's height.
        SetBottomHeight(std::min(height, std::max(0, this->height() - loDB->height() - 32)));
    };
    // A click on the strip in the middle hides or shows the results; a drag that starts there
    // resizes them like one anywhere else on the bar.
    SplitterClient->OnClick = [this](const QPoint& pos) {
        // loHide's rect widened by 6 px each side and by a splitter height up and down, in tab
        // coordinates, so a click near the strip also counts.
        if (loHide->geometry().adjusted(-6, -kSplitterHeight, 6, kSplitterHeight)
                .contains(SplitterClient->mapTo(this, pos)))
            acShowHideRS->trigger();
    };
    SplitterClient->OnPaint = [this](QPainter& p) {
        if (!SplitterClient->isEnabled())
            return;
        // A 1 px line at mid-height, stronger under the mouse; the bar repaints itself on enter
        // and leave.
        QColor line = Theme::colors(Theme::isDark()).treeText;
        line.setAlphaF(SplitterClient->underMouse() ? 0.45f : 0.15f);
        p.fillRect(QRectF(0, SplitterClient->height() / 2.0 - 0.5, SplitterClient->width(), 1), line);
    };

    // A child of the tab, not of the bar, floating over it; LayoutFloating centres it on the
    // splitter.
    loHide = new TPaintBox(this);
    loHide->setObjectName(QStringLiteral("loHide"));
    loHide->setFixedSize(20, 5);
    loHide->setToolTip(QStringLiteral("Click to hide or show datasets"));
    loHide->setCursor(Qt::PointingHandCursor);
    loHide->installEventFilter(this); // its mouse goes to the bar: see SplitterClient->OnClick
    loHide->OnPaint = [this](QPainter& p) {
        // Drawn only with an enabled splitter, so a hidden results area shows neither line nor
        // strip.
        if (!SplitterClient->isEnabled())
            return;
        p.setPen(QPen(Theme::colors(Theme::isDark()).treeText, 1));
        p.drawLine(QPointF(0, 2.5), QPointF(loHide->width(), 2.5));
    };

    loBottom = new QWidget(this);
    loBottom->setObjectName(QStringLiteral("loBottom"));
    auto* bottom = new QVBoxLayout(loBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    tcRS = new QTabWidget(loBottom);
    tcRS->setObjectName(QStringLiteral("tcRS"));
    tcRS->setDocumentMode(true);
    bottom->addWidget(tcRS);
    // The bar measures drags against loBottom's height; OnResize applies the new height through
    // SetBottomHeight.
    SplitterClient->SetTarget(loBottom);

    // No parent here: addTab reparents it into tcRS.
    tiRS = new QWidget;
    tiRS->setObjectName(QStringLiteral("tiRS"));
    auto* rsLayout = new QVBoxLayout(tiRS);
    rsLayout->setContentsMargins(0, 0, 0, 0);
    rsLayout->setSpacing(0);
    // m_resultsArea's vertical layout holds the result frames and their splitters, above the label
    // and the trailing stretch.
    m_resultsArea = tiRS;
    lbNoRSReturned = new QLabel(QStringLiteral("No datasets returned"), tiRS);
    lbNoRSReturned->setObjectName(QStringLiteral("lbNoRSReturned"));
    lbNoRSReturned->setAlignment(Qt::AlignCenter);
    rsLayout->addWidget(lbNoRSReturned, 1);
    // The stretch stays the layout's last item: CreateNewGrid and CreateNewSplitter insert at
    // count() - 1 to keep it there.
    rsLayout->addStretch(0);
    tcRS->addTab(tiRS, QStringLiteral("Datasets"));

    tiMessages = new QWidget;
    tiMessages->setObjectName(QStringLiteral("tiMessages"));
    auto* msgLayout = new QVBoxLayout(tiMessages);
    msgLayout->setContentsMargins(0, 0, 0, 0);
    mMessages = new TQoMemo(tiMessages);
    mMessages->setObjectName(QStringLiteral("mMessages"));
    mMessages->setReadOnly(true);
    mMessages->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The script engine prints result rows as a text table: its columns line up in a fixed font.
    mMessages->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    msgLayout->addWidget(mMessages);
    tcRS->addTab(tiMessages, QStringLiteral("Messages"));
}

void TfraSQLFrame::CreateProgressStrip()
{
    // Floats over the editor's lower left corner; it shows only while a query runs
    // (SetQueryInProgress).
    loQueryInProgress = new QWidget(this);
    loQueryInProgress->setObjectName(QStringLiteral("loQueryInProgress"));
    loQueryInProgress->setFixedSize(249, 40);
    loQueryInProgress->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(loQueryInProgress);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    aniQueryInProgress = new TAniIndicator(loQueryInProgress);
    aniQueryInProgress->setFixedSize(40, 40);
    lbQueryInProgress = new QLabel(QStringLiteral("Executing query:"), loQueryInProgress);
    lbQueryInProgress->setObjectName(QStringLiteral("lbQueryInProgress"));
    row->addWidget(aniQueryInProgress);
    row->addWidget(lbQueryInProgress, 1);
    loQueryInProgress->hide();
}

void TfraSQLFrame::CreateRunAsPanel()
{
    pnSQLRunAs = new QFrame(this);
    pnSQLRunAs->setObjectName(QStringLiteral("pnSQLRunAs"));
    pnSQLRunAs->setFrameShape(QFrame::StyledPanel);
    pnSQLRunAs->setAutoFillBackground(true);
    auto* shadow = new QGraphicsDropShadowEffect(pnSQLRunAs);
    shadow->setOffset(3, 3);
    shadow->setBlurRadius(10);
    shadow->setColor(QColor(0, 0, 0, 153));
    pnSQLRunAs->setGraphicsEffect(shadow);

    auto* col = new QVBoxLayout(pnSQLRunAs);
    col->setContentsMargins(10, 6, 10, 10);
    col->setSpacing(6);
    // Disabled only to draw the caption greyed.
    auto* caption = new QLabel(QStringLiteral("——————— Run as: ———————"), pnSQLRunAs);
    caption->setEnabled(false);
    caption->setAlignment(Qt::AlignCenter);
    col->addWidget(caption);

    rbNormal = new QRadioButton(QStringLiteral("Separate queries split by"), pnSQLRunAs);
    rbNormal->setObjectName(QStringLiteral("rbNormal"));
    rbNormal->setToolTip(QStringLiteral("Queries run one by one (split by the delimiter). Datasets returned, data editing allowed"));
    edQueryDelimiter = new QLineEdit(QStringLiteral(";"), pnSQLRunAs);
    edQueryDelimiter->setObjectName(QStringLiteral("edQueryDelimiter"));
    edQueryDelimiter->setPlaceholderText(QStringLiteral("Qry delimiter"));
    edQueryDelimiter->setToolTip(QStringLiteral("Delimiter to be used to split queries (use \\n for line break)"));
    edQueryDelimiter->setFixedWidth(90);
    auto* normalRow = new QHBoxLayout;
    normalRow->setSpacing(6);
    normalRow->addWidget(rbNormal);
    normalRow->addWidget(edQueryDelimiter);
    normalRow->addStretch(1);
    col->addLayout(normalRow);

    rbBatch = new QRadioButton(QStringLiteral("Batch"), pnSQLRunAs);
    rbBatch->setObjectName(QStringLiteral("rbBatch"));
    rbBatch->setToolTip(QStringLiteral("Use it to return multiple datasets (cursors) from a single query, SQL text is not being split by the delimiter. Saving edited data to the database's table is not allowed."));
    col->addWidget(rbBatch);
    rbScript = new QRadioButton(QStringLiteral("Script"), pnSQLRunAs);
    rbScript->setObjectName(QStringLiteral("rbScript"));
    rbScript->setToolTip(QStringLiteral("Datasets are not returned, SQL text is not being split by the delimiter"));
    col->addWidget(rbScript);

    // The group makes the three modes exclusive; RunMode reads whichever is checked.
    auto* group = new QButtonGroup(pnSQLRunAs);
    group->addButton(rbNormal);
    group->addButton(rbBatch);
    group->addButton(rbScript);
    rbNormal->setChecked(true);
    // The size is fixed once here; PositionRunAsPanel uses it to keep the panel inside the tab.
    pnSQLRunAs->adjustSize();
    pnSQLRunAs->hide();
}

// ---------------------------------------------------------------------------------------------
// layout

void TfraSQLFrame::LayoutDBBar()
{
    const int w = loDB->width();
    // Centred, shifted 50 to the left, never past the bar's left edge.
    loDBList->move(std::max(0, (w - loDBList->width()) / 2 - 50), 0);
    // Example: bar 32 high, button 28 high: y = (32 - 28) / 2 = 2, and 2 px from the right edge.
    sbFRDialog->move(w - sbFRDialog->width() - 2, (loDB->height() - sbFRDialog->height()) / 2);
    PositionRunAsPanel();
    // The find panel is re-placed only while it is shown.
    if (pnMemoCodeFind && pnMemoCodeFind->isVisible())
        PlaceFindPanel();
}

void TfraSQLFrame::LayoutFloating()
{
    // Both floating widgets follow the editor and the splitter; eventFilter calls this when either
    // moves or resizes.
    const QRect editor = loEditor->geometry();
    // Example: editor at y 32, memo 400 high, strip 40 high: strip top at 32 + 400 - 40 - 4 = 388,
    // 4 px right of the gutter.
    loQueryInProgress->move(editor.left() + pbGutter->width() + 4,
                            editor.top() + MemoCode->height() - loQueryInProgress->height() - 4);
    loQueryInProgress->raise();
    const QRect splitter = SplitterClient->geometry();
    // Centred on the tab across and on the splitter down; on a disabled, 0-high splitter it
    // straddles the editor's lower edge but paints nothing.
    loHide->move((width() - loHide->width()) / 2,
                 splitter.top() + (splitter.height() - loHide->height()) / 2);
    loHide->raise();
    PositionRunAsPanel();
}

void TfraSQLFrame::PositionRunAsPanel()
{
    // Under its toggle; on a tab too narrow for that, moved left so that it stays whole.
    const int x = loDB->x() + loDBList->x() + sbQueryPanel->x() + 4;
    // Example: x 700 on a 600-wide tab with a 300-wide panel gives min(700, 300) = 300; on a tab
    // narrower than the panel, max keeps it at 0.
    pnSQLRunAs->move(std::max(0, std::min(x, width() - pnSQLRunAs->width())),
                     loDB->y() + sbQueryPanel->height() + 4);
    pnSQLRunAs->raise();
}

void TfraSQLFrame::ToggleRunAsPanel(bool show)
{
    // The blocker stops setChecked from calling this method again through toggled.
    if (sbQueryPanel->isChecked() != show) {
        const QSignalBlocker block(sbQueryPanel);
        sbQueryPanel->setChecked(show);
    }
    if (show) {
        PositionRunAsPanel();
        pnSQLRunAs->show();
        pnSQLRunAs->raise();
    } else {
        pnSQLRunAs->hide();
    }
}

void TfraSQLFrame::LayoutParts()
{
    const int w = width();
    const int h = height();
    loDB->setGeometry(0, 0, w, loDB->height());
    int y = loDB->height();
    const int splitter = FSplitterDisabled ? 0 : kSplitterHeight;
    // The results never push the editor below 0 height. Example: h 600, bar 32, splitter s,
    // m_bottomHeight 800: bottom = 600 - 32 - s and the editor gets 0; m_bottomHeight itself keeps
    // 800.
    const int bottom = std::clamp(m_bottomHeight, 0, std::max(0, h - y - splitter));
    const int editor = std::max(0, h - y - splitter - bottom);
    loEditor->setGeometry(0, y, w, editor);
    y += editor;
    SplitterClient->setGeometry(0, y, w, splitter);
    y += splitter;
    loBottom->setGeometry(0, y, w, bottom);
    // A 0-high results area is hidden, not merely squeezed.
    loBottom->setVisible(bottom > 0);
    LayoutFloating();
}

void TfraSQLFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Example: results 500 high, tab shrinks to 400: 500 > 400 - 32, so the results drop to 200.
    if (m_bottomHeight > height() - 32)
        m_bottomHeight = height() / 2;
    LayoutParts();
    AdjustRSGridHeights();
}

bool TfraSQLFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Editor and viewport events go wholly to MemoEvent, whose result decides whether they are
    // consumed.
    if (MemoCode && (watched == MemoCode || watched == MemoCode->viewport()))
        return MemoEvent(watched, event);
    if (watched == loDB && event->type() == QEvent::Resize)
        LayoutDBBar();
    else if ((watched == loEditor || watched == SplitterClient) &&
             (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        LayoutFloating();
    else if (watched == loHide && (event->type() == QEvent::MouseButtonPress ||
                                   event->type() == QEvent::MouseMove ||
                                   event->type() == QEvent::MouseButtonRelease)) {
        // The strip lies on the bar: a drag that starts on it resizes, a click toggles.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Rebuilt in the bar's coordinates from the global position, so the bar's drag measure
        // (global Y) and OnClick (local pos) work as if the press hit the bar itself.
        QMouseEvent forwarded(mouse->type(), SplitterClient->mapFromGlobal(mouse->globalPosition()),
                              mouse->globalPosition(), mouse->button(), mouse->buttons(), mouse->modifiers());
        QApplication::sendEvent(SplitterClient, &forwarded);
        // true: loHide itself never handles these mouse events.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfraSQLFrame::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Icons and palettes set from theme colours are redone when the palette or style changes.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        ApplyThemeColors();
}

void TfraSQLFrame::ApplyThemeColors()
{
    const Theme::Colors c = Theme::colors(Theme::isDark());
    // Runs from the constructor as well, so the find panel, gutter, progress strip and results
    // area must already exist.
    sbFRDialog->setIcon(GridFrameIcons::Icon(GridFrameIcons::Search, c.treeText));
    pnMemoCodeFind->SetColors(c.treeText, c.gray);
    pbGutter->update();
    aniQueryInProgress->SetColor(c.selection);
    QPalette p = loQueryInProgress->palette();
    p.setColor(QPalette::Window, c.treeBG);
    loQueryInProgress->setPalette(p);
    // Result splitters read theme colours while painting, so a repaint is enough.
    for (TSplitterBar* s : m_resultsArea->findChildren<TSplitterBar*>())
        s->update();
    loHide->update();
}

// ---------------------------------------------------------------------------------------------
// state

TDBConnState TfraSQLFrame::DBConnState() const
{
    return m_engine->Connection().State();
}

bool TfraSQLFrame::AbortingQuery() const
{
    return m_engine->AbortingQuery();
}

bool TfraSQLFrame::RunTaskActive() const
{
    return m_engine->RunTaskActive();
}

TSQLRunMode TfraSQLFrame::RunMode() const
{
    // Script is checked first, then Batch; neither checked means Normal.
    return rbScript->isChecked() ? rmScript : rbBatch->isChecked() ? rmBatch : rmNormal;
}

void TfraSQLFrame::SetRunMode(TSQLRunMode mode)
{
    (mode == rmScript ? rbScript : mode == rmBatch ? rbBatch : rbNormal)->setChecked(true);
}

QString TfraSQLFrame::QueryDelimiter() const
{
    return edQueryDelimiter->text();
}

void TfraSQLFrame::SetQueryDelimiter(const QString& delimiter)
{
    edQueryDelimiter->setText(delimiter);
}

void TfraSQLFrame::SetQueryInProgress(bool value)
{
    const bool wasInProgress = FQueryInProgress;
    FQueryInProgress = value;
    // The engine's start time is reset both when a run starts and when it ends.
    m_engine->ResetQueryStart();
    lbQueryInProgress->setText(ProgressText(false, 0));
    loQueryInProgress->setVisible(value);
    if (value) {
        LayoutFloating();
        QueryTimer->start();
    } else {
        QueryTimer->stop();
    }
    // The database selector, state button and run-as panel are locked for the whole run.
    ceDatabase->setEnabled(!value);
    pbDBState->setEnabled(!value);
    pnSQLRunAs->setEnabled(!value);
    m_executeButtonAction = value ? acStopSQL : acExecuteSQL;
    if (value) {
        if (m_completion)
            m_completion->HideCompletionList();
        HideRSPanel();
    }
    UpdateActions();
    sbExecute->update();
    // RunEnded fires only on a true to false change, so repeated calls with false emit nothing.
    if (!value && wasInProgress)
        Q_EMIT RunEnded();
}

void TfraSQLFrame::QueryTimerTimer()
{
    lbQueryInProgress->setText(ProgressText(m_engine->AbortingQuery(), m_engine->ElapsedMs()));
}

void TfraSQLFrame::UpdateActions()
{
    // Blank text: the first block holding something else than blanks decides, which is usually
    // the first one, so this stays cheap on long texts.
    bool blank = true;
    for (QTextBlock b = MemoCode->document()->begin(); b.isValid() && blank; b = b.next())
        if (!b.text().trimmed().isEmpty())
            blank = false;
    // A run whose stop was reported but whose worker has not returned yet still holds the
    // connection, and a stop still being served belongs to the run before: the next run waits.
    acExecuteSQL->setEnabled(!blank && !FQueryInProgress && !FSetDBInProgress && !RunTaskActive() &&
                             !m_engine->AbortingQuery());
    acStopSQL->setEnabled(FQueryInProgress && !m_engine->AbortingQuery());
    // Falls back to Execute if unset; the button mirrors the chosen action's text and enabled
    // state.
    QAction* a = m_executeButtonAction ? m_executeButtonAction : acExecuteSQL;
    sbExecute->setText(a->text());
    sbExecute->setEnabled(a->isEnabled());
    UpdateEditorActions();
}

// ---------------------------------------------------------------------------------------------
// results area

void TfraSQLFrame::SetBottomHeight(int height)
{
    // Negative heights become 0; LayoutParts may show less if the tab is too small, but the asked
    // height is kept.
    m_bottomHeight = std::max(0, height);
    LayoutParts();
}

int TfraSQLFrame::BottomHeight() const
{
    return m_bottomHeight;
}

void TfraSQLFrame::ShowHideResults()
{
    // Under 10 px counts as hidden, the same limit HideRSPanel uses.
    if (m_bottomHeight < 10)
        ShowRSPanel();
    else
        HideRSPanel();
}

void TfraSQLFrame::ShowRSPanel()
{
    ResultsAreaMetrics m;
    // Inputs for ResultsAreaHeight: the space under the database bar, the tab bar's height, and
    // the first frame's chrome and row height; with no frames the editor's line height is used as
    // the row height.
    m.tabHeight = height() - loDB->height();
    m.tabBarHeight = tcRS->tabBar()->sizeHint().height();
    const QList<TfraGridFrame*> frames = ResultFrames();
    if (!frames.isEmpty()) {
        const TfraGridFrame* f = frames.first();
        m.frameChrome = f->ChromeHeight();
        m.rowHeight = f->RowHeight();
    } else {
        m.rowHeight = MemoCode->fontMetrics().height();
    }
    SetBottomHeight(ResultsAreaHeight(FBotPanelHeight, FResultSetsCount, m));
    // Enabling the splitter gives it kSplitterHeight again in LayoutParts.
    SetSplitterDisabled(false);
    AdjustRSGridHeights();
}

void TfraSQLFrame::HideRSPanel()
{
    // Keeps the visible height for the next ShowRSPanel; an area already hidden keeps the older
    // value.
    if (m_bottomHeight >= 10) {
        FBotPanelHeight = m_bottomHeight;
        SetBottomHeight(0);
    }
}

void TfraSQLFrame::SetSplitterDisabled(bool value)
{
    FSplitterDisabled = value;
    SplitterClient->setEnabled(!value);
    LayoutParts();
    loHide->update();
}

void TfraSQLFrame::SetTCRSTabsSize()
{
    // A style rather than a style sheet: a style sheet would hold the results area to the
    // palette of the theme it was set in.
    if (!qobject_cast<TStyleTweaks*>(tcRS->tabBar()->style()))
        TStyleTweaks::Install(tcRS->tabBar())->SetTabSize(QSize(80, 26));
    tcRS->tabBar()->updateGeometry();
}

TfraGridFrame* TfraSQLFrame::CreateNewGrid(int AIndex)
{
    auto* frame = new TfraGridFrame(m_resultsArea, m_dm, m_services->GridServices());
    // The fraRS prefix is how ResultFrames, DestroyRSComponents and CreateNewSplitter find frames;
    // the number ties a splitter to its frame.
    frame->setObjectName(QStringLiteral("fraRS%1").arg(AIndex));
    frame->SetUseInSQLFrame(true);
    frame->SetHost(this);
    frame->SetResultSetNumber(AIndex);
    auto* layout = static_cast<QVBoxLayout*>(m_resultsArea->layout());
    // Before the trailing stretch, with stretch 1 so it shares the free height until pinned.
    layout->insertWidget(layout->count() - 1, frame, 1);
    frame->show();
    return frame;
}

TSplitterBar* TfraSQLFrame::CreateNewSplitter(int AIndex)
{
    auto* splitter = new TSplitterBar(TSplitterBar::rsAbove, m_resultsArea);
    splitter->setObjectName(QStringLiteral("splGrids%1").arg(AIndex));
    // Targets the frame with the same index, so CreateNewGrid(AIndex) must run first; otherwise
    // Target is null and the bar ignores presses.
    splitter->SetTarget(m_resultsArea->findChild<QWidget*>(QStringLiteral("fraRS%1").arg(AIndex)));
    // rsAbove: dragging down grows the frame above; setFixedHeight pins it as AlignResultFrameTop
    // does.
    splitter->OnResize = [splitter](int height) {
        if (QWidget* target = splitter->Target())
            target->setFixedHeight(height);
    };
    splitter->OnPaint = [splitter](QPainter& p) {
        p.setPen(QPen(Theme::colors(Theme::isDark()).treeText, 1));
        const qreal mid = splitter->width() / 2.0;
        p.drawLine(QPointF(mid - 5, 2), QPointF(mid + 5, 2));
    };
    auto* layout = static_cast<QVBoxLayout*>(m_resultsArea->layout());
    layout->insertWidget(layout->count() - 1, splitter, 0);
    splitter->show();
    return splitter;
}

// Result frames are either placed at the top with a height of their own (followed by their
// splitter) or fill the space left below the others.
namespace {
// Name of the dynamic property marking a frame as top-aligned.
const char* const kAlignTop = "skvoAlignTop";
} // namespace

void TfraSQLFrame::AlignResultFrameTop(QWidget* frame)
{
    frame->setProperty(kAlignTop, true);
    // Pins the current height, at least 1, and takes away its stretch so the layout leaves it at
    // that height.
    frame->setFixedHeight(std::max(frame->height(), 1));
    if (auto* box = qobject_cast<QBoxLayout*>(m_resultsArea->layout()))
        box->setStretchFactor(frame, 0);
}

void TfraSQLFrame::FillRemainingSpace(QWidget* frame)
{
    frame->setProperty(kAlignTop, false);
    // Lifts the pin and restores stretch 1, so the frame takes the space the pinned frames leave.
    frame->setMinimumHeight(0);
    frame->setMaximumHeight(QWIDGETSIZE_MAX);
    if (auto* box = qobject_cast<QBoxLayout*>(m_resultsArea->layout()))
        box->setStretchFactor(frame, 1);
}

void TfraSQLFrame::BeginResultsUpdate()
{
    // Must be paired with EndResultsUpdate; between them the results area does not repaint while
    // frames change.
    m_resultsArea->setUpdatesEnabled(false);
}

void TfraSQLFrame::EndResultsUpdate()
{
    m_resultsArea->setUpdatesEnabled(true);
}

QList<TfraGridFrame*> TfraSQLFrame::ResultFrames() const
{
    QList<TfraGridFrame*> frames;
    // Direct children only, then filtered by the fraRS name prefix.
    for (TfraGridFrame* f : m_resultsArea->findChildren<TfraGridFrame*>(Qt::FindDirectChildrenOnly))
        if (f->objectName().startsWith(QLatin1String("fraRS")))
            frames << f;
    return frames;
}

void TfraSQLFrame::DestroyRSComponents()
{
    const QObjectList children = m_resultsArea->children(); // a copy: deleting changes the list
    for (QObject* child : children) {
        const QString name = child->objectName();
        // Frames are closed before deletion and splitters simply deleted; other children, such as
        // the label and the layout, stay.
        if (name.left(5) == QLatin1String("fraRS")) {
            if (auto* frame = qobject_cast<TfraGridFrame*>(child))
                frame->CloseGridFrame();
            delete child;
        } else if (name.left(8) == QLatin1String("splGrids")) {
            delete child;
        }
    }
    // The per-run query and origin lists are emptied too.
    m_runQueries.clear();
    m_resultOrigins.clear();
}

void TfraSQLFrame::AdjustRSGridHeights()
{
    lbNoRSReturned->setVisible(FResultSetsCount == 0);
    if (FResultSetsCount == 0)
        return;
    // Even split of tcRS under its tab bar. Example: 400 - 26 with 3 result sets gives 124 each;
    // pinned frames take it as fixed height, the others are only resized and the layout may change
    // them.
    const int height = (tcRS->height() - tcRS->tabBar()->height()) / FResultSetsCount;
    for (TfraGridFrame* frame : ResultFrames()) {
        if (frame->property(kAlignTop).toBool())
            frame->setFixedHeight(std::max(height, 1));
        else
            frame->resize(frame->width(), std::max(height, 1));
    }
}

QString TfraSQLFrame::MessagesText() const
{
    return mMessages->toPlainText();
}

void TfraSQLFrame::AddMessage(const QString& text)
{
    QString t = text;
    // \r\n is replaced first, so a Windows line end becomes one break, not two.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    mMessages->appendPlainText(t);
}

void TfraSQLFrame::ReleaseResources()
{
    // Runs once; later calls return at once.
    if (m_released)
        return;
    m_released = true;
    // A run not already stopping is stopped before the connection closes.
    if (FQueryInProgress && !m_engine->AbortingQuery())
        StopSQL();
    // MasterQuery belongs to a running ExecuteSQLReturnData worker until it returns.
    if (!RunTaskActive()) {
        m_engine->MasterQuery().close();
        // Copies of other connections' tables whose drop failed before go now (a running
        // statement drops its own when it ends).
        m_engine->DropTempTablesNow();
    }
    // The connection closes in every case, even while a worker is still running.
    m_engine->Connection().Close();
}

const Settings& TfraSQLFrame::CurrentSettings() const
{
    static const Settings defaults;
    // Without a data module a static default Settings is returned, so callers always get a
    // reference.
    return m_dm ? m_dm->settings() : defaults;
}

QFont TfraSQLFrame::EditorFont() const
{
    return MemoCode->font();
}
