#include "TPaneFocus.h"

#include <QApplication>
#include <QTabWidget>

#include "TTreeArea.h"
#include "TfrmSKVO.h"
#include "controls/TQoGrid.h"
#include "controls/TQoMemo.h"
#include "datamodule/TabOrder.h"
#include "grid/TfraGridFrame.h"
#include "sqlframe/TfraSQLFrame.h"

namespace {
enum Pane { kTree, kEditor, kResults };

bool Shown(const QWidget* w)
{
    return w && w->isVisible() && w->width() > 10 && w->height() > 0;
}
} // namespace

QList<QWidget*> TPaneFocus::Panes() const
{
    QList<QWidget*> panes{nullptr, nullptr, nullptr};
    if (Shown(m_window.loLeft) && Shown(m_window.loLeft->grTree))
        panes[kTree] = m_window.loLeft->grTree;
    TfraSQLFrame* frame = m_window.CurrentSQLFrame();
    if (!frame)
        return panes;
    if (Shown(frame->MemoCode))
        panes[kEditor] = frame->MemoCode;
    if (frame->BottomHeight() <= 0 || !Shown(frame->tcRS))
        return panes;
    if (frame->tcRS->currentIndex() == 1) {
        panes[kResults] = frame->mMessages;
        return panes;
    }
    // The grid holding the focus, else the one the tab's focus was in last, else the first.
    const QWidget* focused = QApplication::focusWidget();
    const QWidget* last = frame->LastActiveControl();
    for (const QWidget* wanted : {focused, last, static_cast<const QWidget*>(nullptr)}) {
        for (TfraGridFrame* result : frame->ResultFrames())
            if (Shown(result->ResultGrid()) && (!wanted || result->isAncestorOf(wanted))) {
                panes[kResults] = result->ResultGrid();
                return panes;
            }
    }
    return panes;
}

int TPaneFocus::PaneOf(const QWidget* widget) const
{
    if (!widget)
        return -1;
    if (m_window.loLeft->isAncestorOf(widget))
        return kTree;
    if (TfraSQLFrame* frame = m_window.CurrentSQLFrame()) {
        if (frame->MemoCode == widget || frame->MemoCode->isAncestorOf(widget))
            return kEditor;
        if (frame->tcRS->isAncestorOf(widget))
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
