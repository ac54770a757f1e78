/*
 * Paints a row in layers: the background, the selection band, a chevron for items that can have
 * children, then the search-match rectangles and the bottom-aligned name. OnExpandMark() and
 * TextLeft() repeat Paint's arithmetic, so hit tests and text placement agree with the drawing.
 */
#include "TTreeRowPainter.h"

#include <QFontMetricsF>
#include <QPainter>


namespace {
constexpr int kInset = 3; // above and below the mark and text box
}

bool TTreeRowPainter::OnExpandMark(int x, int level, int rowHeight)
{
    // Example: R = 20 and level 2 give H = 14 and E = 28, so 28 < x < 48 hits. The zone is
    // rowHeight wide, 6 pixels wider than the mark square, and the edges themselves miss.
    const int e = (rowHeight - 2 * kInset) * level;
    return e < x && x < e + rowHeight;
}

qreal TTreeRowPainter::TextLeft(int level, int rowHeight)
{
    const qreal h = rowHeight - 2 * kInset;
    // Example: R = 20 and level 1 give 14 + 14 + 3.5 = 31.5, the same x that Paint uses for the
    // text rectangle.
    return h * level + h + h / 4;
}

void TTreeRowPainter::Paint(QPainter& p, const QRectF& bounds, const TTreeLine& line, bool current,
                            bool focused, const Style& s)
{
    p.save();
    p.setFont(s.font);
    // Background: the band of DBMS rows or the tree's own colour; the current row gets the
    // selection band over it. The band is widened sideways only: reaching into the rows above
    // and below it would paint over their descenders and underscores.
    QRectF bg = bounds;
    if (line.Level == 0 || current)
        bg.adjust(-4, 0, 4, 0);
    p.fillRect(bg, line.Level == 0 ? s.colors.treeBGAlt : s.colors.treeBG);
    if (current) {
        QColor band = s.colors.selection;
        // The band covers only `bounds`, not the widened background, and it is stronger when the
        // view has the focus.
        band.setAlphaF(focused ? 0.45f : 0.28f);
        p.fillRect(bounds, band);
    }

    const QRectF box = bounds.adjusted(0, kInset, 0, -kInset);
    const qreal h = box.height();
    const qreal x0 = box.left() + h * line.Level;
    const qreal top = box.top();
    if (!TTreeLine::HasNoChildren(line.ItemType)) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(s.colors.treeText, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The points are fractions of H: the expanded mark points down, the collapsed one points
        // right.
        const QPointF expanded[] = {{x0 + h / 8, top + 3 * h / 8}, {x0 + h / 2, top + 3 * h / 4},
                                    {x0 + 7 * h / 8, top + 3 * h / 8}};
        const QPointF collapsed[] = {{x0 + 3 * h / 8, top + h / 8}, {x0 + 3 * h / 4, top + h / 2},
                                     {x0 + 3 * h / 8, top + 7 * h / 8}};
        p.drawPolyline(line.Expanded ? expanded : collapsed, 3);
        p.setRenderHint(QPainter::Antialiasing, false);
    }

    QFont f = s.font;
    // Matches the exact, case-sensitive path. An empty default makes no row bold.
    f.setBold(!s.defaultDB.isEmpty() && line.FullName == s.defaultDB);
    p.setFont(f);
    // The width is clamped to 0 when the indent passes the row's right edge.
    const QRectF text(x0 + h + h / 4, bounds.top(), std::max<qreal>(0, bounds.right() - (x0 + h + h / 4)),
                      bounds.height() - kInset + 2);
    const QFontMetricsF fm(f);
    if (s.marks.isValid() && !s.marks.pattern().isEmpty()) {
        // Marks are one font height tall and sit on the text's bottom, matching the bottom-aligned
        // name.
        const qreal markTop = text.bottom() - fm.height();
        auto it = s.marks.globalMatch(line.Name);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            // Skips empty matches, such as a pattern that can match nothing.
            if (m.capturedLength() <= 0)
                continue;
            const qreal a = fm.horizontalAdvance(line.Name.left(m.capturedStart()));
            const qreal b = fm.horizontalAdvance(line.Name.left(m.capturedEnd()));
            // Each mark spans the pixel advance of the name before and after the match, clipped to
            // the text rectangle.
            p.fillRect(QRectF(text.left() + a, markTop, b - a, fm.height()).intersected(text),
                       s.colors.searchResult);
        }
    }
    p.setPen(s.colors.treeText);
    p.drawText(text, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, line.Name);
    p.restore();
}
