#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// A thin strip with a bar sliding through it endlessly: the sign that a background task runs.
// The bar is `BarWidth` wide (the strip's width when 0) and slides from minus its width to plus
// its width in one pass. The animation runs only while the strip is running and shown.
class TRunningBar : public QWidget {
    Q_OBJECT
public:
    explicit TRunningBar(QWidget* parent = nullptr, int barWidth = 0, int passMs = 10000);

    void SetColor(const QColor& color);
    QColor Color() const { return m_color; }
    // Shows the strip and starts the bar, or stops it and hides the strip.
    void SetRunning(bool running);
    bool IsRunning() const { return m_running; }
    // The bar's width and its offset now (for tests and painting).
    int BarWidth() const;
    qreal BarOffset() const { return m_offset; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Refit();

    QVariantAnimation* m_animation;
    QColor m_color = QColor::fromRgba(0xFF14A9F5);
    int m_barWidth;
    qreal m_offset = 0;
    bool m_running = false;
};
