#pragma once

#include <QPointer>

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
    // The entry with the keyboard highlight (the focus), or null.
    QPushButton* CurrentEntry() const;
    void ApplyTheme();

protected:
    // Opening puts the keyboard highlight on the first entry; Up and Down move it, Return runs
    // the entry, Escape closes the panel and gives the focus back.
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QPushButton*> Entries() const; // the enabled entries in panel order
    void MoveHighlight(int step);
    // Up, Down, Return, Enter and Escape; false for other keys.
    bool HandleKey(int key);

    QPushButton* NewEntry(const QString& caption, const QString& shortcutLabel, QWidget** row);

    QVBoxLayout* m_layout;
    QList<QPushButton*> m_entries; // panel order
    QPointer<QWidget> m_focusBefore;
};
