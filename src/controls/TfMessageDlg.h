#pragma once

#include <QDialog>

#include <functional>

#include "ModalResult.h"

class QAction;
class QCheckBox;
class QPushButton;
class QScrollArea;
class THtmlLabel;

// Kinds of message (`AKind` of ShowMessageDlg).
enum TMsgDlgType : int { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3 };
// Button sets (`AButtons` of ShowMessageDlg).
enum TMsgDlgButtons : int { mbOK = 0, mbYesNo = 1, mbOKCancel = 2, mbYesNoCancel = 3 };

// One question or report as ShowMessageDlg receives it.
struct TMessageDlgRequest {
    QString Message;
    int Kind = mtInformation;
    int Buttons = mbOK;
    QString CheckText;
    QString HelpRef;
    int Default = mrNone;
};

// How a responder answers in place of the user.
struct TMessageDlgReply {
    int Result = mrOk;
    bool Checked = false; // state of the check box, when the request has one
};

// The program's one message dialog: an icon, a message with mark-up and links, an optional check
// box and a set of buttons. It is created once (MessageDlg()) and kept for the rest of the run.
//
// Closing: a close request with the result Cancel (Escape, the close box) is honoured only when
// the Cancel button is shown or the dialog has just the OK button; a Yes/No question must be
// answered with Yes or No. Ctrl+C copies "[caption]" CR LF and the message as given.
class TfMessageDlg : public QDialog {
    Q_OBJECT
public:
    using TResponder = std::function<TMessageDlgReply(const TMessageDlgRequest&)>;

    explicit TfMessageDlg(QWidget* parent = nullptr);
    ~TfMessageDlg() override;

    // Sets the dialog up for a request without showing it.
    void Prepare(const QString& AMessage, int AKind, int AButtons, const QString& ACheckText,
                 const QString& AHelpRef, int ADefault);
    // Prepare, then show modally; returns the result (1, 2, 6, 7 or 9).
    int Execute(const QString& AMessage, int AKind, int AButtons, const QString& ACheckText,
                const QString& AHelpRef, int ADefault);

    // The message as given, mark-up included.
    QString Message() const;
    // The button the dialog focuses when shown, or null (no default).
    QPushButton* DefaultButton() const { return m_focusButton; }
    // Copies "[caption]" CR LF message to the clipboard.
    void CopyMessage();

    // A process-wide stand-in for the user: while one is set, ShowMessageDlg prepares the dialog,
    // asks the responder instead of showing it, sets the check box to the reply's state and
    // returns the reply's result. Returns the previous responder.
    static TResponder SetResponder(TResponder responder);
    static const TResponder& Responder();

    // Sets a responder for the lifetime of the object and restores the previous one after.
    class ScopedResponder {
    public:
        explicit ScopedResponder(TResponder responder)
            : m_previous(SetResponder(std::move(responder)))
        {}
        ~ScopedResponder() { SetResponder(std::move(m_previous)); }
        ScopedResponder(const ScopedResponder&) = delete;
        ScopedResponder& operator=(const ScopedResponder&) = delete;

    private:
        TResponder m_previous;
    };

    QWidget* PB; // paints icon FImageIndex
    THtmlLabel* lbMessage;
    QWidget* loCustomCheckbox;
    QCheckBox* cbCustom;
    QPushButton* btYes;
    QPushButton* btNo;
    QPushButton* btOk;
    QPushButton* btCancel;
    QPushButton* btHelp;
    QPushButton* btCopy; // never shown; Ctrl+C does its work
    QAction* acCancel;
    QAction* acHelp;
    QAction* acCopy;

    int FButtons = mbOK;
    int FImageIndex = 0;

public Q_SLOTS:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void acHelpExecute();
    void lbMessageLinkClick(const QString& AHRef);
    // Colours of the panels from the current theme.
    void ApplyTheme();
    // Fits the height to the message; the width stays fixed.
    void FitHeight();

    QWidget* m_messagePanel;
    QWidget* m_buttonPanel;
    QScrollArea* m_messageScroll;
    QPushButton* m_focusButton = nullptr;
};

// The message dialog of the program, created on first use.
TfMessageDlg* MessageDlg();

// Shows a message or a question and returns the result of the button that closed it: 1 OK,
// 2 Cancel, 6 Yes, 7 No, 9 Help. `AKind` is a TMsgDlgType, `AButtons` a TMsgDlgButtons; with
// `ACheckText` a check box is shown under the message (its state afterwards:
// MessageDlgChecked()); with `AHelpRef` a Help button opens that target; `ADefault` is the result
// of the button to focus, or 0. UI thread only. A call made while the kept dialog is open (from
// a nested event loop) is shown in a dialog of its own.
int ShowMessageDlg(const QString& AMessage, int AKind, int AButtons,
                   const QString& ACheckText = QString(), const QString& AHelpRef = QString(),
                   int ADefault = mrNone);
// State of the check box when the last ShowMessageDlg call ended (false without a check box).
bool MessageDlgChecked();
