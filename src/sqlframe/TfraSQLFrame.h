#pragma once

#include <QFont>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "datamodule/TSQLRunEngine.h"
#include "datamodule/TTabConnection.h"
#include "datamodule/QueryRunStats.h"
#include "datamodule/SqlRunText.h"
#include "datamodule/TabDatabase.h"
#include "db/MemTable.h"
#include "db/Result.h"
#include "db/ScriptEngine.h"
#include "grid/GridFrameHost.h"

class QAction;
class QColor;
class QTextDocument;
struct QueryTabRequest;
class QButtonGroup;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QShortcut;
class TCompletionController;
class TEditorFind;
class TFindPanel;
class TMarkScrollBar;
class QRadioButton;
class QTabWidget;
class QTimer;
class QToolButton;
class TAniIndicator;
class Settings;
class SQLFrameServices;
class TDBStateIndicator;
class TDM;
class TDatabaseSelector;
class TPaintBox;
class TQoMemo;
class TRunContext;
class TPlanView;
struct ExplainRun;
class TSQLRunEngine;
class TSplitterBar;
class TfraGridFrame;
namespace db {
class Connection;
class LocalSql;
class Query;
}

// A SQL tab's page: the database bar (connection indicator, database selector, Execute and the
// run-mode panel's toggle), the editor with its gutter and status bar, and the results area with
// the tabs "Datasets" (up to five result frames with splitters between them) and "Messages".
//
// The tab owns its database connection (bound to one database path of the tree at a time) and
// runs the editor's text on it: statement by statement on a worker task in Normal and Batch mode,
// through the script engine in Script mode, each statement's results handed to the UI thread and
// shown before the next statement starts. The off-thread part lives in TSQLRunEngine, which the
// tab's tasks share, so closing the tab during a run is safe: the run is stopped and its last
// steps are dropped.
//
// UI thread only, except where a member says otherwise.
class TfraSQLFrame : public QWidget, public GridFrameHost {
    Q_OBJECT
public:
    // The tab's connections, settings and store come from `dm` (null: the default settings and
    // no connection definitions, for a frame on its own); what it asks of the main window, the
    // dialogs included, from `services` (null: see SQLFrameServices). Both outlive the frame.
    TfraSQLFrame(TDM* dm, SQLFrameServices* services, QWidget* owner = nullptr);
    ~TfraSQLFrame() override;

    // ---- the tab's database
    TDBConnState DBConnState() const; // any thread
    const QString& Database() const { return FDatabase; }
    const QString& BaseDriverID() const { return FBaseDriverID; }
    bool Internal() const { return FInternal; }
    bool SetDBInProgress() const { return FSetDBInProgress; }
    // The store query listing the tables of the selected database (for completion).
    const QString& TablesCompletionListQuery() const { return FTablesCompletionListQuery; }
    // Binds the tab to database path `AValue`; connects when `ADoConnect`, in a task when
    // `AConnectInSepThread` (whose outcome shows in the connection indicator).
    db::Result<> SetDatabase(const QString& AValue, bool ADoConnect, bool AConnectInSepThread);
    // (Re)opens the connection on a definition and database; a failure carries the cleaned
    // error text. Blocks until the open has ended: for tasks and tests.
    db::Result<> ConnectToDB(const QString& ABaseDriver, const QString& AConnName, const QString& ADBName);
    // Refills the selector from the main window's database list and selects `AValue` (the
    // current item when empty); closes the connection when the item is not in the list.
    void UpdateDBList(const QString& AValue);
    // Makes the tab an internal tab over a copy of `table`, visible as "MemTable" to the local
    // SQL engine of connection string `connStr` ("DriverID=SQLite;Database=:memory:"), which
    // becomes the tab's connection.
    db::Result<> OpenInternal(const db::MemTablePtr& table, const QString& connStr);
    // Closes the tab's connection (a running command is cancelled first).
    void Disconnect();

    // ---- runs
    void ExecuteSQL();
    void StopSQL();
    // Runs generated statements (cut at "{$CMD DELIMITER}") and writes field `AFieldIndex` of
    // their rows (-1: the field named like the DDL column) into the emptied editor.
    void ExecuteSQLReturnData(const QString& ASQLText, int AFieldIndex, const QString& ARowDelim);
    // The plan of the statement at the caret (or the selection) on the "Plan" page; with
    // `analyze` the statement runs (a data-changing one in a transaction rolled back).
    void ExplainSQL(bool analyze);
    bool QueryInProgress() const { return FQueryInProgress; }
    void SetQueryInProgress(bool value);
    bool AbortingQuery() const;
    // The worker of the last run is still running (even after a stop was reported).
    bool RunTaskActive() const;
    TSQLRunMode RunMode() const;
    void SetRunMode(TSQLRunMode mode);
    QString QueryDelimiter() const;
    void SetQueryDelimiter(const QString& delimiter);
    // Releases what the tab holds on the database before it goes: stops a run, closes the
    // connection. Also done by the destructor.
    void ReleaseResources();

    // ---- results area
    TfraGridFrame* CreateNewGrid(int AIndex);
    TSplitterBar* CreateNewSplitter(int AIndex);
    void DestroyRSComponents();
    void AdjustRSGridHeights();
    void ShowRSPanel();
    void HideRSPanel();
    void SetTCRSTabsSize();
    bool SplitterDisabled() const { return FSplitterDisabled; }
    void SetSplitterDisabled(bool value);
    QList<TfraGridFrame*> ResultFrames() const;
    // Height of the results area (0 while hidden).
    int BottomHeight() const;
    // The message pane's text.
    QString MessagesText() const;
    // Adds a text to the message pane; a line break inside or at its end starts a new line.
    void AddMessage(const QString& text);

    // ---- the tab's text (the file side of the tab keeps it on disk)
    QString Text() const;
    // Replaces the text as one undo step (the document counts as changed).
    void SetText(const QString& text);
    // The editor's font (the SQL font as it applied it).
    QFont EditorFont() const;
    // Replaces the text as the file's own: no undo history, no change bars, unchanged.
    void LoadText(const QString& text);
    // The text was written to its file: the change bars go.
    void MarkTextSaved();
    // The editor's document, for the file side of the tab (revision, modified flag, signals).
    QTextDocument* Document() const;
    void SetReadOnly(bool readOnly);
    // Fills a new tab as `request` says: its text, and what runs once the tab's connection is
    // settled (the statement, or generated statements whose rows go into the editor).
    void Start(const QueryTabRequest& request);

    // ---- focus and keys
    void FocusEditor();
    // Puts `text` at the caret (over the selection) as one undo step.
    void InsertAtCaret(const QString& text);
    bool EditorHasFocus() const;
    // The editor takes the Tab key itself (indenting a selection).
    bool EditorWantsTab() const;
    // The panes keyboard focus cycles through: the editor, and the results (the message pane
    // when it is the current results tab, else the grid holding the focus, the one the focus was
    // in last, or the first). Null when not shown.
    QWidget* EditorPane() const;
    QWidget* ResultsPane() const;
    bool EditorContains(const QWidget* widget) const;
    bool ResultsContain(const QWidget* widget) const;
    // F5 and Ctrl+R wherever the focus is in the window: as the actions do (nothing while the
    // action is disabled).
    void TriggerExecute();
    void TriggerShowHideResults();
    bool FindPanelShown() const;
    // The colour the editor marks found text with (follows the theme).
    QColor FoundTextColor() const;

    // ---- GridFrameHost
    int ResultSetsCount() const override { return FResultSetsCount; }
    void SetResultSetsCount(int count) override { FResultSetsCount = count; }
    void ShowHideResults() override;
    QWidget* ResultsArea() override { return m_resultsArea; }
    void FillRemainingSpace(QWidget* frame) override;
    // Places a result frame at the top of the remaining space with a height of its own.
    void AlignResultFrameTop(QWidget* frame);
    void BeginResultsUpdate() override;
    void EndResultsUpdate() override;
    void SetLastActiveControl(QWidget* control) override { FLastActiveControl = control; }
    // Saving and re-fetching a result (TfraSQLFrameSave.cpp): on the tab's connection, off the
    // UI thread.
    void SaveTableChanges(TfraGridFrame* frame, std::function<void(db::Result<>)> done) override;
    void CheckSaveTarget(TfraGridFrame* frame, std::function<void(bool rollsBack)> done) override;
    void RefreshDataset(TfraGridFrame* frame, std::function<void(db::Result<db::MemTablePtr>)> done) override;
    // Asks, result by result, what becomes of pending edits that would be lost (a re-run, the
    // tab closing): Save, Discard or Cancel (TfraGridFrame::SettlePendingChanges). A save for a
    // close stops a run in progress first. True when the caller may go on.
    bool SettlePendingEdits();
    QWidget* LastActiveControl() const { return FLastActiveControl; }

    // Height of the bar between the editor and the results while it is enabled.
    static constexpr int kSplitterHeight = 8;

    // Re-evaluates the actions' enable rules (done whenever the event loop idles).
    void UpdateActions();

    // ---- editor commands (TfraSQLFrameEditor.cpp); each text change is one undo step
    void MemoToggleComment();
    void MemoChangeCase(bool upper);
    void MemoQuote(bool quote);
    void MemoSQL2Code();
    void MemoGoToChange(bool next);
    // Asks for a line (and column) and puts the caret there.
    void MemoGoToLine();
    // Formats the selection (with the indent of its first line) or the whole text.
    void FormatSQLText();
    // Refreshes lbMemoCurrPos and lbMemoTotal and takes a change-tracking snapshot.
    void UpdateMemoStatus();

    // ---- code completion (TCompletionController)
    TCompletionController* Completion() const { return m_completion; }

    // ---- find and replace (TEditorFind)
    // Ctrl+F: the find panel for the editor, the grid's own search for a result grid.
    void OpenSearch();
    void ShowFindPanel(bool show);
    void PlaceFindPanel();
    void FindAll();
    bool FindNext();
    bool FindPrev();
    void ReplaceNext();
    // Replaces every match as one undo step; throws when the pattern is invalid (before the
    // text is touched).
    void ReplaceAll();

    // What the frame knows of the editor between changes.
    struct TMemoChangeTrack {
        int LineCount = -1; // -1: no snapshot yet
        int CurrLineNum = 0;
        QString CurrLineText;
    };
    const TMemoChangeTrack& MemoChangeTrack() const { return FMCT; }

Q_SIGNALS:
    // A run ended (QueryInProgress went false).
    void RunEnded();
    // ExecuteSQLReturnData left the editor with nothing to save.
    void TabSaved();
    // The tab was bound to database path `path` (not for internal tabs).
    void DatabaseBound(const QString& path);
    // The editor's found-text colour changed (a theme change).
    void FoundTextColorChanged(const QColor& color);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Widget tests drive the parts with real key and mouse events.
    friend class TfraSQLFrameProbe;

    // fields of a run
    QString FSQLError;
    // A statement or command of the current run failed (FSQLError holds the last step's only).
    bool m_runFailed = false;
    int FResultSetsCount = 0;
    bool FHideDeleteAllWarning = false;
    TQueryRunStats m_stats;

    // components
    QWidget* loDB = nullptr;
    QWidget* loDBList = nullptr;
    TDBStateIndicator* pbDBState = nullptr;
    TDatabaseSelector* ceDatabase = nullptr;
    QToolButton* sbExecute = nullptr;
    QToolButton* sbQueryPanel = nullptr;
    QToolButton* sbFRDialog = nullptr;
    TPaintBox* pbGutter = nullptr;
    TQoMemo* MemoCode = nullptr;
    QWidget* SBMemo = nullptr;
    QLabel* lbSBMemoSimpleText = nullptr;
    QLabel* lbMemoCurrPos = nullptr;
    QLabel* lbMemoTotal = nullptr;
    TSplitterBar* SplitterClient = nullptr;
    TPaintBox* loHide = nullptr;
    QWidget* loBottom = nullptr;
    QTabWidget* tcRS = nullptr;
    QWidget* tiRS = nullptr;
    QWidget* tiMessages = nullptr;
    QLabel* lbNoRSReturned = nullptr;
    TQoMemo* mMessages = nullptr;
    QWidget* loQueryInProgress = nullptr;
    TAniIndicator* aniQueryInProgress = nullptr;
    QLabel* lbQueryInProgress = nullptr;
    QTimer* QueryTimer = nullptr;
    QFrame* pnSQLRunAs = nullptr;
    QRadioButton* rbNormal = nullptr;
    QRadioButton* rbBatch = nullptr;
    QRadioButton* rbScript = nullptr;
    QLineEdit* edQueryDelimiter = nullptr;

    QAction* acExecuteSQL = nullptr;
    QAction* acStopSQL = nullptr;
    QAction* acShowHideRS = nullptr;
    QAction* acExplain = nullptr;
    QAction* acExplainAnalyze = nullptr;
    TPlanView* tiPlan = nullptr; // on the results tabs once a plan was asked for

    TEditorFind* m_find = nullptr;
    TFindPanel* pnMemoCodeFind = nullptr; // m_find's panel
    TMarkScrollBar* sbMemoVert = nullptr;
    QMenu* pmMemo = nullptr;
    QAction* acMemoUndo = nullptr;
    QAction* acMemoCut = nullptr;
    QAction* acMemoCopy = nullptr;
    QAction* acMemoPaste = nullptr;
    QAction* acMemoSelectAll = nullptr;
    QAction* acMemoToUpper = nullptr;
    QAction* acMemoToLower = nullptr;
    QAction* acMemoToggleComment = nullptr;
    QAction* acMemoQuote = nullptr;
    QAction* acMemoDeQuote = nullptr;
    QAction* acSQL2Code = nullptr;
    QAction* acMemoNextChange = nullptr;
    QAction* acMemoPrevChange = nullptr;
    QAction* acMemoGoToLine = nullptr;
    QAction* acMemoWordWrap = nullptr;
    QAction* acFormatSQLText = nullptr;
    QAction* acFindReplace = nullptr;
    QAction* acGoToNextFoundMemoCode = nullptr;
    QAction* acGoToPrevFoundMemoCode = nullptr;
    QAction* acReplaceNext = nullptr;
    QAction* acReplaceAll = nullptr;

    // construction
    void CreateActions();
    void CreateDBBar();
    void CreateEditor();
    void CreateBottom();
    void CreateProgressStrip();
    void CreateRunAsPanel();
    void LayoutParts();
    void LayoutDBBar();
    void LayoutFloating();
    void ApplyThemeColors();
    void SetBottomHeight(int height);
    void PositionRunAsPanel();
    void ToggleRunAsPanel(bool show);
    void QueryTimerTimer();

    // editor (TfraSQLFrameEditor.cpp)
    void CreateEditorActions();
    void CreateFindPanel();
    void UpdateEditorActions();
    void MemoCodeChange();
    void TakeMemoSnapshot();
    void PaintGutter(QPainter& p);
    void UpdateGutterWidth();
    void ShowMemoMenu(const QPoint& pos);
    bool MemoEvent(QObject* watched, QEvent* event);
    void MemoDoubleClickRelease();
    // Replaces [start, end) of the editor text by `text` as one undo step, then selects the new
    // text (`select`) or puts the caret after it.
    void ReplaceMemoRange(int start, int end, const QString& text, bool select);

    // The settings of the data module (the defaults without one).
    const Settings& CurrentSettings() const;
    // Runs `run` once the tab's background connect has settled.
    void WhenConnected(const std::function<void()>& run);

    // runs (TfraSQLFrameRun.cpp)
    QString SourceText() const;
    QPoint ViewportPos() const;
    void RestoreViewportPos(const QPoint& pos);
    // The run engine's reports, connected once: result frames appear with ResultSetBegan and
    // take the rows of RowsGrew (GrowDataset: a frame keeps its place in rows that grow); a
    // statement's end finishes its frames and messages.
    void ConnectRunEngine();
    void ResultSetBegan(int index, int set);
    void RowsGrew(int index, int set, const db::MemTablePtr& rows, const TFirstRowsHold& hold);
    void ResultStep(const TRunContext& ctx);
    // A frame of the statement ended in `ctx` holds all its rows: its status text and message.
    void FinishResultFrame(const TRunContext& ctx, TfraGridFrame* frame);
    // The frame that shows result set `set` of statement `index` while it is fetched, if any.
    TfraGridFrame* GrowingFrame(int index, int set) const;
    // The frames still showing a fetch keep their rows, marked partial (the fetch failed or a
    // stop ended it before the rows were handed over); `runTime` leads their status text.
    void EndGrowingFrames(const QString& runTime);
    void RunMessage(const QString& text, TRunMessageKind kind);
    void RunEndStep(const TRunContext& run);
    void ReturnDataStep(const TRunContext& ctx);
    // Clears what the last run showed (messages, result count, error, status text) and hands the
    // current time-outs of the settings to the run engine.
    void ResetRunState();
    void StopStep();
    void ShowServerMessages(const QStringList& messages);
    void ShowStatusBarNotice();

    // plans (TfraSQLFrameExplain.cpp)
    void CreateExplainActions();
    QString StatementAtCaret() const;
    void ShowPlan(const db::Result<ExplainRun>& result, const QString& statement);
    // database (TfraSQLFrameDB.cpp)
    void DBConnStateChanged(TDBConnState state, const QString& hint);
    void pbDBStateClick();
    void ceDatabasePicked(const QString& text);
    // The UI part of SetDatabase; true when `target` is to be connected.
    bool BindDatabase(const QString& AValue, TConnectTarget& target);

    TDM* const m_dm;
    // The creator's services, or m_ownServices for a frame made without them; never null.
    std::unique_ptr<SQLFrameServices> m_ownServices;
    SQLFrameServices* m_services;
    std::shared_ptr<TSQLRunEngine> m_engine;
    QObject* m_gate; // the engine's way to the UI thread; goes first when the tab goes
    // Query objects whose rows the result frames of the current results share.
    std::vector<std::shared_ptr<db::Query>> m_runQueries;
    // Where each result frame's rows came from, for saving and re-fetching them.
    struct TResultOrigin {
        QString Statement;
        int ResultSetIndex = 0;            // Batch mode: the statement's n-th result set
        std::shared_ptr<db::Query> Query;  // Normal mode: the query the frame shares rows with
    };
    std::map<const TfraGridFrame*, TResultOrigin> m_resultOrigins;
    QWidget* m_resultsArea = nullptr;
    QWidget* loEditor = nullptr;
    bool FQueryInProgress = false;
    bool FSplitterDisabled = true;
    bool FSetDBInProgress = false;
    bool FInternal = false;
    bool m_released = false;
    int FBotPanelHeight = 200;
    int m_bottomHeight = 200;
    QString FDatabase;
    QString FBaseDriverID;
    QString FTablesCompletionListQuery;
    QPointer<QWidget> FLastActiveControl;
    // The result frames of the statement running now (by result set; null beyond the limit),
    // filled until the statement ends, and the statement's index.
    struct TGrowingFrame {
        QPointer<TfraGridFrame> Frame;
        bool Filled = false; // rows came
    };
    QList<TGrowingFrame> m_growingFrames;
    int m_growingIndex = -1;
    TMemoChangeTrack FMCT;
    int m_trackedRevision = -1; // the document revision the changed lines were last tracked at
    bool FMemoDoubleClicked = false;
    bool m_memoMenuOpen = false;
    bool m_clipboardHasText = false;
    TCompletionController* m_completion = nullptr;
    QShortcut* m_findEscape = nullptr;
    QShortcut* m_memoEscape = nullptr;
    QAction* m_executeButtonAction = nullptr;
    // An internal tab's in-memory table (shown to its connection's local SQL as "MemTable").
    db::MemTablePtr m_memTable;
};
