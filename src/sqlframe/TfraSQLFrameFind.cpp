// The SQL tab's find-and-replace panel and its commands over the editor.
#include "TfraSQLFrame.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QToolButton>

#include "TFindPanel.h"
#include "TMarkScrollBar.h"
#include "controls/Theme.h"
#include "controls/TQoMemo.h"
#include "grid/TfraGridFrame.h"
#include "text/EditorTextCommands.h"
#include "text/TextRange.h"
#include "controls/ComboHistory.h"

// Any change to the search text or to the case, whole-word or regex toggles recomputes every
// match. Wrap-around is not connected here; it is read only when stepping to the next or previous
// match.
void TfraSQLFrame::CreateFindPanel()
{
    pnMemoCodeFind = new TFindPanel(this);
    TFindPanel* p = pnMemoCodeFind;
    connect(p->ceFind, &QComboBox::currentTextChanged, this, [this] { FindAll(); });
    for (QToolButton* b : {p->sbFRSCaseSens, p->sbFRSWholeWord, p->sbFRSRegEx})
        connect(b, &QToolButton::clicked, this, [this] { FindAll(); });
    connect(p->sbFindNext, &QToolButton::clicked, this, [this] { FindNext(); });
    connect(p->sbFindPrev, &QToolButton::clicked, this, [this] { FindPrev(); });
    connect(p->sbFRSReplaceNext, &QToolButton::clicked, this, &TfraSQLFrame::ReplaceNext);
    // UpdateActions refreshes acReplaceAll before its enabled state is checked, so the button
    // obeys the same rule as the action.
    connect(p->sbFRSReplaceAll, &QToolButton::clicked, this, [this] {
        UpdateActions();
        if (acReplaceAll->isEnabled())
            ReplaceAll();
    });
    connect(p, &TFindPanel::FindRequested, this, [this](bool previous) { previous ? FindPrev() : FindNext(); });
    connect(p, &TFindPanel::ReplaceRequested, this, &TfraSQLFrame::ReplaceNext);

    sbFRDialog->setEnabled(true);
    sbFRDialog->setToolTip(QStringLiteral("Find and replace (Ctrl+F)"));
    connect(sbFRDialog, &QToolButton::clicked, this, [this](bool checked) {
        // The editor is recorded as the last active control, so OpenSearch opens this panel and
        // not a grid's find.
        if (checked)
            FLastActiveControl = MemoCode;
        checked ? OpenSearch() : ShowFindPanel(false);
    });

    // The search keys work in the panel as in the editor.
    p->addActions({acFindReplace, acGoToNextFoundMemoCode, acGoToPrevFoundMemoCode, acReplaceNext, acReplaceAll});

    // Esc hides the panel while it is shown, from the panel or the editor (not from the results,
    // whose grids have their own Esc).
    m_findEscape = new QShortcut(QKeySequence(Qt::Key_Escape), p, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(m_findEscape, &QShortcut::activated, this, [this] { ShowFindPanel(false); });
    m_memoEscape = new QShortcut(QKeySequence(Qt::Key_Escape), loEditor, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    // The editor's Esc shortcut starts disabled; ShowFindPanel enables it only while the panel is
    // shown, so at other times Esc in the editor is not taken by this frame.
    m_memoEscape->setEnabled(false);
    connect(m_memoEscape, &QShortcut::activated, this, [this] { ShowFindPanel(false); });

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

void TfraSQLFrame::PlaceFindPanel()
{
    const QScrollBar* bar = MemoCode->verticalScrollBar();
    const int barWidth = bar->isVisible() ? bar->width() : 0;
    // The panel's right edge is placed 8 pixels left of the find button's right edge, less the
    // width of the scroll bar when it is visible. Example: with the button's right edge at x=600,
    // a visible 12-pixel bar and a 300-pixel panel, right is 580 and the panel's left edge is 280.
    // Its top sits 4 pixels below loDB.
    const int right = sbFRDialog->mapTo(this, QPoint(sbFRDialog->width(), 0)).x() - barWidth - 8;
    pnMemoCodeFind->move(right - pnMemoCodeFind->width(), loDB->y() + loDB->height() + 4);
    pnMemoCodeFind->raise();
}

void TfraSQLFrame::ShowFindPanel(bool show)
{
    if (show) {
        pnMemoCodeFind->laFRStatusBar->clear();
        pnMemoCodeFind->show();
        PlaceFindPanel();
    } else {
        // Hiding the panel clears the matches and the status, repaints the scroll-bar marks and
        // returns focus to the editor.
        pnMemoCodeFind->hide();
        MemoCode->SetMatchColl({});
        pnMemoCodeFind->laFRStatusBar->clear();
        sbMemoVert->update();
        MemoCode->setFocus();
    }
    m_memoEscape->setEnabled(show);
    // The button's check state is changed only when it differs from the panel's visibility.
    if (sbFRDialog->isChecked() != show)
        sbFRDialog->setChecked(show);
}

void TfraSQLFrame::OpenSearch()
{
    QWidget* last = FLastActiveControl;
    if (last == MemoCode) {
        ShowFindPanel(true);
        const QTextCursor c = MemoCode->textCursor();
        if (c.hasSelection()) {
            QString selected = c.selectedText();
            // Line breaks in the selected text come back as paragraph separators and are turned
            // into CR LF before the text goes into the search box.
            selected.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
            pnMemoCodeFind->ceFind->setEditText(selected);
        }
        pnMemoCodeFind->ceFind->lineEdit()->selectAll();
        pnMemoCodeFind->ceFind->setFocus();
        return;
    }
    // When the last active control is not the editor, its parent chain is searched for a grid
    // frame, which opens its own find; if there is none, nothing happens.
    for (QWidget* w = last; w; w = w->parentWidget()) {
        if (auto* frame = qobject_cast<TfraGridFrame*>(w)) {
            frame->ShowFind();
            return;
        }
    }
}

void TfraSQLFrame::FindAll()
{
    const QString search = pnMemoCodeFind->ceFind->currentText();
    // An empty search clears the matches and any selection in the editor.
    if (search.isEmpty()) {
        MemoCode->SetMatchColl({});
        QTextCursor c = MemoCode->textCursor();
        if (c.hasSelection()) {
            c.clearSelection();
            MemoCode->setTextCursor(c);
        }
        pnMemoCodeFind->laFRStatusBar->clear();
    } else {
        // Every call searches the whole current text again, so the match list always follows the
        // latest edits.
        const QList<text::TextRange> matches =
            text::DoFindRegEx(search, MemoCode->toPlainText(), pnMemoCodeFind->sbFRSCaseSens->isChecked(),
                              pnMemoCodeFind->sbFRSRegEx->isChecked(), pnMemoCodeFind->sbFRSWholeWord->isChecked());
        MemoCode->SetMatchColl(matches);
        pnMemoCodeFind->laFRStatusBar->setText(QStringLiteral("Items found: %1").arg(matches.size()));
    }
    sbMemoVert->update();
}

bool TfraSQLFrame::FindNext()
{
    if (!pnMemoCodeFind->isVisible())
        ShowFindPanel(true);
    FindAll();
    const QList<text::TextRange>& matches = MemoCode->MatchColl();
    // From the end of a selected match, so that after find previous the next one is found.
    const int i = text::NextMatchIndex(matches, MemoCode->textCursor().selectionEnd(),
                                       pnMemoCodeFind->sbFRSWrapAround->isChecked());
    // A negative index means there is no match to go to, for example past the last match with
    // wrap-around off; the caret then stays where it is.
    if (i < 0)
        return false;
    QTextCursor c = MemoCode->textCursor();
    // The anchor is set at the match start and the caret at its end, so the match is selected from
    // left to right.
    c.setPosition(int(matches[i].start));
    c.setPosition(int(matches[i].start + matches[i].length), QTextCursor::KeepAnchor);
    MemoCode->setTextCursor(c);
    // The position shown counts from 1: the first of five matches shows "Item: 1 of 5". The search
    // text joins the history only when a match is found.
    pnMemoCodeFind->laFRStatusBar->setText(QStringLiteral("Item: %1 of %2").arg(i + 1).arg(matches.size()));
    AddNewItemToComboEdit(pnMemoCodeFind->ceFind, pnMemoCodeFind->ceFind->currentText());
    UpdateMemoStatus();
    return true;
}

bool TfraSQLFrame::FindPrev()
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
    QTextCursor c = MemoCode->textCursor();
    // The selection is reversed here: the anchor is at the match end and the caret at its start.
    c.setPosition(int(matches[i].start + matches[i].length));
    c.setPosition(int(matches[i].start), QTextCursor::KeepAnchor);
    MemoCode->setTextCursor(c);
    pnMemoCodeFind->laFRStatusBar->setText(QStringLiteral("Item: %1 of %2").arg(i + 1).arg(matches.size()));
    AddNewItemToComboEdit(pnMemoCodeFind->ceFind, pnMemoCodeFind->ceFind->currentText());
    UpdateMemoStatus();
    return true;
}

void TfraSQLFrame::ReplaceNext()
{
    if (MemoCode->isReadOnly())
        return;
    QTextCursor c = MemoCode->textCursor();
    // The cursor is collapsed to the start of the selection, so the search in FindNext starts from
    // there and not from the selection's end.
    c.setPosition(c.selectionStart());
    MemoCode->setTextCursor(c);
    if (!FindNext() || !MemoCode->textCursor().hasSelection())
        return;
    const QTextCursor sel = MemoCode->textCursor();
    const QString replacement =
        text::ReplacementText(pnMemoCodeFind->ceReplace->currentText(), pnMemoCodeFind->sbFRSRegEx->isChecked());
    ReplaceMemoRange(sel.selectionStart(), sel.selectionEnd(), replacement, false);
    AddNewItemToComboEdit(pnMemoCodeFind->ceReplace, pnMemoCodeFind->ceReplace->currentText());
    // After the replacement, the next match is selected.
    FindNext();
}

void TfraSQLFrame::ReplaceAll()
{
    if (MemoCode->isReadOnly())
        return;
    // All edits are computed from the full text before any change is made.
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
