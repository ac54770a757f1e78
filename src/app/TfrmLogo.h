#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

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
    // `show` wrapped so that the splash, which stays on top, steps aside while a message of the
    // start is open and comes back after it.
    std::function<void(const QString&)> StepAsideFor(std::function<void(const QString&)> show);

    static constexpr int kBuildNumber = ProgramInfo::kBuildNumber;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int FProgress = 0;
    bool m_dark = true;
    QLabel* lbVersion = nullptr;
    QLabel* lbLink = nullptr;
};
