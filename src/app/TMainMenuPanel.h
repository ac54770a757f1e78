#pragma once

#include "TDropDownPanel.h"

class QAction;
class QPushButton;
class QVBoxLayout;

// The main-menu panel ("pnMM"): captions between groups of flat entries, each showing its
// action's caption, a right-aligned shortcut label where one is given, and a check box for
// checkable actions. Choosing an entry hides the panel and runs the action.
class TMainMenuPanel : public TDropDownPanel {
    Q_OBJECT
public:
    explicit TMainMenuPanel(QWidget* parent = nullptr);

    void AddCaption(const QString& text);
    // An entry for `action`; returns its button.
    QPushButton* AddAction(QAction* action, const QString& shortcutLabel = QString());
    // An entry that is not an action (it hides the panel when clicked, like the others).
    QPushButton* AddButton(const QString& name, const QString& caption);

    // The entry button of an action, or null.
    QPushButton* EntryOf(const QAction* action) const;

private:
    QPushButton* NewEntry(const QString& caption, const QString& shortcutLabel, QWidget** row);

    QVBoxLayout* m_layout;
};
