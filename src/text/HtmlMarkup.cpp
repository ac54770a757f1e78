/*
 * Reads the label mark-up tag by tag and turns it into plain text with style ranges and links.
 * readNextTag finds the next "<", parses a supported tag and cuts it out of the text, so every
 * position it reports is already in tag-free coordinates. parseMarkup keeps a stack of open tags,
 * pairs each end tag with the top one, and records a range or link over the text between them.
 * MarkupText::runs then flattens the nested ranges into disjoint runs, with deeper ranges
 * overriding.
 */
#include "HtmlMarkup.h"

#include <algorithm>

namespace text {

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

bool isAttributeNameChar(QChar c)
{
    return isNameChar(c) || c == u'-' || c == u':';
}

void skipSpace(const QString& s, qsizetype& i)
{
    while (i < s.size() && s.at(i).isSpace())
        ++i;
}

// 99 marks a non-digit: it is above any base used, so parseDigits rejects it with one comparison.
int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return 99;
}

// Digits only, no sign; nothing when empty or beyond 32 bits.
std::optional<quint32> parseDigits(QStringView digits, int base)
{
    if (digits.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (QChar c : digits) {
        const int d = digitValue(c);
        if (d >= base)
            return std::nullopt;
        value = value * base + d;
        // Checked after every digit in 64 bits, so hexadecimal "100000000" (one past 32 bits)
        // fails.
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    return static_cast<quint32>(value);
}

} // namespace

std::optional<QString> HtmlTag::attribute(QStringView name) const
{
    for (const TagAttribute& a : Attributes)
        if (name.compare(a.Name, Qt::CaseInsensitive) == 0)
            return a.Value;
    return std::nullopt;
}

TagKind tagKindOf(const QString& name)
{
    const QString n = name.toLower();
    if (n == u"b" || n == u"strong")
        return TagKind::Bold;
    if (n == u"i" || n == u"em")
        return TagKind::Italic;
    if (n == u"font")
        return TagKind::Font;
    if (n == u"a")
        return TagKind::Link;
    return TagKind::Unsupported;
}

std::optional<HtmlTag> readNextTag(QString& text, qsizetype from)
{
    // A negative `from` is treated as 0.
    const qsizetype open = text.indexOf(u'<', std::max<qsizetype>(from, 0));
    if (open < 0)
        return std::nullopt;
    const qsizetype n = text.size();
    HtmlTag tag;
    tag.StartPos = open;
    qsizetype i = open + 1;
    // A "/" directly after "<" marks an end tag; no blank may come between them.
    if (i < n && text.at(i) == u'/') {
        tag.IsEnd = true;
        ++i;
    }
    const qsizetype nameStart = i;
    while (i < n && isNameChar(text.at(i)))
        ++i;
    if (i == nameStart)
        return std::nullopt;
    tag.Kind = tagKindOf(text.mid(nameStart, i - nameStart));
    // Returns nothing, which the caller treats the same as having no further tags.
    if (tag.Kind == TagKind::Unsupported)
        return std::nullopt;
    skipSpace(text, i);
    // End tags take no attributes: anything but ">" after the name and blanks fails below.
    if (!tag.IsEnd) {
        while (i < n && text.at(i) != u'>') {
            const qsizetype attrStart = i;
            while (i < n && isAttributeNameChar(text.at(i)))
                ++i;
            if (i == attrStart)
                return std::nullopt;
            TagAttribute attr;
            attr.Name = text.mid(attrStart, i - attrStart);
            skipSpace(text, i);
            if (i >= n || text.at(i) != u'=')
                return std::nullopt;
            ++i;
            skipSpace(text, i);
            // Only double-quoted values are accepted; the value runs to the next double quote with
            // no escapes, so it cannot contain one.
            if (i >= n || text.at(i) != u'"')
                return std::nullopt;
            ++i;
            const qsizetype close = text.indexOf(u'"', i);
            if (close < 0)
                return std::nullopt;
            attr.Value = text.mid(i, close - i);
            i = close + 1;
            skipSpace(text, i);
            tag.Attributes.append(attr);
        }
    }
    if (i >= n || text.at(i) != u'>')
        return std::nullopt;
    // The text changes only here, after the whole tag has parsed, so every failing path leaves it
    // untouched.
    text.remove(open, i - open + 1);
    return tag;
}

std::optional<quint32> parseTagColor(const QString& value)
{
    QString v = value.trimmed();
    // "#" is mapped to "$" so both prefixes share one branch.
    v.replace(u'#', u'$');
    std::optional<quint32> rgb;
    if (v.startsWith(u'$'))
        rgb = parseDigits(QStringView(v).mid(1), 16);
    else if (v.startsWith(u"0x", Qt::CaseInsensitive))
        rgb = parseDigits(QStringView(v).mid(2), 16);
    else
        rgb = parseDigits(v, 10);
    if (!rgb)
        return std::nullopt;
    // The digits form the whole 32-bit value, OR-ed with opaque alpha: "#FF0000" gives 0xFFFF0000
    // and "255" gives 0xFF0000FF.
    return 0xFF000000u | *rgb;
}

MarkupText parseMarkup(const QString& markup, unsigned linkStyle, quint32 linkColor)
{
    // Prepared up front so every failing exit returns the untouched input with Formatted false.
    MarkupText rejected;
    rejected.Text = markup;

    struct OpenTag {
        HtmlTag tag;
        std::optional<unsigned> style;
        std::optional<quint32> color;
        std::optional<QString> href;
    };
    QList<OpenTag> open;
    // Bold and italic of the tags open around the next tag.
    auto openStyle = [&open] {
        unsigned s = 0;
        for (const OpenTag& o : open)
            if (o.tag.Kind == TagKind::Bold || o.tag.Kind == TagKind::Italic)
                s |= *o.style;
        return s;
    };

    MarkupText result;
    result.Text = markup;
    qsizetype from = 0;
    while (std::optional<HtmlTag> tag = readNextTag(result.Text, from)) {
        // Text before a tag's position holds no further "<" that starts a tag.
        from = tag->StartPos;
        if (!tag->IsEnd) {
            OpenTag o{*tag, std::nullopt, std::nullopt, std::nullopt};
            switch (tag->Kind) {
            case TagKind::Bold:
                // Each bold or italic range carries the full accumulated set: in <b><i>x</i></b>,
                // x gets bold and italic at depth 1.
                o.style = openStyle() | fsBold;
                break;
            case TagKind::Italic:
                o.style = openStyle() | fsItalic;
                break;
            case TagKind::Font:
                // A colour that does not parse leaves `color` unset, and the tag then adds no
                // range.
                if (const std::optional<QString> c = tag->attribute(u"color"))
                    o.color = parseTagColor(*c);
                break;
            case TagKind::Link:
                o.href = tag->attribute(u"href");
                if (o.href) {
                    o.style = openStyle() | linkStyle;
                    o.color = linkColor;
                }
                break;
            case TagKind::Unsupported:
                break;
            }
            open.append(o);
            continue;
        }
        // An end tag must match the innermost open tag, so "<b><i></b>" rejects the whole text;
        // kinds are compared, not names, so </strong> closes <b>.
        if (open.isEmpty() || open.last().tag.Kind != tag->Kind)
            return rejected;
        const OpenTag o = open.takeLast();
        // `open.size()` after popping is the number of enclosing tags. An unstyled tag, such as a
        // font without a valid colour or a link without href, adds no range.
        if (o.style || o.color) {
            result.Ranges.append(
                {o.tag.StartPos, tag->StartPos, o.style, o.color, static_cast<int>(open.size())});
        }
        if (o.href)
            result.Links.append({o.tag.StartPos, tag->StartPos, *o.href});
    }
    if (!open.isEmpty())
        return rejected;
    result.Formatted = true;
    return result;
}

QList<StyledRun> MarkupText::runs() const
{
    // Every range start and end becomes a cut; consecutive cuts bound pieces that each lie wholly
    // inside or wholly outside any range.
    QList<qsizetype> cuts;
    for (const StyledRange& r : Ranges) {
        cuts.append(r.StartPos);
        cuts.append(r.EndPos);
    }
    std::sort(cuts.begin(), cuts.end());
    // Duplicate cuts are removed so that no empty piece is formed.
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    // Outer ranges first so that inner ones override them.
    QList<StyledRange> ordered = Ranges;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const StyledRange& a, const StyledRange& b) { return a.Depth < b.Depth; });

    QList<StyledRun> runs;
    for (qsizetype k = 0; k + 1 < cuts.size(); ++k) {
        StyledRun run{cuts[k], cuts[k + 1], std::nullopt, std::nullopt};
        bool covered = false;
        for (const StyledRange& r : ordered) {
            // A range applies only if it covers the whole piece; later, deeper ranges overwrite
            // Style and Color separately. With <font color="#FF0000">a<b>b</b></font>, [0,1) is
            // red and [1,2) is bold and red.
            if (r.StartPos > run.StartPos || r.EndPos < run.EndPos)
                continue;
            covered = true;
            if (r.Style)
                run.Style = r.Style;
            if (r.Color)
                run.Color = r.Color;
        }
        if (covered && (run.Style || run.Color))
            runs.append(run);
    }
    return runs;
}

} // namespace text
