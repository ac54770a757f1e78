/*
 * Builds a window over a RunHistory store: a filter row, a table of runs backed by
 * HistoryListModel, a read-only preview, and buttons that hand the chosen run to the OpenInNewTab
 * and InsertAtCaret hooks. Reload reads the store into the model and rebuilds the connection list.
 * ApplyFilter pushes the filter controls into the model and selects the first row. Typing is
 * debounced through a single-shot timer, while Return, the regex box and the connection box filter
 * at once. Selection changes refresh the preview and button states, and a model reset clears the
 * preview.
 */
#include "TfrmHistory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "datamodule/HistoryListModel.h"
#include "datamodule/RunHistory.h"

TfrmHistory::TfrmHistory(std::shared_ptr<RunHistory> history, QWidget* parent)
    : QWidget(parent, Qt::Window), m_history(std::move(history))
{
    setObjectName(QStringLiteral("frmHistory"));
    setWindowTitle(QStringLiteral("History"));
    resize(1000, 600);

    edFilter = new QLineEdit(this);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    edFilter->setPlaceholderText(QStringLiteral("Filter"));
    edFilter->setClearButtonEnabled(true);
    cbRegex = new QCheckBox(QStringLiteral("Regular expression"), this);
    cbRegex->setObjectName(QStringLiteral("cbRegex"));
    cbConnection = new QComboBox(this);
    cbConnection->setObjectName(QStringLiteral("cbConnection"));
    cbConnection->setMinimumContentsLength(30);
    cbConnection->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lbCount = new QLabel(this);
    lbCount->setObjectName(QStringLiteral("lbCount"));
    auto* top = new QHBoxLayout;
    top->addWidget(edFilter, 1);
    top->addWidget(cbRegex);
    top->addWidget(cbConnection);
    top->addWidget(lbCount);

    m_model = new HistoryListModel(this);
    tvRuns = new QTableView(this);
    tvRuns->setObjectName(QStringLiteral("tvRuns"));
    tvRuns->setModel(m_model);
    tvRuns->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvRuns->setSelectionMode(QAbstractItemView::SingleSelection);
    tvRuns->setWordWrap(false);
    tvRuns->verticalHeader()->hide();
    // Rows are sized from the font height plus 6 pixels instead of the style's default.
    tvRuns->verticalHeader()->setDefaultSectionSize(tvRuns->fontMetrics().height() + 6);
    tvRuns->horizontalHeader()->setStretchLastSection(true);
    tvRuns->setColumnWidth(HistoryListModel::Started, 150);
    tvRuns->setColumnWidth(HistoryListModel::Duration, 80);
    tvRuns->setColumnWidth(HistoryListModel::Connection, 220);
    tvRuns->setColumnWidth(HistoryListModel::Rows, 70);
    tvRuns->setColumnWidth(HistoryListModel::Outcome, 120);
    mPreview = new QPlainTextEdit(this);
    mPreview->setObjectName(QStringLiteral("mPreview"));
    mPreview->setReadOnly(true);
    mPreview->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(tvRuns);
    split->addWidget(mPreview);
    // The table takes three parts of the height and the preview one.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);

    btOpen = new QPushButton(QStringLiteral("Open in New Tab"), this);
    btOpen->setObjectName(QStringLiteral("btOpen"));
    btInsert = new QPushButton(QStringLiteral("Insert at Caret"), this);
    btInsert->setObjectName(QStringLiteral("btInsert"));
    auto* refresh = new QPushButton(QStringLiteral("Refresh"), this);
    refresh->setObjectName(QStringLiteral("btRefresh"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(refresh);
    bottom->addStretch(1);
    bottom->addWidget(btInsert);
    bottom->addWidget(btOpen);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);

    // Each keystroke restarts the timer, so the filter runs once typing pauses for 120 ms rather
    // than once per character.
    m_filterTimer = new QTimer(this);
    m_filterTimer->setSingleShot(true);
    m_filterTimer->setInterval(120);
    connect(m_filterTimer, &QTimer::timeout, this, &TfrmHistory::ApplyFilter);
    // qOverload<> picks QTimer::start() without an interval, so the 120 ms set above applies.
    connect(edFilter, &QLineEdit::textChanged, m_filterTimer, qOverload<>(&QTimer::start));
    connect(edFilter, &QLineEdit::returnPressed, this, &TfrmHistory::ApplyFilter);
    connect(cbRegex, &QCheckBox::toggled, this, &TfrmHistory::ApplyFilter);
    connect(cbConnection, &QComboBox::currentIndexChanged, this, &TfrmHistory::ApplyFilter);
    connect(refresh, &QPushButton::clicked, this, &TfrmHistory::Reload);
    // The preview follows the current row, and the buttons are enabled only when that row has a
    // statement.
    connect(tvRuns->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        mPreview->setPlainText(ChosenText());
        UpdateButtons();
    });
    // After a reset the previous current row is gone, so the preview is emptied and the buttons
    // are checked again.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        mPreview->clear();
        UpdateButtons();
    });
    // Both hooks are optional. With no hook set, or no statement chosen, the click does nothing.
    connect(btOpen, &QPushButton::clicked, this, [this] {
        if (OpenInNewTab && !ChosenText().isEmpty())
            OpenInNewTab(ChosenPath(), ChosenText());
    });
    connect(btInsert, &QPushButton::clicked, this, [this] {
        if (InsertAtCaret && !ChosenText().isEmpty())
            InsertAtCaret(ChosenText());
    });
    // Activating a row, by keyboard or by mouse as the platform defines it, acts as a click on
    // Open in New Tab.
    connect(tvRuns, &QTableView::activated, btOpen, &QPushButton::click);
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    // Sets the initial button state from the current, still empty, selection.
    UpdateButtons();
}

void TfrmHistory::Reload()
{
    // Without a store, the window keeps its contents and only the label reports that there is no
    // history.
    if (!m_history) {
        lbCount->setText(QStringLiteral("No history"));
        return;
    }
    // The flush has to come before the load, or runs still buffered in the store would be missing
    // from the table.
    m_history->flush();
    db::Result<QList<HistoryEntry>> entries = m_history->load();
    // On a read error the model keeps its previous entries, and only the label reports the
    // failure.
    if (!entries.ok()) {
        lbCount->setText(QStringLiteral("History could not be read: %1").arg(entries.message()));
        return;
    }
    m_model->setEntries(std::move(entries.value()));
    // Index 0 is "All connections", so only a higher index names a connection worth restoring.
    const QString chosen = cbConnection->currentIndex() > 0 ? cbConnection->currentText() : QString();
    {
        // Signals are blocked while the box is refilled, so clear(), addItems() and
        // setCurrentIndex() do not each trigger ApplyFilter. It runs once below instead.
        const QSignalBlocker block(cbConnection);
        cbConnection->clear();
        cbConnection->addItem(QStringLiteral("All connections"));
        cbConnection->addItems(m_model->connections());
        // For a connection that no longer appears in the history, findText returns -1, which
        // std::max turns into 0, "All connections".
        const int again = chosen.isEmpty() ? 0 : cbConnection->findText(chosen);
        cbConnection->setCurrentIndex(std::max(0, again));
    }
    ApplyFilter();
}

void TfrmHistory::ApplyFilter()
{
    // Stops a pending debounce, so a Return or a checkbox change is not followed by a second,
    // identical filter pass when the timer fires.
    m_filterTimer->stop();
    HistoryFilter filter;
    filter.text = edFilter->text();
    filter.regex = cbRegex->isChecked();
    filter.connection = cbConnection->currentIndex() > 0 ? cbConnection->currentText() : QString();
    const db::Result<> applied = m_model->setFilter(filter);
    // A filter the model rejects turns the field red and puts the model's message in its tooltip.
    // An accepted filter clears both.
    edFilter->setStyleSheet(applied.ok() ? QString() : QStringLiteral("QLineEdit { color: #d04040; }"));
    edFilter->setToolTip(applied.ok() ? QString() : applied.message());
    lbCount->setText(QStringLiteral("Runs: %1").arg(m_model->rowCount()));
    // Selecting the first row lets the preview and buttons follow through currentRowChanged
    // whenever the row actually changes.
    if (m_model->rowCount() > 0)
        tvRuns->setCurrentIndex(m_model->index(0, HistoryListModel::Statement));
}

QString TfrmHistory::ChosenText() const
{
    // A null entry, whatever the row, yields an empty text, which the buttons and both hooks treat
    // as nothing chosen.
    const HistoryEntry* e = m_model->entryAt(tvRuns->currentIndex().row());
    return e ? e->statement : QString();
}

QString TfrmHistory::ChosenPath() const
{
    const HistoryEntry* e = m_model->entryAt(tvRuns->currentIndex().row());
    // The run's connection is what OpenInNewTab receives as the database path.
    return e ? e->connection : QString();
}

void TfrmHistory::UpdateButtons()
{
    const bool chosen = !ChosenText().isEmpty();
    btOpen->setEnabled(chosen);
    btInsert->setEnabled(chosen);
}
