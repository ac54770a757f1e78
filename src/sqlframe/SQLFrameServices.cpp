/*
 * Supplies default answers for the two asking services: each one forwards the request to the
 * program's modal message or input dialog and packs up the result.
 */
#include "SQLFrameServices.h"

#include <QLineEdit>

TMessageDlgReply SQLFrameServices::AskMessage(const TMessageDlgRequest& request)
{
    TMessageDlgReply reply;
    reply.Result = ShowMessageDlg(request.Message, request.Kind, request.Buttons, request.CheckText,
                                  request.HelpRef, request.Default);
    // The check-box state is read right after the dialog closes.
    reply.Checked = MessageDlgChecked();
    return reply;
}

std::optional<QString> SQLFrameServices::AskText(const TInputQueryRequest& request)
{
    InputQuery()->edValue->setText(request.Text);
    QString typed;
    // Cancelling returns nothing, while an accepted empty line returns an empty string.
    if (!ShowInputQuery(request.Caption, request.Prompt, typed, request.ForbiddenChar))
        return std::nullopt;
    return typed;
}
