// The tab's text, focus and keys as the window and the file side of the tab use them.
#include "TfraSQLFrame.h"

#include <QAction>
#include <QApplication>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include "TFindPanel.h"
#include "controls/TQoGrid.h"
#include "controls/TQoMemo.h"
#include "datamodule/QueryTabRequest.h"
#include "grid/TfraGridFrame.h"

namespace {
// A widget at most 10 pixels wide or with no height counts as hidden, as a squeezed splitter pane
// does.
bool Shown(const QWidget* w)
{
    return w && w->isVisible() && w->width() > 10 && w->height() > 0;
}
} // namespace

QString TfraSQLFrame::Text() const
{
    return MemoCode->toPlainText();
}

// The whole document is replaced through a cursor, unlike setPlainText, so the undo history
// survives and the change can be undone.
void TfraSQLFrame::SetText(const QString& text)
{
    QTextCursor cursor(MemoCode->document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    MemoCode->document()->setModified(true);
}

// After the load, the changed-line marks and the modified flag are cleared, so the loaded text
// counts as saved.
void TfraSQLFrame::LoadText(const QString& text)
{
    MemoCode->SetLoading(true);
    MemoCode->LoadPlainText(text);
    MemoCode->SetLoading(false);
    MemoCode->SetChandegLines({});
    MemoCode->document()->setModified(false);
}

void TfraSQLFrame::MarkTextSaved()
{
    MemoCode->SetChandegLines({});
    if (MemoCode->Gutter())
        MemoCode->Gutter()->update();
    MemoCode->verticalScrollBar()->update();
}

QTextDocument* TfraSQLFrame::Document() const
{
    return MemoCode->document();
}

void TfraSQLFrame::SetReadOnly(bool readOnly)
{
    MemoCode->setReadOnly(readOnly);
}

void TfraSQLFrame::Start(const QueryTabRequest& request)
{
    // Unchanged text counts as saved, with the caret at the end; otherwise a non-empty text is set
    // but stays modified, and an empty one keeps the editor's text.
    if (request.unchanged) {
        MemoCode->setPlainText(request.text);
        MemoCode->SetChandegLines({});
        MemoCode->document()->setModified(false);
        QTextCursor c = MemoCode->textCursor();
        c.movePosition(QTextCursor::End);
        MemoCode->setTextCursor(c);
        Q_EMIT TabSaved();
    } else if (!request.text.isEmpty()) {
        MemoCode->setPlainText(request.text);
    }
    switch (request.then) {
    case QueryTabRequest::Then::Nothing:
        break;
    case QueryTabRequest::Then::Execute:
        WhenConnected([this] {
            UpdateActions(); // a disabled action would not run
            acExecuteSQL->trigger();
        });
        break;
    case QueryTabRequest::Then::ReturnData: {
        // The values are copied out so the deferred call does not depend on the request still
        // existing.
        const QString sql = request.returnSql;
        const int field = request.returnField;
        const QString rowDelim = request.returnRowDelim;
        WhenConnected([this, sql, field, rowDelim] { ExecuteSQLReturnData(sql, field, rowDelim); });
        break;
    }
    }
}

void TfraSQLFrame::WhenConnected(const std::function<void()>& run)
{
    if (!FSetDBInProgress) {
        run();
        return;
    }
    // The timer polls every 50 ms until FSetDBInProgress clears, then runs the callback once;
    // being parented to the frame, it goes with it if that never happens.
    auto* wait = new QTimer(this);
    wait->setInterval(50);
    connect(wait, &QTimer::timeout, this, [this, wait, run] {
        if (FSetDBInProgress)
            return;
        wait->stop();
        wait->deleteLater();
        run();
    });
    wait->start();
}

void TfraSQLFrame::FocusEditor()
{
    MemoCode->setFocus(Qt::OtherFocusReason);
}

bool TfraSQLFrame::EditorHasFocus() const
{
    return MemoCode->hasFocus();
}

bool TfraSQLFrame::EditorWantsTab() const
{
    return MemoCode->DoWantTab();
}

QWidget* TfraSQLFrame::EditorPane() const
{
    return Shown(MemoCode) ? MemoCode : nullptr;
}

QWidget* TfraSQLFrame::ResultsPane() const
{
    // No results pane is given while the bottom area is collapsed or the tab widget is hidden; tab
    // 1 is the messages memo.
    if (BottomHeight() <= 0 || !Shown(tcRS))
        return nullptr;
    if (tcRS->currentIndex() == 1)
        return mMessages;
    const QWidget* focused = QApplication::focusWidget();
    const QWidget* last = LastActiveControl();
    // The grid holding the focus is preferred, then the one holding the last active control; the
    // null pass then takes the first shown grid.
    for (const QWidget* wanted : {focused, last, static_cast<const QWidget*>(nullptr)}) {
        for (TfraGridFrame* result : ResultFrames())
            if (Shown(result->ResultGrid()) && (!wanted || result->isAncestorOf(wanted)))
                return result->ResultGrid();
    }
    return nullptr;
}

bool TfraSQLFrame::EditorContains(const QWidget* widget) const
{
    // The memo itself counts, whereas ResultsContain accepts only widgets inside tcRS.
    return widget && (MemoCode == widget || MemoCode->isAncestorOf(widget));
}

bool TfraSQLFrame::ResultsContain(const QWidget* widget) const
{
    return widget && tcRS->isAncestorOf(widget);
}

void TfraSQLFrame::TriggerExecute()
{
    acExecuteSQL->trigger();
}

void TfraSQLFrame::TriggerShowHideResults()
{
    acShowHideRS->trigger();
}

bool TfraSQLFrame::FindPanelShown() const
{
    return pnMemoCodeFind->isVisible();
}

QColor TfraSQLFrame::FoundTextColor() const
{
    return MemoCode->FoundTextColor();
}

void TfraSQLFrame::InsertAtCaret(const QString& text)
{
    MemoCode->textCursor().insertText(text);
}
