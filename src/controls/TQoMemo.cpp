/*
 * Extends QPlainTextEdit into a code editor. It adds on-demand syntax colouring, found-text and
 * bracket marks, a changed-line list kept in step with undo, Alt-drag rectangular block selection
 * with its own clipboard keys, and a custom paint pass. The highlighter colours only blocks marked
 * due; paintEvent asks it to colour the visible range first, and ReplaceRanges and LoadPlainText
 * edit with colouring suspended, then mark the blocks they touched. FActionStack maps a document
 * undo-step count to the changed-line list from when that step began, and Undo restores it. While
 * a block is selected, keys go to blockKey instead of normal editing.
 */
#include "TQoMemo.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

#include "controls/MemoHighlighter.h"
#include "controls/TThemeNotifier.h"
#include "text/ChangedLines.h"
#include "text/TabIndent.h"

namespace {

// Opacity of the bracket, found-text and selection fills, which are painted under the text.
constexpr qreal kMarkOpacity = 0.7;

// Rectangles covering characters [from, to) of a block's layout, in viewport coordinates.
QList<QRectF> rangeRects(const QTextLayout* layout, int from, int to, const QPointF& offset)
{
    QList<QRectF> rects;
    if (from >= to)
        return rects;
    const QPointF origin = offset + layout->position();
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        const int a = std::max(from, line.textStart());
        const int b = std::min(to, line.textStart() + line.textLength());
        if (a >= b)
            continue;
        // Taking min and max of the edges keeps the width positive for right-to-left text.
        const qreal x1 = line.cursorToX(a), x2 = line.cursorToX(b);
        rects << QRectF(QPointF(std::min(x1, x2), line.y()), QPointF(std::max(x1, x2), line.y() + line.height()))
                     .translated(origin);
    }
    return rects;
}

void fillRange(QPainter& p, const QTextLayout* layout, int from, int to, const QPointF& offset,
               const QBrush& brush)
{
    for (const QRectF& r : rangeRects(layout, from, to, offset))
        p.fillRect(r, brush);
}

} // namespace

TQoMemo::TQoMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    // Every rule change rebuilds the highlighter's rules and repaints.
    m_highlightOptions.SetOnChanged([this] { rulesChanged(); });
    // A new theme or SQL font: the owner's style again (a font change sends no palette event).
    connect(&TThemeNotifier::instance(), &TThemeNotifier::styleChanged, this, [this] { ApplyStyle(); });
    m_highlighter = new MemoHighlighter(this);
    // The highlighter reads the visible block range through this callback.
    m_highlighter->SetVisibleRange([this] { return VisibleBlockRange(); });
    FCurrLineBrush.setWidthF(0.8);
    ResetBlockSelection();
    // Every undo step of the document keeps the changed-line list as it was when the step began
    // (a step merged into the previous one records nothing).
    connect(document(), &QTextDocument::undoCommandAdded, this, [this] {
        const int steps = document()->availableUndoSteps();
        FActionStack.erase(FActionStack.lowerBound(steps), FActionStack.end());
        FActionStack.insert(steps, FChandegLines);
    });
    // Builds the initial highlighter rules from the default options.
    rulesChanged();
}

TQoMemo::~TQoMemo() = default;

// ---- highlighting

void TQoMemo::SetUseSyntaxHighlight(bool on)
{
    if (m_useSyntaxHighlight == on)
        return;
    m_useSyntaxHighlight = on;
    m_highlighter->Attach(on ? document() : nullptr);
    viewport()->update();
}

void TQoMemo::SetSpecialHL(const QList<TSpecialHL>& rules)
{
    FSpecialHL = rules;
    rulesChanged();
}

void TQoMemo::rulesChanged()
{
    // Rebuilds the whole lexer rule set from the options plus FSpecialHL. Special patterns,
    // formats and frames are appended in the same order, so index i of each list belongs to rule
    // i.
    text::SqlLexRules rules = m_highlightOptions.LexRules();
    MemoHighlighter::Formats f;
    // An invalid colour leaves the foreground unset, so that text keeps the plain text colour; the
    // style bits map to bold, italic, underline and strike-out.
    auto format = [](const QColor& color, int style) {
        QTextCharFormat cf;
        if (color.isValid())
            cf.setForeground(color);
        cf.setFontWeight(style & TSpecialHL::fsBold ? QFont::Bold : QFont::Normal);
        cf.setFontItalic(style & TSpecialHL::fsItalic);
        cf.setFontUnderline(style & TSpecialHL::fsUnderline);
        cf.setFontStrikeOut(style & TSpecialHL::fsStrikeOut);
        return cf;
    };
    // Strings, comments, keywords and functions get colour only, in regular style.
    f.string = format(m_highlightOptions.ColorStrConst(), 0);
    f.comment = format(m_highlightOptions.ColorComment(), 0);
    f.keyWord = format(m_highlightOptions.ColorKeyWord(), 0);
    f.function = format(m_highlightOptions.ColorFunction(), 0);
    for (const TSpecialHL& r : std::as_const(FSpecialHL)) {
        rules.specials << text::specialRuleExpression(r.RegEx);
        f.specials << format(r.TextColor, r.TextStyle);
        f.specialFrames << r.RectBrush;
    }
    m_highlighter->SetRules(std::move(rules), std::move(f));
    viewport()->update();
}

// ---- colours and style

void TQoMemo::SetFoundTextColor(const QColor& color)
{
    FFoundTextBrush = QBrush(color);
    if (m_foundTextColor == color)
        return;
    m_foundTextColor = color;
    viewport()->update();
    Q_EMIT FoundTextColorChanged(color);
}

void TQoMemo::SetCurrLineColor(const QColor& color)
{
    m_currLineColor = color;
    FCurrLineBrush.setColor(color);
    viewport()->update();
}

void TQoMemo::SetTextColor(const QColor& color)
{
    m_textColor = color;
    viewport()->update();
}

void TQoMemo::ApplyStyle()
{
    // m_applyingStyle blocks re-entry: the owner's handler may change the palette, which sends a
    // PaletteChange back into changeEvent.
    if (!OnApplyStyle || m_applyingStyle)
        return;
    m_applyingStyle = true;
    OnApplyStyle(*this);
    m_applyingStyle = false;
}

void TQoMemo::changeEvent(QEvent* e)
{
    QPlainTextEdit::changeEvent(e);
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange)
        ApplyStyle();
}

void TQoMemo::showEvent(QShowEvent* e)
{
    QPlainTextEdit::showEvent(e);
    // Applied once at the first show, so the owner's style is in place before the first paint even
    // when no palette or style change came earlier.
    if (!m_styleApplied) {
        m_styleApplied = true;
        ApplyStyle();
    }
}

// ---- found text, changed lines, undo

void TQoMemo::SetMatchColl(const QList<text::TextRange>& matches)
{
    // Sorted by start, so paintEvent can binary-search the first visible match and walk forward;
    // stable_sort keeps equal starts in their given order.
    m_matchColl = matches;
    std::stable_sort(m_matchColl.begin(), m_matchColl.end(),
                     [](const text::TextRange& a, const text::TextRange& b) { return a.start < b.start; });
    viewport()->update();
}

void TQoMemo::SetChandegLines(const QList<int>& lines)
{
    // The new list is stored in FActionStack only when the next undo command is added.
    FChandegLines = lines;
}

void TQoMemo::AddChangedLine(int ALine, int ACount, bool AReCalcTail)
{
    text::addChangedLine(FChandegLines, ALine, ACount, AReCalcTail);
}

void TQoMemo::DeleteChangedLine(int ALine, int ACount)
{
    text::deleteChangedLine(FChandegLines, ALine, ACount);
}

std::optional<QList<int>> TQoMemo::TopUndoChangedLines() const
{
    // The top step may consist of several commands; its list is the one recorded by its first.
    const int steps = document()->availableUndoSteps();
    if (steps == 0)
        return std::nullopt;
    // upperBound returns the first key above the step count, and the entry before it has the
    // greatest key not above it. For example, with keys 1 and 3 and two steps, upperBound lands on
    // 3 and key 1's list is returned.
    auto it = FActionStack.upperBound(steps);
    if (it == FActionStack.begin())
        return std::nullopt;
    --it;
    return it.value();
}

void TQoMemo::Undo()
{
    const int before = document()->availableUndoSteps();
    if (before == 0)
        return;
    // Comparing step counts before and after the undo finds the entries that belong to the undone
    // step.
    undo();
    const int after = document()->availableUndoSteps();
    // The undone commands are after+1 ... before; the list recorded first among them is the one
    // from before the step.
    const auto it = FActionStack.lowerBound(after + 1);
    // For example, going from 5 steps to 4, an entry keyed 5 is restored. A key above 5 is left
    // from an already undone history, and the check against before rejects it.
    if (it != FActionStack.end() && it.key() <= before)
        FChandegLines = it.value();
    viewport()->update();
}

// ---- text

void TQoMemo::ReplaceRanges(const QList<text::TextEdit>& edits)
{
    if (edits.isEmpty())
        return;
    QTextDocument* doc = document();
    QList<QString> texts;
    QList<text::ReplacedLines> lines;
    texts.reserve(edits.size());
    lines.reserve(edits.size());
    for (const text::TextEdit& e : edits) {
        // Line breaks are normalised to \n so the break count matches the blocks the insertion
        // will create; for example "a\r\nb\rc" becomes "a\nb\nc" with 2 breaks.
        QString t = e.text;
        if (t.contains(u'\r')) {
            t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            t.replace(u'\r', u'\n');
        }
        // Records, for each edit, the first and last block it replaces and the line breaks its new
        // text brings. This is taken from the document before any text changes.
        lines.append({doc->findBlock(int(e.start)).blockNumber(),
                      doc->findBlock(int(e.start + e.length)).blockNumber(), int(t.count(u'\n'))});
        texts.append(std::move(t));
    }
    // Computed from the document as it stands before the edit, and applied once the edit is done.
    QList<int> changed = text::changedLinesAfterReplace(FChandegLines, lines);

    // Scroll positions and the update state are saved so the batch of replacements neither scrolls
    // nor repaints the view piece by piece.
    const int h = horizontalScrollBar()->value(), v = verticalScrollBar()->value();
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    auto edit = [&] {
        // From the last range back, so that the earlier ones stay where they are. The text is
        // plain, all of one character format: looked up once instead of at every insertion.
        QTextCursor c(doc);
        c.setPosition(int(edits.front().start));
        const QTextCharFormat format = c.charFormat();
        // One edit block makes the whole batch a single undo step.
        c.beginEditBlock();
        for (qsizetype i = edits.size() - 1; i >= 0; --i) {
            const text::TextEdit& e = edits[i];
            c.setPosition(int(e.start));
            c.setPosition(int(e.start + e.length), QTextCursor::KeepAnchor);
            if (texts[i].isEmpty())
                c.removeSelectedText();
            else
                c.insertText(texts[i], format);
        }
        c.endEditBlock();
    };
    if (m_useSyntaxHighlight) {
        // Colouring stays off during the edit; the touched blocks are then marked due, so the
        // highlighter recolours just them.
        m_highlighter->EditUncoloured(edit);
        // The blocks the replacements now cover (a block holding several is marked once).
        qsizetype shift = 0;
        int lastMarked = -1;
        for (qsizetype i = 0; i < edits.size(); ++i) {
            QTextBlock b = doc->findBlock(int(edits[i].start + shift));
            shift += texts[i].size() - edits[i].length;
            // A replacement covers lineBreaks+1 blocks: a text with 2 breaks covers its first
            // block and the 2 after it.
            for (int n = 0; b.isValid() && n <= lines[i].lineBreaks; ++n, b = b.next()) {
                // lastMarked skips blocks that an earlier replacement already marked.
                if (b.blockNumber() > lastMarked) {
                    m_highlighter->MarkDue(b);
                    lastMarked = b.blockNumber();
                }
            }
        }
    } else {
        edit();
    }
    // The owner's change handler has run inside the edit; the list computed from the edit wins.
    FChandegLines = std::move(changed);
    // Restored after the edit so the view stays where it was.
    horizontalScrollBar()->setValue(h);
    verticalScrollBar()->setValue(v);
    setUpdatesEnabled(updates);
    viewport()->update();
}

void TQoMemo::LoadPlainText(const QString& text)
{
    if (!m_useSyntaxHighlight) {
        setPlainText(text);
        return;
    }
    m_highlighter->EditUncoloured([&] { setPlainText(text); });
    // Every block is new, so due; the pass starts at the first.
    m_highlighter->MarkDue(document()->begin());
}

QString TQoMemo::GetCurrentLine() const
{
    return textCursor().block().text();
}

void TQoMemo::NotifyChange()
{
    if (!m_loading)
        Q_EMIT Changed();
}

std::pair<int, int> TQoMemo::VisibleBlockRange() const
{
    // Estimates the last visible block from the viewport height and the font's line spacing, plus
    // one for a partly shown line. For example, first 10, height 200 and spacing 16 give 10..23.
    // Wrapped lines make this an over-estimate.
    const int first = firstVisibleBlock().blockNumber();
    // At least 1, so a zero line spacing cannot divide by zero.
    const int lineHeight = std::max(1, fontMetrics().lineSpacing());
    return {std::max(0, first), std::max(0, first) + viewport()->height() / lineHeight + 1};
}

QList<std::pair<int, QRectF>> TQoMemo::VisibleLineRects() const
{
    QList<std::pair<int, QRectF>> lines;
    const QPointF offset = contentOffset();
    const int bottom = viewport()->height();
    // Walks from the first visible block until a block starts below the viewport; hidden blocks
    // are walked but not listed.
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF r = blockBoundingGeometry(block).translated(offset);
        if (r.top() > bottom)
            break;
        if (block.isVisible())
            lines.append({block.blockNumber(), r});
    }
    return lines;
}

// ---- bracket marks

void TQoMemo::MatchBrackets(int line, int pos)
{
    const QTextDocument* doc = document();
    // The bracket matcher reads lines by number through this callback.
    const text::LineSource source{doc->blockCount(),
                                  [doc](int i) { return doc->findBlockByNumber(i).text(); }};
    const text::BracketMarks marks = text::matchBrackets(source, line, pos);
    // Repaints only when a mark has moved.
    if (marks.open != FOpenToken || marks.close != FCloseToken) {
        FOpenToken = marks.open;
        FCloseToken = marks.close;
        viewport()->update();
    }
}

// ---- keys

void TQoMemo::keyPressEvent(QKeyEvent* e)
{
    // A finished block selection takes every key, so typing cannot edit the text around it.
    if (FBlockSelected) {
        blockKey(e);
        return;
    }
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
        // Ctrl+Tab, and Tab in a read-only memo, are ignored so the parent can handle them.
        if (isReadOnly() || ctrl) {
            e->ignore();
            return;
        }
        tabKey();
        e->accept();
        NotifyChange();
        // The next paintEvent calls setFocus and clears this flag.
        m_doWantTab = true;
        viewport()->update();
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        (e->modifiers() & Qt::ShiftModifier)) {
        // A line separator inside a line would make a visual line that is not a line.
        QKeyEvent plain(e->type(), e->key(), e->modifiers() & ~Qt::ShiftModifier, e->text(),
                        e->isAutoRepeat(), e->count());
        QPlainTextEdit::keyPressEvent(&plain);
        e->setAccepted(plain.isAccepted());
    } else if (e == QKeySequence::Undo) {
        Undo();
        e->accept();
    } else {
        QPlainTextEdit::keyPressEvent(e);
    }
    // Every handled key reports a possible change and matches brackets again at the new caret.
    NotifyChange();
    const QTextCursor c = textCursor();
    MatchBrackets(c.blockNumber(), c.positionInBlock());
}

void TQoMemo::tabKey()
{
    QTextCursor c = textCursor();
    if (!c.hasSelection()) {
        c.insertText(QStringLiteral("\t"));
        setTextCursor(c);
        return;
    }
    const int s = c.selectionStart();
    const int n = c.selectionEnd() - s;
    QString selected = c.selectedText();
    if (!selected.contains(QChar::ParagraphSeparator)) {
        c.insertText(QStringLiteral("\t")); // replaces the selection in one undo step
        c.setPosition(s + 1);
        setTextCursor(c);
        return;
    }
    // A multi-line selection is indented instead. QTextCursor returns paragraph separators, which
    // are turned into \n for the indenter, and the result is reselected with its new length. For
    // example, 20 selected characters with 3 tabs added become 23.
    selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    const text::TabIndentResult r = text::indentSelectedText(selected);
    c.insertText(r.text);
    c.setPosition(s);
    c.setPosition(s + n + r.added, QTextCursor::KeepAnchor);
    setTextCursor(c);
}

void TQoMemo::blockKey(QKeyEvent* e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool ro = isReadOnly();
    switch (e->key()) {
    // Backspace removes the block's text, and DeleteBlock then clears the block selection.
    case Qt::Key_Backspace:
        if (!ro)
            DeleteBlock();
        e->accept();
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (ro) {
            e->ignore();
            return;
        }
        IndentBlock();
        e->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        QPlainTextEdit::keyPressEvent(e); // the block stays
        return;
    case Qt::Key_A:
    case Qt::Key_Z:
        // Select all and undo work as usual; the letters themselves are ignored like any other.
        if (ctrl) {
            if (e->key() == Qt::Key_Z)
                Undo();
            else
                QPlainTextEdit::keyPressEvent(e);
            e->accept();
            return;
        }
        e->ignore();
        return;
    case Qt::Key_Insert:
        // Ctrl+Insert copies and Shift+Insert pastes, besides Ctrl+C and Ctrl+V below.
        if (ctrl)
            CopyBlock();
        else if (shift && !ro)
            PasteBlock();
        e->accept();
        return;
    case Qt::Key_Delete:
        if (!ro) {
            if (shift)
                CutBlock();
            else
                DeleteBlock();
        }
        e->accept();
        return;
    case Qt::Key_C:
        if (ctrl) {
            CopyBlock();
            e->accept();
        } else {
            e->ignore();
        }
        return;
    case Qt::Key_V:
        if (ctrl) {
            if (!ro)
                PasteBlock();
            e->accept();
        } else {
            e->ignore();
        }
        return;
    case Qt::Key_X:
        if (ctrl && !ro) {
            CutBlock();
            e->accept();
        } else {
            e->ignore();
        }
        return;
    default:
        // Other keys are ignored, so nothing is typed into the document while a block is selected.
        e->ignore();
        return;
    }
}

// ---- block selection

void TQoMemo::ResetBlockSelection()
{
    // Repaints only when a block was shown, so the reset done on every press costs nothing
    // otherwise.
    const bool had = FBlockSelecting || FBlockSelected;
    FBlockSelecting = false;
    FBlockSelected = false;
    FBlockSelectionStart = {};
    FBlockSelectionEnd = {};
    if (had)
        viewport()->update();
}

text::BlockRect TQoMemo::BlockRect() const
{
    return text::blockRect(FBlockSelectionStart, FBlockSelectionEnd);
}

QStringList TQoMemo::blockLines(const text::BlockRect& rect) const
{
    QStringList lines;
    for (int i = rect.top; i <= rect.bottom; ++i)
        lines << document()->findBlockByNumber(i).text(); // an invalid block gives ""
    return lines;
}

void TQoMemo::applyEdits(const QList<text::LineEdit>& edits)
{
    // Each edit's position is looked up as it is applied, so it sees the effect of the edits
    // before it. Lines past the end of the document are skipped, and the whole list is one undo
    // step.
    QTextCursor c(document());
    c.beginEditBlock();
    for (const text::LineEdit& e : edits) {
        const QTextBlock b = document()->findBlockByNumber(e.line);
        if (!b.isValid())
            continue;
        c.setPosition(b.position() + e.pos);
        c.setPosition(b.position() + e.pos + e.remove, QTextCursor::KeepAnchor);
        if (e.insert.isEmpty())
            c.removeSelectedText();
        else
            c.insertText(e.insert);
    }
    c.endEditBlock();
}

QString TQoMemo::clipboardText(bool* hasText) const
{
    const QClipboard* cb = QGuiApplication::clipboard();
    // Without a clipboard, or without text on it, hasText is false and an empty string is
    // returned.
    const QMimeData* data = cb ? cb->mimeData() : nullptr;
    *hasText = data && data->hasText();
    return *hasText ? data->text() : QString();
}

void TQoMemo::setClipboardText(const QString& text)
{
    if (QClipboard* cb = QGuiApplication::clipboard())
        cb->setText(text);
}

void TQoMemo::CopyBlock()
{
    const text::BlockRect r = BlockRect();
    // A negative top means no block is selected.
    if (r.top < 0)
        return;
    setClipboardText(text::blockCopyText(blockLines(r), r));
}

void TQoMemo::CutBlock()
{
    const text::BlockRect r = BlockRect();
    if (r.top < 0)
        return;
    const QStringList lines = blockLines(r);
    // The text is copied before the removal edits change the lines.
    const QString copied = text::blockCopyText(lines, r);
    applyEdits(text::blockRemoveEdits(lines, r));
    setClipboardText(copied);
    ResetBlockSelection();
    NotifyChange();
}

void TQoMemo::DeleteBlock()
{
    const text::BlockRect r = BlockRect();
    if (r.top < 0)
        return;
    applyEdits(text::blockRemoveEdits(blockLines(r), r));
    ResetBlockSelection();
    NotifyChange();
}

void TQoMemo::PasteBlock()
{
    const text::BlockRect r = BlockRect();
    bool hasText = false;
    const QString clip = clipboardText(&hasText);
    // Nothing is pasted without a block or without clipboard text.
    if (r.top < 0 || !hasText)
        return;
    applyEdits(text::blockPasteEdits(blockLines(r), r, clip));
    ResetBlockSelection();
    NotifyChange();
}

void TQoMemo::IndentBlock()
{
    const text::BlockRect r = BlockRect();
    if (r.top < 0)
        return;
    // Indenting keeps the block selected, unlike cut, delete and paste.
    applyEdits(text::blockIndentEdits(blockLines(r), r));
    NotifyChange();
}

// ---- mouse

text::CaretPos TQoMemo::caretAt(const QPoint& viewportPos) const
{
    const QTextCursor c = cursorForPosition(viewportPos);
    return {c.blockNumber(), c.positionInBlock()};
}

void TQoMemo::mousePressEvent(QMouseEvent* e)
{
    // Qt handles the click first; every press drops any existing block selection.
    QPlainTextEdit::mousePressEvent(e);
    ResetBlockSelection();
    const text::CaretPos at = caretAt(e->position().toPoint());
    // Alt+press, when block selection is allowed, starts a block. The normal selection is cleared
    // so only the block shows.
    if (m_allowBlockSelection && (e->modifiers() & Qt::AltModifier)) {
        QTextCursor c = textCursor();
        c.clearSelection();
        setTextCursor(c);
        FBlockSelecting = true;
        FBlockSelected = false;
        // Both corners start under the pointer, so a click without a drag is an empty block
        // rather than one with an unset corner.
        FBlockSelectionStart = at;
        FBlockSelectionEnd = at;
        viewport()->update();
    }
    MatchBrackets(at.Line, at.Pos);
}

void TQoMemo::mouseMoveEvent(QMouseEvent* e)
{
    QPlainTextEdit::mouseMoveEvent(e);
    // While dragging, the block's end corner follows the pointer.
    if (FBlockSelecting) {
        FBlockSelectionEnd = caretAt(e->position().toPoint());
        viewport()->update();
    }
}

void TQoMemo::mouseReleaseEvent(QMouseEvent* e)
{
    QPlainTextEdit::mouseReleaseEvent(e);
    if (!FBlockSelecting)
        return;
    QTextCursor c = textCursor();
    c.clearSelection();
    setTextCursor(c);
    FBlockSelecting = false;
    FBlockSelected = true;
    // Only lines are ordered here, so the start corner ends up on the upper line.
    if (FBlockSelectionEnd.Line < FBlockSelectionStart.Line)
        std::swap(FBlockSelectionStart, FBlockSelectionEnd);
    viewport()->update();
}

// ---- painting

void TQoMemo::paintEvent(QPaintEvent* e)
{
    // Visible blocks are coloured before painting, so this frame already shows them coloured.
    if (m_useSyntaxHighlight) {
        const auto [first, last] = VisibleBlockRange();
        m_highlighter->EnsureColoured(first, last);
    }

    QPainter painter(viewport());
    QPointF offset = contentOffset();
    QRect er = e->rect();
    const QRect vr = viewport()->rect();
    const qreal maxWidth = document()->documentLayout()->documentSize().width();
    painter.setBrushOrigin(offset);
    // The clip stops at the wider of the viewport and the document, minus the document margin.
    const int maxX = int(offset.x() + std::max<qreal>(vr.width(), maxWidth) - document()->documentMargin());
    er.setRight(std::min(er.right(), maxX));
    painter.setClipRect(er);

    const QAbstractTextDocumentLayout::PaintContext ctx = getPaintContext();
    const QColor textColor = m_textColor.isValid() ? m_textColor : ctx.palette.text().color();
    const QBrush selBrush = palette().brush(QPalette::Highlight);
    const QTextCursor cursor = textCursor();
    // The cursor's own selection is the context's last one; it is filled below instead.
    QList<QAbstractTextDocumentLayout::Selection> extra = ctx.selections;
    if (cursor.hasSelection() && !extra.isEmpty())
        extra.removeLast();
    // Block mode needs both corners set; otherwise the normal cursor selection is drawn.
    const bool blockMode = m_allowBlockSelection && (FBlockSelecting || FBlockSelected) &&
                           FBlockSelectionStart.Line >= 0 && FBlockSelectionEnd.Line >= 0;
    const text::BlockRect brect = BlockRect();
    // The caret is drawn when the memo is editable, or read-only but keyboard-selectable.
    const bool editable = !isReadOnly() || (textInteractionFlags() & Qt::TextSelectableByKeyboard);

    QTextBlock block = firstVisibleBlock();
    if (document()->isEmpty() && !placeholderText().isEmpty()) {
        painter.setPen(palette().placeholderText().color());
        // All of its lines, from the first line down to the bottom of the view.
        const QRectF first = blockBoundingRect(block).translated(offset);
        const QRectF r(first.left() + document()->documentMargin(), first.top(),
                       viewport()->width() - first.left() - document()->documentMargin(),
                       viewport()->height() - first.top());
        painter.drawText(r, Qt::AlignTop | Qt::TextWordWrap, placeholderText());
    }

    // Found text: only matches that start in the visible blocks are marked (each on its first line).
    auto match = std::lower_bound(m_matchColl.cbegin(), m_matchColl.cend(), block.position(),
                                  [](const text::TextRange& r, int pos) { return r.start < pos; });

    while (block.isValid()) {
        const QRectF r = blockBoundingRect(block).translated(offset);
        QTextLayout* layout = block.layout();
        // Hidden blocks are not painted but still advance the offset by their height.
        if (!block.isVisible()) {
            offset.ry() += r.height();
            block = block.next();
            continue;
        }
        const int blpos = block.position();
        const int bllen = block.length();
        // Only blocks that cross the exposed rectangle are painted; the rest just advance the
        // offset.
        if (r.bottom() >= er.top() && r.top() <= er.bottom()) {
            const bool composing = !layout->preeditAreaText().isEmpty();
            // While an input method is composing in this block, the marks, rule frames and
            // caret-line frame are skipped.
            if (!composing) {
                painter.save();
                painter.setOpacity(kMarkOpacity);
                if (m_useSyntaxHighlight) {
                    // Bracket marks are drawn only while syntax colouring is on.
                    for (const text::TTokenSelectPos& t : {FOpenToken, FCloseToken}) {
                        if (t.Length > 0 && t.Line == block.blockNumber())
                            fillRange(painter, layout, t.Pos, t.Pos + t.Length, offset, selBrush);
                    }
                }
                // A null colour (the default) marks nothing.
                for (auto m = match; m_foundTextColor.isValid() && m != m_matchColl.cend() &&
                                     m->start < blpos + bllen;
                     ++m) {
                    // The match start is made relative to the block; rangeRects clips a match that
                    // runs past the block's lines.
                    const int s = int(m->start) - blpos;
                    fillRange(painter, layout, s, int(s + m->length), offset, FFoundTextBrush);
                }
                // A block selection covers the same column range on each of its lines, brect.width
                // characters from brect.left.
                if (blockMode) {
                    const int n = block.blockNumber();
                    if (n >= brect.top && n <= brect.bottom)
                        fillRange(painter, layout, brect.left, brect.left + brect.width, offset, selBrush);
                } else if (cursor.hasSelection()) {
                    fillRange(painter, layout, cursor.selectionStart() - blpos,
                              cursor.selectionEnd() - blpos, offset, selBrush);
                }
                painter.restore();
                // Frames of the special rules come from the highlighter for each block and are
                // drawn at full opacity after the restore.
                for (const MemoHighlighter::Frame& f : MemoHighlighter::FramesOf(block)) {
                    painter.setPen(f.pen);
                    painter.setBrush(Qt::NoBrush);
                    // On pixel centres, so a one-pixel pen draws crisp lines.
                    for (const QRectF& fr : rangeRects(layout, f.start, f.start + f.length, offset))
                        painter.drawRect(QRectF(fr.toAlignedRect()).adjusted(0.5, 0.5, -0.5, -0.5));
                }
            }

            // The remaining extra selections, such as a full-width current-line format, are turned
            // into this block's format ranges.
            QList<QTextLayout::FormatRange> selections;
            for (const QAbstractTextDocumentLayout::Selection& s : std::as_const(extra)) {
                const int selStart = s.cursor.selectionStart() - blpos;
                const int selEnd = s.cursor.selectionEnd() - blpos;
                // Each one is made relative to the block; only selections overlapping the block
                // are kept.
                if (selStart < bllen && selEnd > 0 && selEnd > selStart) {
                    selections.append({selStart, selEnd - selStart, s.format});
                } else if (!s.cursor.hasSelection() &&
                           s.format.hasProperty(QTextFormat::FullWidthSelection) &&
                           block.contains(s.cursor.position())) {
                    const QTextLine l = layout->lineForTextPosition(s.cursor.position() - blpos);
                    QTextLayout::FormatRange o{l.textStart(), l.textLength(), s.format};
                    if (o.start + o.length == bllen - 1)
                        ++o.length;
                    selections.append(o);
                }
            }
            // The caret line's frame lies behind the text like the other marks: its lower edge
            // runs where underscores are drawn, and the text must stay readable over it.
            if (!composing && block.blockNumber() == cursor.blockNumber() && m_currLineColor.isValid()) {
                painter.setPen(FCurrLineBrush);
                painter.setBrush(Qt::NoBrush);
                // Drawn from x -1 to the wider of the viewport and the document, so the side edges
                // fall outside the text; half-pixel insets keep the top and bottom edges inside
                // the block.
                painter.drawRect(QRectF(QPointF(-1, r.top()),
                                        QPointF(std::max<qreal>(vr.width(), maxWidth), r.bottom()))
                                     .adjusted(0, 0.5, 0, -0.5));
            }

            painter.setPen(textColor);
            layout->draw(&painter, offset, selections, er);

            // The caret belongs to this block when its position lies inside it. A cursorPosition
            // below -1 means preedit, and the caret is then placed relative to the preedit area;
            // for example, -3 puts it one past the preedit start.
            const bool drawCursor = editable && ctx.cursorPosition >= blpos && ctx.cursorPosition < blpos + bllen;
            if (drawCursor || (editable && ctx.cursorPosition < -1 && composing)) {
                int cpos = ctx.cursorPosition;
                if (cpos < -1)
                    cpos = layout->preeditAreaPosition() - (cpos + 2);
                else
                    cpos -= blpos;
                painter.setPen(textColor);
                layout->drawCursor(&painter, offset, cpos, cursorWidth());
            }
        }
        // Moves past the matches that start in this block, so the next block begins at its own
        // first match.
        while (match != m_matchColl.cend() && match->start < blpos + bllen)
            ++match;
        offset.ry() += r.height();
        // Stops once the next block would start below the viewport.
        if (offset.y() > vr.height())
            break;
        block = block.next();
    }

    // The focus request left by the Tab key is carried out after painting.
    if (m_doWantTab) {
        m_doWantTab = false;
        setFocus();
    }
}
