#pragma once

#include <QColor>
#include <QMap>
#include <QPen>
#include <QPlainTextEdit>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

#include "controls/TQoHighlightOptions.h"
#include "text/BlockSelection.h"
#include "text/BracketMatch.h"
#include "text/EditorTextCommands.h"
#include "text/TextRange.h"

class MemoHighlighter;
class QTextLayout;

// The text editor of the program (SQL tabs, messages, script templates, configuration files).
// On top of the plain text editor it colours the text by a rule set (with UseSyntaxHighlight),
// indents with Tab instead of moving the focus, marks the bracket pair at the caret, selects
// rectangular blocks with Alt+drag (with their own copy, cut, paste, delete and Tab), marks found
// text, frames the caret line, and keeps the list of changed line numbers for its owner's change
// marks, restoring it on undo.
//
// Lines are the document's blocks; a Shift+Enter therefore starts a new line like Enter.
class TQoMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TQoMemo(QWidget* parent = nullptr);
    ~TQoMemo() override;

    // ---- highlighting
    bool UseSyntaxHighlight() const { return m_useSyntaxHighlight; }
    void SetUseSyntaxHighlight(bool on);
    TQoHighlightOptions& HighlightOptions() { return m_highlightOptions; }
    const TQoHighlightOptions& HighlightOptions() const { return m_highlightOptions; }
    // The extra pattern rules, in the order they apply.
    const QList<TSpecialHL>& SpecialHL() const { return FSpecialHL; }
    void SetSpecialHL(const QList<TSpecialHL>& rules);
    MemoHighlighter* Highlighter() const { return m_highlighter; }

    // ---- colours
    QColor FoundTextColor() const { return m_foundTextColor; }
    void SetFoundTextColor(const QColor& color);
    QColor CurrLineColor() const { return m_currLineColor; }
    void SetCurrLineColor(const QColor& color);
    // Colour of text no rule colours; invalid: the palette's text colour.
    QColor TextColor() const { return m_textColor; }
    void SetTextColor(const QColor& color);

    // Runs OnApplyStyle (the owner's theme colours); done at the first showing and whenever the
    // application's style or palette changes.
    void ApplyStyle();
    std::function<void(TQoMemo&)> OnApplyStyle;

    // ---- owner's references and flags
    // The owner's paint box for line numbers and change marks (not owned).
    QWidget* Gutter() const { return m_gutter; }
    void SetGutter(QWidget* gutter) { m_gutter = gutter; }
    bool AllowBlockSelection() const { return m_allowBlockSelection; }
    void SetAllowBlockSelection(bool on) { m_allowBlockSelection = on; }
    // A Tab was just handled; the editor takes the focus back when it paints next.
    bool DoWantTab() const { return m_doWantTab; }

    // ---- found text
    // Ranges of the whole text (0-based start, length) to mark; a copy is kept.
    const QList<text::TextRange>& MatchColl() const { return m_matchColl; }
    void SetMatchColl(const QList<text::TextRange>& matches);

    // ---- changed lines
    const QList<int>& ChandegLines() const { return FChandegLines; }
    void SetChandegLines(const QList<int>& lines);
    void AddChangedLine(int ALine, int ACount, bool AReCalcTail);
    void DeleteChangedLine(int ALine, int ACount);
    // Undoes the top step and puts back the changed-line list stored with it.
    void Undo();
    // The changed-line list stored with the step Undo() would undo now.
    std::optional<QList<int>> TopUndoChangedLines() const;

    // ---- text
    // Replaces the ranges of `edits` (positions in the text, in text order, not overlapping; CR LF
    // and CR in their texts become line breaks) in one edit and one undo step. The lines the
    // replacements cover join the changed lines, whose other numbers move with the text (the undo
    // step brings the list back); the caret, the selection and the view stay with the text around
    // them. The edited lines are coloured once, near the view at once and elsewhere when idle.
    void ReplaceRanges(const QList<text::TextEdit>& edits);
    // setPlainText() for a text being opened: its lines are coloured near the view when painted
    // and the others when idle, instead of each line being visited as the text is set (which
    // costs time and memory in proportion to the length before the first paint).
    void LoadPlainText(const QString& text);
    QString GetCurrentLine() const;
    // Unless the text is being loaded: fires Changed().
    void NotifyChange();
    void SetLoading(bool loading) { m_loading = loading; }
    bool IsLoading() const { return m_loading; }

    // ---- block selection
    void ResetBlockSelection();
    bool BlockSelecting() const { return FBlockSelecting; }
    bool BlockSelected() const { return FBlockSelected; }
    text::CaretPos BlockSelectionStart() const { return FBlockSelectionStart; }
    text::CaretPos BlockSelectionEnd() const { return FBlockSelectionEnd; }
    text::BlockRect BlockRect() const;
    void CopyBlock();
    void CutBlock();
    void PasteBlock();
    void DeleteBlock();
    void IndentBlock();

    // ---- bracket marks
    text::TTokenSelectPos OpenToken() const { return FOpenToken; }
    text::TTokenSelectPos CloseToken() const { return FCloseToken; }
    void MatchBrackets(int line, int pos);

    // First and last block the view can show (the last is an upper bound with word wrap).
    std::pair<int, int> VisibleBlockRange() const;
    // The lines shown now: block number and its rectangle in viewport coordinates.
    QList<std::pair<int, QRectF>> VisibleLineRects() const;

Q_SIGNALS:
    // The memo's change event (NotifyChange).
    void Changed();
    // FoundTextColor changed; the main window's search-hit colour follows it.
    void FoundTextColorChanged(const QColor& color);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void blockKey(QKeyEvent* e);
    void tabKey();
    QStringList blockLines(const text::BlockRect& rect) const;
    void applyEdits(const QList<text::LineEdit>& edits);
    QString clipboardText(bool* hasText) const;
    void setClipboardText(const QString& text);
    void rulesChanged();
    text::CaretPos caretAt(const QPoint& viewportPos) const;
    void paintBlockMarks(QPainter& p, const QTextBlock& block, const QPointF& offset,
                         const std::pair<int, int>& blockCols, int selStart, int selEnd);

    TQoHighlightOptions m_highlightOptions;
    QList<TSpecialHL> FSpecialHL;
    MemoHighlighter* m_highlighter = nullptr;
    bool m_useSyntaxHighlight = false;

    QPointer<QWidget> m_gutter;
    bool m_allowBlockSelection = false;
    bool m_doWantTab = false;
    bool m_loading = false;
    bool m_applyingStyle = false;
    bool m_styleApplied = false;

    QList<text::TextRange> m_matchColl;
    QColor m_foundTextColor, m_currLineColor, m_textColor;
    QBrush FFoundTextBrush;
    QPen FCurrLineBrush;

    bool FBlockSelecting = false; // an Alt+drag is in progress
    bool FBlockSelected = false;  // a block is complete
    text::CaretPos FBlockSelectionStart, FBlockSelectionEnd;
    text::TTokenSelectPos FOpenToken, FCloseToken;

    QList<int> FChandegLines;
    // The changed-line list as it was when each undo step began, by the number of undo commands
    // the document held right after the step was recorded.
    QMap<int, QList<int>> FActionStack;
};
