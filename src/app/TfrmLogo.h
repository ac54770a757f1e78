#pragma once

#include <QWidget>

#include "datamodule/ProgramInfo.h"

class QLabel;

// The splash window shown while the program starts: logo, version, web-site link and a thin
// progress strip along the bottom.
class TfrmLogo : public QWidget {
    Q_OBJECT
public:
    explicit TfrmLogo(QWidget* parent = nullptr);

    // Stores the progress (0..100) and repaints the strip.
    void SetProgress(int value);
    int progress() const { return FProgress; }
    bool isDarkTheme() const { return m_dark; }

    static constexpr int kBuildNumber = ProgramInfo::kBuildNumber;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int FProgress = 0;
    bool m_dark = true;
    QLabel* lbVersion = nullptr;
    QLabel* lbLink = nullptr;
};
