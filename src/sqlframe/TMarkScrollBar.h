#pragma once

#include <QColor>
#include <QList>
#include <QScrollBar>

#include <functional>

// The editor's vertical scroll bar with marks over its track: one for every line holding a
// search match and a narrow one for every changed line. The track, which starts one bar width
// below the top, is divided evenly among the editor's lines; each mark is one line's share high,
// at least 1.
class TMarkScrollBar : public QScrollBar {
    Q_OBJECT
public:
    struct Marks {
        int lineCount = 0;
        QList<int> matchLines;   // lines holding a search match
        QList<int> changedLines; // changed lines
        QColor matchColor, changeColor;
    };

    explicit TMarkScrollBar(QWidget* parent = nullptr);

    // Asked at every paint; nothing is drawn when it gives no lines to mark.
    std::function<Marks()> MarksSource;

protected:
    void paintEvent(QPaintEvent* event) override;
};
