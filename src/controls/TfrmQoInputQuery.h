#pragma once

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// One request for a line of text as ShowInputQuery receives it.
struct TInputQueryRequest {
    QString Caption;
    QString Prompt;
    QString Text;        // what the edit box shows when the dialog opens
    QChar ForbiddenChar; // null for none
};

// The program's single-line input dialog: a prompt, an edit box, OK (default) and Cancel
// (Escape). Created once (InputQuery()) and kept; the edit box keeps its text between uses.
// With a forbidden character every occurrence of it is removed from the edit box whenever the
// text changes, so typing or pasting it has no effect.
class TfrmQoInputQuery : public QDialog {
    Q_OBJECT
public:
    // Answers in place of the user: the text confirmed with OK, or nothing for Cancel.
    using TResponder = std::function<std::optional<QString>(const TInputQueryRequest&)>;

    explicit TfrmQoInputQuery(QWidget* parent = nullptr);
    ~TfrmQoInputQuery() override;

    // Sets caption, prompt and forbidden character without showing the dialog.
    void Prepare(const QString& ACaption, const QString& APrompt, QChar AForbiddenChar);
    // Prepare, show modally; AValue gets the edit box's text. True when closed with OK.
    bool Execute(const QString& ACaption, const QString& APrompt, QString& AValue,
                 QChar AForbiddenChar);

    // A process-wide stand-in for the user: while one is set, ShowInputQuery prepares the dialog,
    // puts the reply's text (forbidden characters removed, as if typed) into the edit box instead
    // of showing it and returns whether the reply is OK. Returns the previous responder.
    static TResponder SetResponder(TResponder responder);
    static const TResponder& Responder();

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

    QLabel* lbPrompt;
    QLineEdit* edValue;
    QPushButton* btOk;
    QPushButton* btCancel;

    QString FValue;
    QChar FForbiddenChar; // null for none

protected:
    void showEvent(QShowEvent* event) override;

private:
    void edValueChangeTracking();

    QMetaObject::Connection m_tracking;
};

// The input dialog of the program, created on first use.
TfrmQoInputQuery* InputQuery();

// Asks for one line of text. `AValue` gets the edit box's text when the dialog closes (also on
// Cancel); the edit box starts with the text of the previous use. With `AForbiddenChar` (not
// null) that character cannot be entered. Returns true when the dialog was closed with OK.
bool ShowInputQuery(const QString& ACaption, const QString& APrompt, QString& AValue,
                    QChar AForbiddenChar = QChar());
