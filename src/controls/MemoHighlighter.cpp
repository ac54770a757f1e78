#include "MemoHighlighter.h"

#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <climits>

namespace {

// userState of a coloured block: the lexer state in the low two bits, the rules generation above.
// -1 (the state of a new block) means "never coloured".
constexpr int kGenerationMask = 0xFFFFFF;

text::LexState stateOf(int userState)
{
    return userState < 0 ? text::LexState::Normal : text::LexState(userState & 3);
}

int generationOf(int userState)
{
    return userState < 0 ? -1 : (userState >> 2) & kGenerationMask;
}

// Per-block data: a waiting mark (for a block whose stored state and colours were kept although
// its input changed) and the frames of special rules.
struct BlockData : QTextBlockUserData {
    bool due = false;
    QList<MemoHighlighter::Frame> frames;
};

BlockData* dataOf(const QTextBlock& block)
{
    return static_cast<BlockData*>(block.userData());
}

} // namespace

MemoHighlighter::MemoHighlighter(QObject* parent) : QSyntaxHighlighter(parent), m_dueFrom(INT_MAX)
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(0);
    connect(&m_idle, &QTimer::timeout, this, &MemoHighlighter::runSlice);
}

MemoHighlighter::~MemoHighlighter() = default;

void MemoHighlighter::Attach(QTextDocument* doc)
{
    if (document() == doc)
        return;
    if (document())
        disconnect(document(), nullptr, this, nullptr);
    m_dueFrom = INT_MAX;
    m_scanStates.clear();
    m_idle.stop();
    if (doc) {
        // Blocks whose number shifts while they wait stay at or after the changed block.
        // (Connected before the base class's own handler, so it runs first.)
        connect(doc, &QTextDocument::contentsChange, this, [this, doc](int from, int, int) {
            if (m_dueFrom != INT_MAX || !m_scanStates.isEmpty()) {
                const int changed = qMax(0, doc->findBlock(from).blockNumber());
                if (m_dueFrom != INT_MAX)
                    m_dueFrom = qMin(m_dueFrom, changed);
                // A state entering a block below the changed one may differ now.
                m_scanStates.erase(m_scanStates.upperBound(changed), m_scanStates.end());
            }
            updateWindow();
        });
        ++m_generation;
        m_dueFrom = 0;
    }
    setDocument(doc);
    updateWindow();
    if (doc && !doc->isEmpty()) {
        // Instead of the base class's own full pass on the next turn of the event loop (which
        // would also tell the editor its text changed): the blocks near the view now, the others
        // when idle.
        QSignalBlocker quiet(doc);
        rehighlight();
    }
    if (doc)
        m_idle.start();
}

void MemoHighlighter::recolour(const QTextBlock& block)
{
    // Re-colouring runs in an edit block of the document, whose end would announce a change of
    // the text; the document's signals are held back meanwhile (its layout is told directly).
    QSignalBlocker quiet(document());
    rehighlightBlock(block);
}

void MemoHighlighter::SetRules(text::SqlLexRules rules, Formats formats)
{
    m_rules = std::move(rules);
    m_formats = std::move(formats);
    ++m_generation;
    m_scanStates.clear();
    if (document()) {
        m_dueFrom = 0;
        m_idle.start();
    }
}

text::LexState MemoHighlighter::StateAfter(int blockNumber)
{
    if (!document() || blockNumber < 0 || blockNumber >= document()->blockCount())
        return text::LexState::Normal;
    EnsureColoured(blockNumber, blockNumber);
    return stateOf(document()->findBlockByNumber(blockNumber).userState());
}

int MemoHighlighter::encode(text::LexState state) const
{
    return int(state) | ((m_generation & kGenerationMask) << 2);
}

bool MemoHighlighter::isDue(const QTextBlock& block) const
{
    const int s = block.userState();
    if (s < 0 || generationOf(s) != (m_generation & kGenerationMask))
        return true;
    const BlockData* d = dataOf(block);
    return d && d->due;
}

void MemoHighlighter::noteDue(int blockNumber)
{
    m_dueFrom = qMin(m_dueFrom, blockNumber);
    if (!m_idle.isActive())
        m_idle.start();
}

bool MemoHighlighter::shouldDefer(int blockNumber)
{
    switch (m_mode) {
    case Mode::All:
        return false;
    case Mode::Slice:
        if (m_forceNext) {
            m_forceNext = false;
            return false;
        }
        return m_slice.nsecsElapsed() > m_sliceNs;
    case Mode::Window:
        break;
    }
    if (m_forceNext) {
        m_forceNext = false;
        return false;
    }
    return blockNumber < m_window.first - kWindowMargin || blockNumber > m_window.second + kWindowMargin;
}

void MemoHighlighter::defer(const QTextBlock& block)
{
    // Keep the block's colours and state: its state unchanged ends the current pass here. Mark it
    // unless it is due anyway (never coloured, or coloured under older rules).
    for (const QTextLayout::FormatRange& r : block.layout()->formats())
        setFormat(r.start, r.length, r.format);
    const int s = block.userState();
    if (s >= 0 && generationOf(s) == (m_generation & kGenerationMask)) {
        BlockData* d = dataOf(block);
        if (!d) {
            d = new BlockData;
            setCurrentBlockUserData(d);
        }
        d->due = true;
    }
    noteDue(block.blockNumber());
}

void MemoHighlighter::highlightBlock(const QString& text)
{
    const QTextBlock block = currentBlock();
    if (shouldDefer(block.blockNumber())) {
        defer(block);
        return;
    }
    const text::LexLine line = text::lexSqlLine(text, stateOf(previousBlockState()), m_rules);
    QList<Frame> frames;
    for (const text::LexSpan& s : line.spans) {
        const QTextCharFormat* f = nullptr;
        switch (s.kind) {
        case text::SpanKind::String: f = &m_formats.string; break;
        case text::SpanKind::Comment: f = &m_formats.comment; break;
        case text::SpanKind::KeyWord: f = &m_formats.keyWord; break;
        case text::SpanKind::Function: f = &m_formats.function; break;
        case text::SpanKind::Special:
            if (s.rule < m_formats.specials.size())
                f = &m_formats.specials.at(s.rule);
            if (s.rule < m_formats.specialFrames.size() && m_formats.specialFrames.at(s.rule))
                frames.append({s.start, s.length, *m_formats.specialFrames.at(s.rule)});
            break;
        }
        if (f)
            setFormat(s.start, s.length, *f);
    }
    if (frames.isEmpty()) {
        if (currentBlockUserData())
            setCurrentBlockUserData(nullptr);
    } else {
        BlockData* d = new BlockData;
        d->frames = frames;
        setCurrentBlockUserData(d);
    }
    setCurrentBlockState(encode(line.state));
}

void MemoHighlighter::EditUncoloured(const std::function<void()>& edit)
{
    QTextDocument* doc = document();
    // The base class re-colours every block of a change's range on the document's signal; its
    // handler is off during the edit (when it can be found: otherwise the edit is only slower).
    const bool off = doc && disconnect(doc, SIGNAL(contentsChange(int,int,int)), this,
                                       SLOT(_q_reformatBlocks(int,int,int)));
    edit();
    if (off)
        connect(doc, SIGNAL(contentsChange(int,int,int)), this, SLOT(_q_reformatBlocks(int,int,int)));
}

void MemoHighlighter::MarkDue(QTextBlock block)
{
    if (!document() || !block.isValid() || block.document() != document())
        return;
    // Like a block never coloured: its state is read as Normal until it is coloured again.
    block.setUserState(-1);
    noteDue(block.blockNumber());
}

void MemoHighlighter::runSlice()
{
    QTextDocument* doc = document();
    if (!doc || m_dueFrom == INT_MAX)
        return;
    m_slice.start();
    m_mode = Mode::Slice;
    QTextBlock b = doc->findBlockByNumber(qMin(m_dueFrom, doc->blockCount() - 1));
    int scanned = 0;
    bool over = false;
    while (b.isValid() && !over) {
        if (isDue(b)) {
            m_forceNext = true; // at least one block per pass, so every slice makes progress
            recolour(b);
            over = m_slice.nsecsElapsed() > m_sliceNs;
        } else if ((++scanned & 1023) == 0) {
            over = m_slice.nsecsElapsed() > m_sliceNs;
        }
        b = b.next();
    }
    m_mode = Mode::Window;
    m_forceNext = false;
    m_dueFrom = b.isValid() ? b.blockNumber() : INT_MAX;
    if (b.isValid())
        m_idle.start();
}

void MemoHighlighter::EnsureColoured(int first, int last)
{
    QTextDocument* doc = document();
    if (!doc || m_dueFrom == INT_MAX || m_dueFrom > last)
        return;
    first = qBound(0, first, doc->blockCount() - 1);
    QTextBlock b = doc->findBlockByNumber(qMin(m_dueFrom, doc->blockCount() - 1));
    while (b.isValid() && b.blockNumber() < first && !isDue(b))
        b = b.next();
    if (!b.isValid())
        return;
    m_dueFrom = b.blockNumber();

    QTextBlock top = doc->findBlockByNumber(first);
    bool force = false;
    if (b.blockNumber() < first) {
        // Blocks above the view wait: find the state entering the view from the last block known
        // to be right, reading the waiting blocks' text without colouring them, and give it to
        // the block above the view (still marked, so the idle pass colours it later).
        // Read from the nearest state found by an earlier reading that is still right (no change
        // above it since), when it lies between the first waiting block and the view's top.
        text::LexState s = stateOf(b.previous().userState());
        QTextBlock x = b;
        auto known = m_scanStates.upperBound(first);
        if (known != m_scanStates.begin() && (--known).key() > b.blockNumber()) {
            s = known.value();
            x = doc->findBlockByNumber(known.key());
        }
        for (; x != top; x = x.next())
            s = text::lexSqlLineState(x.text(), s, m_rules);
        if (m_scanStates.size() >= 64)
            m_scanStates.clear();
        m_scanStates.insert(first, s);
        QTextBlock above = top.previous();
        if (stateOf(above.userState()) != s || above.userState() < 0) {
            above.setUserState(encode(s));
            BlockData* d = dataOf(above);
            if (!d) {
                d = new BlockData;
                above.setUserData(d);
            }
            d->due = true;
            force = true;
        }
    }
    m_mode = Mode::Window;
    m_window = {first, last};
    for (QTextBlock v = top; v.isValid() && v.blockNumber() <= last; v = v.next()) {
        if (force || isDue(v)) {
            m_forceNext = true;
            recolour(v);
            force = false;
        }
    }
    m_forceNext = false;
    if (m_dueFrom != INT_MAX && !m_idle.isActive())
        m_idle.start();
}

void MemoHighlighter::updateWindow()
{
    m_window = m_visibleRange ? m_visibleRange() : std::pair<int, int>(0, INT_MAX - kWindowMargin);
}

bool MemoHighlighter::Pending() const
{
    const QTextDocument* doc = document();
    if (!doc || m_dueFrom == INT_MAX)
        return false;
    for (QTextBlock b = doc->findBlockByNumber(qMin(m_dueFrom, doc->blockCount() - 1)); b.isValid();
         b = b.next()) {
        if (isDue(b))
            return true;
    }
    return false;
}

void MemoHighlighter::Flush()
{
    QTextDocument* doc = document();
    if (!doc)
        return;
    m_mode = Mode::All;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (isDue(b))
            recolour(b);
    }
    m_mode = Mode::Window;
    m_dueFrom = INT_MAX;
    m_idle.stop();
}

QList<MemoHighlighter::Frame> MemoHighlighter::FramesOf(const QTextBlock& block)
{
    const BlockData* d = dataOf(block);
    return d ? d->frames : QList<Frame>();
}
