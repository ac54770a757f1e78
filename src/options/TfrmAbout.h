#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class THtmlLabel;

// The About window: the program icon, the product name, its version and build, and a link to
// the home page; its background follows the theme.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    // `iconFile`: the program icon (SVG); the window shows no icon when it cannot be read.
    explicit TfrmAbout(const QString& iconFile, QWidget* parent = nullptr);

    static QString VersionText();
    QColor BackgroundColor() const;

    QLabel* imgIcon;
    QLabel* lbProduct;
    QLabel* lbVersion;
    THtmlLabel* lbHomePage;
    QPushButton* btClose;

protected:
    void paintEvent(QPaintEvent* event) override;
};
