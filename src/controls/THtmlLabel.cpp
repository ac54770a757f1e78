/*
 * Shows text parsed from a small HTML subset. setText and the link setters re-parse it into shown
 * text, styled runs and links, and turn the runs into QTextLayout format ranges. A layout for the
 * current contents width is built lazily and cached. invalidateLayout drops it whenever text,
 * font, wrap, alignment or the contents rect change. Painting, hit testing and character boxes all
 * share this cached layout, placed by layoutOrigin's vertical alignment. Size hints build
 * throwaway layouts instead. Mouse input is taken only while a link handler is set.
 */
#include "THtmlLabel.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLine>

#include <cmath>

namespace {

// Wide enough for any single line a label shows; used to measure text without wrapping.
constexpr qreal kUnboundedWidth = 1.0e6;

// Line ends become line separators without moving any character, so positions of the shown text
// stay positions of the layout: CR LF -> zero-width space + separator, lone CR or LF -> separator.
QString layoutString(const QString& shown)
{
    // Example: "a", CR, LF, "b" becomes a, zero-width space, separator, b. That is still four
    // characters, so a run or link at position 3 still marks b.
    QString s = shown;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i) == u'\r')
            s[i] =
                (i + 1 < s.size() && s.at(i + 1) == u'\n') ? QChar(0x200B) : QChar::LineSeparator;
        else if (s.at(i) == u'\n')
            s[i] = QChar::LineSeparator;
    }
    return s;
}

// Only the properties a run carries are set. A run without Style leaves weight and flags to the
// label's font, and Color is read as ARGB.
QTextCharFormat formatOf(const text::StyledRun& run)
{
    QTextCharFormat f;
    if (run.Style) {
        const unsigned s = *run.Style;
        f.setFontWeight((s & text::fsBold) ? QFont::Bold : QFont::Normal);
        f.setFontItalic(s & text::fsItalic);
        f.setFontUnderline(s & text::fsUnderline);
        f.setFontStrikeOut(s & text::fsStrikeOut);
    }
    if (run.Color)
        f.setForeground(QColor::fromRgba(*run.Color));
    return f;
}

} // namespace

THtmlLabel::THtmlLabel(QWidget* parent) : THtmlLabel(QString(), parent) {}

THtmlLabel::THtmlLabel(const QString& text, QWidget* parent) : QFrame(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The label stays transparent for the mouse until setOnLinkClick installs a handler.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setText(text);
}

THtmlLabel::~THtmlLabel() = default;

void THtmlLabel::setText(const QString& text)
{
    m_text = text;
    parse();
}

void THtmlLabel::setLinkColor(QRgb color)
{
    m_linkColor = color;
    parse();
}

void THtmlLabel::setLinkStyle(unsigned style)
{
    m_linkStyle = style;
    parse();
}

void THtmlLabel::setOnLinkClick(TLinkClickEvent handler)
{
    m_onLinkClick = std::move(handler);
    // An empty handler switches hit testing off again. Tracking stops and mouse events pass to the
    // widget below.
    const bool hitTest = static_cast<bool>(m_onLinkClick);
    setAttribute(Qt::WA_TransparentForMouseEvents, !hitTest);
    setMouseTracking(hitTest);
    if (!hitTest)
        unsetCursor();
}

void THtmlLabel::setWordWrap(bool on)
{
    if (m_wordWrap == on)
        return;
    m_wordWrap = on;
    QSizePolicy policy = sizePolicy();
    // With height-for-width in the size policy, parent layouts ask heightForWidth only while the
    // label wraps.
    policy.setHeightForWidth(on);
    setSizePolicy(policy);
    invalidateLayout();
}

void THtmlLabel::setAlignment(Qt::Alignment alignment)
{
    if (m_alignment == alignment)
        return;
    m_alignment = alignment;
    invalidateLayout();
}

void THtmlLabel::setAutoSize(bool on)
{
    m_autoSize = on;
    if (on)
        adjustSize();
}

void THtmlLabel::parse()
{
    // Run and link positions index the shown text m_markup.Text, so each run maps directly onto a
    // format range of the layout.
    m_markup = text::parseMarkup(m_text, m_linkStyle, m_linkColor);
    m_formats.clear();
    for (const text::StyledRun& run : m_markup.runs()) {
        QTextLayout::FormatRange range;
        range.start = static_cast<int>(run.StartPos);
        range.length = static_cast<int>(run.EndPos - run.StartPos);
        range.format = formatOf(run);
        m_formats.append(range);
    }
    invalidateLayout();
    // adjustSize runs after invalidation, so the new size comes from the new text's hint.
    if (m_autoSize)
        adjustSize();
}

void THtmlLabel::invalidateLayout()
{
    m_layout.reset();
    // A width of -1 makes the next currentLayout rebuild even when the contents width is
    // unchanged.
    m_layoutWidth = -1;
    updateGeometry();
    update();
}

qreal THtmlLabel::layoutText(QTextLayout& layout, qreal width) const
{
    layout.setText(layoutString(m_markup.Text));
    layout.setFont(font());
    layout.setFormats(m_formats);
    // Only the horizontal part of the alignment goes to the text option; layoutOrigin applies the
    // vertical part.
    QTextOption option(m_alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(m_wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                  : QTextOption::NoWrap);
    layout.setTextOption(option);
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Lines are stacked top to bottom and the returned y is their total height. The width is
        // at least 1, so an empty contents rect still yields lines.
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

QTextLayout& THtmlLabel::currentLayout() const
{
    const qreal width = contentsRect().width();
    // The cache is keyed on the contents width only, so a resize that changes only the height
    // reuses the layout.
    if (!m_layout || m_layoutWidth != width) {
        m_layout = std::make_unique<QTextLayout>();
        m_layoutHeight = layoutText(*m_layout, width);
        m_layoutWidth = width;
    }
    return *m_layout;
}

QPointF THtmlLabel::layoutOrigin() const
{
    // This call comes first because m_layoutHeight is valid only once the layout exists. Example:
    // contents top 0, height 40, text 16 high. AlignVCenter gives y = 12; AlignBottom gives 40 -
    // 16 = 24.
    currentLayout();
    const QRect r = contentsRect();
    qreal y = r.top();
    if (m_alignment & Qt::AlignBottom)
        y = r.bottom() + 1 - m_layoutHeight;
    else if (m_alignment & Qt::AlignVCenter)
        y = r.top() + (r.height() - m_layoutHeight) / 2;
    return QPointF(r.left(), y);
}

int THtmlLabel::characterAt(const QPointF& point) const
{
    const QTextLayout& layout = currentLayout();
    const QPointF p = point - layoutOrigin();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (p.y() < line.y() || p.y() >= line.y() + line.height())
            continue;
        const QRectF text = line.naturalTextRect();
        // A point beside a line's text, though within its height, hits no character rather than
        // the nearest one.
        if (p.x() < text.left() || p.x() >= text.right())
            return -1;
        const int pos = line.xToCursor(p.x(), QTextLine::CursorOnCharacter);
        return pos >= line.textStart() && pos < line.textStart() + line.textLength() ? pos : -1;
    }
    return -1;
}

int THtmlLabel::linkAt(const QPointF& point) const
{
    // Without a handler no link is ever hit, so neither the cursor nor a click reacts.
    if (!m_onLinkClick || m_markup.Links.isEmpty())
        return -1;
    const int pos = characterAt(point);
    if (pos < 0)
        return -1;
    for (qsizetype i = 0; i < m_markup.Links.size(); ++i) {
        const TLink& link = m_markup.Links.at(i);
        if (pos >= link.StartPos && pos < link.EndPos)
            return static_cast<int>(i);
    }
    return -1;
}

QRectF THtmlLabel::characterRect(int position) const
{
    const QTextLayout& layout = currentLayout();
    const QTextLine line = layout.lineForTextPosition(position);
    // Positions at or past the end of the shown text are rejected, since position + 1 would have
    // no x there.
    if (!line.isValid() || position >= m_markup.Text.size())
        return {};
    const qreal x1 = line.cursorToX(position);
    const qreal x2 = line.cursorToX(position + 1);
    // min and abs order the two x values because in right-to-left text the next cursor position
    // lies left of this one.
    return QRectF(std::min(x1, x2), line.y(), std::abs(x2 - x1), line.height())
        .translated(layoutOrigin());
}

QTextCharFormat THtmlLabel::formatAt(int position) const
{
    // The first range containing the position wins. A position in no run gets a default format.
    for (const QTextLayout::FormatRange& r : m_formats)
        if (position >= r.start && position < r.start + r.length)
            return r.format;
    return {};
}

QSize THtmlLabel::sizeHint() const
{
    QTextLayout layout;
    // Laid out at an effectively unbounded width, only explicit line ends break lines, and the
    // width is that of the widest line.
    const qreal naturalHeight = layoutText(layout, kUnboundedWidth);
    qreal width = layout.maximumWidth();
    qreal height = naturalHeight;
    if (m_wordWrap) {
        // A wrapped label prefers lines of about sixty average characters.
        width = std::min<qreal>(width, fontMetrics().averageCharWidth() * 60);
        // Example: with an average character of 7 pixels the cap is 420. A text 900 wide is laid
        // out again at 420, and the height becomes that of the wrapped lines.
        QTextLayout wrapped;
        height = layoutText(wrapped, width);
    }
    const QMargins m = contentsMargins();
    // The height is at least one font line, so an empty label keeps a line's height. Margins are
    // added on both axes.
    return QSize(static_cast<int>(std::ceil(width)) + m.left() + m.right(),
                 static_cast<int>(std::ceil(std::max<qreal>(height, fontMetrics().height()))) +
                     m.top() + m.bottom());
}

QSize THtmlLabel::minimumSizeHint() const
{
    if (!m_wordWrap)
        return sizeHint();
    const QMargins m = contentsMargins();
    // A wrapping label can narrow to eight average characters and one line, because it grows in
    // height instead.
    return QSize(fontMetrics().averageCharWidth() * 8 + m.left() + m.right(),
                 fontMetrics().height() + m.top() + m.bottom());
}

bool THtmlLabel::hasHeightForWidth() const
{
    return m_wordWrap;
}

int THtmlLabel::heightForWidth(int width) const
{
    if (!m_wordWrap)
        return sizeHint().height();
    const QMargins m = contentsMargins();
    QTextLayout layout;
    // The margins come off before the layout and go back onto its height.
    const qreal h = layoutText(layout, width - m.left() - m.right());
    return static_cast<int>(std::ceil(std::max<qreal>(h, fontMetrics().height()))) + m.top() +
           m.bottom();
}

bool THtmlLabel::event(QEvent* event)
{
    // A contents-rect change, from margins or the frame, alters the text area, so the cached
    // layout is dropped.
    if (event->type() == QEvent::ContentsRectChange)
        invalidateLayout();
    return QFrame::event(event);
}

void THtmlLabel::changeEvent(QEvent* event)
{
    // Font and direction changes alter the layout itself; palette and enabled changes only need a
    // repaint.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
        invalidateLayout();
    else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange)
        update();
    QFrame::changeEvent(event);
}

void THtmlLabel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // There is no need to invalidate here: currentLayout sees the new width at the next paint and
    // rebuilds.
    update();
}

void THtmlLabel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setClipRect(contentsRect());
    // QTextLayout draws runs without their own colour in the painter's pen, here the foreground
    // role colour.
    p.setPen(palette().color(foregroundRole()));
    currentLayout().draw(&p, layoutOrigin());
}

void THtmlLabel::updateCursor(const QPointF& point)
{
    if (linkAt(point) >= 0)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void THtmlLabel::mouseMoveEvent(QMouseEvent* event)
{
    updateCursor(event->position());
    QFrame::mouseMoveEvent(event);
}

void THtmlLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const int link = linkAt(event->position());
        if (link >= 0) {
            // The handler may change the label's text (and with it the links) or assign another
            // handler: call a copy with a copy of the target.
            const TLinkClickEvent handler = m_onLinkClick;
            const QString href = m_markup.Links.at(link).HRef;
            handler(this, href);
            // The release over a link is consumed and not passed on to QFrame.
            return;
        }
    }
    QFrame::mouseReleaseEvent(event);
}

void THtmlLabel::leaveEvent(QEvent* event)
{
    // The hand cursor is set only while a handler is present, so only then is there one to clear.
    if (m_onLinkClick)
        unsetCursor();
    QFrame::leaveEvent(event);
}
