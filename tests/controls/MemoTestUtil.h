#pragma once

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTextBlock>

#include "TestEnv.h"
#include "controls/TQoMemo.h"

#include <ostream>


inline void PrintTo(const QColor& c, std::ostream* os)
{
    *os << (c.isValid() ? c.name(QColor::HexArgb).toStdString() : std::string("(none)"));
}

// A shown editor of a fixed size with a fixed monospaced font.
struct ShownMemo {
    explicit ShownMemo(const QString& text = QString(), QSize size = QSize(560, 320))
    {
        QFont f(QStringLiteral("DejaVu Sans Mono"));
        f.setPixelSize(14);
        memo.setFont(f);
        memo.setLineWrapMode(QPlainTextEdit::NoWrap);
        memo.resize(size);
        memo.setPlainText(text);
        memo.show();
        QApplication::setActiveWindow(&memo);
        memo.setFocus();
        (void)QTest::qWaitForWindowExposed(&memo);
    }
    TQoMemo memo;
};

// The viewport point of caret position (line, column).
inline QPoint pointAt(const TQoMemo& m, int line, int col)
{
    QTextCursor c(m.document()->findBlockByNumber(line));
    c.setPosition(c.block().position() + col);
    return m.cursorRect(c).center();
}

inline void placeCaret(TQoMemo& m, int line, int col, int anchorLine = -1, int anchorCol = -1)
{
    QTextCursor c(m.document()->findBlockByNumber(line));
    const int pos = c.block().position() + col;
    if (anchorLine >= 0) {
        c.setPosition(m.document()->findBlockByNumber(anchorLine).position() + anchorCol);
        c.setPosition(pos, QTextCursor::KeepAnchor);
    } else {
        c.setPosition(pos);
    }
    m.setTextCursor(c);
}

// The foreground colour the highlighting gives character `col` of `line` (invalid: none).
inline QColor colourAt(const TQoMemo& m, int line, int col)
{
    const QTextBlock b = m.document()->findBlockByNumber(line);
    QColor c;
    for (const QTextLayout::FormatRange& r : b.layout()->formats()) {
        if (col >= r.start && col < r.start + r.length && r.format.hasProperty(QTextFormat::ForegroundBrush))
            c = r.format.foreground().color();
    }
    return c;
}

// Saves a picture for a person to look at when SKARVO_SHOT_DIR is set.
inline void keepShot(const QImage& image, const QString& name)
{
    const QString dir = qEnvironmentVariable("SKARVO_SHOT_DIR");
    if (!dir.isEmpty())
        image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// `over` drawn at opacity `alpha` on `under`.
inline QColor blend(QColor under, QColor over, double alpha)
{
    auto mix = [&](int a, int b) { return int(a * (1 - alpha) + b * alpha + 0.5); };
    return QColor(mix(under.red(), over.red()), mix(under.green(), over.green()),
                  mix(under.blue(), over.blue()));
}

inline bool near(QColor a, QColor b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}
