/*
 * Moves the keyboard focus between the tree, editor and results panes for Cycle. Panes builds a
 * three-slot list indexed by Pane, null where a pane cannot take the focus; PaneOf finds the slot
 * holding the focused widget, and NextPaneIndex, told which slots are filled, picks the next one
 * in the chosen direction.
 */
#include "TPaneFocus.h"

#include <QApplication>
#include <QTabWidget>

#include "TTreeArea.h"
#include "TfrmSKVO.h"
#include "controls/TQoGrid.h"
#include "datamodule/TabOrder.h"
#include "sqlframe/TfraSQLFrame.h"

namespace {
enum Pane { kTree, kEditor, kResults };

bool Shown(const QWidget* w)
{
    // A tree narrower than 11 pixels counts as collapsed.
    return w && w->isVisible() && w->width() > 10 && w->height() > 0;
}
} // namespace

QList<QWidget*> TPaneFocus::Panes() const
{
    // Always three slots, so the Pane values stay valid indexes.
    QList<QWidget*> panes{nullptr, nullptr, nullptr};
    if (Shown(m_window.loLeft) && Shown(m_window.loLeft->grTree))
        panes[kTree] = m_window.loLeft->grTree;
    TfraSQLFrame* frame = m_window.CurrentSQLFrame();
    if (!frame)
        return panes;
    panes[kEditor] = frame->EditorPane();
    panes[kResults] = frame->ResultsPane();
    return panes;
}

int TPaneFocus::PaneOf(const QWidget* widget) const
{
    if (!widget)
        return -1;
    if (m_window.loLeft->isAncestorOf(widget))
        return kTree;
    if (TfraSQLFrame* frame = m_window.CurrentSQLFrame()) {
        if (frame->EditorContains(widget))
            return kEditor;
        if (frame->ResultsContain(widget))
            return kResults;
    }
    return -1;
}

void TPaneFocus::Cycle(bool forward)
{
    const QList<QWidget*> panes = Panes();
    QList<bool> shown;
    for (const QWidget* p : panes)
        shown << (p != nullptr);
    const int next = NextPaneIndex(shown, PaneOf(QApplication::focusWidget()), forward);
    if (next >= 0)
        panes[next]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}
