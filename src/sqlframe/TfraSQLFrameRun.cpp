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
#include <utility>

#include "SQLFrameServices.h"
#include "controls/QoSystem.h"
#include "datamodule/TRunContext.h"
#include "datamodule/TSQLRunEngine.h"
#include "TfraSQLFrame.h"
#include "controls/TQoMemo.h"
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
    m_services->ShowStatusBarToolTip(1);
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
    m_engine->SetConnTO(settings.connTO);
    m_engine->Connection().SetLoginTimeout(settings.connTO);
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

    // 4. Script mode.
    if (ctx->Mode == rmScript) {
        ctx->ViewportPos = ViewportPos();
        SetQueryInProgress(true);
        m_engine->StartScriptRun(ctx, ConnectTargetOfPath(FDatabase));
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
        const TMessageDlgReply answer = m_services->AskMessage(
            {DeleteAllQuestion(table), mtWarning, mbOKCancel, DeleteAllCheckText(), QString(), mrCancel});
        if (answer.Result != mrOk)
            return;
        FHideDeleteAllWarning = answer.Checked;
    }

    // 7. Connect first (not waited for: the worker waits for the connection).
    if (!SKVOCommandIs(ctx->Statements.first(), QStringLiteral("CONNECT")) &&
        DBConnState() == dbcsDisconnected)
        m_engine->StartConnect(ConnectTargetOfPath(FDatabase), nullptr);

    // 8. The statement worker.
    ctx->ViewportPos = ViewportPos();
    SetQueryInProgress(true);
    m_growingFrames.clear();
    m_growingIndex = -1;
    m_engine->StartStatementRun(ctx);
}

// ---------------------------------------------------------------------------------------------
// the run engine's reports (UI thread)

void TfraSQLFrame::ConnectRunEngine()
{
    TSQLRunEngine* engine = m_engine.get();
    connect(engine, &TSQLRunEngine::ResultSetBegan, this, &TfraSQLFrame::ResultSetBegan);
    connect(engine, &TSQLRunEngine::RowsGrew, this, &TfraSQLFrame::RowsGrew);
    connect(engine, &TSQLRunEngine::StatementEnded, this, [this](const TRunContext& run) {
        if (run.Kind == rkReturnData)
            ReturnDataStep(run);
        else
            ResultStep(run);
    });
    connect(engine, &TSQLRunEngine::RunMessage, this, &TfraSQLFrame::RunMessage);
    connect(engine, &TSQLRunEngine::PlanReady, this, [this](const db::Result<ExplainRun>& plan) {
        ShowPlan(plan, m_engine->CurrentRun()->SourceText);
    });
    connect(engine, &TSQLRunEngine::RunEnded, this, &TfraSQLFrame::RunEndStep);
    connect(engine, &TSQLRunEngine::RunStopped, this, &TfraSQLFrame::StopStep);
    // While a statement's tables of other connections are copied, the status bar of the editor
    // tells which one and how far.
    connect(engine, &TSQLRunEngine::CopyProgress, lbSBMemoSimpleText, &QLabel::setText);
    connect(engine, &TSQLRunEngine::TaskEnded, this, &TfraSQLFrame::UpdateActions);
    connect(engine, &TSQLRunEngine::ShellOpenAsked, this, [](const QString& target) { QoSystem::ShellOpen(target); });
}

void TfraSQLFrame::RunMessage(const QString& text, TRunMessageKind kind)
{
    if (kind != rmkOutput)
        FSQLError = text;
    AddMessage(text);
    if (kind == rmkFailure)
        ShowStatusBarNotice();
}

void TfraSQLFrame::RunEndStep(const TRunContext& run)
{
    switch (run.Kind) {
    case rkScript:
        ShowRSPanel();
        tcRS->setCurrentIndex(1);
        SetTCRSTabsSize();
        SetQueryInProgress(false);
        RestoreViewportPos(run.ViewportPos);
        break;
    case rkStatements:
        SetQueryInProgress(false);
        RestoreViewportPos(run.ViewportPos);
        break;
    case rkReturnData:
    case rkExplain:
        SetQueryInProgress(false);
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// result step of a statement (UI thread, the worker waits)

void TfraSQLFrame::FinishResultFrame(const TRunContext& ctx, TfraGridFrame* frame)
{
    const QString statement = ctx.Statements.value(ctx.Index);
    const db::MemTablePtr table = frame->Dataset();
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

// Keeps `hold` until the watched widget is first painted (and that paint is over), or until the
// widget goes; goes with it.
class TFirstPaintWatch : public QObject {
public:
    TFirstPaintWatch(QWidget* widget, TFirstRowsHold hold) : QObject(widget), m_hold(std::move(hold))
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_hold) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, [hold = std::move(m_hold)] {});
            m_hold = nullptr;
            deleteLater();
        }
        return false;
    }

private:
    TFirstRowsHold m_hold;
};

} // namespace

void TfraSQLFrame::ResultSetBegan(int index, int set)
{
    if (m_growingIndex != index) {
        m_growingFrames.clear();
        m_growingIndex = index;
    }
    if (FResultSetsCount >= kMaxResultSets) {
        // Rows beyond the limit are not shown.
        m_growingFrames.append(TGrowingFrame{});
        lbSBMemoSimpleText->setText(DatasetLimitText());
        return;
    }
    if (set > 0 && !m_growingFrames.isEmpty() && m_growingFrames.last().Frame) {
        // The statement's next result set goes below the one before.
        AlignResultFrameTop(m_growingFrames.last().Frame);
        CreateNewSplitter(FResultSetsCount);
    }
    ++FResultSetsCount;
    TfraGridFrame* frame = CreateNewGrid(FResultSetsCount);
    m_growingFrames.append(TGrowingFrame{frame});
    frame->SetStatementHint(StatementHintText(m_engine->CurrentRun()->Statements.value(index)));
    frame->SetFetching(true);
}

void TfraSQLFrame::RowsGrew(int index, int set, const db::MemTablePtr& rows, const TFirstRowsHold& hold)
{
    TfraGridFrame* frame = GrowingFrame(index, set);
    if (!frame)
        return;
    const bool first = !std::exchange(m_growingFrames[set].Filled, true);
    // A frame that showed the rows while they came keeps its place in them.
    if (auto e = frame->GrowDataset(rows); !e.ok())
        AddMessage(NormalizeErrorText(e.message()));
    if (hold)
        new TFirstPaintWatch(frame->ResultGrid()->viewport(), hold);
    if (first) {
        ShowRSPanel();
        AdjustRSGridHeights();
        tcRS->setCurrentIndex(0);
        SetTCRSTabsSize();
    }
    if (frame->Fetching()) {
        frame->SetStatusText(FetchingText(rows->recordCount()));
        lbSBMemoSimpleText->setText(FetchingText(rows->recordCount()));
    }
}

TfraGridFrame* TfraSQLFrame::GrowingFrame(int index, int set) const
{
    if (index != m_growingIndex || set < 0 || set >= m_growingFrames.size())
        return nullptr;
    return m_growingFrames[set].Frame;
}

void TfraSQLFrame::EndGrowingFrames(const QString& runTime)
{
    for (const TGrowingFrame& growing : std::as_const(m_growingFrames)) {
        TfraGridFrame* frame = growing.Frame;
        if (!frame)
            continue;
        frame->SetFetching(false);
        frame->SetStatusText((runTime.isEmpty() ? frame->StatusText() : runTime) + PartialResultMarkText());
        lbSBMemoSimpleText->clear();
    }
    m_growingFrames.clear();
    m_growingIndex = -1;
}

void TfraSQLFrame::ResultStep(const TRunContext& ctx)
{
    FSQLError = ctx.IsCommand ? ctx.CommandMessage : ctx.StepResult.ok() ? QString() : ctx.StepResult.message();
    // 1. Server messages.
    ShowServerMessages(ctx.StepMessages);
    if (!FSQLError.isEmpty()) {
        // 2. The statement failed (or a command reported).
        m_runFailed = true;
        AddMessage(FSQLError);
        ShowStatusBarNotice();
    } else if (ctx.ResultSets == 0) {
        // 3. No rows.
        if (!ctx.IsCommand)
            AddMessage(RowsAffectedText(ctx.Query ? ctx.Query->rowsAffected() : 0, ctx.ElapsedMs));
    } else {
        // 4. Rows: the frames of the statement's result sets (one in Normal mode) hold all their
        // rows now; sets beyond the limit have none.
        TfraGridFrame* last = nullptr;
        bool beyondLimit = false;
        for (int set = 0; set < ctx.ResultSets; ++set) {
            TfraGridFrame* frame = GrowingFrame(ctx.Index, set);
            if (!frame) {
                beyondLimit = true;
                continue;
            }
            m_growingFrames[set].Frame = nullptr;
            m_resultOrigins[frame] = {ctx.Statements.value(ctx.Index), set,
                                      ctx.Mode == rmBatch ? nullptr : ctx.Query};
            FinishResultFrame(ctx, frame);
            last = frame;
        }
        if (!ctx.PendingResult.ok()) {
            // The failure of a later statement of the piece follows its result sets.
            FSQLError = ctx.PendingResult.message();
            m_runFailed = true;
            AddMessage(FSQLError);
        }
        if (beyondLimit)
            lbSBMemoSimpleText->setText(DatasetLimitText());
        if (ctx.Mode != rmBatch && last) {
            // Normal mode: the frame shares the statement's rows (edits can be saved).
            m_runQueries.push_back(ctx.Query);
            if (!ctx.IsLast() && FResultSetsCount < kMaxResultSets) {
                AlignResultFrameTop(last);
                CreateNewSplitter(FResultSetsCount);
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
}

// ---------------------------------------------------------------------------------------------
// stop

void TfraSQLFrame::StopSQL()
{
    m_engine->Stop();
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
    SetQueryInProgress(true);
    m_engine->StartReturnDataRun(ctx);
}

void TfraSQLFrame::ReturnDataStep(const TRunContext& ctx)
{
    FSQLError = ctx.StepResult.ok() ? QString() : ctx.StepResult.message();
    ShowServerMessages(ctx.StepMessages);
    db::Query& master = m_engine->MasterQuery();
    QString text;
    if (!FSQLError.isEmpty()) {
        text = FSQLError + QStringLiteral("\r\n");
    } else if (master.isActive() && !master.eof()) {
        const db::MemTablePtr table = master.table();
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
}
