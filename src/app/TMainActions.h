#pragma once

#include <QList>
#include <QObject>

#include <functional>

class QAction;
class QWidget;

// The main window's action list: every user command with its category, caption, shortcut and
// hint. What a command does and when it is enabled are bound by the window (or by the part of the
// program that owns the command); UpdateActions() re-evaluates the enable rules, which the
// window does whenever the application becomes idle. An action nobody has bound stays disabled.
class TMainActions : public QObject {
    Q_OBJECT
public:
    explicit TMainActions(QWidget* window);
    ~TMainActions() override;

    // Main
    QAction* acNewQuery;
    QAction* acOpenFile;
    QAction* acZenMode;
    QAction* acStayOnTop;
    QAction* acScriptMapper;
    QAction* acHistory;
    QAction* acNewGUID;
    QAction* acOptions;
    QAction* acAbout;
    QAction* acExit;
    QAction* acHelp;
    QAction* acFeedback;
    // Tree
    QAction* acNewConnection;
    QAction* acEditConnection;
    QAction* acDeleteConnection;
    QAction* acAddDBToTree;
    QAction* acDeleteDBFromTree;
    QAction* acNewQueryByTree;
    QAction* acEditTable;
    QAction* acSetDefaultDB;
    QAction* acCopyTreeItemPath;
    QAction* acRefreshTreeItem;
    QAction* acScriptCreate;
    QAction* acScriptSelect;
    // Tabs
    QAction* acSaveFile;
    QAction* acSaveFileAs;
    QAction* acCloseCurrFrame;
    QAction* acCloseAllTabs;
    QAction* acCloseAllButThis;
    QAction* acDisconnectAll;
    // Other
    QAction* acShowTablesCompletionList;
    QAction* acNextTab;
    QAction* acPrevTab;
    // F6 / Shift+F6: the focus to the next or previous pane (tree, editor, results).
    QAction* acNextPane;
    QAction* acPrevPane;

    // What `action` does and when it is enabled (always, without a rule).
    void Bind(QAction* action, std::function<void()> execute, std::function<bool()> enabled = {});
    bool IsBound(const QAction* action) const;
    void UpdateActions();

    QList<QAction*> All() const { return m_all; }
    static QString Category(const QAction* action);

private:
    QAction* Make(const char* name, const char* category, const QString& caption,
                  const QKeySequence& shortcut, const QString& hint);

    struct Binding {
        std::function<void()> execute;
        std::function<bool()> enabled;
    };
    QWidget* m_window;
    QList<QAction*> m_all;
    QHash<const QAction*, Binding> m_bindings;
};
