/*
 * Holds the tree view and a tab widget of SQL frames in a splitter, and answers the tree's and the
 * frames' host calls. The constructor installs the pane as the SQLFrameServices instance and the
 * destructor restores the previous one. m_dbList is the comma-separated database list: each change
 * is stored and pushed to the current frame, and so is each tab switch. The default database lives
 * in the settings.
 */
#include "TTreePane.h"

#include <QMainWindow>
#include <QStatusBar>
#include <QTabWidget>

#include "TTreeCommands.h"
#include "TTreeView.h"
#include "datamodule/TDM.h"
#include "datamodule/TreeViewSql.h"
#include "db/Query.h"
#include "sqlframe/TfraSQLFrame.h"

TTreePane::TTreePane(TDM& dm, QMainWindow* window)
    : QSplitter(Qt::Horizontal, window), m_dm(dm), m_window(window),
      m_previousServices(SQLFrameServices::SetInstance(this))
{
    setObjectName(QStringLiteral("splLeft"));
    // The view comes before the commands, which hold a reference to it.
    m_view = new TTreeView(dm, *this, this);
    m_commands = new TTreeCommands(dm, *m_view, *this, this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("TC"));
    m_tabs->setTabsClosable(true);
    m_tabs->setDocumentMode(true);
    // A close request is ignored while the frame's query runs. The frame is removed from the tabs
    // and deleted later, once control returns to the event loop.
    connect(m_tabs, &QTabWidget::tabCloseRequested, this, [this](int index) {
        auto* frame = qobject_cast<TfraSQLFrame*>(m_tabs->widget(index));
        if (frame && frame->QueryInProgress())
            return;
        m_tabs->removeTab(index);
        if (frame)
            frame->deleteLater();
    });
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        if (TfraSQLFrame* f = CurrentSQLFrame())
            f->UpdateDBList(m_dbList);
    });
    addWidget(m_view);
    addWidget(m_tabs);
    setStretchFactor(1, 1);
    // The tree width comes from the settings but is at least 150; a stored 100 gives 150. The
    // stretch factor gives extra width to the tabs.
    setSizes({std::max(150, m_dm.settings().treeWidth), 700});

    // The window's start: the stored rows, the database list, the default database.
    m_view->ReInitTree(TreeViewSql::VisibleRows());
    m_view->LoadActualDBList();
    // Comes last because it chooses from m_dbList.
    GetDefaultDB();
}

TTreePane::~TTreePane()
{
    SQLFrameServices::SetInstance(m_previousServices);
}

QWidget* TTreePane::HostWindow()
{
    return m_window;
}

Theme::Colors TTreePane::HostColors() const
{
    return Theme::colors(Theme::isDark());
}

void TTreePane::SetStatusText(const QString& text, int seconds)
{
    // Seconds become milliseconds (5 gives 5000). A value of 0 or less passes 0, so the message
    // stays until it is replaced. Without a window nothing is shown.
    if (m_window)
        m_window->statusBar()->showMessage(text, seconds > 0 ? seconds * 1000 : 0);
}

QString TTreePane::DefaultDB() const
{
    return m_dm.settings().defaultDB;
}

void TTreePane::SetDefaultDB(const QString& path)
{
    m_dm.settings().defaultDB = path;
    // Repaints so that the bold row follows the new default.
    m_view->grTreeRepaint();
}

void TTreePane::GetDefaultDB()
{
    // Keep the default database while the tree has it, else the first database of the tree.
    const QStringList dbs = m_dbList.isEmpty() ? QStringList() : m_dbList.split(QLatin1Char(','));
    const QString current = DefaultDB();
    for (const QString& db : dbs)
        if (db.compare(current, Qt::CaseInsensitive) == 0) {
            // A case-insensitive match stores the list's spelling: a default "abc" with "ABC" in
            // the list becomes "ABC".
            SetDefaultDB(db);
            return;
        }
    SetDefaultDB(dbs.isEmpty() ? QString() : dbs.first());
}

void TTreePane::ActualDBListChanged(const QString& list)
{
    m_dbList = list;
    if (TfraSQLFrame* f = CurrentSQLFrame())
        f->UpdateDBList(list);
}

QList<TfraSQLFrame*> TTreePane::SQLFrames() const
{
    QList<TfraSQLFrame*> frames;
    for (int i = 0; i < m_tabs->count(); ++i)
        if (auto* f = qobject_cast<TfraSQLFrame*>(m_tabs->widget(i)))
            frames << f;
    return frames;
}

QString TTreePane::SQLFrameCaption(TfraSQLFrame* frame) const
{
    const int index = m_tabs->indexOf(frame);
    // A frame that is not among the tabs gets an empty caption.
    return index < 0 ? QString() : m_tabs->tabText(index);
}

TfraSQLFrame* TTreePane::CurrentSQLFrame() const
{
    return qobject_cast<TfraSQLFrame*>(m_tabs->currentWidget());
}

TfraSQLFrame* TTreePane::NewQueryTab(const QString& dbPath, const QString& fileName)
{
    auto* frame = new TfraSQLFrame(m_tabs);
    // Unnamed tabs are numbered Query1, Query2 and so on. The counter only grows, so numbers of
    // closed tabs are not reused.
    const QString caption = fileName.isEmpty() ? QStringLiteral("Query%1").arg(++m_queryNo) : fileName;
    m_tabs->setCurrentIndex(m_tabs->addTab(frame, caption));
    frame->UpdateDBList(m_dbList);
    frame->SetDatabase(dbPath, true, true);
    return frame;
}

void TTreePane::MarkCurrentTabUnchanged()
{
    // The tabs of this pane have no files, so there is nothing to mark.
}

QString TTreePane::SettingsDir() const
{
    return m_dm.SettingsDir();
}
