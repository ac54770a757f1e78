/*
 * Builds and runs the program's single-line input dialog, kept as one guarded instance in the same
 * way as the message dialog. Prepare sets the caption and prompt, and with a forbidden character
 * it connects a textChanged handler that strips that character. Execute adds centring, a modal
 * exec and copying the edit text out. With a responder set, ShowInputQuery writes the reply into
 * the edit box instead of showing the dialog, so the stripping works as it does for typing.
 */
#include "TfrmQoInputQuery.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "ModalResult.h"
#include "QoSystem.h"

namespace {

constexpr int kWidth = 400;
constexpr int kMinHeight = 100;

TfrmQoInputQuery::TResponder& responder()
{
    static TfrmQoInputQuery::TResponder r;
    return r;
}

QPointer<TfrmQoInputQuery>& instance()
{
    static QPointer<TfrmQoInputQuery> dlg;
    return dlg;
}

void deleteInstance()
{
    delete instance().data();
}

} // namespace

TfrmQoInputQuery::TfrmQoInputQuery(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmQoInputQuery"));
    setModal(true);

    lbPrompt = new QLabel(this);
    lbPrompt->setObjectName(QStringLiteral("lbPrompt"));
    edValue = new QLineEdit(this);
    edValue->setObjectName(QStringLiteral("edValue"));
    lbPrompt->setBuddy(edValue);

    btOk = new QPushButton(QStringLiteral("OK"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    // OK is the default button, so Enter in the edit box closes with mrOk; Cancel never becomes a
    // default.
    btOk->setDefault(true);
    btOk->setMinimumWidth(80);
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setAutoDefault(false);
    btCancel->setMinimumWidth(80);
    connect(btOk, &QPushButton::clicked, this, [this] { done(mrOk); });
    // Escape and the close box end the dialog through reject() with the same result.
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 10, 12, 10);
    root->setSpacing(6);
    root->addWidget(lbPrompt);
    root->addWidget(edValue);
    root->addStretch();
    root->addLayout(buttons);

    // The height is computed once, here, from the layout's size hint, and is never below 100.
    setFixedSize(kWidth, std::max(kMinHeight, root->totalSizeHint().height()));
}

TfrmQoInputQuery::~TfrmQoInputQuery() = default;

void TfrmQoInputQuery::Prepare(const QString& ACaption, const QString& APrompt,
                               QChar AForbiddenChar)
{
    setWindowTitle(ACaption);
    lbPrompt->setText(APrompt);
    // The previous tracking connection is dropped first, so repeated uses never stack handlers;
    // disconnecting a connection that is not valid does nothing.
    disconnect(m_tracking);
    FForbiddenChar = AForbiddenChar;
    if (!FForbiddenChar.isNull()) {
        m_tracking = connect(edValue, &QLineEdit::textChanged, this,
                             &TfrmQoInputQuery::edValueChangeTracking);
        edValue->setToolTip(QStringLiteral("Character \"%1\" is not allowed").arg(FForbiddenChar));
        // Text kept from an earlier use may hold the character.
        edValueChangeTracking();
    } else {
        edValue->setToolTip(QString());
    }
}

bool TfrmQoInputQuery::Execute(const QString& ACaption, const QString& APrompt, QString& AValue,
                               QChar AForbiddenChar)
{
    Prepare(ACaption, APrompt, AForbiddenChar);
    QoSystem::CenterOnMainWindow(this);
    const int result = exec();
    // The text is copied out on Cancel too; only the return value tells OK apart.
    FValue = edValue->text();
    AValue = FValue;
    // reject() ends with QDialog::Rejected, so only the OK button yields true.
    return result == mrOk;
}

void TfrmQoInputQuery::edValueChangeTracking()
{
    const QString text = edValue->text();
    // The early return also ends the nested call that setText below triggers through textChanged.
    if (FForbiddenChar.isNull() || !text.contains(FForbiddenChar))
        return;
    const int cursor = edValue->cursorPosition();
    // Example: forbidden '/', text "a/b/c", cursor 4 (after "a/b/"). Two are removed before the
    // cursor, so the text becomes "abc" and the cursor 2.
    const int removedBeforeCursor = static_cast<int>(text.left(cursor).count(FForbiddenChar));
    QString cleaned = text;
    cleaned.remove(FForbiddenChar);
    edValue->setText(cleaned);
    edValue->setCursorPosition(cursor - removedBeforeCursor);
}

void TfrmQoInputQuery::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    edValue->setFocus(Qt::ActiveWindowFocusReason);
    // Selected, so typing replaces the text left from the previous use.
    edValue->selectAll();
}

TfrmQoInputQuery::TResponder TfrmQoInputQuery::SetResponder(TResponder r)
{
    TResponder previous = std::move(responder());
    responder() = std::move(r);
    return previous;
}

const TfrmQoInputQuery::TResponder& TfrmQoInputQuery::Responder()
{
    return responder();
}

TfrmQoInputQuery* InputQuery()
{
    QPointer<TfrmQoInputQuery>& dlg = instance();
    if (!dlg) {
        dlg = new TfrmQoInputQuery;
        qAddPostRoutine(deleteInstance);
    }
    return dlg;
}

bool ShowInputQuery(const QString& ACaption, const QString& APrompt, QString& AValue,
                    QChar AForbiddenChar)
{
    TfrmQoInputQuery* dlg = InputQuery();
    if (const TfrmQoInputQuery::TResponder r = TfrmQoInputQuery::Responder()) {
        dlg->Prepare(ACaption, APrompt, AForbiddenChar);
        const std::optional<QString> reply =
            r(TInputQueryRequest{ACaption, APrompt, dlg->edValue->text(), AForbiddenChar});
        if (reply)
            dlg->edValue->setText(*reply);
        dlg->FValue = dlg->edValue->text();
        AValue = dlg->FValue;
        // No reply means Cancel: the edit box keeps its text, and AValue still receives it.
        return reply.has_value();
    }
    return dlg->Execute(ACaption, APrompt, AValue, AForbiddenChar);
}
