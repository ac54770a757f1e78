#pragma once

#include <QFrame>
#include <QTextLayout>

#include <functional>
#include <memory>

#include "text/HtmlMarkup.h"

// A label whose text may carry a tiny subset of HTML: <b>, <strong>, <i>, <em>,
// <font color="#RRGGBB"> and <a href="...">. The mark-up is parsed whenever the text or a link
// setting changes; text that does not parse (an unsupported tag inside an open one, unbalanced
// tags) is shown as it is, tags included.
//
// Links are drawn in `LinkColor` with `LinkStyle` added. The label reacts to the mouse only while
// an `OnLinkClick` handler is assigned: then the cursor is a hand over a link and releasing the
// left button over one calls the handler with the link's target. Without a handler the label is
// transparent for mouse events (they reach the widget below).
class THtmlLabel : public QFrame {
    Q_OBJECT
public:
    using TTagKind = text::TagKind;
    using TAttribute = text::TagAttribute;
    using TLink = text::HtmlLink;
    using TTag = text::HtmlTag;
    using TLinkClickEvent = std::function<void(THtmlLabel* Sender, const QString& AHRef)>;

    explicit THtmlLabel(QWidget* parent = nullptr);
    explicit THtmlLabel(const QString& text, QWidget* parent = nullptr);
    ~THtmlLabel() override;

    // The text as given, mark-up included.
    QString text() const { return m_text; }
    void setText(const QString& text);
    // The text as shown: without tags when the mark-up parsed, else the text as given.
    QString shownText() const { return m_markup.Text; }
    bool isFormatted() const { return m_markup.Formatted; }

    QRgb LinkColor() const { return m_linkColor; }
    void setLinkColor(QRgb color);
    // A set of text::FontStyle flags.
    unsigned LinkStyle() const { return m_linkStyle; }
    void setLinkStyle(unsigned style);

    const TLinkClickEvent& OnLinkClick() const { return m_onLinkClick; }
    void setOnLinkClick(TLinkClickEvent handler);

    const QList<TLink>& Links() const { return m_markup.Links; }

    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool on);
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);
    // With auto-size on, the label resizes itself to its text whenever the text changes.
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on);

    // Character position of the shown text under a point in widget coordinates, or -1 when the
    // point is on no character.
    int characterAt(const QPointF& point) const;
    // The index in Links() of the link under a point, or -1. Only with an OnLinkClick handler.
    int linkAt(const QPointF& point) const;
    // The box of one character of the shown text in widget coordinates (empty when out of range).
    QRectF characterRect(int position) const;
    // The character format the label draws a position of the shown text with.
    QTextCharFormat formatAt(int position) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void parse();
    // Builds the text layout for a width (of the text area); returns the text's height.
    qreal layoutText(QTextLayout& layout, qreal width) const;
    // The layout for the current contents rectangle, built on demand.
    QTextLayout& currentLayout() const;
    // Offset of the layout's origin inside the widget (margins and vertical alignment).
    QPointF layoutOrigin() const;
    void invalidateLayout();
    void updateCursor(const QPointF& point);

    QString m_text;
    text::MarkupText m_markup;
    QList<QTextLayout::FormatRange> m_formats;
    QRgb m_linkColor = 0xFF1E90FFu;
    unsigned m_linkStyle = text::fsUnderline;
    TLinkClickEvent m_onLinkClick;
    bool m_wordWrap = false;
    bool m_autoSize = false;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;

    mutable std::unique_ptr<QTextLayout> m_layout;
    mutable qreal m_layoutWidth = -1;
    mutable qreal m_layoutHeight = 0;
};
