// Find and replace over the SQL editor with its floating panel.
#include "TEditorFind.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>

#include "TFindPanel.h"
#include "TMarkScrollBar.h"
#include "controls/Theme.h"
#include "controls/TQoMemo.h"
#include "text/EditorTextCommands.h"
#include "text/TextRange.h"
#include "controls/ComboHistory.h"

// Every change of the search text and every click of case, whole word or regex re-runs FindAll, so
// the matches and marks always follow the panel's options.
TEditorFind::TEditorFind(TQoMemo* memo, TMarkScrollBar* scrollBar, QWidget* panelParent)
    : QObject(panelParent), MemoCode(memo), sbMemoVert(scrollBar)
{
    pnMemoCodeFind = new TFindPanel(panelParent);
    TFindPanel* p = pnMemoCodeFind;
    connect(p->ceFind, &QComboBox::currentTextChanged, this, [this] { FindAll(); });
    for (QToolButton* b : {p->sbFRSCaseSens, p->sbFRSWholeWord, p->sbFRSRegEx})
        connect(b, &QToolButton::clicked, this, [this] { FindAll(); });
    connect(p->sbFindNext, &QToolButton::clicked, this, [this] { FindNext(); });
    connect(p->sbFindPrev, &QToolButton::clicked, this, [this] { FindPrev(); });
    connect(p->sbFRSReplaceNext, &QToolButton::clicked, this, &TEditorFind::ReplaceNext);
    // ReplaceAll is not called here: the button only emits ReplaceAllRequested.
    connect(p->sbFRSReplaceAll, &QToolButton::clicked, this, &TEditorFind::ReplaceAllRequested);
    connect(p, &TFindPanel::FindRequested, this, [this](bool previous) { previous ? FindPrev() : FindNext(); });
    connect(p, &TFindPanel::ReplaceRequested, this, &TEditorFind::ReplaceNext);

    sbMemoVert->MarksSource = [this] {
        TMarkScrollBar::Marks marks;
        marks.lineCount = MemoCode->blockCount();
        const QTextDocument* doc = MemoCode->document();
        int lastLine = -1;
        for (const text::TextRange& r : MemoCode->MatchColl()) {
            const int line = doc->findBlock(int(r.start)).blockNumber();
            if (line != lastLine)
                marks.matchLines << line;
            lastLine = line;
        }
        marks.changedLines = MemoCode->ChandegLines();
        const Theme::Colors c = Theme::colors(Theme::isDark());
        marks.matchColor = c.searchResult;
        marks.changeColor = c.changeTrack;
        return marks;
    };
}

// This object only emits the request; showing the panel is left to whoever handles the signal.
void TEditorFind::ShowFindPanel(bool show)
{
    Q_EMIT PanelShowRequested(show);
}

void TEditorFind::UpdateMemoStatus()
{
    Q_EMIT CaretMoved();
}

void TEditorFind::ReplaceMemoRange(int start, int end, const QString& text, bool select)
{
    ReplaceRange(start, end, text, select);
}

// Recomputes every match of the search text over the whole editor text and stores the matches in
// the editor. An empty search clears the matches, any selection and the status. Both paths end by
// repainting the scroll bar so its marks follow.
void TEditorFind::FindAll()
{
    const QString search = pnMemoCodeFind->ceFind->currentText();
    if (search.isEmpty()) {
        MemoCode->SetMatchColl({});
        QTextCursor c = MemoCode->textCursor();
        if (c.hasSelection()) {
            c.clearSelection();
            MemoCode->setTextCursor(c);
        }
        pnMemoCodeFind->laFRStatusBar->clear();
    } else {
        const QList<text::TextRange> matches =
            text::DoFindRegEx(search, MemoCode->toPlainText(), pnMemoCodeFind->sbFRSCaseSens->isChecked(),
                              pnMemoCodeFind->sbFRSRegEx->isChecked(), pnMemoCodeFind->sbFRSWholeWord->isChecked());
        MemoCode->SetMatchColl(matches);
        pnMemoCodeFind->laFRStatusBar->setText(QStringLiteral("Items found: %1").arg(matches.size()));
    }
    sbMemoVert->update();
}

// Re-runs FindAll first, so the matches fit the current text. It then selects the match after the
// selection's end, with the caret at the match's end. It returns false when NextMatchIndex gives a
// negative index.
bool TEditorFind::FindNext()
{
    if (!pnMemoCodeFind->isVisible())
        ShowFindPanel(true);
    FindAll();
    const QList<text::TextRange>& matches = MemoCode->MatchColl();
    // From the end of a selected match, so that after find previous the next one is found.
    const int i = text::NextMatchIndex(matches, MemoCode->textCursor().selectionEnd(),
                                       pnMemoCodeFind->sbFRSWrapAround->isChecked());
    if (i < 0)
        return false;
    QTextCursor c = MemoCode->textCursor();
    c.setPosition(int(matches[i].start));
    c.setPosition(int(matches[i].start + matches[i].length), QTextCursor::KeepAnchor);
    MemoCode->setTextCursor(c);
    // The position shown is 1-based: index 2 of 5 matches reads "Item: 3 of 5".
    pnMemoCodeFind->laFRStatusBar->setText(QStringLiteral("Item: %1 of %2").arg(i + 1).arg(matches.size()));
    AddNewItemToComboEdit(pnMemoCodeFind->ceFind, pnMemoCodeFind->ceFind->currentText());
    UpdateMemoStatus();
    return true;
}

bool TEditorFind::FindPrev()
{
    if (!pnMemoCodeFind->isVisible())
        ShowFindPanel(true);
    FindAll();
    const QList<text::TextRange>& matches = MemoCode->MatchColl();
    // From the start of a selected match, so that after find next the previous one is found.
    const int i = text::PrevMatchIndex(matches, MemoCode->textCursor().selectionStart(),
                                       pnMemoCodeFind->sbFRSWrapAround->isChecked());
    if (i < 0)
        return false;
    // The anchor goes at the match's end and the caret at its start, so the selection runs
    // backwards and the caret stays at the left of the found text.
    QTextCursor c = MemoCode->textCursor();
    c.setPosition(int(matches[i].start + matches[i].length));
    c.setPosition(int(matches[i].start), QTextCursor::KeepAnchor);
    MemoCode->setTextCursor(c);
    pnMemoCodeFind->laFRStatusBar->setText(QStringLiteral("Item: %1 of %2").arg(i + 1).arg(matches.size()));
    AddNewItemToComboEdit(pnMemoCodeFind->ceFind, pnMemoCodeFind->ceFind->currentText());
    UpdateMemoStatus();
    return true;
}

// Does nothing in a read-only editor. Collapsing the selection to its start makes FindNext search
// from there instead of from the selection's end. The found match is replaced, and then the
// following match is selected.
void TEditorFind::ReplaceNext()
{
    if (MemoCode->isReadOnly())
        return;
    QTextCursor c = MemoCode->textCursor();
    c.setPosition(c.selectionStart());
    MemoCode->setTextCursor(c);
    // Nothing is replaced when no match is found or when the found range is empty.
    if (!FindNext() || !MemoCode->textCursor().hasSelection())
        return;
    const QTextCursor sel = MemoCode->textCursor();
    const QString replacement =
        text::ReplacementText(pnMemoCodeFind->ceReplace->currentText(), pnMemoCodeFind->sbFRSRegEx->isChecked());
    ReplaceMemoRange(sel.selectionStart(), sel.selectionEnd(), replacement, false);
    AddNewItemToComboEdit(pnMemoCodeFind->ceReplace, pnMemoCodeFind->ceReplace->currentText());
    // After the replacement, this moves on to the match that follows the replaced text.
    FindNext();
}

void TEditorFind::ReplaceAll()
{
    if (MemoCode->isReadOnly())
        return;
    // All edits are computed from the whole text at once, with the same case, regex and whole-word
    // options that FindAll uses.
    const base::Result<QList<text::TextEdit>> edits = text::ReplaceAllEdits(
        MemoCode->toPlainText(), pnMemoCodeFind->ceFind->currentText(), pnMemoCodeFind->ceReplace->currentText(),
        pnMemoCodeFind->sbFRSCaseSens->isChecked(), pnMemoCodeFind->sbFRSRegEx->isChecked(),
        pnMemoCodeFind->sbFRSWholeWord->isChecked());
    if (!edits.ok()) {
        // The text stays as it was; the panel says why.
        pnMemoCodeFind->laFRStatusBar->setText(edits.message());
        return;
    }
    // The matches are replaced where they are, as one undo step: the rest of the text, the caret
    // and the viewport stay as they are.
    MemoCode->ReplaceRanges(edits.value());
    MemoCode->NotifyChange();
    UpdateMemoStatus();
    AddNewItemToComboEdit(pnMemoCodeFind->ceReplace, pnMemoCodeFind->ceReplace->currentText());
    // While the panel shows, the editor's change handler has searched the changed text already.
    if (edits->isEmpty() || !pnMemoCodeFind->isVisible())
        FindAll();
}
