#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QPen>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QTimer>

#include <climits>

#include <functional>
#include <optional>
#include <utility>

#include "text/SqlLexer.h"

// Colours the blocks of an editor's document with text::lexSqlLine. Each block keeps the state its
// last line leaves (open string, open comment) so a change re-colours only the blocks whose input
// changed, stopping at the first block whose state comes out unchanged.
//
// A change can alter the state of every block below it (typing "/*" at the top). The blocks near
// the view are coloured at once; the others are marked and coloured when the application is idle,
// in slices of a few milliseconds, so no keystroke waits for the whole document. Before painting,
// the editor calls EnsureColoured() for the blocks it shows, which colours them right even while
// marked blocks above them are still waiting.
class MemoHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    struct Formats {
        QTextCharFormat string, comment, keyWord, function;
        QList<QTextCharFormat> specials;          // one per special rule
        QList<std::optional<QPen>> specialFrames; // frame pen per special rule
    };
    // A framed range of a block (a special rule with a frame pen).
    struct Frame {
        int start = 0;
        int length = 0;
        QPen pen;
    };
    // First and last block number the view may show.
    using VisibleRange = std::function<std::pair<int, int>()>;

    // Blocks this far outside the visible range are still coloured at once by a change.
    static constexpr int kWindowMargin = 100;

    explicit MemoHighlighter(QObject* parent = nullptr);
    ~MemoHighlighter() override;

    // Colours `doc` (null: stops and removes the colours).
    void Attach(QTextDocument* doc);
    void SetVisibleRange(VisibleRange range)
    {
        m_visibleRange = std::move(range);
        updateWindow();
    }
    // New rules and formats: every block is due again (the visible ones at the next
    // EnsureColoured(), the others when idle).
    void SetRules(text::SqlLexRules rules, Formats formats);
    const text::SqlLexRules& Rules() const { return m_rules; }

    // Colours blocks `first` ... `last` now if any of them, or any block above them, is due.
    void EnsureColoured(int first, int last);
    // The lexer state block `blockNumber` leaves for the block below (coloured first when due);
    // Normal without a document or for a number out of range.
    text::LexState StateAfter(int blockNumber);
    // True while blocks wait for colouring.
    bool Pending() const;
    // Colours every waiting block now.
    void Flush();
    // Runs `edit`, a change of the document, without re-colouring the blocks between its first
    // and last changed character as it goes (a change spanning many blocks would visit each).
    // The edit then marks the blocks it changed with MarkDue().
    void EditUncoloured(const std::function<void()>& edit);
    // `block` is due: coloured at the next EnsureColoured() that shows it, or when idle.
    void MarkDue(QTextBlock block);
    // Length of an idle slice.
    void SetSliceMilliseconds(int ms) { m_sliceNs = qint64(ms) * 1000000; }

    static QList<Frame> FramesOf(const QTextBlock& block);

protected:
    void highlightBlock(const QString& text) override;

private:
    enum class Mode { Window, Slice, All };

    bool isDue(const QTextBlock& block) const;
    bool shouldDefer(int blockNumber);
    void defer(const QTextBlock& block);
    void noteDue(int blockNumber);
    void runSlice();
    void recolour(const QTextBlock& block);
    void updateWindow();
    int encode(text::LexState state) const;

    text::SqlLexRules m_rules;
    Formats m_formats;
    VisibleRange m_visibleRange;
    // The visible range when the current pass started.
    std::pair<int, int> m_window{0, INT_MAX - kWindowMargin};
    // Rules generation: a block coloured under older rules is due again.
    int m_generation = 0;
    // No block above this number is due (INT_MAX: none is known to be).
    int m_dueFrom;
    Mode m_mode = Mode::Window;
    bool m_forceNext = false;
    // States entering blocks (by number), found by EnsureColoured() reading the waiting blocks
    // above a view without colouring them. Each is kept until a change above its block or new
    // rules, so that views far below waiting blocks (the editor's, the completion's at the
    // caret) do not read them all again at every keystroke.
    QMap<int, text::LexState> m_scanStates;
    QElapsedTimer m_slice;
    qint64 m_sliceNs = 4 * 1000000;
    QTimer m_idle;
};
