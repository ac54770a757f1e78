#pragma once

#include <QWidget>

#include "datamodule/TTabConnection.h"

// The connection indicator of a SQL tab (pbDBState): a filled circle over its whole box, green
// while connected, gold while connecting, red while disconnected; its hint says what a click
// does. UI thread.
class TDBStateIndicator : public QWidget {
    Q_OBJECT
public:
    explicit TDBStateIndicator(QWidget* parent = nullptr);

    TDBConnState State() const { return m_state; }
    void SetState(TDBConnState state);
    static QColor StateColor(TDBConnState state);

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TDBConnState m_state = dbcsConnecting;
};
