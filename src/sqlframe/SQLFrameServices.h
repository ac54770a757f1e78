#pragma once

#include <QString>

// What a SQL tab asks of the main window. The main window installs itself with SetInstance(); a
// tab shown without one (a test, a preview) has an empty database list and shows no notices.
class SQLFrameServices {
public:
    virtual ~SQLFrameServices() = default;

    // Every database path of the tree, in path order, joined by "," (the main window's
    // FActualDBList).
    virtual QString ActualDBList() const = 0;
    // Shows status-bar notice `index` unless the user closed it for good (1: the advice to try
    // other run options after a failed statement).
    virtual void ShowStatusBarToolTip(int index) = 0;

    static SQLFrameServices* Instance();
    // Installs `services` (null removes them); returns the previous ones.
    static SQLFrameServices* SetInstance(SQLFrameServices* services);
};
