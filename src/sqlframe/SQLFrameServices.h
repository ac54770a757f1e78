#pragma once

#include <QSize>
#include <QString>

#include <optional>

#include "controls/TfMessageDlg.h"
#include "controls/TfrmQoInputQuery.h"

class GridFrameServices;

// What a SQL tab asks of its creator (the main window): the database list, the status-bar
// notices, the completion list's remembered size, and the dialogs it asks the user with. The
// creator passes it to the tab; a tab made without one (a test, a preview) has an empty database
// list, shows no notices and asks with the program's own dialogs.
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

    // A question or report for the user (by default the program's message dialog, ShowMessageDlg).
    virtual TMessageDlgReply AskMessage(const TMessageDlgRequest& request);
    // A line of text from the user, `request.Text` offered selected; nothing when cancelled (by
    // default the program's input dialog, ShowInputQuery).
    virtual std::optional<QString> AskText(const TInputQueryRequest& request);
    // What the tab's result frames ask of the main window (null: none; see TfraGridFrame).
    virtual GridFrameServices* GridServices() { return nullptr; }
};
