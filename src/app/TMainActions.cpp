/*
 * Creates the main window's actions in four categories. Each action is named, added to the window
 * and disabled. Bind attaches a command and an optional enabling rule to an action. UpdateActions
 * re-runs every rule over all actions in the order they were made. A triggered action runs its
 * command only when it is bound and its rule still holds at that moment. Until Bind is called an
 * action stays disabled and does nothing when triggered.
 */
#include "TMainActions.h"

#include <QAction>
#include <QHash>
#include <QWidget>

namespace {
// The dynamic property that holds each action's category, read back by Category().
const char* const kCategory = "skarvoCategory";
}

// Parented to the window, like every action it makes, so the window owns them all.
TMainActions::TMainActions(QWidget* window) : QObject(window), m_window(window)
{
    // An empty key sequence, for actions without a shortcut.
    const QKeySequence none;
    // This one has no caption, only the shortcut and the hint.
    acNewQuery = Make("acNewQuery", "Main", QString(), QKeySequence(QStringLiteral("Ctrl+N")),
                      QStringLiteral("Create new SQL tab for default database"));
    acOpenFile = Make("acOpenFile", "Main", QStringLiteral("Open File..."),
                      QKeySequence(QStringLiteral("Ctrl+O")), QString());
    acZenMode = Make("acZenMode", "Main", QStringLiteral("Zen Mode"), QKeySequence(Qt::Key_F11),
                     QStringLiteral("Toggle Zen Mode"));
    acZenMode->setCheckable(true);
    acStayOnTop = Make("acStayOnTop", "Main", QStringLiteral("Stay on Top"), none,
                       QStringLiteral("Check to pin the app above all other windows"));
    acStayOnTop->setCheckable(true);
    acScriptMapper = Make("acScriptMapper", "Main", QStringLiteral("Script Mapper..."), none,
                          QStringLiteral("Tool for SQL script creation based upon your template"));
    acHistory = Make("acHistory", "Main", QStringLiteral("History..."), QKeySequence(QStringLiteral("Ctrl+H")),
                     QStringLiteral("Statements run from the tabs, newest first"));
    acNewGUID = Make("acNewGUID", "Main", QStringLiteral("Get New GUID"), none,
                     QStringLiteral("Generate new GUID (UUID) and copy it to clipboard"));
    acOptions = Make("acOptions", "Main", QStringLiteral("Options..."), QKeySequence(Qt::Key_F12),
                     QString());
    acAbout = Make("acAbout", "Main", QStringLiteral("About..."), none, QString());
    acExit = Make("acExit", "Main", QStringLiteral("Exit"), none, QString());
    acHelp = Make("acHelp", "Main", QStringLiteral("Help..."), QKeySequence(Qt::Key_F1), QString());
    acFeedback = Make("acFeedback", "Main", QStringLiteral("Feedback..."), none, QString());

    acNewConnection = Make("acNewConnection", "Tree", QStringLiteral("New Connection..."), none, QString());
    acEditConnection = Make("acEditConnection", "Tree", QStringLiteral("Edit Connection..."), none, QString());
    acDeleteConnection = Make("acDeleteConnection", "Tree", QStringLiteral("Delete Connection"), none, QString());
    acAddDBToTree = Make("acAddDBToTree", "Tree", QStringLiteral("Add Database..."), none,
                         QStringLiteral("Add new database item to the tree"));
    acDeleteDBFromTree = Make("acDeleteDBFromTree", "Tree", QStringLiteral("Delete Database"), none,
                              QStringLiteral("Delete database from the tree"));
    acNewQueryByTree = Make("acNewQueryByTree", "Tree", QStringLiteral("New Query..."), none,
                            QStringLiteral("Create new SQL tab for selected database"));
    acEditTable = Make("acEditTable", "Tree", QStringLiteral("Open Table..."), none,
                       QStringLiteral("Open table for edit, import, or export data"));
    acSetDefaultDB = Make("acSetDefaultDB", "Tree", QStringLiteral("Set Database as Default"), none, QString());
    acCopyTreeItemPath = Make("acCopyTreeItemPath", "Tree", QStringLiteral("Copy Full Path"), none,
                              QStringLiteral("Copy the DB tree item path to use it in cross-DBMS queries"));
    acRefreshTreeItem = Make("acRefreshTreeItem", "Tree", QStringLiteral("Refresh"), none,
                             QStringLiteral("Reload meta data from selected database"));
    acScriptCreate = Make("acScriptCreate", "Tree", QStringLiteral("CREATE"), none,
                          QStringLiteral("Show DDL script"));
    acScriptSelect = Make("acScriptSelect", "Tree", QStringLiteral("SELECT"), none,
                          QStringLiteral("Show DQL script (tables and views only)"));

    acSaveFile = Make("acSaveFile", "Tabs", QStringLiteral("Save File"),
                      QKeySequence(QStringLiteral("Ctrl+S")), QString());
    acSaveFileAs = Make("acSaveFileAs", "Tabs", QStringLiteral("Save File As..."),
                        QKeySequence(QStringLiteral("Shift+Ctrl+S")), QString());
    acCloseCurrFrame = Make("acCloseCurrFrame", "Tabs", QStringLiteral("Close Current"),
                            QKeySequence(QStringLiteral("Alt+C")), QStringLiteral("Close current tab"));
    acCloseAllTabs = Make("acCloseAllTabs", "Tabs", QStringLiteral("Close All"), none,
                          QStringLiteral("Close all tabs"));
    acCloseAllButThis = Make("acCloseAllButThis", "Tabs", QStringLiteral("Close All But This"), none,
                             QStringLiteral("Close all tabs, other than current one"));
    acDisconnectAll = Make("acDisconnectAll", "Tabs", QStringLiteral("Disconnect All"), none,
                           QStringLiteral("Close connection of every opened tab"));

    acShowTablesCompletionList =
        Make("acShowTablesCompletionList", "Other", QStringLiteral("acShowTablesCompletionList"),
             QKeySequence(QStringLiteral("Ctrl+Space")), QString());
    acNextTab = Make("acNextTab", "Other", QStringLiteral("Next Tab"),
                     QKeySequence(QStringLiteral("Ctrl+Tab")), QString());
    acPrevTab = Make("acPrevTab", "Other", QStringLiteral("Previous Tab"),
                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QString());
    // Shift+Tab arrives as Backtab; some keyboards report Tab with Shift.
    acPrevTab->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)});
    acNextPane = Make("acNextPane", "Other", QStringLiteral("Next Pane"), QKeySequence(Qt::Key_F6),
                      QStringLiteral("Move the focus to the next pane: tree, editor, results"));
    acPrevPane = Make("acPrevPane", "Other", QStringLiteral("Previous Pane"),
                      QKeySequence(Qt::SHIFT | Qt::Key_F6),
                      QStringLiteral("Move the focus to the previous pane: tree, editor, results"));
}

TMainActions::~TMainActions() = default;

QAction* TMainActions::Make(const char* name, const char* category, const QString& caption,
                            const QKeySequence& shortcut, const QString& hint)
{
    // Every action is added to the window, because a shortcut only fires for an action that is on
    // a shown widget. With WindowShortcut it then works anywhere in that window, not just in a
    // menu.
    auto* a = new QAction(caption, m_window);
    a->setObjectName(QLatin1String(name));
    a->setProperty(kCategory, QLatin1String(category));
    a->setShortcut(shortcut);
    a->setShortcutContext(Qt::WindowShortcut);
    a->setToolTip(hint);
    // The same hint serves as both the tooltip and the status bar text.
    a->setStatusTip(hint);
    // Stays disabled until Bind or UpdateActions finds a command for it.
    a->setEnabled(false);
    m_window->addAction(a);
    m_all << a;
    // Connected with this as the context, so the lambda is dropped when the TMainActions object
    // goes. It looks the binding up at trigger time, so a later Bind takes effect without
    // reconnecting.
    connect(a, &QAction::triggered, this, [this, a] {
        const auto it = m_bindings.constFind(a);
        // An unbound action, or one bound to an empty command, does nothing.
        if (it == m_bindings.constEnd() || !it->execute)
            return;
        // A rule may have changed since the last idle moment (a key pressed right after a
        // click): check it again before running.
        if (it->enabled && !it->enabled())
            return;
        it->execute();
    });
    return a;
}

void TMainActions::Bind(QAction* action, std::function<void()> execute, std::function<bool()> enabled)
{
    // QHash::insert replaces an earlier binding of the same action. The enabled state is set right
    // away: enabled when there is no rule, otherwise whatever the rule returns now.
    m_bindings.insert(action, {std::move(execute), std::move(enabled)});
    action->setEnabled(!m_bindings[action].enabled || m_bindings[action].enabled());
}

bool TMainActions::IsBound(const QAction* action) const
{
    return m_bindings.contains(action);
}

void TMainActions::UpdateActions()
{
    for (QAction* a : std::as_const(m_all)) {
        const auto it = m_bindings.constFind(a);
        // An action is on only if it is bound, has a command, and either has no rule or its rule
        // returns true.
        const bool on = it != m_bindings.constEnd() && it->execute && (!it->enabled || it->enabled());
        if (a->isEnabled() != on)
            a->setEnabled(on);
    }
}

QString TMainActions::Category(const QAction* action)
{
    // Empty for an action that was not made by Make.
    return action->property(kCategory).toString();
}
