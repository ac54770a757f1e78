// The result frame's export and import (the Import/Export panel).
//
// Both keep the window alive and can be stopped. An export writes a snapshot of the result (the
// stored rows the shown table holds at that moment, shared, with its order) on a pool thread, so
// the grid stays usable meanwhile and nothing the user does reaches the file; the file is written
// under a temporary name and renamed at the end, so a stopped or failed export leaves nothing
// half-written. An import loads the file on a pool thread, then appends its records on the UI
// thread in slices from the event loop (the shown table is the UI thread's, and the field
// messages are dialogs); the grid is disabled until it ends.
#include "TfraGridFrame.h"

#include <QAction>
#include <QCheckBox>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QtConcurrent/QtConcurrentRun>

#include "GridFrameServices.h"
#include "datamodule/ResultTableModel.h"
#include "controls/TQoGridStatusBar.h"
#include "controls/TfMessageDlg.h"
#include "datamodule/ErrorText.h"
#include "datamodule/ResultExport.h"
#include "datamodule/ResultImport.h"
#include "db/MemTableStorage.h"

namespace {

// Records appended per slice of an import: a few milliseconds of work between two looks at the
// event loop.
constexpr int kImportSlice = 10000;

QString ChooseSaveFile(QWidget* parent, const QString& proposed)
{
    const QString filter = ResultExport::FileDialogFilter(ResultExport::ExportFilter());
    const QString suffix = ResultExport::ExportDefaultSuffix();
    if (GridFrameServices* services = GridFrameServices::Instance())
        return services->ChooseSaveFileName(parent, filter, suffix, proposed);
    return GridFrameServices::SaveFileDialog(parent, filter, suffix, proposed);
}

QString ChooseOpenFile(QWidget* parent)
{
    const QString filter = ResultExport::FileDialogFilter(ResultExport::ImportFilter());
    if (GridFrameServices* services = GridFrameServices::Instance())
        return services->ChooseOpenFileName(parent, filter);
    return GridFrameServices::OpenFileDialog(parent, filter);
}

void ShowFileError(const db::Error& error)
{
    ShowMessageDlg(NormalizeErrorText(error.message), mtError, mbOK);
}

} // namespace

struct TfraGridFrame::ImpExpJob {
    bool importing = false;
    // Shared with the pool thread, which may outlive the job (a frame closed meanwhile).
    std::shared_ptr<ResultExport::Progress> progress = std::make_shared<ResultExport::Progress>();
    std::unique_ptr<ResultImport> import;
    db::MemTablePtr destination;
    QTimer* ticker = nullptr; // shows the progress in the status bar
    // Disabling the grid for an import moves the focus away (to wherever the window's focus
    // chain leads, the tree's search box, say): the widget it had and the one it went to, so the
    // end gives it back unless the user has moved it since.
    QPointer<QWidget> focusBefore, focusMovedTo;

    ~ImpExpJob()
    {
        progress->stop = true;
        delete ticker;
    }
};

void TfraGridFrame::CreateImpExp()
{
    connect(acExport, &QAction::triggered, this, &TfraGridFrame::ExportData);
    connect(acImport, &QAction::triggered, this, &TfraGridFrame::ImportData);

    sbStopImpExp = new QToolButton(ToolBar);
    sbStopImpExp->setObjectName(QStringLiteral("sbStopImpExp"));
    sbStopImpExp->setText(QStringLiteral("Stop"));
    sbStopImpExp->setToolTip(QStringLiteral("Stop the export or import"));
    sbStopImpExp->setAutoRaise(true);
    sbStopImpExp->setFixedHeight(28);
    sbStopImpExp->hide();
    connect(sbStopImpExp, &QToolButton::clicked, this, &TfraGridFrame::StopImpExp);
    if (auto* bar = qobject_cast<QHBoxLayout*>(ToolBar->layout()))
        bar->insertWidget(bar->indexOf(sbCloseGridFrame), sbStopImpExp);
}

void TfraGridFrame::UpdateImpExpActions()
{
    const bool tabular = FGridViewMode == gvmRegular;
    const bool open = IsDatasetOpen(Table());
    const bool idle = !m_fetching && !IsImpExpRunning();
    acExport->setEnabled(tabular && open && Grid->RowCount() > 0 && idle);
    acImport->setEnabled(tabular && open && idle);
}

void TfraGridFrame::ExportData()
{
    UpdateImpExpActions();
    if (!acExport->isEnabled())
        return;
    GridFrameServices* services = GridFrameServices::Instance();
    const QString proposed = FUseInSQLFrame && services ? services->CurrentSQLTabCaption() : QString();
    const QString path = ChooseSaveFile(window(), proposed);
    if (!path.isEmpty())
        StartExport(path);
}

void TfraGridFrame::ImportData()
{
    UpdateImpExpActions();
    if (!acImport->isEnabled())
        return;
    const QString path = ChooseOpenFile(window());
    if (!path.isEmpty())
        StartImport(path);
}

void TfraGridFrame::StopImpExp()
{
    if (m_impExp)
        m_impExp->progress->stop = true;
}

void TfraGridFrame::StartExport(const QString& path)
{
    const db::MemTablePtr shown = Table();
    if (!IsDatasetOpen(shown))
        return;
    // The panel's settings as they are now count.
    ResultExport::TextOptions options;
    options.separator = edExpSep->text();
    options.headers = cbExpWithHeader->isChecked();
    options.rowNumbers = cbExpWithRowNum->isChecked();
    const bool pretty = cbExpPrettyPrint->isChecked();
    QList<GridCopy::Column> columns;
    for (const TQoColumn* c : Grid->Columns())
        columns.append({c->Fieldname, FieldOf(m_model, c)});
    const db::MemTablePtr snapshot = shown->snapshot();
    const QString sort = shown->sortSpec();

    m_impExp = std::make_shared<ImpExpJob>();
    auto progress = m_impExp->progress;
    auto* watcher = new QFutureWatcher<db::Result<bool>>(this);
    connect(watcher, &QFutureWatcher<db::Result<bool>>::finished, this, [this, watcher] {
        const db::Result<bool> result = watcher->result();
        watcher->deleteLater();
        EndImpExp();
        if (!result.ok())
            ShowFileError(result.error());
    });
    watcher->setFuture(QtConcurrent::run([=]() -> db::Result<bool> {
        // Every format writes the records in the shown order: the snapshot takes it again.
        if (!sort.isEmpty())
            if (auto sorted = snapshot->setSort(sort); !sorted.ok())
                return sorted.error();
        return ResultExport::ExportToFile(*snapshot, columns, options, pretty, path, *progress);
    }));
    SetShowProgressBar(true);
    sbStopImpExp->show();
    m_impExp->ticker = new QTimer(this);
    connect(m_impExp->ticker, &QTimer::timeout, this, [this] {
        if (!m_impExp)
            return;
        // Text is written record by record; a storage format is built whole, then written.
        const qint64 total = m_impExp->progress->total;
        const qint64 done = m_impExp->progress->done;
        if (total > 0 && done > 0)
            StatusBar->SetSimpleText(QStringLiteral("Exporting... %1%").arg(done * 100 / total));
    });
    m_impExp->ticker->start(200);
    UpdateActions();
}

void TfraGridFrame::StartImport(const QString& path)
{
    const db::MemTablePtr destination = Table();
    if (!IsDatasetOpen(destination))
        return;
    m_impExp = std::make_shared<ImpExpJob>();
    m_impExp->importing = true;
    m_impExp->destination = destination;
    auto* watcher = new QFutureWatcher<db::Result<ResultExport::ImportFile>>(this);
    connect(watcher, &QFutureWatcher<db::Result<ResultExport::ImportFile>>::finished, this, [this, watcher] {
        const db::Result<ResultExport::ImportFile> loaded = watcher->result();
        watcher->deleteLater();
        if (!m_impExp)
            return;
        if (!loaded.ok() || m_impExp->progress->stop) {
            // A damaged or foreign file changes nothing.
            EndImpExp();
            if (!loaded.ok())
                ShowFileError(loaded.error());
            return;
        }
        m_impExp->import = std::make_unique<ResultImport>(
            m_impExp->destination, loaded.value().table,
            loaded.value().text ? ResultImport::Source::Text : ResultImport::Source::Dataset);
        m_impExp->progress->total = m_impExp->import->sourceCount();
        QTimer::singleShot(0, this, &TfraGridFrame::ImportSlice);
    });
    const QString separator = edExpSep->text();
    watcher->setFuture(
        QtConcurrent::run([path, separator] { return ResultExport::LoadImportFile(path, separator); }));
    m_impExp->focusBefore = QApplication::focusWidget();
    Grid->setEnabled(false);
    m_impExp->focusMovedTo = QApplication::focusWidget();
    SetShowProgressBar(true);
    sbStopImpExp->show();
    m_impExp->ticker = new QTimer(this);
    connect(m_impExp->ticker, &QTimer::timeout, this, [this] {
        if (!m_impExp || !m_impExp->import)
            return;
        const qint64 total = m_impExp->progress->total;
        if (total > 0)
            StatusBar->SetSimpleText(QStringLiteral("Importing... %1%")
                                         .arg(qint64(m_impExp->import->position()) * 100 / total));
    });
    m_impExp->ticker->start(200);
    UpdateActions();
}

void TfraGridFrame::ImportSlice()
{
    if (!m_impExp || !m_impExp->import)
        return;
    const std::shared_ptr<ImpExpJob> job = m_impExp; // a message's event loop may end the job
    const ResultImport::State state = job->import->run(kImportSlice, [](const QString& message) {
        return ShowMessageDlg(message, mtWarning, mbOKCancel, QString(), QString(), mrOk) == mrOk;
    });
    if (m_impExp != job)
        return;
    if (state == ResultImport::State::Running && !job->progress->stop) {
        QTimer::singleShot(0, this, &TfraGridFrame::ImportSlice);
        return;
    }
    EndImpExp();
}

void TfraGridFrame::EndImpExp()
{
    if (!m_impExp)
        return;
    const std::shared_ptr<ImpExpJob> job = std::move(m_impExp);
    m_impExp.reset();
    sbStopImpExp->hide();
    SetShowProgressBar(false);
    StatusBar->SetSimpleText(QString());
    if (job->importing) {
        Grid->setEnabled(true);
        if (job->focusBefore && job->focusBefore != job->focusMovedTo &&
            QApplication::focusWidget() == job->focusMovedTo && job->focusBefore->isVisible() &&
            job->focusBefore->isEnabled())
            job->focusBefore->setFocus(Qt::OtherFocusReason);
        if (job->import && job->destination == Table()) {
            // The grid shows the records added, also after a cancel or a stop.
            TQoGrid::TUpdateBracket bracket(Grid);
            m_model->RecordsChanged();
            if (TQoGridStatusBar* sb = Grid->StatusBar())
                sb->SetRowCount(Grid->RowCount());
            if (Grid->RowCount() > 0)
                GoToCell(Grid, 0, Grid->RowCount() - 1);
        }
    }
    UpdateActions();
}
