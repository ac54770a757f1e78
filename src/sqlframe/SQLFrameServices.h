#pragma once

#include <QSize>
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
    // The completion list's remembered size (the settings "CompletionListWidth" and
    // "CompletionListHeight") and its write-back after the user resized the list.
    virtual QSize CompletionListSize() const { return {360, 200}; }
    virtual void SetCompletionListSize(const QSize& size) { Q_UNUSED(size); }

    static SQLFrameServices* Instance();
    // Installs `services` (null removes them); returns the previous ones.
    static SQLFrameServices* SetInstance(SQLFrameServices* services);
};
