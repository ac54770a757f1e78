/*
 * Implements the tree panel's filter box, virtual grid and busy bar over the data module's tree
 * query. The grid holds no rows of its own: its model, painter, editor and hints each move the
 * query table to record row + 1 and read fields there, so any read moves that shared cursor.
 * Expanding, collapsing and filtering run statements inside a StoreSavepoint and then re-query the
 * visible rows through ReInitTree. Loads run on a QtConcurrent task and finish on the UI thread in
 * RefreshCompleted. The atomic busy flag makes filter, expand and refresh refuse to start while
 * another one runs.
 */
#include "TTreeView.h"

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>

#include "controls/ComboHistory.h"
#include "controls/TRunningBar.h"
#include "TTreeFilterPanel.h"
#include "TTreeHost.h"
#include "TTreeRowPainter.h"
#include "controls/TQoColumn.h"
#include "controls/TQoGrid.h"
#include "controls/TQoGridDelegate.h"
#include "controls/TQoRowsModel.h"
#include "controls/TQoMemo.h"
#include "controls/TfMessageDlg.h"
#include "datamodule/ErrorText.h"
#include "datamodule/TDM.h"
#include "datamodule/StoreSavepoint.h"
#include "datamodule/TreePath.h"
#include "datamodule/TreeRefreshPlan.h"
#include "text/RegexSearch.h"

namespace {

// Placeholder shown while no item is current; Escape in the grid brings it back.
const QString kWholeTreePrompt = QStringLiteral("Search whole tree or click tree item to apply filter on...");
const QString kUpdatingText = QStringLiteral(
    "Updating database tree, this may take a while. It depends on database(s) size and connection speed...");

// A refresh that takes at least this long ends with the system sound.
constexpr qint64 kLongRefreshMs = 10000;

} // namespace

// Layout from top to bottom: filter row, grid (the only stretching child), then the running bar.
TTreeView::TTreeView(TDM& dm, TTreeHost& host, QWidget* parent) : QWidget(parent), m_dm(dm), m_host(host)
{
    setObjectName(QStringLiteral("loTree"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    CreateFilterRow();
    CreateGrid();
    v->addWidget(loFilter);
    v->addWidget(grTree, 1);
    loTreePB = new TRunningBar(this);
    loTreePB->setObjectName(QStringLiteral("loTreePB"));
    v->addWidget(loTreePB);

    // The checkbox starts from the stored setting and writes every toggle straight back to it.
    pnFilterSettings = new TTreeFilterPanel(this);
    pnFilterSettings->cbFSSkipAddInfo->setChecked(m_dm.settings().fsSkipAddInfo);
    connect(pnFilterSettings->cbFSSkipAddInfo, &QAbstractButton::toggled, this,
            [this](bool on) { m_dm.settings().fsSkipAddInfo = on; });
    // Changed filter options repaint the grid, because the search marks depend on them.
    connect(pnFilterSettings, &TTreeFilterPanel::OptionsChanged, grTree->viewport(),
            qOverload<>(&QWidget::update));
    // Losing the focus to anything outside the panel hides it.
    // (A window that becomes active gives the focus from nowhere: that keeps it.)
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old && pnFilterSettings->isVisible() && (!now || !pnFilterSettings->isAncestorOf(now)))
            pnFilterSettings->hide();
    });

    // No item is current yet, so the prompt offers a search of the whole tree.
    SetFilterPrompt(kWholeTreePrompt);
    ApplyTheme();
}

// Waiting on the future blocks until the loader ends. Its queued completion can still arrive
// later, which is why that completion checks its QPointer first.
TTreeView::~TTreeView()
{
    // The loader works on the data module; it must not outlive the view that started it.
    m_refreshTask.waitForFinished();
}

// ---------------------------------------------------------------------------------------------
// construction

void TTreeView::CreateFilterRow()
{
    loFilter = new QWidget(this);
    loFilter->setObjectName(QStringLiteral("loFilter"));
    auto* h = new QHBoxLayout(loFilter);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    // Editable combo that never inserts on its own: entries reach the history only through
    // AddNewItemToComboEdit after a successful filter.
    ceTreeFilter = new QComboBox(loFilter);
    ceTreeFilter->setObjectName(QStringLiteral("ceTreeFilter"));
    ceTreeFilter->setEditable(true);
    ceTreeFilter->setInsertPolicy(QComboBox::NoInsert);
    ceTreeFilter->setMaxVisibleItems(20);
    ceTreeFilter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ceTreeFilter->setMinimumContentsLength(4);
    ceTreeFilter->lineEdit()->setClearButtonEnabled(true); // shown only while there is text
    // Keys typed in the box reach the combo (the edit's focus proxy) and are passed on to the
    // edit directly, so both are watched.
    ceTreeFilter->installEventFilter(this);
    ceTreeFilter->lineEdit()->installEventFilter(this);
    // Every text change repaints the marks; clearing the text while filtered also removes the
    // filter.
    connect(ceTreeFilter->lineEdit(), &QLineEdit::textChanged, this, &TTreeView::ceTreeFilterChangeTracking);
    h->addWidget(ceTreeFilter, 1);

    sbToggleTreeFilter = new QToolButton(loFilter);
    sbToggleTreeFilter->setObjectName(QStringLiteral("sbToggleTreeFilter"));
    sbToggleTreeFilter->setToolTip(QStringLiteral("Filter options"));
    sbToggleTreeFilter->setAutoRaise(true);
    sbToggleTreeFilter->setFixedSize(24, 24);
    sbToggleTreeFilter->setIconSize(QSize(21, 21));
    connect(sbToggleTreeFilter, &QToolButton::clicked, this, &TTreeView::sbToggleTreeFilterClick);
    h->addWidget(sbToggleTreeFilter);
}

void TTreeView::CreateGrid()
{
    grTree = new TQoGrid(this);
    grTree->setObjectName(QStringLiteral("grTree"));
    grTree->SetOptions(TQoGrid::goRowSelect | TQoGrid::goAlwaysShowSelection);
    grTree->SetRowHeight(20);
    grTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grTree->setFrameShape(QFrame::NoFrame);
    // Rows come from the query on demand; indexes outside RowCount give an empty QVariant, so the
    // model never reads a missing record.
    m_rowsModel = new TQoRowsModel(
        [this](int row) -> QVariant {
            if (row < 0 || row >= RowCount())
                return {};
            return QVariant::fromValue(Line(row));
        },
        this);
    grTree->SetModel(m_rowsModel);
    Column1 = new TQoColumn(grTree);
    Column1->setObjectName(QStringLiteral("Column1"));

    // grTreeDrawColumnCell
    grTree->Delegate()->SetPainter([this](QPainter& p, const QRectF& bounds, const QModelIndex& index,
                                          TQoColumn*, const TCellDrawState& state) {
        // The style is rebuilt for every painted cell, so changes to the host colours, the default
        // database or the filter text show up on the next repaint without any cache.
        const TQoGrid* grid = grTree;
        const QVariant value = index.data(Qt::DisplayRole);
        TTreeRowPainter::Style style;
        style.colors = m_host.HostColors();
        style.font = grid->font();
        style.defaultDB = m_host.DefaultDB();
        style.marks = MarkExpression();
        // The current-row highlight is drawn only when the grid itself is set to highlight the
        // current row.
        TTreeRowPainter::Paint(p, bounds, value.value<TTreeLine>(), state.CurrentRow && grid->HighlightsCurrentRow(),
                               state.Focused, style);
    });
    // The cursor moved by keys: the row becomes current (a re-query's own moves do not count).
    grTree->OnSelChanged = [this](TQoGrid* grid) {
        // m_reInit is true only inside ReInitTree's re-query, so cursor moves there never
        // overwrite FCurrTreeId.
        if (!m_reInit && grid->Row() >= 0)
            grTreeSelectCell(grid->Row());
    };
    // grTreeCellClick
    connect(grTree, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            grTreeSelectCell(index.row());
    });
    // grTreeCreateCustomEditor: a read-only box for copying the name (F2).
    grTree->OnCreateEditor = [this](TQoGrid* grid, QWidget* parent, TQoColumn*) -> QWidget* {
        // The holder wraps a read-only edit and passes its focus on to it, so the editor lets the
        // name be copied but never changed.
        auto* holder = new QWidget(parent);
        auto* edit = new QLineEdit(holder);
        edit->setObjectName(QStringLiteral("edTreeName"));
        edit->setReadOnly(true);
        auto* l = new QHBoxLayout(holder);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(edit);
        holder->setFocusProxy(edit);
        const int row = grid->Row();
        if (row >= 0 && row < RowCount()) {
            db::MemTable& t = *m_dm.fdqIntDBTree().table();
            t.setRecNo(row + 1);
            // This shows the raw Name field, without the Info text that Line() joins into the
            // displayed name.
            edit->setText(t.fieldValue(QStringLiteral("Name")).toString());
        }
        edit->selectAll();
        return holder;
    };
    // Clears goEditing, the flag StartNameEditor sets, so later edits can start only through F2
    // again.
    connect(grTree->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this] { grTree->SetOptions(grTree->Options() & ~TQoGrid::goEditing); });

    // The grid gets key presses; its viewport gets mouse, tooltip, leave and resize events. Mouse
    // tracking makes moves arrive with no button held, which keeps the hint up to date.
    grTree->installEventFilter(this);
    grTree->viewport()->installEventFilter(this);
    grTree->viewport()->setMouseTracking(true);
}

// ---------------------------------------------------------------------------------------------
// state

void TTreeView::SetShowProgressBar(bool show)
{
    // The flag is kept for the getter; the bar only starts or stops running.
    FShowProgressBar = show;
    loTreePB->SetRunning(show);
}

TreeFilterOptions TTreeView::FilterOptions() const
{
    return pnFilterSettings->Options();
}

QString TTreeView::FilterPrompt() const
{
    return ceTreeFilter->lineEdit()->placeholderText();
}

void TTreeView::SetFilterPrompt(const QString& prompt)
{
    ceTreeFilter->lineEdit()->setPlaceholderText(prompt);
}

void TTreeView::ApplyTheme()
{
    const Theme::Colors c = m_host.HostColors();
    QPalette p = grTree->viewport()->palette();
    p.setColor(QPalette::Base, c.treeBG);
    grTree->viewport()->setPalette(p);
    grTree->SetFontColor(c.treeText);
    // The bar's colour is a fixed value and does not follow the host theme colours.
    loTreePB->SetColor(QColor::fromRgba(0xFF14A9F5));
    UpdateToggleIcon();
    grTree->viewport()->update();
}

void TTreeView::UpdateToggleIcon()
{
    // Three bars: with u = height / 7, from left + u to right - u at rows 1, 3 and 5 of 7.
    const qreal dpr = devicePixelRatioF();
    const QSize size = sbToggleTreeFilter->iconSize();
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // Worked case: a 21×21 icon gives u = 3, so three bars 15 wide and 3 high at x = 3 and y = 3,
    // 9 and 15.
    const qreal u = size.height() / 7.0;
    for (int i : {1, 3, 5})
        p.fillRect(QRectF(u, i * u, size.width() - 2 * u, u), m_host.HostColors().treeText);
    p.end();
    sbToggleTreeFilter->setIcon(QIcon(pm));
}

void TTreeView::grTreeRepaint()
{
    grTree->viewport()->update();
}

void TTreeView::HideFilterSettings()
{
    pnFilterSettings->hide();
}

// ---------------------------------------------------------------------------------------------
// rows

int TTreeView::RowCount() const
{
    const db::Query& q = m_dm.fdqIntDBTree();
    // With no successful query, or a closed one, this gives 0 rows, so every row accessor refuses
    // all indexes.
    return m_hasRows && q.isActive() ? q.table()->recordCount() : 0;
}

TTreeLine TTreeView::Line(int row) const
{
    TTreeLine line;
    if (row < 0 || row >= RowCount())
        return line;
    db::MemTable& t = *m_dm.fdqIntDBTree().table();
    // Record numbers are 1-based: row 0 is record 1.
    t.setRecNo(row + 1);
    line.FullName = t.fieldValue(QStringLiteral("FullName")).toString();
    line.Name = TTreeLine::ShownText(t.fieldValue(QStringLiteral("Name")).toString(),
                                     t.fieldValue(QStringLiteral("Info")).toString());
    line.Level = t.fieldValue(QStringLiteral("Level")).toInt();
    line.ItemType = t.fieldValue(QStringLiteral("Type")).toInt();
    line.Expanded = t.fieldValue(QStringLiteral("Expanded")).toInt() != 0;
    return line;
}

int TTreeView::SelectedRow() const
{
    const int row = grTree->Row();
    // The grid may hold a row that is no longer in the query after a re-query; such a row reads as
    // -1.
    return row >= 0 && row < RowCount() ? row : -1;
}

bool TTreeView::RowSelected() const
{
    return SelectedRow() >= 0;
}

// Out-of-range rows are ignored. Otherwise the grid scrolls to column 0 of the row, and the
// current item is then set from the row itself.
void TTreeView::SelectRow(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    grTree->SelectCell(0, row, true);
    grTreeSelectCell(row);
}

void TTreeView::grTreeSelectCell(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    db::MemTable& t = *m_dm.fdqIntDBTree().table();
    // Reads the row's fields into FCurrTreeId and points the prompt at that item, so the next
    // filter searches only within it.
    t.setRecNo(row + 1);
    FCurrTreeId = TTreeItem::FromRow(t.fieldValue(QStringLiteral("FullName")).toString(),
                                     t.fieldValue(QStringLiteral("Name")).toString(),
                                     t.fieldValue(QStringLiteral("Info")).toString(),
                                     t.fieldValue(QStringLiteral("Level")).toInt(),
                                     t.fieldValue(QStringLiteral("Type")).toInt());
    SetFilterPrompt(QStringLiteral("Search in ") + FCurrTreeId.Name + QStringLiteral("..."));
    Q_EMIT CurrentItemChanged();
}

void TTreeView::grTreeResize()
{
    // At least 20 pixels wide: a viewport 0 pixels wide still gives a 20-pixel column.
    Column1->SetWidth(std::max(20, grTree->viewport()->width()));
}

// ---------------------------------------------------------------------------------------------
// operations

void TTreeView::ReInitTree(const QString& sql, const QString& locateId)
{
    {
        // The bracket is scoped so that it closes before the column is resized and
        // CurrentItemChanged is emitted.
        TQoGrid::TUpdateBracket bracket(grTree);
        m_reInit = true;
        // The current item is emptied before the re-query; only a successful locate sets it again.
        FCurrTreeId.SetZero();
        db::Query& q = m_dm.fdqIntDBTree();
        q.close();
        const db::Result<> e = q.exec(sql);
        // A failed statement leaves m_hasRows false, so the grid shows no rows rather than stale
        // ones.
        m_hasRows = e.ok() && q.isActive();
        m_rowsModel->SetRowCount(RowCount());
        m_reInit = false;
        // Locating runs only after a successful query, and inside the bracket while m_reInit is
        // already false, so the located row does become current.
        if (!e.ok())
            ReportStoreError(e.error().message);
        else if (!locateId.isEmpty())
            LocateTreeId(locateId);
    }
    grTreeResize();
    Q_EMIT CurrentItemChanged();
}

// Linear scan over the visible rows: it compares each FullName to `id` without regard to case and
// stops at the first match.
bool TTreeView::LocateTreeId(const QString& id)
{
    const int rows = RowCount();
    if (rows == 0)
        return false;
    db::MemTable& t = *m_dm.fdqIntDBTree().table();
    const int col = t.fieldIndex(QStringLiteral("FullName"));
    for (int row = 0; row < rows; ++row) {
        t.setRecNo(row + 1);
        if (t.fieldValue(col).toString().compare(id, Qt::CaseInsensitive) == 0) {
            // Keeps the grid's current column; with none (-1) it falls back to column 0.
            const int column = std::max(0, grTree->ColumnIndex());
            grTree->SelectCell(column, row, true);
            grTreeSelectCell(row);
            return true;
        }
    }
    return false;
}

void TTreeView::ToggleRow(int row)
{
    if (FIsTreeBusy || row < 0 || row >= RowCount())
        return;
    db::MemTable& t = *m_dm.fdqIntDBTree().table();
    t.setRecNo(row + 1);
    // Column rows are leaves and never toggle.
    if (t.fieldValue(QStringLiteral("Type")).toInt() == TreeType::Column)
        return;
    const QString path = t.fieldValue(QStringLiteral("FullName")).toString();
    const int level = t.fieldValue(QStringLiteral("Level")).toInt();
    const bool expanded = t.fieldValue(QStringLiteral("Expanded")).toInt() != 0;
    // HasRowsBelow finding nothing under a connection means its children were never loaded, so a
    // load runs instead of an expand.
    if (t.fieldValue(QStringLiteral("Type")).toInt() == TreeType::Connection && !HasRowsBelow(path)) {
        // A connection whose databases were never loaded: they are loaded now, in the background.
        const TTreeItem item = TTreeItem::FromRow(path, t.fieldValue(QStringLiteral("Name")).toString(),
                                                  t.fieldValue(QStringLiteral("Info")).toString(), level,
                                                  TreeType::Connection);
        // The type lookup always answers Table. Passing `path` as expandPath makes
        // RefreshCompleted open the connection once its rows exist.
        StartLoad(TreeRefreshPlan::For(item, [](const QString&) { return int(TreeType::Table); }), path);
        return;
    }
    // Busy from here on, so a second toggle, a filter or a refresh started in the meantime returns
    // at once.
    FIsTreeBusy = true;
    // One commit for the statements; a failure keeps what the earlier ones wrote.
    StoreSavepoint sp(m_dm);
    db::Result<> done = sp.begin();
    if (done.ok()) {
        done = m_dm.ExecIntQuery(TreeViewSql::ToggleExpand(path, level, expanded));
        // Releasing always runs, but its result counts only when the toggle statement itself
        // succeeded, so the first error is the one reported.
        if (auto released = sp.release(); done.ok())
            done = released;
    }
    // The busy flag drops before the error dialog, so its event loop is never left with the tree
    // locked.
    if (!done.ok()) {
        FIsTreeBusy = false;
        ReportStoreError(done.message());
    }
    // The visible rows are read again even after a failure, so the grid matches whatever the store
    // now holds.
    ReInitTree(TreeViewSql::VisibleRows());
    FIsTreeBusy = false;
}

void TTreeView::ApplyTreeFilter(const QString& text)
{
    if (FIsTreeBusy)
        return;
    FIsTreeBusy = true;
    // Options are read once, so the filter statement and its count use the same settings.
    const TreeFilterOptions options = FilterOptions();
    // One commit for the statements; a failure keeps what the earlier ones wrote.
    StoreSavepoint sp(m_dm);
    db::Result<> done = sp.begin();
    if (done.ok()) {
        done = WriteFilter(text, options);
        if (auto released = sp.release(); done.ok())
            done = released;
    }
    if (!done.ok()) {
        FIsTreeBusy = false;
        ReportStoreError(done.message());
    }
    ReInitTree(TreeViewSql::VisibleRows());
    FIsTreeBusy = false;
}

db::Result<> TTreeView::WriteFilter(const QString& text, const TreeFilterOptions& options)
{
    // Every row is hidden first; the branches below then make only the matches (or the top levels)
    // visible again.
    if (auto e = m_dm.ExecIntQuery(TreeViewSql::HideAll()); !e.ok())
        return e;
    // The old "Items found" text is cleared before any result, so a failure leaves no stale count.
    m_host.SetStatusText(QString(), 0);
    if (text.isEmpty()) {
        FTreeFiltered = false;
        return m_dm.ExecIntQuery(TreeViewSql::ShowTopLevels());
    }
    // The filter searches below FCurrTreeId.FullName; an empty current item means the whole tree.
    if (auto e = m_dm.ExecIntQuery(TreeViewSql::ApplyFilter(text, options, FCurrTreeId.FullName)); !e.ok())
        return e;
    FTreeFiltered = true;
    db::Query& q = m_dm.fdqInt();
    const db::Result<> counted = q.exec(TreeViewSql::FilterCount(text, options));
    // A failed count or an empty result reads as 0 items found.
    const int found = counted.ok() && !q.eof() ? q.value(0).toInt() : 0;
    q.close();
    // LIKE is case-insensitive again for everything else that reads the store.
    const db::Result<> restored = m_dm.ExecIntQuery(TreeViewSql::CaseInsensitiveLike());
    // The LIKE restore has already run whatever the count gave; when both fail, the count's error
    // is the one returned.
    if (!counted.ok())
        return counted;
    if (!restored.ok())
        return restored;
    m_host.SetStatusText(QStringLiteral("Items found: %1").arg(found), 0);
    // The text reaches the combo's history only after a successful filter.
    AddNewItemToComboEdit(ceTreeFilter, text);
    return {};
}

void TTreeView::LoadActualDBList()
{
    db::Query& q = m_dm.fdqInt();
    const db::Result<> e = q.exec(TreeViewSql::DatabasePaths());
    // A failed query still hands an empty list to the host, so the host never keeps an old list.
    FActualDBList = e.ok() ? TDM::FieldValuesToList(q, QStringLiteral(","), true, QString(), 0) : QString();
    q.close();
    m_host.ActualDBListChanged(FActualDBList);
}

void TTreeView::DoRefreshCurrTreeItem()
{
    if (FIsTreeBusy)
        return;
    // The stored type of an object decides whether it is reloaded as a procedure.
    const auto typeOf = [this](const QString& path) {
        db::Query& q = m_dm.fdqInt();
        // An object whose row cannot be read counts as a Table.
        int type = TreeType::Table;
        if (q.exec(QStringLiteral("SELECT Type FROM Tree WHERE FullName = '%1' COLLATE NOCASE")
                       .arg(QuotedSqlText(path)))
                .ok() &&
            !q.eof())
            type = q.value(0).toInt();
        q.close();
        return type;
    };
    const TreeRefreshPlan plan = TreeRefreshPlan::For(FCurrTreeId, typeOf);
    // The reload writes its branch anew, collapsed: what was open in it is opened again, and
    // the selected item stays selected.
    QStringList expanded;
    // Open rows are collected only when the plan has a loader, because only then is the branch
    // rewritten.
    if (plan.loader != TreeRefreshPlan::Loader::None) {
        db::Query& q = m_dm.fdqInt();
        if (q.exec(TreeViewSql::ExpandedRowsOf(plan.Root())).ok())
            for (; !q.eof(); q.next())
                expanded << q.value(0).toString();
        q.close();
    }
    // An empty expandPath means no node is forced open; the plan supplies the paths to try for
    // reselecting the item.
    StartLoad(plan, QString(), expanded, plan.LocateCandidates(FCurrTreeId.FullName));
}

bool TTreeView::HasRowsBelow(const QString& path)
{
    db::Query& q = m_dm.fdqInt();
    // More than one row must exist: a count of 1 or less reads as nothing loaded below.
    const bool below = q.exec(TreeViewSql::BranchRowCount(path)).ok() && !q.eof() && q.value(0).toInt() > 1;
    q.close();
    return below;
}

void TTreeView::StartLoad(const TreeRefreshPlan& plan, const QString& expandPath,
                          const QStringList& keepExpanded, const QStringList& locate)
{
    m_host.SetStatusText(kUpdatingText, 0);
    FIsTreeBusy = true;
    SetShowProgressBar(true);
    QElapsedTimer started;
    started.start();
    TDM* dm = &m_dm;
    QPointer<TTreeView> self(this);
    // With no candidates given, the completion tries the plan's own sId.
    const QStringList locateIds = locate.isEmpty() ? QStringList{plan.sId} : locate;
    // Everything is captured by value, and the view only through a QPointer, because the task runs
    // on a pool thread and its completion may outlive the view.
    m_refreshTask = QtConcurrent::run([dm, plan, expandPath, keepExpanded, locateIds, started, self] {
        db::Result<> outcome;
        QString raised;
        try {
            outcome = plan.Run(*dm);
        } catch (const std::exception& ex) {
            raised = QString::fromUtf8(ex.what());
            // An exception with an empty message still gives the user a non-empty text.
            if (raised.isEmpty())
                raised = QStringLiteral("Unknown error");
        }
        const qint64 elapsed = started.elapsed();
        // The completion is queued to qApp, so it runs on the UI thread after the loader has
        // returned.
        QMetaObject::invokeMethod(
            qApp,
            [self, expandPath, keepExpanded, locateIds, outcome, raised, elapsed] {
                // A view destroyed meanwhile drops the result, and RefreshFinished is not emitted.
                if (!self)
                    return;
                if (raised.isEmpty()) {
                    self->RefreshCompleted(locateIds, outcome, elapsed, expandPath, keepExpanded);
                } else {
                    // The loader gave up half-way: the view stays as it was and says why.
                    self->FIsTreeBusy = false;
                    self->SetShowProgressBar(false);
                    self->m_host.SetStatusText(QString(), 0);
                    ShowMessageDlg(NormalizeErrorText(raised), mtError, mbOK);
                }
                Q_EMIT self->RefreshFinished();
            },
            Qt::QueuedConnection);
    });
}

// Order matters: rows are opened before ReInitTree re-queries, and selection comes after, so the
// located row is visible and becomes current.
void TTreeView::RefreshCompleted(const QStringList& locate, const db::Result<>& outcome, qint64 elapsedMs,
                                 const QString& expandPath, const QStringList& keepExpanded)
{
    // Worked case: a connection path that contains one separator gets level 1, and its loaded
    // children are shown by expanding it.
    if (!expandPath.isEmpty() && HasRowsBelow(expandPath)) {
        // The loaded rows below an expanded node are shown (the loader writes them hidden).
        const int level = int(expandPath.count(TreeSep()));
        if (auto e = m_dm.ExecIntQuery(TreeViewSql::ToggleExpand(expandPath, level, false)); !e.ok())
            ReportStoreError(e.message());
    }
    // Parents come before their children, so each expand shows rows the next one opens.
    QString reopen;
    // All the re-expand statements are joined and run as one ExecIntQuery call; paths no longer in
    // the store open nothing.
    for (const QString& path : keepExpanded)
        reopen += TreeViewSql::ToggleExpand(path, int(path.count(TreeSep())), false);
    if (!reopen.isEmpty())
        if (auto e = m_dm.ExecIntQuery(reopen); !e.ok())
            ReportStoreError(e.message());
    ReInitTree(TreeViewSql::VisibleRows());
    // Candidates are tried in order until one is found; if none is found, no item is current.
    for (const QString& id : locate)
        if (LocateTreeId(id))
            break;
    LoadActualDBList();
    if (m_host.DefaultDB().isEmpty())
        m_host.GetDefaultDB();
    // The bar stops and the busy flag clears before any dialog shows, so the tree is usable again
    // while the message waits.
    SetShowProgressBar(false);
    FIsTreeBusy = false;
    // Worked case: a load of 12000 ms beeps; one of 9999 ms does not.
    if (elapsedMs >= kLongRefreshMs)
        QApplication::beep();
    if (!outcome.ok()) {
        ShowMessageDlg(NormalizeErrorText(outcome.message()), mtError, mbOK);
        m_host.SetStatusText(QString(), 0);
    } else {
        m_host.SetStatusText(QStringLiteral("Database tree updated"), 5);
    }
}

void TTreeView::ReportStoreError(const QString& message)
{
    ShowMessageDlg(NormalizeErrorText(message), mtError, mbOK);
}

// ---------------------------------------------------------------------------------------------
// events

bool TTreeView::eventFilter(QObject* watched, QEvent* event)
{
    // A key the tree handles is consumed; every other key goes on to the grid.
    if (watched == grTree) {
        if (event->type() == QEvent::KeyPress && TreeKeyDown(static_cast<QKeyEvent*>(event)))
            return true;
    } else if (watched == grTree->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (TreeMouseDown(static_cast<QMouseEvent*>(event)))
                return true;
            break;
        case QEvent::MouseMove:
            TreeMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
            break;
        case QEvent::Leave:
            FGridHint.clear();
            QToolTip::hideText();
            break;
        // Returning true keeps the grid from showing its own tooltip; only FGridHint, set by mouse
        // moves, is shown.
        case QEvent::ToolTip:
            if (FGridHint.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), FGridHint, grTree->viewport());
            return true;
        case QEvent::Resize:
            grTreeResize();
            break;
        default:
            break;
        }
    } else if (watched == ceTreeFilter || watched == ceTreeFilter->lineEdit()) {
        // The combo and its line edit both pass here, so a key handled once is consumed before it
        // reaches the other.
        if (event->type() == QEvent::KeyPress && ceTreeFilterKeyDown(static_cast<QKeyEvent*>(event)))
            return true;
        if (event->type() == QEvent::FocusIn && !ceTreeFilterCanFocus()) {
            // A Tab just handled by the editor stays there.
            m_host.FocusEditor();
            return true;
        }
    } else if (watched == window() && event->type() == QEvent::Resize) {
        // This filter is installed by sbToggleTreeFilterClick once the panel lives on the window,
        // and keeps the floating panel under its button.
        pnFilterSettings->PositionUnder(sbToggleTreeFilter);
    }
    return QWidget::eventFilter(watched, event);
}

bool TTreeView::TreeKeyDown(QKeyEvent* e)
{
    // While the name editor is open, every key goes to it.
    if (grTree->IsEditing())
        return false;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ToggleRow(SelectedRow());
        return true;
    // Escape leaves the tree with no current item, so the next filter searches the whole tree.
    case Qt::Key_Escape:
        grTree->clearFocus();
        grTree->selectionModel()->clearCurrentIndex();
        FCurrTreeId.SetZero();
        SetFilterPrompt(kWholeTreePrompt);
        Q_EMIT CurrentItemChanged();
        return true;
    // The menu key opens the popup at the selected cell's bottom-left corner, or at the viewport's
    // origin when no row is selected.
    case Qt::Key_Menu: {
        const int row = SelectedRow();
        const QRect cell = row >= 0 ? grTree->CellRect(0, row) : QRect();
        OpenPopup(grTree->viewport()->mapToGlobal(row >= 0 ? cell.bottomLeft() : QPoint(0, 0)));
        return true;
    }
    case Qt::Key_F2:
        StartNameEditor();
        return true;
    default:
        break;
    }
    // Compared as text, so "/" works whatever key produces it.
    if (e->text() == QLatin1String("/")) {
        ceTreeFilter->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    return false;
}

void TTreeView::StartNameEditor()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // goEditing is set only for this edit; the closeEditor handler clears it again.
    grTree->SetOptions(grTree->Options() | TQoGrid::goEditing);
    grTree->edit(m_rowsModel->index(row, 0));
}

bool TTreeView::TreeMouseDown(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    const TCellCoord cell = grTree->CellAt(pos);
    if (e->button() == Qt::LeftButton) {
        if (cell.Y < 0)
            return false;
        const TTreeLine line = Line(cell.Y);
        // A click on the expand mark toggles the row and still lets the grid select it.
        if (TTreeRowPainter::OnExpandMark(pos.x(), line.Level, grTree->RowHeight())) {
            ToggleRow(cell.Y);
            // The grid's own handling then selects the row, which stays where it was.
            return false;
        }
        // A double-click anywhere else on a row toggles it and is consumed.
        if (e->type() == QEvent::MouseButtonDblClick) {
            ToggleRow(cell.Y);
            return true;
        }
        return false;
    }
    // A right-click first selects the row under the cursor, if any, so the menu acts on it.
    if (e->button() == Qt::RightButton) {
        if (cell.Y >= 0)
            SelectRow(cell.Y);
        OpenPopup(e->globalPosition().toPoint());
        return true;
    }
    return false;
}

void TTreeView::OpenPopup(const QPoint& globalPos)
{
    // Emitted first so that handlers can update enable states before the menu is shown; with no
    // menu, or an empty one, nothing opens.
    Q_EMIT PopupAboutToOpen();
    if (pmTree && !pmTree->isEmpty())
        pmTree->popup(globalPos);
}

void TTreeView::TreeMouseMove(const QPoint& pos)
{
    // Names cut by the column's edge show whole in the hint.
    QString hint;
    const TCellCoord cell = grTree->CellAt(pos);
    if (cell.Y >= 0) {
        const TTreeLine line = Line(cell.Y);
        const qreal needed = grTree->MeasureMetrics().horizontalAdvance(line.Name) +
                             TTreeRowPainter::TextLeft(line.Level, grTree->RowHeight());
        // Worked case: with a column 200 wide, a name 150 wide drawn from x = 50 needs 200 ≥ 196,
        // so it gets a hint.
        if (needed >= Column1->Width() - 4)
            hint = line.Name;
    }
    // The tip is only hidden here; the next ToolTip event shows the new text.
    if (hint != FGridHint) {
        FGridHint = hint;
        if (hint.isEmpty())
            QToolTip::hideText();
    }
}

bool TTreeView::ceTreeFilterCanFocus() const
{
    return !m_host.EditorWantsTab();
}

bool TTreeView::ceTreeFilterKeyDown(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Remembers the item in use when filtering, so that clearing the box can reselect it.
        FTreeIdBeforeFilter = FCurrTreeId.FullName;
        ApplyTreeFilter(ceTreeFilter->currentText());
        return true;
    // Emptying the text fires the change tracker, which removes an active filter.
    case Qt::Key_Escape:
        ceTreeFilter->setEditText(QString());
        return true;
    // Up stops at row 0; with no row selected (-1), nothing moves.
    case Qt::Key_Up: {
        const int row = grTree->Row();
        if (row > 0)
            SelectRow(row - 1);
        return true;
    }
    // Down stops at the last row; with no row selected (-1), row 0 is selected.
    case Qt::Key_Down: {
        const int row = grTree->Row();
        if (row < RowCount() - 1)
            SelectRow(row + 1);
        return true;
    }
    default:
        return false;
    }
}

void TTreeView::ceTreeFilterChangeTracking(const QString& text)
{
    grTree->viewport()->update(); // the search marks follow the text
    // Emptying the box while filtered restores the unfiltered tree and reselects the item saved
    // when Enter was pressed.
    if (text.isEmpty() && FTreeFiltered) {
        ApplyTreeFilter(QString());
        LocateTreeId(FTreeIdBeforeFilter);
    }
}

void TTreeView::sbToggleTreeFilterClick()
{
    QWidget* host = window();
    // On first use the panel moves onto the top-level window so it can float over other widgets,
    // and the window's resizes are watched from then on.
    if (pnFilterSettings->parentWidget() != host) {
        pnFilterSettings->setParent(host);
        host->installEventFilter(this);
    }
    pnFilterSettings->setVisible(!pnFilterSettings->isVisible());
    pnFilterSettings->adjustSize();
    pnFilterSettings->PositionUnder(sbToggleTreeFilter);
}

const QRegularExpression& TTreeView::MarkExpression()
{
    const QString text = ceTreeFilter->currentText();
    const TreeFilterOptions options = FilterOptions();
    // The expression is compiled again only when the text or the options change; every painted
    // cell calls this, so most calls return the cached one.
    if (text != m_markText || !(options == m_markOptions)) {
        m_markText = text;
        m_markOptions = options;
        // Empty text gives an empty expression, so no marks are painted.
        m_marks = text.isEmpty() ? QRegularExpression()
                                 : text::searchExpression(text, options.caseSensitive, options.regEx,
                                                          options.wholeWords);
    }
    return m_marks;
}
