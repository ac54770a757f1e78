#pragma once

#include <QWidget>

class QTimer;

// A spinning progress mark: an arc turning while the indicator is shown.
class TAniIndicator : public QWidget {
    Q_OBJECT
public:
    explicit TAniIndicator(QWidget* parent = nullptr);

    void SetColor(const QColor& color);
    bool IsSpinning() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* m_timer;
    QColor m_color;
    int m_angle = 0;
};
