#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// The tiny mark-up of labels: <b>/<strong>, <i>/<em>, <font color="#RRGGBB"> and <a href="...">.
// Turns a marked-up text into the text without tags plus attributed ranges and links. No widgets
// and no fonts here: styles are flag sets and colours are ARGB values.
namespace text {

enum class TagKind { Unsupported, Bold, Italic, Font, Link };

// Font style flags; a set is an `unsigned` of them.
enum FontStyle : unsigned {
    fsBold = 1u << 0,
    fsItalic = 1u << 1,
    fsUnderline = 1u << 2,
    fsStrikeOut = 1u << 3,
};

struct TagAttribute {
    QString Name;
    QString Value;
};

// One tag as read from the text.
struct HtmlTag {
    bool IsEnd = false;
    TagKind Kind = TagKind::Unsupported;
    // Position of the tag's "<" in the text with every earlier tag already removed.
    qsizetype StartPos = 0;
    QList<TagAttribute> Attributes;

    // Value of the first attribute with that name (ASCII case-insensitive), if there is one.
    std::optional<QString> attribute(QStringView name) const;
};

// A clickable range of the shown text: [StartPos, EndPos), positions in the text without tags.
struct HtmlLink {
    qsizetype StartPos = 0;
    qsizetype EndPos = 0;
    QString HRef;
};

// A range of the shown text, [StartPos, EndPos), and what it sets. An unset member leaves that
// property as the enclosing range (or the label) has it. `Depth` is the number of tags that were
// open around this range's tag; deeper ranges win where ranges overlap.
struct StyledRange {
    qsizetype StartPos = 0;
    qsizetype EndPos = 0;
    std::optional<unsigned> Style;
    std::optional<quint32> Color;
    int Depth = 0;
};

// The resolved look of one run of characters: no overlaps, runs in text order, no empty runs.
// A run not covered by any range is not listed.
struct StyledRun {
    qsizetype StartPos = 0;
    qsizetype EndPos = 0;
    std::optional<unsigned> Style;
    std::optional<quint32> Color;
};

struct MarkupText {
    // False when the mark-up was rejected (a tag left open, an end tag that closes nothing or a
    // different tag): then `Text` is the input unchanged and there are no ranges or links.
    bool Formatted = false;
    QString Text;
    QList<StyledRange> Ranges; // in the order their end tags appear
    QList<HtmlLink> Links;     // in the order their end tags appear

    // The ranges merged into non-overlapping runs, inner ranges overriding outer ones property by
    // property.
    QList<StyledRun> runs() const;
};

// The kind of a tag name ("b", "strong", "i", "em", "font", "a"; compared case-insensitively).
TagKind tagKindOf(const QString& name);

// Reads the first tag at or after `from` and removes its characters from `text`. Returns nothing
// when there is no further tag: no "<" left, an empty or unsupported name, a malformed attribute
// list or no closing ">" (then `text` is left as it was).
std::optional<HtmlTag> readNextTag(QString& text, qsizetype from);

// The colour a font tag's "color" value stands for: "#" (or "$") followed by hexadecimal digits,
// "0x" followed by hexadecimal digits, or decimal digits. The alpha is always opaque.
std::optional<quint32> parseTagColor(const QString& value);

// Parses the whole text. Bold and italic accumulate over nested tags; a link gets the style of
// the open bold/italic tags plus `linkStyle`, in `linkColor`; a font tag whose colour does not
// parse, and a link without "href", change nothing. Reading stops at the first thing that is not
// a supported tag (a line-break tag, a lone "<"): when no tag is open then, the tags read so far
// are applied and the rest stays as it is; when a tag is still open, the whole text is rejected.
MarkupText parseMarkup(const QString& markup, unsigned linkStyle = fsUnderline,
                       quint32 linkColor = 0xFF1E90FFu);

} // namespace text
