#pragma once

#include <QList>

class QWidget;
class TfrmSKVO;

// F6 and Shift+F6: the focus moves between the window's panes in the order database tree, the
// current tab's editor, its results (the result grid that had the focus last, else the first
// one; the messages when their tab is shown). Panes that are hidden are skipped.
class TPaneFocus {
public:
    explicit TPaneFocus(TfrmSKVO& window) : m_window(window) {}

    void Cycle(bool forward);

private:
    // The widget that takes the focus for each pane, null for a pane not shown.
    QList<QWidget*> Panes() const;
    // The pane holding `widget`, -1 for none.
    int PaneOf(const QWidget* widget) const;

    TfrmSKVO& m_window;
};
