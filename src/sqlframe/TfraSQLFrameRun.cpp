// TfraSQLFrame: the UI side of runs (start, result steps, stop, progress).
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <climits>

#include "SQLFrameServices.h"
#include "TRunContext.h"
#include "TSQLRunEngine.h"
#include "TfraSQLFrame.h"
#include "controls/TQoMemo.h"
#include "controls/TfMessageDlg.h"
#include "controls/TQoGridStatusBar.h"
#include "datamodule/ErrorText.h"
#include "datamodule/ReturnData.h"
#include "datamodule/ScriptPrecheck.h"
#include "datamodule/SqlCommands.h"
#include "datamodule/SqlRunMessages.h"
#include "datamodule/TDM.h"
#include "db/ScriptReader.h"
#include "grid/TfraGridFrame.h"

QString TfraSQLFrame::SourceText() const
{
    const QTextCursor cursor = MemoCode->textCursor();
    if (cursor.hasSelection()) {
        QString text = cursor.selectedText();
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        text.replace(QChar::LineSeparator, QLatin1Char('\n'));
        return text;
    }
    return MemoCode->toPlainText();
}

QPoint TfraSQLFrame::ViewportPos() const
{
    return {MemoCode->horizontalScrollBar()->value(), MemoCode->verticalScrollBar()->value()};
}

void TfraSQLFrame::RestoreViewportPos(const QPoint& pos)
{
    MemoCode->horizontalScrollBar()->setValue(pos.x());
    MemoCode->verticalScrollBar()->setValue(pos.y());
}

void TfraSQLFrame::ShowStatusBarNotice()
{
    if (SQLFrameServices* services = SQLFrameServices::Instance())
        services->ShowStatusBarToolTip(1);
}

void TfraSQLFrame::ShowServerMessages(const QStringList& messages)
{
    for (const QString& m : messages)
        AddMessage(m);
    if (!messages.isEmpty())
        AddMessage(QString());
}

// ---------------------------------------------------------------------------------------------
// run start

void TfraSQLFrame::ResetRunState()
{
    FResultSetsCount = 0;
    mMessages->clear();
    FSQLError.clear();
    m_runFailed = false;
    lbSBMemoSimpleText->clear();
    const Settings& settings = CurrentSettings();
    FConnTO = settings.connTO;
    m_engine->SetConnTO(FConnTO);
    m_engine->Connection().SetLoginTimeout(FConnTO);
    m_engine->Connection().SetCommandTimeout(int(std::min<qint64>(settings.queryExecTO, INT_MAX)));
}

void TfraSQLFrame::ExecuteSQL()
{
    // The results go with the run: their pending edits are saved or dropped first, or the run
    // does not start.
    if (!SettlePendingEdits())
        return;
    auto ctx = std::make_shared<TRunContext>();

    // 1. Reset.
    ResetRunState();
    // 2. The previous results go.
    DestroyRSComponents();
    AdjustRSGridHeights();
    // 3. Source text.
    ctx->SourceText = SourceText();
    ctx->Mode = RunMode();
    ctx->DatabasePath = FDatabase;
    m_runningMode = ctx->Mode;

    // 4. Script mode.
    if (ctx->Mode == rmScript) {
        ctx->ViewportPos = ViewportPos();
        SetQueryInProgress(true);
        FQueryTask = ctx;
        m_engine->StartScriptRun(
            ctx, ConnectTargetOfPath(FDatabase),
            [this](const QString& message) {
                FSQLError = message;
                AddMessage(message);
            },
            [this](const QString& error) {
                FSQLError = error;
                AddMessage(error);
                ShowStatusBarNotice();
            },
            [this](TRunContext& c) { ScriptEndStep(c); });
        return;
    }

    // 5. Statements, cut as the tab's database writes them. A NUL character would cut a
    // statement short on the server: such a text runs not at all.
    if (const db::Result<> noNul = CheckNoNulCharacter(ctx->SourceText); !noNul.ok()) {
        FSQLError = ScriptNotRunText(noNul.message());
        AddMessage(FSQLError);
        ShowRSPanel();
        tcRS->setCurrentIndex(1);
        return;
    }
    const db::SqlFamily family = db::sqlFamilyOfDriverId(ConnectTargetOfPath(FDatabase).baseDriver);
    ctx->Statements = RunStatementList(ctx->SourceText, ctx->Mode, edQueryDelimiter->text(), family);
    if (ctx->Statements.isEmpty())
        return;

    // 6. Delete-all guard, on the statements' code (their comments go to the server too).
    for (const QString& statement : std::as_const(ctx->Statements)) {
        const QString table = DeleteAllTableName(db::ScriptReader::withoutComments(statement, family));
        if (table.isEmpty() || FHideDeleteAllWarning)
            continue;
        const int answer = ShowMessageDlg(DeleteAllQuestion(table), mtWarning, mbOKCancel,
                                          DeleteAllCheckText(), QString(), mrCancel);
        if (answer != mrOk)
            return;
        FHideDeleteAllWarning = MessageDlgChecked();
    }

    // 7. Connect first (not waited for: the worker waits for the connection).
    if (!SKVOCommandIs(ctx->Statements.first(), QStringLiteral("CONNECT")) &&
        DBConnState() == dbcsDisconnected)
        m_engine->StartConnect(ConnectTargetOfPath(FDatabase), nullptr);

    // 8. The statement worker. While a statement's tables of other connections are copied, the
    // status bar of the editor tells which one and how far.
    m_engine->CopyProgress = [this](const QString& text) { lbSBMemoSimpleText->setText(text); };
    ctx->ViewportPos = ViewportPos();
    SetQueryInProgress(true);
    FQueryTask = ctx;
    m_growingFrames.clear();
    m_growingIndex = -1;
    m_engine->StartStatementRun(
        ctx, [this](TRunContext& c) { ResultStep(c); },
        [this](int index, int set, const db::MemTablePtr& rows, const std::function<void()>& painted) {
            PartialResultStep(index, set, rows, painted);
        });
}

// ---------------------------------------------------------------------------------------------
// result step of a statement (UI thread, the worker waits)

void TfraSQLFrame::ShowResultSet(TRunContext& ctx, const db::MemTablePtr& table)
{
    auto* frame = qobject_cast<TfraGridFrame*>(ctx.ResultFrame.data());
    const QString statement = ctx.Statements.value(ctx.Index);
    frame->SetStatementHint(StatementHintText(statement));
    // A frame that showed the rows while they came keeps its place in them.
    if (auto e = frame->GrowDataset(table); !e.ok())
        AddMessage(NormalizeErrorText(e.message()));
    frame->SetFetching(false);
    QString line = GridRunTimeText(ctx.ElapsedMs, m_stats.Suffix(statement, ctx.ElapsedMs));
    if (ctx.FetchStopped) {
        line += PartialResultMarkText();
        AddMessage(FetchStoppedText(table->recordCount()));
    }
    frame->SetStatusText(line);
    lbSBMemoSimpleText->clear();
    AddMessage(RowsSelectedText(table->recordCount(), line));
}

namespace {

// Calls `painted` (once, after that paint) when the watched widget is first painted; goes with it.
class TFirstPaintWatch : public QObject {
public:
    TFirstPaintWatch(QWidget* widget, std::function<void()> painted)
        : QObject(widget), m_painted(std::move(painted))
    {
        widget->installEventFilter(this);
    }
    ~TFirstPaintWatch() override
    {
        if (m_painted)
            m_painted(); // never painted: the fetch need not wait any longer
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_painted) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, [painted = std::move(m_painted)] { painted(); });
            m_painted = nullptr;
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_painted;
};

} // namespace

void TfraSQLFrame::PartialResultStep(int index, int set, const db::MemTablePtr& rows,
                                     const std::function<void()>& painted)
{
    // Rows that are not shown need no wait for their paint.
    std::function<void()> unpainted = painted;
    const auto done = qScopeGuard([&] {
        if (unpainted)
            unpainted();
    });
    if (!FQueryTask || FQueryTask->Aborted.load())
        return;
    if (m_growingIndex != index) {
        m_growingFrames.clear();
        m_growingIndex = index;
    }
    TfraGridFrame* frame = GrowingFrame(index, set);
    if (frame) {
        if (auto e = frame->GrowDataset(rows); !e.ok())
            AddMessage(NormalizeErrorText(e.message()));
    } else {
        if (set != m_growingFrames.size() || FResultSetsCount >= kMaxResultSets)
            return;
        if (set > 0 && m_growingFrames.last()) {
            // The statement's next result set goes below the one before, as at its end.
            AlignResultFrameTop(m_growingFrames.last());
            CreateNewSplitter(FResultSetsCount);
        }
        ++FResultSetsCount;
        frame = CreateNewGrid(FResultSetsCount);
        m_growingFrames.append(frame);
        frame->SetStatementHint(StatementHintText(FQueryTask->Statements.value(index)));
        frame->SetFetching(true);
        if (auto e = frame->ShowDataset(rows); !e.ok())
            AddMessage(NormalizeErrorText(e.message()));
        if (unpainted)
            new TFirstPaintWatch(frame->ResultGrid()->viewport(), std::move(unpainted));
        unpainted = nullptr;
        ShowRSPanel();
        AdjustRSGridHeights();
        tcRS->setCurrentIndex(0);
        SetTCRSTabsSize();
    }
    frame->SetStatusText(FetchingText(rows->recordCount()));
    lbSBMemoSimpleText->setText(FetchingText(rows->recordCount()));
}

TfraGridFrame* TfraSQLFrame::GrowingFrame(int index, int set) const
{
    if (index != m_growingIndex || set < 0 || set >= m_growingFrames.size())
        return nullptr;
    return m_growingFrames[set];
}

void TfraSQLFrame::EndGrowingFrames(const QString& runTime)
{
    for (const QPointer<TfraGridFrame>& frame : std::as_const(m_growingFrames)) {
        if (!frame)
            continue;
        frame->SetFetching(false);
        frame->SetStatusText((runTime.isEmpty() ? frame->StatusText() : runTime) + PartialResultMarkText());
        lbSBMemoSimpleText->clear();
    }
    m_growingFrames.clear();
    m_growingIndex = -1;
}

void TfraSQLFrame::ResultStep(TRunContext& ctx)
{
    FSQLError = ctx.IsCommand ? ctx.CommandMessage : ctx.StepResult.ok() ? QString() : ctx.StepResult.message();
    // 1. Server messages.
    ShowServerMessages(ctx.StepMessages);
    if (!FSQLError.isEmpty()) {
        // 2. The statement failed (or a command reported).
        m_runFailed = true;
        AddMessage(FSQLError);
        ShowStatusBarNotice();
    } else if (!ctx.Query || !ctx.Query->isActive()) {
        // 3. No rows.
        if (!ctx.IsCommand)
            AddMessage(RowsAffectedText(ctx.Query ? ctx.Query->rowsAffected() : 0, ctx.ElapsedMs));
        ctx.Query.reset();
    } else if (FResultSetsCount >= kMaxResultSets && !GrowingFrame(ctx.Index, 0)) {
        // 4. Rows, beyond the limit.
        lbSBMemoSimpleText->setText(DatasetLimitText());
    } else {
        // 4. Rows: a result frame per result set (one per statement in Normal mode).
        db::Query& query = *ctx.Query;
        int set = 0; // the result set's number in the statement, from 0
        while (query.isActive()) {
            // A frame that showed the rows while they were fetched shows them all now.
            TfraGridFrame* frame = GrowingFrame(ctx.Index, set);
            if (frame) {
                m_growingFrames[set] = nullptr;
            } else {
                ++FResultSetsCount;
                frame = CreateNewGrid(FResultSetsCount);
            }
            ++set;
            ctx.ResultFrame = frame;
            m_resultOrigins[frame] = {ctx.Statements.value(ctx.Index), set - 1,
                                      ctx.Mode == rmBatch ? nullptr : ctx.Query};
            if (ctx.Mode == rmBatch) {
                // The frame's own copy of the rows.
                ShowResultSet(ctx, query.table()->copy());
                query.nextResultSet();
                if (!query.isActive() && !ctx.PendingResult.ok()) {
                    // Moving on met the failure of a later statement of the piece.
                    FSQLError = ctx.PendingResult.message();
                    m_runFailed = true;
                    AddMessage(FSQLError);
                }
                if (query.isActive()) {
                    if (GrowingFrame(ctx.Index, set)) {
                        // Its place below this one was made while it was fetched.
                    } else if (FResultSetsCount < kMaxResultSets) {
                        AlignResultFrameTop(frame);
                        CreateNewSplitter(FResultSetsCount);
                    } else {
                        lbSBMemoSimpleText->setText(DatasetLimitText());
                        break;
                    }
                }
            } else {
                // Normal mode: the frame shares the statement's rows (edits can be saved).
                ShowResultSet(ctx, query.table()->clone());
                m_runQueries.push_back(ctx.Query);
                if (!ctx.IsLast() && FResultSetsCount < kMaxResultSets) {
                    AlignResultFrameTop(frame);
                    CreateNewSplitter(FResultSetsCount);
                }
                break;
            }
        }
    }
    // A frame that showed a fetch which then failed keeps the rows it has, marked partial.
    if (m_growingIndex == ctx.Index)
        EndGrowingFrames(GridRunTimeText(ctx.ElapsedMs, QString()));
    // 5., 6.
    ShowRSPanel();
    AdjustRSGridHeights();
    tcRS->setCurrentIndex(ResultsTabIndex(FResultSetsCount, m_runFailed));
    SetTCRSTabsSize();
    // 7.
    if (ctx.IsLast()) {
        SetQueryInProgress(false);
        RestoreViewportPos(ctx.ViewportPos);
    }
}

// ---------------------------------------------------------------------------------------------
// Script mode

void TfraSQLFrame::ScriptSpoolPut(const QString& message, db::ScriptEngine::Kind)
{
    AddMessage(NormalizeErrorText(message));
}

void TfraSQLFrame::ScriptEndStep(TRunContext& ctx)
{
    ShowRSPanel();
    tcRS->setCurrentIndex(1);
    SetTCRSTabsSize();
    if (FQueryInProgress)
        SetQueryInProgress(false);
    RestoreViewportPos(ctx.ViewportPos);
}

// ---------------------------------------------------------------------------------------------
// stop

void TfraSQLFrame::StopSQL()
{
    m_engine->StartStop(FQueryTask, m_runningMode == rmScript, [this] { StopStep(); });
    UpdateActions();
}

void TfraSQLFrame::StopStep()
{
    FSQLError = QueryAbortedText();
    AddMessage(FSQLError);
    SetQueryInProgress(false);
    // A fetch the stop ended before its rows were handed over keeps what it showed.
    EndGrowingFrames(QString());
    // The run hid the results; the stop's message shows where the results would have been.
    ShowRSPanel();
    tcRS->setCurrentIndex(1);
    SetTCRSTabsSize();
}

// ---------------------------------------------------------------------------------------------
// generated statements whose text goes into the editor

void TfraSQLFrame::ExecuteSQLReturnData(const QString& ASQLText, int AFieldIndex,
                                        const QString& ARowDelim)
{
    auto ctx = std::make_shared<TRunContext>();
    ResetRunState();
    MemoCode->clear();

    ctx->Statements = SplitCommandText(ASQLText, QStringLiteral("{$CMD DELIMITER}"),
                                       db::sqlFamilyOfDriverId(ConnectTargetOfPath(FDatabase).baseDriver));
    if (ctx->Statements.isEmpty())
        return;
    ctx->FieldIndex = AFieldIndex;
    ctx->RowDelim = ARowDelim;
    m_runningMode = rmNormal;
    SetQueryInProgress(true);
    FQueryTask = ctx;
    m_engine->StartReturnDataRun(ctx, [this](TRunContext& c) { ReturnDataStep(c); });
}

void TfraSQLFrame::ReturnDataStep(TRunContext& ctx)
{
    FSQLError = ctx.StepResult.ok() ? QString() : ctx.StepResult.message();
    ShowServerMessages(ctx.StepMessages);
    db::Query& master = m_engine->MasterQuery();
    QString text;
    if (!FSQLError.isEmpty()) {
        text = FSQLError + QStringLiteral("\r\n");
    } else if (master.isActive() && !master.eof()) {
        const db::MemTablePtr table = master.table();
        if (ctx.FieldIndex < 0)
            ctx.FieldIndex = ReturnDataFieldIndex(table->fields());
        if (ctx.FieldIndex >= 0 && ctx.FieldIndex < table->fieldCount())
            text = ReturnDataText(*table, ctx.FieldIndex, ctx.RowDelim);
    }
    if (!text.isEmpty()) {
        QTextCursor cursor(MemoCode->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
    }
    MemoCode->SetChandegLines({});
    Q_EMIT TabSaved();
    master.close();
    if (ctx.IsLast())
        SetQueryInProgress(false);
}
