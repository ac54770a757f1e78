// The result frame's tool bar, actions and pop-up menus.
#include "TfraGridFrame.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPropertyAnimation>
#include <QRegularExpressionValidator>
#include <QToolButton>

#include "GridFrameIcons.h"
#include "TImpExpPanel.h"
#include "controls/TFlowLayout.h"
#include "controls/TQoGridHeader.h"
#include "controls/TQoGridStatusBar.h"
#include "datamodule/TDM.h"

namespace {

// Dynamic property holding an icon kind on actions and buttons. RefreshIcons paints icons from it,
// and -1 means no icon.
const char* const kIconKind = "iconKind";

// A 28-by-28 auto-raised button with a 20-pixel icon. The icon itself is drawn later by
// RefreshIcons from the stored kind.
QToolButton* toolButton(QWidget* parent, const QString& name, const QString& hint, int icon,
                        bool checkable)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    b->setFixedSize(28, 28);
    b->setIconSize(QSize(20, 20));
    b->setProperty(kIconKind, icon);
    return b;
}

// A horizontal row with 2-pixel side margins and spacing; callers add their widgets through
// layout().
QWidget* panelWidget(QWidget* parent, const QString& name)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(2);
    return panel;
}

// Editable box of the given fixed width. Typed text is never added to the list (NoInsert), and the
// line edit shows a prompt and a clear button.
QComboBox* findBox(QWidget* parent, const QString& name, const QString& prompt, int width)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setFixedWidth(width);
    box->lineEdit()->setPlaceholderText(prompt);
    box->lineEdit()->setClearButtonEnabled(true);
    // What is typed is searched as typed: no completion from the list.
    box->setCompleter(nullptr);
    return box;
}

QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& text, const QString& hint)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setToolTip(hint);
    return box;
}

} // namespace

// The button is named from the action by replacing its first two characters: "acNavFirst" becomes
// "sbNavFirst". It takes text, icon and enabled state from the action and has no icon kind of its
// own.
QToolButton* TfraGridFrame::ActionButton(QWidget* parent, QAction* action)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("sb") + action->objectName().mid(2));
    b->setDefaultAction(action);
    b->setAutoRaise(true);
    b->setFixedSize(28, 28);
    b->setIconSize(QSize(20, 20));
    return b;
}

// Wraps a checkable expand button and the hidden panel in a container named "lo" + name. For
// "Search" that gives "loSearch" and "sbSearchPanel". The button is stored through expandButton,
// and clicks toggle the panel. The container is returned for the flow layout.
QWidget* TfraGridFrame::CreatePanel(QToolButton*& expandButton, QWidget* panel, const QString& name,
                                    const QString& hint, int icon, QWidget* focusControl)
{
    auto* parent = new QWidget(ToolBar);
    parent->setObjectName(QStringLiteral("lo") + name);
    auto* layout = new QHBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    expandButton = toolButton(parent, QStringLiteral("sb") + name + QStringLiteral("Panel"), hint,
                              icon, true);
    // Expand buttons are larger than the 28-pixel default.
    expandButton->setFixedSize(32, 32);
    layout->addWidget(expandButton);
    panel->setParent(parent);
    layout->addWidget(panel);
    panel->hide();
    // The lambda captures a copy of the button pointer, not the reference parameter.
    QToolButton* button = expandButton;
    connect(button, &QToolButton::clicked, this,
            [this, button, panel, focusControl] { ShowToolbarPanel(button, panel, focusControl); });
    return parent;
}

// Builds the tool bar: a flow area for the panels, then the close button, then the progress strip.
// ActionButton reads the actions, so CreateActions must run first. CreateImpExp places the stop
// button relative to sbCloseGridFrame, so it must run after this.
void TfraGridFrame::CreateToolBar()
{
    ToolBar = new QWidget(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMinimumHeight(34);
    auto* row = new QHBoxLayout(ToolBar);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(2);
    // The panels flow in the space left of the close button and wrap onto further rows when they
    // do not fit, so expanded panels never squeeze or overlap one another. That space is also
    // the holder of the statement's hint.
    loToolbarHint = new QWidget(ToolBar);
    loToolbarHint->setObjectName(QStringLiteral("loToolbarHint"));
    loToolbarHint->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* bar = new TFlowLayout(loToolbarHint);
    bar->setSpacing(2);
    row->addWidget(loToolbarHint, 1);

    // Search
    pnSearch = panelWidget(ToolBar, QStringLiteral("pnSearch"));
    ceFind = findBox(pnSearch, QStringLiteral("ceFind"), QStringLiteral("Text to find..."), 200);
    // The find history keeps at most 20 entries.
    ceFind->setMaxCount(20);
    sbFRSCaseSens = toolButton(pnSearch, QStringLiteral("sbFRSCaseSens"),
                               QStringLiteral("Search is case-sensitive"), GridFrameIcons::CaseSensitive, true);
    sbFRSWholeWord = toolButton(pnSearch, QStringLiteral("sbFRSWholeWord"),
                                QStringLiteral("Match whole words only"), GridFrameIcons::WholeWord, true);
    sbFRSRegEx = toolButton(pnSearch, QStringLiteral("sbFRSRegEx"),
                            QStringLiteral("Search text is a regular expression"), GridFrameIcons::RegEx, true);
    sbFRSWrapAround = toolButton(pnSearch, QStringLiteral("sbFRSWrapAround"),
                                 QStringLiteral("Wrap around"), GridFrameIcons::WrapAround, true);
    // Wrap-around starts on.
    sbFRSWrapAround->setChecked(true);
    for (QWidget* w : {static_cast<QWidget*>(ceFind),
                       static_cast<QWidget*>(ActionButton(pnSearch, acGoToNextFoundGrid)),
                       static_cast<QWidget*>(ActionButton(pnSearch, acGoToPrevFoundGrid)),
                       static_cast<QWidget*>(sbFRSCaseSens), static_cast<QWidget*>(sbFRSWholeWord),
                       static_cast<QWidget*>(sbFRSRegEx), static_cast<QWidget*>(sbFRSWrapAround)})
        pnSearch->layout()->addWidget(w);
    // Each edit clears the status text and searches again.
    connect(ceFind, &QComboBox::editTextChanged, this, [this] {
        StatusBar->SetSimpleText(QString());
        SearchTextChanged();
    });
    // The three match options rerun the search when clicked. Wrap-around has no connection here.
    for (QToolButton* sw : {sbFRSCaseSens, sbFRSWholeWord, sbFRSRegEx})
        connect(sw, &QToolButton::clicked, this, &TfraGridFrame::SearchTextChanged);
    bar->addWidget(CreatePanel(sbSearchPanel, pnSearch, QStringLiteral("Search"),
                               QStringLiteral("Expand \"Search\" panel"), GridFrameIcons::Search, ceFind));

    // Selection: while its button is pressed, the grid selects whole rows and columns.
    pnSelection = panelWidget(ToolBar, QStringLiteral("pnSelection"));
    cbCopyWithHeaders = checkBox(pnSelection, QStringLiteral("cbCopyWithHeaders"), QStringLiteral("Headers"),
                                 QStringLiteral("Copy with headers"));
    cbCopyWithRowNum = checkBox(pnSelection, QStringLiteral("cbCopyWithRowNum"), QStringLiteral("Row #"),
                                QStringLiteral("Copy with row numbers"));
    pnSelection->layout()->addWidget(cbCopyWithHeaders);
    pnSelection->layout()->addWidget(cbCopyWithRowNum);
    // The copy settings are shared by every frame: a change is written at once.
    connect(cbCopyWithHeaders, &QCheckBox::toggled, this, [this](bool on) {
        if (m_dm)
            m_dm->settings().gridCopyWithHeaders = on;
    });
    connect(cbCopyWithRowNum, &QCheckBox::toggled, this, [this](bool on) {
        if (m_dm)
            m_dm->settings().gridCopyWithRowNum = on;
    });
    bar->addWidget(CreatePanel(sbSelectionPanel, pnSelection, QStringLiteral("Selection"),
                               QStringLiteral("Expand \"Selection\" panel"), GridFrameIcons::Selection,
                               nullptr));

    // Go To
    pnGoTo = panelWidget(ToolBar, QStringLiteral("pnGoTo"));
    ceGoToCol = findBox(pnGoTo, QStringLiteral("ceGoToCol"), QStringLiteral("Column name..."), 150);
    ceGoToRow = findBox(pnGoTo, QStringLiteral("ceGoToRow"), QStringLiteral("Row #..."), 100);
    // The row box accepts only digits, or nothing.
    ceGoToRow->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ceGoToRow));
    pnGoTo->layout()->addWidget(ceGoToCol);
    pnGoTo->layout()->addWidget(ActionButton(pnGoTo, acGoToNextCol));
    pnGoTo->layout()->addWidget(ActionButton(pnGoTo, acGoToPrevCol));
    pnGoTo->layout()->addWidget(ceGoToRow);
    // Besides Enter in the row box, a button goes to the typed row.
    pnGoTo->layout()->addWidget(ActionButton(pnGoTo, acGoToRow));
    // Typing updates the column matching; picking a list entry also jumps to the column.
    connect(ceGoToCol, &QComboBox::editTextChanged, this, &TfraGridFrame::GoToColTextChanged);
    // Picking an entry of the drop-down (the field names) goes to it.
    connect(ceGoToCol, &QComboBox::activated, this, [this] {
        GoToColTextChanged();
        GoToNextCol();
    });
    // A focused editable combo box keeps the focus itself and hands keys to its line edit
    // directly, so Enter is watched on the box (and on the line edit, for keys sent there).
    for (QComboBox* box : {ceFind, ceGoToCol, ceGoToRow}) {
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
    }
    bar->addWidget(CreatePanel(sbGoToPanel, pnGoTo, QStringLiteral("GoTo"),
                               QStringLiteral("Expand \"Go To\" panel"), GridFrameIcons::GoTo, ceGoToCol));

    // Grid View
    pnGridView = panelWidget(ToolBar, QStringLiteral("pnGridView"));
    sbTabularView = toolButton(pnGridView, QStringLiteral("sbTabularView"), QStringLiteral("Tabular view"),
                               GridFrameIcons::Tabular, true);
    sbFlowCellsView = toolButton(pnGridView, QStringLiteral("sbFlowCellsView"),
                                 QStringLiteral("Flow cells view"), GridFrameIcons::FlowCells, true);
    sbRecordView = toolButton(pnGridView, QStringLiteral("sbRecordView"), QStringLiteral("Record view"),
                              GridFrameIcons::Record, true);
    // Button ids are the view-mode values, and exclusivity keeps exactly one view checked. A click
    // casts the id back to TGridViewMode.
    m_viewButtons = new QButtonGroup(this);
    m_viewButtons->setExclusive(true);
    m_viewButtons->addButton(sbTabularView, gvmRegular);
    m_viewButtons->addButton(sbFlowCellsView, gvmFlowCells);
    m_viewButtons->addButton(sbRecordView, gvmRecord);
    // The tabular view is checked at start.
    sbTabularView->setChecked(true);
    for (QToolButton* b : {sbTabularView, sbFlowCellsView, sbRecordView})
        pnGridView->layout()->addWidget(b);
    connect(m_viewButtons, &QButtonGroup::idClicked, this,
            [this](int id) { SetGridViewMode(static_cast<TGridViewMode>(id)); });
    bar->addWidget(CreatePanel(sbGridViewPanel, pnGridView, QStringLiteral("GridView"),
                               QStringLiteral("Expand \"Grid View\" panel"), GridFrameIcons::GridView,
                               nullptr));

    // Edit Table
    pnEditTable = panelWidget(ToolBar, QStringLiteral("pnEditTable"));
    for (QAction* a : {acNewRecord, acDeleteRecord, acRefreshTable, acUndoLastChange, acSaveTable})
        pnEditTable->layout()->addWidget(ActionButton(pnEditTable, a));
    bar->addWidget(CreatePanel(sbEditTablePanel, pnEditTable, QStringLiteral("EditTable"),
                               QStringLiteral("Expand \"Edit Table\" panel"), GridFrameIcons::EditTable,
                               nullptr));

    // Import/Export
    pnImpExp = new TImpExpPanel(ToolBar, *this, acExport, acImport);
    bar->addWidget(CreatePanel(sbImpExpPanel, pnImpExp, QStringLiteral("ImpExp"),
                               QStringLiteral("Expand \"Import/Export\" panel"),
                               GridFrameIcons::ImportExport, nullptr));

    // Navigator
    pnNavigator = panelWidget(ToolBar, QStringLiteral("pnNavigator"));
    for (QAction* a : {acNavFirst, acNavPrev, acNavNext, acNavLast})
        pnNavigator->layout()->addWidget(ActionButton(pnNavigator, a));
    bar->addWidget(CreatePanel(sbNavigatorPanel, pnNavigator, QStringLiteral("Navigator"),
                               QStringLiteral("Expand \"Navigator\" panel"), GridFrameIcons::Navigator,
                               nullptr));

    // Not checkable. It is aligned to the top, so it stays on the first row when the panels wrap.
    sbCloseGridFrame = toolButton(ToolBar, QStringLiteral("sbCloseGridFrame"), QStringLiteral("Close dataset"),
                                  GridFrameIcons::Close, false);
    connect(sbCloseGridFrame, &QToolButton::clicked, this, &TfraGridFrame::CloseDataset);
    row->addWidget(sbCloseGridFrame, 0, Qt::AlignTop);

    // Progress strip along the tool bar's bottom edge.
    loPB = new QWidget(ToolBar);
    loPB->setObjectName(QStringLiteral("loPB"));
    rectPB = new QWidget(loPB);
    rectPB->setObjectName(QStringLiteral("rectPB"));
    rectPB->setAutoFillBackground(true);
    QPalette strip = rectPB->palette();
    strip.setColor(QPalette::Window, QColor::fromRgba(0xFF14A9F5));
    rectPB->setPalette(strip);
    aniPB = new QPropertyAnimation(rectPB, "pos", this);
    aniPB->setObjectName(QStringLiteral("aniPB"));
    aniPB->setDuration(10000);
    aniPB->setLoopCount(-1);
    // Resizes of the tool bar reach eventFilter, which lays out the progress strip again.
    ToolBar->installEventFilter(this);
}

void TfraGridFrame::ShowToolbarPanel(QToolButton* button, QWidget* panel, QWidget* focusControl)
{
    // Repaints are held while visibility and focus change, then released.
    ToolBar->setUpdatesEnabled(false);
    const bool show = button->isChecked();
    panel->setVisible(show);
    // Showing a panel focuses its entry control if it has one and it is enabled. Hiding a panel
    // returns focus to the active grid if that grid is visible and enabled.
    if (show) {
        if (focusControl && focusControl->isEnabled())
            focusControl->setFocus(Qt::OtherFocusReason);
    } else {
        TQoGrid* grid = ActiveGrid();
        if (grid->isVisible() && grid->isEnabled())
            grid->setFocus(Qt::OtherFocusReason);
    }
    ToolBar->setUpdatesEnabled(true);
    // The headers mark editable columns only while the Edit Table panel is expanded.
    if (panel == pnEditTable) {
        Grid->Header()->viewport()->update();
        Grid->viewport()->update();
    }
}

// Creates every action on the frame. Each tool tip falls back to its text. Shortcuts act only
// while the frame or one of its children has focus. An icon kind of -1 marks an action without an
// icon.
void TfraGridFrame::CreateActions()
{
    const auto make = [this](QAction*& action, const char* name, const QString& text,
                             const QString& hint, const QKeySequence& shortcut, int icon) {
        action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        action->setToolTip(hint.isEmpty() ? text : hint);
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        action->setProperty(kIconKind, icon);
        addAction(action);
    };
    const QKeySequence none;
    // F3 and Shift+F3 search forward and back. eventFilter also handles them while these actions
    // are still disabled.
    make(acGoToNextFoundGrid, "acGoToNextFoundGrid", QStringLiteral("Go to next found"), {},
         QKeySequence(Qt::Key_F3), GridFrameIcons::FindNext);
    make(acGoToPrevFoundGrid, "acGoToPrevFoundGrid", QStringLiteral("Go to previous found"), {},
         QKeySequence(Qt::SHIFT | Qt::Key_F3), GridFrameIcons::FindPrev);
    make(acFind, "acFind", QStringLiteral("Find..."), {}, QKeySequence(Qt::CTRL | Qt::Key_F), -1);
    make(acGoToNextCol, "acGoToNextCol", QStringLiteral("Go to next found column"), {}, none,
         GridFrameIcons::NextCol);
    make(acGoToPrevCol, "acGoToPrevCol", QStringLiteral("Go to previously found column"), {}, none,
         GridFrameIcons::PrevCol);
    // Has no text and is in neither menu built here, so it is reached only through Ctrl+G.
    make(acShowGoToPanel, "acShowGoToPanel", QString(), {}, QKeySequence(Qt::CTRL | Qt::Key_G), -1);
    make(acGoToRow, "acGoToRow", QStringLiteral("Go to row number"), {}, none, GridFrameIcons::GoTo);
    make(acNavFirst, "acNavFirst", QStringLiteral("Go to the first record"), {}, none, GridFrameIcons::First);
    make(acNavPrev, "acNavPrev", QStringLiteral("Go to the previous record"), {}, none, GridFrameIcons::Prior);
    make(acNavNext, "acNavNext", QStringLiteral("Go to the next record"), {}, none, GridFrameIcons::Next);
    make(acNavLast, "acNavLast", QStringLiteral("Go to the last record"), {}, none, GridFrameIcons::Last);
    make(acOrderColsAlphabet, "acOrderColsAlphabet", QStringLiteral("Columns in Alphabetical Order"), {},
         none, -1);
    make(acOrderColsOriginal, "acOrderColsOriginal", QStringLiteral("Restore Original Order"), {}, none, -1);
    make(acCopy, "acCopy", QStringLiteral("Copy"), QStringLiteral("Copy current cell or selected cells, if any"),
         QKeySequence(Qt::CTRL | Qt::Key_C), -1);
    make(acCopyRows, "acCopyRows", QStringLiteral("Copy Rows"), QStringLiteral("Copy selected rows"), none, -1);
    make(acCopyCols, "acCopyCols", QStringLiteral("Copy Columns"), QStringLiteral("Copy selected columns"),
         none, -1);
    make(acCopyColName, "acCopyColName", QStringLiteral("Copy Column Name"), {}, none, -1);
    make(acGridSelectAll, "acGridSelectAll", QStringLiteral("Select All"), {},
         QKeySequence(Qt::CTRL | Qt::Key_A), -1);
    // Escape resets the selection while the frame has focus.
    make(acResetSelection, "acResetSelection", QStringLiteral("Reset Selection"), {},
         QKeySequence(Qt::Key_Escape), -1);
    make(acFitColWidths, "acFitColWidths", QStringLiteral("Fit Column Widths"), {},
         QKeySequence(Qt::CTRL | Qt::Key_W), -1);
    make(acIntQuery, "acIntQuery", QStringLiteral("Query This Dataset..."), {}, none, -1);
    make(acNewRecord, "acNewRecord", QStringLiteral("Append new record"), {},
         QKeySequence(Qt::CTRL | Qt::Key_I), GridFrameIcons::NewRecord);
    make(acDeleteRecord, "acDeleteRecord", QStringLiteral("Delete current record or selected records, if any"),
         {}, QKeySequence(Qt::CTRL | Qt::Key_Delete), GridFrameIcons::DeleteRecord);
    make(acRefreshTable, "acRefreshTable", QStringLiteral("Re-fetch records from the database"), {}, none,
         GridFrameIcons::Refresh);
    make(acUndoLastChange, "acUndoLastChange", QStringLiteral("Undo last change"), {},
         QKeySequence(Qt::CTRL | Qt::Key_Z), GridFrameIcons::Undo);
    make(acSaveTable, "acSaveTable", QStringLiteral("Save changes to the table"), {}, none,
         GridFrameIcons::Save);
    // A nameless action that is disabled below and never connected here.
    make(acPostRecord, "acPostRecord", QString(), {}, none, -1);
    make(acExport, "acExport", QStringLiteral("Export..."), QStringLiteral("Export data to a file"), none, -1);
    make(acImport, "acImport", QStringLiteral("Import..."), QStringLiteral("Import data"), none, -1);

    connect(acGridSelectAll, &QAction::triggered, this, &TfraGridFrame::GridSelectAll);
    connect(acResetSelection, &QAction::triggered, this, &TfraGridFrame::ResetSelection);
    connect(acFitColWidths, &QAction::triggered, this, &TfraGridFrame::FitColWidths);
    connect(acIntQuery, &QAction::triggered, this, &TfraGridFrame::QueryThisDataset);

    connect(acFind, &QAction::triggered, this, &TfraGridFrame::ShowFind);
    connect(acGoToNextFoundGrid, &QAction::triggered, this, &TfraGridFrame::FindNext);
    connect(acGoToPrevFoundGrid, &QAction::triggered, this, &TfraGridFrame::FindPrev);
    connect(acGoToNextCol, &QAction::triggered, this, &TfraGridFrame::GoToNextCol);
    connect(acGoToPrevCol, &QAction::triggered, this, &TfraGridFrame::GoToPrevCol);
    connect(acShowGoToPanel, &QAction::triggered, this, [this] {
        // Shows the panel without pressing its button.
        pnGoTo->show();
        ceGoToCol->setFocus(Qt::ShortcutFocusReason);
    });
    connect(acGoToRow, &QAction::triggered, this, &TfraGridFrame::GoToRow);
    connect(acNavFirst, &QAction::triggered, this, &TfraGridFrame::NavFirst);
    connect(acNavPrev, &QAction::triggered, this, &TfraGridFrame::NavPrev);
    connect(acNavNext, &QAction::triggered, this, &TfraGridFrame::NavNext);
    connect(acNavLast, &QAction::triggered, this, &TfraGridFrame::NavLast);
    connect(acOrderColsAlphabet, &QAction::triggered, this, &TfraGridFrame::OrderColsAlphabet);
    connect(acOrderColsOriginal, &QAction::triggered, this, &TfraGridFrame::OrderColsOriginal);
    connect(acCopy, &QAction::triggered, this, &TfraGridFrame::Copy);
    connect(acCopyRows, &QAction::triggered, this, &TfraGridFrame::CopyRows);
    connect(acCopyCols, &QAction::triggered, this, &TfraGridFrame::CopyCols);
    connect(acCopyColName, &QAction::triggered, this, &TfraGridFrame::CopyColName);

    ConnectEditActions();
    // Edits apply to the table at once, so there is no pending record to post.
    m_laterActions = {acPostRecord};
    for (QAction* a : std::as_const(m_laterActions))
        a->setEnabled(false);
}

// Builds the grid menu (copy, select, find, fit, query) and the header menu (column name, column
// order). Both refresh all enable states just before they open.
void TfraGridFrame::CreateMenus()
{
    pmGrid = new QMenu(this);
    pmGrid->setObjectName(QStringLiteral("pmGrid"));
    pmGrid->addActions({acCopy, acCopyRows, acCopyCols, acGridSelectAll, acResetSelection});
    pmGrid->addSeparator();
    pmGrid->addActions({acFind, acFitColWidths});
    pmGrid->addSeparator();
    pmGrid->addAction(acIntQuery);
    pmHeader = new QMenu(this);
    pmHeader->setObjectName(QStringLiteral("pmHeader"));
    pmHeader->addAction(acCopyColName);
    pmHeader->addSeparator();
    pmHeader->addActions({acOrderColsAlphabet, acOrderColsOriginal});
    for (QMenu* menu : {pmGrid, pmHeader})
        connect(menu, &QMenu::aboutToShow, this, &TfraGridFrame::UpdateActions);
}

// Redraws the icons in the current tree-text colour. It covers every action and every tool bar
// button whose icon kind is 0 or more; action buttons follow their actions.
void TfraGridFrame::RefreshIcons()
{
    const QColor color = m_colors.treeText;
    for (QAction* a : actions()) {
        const QVariant kind = a->property(kIconKind);
        if (kind.isValid() && kind.toInt() >= 0)
            a->setIcon(GridFrameIcons::Icon(static_cast<GridFrameIcons::Kind>(kind.toInt()), color));
    }
    for (QToolButton* b : ToolBar->findChildren<QToolButton*>()) {
        const QVariant kind = b->property(kIconKind);
        if (kind.isValid() && kind.toInt() >= 0)
            b->setIcon(GridFrameIcons::Icon(static_cast<GridFrameIcons::Kind>(kind.toInt()), color));
    }
}
