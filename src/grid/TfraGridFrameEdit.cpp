// Editing the result in place: cell editors, new/delete/undo, saving and re-fetching through
// the host.
#include "TfraGridFrame.h"

#include <QAction>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>

#include "GridFrameHost.h"
#include "datamodule/ResultTableModel.h"
#include "controls/ModalResult.h"
#include "controls/TQoGridStatusBar.h"
#include "controls/TfMessageDlg.h"
#include "datamodule/ErrorText.h"
#include "datamodule/GridTexts.h"
#include "datamodule/TableEditing.h"
#include "db/ValueText.h"

namespace {


// The in-place editor of Grid's cells: a line edit whose value is the typed text once the user
// changed it and nothing (an invalid QVariant) otherwise, so an editor that is only opened and
// left writes nothing back (a value shown cut or decoded differently stays as it is).
class TCellEditor : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QVariant editValue READ EditValue WRITE SetEditValue USER true)
public:
    using TMove = std::function<void(int step)>;
    TCellEditor(QWidget* parent, TMove move) : QLineEdit(parent), m_move(std::move(move))
    {
        // Without a frame the editor fits inside the cell's own borders.
        setFrame(false);
    }

    QVariant EditValue() const { return isModified() ? QVariant(text()) : QVariant(); }
    void SetEditValue(const QVariant& value)
    {
        // setModified(false) after setText means the loaded value counts as unchanged, so
        // EditValue stays invalid until the user types; end(false) moves the cursor without
        // selecting, and then selectAll selects all of the text.
        setText(value.toString());
        setModified(false);
        setReadOnly(false);
        end(false);
        selectAll();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Only Up and Down with no modifiers are taken over, handing -1 or +1 to the move
        // callback; every other key, including modified arrows, goes to the line edit.
        if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && event->modifiers() == Qt::NoModifier) {
            m_move(event->key() == Qt::Key_Up ? -1 : 1);
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    TMove m_move;
};

void ShowErrorMessage(const QString& text)
{
    // A modal error dialog with OK only, unlike ShowError's status bar text.
    ShowMessageDlg(NormalizeErrorText(text), mtError, mbOK, QString(), QString(), mrOk);
}

// Runs `start`, which calls the function it is given once its work is over (on the UI thread),
// and processes events until then, user input held back (a question it asks takes input), or
// until `guard` goes.
void WaitForCompletion(QObject* guard, const std::function<void(std::function<void()> finish)>& start)
{
    // The state is shared with the finish callback, because start may keep that callback and call
    // it after this function has returned.
    struct State {
        bool done = false;
        QEventLoop* loop = nullptr;
    };
    auto state = std::make_shared<State>();
    start([state] {
        state->done = true;
        if (state->loop)
            state->loop->quit();
    });
    // A start that finished synchronously needs no event loop.
    if (state->done)
        return;
    QEventLoop loop;
    state->loop = &loop;
    // Destroying the guard also quits the loop, so a frame deleted mid-wait does not leave the
    // loop running.
    QObject::connect(guard, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The pointer is cleared because the local loop is about to go away; a late finish then only
    // sets done.
    state->loop = nullptr;
}

} // namespace

// Wires the edit actions to their slots and connects the model signals that affect searching and
// editing.
void TfraGridFrame::ConnectEditActions()
{
    connect(acNewRecord, &QAction::triggered, this, &TfraGridFrame::NewRecord);
    connect(acDeleteRecord, &QAction::triggered, this, &TfraGridFrame::DeleteRecord);
    connect(acUndoLastChange, &QAction::triggered, this, &TfraGridFrame::UndoLastChange);
    connect(acSaveTable, &QAction::triggered, this, &TfraGridFrame::SaveTable);
    connect(acRefreshTable, &QAction::triggered, this, &TfraGridFrame::RefreshTable);
    // An edited value changes what a search found.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { CloseFindQuery(); });
    connect(m_model, &ResultTableModel::EditFailed, this, [this](const QString& message) {
        // Shown once the editor has closed (this runs while it hands its value over).
        QTimer::singleShot(0, this, [message] { ShowErrorMessage(message); });
    });
}

void TfraGridFrame::UpdateEditActions()
{
    const db::MemTablePtr& q = Table();
    // A save or refresh in progress counts as not open, so every edit action is disabled
    // meanwhile.
    const bool open = IsDatasetOpen(q) && !m_tableBusy;
    const int changes = open ? q->changeCount() : 0;
    acNewRecord->setEnabled(open);
    acDeleteRecord->setEnabled(open && q->recordCount() > 0);
    acRefreshTable->setEnabled(open);
    acUndoLastChange->setEnabled(changes > 0);
    const QString target = open ? TableEditing::SaveTargetTable(q->fields()) : QString();
    // Saving needs both pending changes and a table that the changes can be written to.
    acSaveTable->setEnabled(changes > 0 && !target.isEmpty());
    const QString saveHint = QStringLiteral("Save changes to the table");
    // The extra hint is added only when the dataset is open and no save target table was found.
    acSaveTable->setToolTip(open && target.isEmpty()
                                ? saveHint + QStringLiteral(" (") + TableEditing::NoSaveTargetHintText() + QLatin1Char(')')
                                : saveHint);
    // In-place editing: the tabular view of a complete result that no save or refresh holds.
    const bool editable = open && !m_fetching;
    m_model->SetEditing(editable ? ResultTableModel::Editing::Write : ResultTableModel::Editing::None);
    const int options = editable ? (Grid->Options() | TQoGrid::goEditing) : (Grid->Options() & ~TQoGrid::goEditing);
    // Options are set only when they differ, so an unchanged state does not reset the grid.
    if (options != Grid->Options())
        Grid->SetOptions(options);
}

// ---------------------------------------------------------------------------------------------
// cell editors

QWidget* TfraGridFrame::GridCreateEditor(TQoGrid* grid, QWidget* parent, TQoColumn* column)
{
    // Only the tabular grid gets editors; the record grid stays read-only.
    if (grid != Grid)
        return nullptr;
    auto* editor = new TCellEditor(parent, [this, column](int step) {
        EndCellEditing(); // the typed value is kept, also when the cell stays (row 0, last row)
        const int col = Grid->Columns().indexOf(column);
        // The row is clamped to the grid: from row 0 a step of -1 stays at 0, and with 0 rows
        // max(0,-1)=0 clamps every target to 0.
        const int row = std::clamp(Grid->Row() + step, 0, std::max(0, Grid->RowCount() - 1));
        // The column is looked up by pointer each time; if it is no longer in the grid, the
        // current column is used.
        GoToCell(Grid, col < 0 ? Grid->ColumnIndex() : col, row);
    });
    editor->setObjectName(QStringLiteral("CellEditor"));
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Text, m_colors.treeText);
    editor->setPalette(palette);
    editor->setFont(Grid->font());
    return editor;
}

void TfraGridFrame::EndCellEditing()
{
    if (Grid->IsEditing())
        Grid->setFocus(Qt::OtherFocusReason); // the editor hands its value over as it closes
}

// ---------------------------------------------------------------------------------------------
// records

void TfraGridFrame::RecordsEdited()
{
    const db::MemTablePtr& q = Table();
    if (!IsDatasetOpen(q))
        return;
    // Any edit makes an open search stale, so it is closed before the views refresh.
    CloseFindQuery();
    m_model->RecordsChanged();
    StatusBar->SetRowCount(Grid->RowCount());
    // The record grid is rebuilt only when it is the view shown.
    if (FGridViewMode == gvmRecord)
        UpdateRecordGrid();
    Grid->viewport()->update();
    UpdateActions();
}

void TfraGridFrame::NewRecord()
{
    const db::MemTablePtr q = Table();
    if (!IsDatasetOpen(q) || m_tableBusy || m_fetching)
        return;
    EndCellEditing();
    // appendRecord returns a 1-based record number, so record 6 is grid row 5.
    const int recNo = q->appendRecord();
    RecordsEdited();
    GoToCell(Grid, std::max(0, Grid->ColumnIndex()), recNo - 1);
}

void TfraGridFrame::DeleteRecord()
{
    const db::MemTablePtr q = Table();
    if (!IsDatasetOpen(q) || m_tableBusy || m_fetching || q->recordCount() == 0)
        return;
    EndCellEditing();
    TQoGrid::TUpdateBracket bracket(Grid);
    // Gives the 1-based record numbers of the selected rows (all rows when FSelectedAll is set);
    // when empty, the current row is deleted instead after its own question.
    QList<int> recNos = TableEditing::DeleteRecNos(*Grid, FSelectedAll, Grid->RowCount());
    if (!recNos.isEmpty()) {
        if (ShowMessageDlg(TableEditing::DeleteSelectedRowsQuestionText(int(recNos.size())), mtConfirmation,
                           mbYesNo, QString(), QString(), mrYes) != mrYes)
            return;
    } else {
        // With no current row (-1), nothing is deleted and no question is asked.
        if (Grid->Row() < 0 ||
            ShowMessageDlg(TableEditing::DeleteCurrentRowQuestionText(), mtConfirmation, mbYesNo, QString(),
                           QString(), mrYes) != mrYes)
            return;
        recNos << Grid->Row() + 1;
    }
    for (int recNo : std::as_const(recNos)) {
        // Numbers past the record count and records already marked deleted are skipped, so
        // duplicates do nothing.
        if (recNo > q->recordCount() || q->updateStatus(recNo) == db::UpdateStatus::Deleted)
            continue;
        if (const db::Result<> e = q->deleteRecord(recNo); !e.ok()) {
            ShowErrorMessage(e.message());
            // The first failure stops the loop; records deleted before it stay deleted, and
            // RecordsEdited runs in every case.
            break;
        }
    }
    RecordsEdited();
}

void TfraGridFrame::UndoLastChange()
{
    const db::MemTablePtr q = Table();
    if (!IsDatasetOpen(q) || m_tableBusy || m_fetching)
        return;
    EndCellEditing();
    TQoGrid::TUpdateBracket bracket(Grid);
    // The record index is read before the undo, because afterwards the last change is a different
    // one.
    const int record = q->lastChangeRecordIndex();
    if (!q->undoLastChange())
        return;
    RecordsEdited();
    int recNo = record >= 0 ? q->recNoOfRecordIndex(record) : 0;
    // recNoOfRecordIndex gives 0 for a record the undo removed, so the cursor goes to the last
    // record; with no records left it does not move.
    if (recNo == 0)
        recNo = q->recordCount(); // an undone append: its record is gone
    if (recNo > 0)
        GoToCell(Grid, std::max(0, Grid->ColumnIndex()), recNo - 1);
}

// ---------------------------------------------------------------------------------------------
// saving and re-fetching

void TfraGridFrame::SetTableBusy(bool busy)
{
    // The editor is closed before the frame turns busy, so its value reaches the model while
    // editing is still allowed.
    if (busy)
        EndCellEditing();
    m_tableBusy = busy;
    SetShowProgressBar(busy);
    UpdateActions();
    // SettlePendingChanges waits for this signal with busy false.
    Q_EMIT TableBusyChanged(busy);
}

void TfraGridFrame::CheckSaveTarget(std::function<void(bool rollsBack)> then)
{
    // With no host there is nothing to check, so then runs at once with rollsBack true.
    if (!m_host) {
        then(true);
        return;
    }
    SetTableBusy(true);
    QPointer<TfraGridFrame> self(this);
    m_host->CheckSaveTarget(this, [self, then](bool rollsBack) {
        // If the frame was destroyed while the host was checking, then is not called.
        if (!self)
            return;
        self->SetTableBusy(false);
        then(rollsBack);
    });
}

void TfraGridFrame::SaveTable()
{
    const db::MemTablePtr& q = Table();
    if (!IsDatasetOpen(q) || m_tableBusy || m_fetching || q->changeCount() == 0)
        return;
    EndCellEditing();
    QPointer<TfraGridFrame> self(this);
    CheckSaveTarget([self](bool rollsBack) {
        // The dialog runs only after the check, and the frame may be destroyed while it is open,
        // hence the self check before saving.
        if (ShowMessageDlg(TableEditing::SaveChangesQuestionText(rollsBack), mtConfirmation, mbOKCancel, QString(),
                           QString(), mrOk) != mrOk)
            return;
        if (self)
            self->SaveTableChanges(nullptr);
    });
}

// Returns true when the caller may go on: the frame is gone, nothing is pending, the changes were
// discarded, or the save succeeded. It returns false on Cancel or a failed save.
bool TfraGridFrame::SettlePendingChanges(bool checkTarget, const std::function<void()>& beforeSave)
{
    QPointer<TfraGridFrame> self(this);
    EndCellEditing();
    // A save or refresh under way ends first (its outcome decides what is still pending).
    while (self && m_tableBusy)
        WaitForCompletion(this, [this](std::function<void()> finish) {
            // The connection is held in a shared pointer so the handler can disconnect itself
            // after the first non-busy signal.
            auto connection = std::make_shared<QMetaObject::Connection>();
            *connection = connect(this, &TfraGridFrame::TableBusyChanged, this, [connection, finish](bool busy) {
                if (busy)
                    return;
                QObject::disconnect(*connection);
                finish();
            });
        });
    if (!self)
        return true;
    const db::MemTablePtr q = Table();
    if (!IsDatasetOpen(q) || q->changeCount() == 0)
        return true;
    // When no target check is asked for, the question assumes the save rolls back on failure.
    bool rollsBack = true;
    if (checkTarget)
        WaitForCompletion(this, [this, &rollsBack](std::function<void()> finish) {
            CheckSaveTarget([&rollsBack, finish](bool r) {
                rollsBack = r;
                finish();
            });
        });
    if (!self)
        return true;
    const int answer = ShowMessageDlg(TableEditing::PendingChangesQuestionText(
                                          TableEditing::SaveTargetTable(q->fields()), rollsBack),
                                      mtConfirmation, mbYesNoCancel, QString(), QString(), mrYes);
    if (!self)
        return true;
    // No discards the pending changes, and the caller may go on.
    if (answer == mrNo) {
        TQoGrid::TUpdateBracket bracket(Grid);
        q->cancelUpdates();
        RecordsEdited();
        return true;
    }
    if (answer != mrYes)
        return false;
    // beforeSave runs only after a Yes and just before the save starts.
    if (beforeSave)
        beforeSave();
    bool saved = false;
    WaitForCompletion(this, [this, &saved](std::function<void()> finish) {
        SaveTableChanges([&saved, finish](bool ok) {
            saved = ok;
            finish();
        });
    });
    return saved;
}

void TfraGridFrame::SaveTableChanges(std::function<void(bool saved)> then)
{
    EndCellEditing();
    // With no host the save fails at once: an error is shown and then gets false.
    if (!m_host) {
        ShowErrorMessage(TableEditing::NoHostSaveText());
        if (then)
            then(false);
        return;
    }
    SetTableBusy(true);
    QPointer<TfraGridFrame> self(this);
    m_host->SaveTableChanges(this, [self, then](db::Result<> saved) {
        if (!self)
            return;
        self->SetTableBusy(false);
        // A failed save leaves the changes pending (the host rolled back): they can be
        // corrected and saved again, or thrown away by a refresh.
        if (!saved.ok())
            ShowErrorMessage(saved.message());
        {
            // On success and on failure alike, the selection is reset and the views refresh,
            // because either outcome can change the records.
            TQoGrid::TUpdateBracket bracket(self->Grid);
            self->DoResetSelection(self->Grid);
            self->FSelectedAll = false;
            self->RecordsEdited();
        }
        if (then)
            then(saved.ok());
    });
}

void TfraGridFrame::RefreshTable()
{
    const db::MemTablePtr q = Table();
    if (!IsDatasetOpen(q) || m_tableBusy || m_fetching)
        return;
    EndCellEditing();
    // With no pending changes the refresh starts at once, without a save question.
    if (q->changeCount() == 0) {
        DoRefreshTable();
        return;
    }
    QPointer<TfraGridFrame> self(this);
    CheckSaveTarget([self](bool rollsBack) {
        const int answer = ShowMessageDlg(TableEditing::SaveChangesQuestionText(rollsBack), mtConfirmation,
                                          mbYesNoCancel, QString(), QString(), mrYes);
        if (!self)
            return;
        // Yes saves first and refreshes only if the save succeeded; No discards the changes and
        // then refreshes; Cancel does neither.
        if (answer == mrYes) {
            // A save that fails keeps the changes: nothing is fetched over them.
            self->SaveTableChanges([self](bool saved) {
                if (self && saved)
                    self->DoRefreshTable();
            });
            return;
        }
        if (answer != mrNo)
            return;
        // The table is read again, because it may have changed while the dialog was open.
        const db::MemTablePtr dataset = self->Table();
        {
            TQoGrid::TUpdateBracket bracket(self->Grid);
            if (IsDatasetOpen(dataset))
                dataset->cancelUpdates();
            self->RecordsEdited();
        }
        self->DoRefreshTable();
    });
}

void TfraGridFrame::DoRefreshTable()
{
    // With no host nothing is fetched; the error uses the same no-host text as saving.
    if (!m_host) {
        ShowErrorMessage(TableEditing::NoHostSaveText());
        return;
    }
    SetTableBusy(true);
    QPointer<TfraGridFrame> self(this);
    m_host->RefreshDataset(this, [self](db::Result<db::MemTablePtr> fresh) {
        if (!self)
            return;
        self->SetTableBusy(false);
        if (!fresh.ok()) {
            ShowErrorMessage(fresh.message());
            return;
        }
        // The cursor is saved before the new dataset replaces the rows.
        const int col = self->Grid->ColumnIndex();
        const int row = self->Grid->Row();
        if (const db::Result<> shown = self->ShowDataset(fresh.value()); !shown.ok())
            self->ShowError(shown.error());
        // The row is clamped to the new result: row 40 with 10 new rows becomes row 9. With no
        // current row (-1) the cursor is not moved.
        if (self->Grid->RowCount() > 0 && row >= 0)
            self->GoToCell(self->Grid, std::max(0, col), std::min(row, self->Grid->RowCount() - 1));
    });
}

#include "TfraGridFrameEdit.moc"
