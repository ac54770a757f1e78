/*
 * Builds the host-key callback a connection calls: a yes/no confirmation in the program's message
 * dialog that is always shown on the application's thread.
 */
#include "HostKeyQuestion.h"

#include <QCoreApplication>
#include <QThread>

#include "ModalResult.h"
#include "TfMessageDlg.h"
#include "datamodule/ConnectionFormData.h"

db::Connection::HostKeyQuestion HostKeyQuestionInMessageDialog()
{
    return [](const QString& server, const QString& type, const QString& fingerprint) {
        const auto ask = [&] {
            return ShowMessageDlg(ConnectionFormData::HostKeyQuestionText(server, type, fingerprint), mtConfirmation,
                                  mbYesNo) == mrYes;
        };
        if (QThread::currentThread() == qApp->thread())
            return ask();
        // From a worker thread, the call blocks until the UI thread has asked and written `yes`.
        // That wait is what keeps the by-reference captures valid.
        bool yes = false;
        QMetaObject::invokeMethod(qApp, [&] { yes = ask(); }, Qt::BlockingQueuedConnection);
        return yes;
    };
}
