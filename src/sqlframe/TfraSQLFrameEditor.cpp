// The SQL tab's editor commands: clipboard, undo with the changed-line list, case change,
// comments, quoting, SQL to code, the formatter, changed-line tracking, the gutter and the status
// line. The text work is done by the functions of text/EditorTextCommands.h and
// text/SqlFormatter.h; here their results are applied as undo steps.
#include "TfraSQLFrame.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>

#include "TEditorFind.h"
#include "TFindPanel.h"
#include "TMarkScrollBar.h"
#include "controls/Theme.h"
#include "controls/TQoMemo.h"
#include "db/SqlLexicon.h"
#include "grid/TPaintBox.h"
#include "grid/TfraGridFrame.h"
#include "SQLFrameServices.h"
#include "text/EditorTextCommands.h"
#include "text/GoToLine.h"
#include "text/SqlFormatter.h"

namespace {

// Editor text uses one paragraph separator per line break.
QString toDocumentText(QString s)
{
    // CRLF is replaced before lone CR, so a CRLF becomes one break rather than two: "a\r\nb\rc"
    // becomes "a\nb\nc".
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    return s;
}

QString selectionText(const QTextCursor& c)
{
    QString s = c.selectedText();
    s.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return s;
}

// The action's shortcut works while the focus is inside `owner` (the editor area), so that the
// result grids below keep their own shortcuts for the same keys.
QAction* makeAction(QWidget* owner, const char* name, const QString& text, const QString& hint = {},
                    const QKeySequence& shortcut = {})
{
    // The action is parented to, and added to, the owner. Without addAction its shortcut would not
    // be active inside the owner.
    auto* a = new QAction(text, owner);
    a->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        a->setToolTip(hint);
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        // Only actions that have a shortcut get the narrowed context; the rest keep the default.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    owner->addAction(a);
    return a;
}

} // namespace

void TfraSQLFrame::CreateEditorActions()
{
    // Every editor action hangs on the editor area, so all their shortcuts share the focus rule
    // described on makeAction.
    QWidget* const area = loEditor;
    acMemoUndo = makeAction(area, "acMemoUndo", QStringLiteral("Undo"), {}, QKeySequence(Qt::CTRL | Qt::Key_Z));
    // Undo can change the changed-line list, so the gutter and the scroll-bar marks are repainted
    // and the status line is refreshed.
    connect(acMemoUndo, &QAction::triggered, this, [this] {
        MemoCode->Undo();
        pbGutter->update();
        sbMemoVert->update();
        UpdateMemoStatus();
    });
    acMemoCut = makeAction(area, "acMemoCut", QStringLiteral("Cut"), {}, QKeySequence(Qt::CTRL | Qt::Key_X));
    connect(acMemoCut, &QAction::triggered, this, [this] { MemoCode->cut(); });
    acMemoCopy = makeAction(area, "acMemoCopy", QStringLiteral("Copy"), {}, QKeySequence(Qt::CTRL | Qt::Key_C));
    connect(acMemoCopy, &QAction::triggered, this, [this] { MemoCode->copy(); });
    acMemoPaste = makeAction(area, "acMemoPaste", QStringLiteral("Paste"), {}, QKeySequence(Qt::CTRL | Qt::Key_V));
    connect(acMemoPaste, &QAction::triggered, this, [this] {
        // Paste can scroll the view. Both scroll positions are saved and put back so the view
        // stays where it was.
        const int h = MemoCode->horizontalScrollBar()->value(), v = MemoCode->verticalScrollBar()->value();
        MemoCode->paste();
        MemoCode->horizontalScrollBar()->setValue(h);
        MemoCode->verticalScrollBar()->setValue(v);
    });
    acMemoSelectAll = makeAction(area, "acMemoSelectAll", QStringLiteral("Select All"), {}, QKeySequence(Qt::CTRL | Qt::Key_A));
    connect(acMemoSelectAll, &QAction::triggered, this, [this] {
        const QTextCursor c = MemoCode->textCursor();
        // Selects only when not everything is selected yet. characterCount includes the trailing
        // paragraph separator, so a full selection ends at count-1: "abc" has count 4 and is fully
        // selected as 0..3.
        if (!(c.selectionStart() == 0 && c.selectionEnd() == MemoCode->document()->characterCount() - 1))
            MemoCode->selectAll();
    });
    acMemoToUpper = makeAction(area, "acMemoToUpper", QStringLiteral("UPPERCASE"), {},
                               QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_U));
    connect(acMemoToUpper, &QAction::triggered, this, [this] { MemoChangeCase(true); });
    acMemoToLower = makeAction(area, "acMemoToLower", QStringLiteral("lowercase"), {},
                               QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_L));
    connect(acMemoToLower, &QAction::triggered, this, [this] { MemoChangeCase(false); });
    acMemoToggleComment = makeAction(area, "acMemoToggleComment", QStringLiteral("Toggle Comment"), {},
                                     QKeySequence(Qt::CTRL | Qt::Key_Slash));
    connect(acMemoToggleComment, &QAction::triggered, this, &TfraSQLFrame::MemoToggleComment);
    acMemoQuote = makeAction(area, "acMemoQuote", QStringLiteral("Quote"),
                             QStringLiteral("Doubles all the occurrences of a single quote characters (apostrophes) and adds it to the edges of the selected text"));
    connect(acMemoQuote, &QAction::triggered, this, [this] { MemoQuote(true); });
    acMemoDeQuote = makeAction(area, "acMemoDeQuote", QStringLiteral("DeQuote"),
                               QStringLiteral("Removes the single quote characters (apostrophes) from the beginning and end of a quoted text, and reduces pairs of quote characters within the quoted text to a single character. First and last characters of the text must be a sigle quote"));
    connect(acMemoDeQuote, &QAction::triggered, this, [this] { MemoQuote(false); });
    acSQL2Code = makeAction(area, "acSQL2Code", QString(), {}, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q));
    connect(acSQL2Code, &QAction::triggered, this, &TfraSQLFrame::MemoSQL2Code);
    acMemoNextChange = makeAction(area, "acMemoNextChange", QStringLiteral("Go To Next Change"), {},
                                  QKeySequence(Qt::ALT | Qt::Key_Down));
    connect(acMemoNextChange, &QAction::triggered, this, [this] { MemoGoToChange(true); });
    acMemoPrevChange = makeAction(area, "acMemoPrevChange", QStringLiteral("Go To Previous Change"), {},
                                  QKeySequence(Qt::ALT | Qt::Key_Up));
    connect(acMemoPrevChange, &QAction::triggered, this, [this] { MemoGoToChange(false); });
    acMemoGoToLine = makeAction(area, "acMemoGoToLine", QStringLiteral("Go To Line..."), {},
                                QKeySequence(Qt::CTRL | Qt::Key_G));
    connect(acMemoGoToLine, &QAction::triggered, this, &TfraSQLFrame::MemoGoToLine);
    acMemoWordWrap = makeAction(area, "acMemoWordWrap", QStringLiteral("Word Wrap"),
                                QStringLiteral("Sets 'Word Wrap' option for current SQL tab"));
    // Checkable, and it acts on toggled. Switching the wrap mode moves the line rectangles, so the
    // gutter repaints.
    acMemoWordWrap->setCheckable(true);
    connect(acMemoWordWrap, &QAction::toggled, this, [this](bool on) {
        MemoCode->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        pbGutter->update();
    });
    acFormatSQLText = makeAction(area, "acFormatSQLText", QStringLiteral("Format SQL Text"));
    connect(acFormatSQLText, &QAction::triggered, this, &TfraSQLFrame::FormatSQLText);

    acFindReplace = makeAction(area, "acFindReplace", QString(), {}, QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(acFindReplace, &QAction::triggered, this, &TfraSQLFrame::OpenSearch);
    acGoToNextFoundMemoCode = makeAction(area, "acGoToNextFoundMemoCode", QString(),
                                         QStringLiteral("Go to next found"), QKeySequence(Qt::Key_F3));
    connect(acGoToNextFoundMemoCode, &QAction::triggered, this, [this] { FindNext(); });
    acGoToPrevFoundMemoCode = makeAction(area, "acGoToPrevFoundMemoCode", QString(),
                                         QStringLiteral("Go to previous found"), QKeySequence(Qt::SHIFT | Qt::Key_F3));
    connect(acGoToPrevFoundMemoCode, &QAction::triggered, this, [this] { FindPrev(); });
    acReplaceNext = makeAction(area, "acReplaceNext", QString(), QStringLiteral("Replace next occurrence"),
                               QKeySequence(Qt::ALT | Qt::Key_R));
    connect(acReplaceNext, &QAction::triggered, this, &TfraSQLFrame::ReplaceNext);
    acReplaceAll = makeAction(area, "acReplaceAll", QString(), QStringLiteral("Replace all occurrences"));
    connect(acReplaceAll, &QAction::triggered, this, &TfraSQLFrame::ReplaceAll);

    // Asking the clipboard at every idle moment would ask its owner each time: follow its changes.
    const auto clipboardChanged = [this] {
        // Missing mime data counts as no text.
        const QMimeData* clip = QApplication::clipboard()->mimeData();
        m_clipboardHasText = clip && clip->hasText();
    };
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, clipboardChanged);
    // Called once here so m_clipboardHasText is right before the first change arrives.
    clipboardChanged();

    // The same action objects as the shortcuts, so the menu items follow the enable rules set in
    // UpdateEditorActions.
    pmMemo = new QMenu(this);
    pmMemo->setObjectName(QStringLiteral("pmMemo"));
    pmMemo->addAction(acMemoUndo);
    pmMemo->addSeparator();
    pmMemo->addActions({acMemoCut, acMemoCopy, acMemoPaste, acMemoSelectAll});
    pmMemo->addSeparator();
    pmMemo->addActions({acMemoToggleComment, acFormatSQLText, acMemoToUpper, acMemoToLower, acMemoQuote,
                        acMemoDeQuote});
    pmMemo->addSeparator();
    pmMemo->addActions({acMemoNextChange, acMemoPrevChange, acMemoGoToLine});
    pmMemo->addSeparator();
    pmMemo->addAction(acMemoWordWrap);
}

void TfraSQLFrame::ShowMemoMenu(const QPoint& pos)
{
    // exec blocks while the menu is open and the menu holds the focus. The flag lets
    // UpdateEditorActions treat the editor as focused for that time, and it is cleared once exec
    // returns.
    m_memoMenuOpen = true;
    UpdateEditorActions();
    pmMemo->exec(MemoCode->viewport()->mapToGlobal(pos));
    m_memoMenuOpen = false;
}

void TfraSQLFrame::UpdateEditorActions()
{
    // Most editor actions need focus (or the open menu), so their shortcuts and menu items are off
    // while the focus is elsewhere.
    const bool focused = m_memoMenuOpen || MemoCode->hasFocus();
    const bool selected = focused && MemoCode->textCursor().hasSelection();
    const bool writable = !MemoCode->isReadOnly();
    acMemoUndo->setEnabled(focused && MemoCode->document()->isUndoAvailable());
    acMemoCut->setEnabled(selected && writable);
    acMemoCopy->setEnabled(selected);
    acMemoPaste->setEnabled(focused && writable && m_clipboardHasText);
    acMemoSelectAll->setEnabled(focused);
    // These need only a selection; each command checks read-only itself and returns without
    // changing anything.
    for (QAction* a : {acMemoToUpper, acMemoToLower, acMemoQuote, acMemoDeQuote, acSQL2Code})
        a->setEnabled(selected);
    const bool changes = focused && !MemoCode->ChandegLines().isEmpty();
    acMemoNextChange->setEnabled(changes);
    acMemoPrevChange->setEnabled(changes);
    acMemoWordWrap->setChecked(MemoCode->lineWrapMode() != QPlainTextEdit::NoWrap);
    // Format does not depend on focus, only on the document not being empty.
    acFormatSQLText->setEnabled(!MemoCode->document()->isEmpty());
    const bool searchText = !pnMemoCodeFind->ceFind->currentText().isEmpty();
    acGoToNextFoundMemoCode->setEnabled(searchText);
    acGoToPrevFoundMemoCode->setEnabled(searchText);
    // Replace needs both the visible panel and at least one current match.
    const bool canReplace = pnMemoCodeFind->isVisible() && !MemoCode->MatchColl().isEmpty();
    acReplaceNext->setEnabled(canReplace);
    acReplaceAll->setEnabled(canReplace);
}

// ---------------------------------------------------------------------------------------------
// text commands

void TfraSQLFrame::ReplaceMemoRange(int start, int end, const QString& text, bool select)
{
    // start and end are positions in the document before the change. The inserted text is
    // normalised first, so the caret is computed from its document length: start 10 with inserted
    // "ab" gives the caret at 12, or the selection 10..12.
    const QString inserted = toDocumentText(text);
    QTextCursor c(MemoCode->document());
    // The edit block makes the removal and the insertion a single undo step.
    c.beginEditBlock();
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    c.insertText(inserted);
    c.endEditBlock();
    QTextCursor caret(MemoCode->document());
    if (select)
        caret.setPosition(start);
    caret.setPosition(start + int(inserted.size()), select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    MemoCode->setTextCursor(caret);
    // The editor is told about the change explicitly after the programmatic edit.
    MemoCode->NotifyChange();
    UpdateMemoStatus();
}

void TfraSQLFrame::MemoToggleComment()
{
    if (MemoCode->isReadOnly())
        return;
    QTextCursor c = MemoCode->textCursor();
    const bool hadSelection = c.hasSelection();
    int start = c.selectionStart(), end = c.selectionEnd();
    // Without a selection the caret's whole line is used, without its paragraph separator: a block
    // "select 1" at position 20 (length 9) gives 20..28.
    if (!hadSelection) {
        start = c.block().position();
        end = start + c.block().length() - 1;
    }
    QTextCursor range(MemoCode->document());
    range.setPosition(start);
    range.setPosition(end, QTextCursor::KeepAnchor);
    // The result is selected only when the user had selected text; otherwise the caret goes after
    // it.
    ReplaceMemoRange(start, end, text::ToggleComment(selectionText(range)), hadSelection);
}

void TfraSQLFrame::MemoChangeCase(bool upper)
{
    const QTextCursor c = MemoCode->textCursor();
    if (!c.hasSelection() || MemoCode->isReadOnly())
        return;
    const QString s = selectionText(c);
    // Case is mapped with the default QLocale's rules, not QString's locale-independent ones.
    ReplaceMemoRange(c.selectionStart(), c.selectionEnd(), upper ? QLocale().toUpper(s) : QLocale().toLower(s),
                     false);
}

void TfraSQLFrame::MemoQuote(bool quote)
{
    const QTextCursor c = MemoCode->textCursor();
    if (!c.hasSelection() || MemoCode->isReadOnly())
        return;
    const QString s = selectionText(c);
    ReplaceMemoRange(c.selectionStart(), c.selectionEnd(), quote ? text::QuoteText(s) : text::DeQuoteText(s), false);
}

void TfraSQLFrame::MemoSQL2Code()
{
    const QTextCursor c = MemoCode->textCursor();
    if (!c.hasSelection() || MemoCode->isReadOnly())
        return;
    ReplaceMemoRange(c.selectionStart(), c.selectionEnd(), text::SQLToCode(selectionText(c)), false);
}

void TfraSQLFrame::MemoGoToChange(bool next)
{
    const int caretLine = MemoCode->textCursor().blockNumber();
    const QList<int>& changed = MemoCode->ChandegLines();
    // Both helpers return a negative line when there is no changed line in that direction; that
    // case and an invalid block leave the caret alone.
    const int line = next ? text::NextChangedLine(changed, caretLine) : text::PrevChangedLine(changed, caretLine);
    const QTextBlock block = MemoCode->document()->findBlockByNumber(line);
    if (line < 0 || !block.isValid())
        return;
    QTextCursor c(block);
    MemoCode->setTextCursor(c);
    MemoCode->ensureCursorVisible();
    UpdateMemoStatus();
}

void TfraSQLFrame::MemoGoToLine()
{
    QTextDocument* doc = MemoCode->document();
    const QTextCursor now = MemoCode->textCursor();
    // The box offers the caret's line, selected, so typing replaces it.
    const std::optional<QString> typed =
        m_services->AskText({QStringLiteral("Go To Line"), QStringLiteral("Line[:Column] (1 - %1):").arg(doc->blockCount()),
                             QString::number(now.blockNumber() + 1), QChar()});
    MemoCode->setFocus();
    if (!typed)
        return;
    const std::optional<text::LineColumn> wanted = text::parseGoToLine(*typed);
    // Unparseable input is reported on the status line and nothing moves.
    if (!wanted) {
        lbSBMemoSimpleText->setText(QStringLiteral("Incorrect line number"));
        return;
    }
    const text::LineColumn at = text::clampGoToLine(*wanted, doc->blockCount(), [doc](int line) {
        return doc->findBlockByNumber(line - 1).length() - 1;
    });
    QTextCursor c(doc->findBlockByNumber(at.line - 1));
    c.setPosition(c.position() + at.column - 1);
    MemoCode->setTextCursor(c);
    MemoCode->centerCursor();
    lbSBMemoSimpleText->clear();
    UpdateMemoStatus();
}

void TfraSQLFrame::FormatSQLText()
{
    if (MemoCode->document()->isEmpty() || MemoCode->isReadOnly())
        return;
    QTextCursor c = MemoCode->textCursor();
    // Without a selection the whole document is formatted, up to but not including the final
    // separator.
    int start = 0, end = MemoCode->document()->characterCount() - 1;
    QString indent;
    if (c.hasSelection()) {
        start = c.selectionStart();
        end = c.selectionEnd();
        const QTextBlock block = MemoCode->document()->findBlock(start);
        const QString line = block.text();
        qsizetype lead = 0;
        // Counts the leading tabs and spaces, but the indent passed on keeps only the tabs: "\t
        // \tselect" gives lead 4 and indent "\t\t".
        while (lead < line.size() && (line[lead] == u'\t' || line[lead] == u' '))
            ++lead;
        indent = QString(line.left(lead).count(u'\t'), u'\t');
        // A selection starting inside the line's indentation takes the whole indentation, which
        // the formatted text brings back, rather than doubling it.
        if (start - block.position() <= lead)
            start = block.position();
    }
    QTextCursor range(MemoCode->document());
    range.setPosition(start);
    range.setPosition(end, QTextCursor::KeepAnchor);
    const QFontMetricsF fm(MemoCode->font());
    const qreal tab = MemoCode->tabStopDistance();
    const auto width = [&fm, tab](const QString& line) {
        qreal w = 0;
        qsizetype from = 0;
        // Measures a line as the editor lays it out: each run between tabs is measured, and each
        // tab advances to the next tab stop. The pass with i == size measures the last run.
        // Example: tab stop 40 and "ab" 14 wide give 40 after the tab, then the width of "c".
        for (qsizetype i = 0; i <= line.size(); ++i) {
            if (i < line.size() && line[i] != u'\t')
                continue;
            w += fm.horizontalAdvance(line.mid(from, i - from));
            if (i < line.size() && tab > 0)
                w = (std::floor(w / tab) + 1) * tab;
            from = i + 1;
        }
        return w;
    };
    // The width the formatter may fill is the viewport minus the document margin on both sides.
    const qreal viewport = MemoCode->viewport()->width() - 2 * MemoCode->document()->documentMargin();
    // Literals and comments as the tab's database writes them (MySQL's backslash escapes, ...).
    QString formatted = text::FormatSQLText(selectionText(range), indent, width, viewport,
                                            db::sqlRegionRules(db::sqlFamilyOfDriverId(FBaseDriverID)));
    // When the selection stops just before a line break and the formatted text ends with CRLF,
    // that break would be doubled, so it is dropped.
    if (c.hasSelection() && end < MemoCode->document()->characterCount() - 1 &&
        MemoCode->document()->characterAt(end) == QChar::ParagraphSeparator && formatted.endsWith(QStringLiteral("\r\n")))
        formatted.chop(2); // the selection's own line break follows
    // Painting is suspended so the remove and insert of a large text are not drawn in between.
    MemoCode->setUpdatesEnabled(false);
    ReplaceMemoRange(start, end, formatted, false);
    MemoCode->setUpdatesEnabled(true);
}

// ---------------------------------------------------------------------------------------------
// changed lines, status line, gutter

void TfraSQLFrame::TakeMemoSnapshot()
{
    // Records the line count, caret line and that line's text; MemoCodeChange compares the next
    // edit against these.
    const QTextCursor c = MemoCode->textCursor();
    FMCT.LineCount = MemoCode->blockCount();
    FMCT.CurrLineNum = c.blockNumber();
    FMCT.CurrLineText = c.block().text();
}

void TfraSQLFrame::MemoCodeChange()
{
    QTextDocument* doc = MemoCode->document();
    // Nothing is marked while the editor is loading, or before the first snapshot (LineCount -1).
    if (!MemoCode->IsLoading() && FMCT.LineCount >= 0) {
        const int difference = MemoCode->blockCount() - FMCT.LineCount;
        if (difference > 0) {
            // More lines than before: the new lines are marked as added, starting at the
            // snapshot's caret line.
            MemoCode->AddChangedLine(FMCT.CurrLineNum, difference, true);
        } else if (difference < 0) {
            const QTextCursor c = MemoCode->textCursor();
            // Fewer lines: the line holding the selection start after the edit is where the
            // deleted marks are removed and the merged line is marked changed.
            FMCT.CurrLineNum = doc->findBlock(c.selectionStart()).blockNumber();
            MemoCode->DeleteChangedLine(FMCT.CurrLineNum, -difference);
            MemoCode->AddChangedLine(FMCT.CurrLineNum, 0, false);
        } else if (doc->findBlockByNumber(FMCT.CurrLineNum).text() != FMCT.CurrLineText) {
            MemoCode->AddChangedLine(FMCT.CurrLineNum, 0, false);
        }
    }
    TakeMemoSnapshot();
    // This revision is what UpdateMemoStatus checks: it retakes the snapshot only when the
    // document has not changed since, so a pending edit is still compared with the text it
    // replaced.
    m_trackedRevision = doc->revision();
    UpdateGutterWidth();
    pbGutter->update();
    sbMemoVert->update();
    // With a search active, matches are recomputed so the marks follow the edited text.
    if (pnMemoCodeFind && pnMemoCodeFind->isVisible() && !pnMemoCodeFind->ceFind->currentText().isEmpty())
        FindAll();
}

void TfraSQLFrame::UpdateMemoStatus()
{
    const QTextCursor c = MemoCode->textCursor();
    const int line = c.blockNumber();
    const int column = c.positionInBlock();
    // Positions count a line break as two characters, as the file holds them.
    lbMemoCurrPos->setText(text::MemoCurrPosText(line + 1, column + 1, c.position() + line + 1,
                                                 c.hasSelection() ? selectionText(c) : QString()));
    const QTextDocument* doc = MemoCode->document();
    // characterCount includes one separator per block, the last one included, so subtracting
    // blockCount leaves the characters without breaks: "ab\nc" gives 5 - 2 = 3.
    lbMemoTotal->setText(text::MemoTotalText(doc->characterCount() - doc->blockCount(), doc->blockCount()));
    if (doc->revision() == m_trackedRevision || m_trackedRevision < 0)
        TakeMemoSnapshot();
}

void TfraSQLFrame::UpdateGutterWidth()
{
    const auto [first, last] = MemoCode->VisibleBlockRange();
    // The number of the last visible line, capped at the last block and made 1-based.
    const int lastNumber = std::min(last, MemoCode->blockCount() - 1) + 1;
    // Runs at every keystroke; measuring text shapes it, so the last figure is kept.
    static struct {
        QFont font;
        int number = -1;
        int width = 0;
    } measured;
    if (measured.number != lastNumber || measured.font != MemoCode->font()) {
        const QFontMetricsF fm(MemoCode->font());
        measured = {MemoCode->font(), lastNumber,
                    std::max(22, int(std::ceil(fm.horizontalAdvance(QString::number(lastNumber) + u'0'))))};
    }
    const int w = measured.width;
    // The width is set only when it changes, so a keystroke causes no relayout.
    if (pbGutter->width() != w)
        pbGutter->setFixedWidth(w);
}

void TfraSQLFrame::PaintGutter(QPainter& p)
{
    const Theme::Colors colors = Theme::colors(Theme::isDark());
    p.fillRect(pbGutter->rect(), MemoCode->palette().base());
    p.setFont(MemoCode->font());
    QColor digits = MemoCode->HighlightOptions().ColorDigits();
    // The highlighter's digit colour is used when set; otherwise the theme's tree text colour.
    if (!digits.isValid())
        digits = colors.treeText;
    // The viewport's top in the gutter's coordinates, so numbers line up with the text.
    const int top = MemoCode->viewport()->mapTo(loEditor, QPoint(0, 0)).y() - pbGutter->y();
    const QFontMetricsF fm(MemoCode->font());
    const QList<int>& changed = MemoCode->ChandegLines();
    for (const auto& [number, rect] : MemoCode->VisibleLineRects()) {
        const QRectF r = rect.translated(0, top);
        // Lines whose rectangle ends more than 4 pixels above the gutter are skipped.
        if (r.bottom() < -4)
            continue;
        const QRectF row(2, r.top(), pbGutter->width() - 4, fm.height());
        p.setPen(digits);
        p.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, QString::number(number + 1));
        // A changed line gets a 2-pixel bar at the gutter's right edge.
        if (changed.contains(number))
            p.fillRect(QRectF(pbGutter->width() - 2, r.top(), 2, r.height() + 1), colors.changeTrack);
    }
}

// The editor's events the frame follows: the status line after keys and clicks, the last active
// control, the double-click search, the context menu.
bool TfraSQLFrame::MemoEvent(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
        UpdateMemoStatus();
        if (event->type() == QEvent::MouseButtonRelease && FMemoDoubleClicked) {
            FMemoDoubleClicked = false;
            // Deferred with a zero timer so the editor finishes its own handling of the release
            // before the word is reselected and searched.
            QTimer::singleShot(0, this, &TfraSQLFrame::MemoDoubleClickRelease);
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::FocusIn:
        FLastActiveControl = MemoCode;
        break;
    case QEvent::MouseButtonDblClick:
        FMemoDoubleClicked = true;
        break;
    default:
        break;
    }
    // Always returns false, so the editor still gets every event it is sent.
    Q_UNUSED(watched);
    return false;
}

void TfraSQLFrame::MemoDoubleClickRelease()
{
    QTextCursor c = MemoCode->textCursor();
    const QString line = c.block().text();
    const int caret = c.positionInBlock();
    static const QRegularExpression word(QStringLiteral("\\w+"), QRegularExpression::UseUnicodePropertiesOption);
    for (auto it = word.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The word that contains the caret, its end included, so a caret just after the word
        // counts: caret 10 in "select foo" picks "foo" (7..10).
        if (caret < m.capturedStart() || caret > m.capturedEnd())
            continue;
        c.setPosition(c.block().position() + int(m.capturedStart()));
        c.setPosition(c.block().position() + int(m.capturedEnd()), QTextCursor::KeepAnchor);
        MemoCode->setTextCursor(c);
        // Setting the last active control to the editor makes OpenSearch open the editor's find
        // panel with this word as the search text.
        FLastActiveControl = MemoCode;
        OpenSearch();
        FindAll();
        MemoCode->setFocus();
        UpdateMemoStatus();
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// find and replace (TEditorFind)

void TfraSQLFrame::CreateFindPanel()
{
    m_find = new TEditorFind(MemoCode, sbMemoVert, this);
    // Replacements from TEditorFind go through ReplaceMemoRange, so each one is an undo step and
    // updates the status line.
    m_find->ReplaceRange = [this](int start, int end, const QString& text, bool select) {
        ReplaceMemoRange(start, end, text, select);
    };
    connect(m_find, &TEditorFind::PanelShowRequested, this, &TfraSQLFrame::ShowFindPanel);
    connect(m_find, &TEditorFind::CaretMoved, this, &TfraSQLFrame::UpdateMemoStatus);
    // The action rules are re-evaluated first, so the request only replaces when acReplaceAll
    // would be enabled.
    connect(m_find, &TEditorFind::ReplaceAllRequested, this, [this] {
        UpdateActions();
        if (acReplaceAll->isEnabled())
            ReplaceAll();
    });
    pnMemoCodeFind = m_find->Panel();
    TFindPanel* p = pnMemoCodeFind;

    // The button is checkable: checking it opens the search from the editor, unchecking it hides
    // the panel.
    sbFRDialog->setEnabled(true);
    sbFRDialog->setToolTip(QStringLiteral("Find and replace (Ctrl+F)"));
    connect(sbFRDialog, &QToolButton::clicked, this, [this](bool checked) {
        if (checked)
            FLastActiveControl = MemoCode;
        checked ? OpenSearch() : ShowFindPanel(false);
    });

    // The search keys work in the panel as in the editor.
    p->addActions({acFindReplace, acGoToNextFoundMemoCode, acGoToPrevFoundMemoCode, acReplaceNext, acReplaceAll});

    // Esc hides the panel while it is shown, from the panel or the editor (not from the results,
    // whose grids have their own Esc).
    m_findEscape = new QShortcut(QKeySequence(Qt::Key_Escape), p, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    // Hides the panel while the focus is anywhere inside it.
    connect(m_findEscape, &QShortcut::activated, this, [this] { ShowFindPanel(false); });
    m_memoEscape = new QShortcut(QKeySequence(Qt::Key_Escape), loEditor, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    // Starts disabled; ShowFindPanel turns it on only while the panel is shown, so Esc in the
    // editor does nothing otherwise.
    m_memoEscape->setEnabled(false);
    connect(m_memoEscape, &QShortcut::activated, this, [this] { ShowFindPanel(false); });
}

void TfraSQLFrame::PlaceFindPanel()
{
    const QScrollBar* bar = MemoCode->verticalScrollBar();
    const int barWidth = bar->isVisible() ? bar->width() : 0;
    // The panel's right edge lines up with the find button's right edge, minus the visible scroll
    // bar and an 8-pixel margin, and it sits 4 pixels below the database bar.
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
        pnMemoCodeFind->hide();
        // Clearing the matches removes their marks from the text and the scroll bar.
        MemoCode->SetMatchColl({});
        pnMemoCodeFind->laFRStatusBar->clear();
        sbMemoVert->update();
        MemoCode->setFocus();
    }
    m_memoEscape->setEnabled(show);
    // setChecked does not emit clicked, so bringing the button in line does not re-enter its
    // handler.
    if (sbFRDialog->isChecked() != show)
        sbFRDialog->setChecked(show);
}

void TfraSQLFrame::OpenSearch()
{
    // From the editor: the panel opens, seeded with the selection. Otherwise the parents of the
    // last active control are walked up to a result grid, which opens its own search. When neither
    // applies, nothing happens.
    QWidget* last = FLastActiveControl;
    if (last == MemoCode) {
        ShowFindPanel(true);
        const QTextCursor c = MemoCode->textCursor();
        if (c.hasSelection()) {
            QString selected = c.selectedText();
            // A multi-line selection goes into the find box with CRLF breaks.
            selected.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
            pnMemoCodeFind->ceFind->setEditText(selected);
        }
        pnMemoCodeFind->ceFind->lineEdit()->selectAll();
        pnMemoCodeFind->ceFind->setFocus();
        return;
    }
    for (QWidget* w = last; w; w = w->parentWidget()) {
        if (auto* frame = qobject_cast<TfraGridFrame*>(w)) {
            frame->ShowFind();
            return;
        }
    }
}

void TfraSQLFrame::FindAll()
{
    // These forward to TEditorFind, which holds the search state, the matches and the panel.
    m_find->FindAll();
}

bool TfraSQLFrame::FindNext()
{
    return m_find->FindNext();
}

bool TfraSQLFrame::FindPrev()
{
    return m_find->FindPrev();
}

void TfraSQLFrame::ReplaceNext()
{
    m_find->ReplaceNext();
}

void TfraSQLFrame::ReplaceAll()
{
    m_find->ReplaceAll();
}
