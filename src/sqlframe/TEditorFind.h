#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;
class TFindPanel;
class TMarkScrollBar;
class TQoMemo;

// Find and replace over the SQL editor with its floating panel (pnMemoCodeFind): every match is
// marked in the editor and beside its scroll bar, the next or previous one is selected, one or
// all of them are replaced. Where the panel goes and when it may replace all are the owner's:
// it answers PanelShowRequested and ReplaceAllRequested.
class TEditorFind : public QObject {
    Q_OBJECT
public:
    // The panel is made (hidden) as a child of `panelParent`, which also owns this object.
    TEditorFind(TQoMemo* memo, TMarkScrollBar* scrollBar, QWidget* panelParent);

    TFindPanel* Panel() const { return pnMemoCodeFind; }

    // Marks every match of the panel's search (none for an empty search) and counts them.
    void FindAll();
    // Selects the next (previous) match from the selection, wrapping around when the panel says
    // so; false when there is none. The panel is shown first.
    bool FindNext();
    bool FindPrev();
    void ReplaceNext();
    // Replaces every match as one undo step; throws when the pattern is invalid (before the
    // text is touched).
    void ReplaceAll();

    // Replaces [start, end) of the editor text by `text` as one undo step (the owner's editing
    // rule), then selects the new text (`select`) or puts the caret after it.
    std::function<void(int start, int end, const QString& text, bool select)> ReplaceRange;

Q_SIGNALS:
    // The panel is to be shown (placed by the owner) or hidden.
    void PanelShowRequested(bool show);
    // A match was selected or replaced: the caret moved.
    void CaretMoved();
    // The panel's Replace All button was pressed.
    void ReplaceAllRequested();

private:
    void ShowFindPanel(bool show);
    void UpdateMemoStatus();
    void ReplaceMemoRange(int start, int end, const QString& text, bool select);

    TQoMemo* MemoCode;
    TMarkScrollBar* sbMemoVert;
    TFindPanel* pnMemoCodeFind = nullptr;
};
