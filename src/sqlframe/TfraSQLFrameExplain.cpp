// The "Plan" page of a SQL tab: Explain and Explain Analyze of the statement at the caret.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextCursor>

#include "TPlanView.h"
#include "datamodule/TRunContext.h"
#include "datamodule/TSQLRunEngine.h"
#include "TfraSQLFrame.h"
#include "controls/TQoMemo.h"
#include "datamodule/ExplainRun.h"
#include "datamodule/SqlRunText.h"
#include "db/SqlFamily.h"

// Both actions come from one lambda and differ only in name, text, tip, keys and the analyze flag
// that is handed to ExplainSQL. WidgetWithChildrenShortcut makes Ctrl+E and Ctrl+Shift+E fire only
// while focus is inside this frame or one of its children.
void TfraSQLFrame::CreateExplainActions()
{
    const auto make = [this](const char* name, const QString& text, const QString& tip, const QKeySequence& keys,
                             bool analyze) {
        auto* a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(tip);
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The analyze flag is captured by value, so each action keeps its own flag.
        connect(a, &QAction::triggered, this, [this, analyze] { ExplainSQL(analyze); });
        // The action is added to the frame because a widget-context shortcut only works on an
        // action that belongs to a widget.
        addAction(a);
        return a;
    };
    acExplain = make("acExplain", QStringLiteral("Explain"),
                     QStringLiteral("Show the plan of the statement at the caret (or the selection)"),
                     QKeySequence(Qt::CTRL | Qt::Key_E), false);
    acExplainAnalyze = make("acExplainAnalyze", QStringLiteral("Explain Analyze"),
                            QStringLiteral("Run the statement at the caret and show its plan with actual rows and "
                                           "times; changes to data are rolled back"),
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), true);
}

QString TfraSQLFrame::StatementAtCaret() const
{
    const QTextCursor cursor = MemoCode->textCursor();
    const db::SqlFamily family = db::sqlFamilyOfDriverId(ConnectTargetOfPath(FDatabase).baseDriver);
    // With a selection, the statements are split from SourceText() and only the first piece is
    // returned; if there are none, the result is an empty string.
    if (cursor.hasSelection()) {
        const QStringList pieces = RunStatementList(SourceText(), rmNormal, edQueryDelimiter->text(), family);
        return pieces.isEmpty() ? QString() : pieces.first();
    }
    // Without a selection, the whole memo text is split, and ExplainRun::statementAt picks the
    // piece that holds the caret position.
    const QString text = MemoCode->toPlainText();
    return ExplainRun::statementAt(text, RunStatementList(text, rmNormal, edQueryDelimiter->text(), family),
                                   cursor.position());
}

void TfraSQLFrame::ExplainSQL(bool analyze)
{
    UpdateActions();
    // The method returns without any message while a query, a database switch, a run task or an
    // abort is still in progress.
    if (FQueryInProgress || FSetDBInProgress || RunTaskActive() || m_engine->AbortingQuery())
        return;
    const QString statement = StatementAtCaret();
    if (statement.trimmed().isEmpty()) {
        lbSBMemoSimpleText->setText(QStringLiteral("No statement at the caret to explain"));
        return;
    }
    const QString baseDriver = ConnectTargetOfPath(FDatabase).baseDriver;
    // ExplainStatement is used here only as a check: an empty result means this driver has no plan
    // form. The check comes before SettlePendingEdits, so an unsupported database leaves pending
    // edits as they are.
    if (ExplainStatement(baseDriver, statement, analyze).isEmpty()) {
        lbSBMemoSimpleText->setText(QStringLiteral("Plans are not available for this kind of database"));
        return;
    }
    if (!SettlePendingEdits())
        return;
    // The context holds exactly one statement. SetQueryInProgress(true) is called before the run
    // starts, so a second call is stopped by the guard at the top of the method.
    auto ctx = std::make_shared<TRunContext>();
    ResetRunState();
    ctx->SourceText = statement;
    ctx->Statements = {statement};
    ctx->Mode = rmNormal;
    SetQueryInProgress(true);
    m_engine->StartExplainRun(ctx, baseDriver, analyze);
}

void TfraSQLFrame::ShowPlan(const db::Result<ExplainRun>& result, const QString& statement)
{
    ShowRSPanel();
    // On failure the error and the statement text go to the Messages tab, and no plan page is
    // created or changed.
    if (!result.ok()) {
        FSQLError = result.error().message;
        AddMessage(FSQLError + QStringLiteral("\n\nSQL:\n") + statement);
        tcRS->setCurrentWidget(tiMessages);
        ShowStatusBarNotice();
        return;
    }
    // The Plan tab is created on the first successful plan and reused after that.
    if (!tiPlan) {
        tiPlan = new TPlanView;
        tcRS->addTab(tiPlan, QStringLiteral("Plan"));
    }
    // A non-empty note is shown both in the plan view and among the messages.
    tiPlan->setPlan(result.value().plan, result.value().note);
    if (!result.value().note.isEmpty())
        AddMessage(result.value().note);
    tcRS->setCurrentWidget(tiPlan);
}
