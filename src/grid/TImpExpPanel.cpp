// The result frame's export and import (the Import/Export panel).
//
// Both keep the window alive and can be stopped. An export writes a snapshot of the result (the
// stored rows the shown table holds at that moment, shared, with its order) on a pool thread, so
// the grid stays usable meanwhile and nothing the user does reaches the file; the file is written
// under a temporary name and renamed at the end, so a stopped or failed export leaves nothing
// half-written. An import loads the file on a pool thread, then appends its records on the UI
// thread in slices from the event loop (the shown table is the UI thread's, and the field
// messages are dialogs); the grid is disabled until it ends.
#include "TImpExpPanel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QtConcurrent/QtConcurrentRun>

#include "GridFrameServices.h"
#include "controls/TfMessageDlg.h"
#include "datamodule/ErrorText.h"
#include "datamodule/ResultExport.h"
#include "datamodule/ResultImport.h"
#include "db/MemTableStorage.h"

namespace {

// Records appended per slice of an import: a few milliseconds of work between two looks at the
// event loop.
constexpr int kImportSlice = 10000;

QString ChooseSaveFile(GridFrameServices* services, QWidget* parent, const QString& proposed)
{
    const QString filter = ResultExport::FileDialogFilter(ResultExport::ExportFilter());
    const QString suffix = ResultExport::ExportDefaultSuffix();
    if (services)
        return services->ChooseSaveFileName(parent, filter, suffix, proposed);
    return GridFrameServices::SaveFileDialog(parent, filter, suffix, proposed);
}

QString ChooseOpenFile(GridFrameServices* services, QWidget* parent)
{
    const QString filter = ResultExport::FileDialogFilter(ResultExport::ImportFilter());
    if (services)
        return services->ChooseOpenFileName(parent, filter);
    return GridFrameServices::OpenFileDialog(parent, filter);
}

void ShowFileError(const db::Error& error)
{
    ShowMessageDlg(NormalizeErrorText(error.message), mtError, mbOK);
}

} // namespace

struct TImpExpPanel::Job {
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

    ~Job()
    {
        progress->stop = true;
        delete ticker;
    }
};

TImpExpPanel::TImpExpPanel(QWidget* parent, Host& host, QAction* exportAction, QAction* importAction)
    : QWidget(parent), m_host(host), m_export(exportAction), m_import(importAction)
{
    setObjectName(QStringLiteral("pnImpExp"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(2);
    const auto checkBox = [](QWidget* parent, const QString& name, const QString& text, const QString& hint) {
        auto* box = new QCheckBox(text, parent);
        box->setObjectName(name);
        box->setToolTip(hint);
        return box;
    };
    QFrame* txt = Group(QStringLiteral("grpExpTxt"), QStringLiteral("TXT:"),
                        QStringLiteral("Parameters for export to text file: column headers, row numbers, separator"));
    cbExpWithHeader = checkBox(txt, QStringLiteral("cbExpWithHeader"), QStringLiteral("Headers"),
                               QStringLiteral("Add headers to exported text file"));
    cbExpWithHeader->setChecked(true);
    cbExpWithRowNum = checkBox(txt, QStringLiteral("cbExpWithRowNum"), QStringLiteral("Row #"),
                               QStringLiteral("Add row numbers to exported text file"));
    edExpSep = new QLineEdit(QStringLiteral("\\t"), txt);
    edExpSep->setObjectName(QStringLiteral("edExpSep"));
    edExpSep->setPlaceholderText(QStringLiteral("Separator"));
    edExpSep->setToolTip(QStringLiteral("Delimiter to be used on export (use \\t for Tab symbol)"));
    edExpSep->setFixedWidth(48);
    txt->layout()->addWidget(cbExpWithHeader);
    txt->layout()->addWidget(cbExpWithRowNum);
    txt->layout()->addWidget(edExpSep);
    QFrame* json = Group(QStringLiteral("grpExpJson"), QStringLiteral("JSON/XML:"),
                         QStringLiteral("Parameters for export to JSON and XML"));
    cbExpPrettyPrint = checkBox(json, QStringLiteral("cbExpPrettyPrint"), QStringLiteral("Format"),
                                QStringLiteral("Makes JSON and XML data readable by adding line breaks and "
                                               "indentation (pretty-print)"));
    json->layout()->addWidget(cbExpPrettyPrint);
    layout->addWidget(txt);
    layout->addWidget(json);
    for (QAction* a : {m_export, m_import}) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("sb") + a->objectName().mid(2));
        b->setDefaultAction(a);
        b->setAutoRaise(true);
        b->setFixedSize(64, 28);
        b->setIconSize(QSize(20, 20));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        layout->addWidget(b);
    }

    m_stop = new QToolButton(parent);
    m_stop->setObjectName(QStringLiteral("sbStopImpExp"));
    m_stop->setText(QStringLiteral("Stop"));
    m_stop->setToolTip(QStringLiteral("Stop the export or import"));
    m_stop->setAutoRaise(true);
    m_stop->setFixedHeight(28);
    m_stop->hide();
    connect(m_stop, &QToolButton::clicked, this, &TImpExpPanel::Stop);
}

TImpExpPanel::~TImpExpPanel() = default;

QFrame* TImpExpPanel::Group(const QString& name, const QString& caption, const QString& hint)
{
    auto* frame = new QFrame(this);
    frame->setObjectName(name);
    // The frame is painted by the event filter: a style sheet would hold the group's controls to
    // the palette of the theme it was set in.
    frame->installEventFilter(this);
    m_groups.append(frame);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(4, 1, 4, 1);
    layout->setSpacing(4);
    auto* label = new QLabel(caption, frame);
    label->setToolTip(hint);
    layout->addWidget(label);
    return frame;
}

void TImpExpPanel::SetFrameColor(const QColor& color)
{
    m_frameColor = color;
    for (QFrame* group : std::as_const(m_groups))
        group->update();
}

bool TImpExpPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && m_groups.contains(watched)) {
        // A rectangle in the gray colour around the group's controls.
        auto* group = static_cast<QWidget*>(watched);
        QPainter p(group);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(m_frameColor, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(group->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TImpExpPanel::ExportData()
{
    if (!m_export->isEnabled() || m_job)
        return;
    const QString path = ChooseSaveFile(m_host.FileServices(), window(), m_host.ProposedFileName());
    if (!path.isEmpty())
        StartExport(path);
}

void TImpExpPanel::ImportData()
{
    if (!m_import->isEnabled() || m_job)
        return;
    const QString path = ChooseOpenFile(m_host.FileServices(), window());
    if (!path.isEmpty())
        StartImport(path);
}

void TImpExpPanel::Stop()
{
    if (m_job)
        m_job->progress->stop = true;
}

void TImpExpPanel::StartExport(const QString& path)
{
    const db::MemTablePtr shown = m_host.ShownResult();
    if (!shown || shown->fieldCount() == 0)
        return;
    // The panel's settings as they are now count.
    ResultExport::TextOptions options;
    options.separator = edExpSep->text();
    options.headers = cbExpWithHeader->isChecked();
    options.rowNumbers = cbExpWithRowNum->isChecked();
    const bool pretty = cbExpPrettyPrint->isChecked();
    const QList<GridCopy::Column> columns = m_host.ShownColumns();
    const db::MemTablePtr snapshot = shown->snapshot();
    const QString sort = shown->sortSpec();

    m_job = std::make_shared<Job>();
    auto progress = m_job->progress;
    auto* watcher = new QFutureWatcher<db::Result<bool>>(this);
    connect(watcher, &QFutureWatcher<db::Result<bool>>::finished, this, [this, watcher] {
        const db::Result<bool> result = watcher->result();
        watcher->deleteLater();
        End();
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
    m_stop->show();
    m_host.ImpExpStarted(false);
    m_job->ticker = new QTimer(this);
    connect(m_job->ticker, &QTimer::timeout, this, [this] {
        if (!m_job)
            return;
        // Text is written record by record; a storage format is built whole, then written.
        const qint64 total = m_job->progress->total;
        const qint64 done = m_job->progress->done;
        if (total > 0 && done > 0)
            m_host.ImpExpProgress(QStringLiteral("Exporting... %1%").arg(done * 100 / total));
    });
    m_job->ticker->start(200);
}

void TImpExpPanel::StartImport(const QString& path)
{
    const db::MemTablePtr destination = m_host.ShownResult();
    if (!destination || destination->fieldCount() == 0)
        return;
    m_job = std::make_shared<Job>();
    m_job->importing = true;
    m_job->destination = destination;
    auto* watcher = new QFutureWatcher<db::Result<ResultExport::ImportFile>>(this);
    connect(watcher, &QFutureWatcher<db::Result<ResultExport::ImportFile>>::finished, this, [this, watcher] {
        const db::Result<ResultExport::ImportFile> loaded = watcher->result();
        watcher->deleteLater();
        if (!m_job)
            return;
        if (!loaded.ok() || m_job->progress->stop) {
            // A damaged or foreign file changes nothing.
            End();
            if (!loaded.ok())
                ShowFileError(loaded.error());
            return;
        }
        m_job->import = std::make_unique<ResultImport>(
            m_job->destination, loaded.value().table,
            loaded.value().text ? ResultImport::Source::Text : ResultImport::Source::Dataset);
        m_job->progress->total = m_job->import->sourceCount();
        QTimer::singleShot(0, this, &TImpExpPanel::ImportSlice);
    });
    const QString separator = edExpSep->text();
    watcher->setFuture(
        QtConcurrent::run([path, separator] { return ResultExport::LoadImportFile(path, separator); }));
    m_job->focusBefore = QApplication::focusWidget();
    m_stop->show();
    m_host.ImpExpStarted(true);
    m_job->focusMovedTo = QApplication::focusWidget();
    m_job->ticker = new QTimer(this);
    connect(m_job->ticker, &QTimer::timeout, this, [this] {
        if (!m_job || !m_job->import)
            return;
        const qint64 total = m_job->progress->total;
        if (total > 0)
            m_host.ImpExpProgress(QStringLiteral("Importing... %1%")
                                      .arg(qint64(m_job->import->position()) * 100 / total));
    });
    m_job->ticker->start(200);
}

void TImpExpPanel::ImportSlice()
{
    if (!m_job || !m_job->import)
        return;
    const std::shared_ptr<Job> job = m_job; // a message's event loop may end the job
    const ResultImport::State state = job->import->run(kImportSlice, [](const QString& message) {
        return ShowMessageDlg(message, mtWarning, mbOKCancel, QString(), QString(), mrOk) == mrOk;
    });
    if (m_job != job)
        return;
    if (state == ResultImport::State::Running && !job->progress->stop) {
        QTimer::singleShot(0, this, &TImpExpPanel::ImportSlice);
        return;
    }
    End();
}

void TImpExpPanel::End()
{
    if (!m_job)
        return;
    const std::shared_ptr<Job> job = std::move(m_job);
    m_job.reset();
    m_stop->hide();
    m_host.ImpExpEnded(job->importing, job->import && job->destination == m_host.ShownResult());
    if (job->importing && job->focusBefore && job->focusBefore != job->focusMovedTo &&
        QApplication::focusWidget() == job->focusMovedTo && job->focusBefore->isVisible() &&
        job->focusBefore->isEnabled())
        job->focusBefore->setFocus(Qt::OtherFocusReason);
}
