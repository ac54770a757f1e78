#pragma once

#include <QObject>

// Tells every window that the program's style changed: the theme (dark or light) or the SQL font.
// Windows and controls that paint with the theme colours or the SQL font connect to styleChanged()
// and re-apply themselves; nobody reaches into another window's widgets for it. Lives on the UI
// thread for the whole process.
class TThemeNotifier : public QObject {
    Q_OBJECT
public:
    static TThemeNotifier& instance();

Q_SIGNALS:
    void styleChanged();

private:
    TThemeNotifier() = default;
};
