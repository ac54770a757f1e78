/*
 * Builds and drives the program's message dialog: a panel with a painted icon, a scrollable
 * mark-up label and an optional check box, above a row of buttons. Prepare decides which buttons
 * show and which one gets the focus, then sets the text, icon index and title and fits the height.
 * Execute adds centring and a modal exec. One dialog is kept in a guarded static and reused.
 * ShowMessageDlg either runs that dialog, runs a fresh nested one when the kept one is already
 * open, or hands the request to a process-wide responder. Each call ends by storing the check box
 * state for MessageDlgChecked.
 */
#include "TfMessageDlg.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

#include "QoSystem.h"
#include "THtmlLabel.h"
#include "TMessageDlgIcons.h"
#include "controls/Theme.h"

namespace {

// Fixed dialog width; FitHeight also works out the width of the text column from it.
constexpr int kWidth = 450;
// Height of the dialog before the first FitHeight, and the least height FitHeight ever sets.
constexpr int kMinHeight = 187;
// Side of the square icon widget; FitHeight also subtracts it from the text width.
constexpr int kIconSize = 48;
constexpr QRgb kLinkColor = 0xFF14A9F5u;

// These function-local statics are built on first call, so they exist before any dialog does.
TfMessageDlg::TResponder& responder()
{
    static TfMessageDlg::TResponder r;
    return r;
}

// Written at the end of every ShowMessageDlg call and read by MessageDlgChecked.
bool& lastChecked()
{
    static bool checked = false;
    return checked;
}

// Guarded pointer: it turns null if the kept dialog is deleted, and MessageDlg then builds a new
// one.
QPointer<TfMessageDlg>& instance()
{
    static QPointer<TfMessageDlg> dlg;
    return dlg;
}

// Runs as a post routine; deleting through data() does nothing when the pointer is already null.
void deleteInstance()
{
    delete instance().data();
}

QPushButton* makeButton(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Enter presses the focused button only (see keyPressEvent); no button becomes a default
    // on its own.
    b->setAutoDefault(false);
    b->setMinimumWidth(80);
    return b;
}

} // namespace

// Builds every widget once; Prepare only shows, hides and fills them for each request.
TfMessageDlg::TfMessageDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("fMessageDlg"));
    setModal(true);

    m_messagePanel = new QWidget(this);
    m_messagePanel->setObjectName(QStringLiteral("pnMessage"));
    m_messagePanel->setAutoFillBackground(true);

    // A plain widget whose painting eventFilter takes over to draw icon FImageIndex.
    PB = new QWidget(m_messagePanel);
    PB->setObjectName(QStringLiteral("PB"));
    PB->setFixedSize(kIconSize, kIconSize);
    PB->installEventFilter(this);

    lbMessage = new THtmlLabel(m_messagePanel);
    lbMessage->setObjectName(QStringLiteral("lbMessage"));
    lbMessage->setWordWrap(true);
    lbMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbMessage->setLinkColor(kLinkColor);
    lbMessage->setForegroundRole(QPalette::Text);
    lbMessage->setToolTip(QStringLiteral("Press \"Ctrl+C\" to copy the message"));
    // Link clicks open their target through the same path that the Help target takes.
    lbMessage->setOnLinkClick(
        [this](THtmlLabel*, const QString& AHRef) { lbMessageLinkClick(AHRef); });

    // The label sits in a scroll area, so a long message scrolls instead of growing the dialog
    // past the limit FitHeight sets.
    m_messageScroll = new QScrollArea(m_messagePanel);
    m_messageScroll->setObjectName(QStringLiteral("sbMessage"));
    m_messageScroll->setFrameShape(QFrame::NoFrame);
    m_messageScroll->setWidgetResizable(true);
    // With no horizontal bar and a resizable widget, the label wraps at the width of the viewport.
    m_messageScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_messageScroll->setFocusPolicy(Qt::NoFocus);
    m_messageScroll->setBackgroundRole(QPalette::Window);
    // The viewport paints nothing itself, so the message panel's Window colour from ApplyTheme
    // shows behind the text.
    m_messageScroll->viewport()->setAutoFillBackground(false);
    m_messageScroll->setWidget(lbMessage);

    // Container for the check box; hiding it in Prepare also takes its top margin of 8 out of the
    // layout.
    loCustomCheckbox = new QWidget(m_messagePanel);
    loCustomCheckbox->setObjectName(QStringLiteral("loCustomCheckbox"));
    cbCustom = new QCheckBox(loCustomCheckbox);
    cbCustom->setObjectName(QStringLiteral("cbCustom"));
    auto* checkLayout = new QHBoxLayout(loCustomCheckbox);
    checkLayout->setContentsMargins(0, 8, 0, 0);
    checkLayout->addWidget(cbCustom);
    checkLayout->addStretch();

    auto* textColumn = new QVBoxLayout;
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(0);
    textColumn->addWidget(m_messageScroll);
    textColumn->addWidget(loCustomCheckbox);
    // The trailing stretch keeps message and check box at the top when the panel is taller than
    // they need.
    textColumn->addStretch();

    auto* messageLayout = new QHBoxLayout(m_messagePanel);
    messageLayout->setContentsMargins(16, 16, 16, 12);
    messageLayout->setSpacing(14);
    messageLayout->addWidget(PB, 0, Qt::AlignTop);
    messageLayout->addLayout(textColumn, 1);

    m_buttonPanel = new QWidget(this);
    m_buttonPanel->setObjectName(QStringLiteral("pnButtons"));
    m_buttonPanel->setAutoFillBackground(true);
    btCopy = makeButton(QStringLiteral("Copy"), "btCopy", m_buttonPanel);
    // Kept hidden; acCopy (Ctrl+C) calls the same CopyMessage slot.
    btCopy->hide();
    btYes = makeButton(QStringLiteral("Yes"), "btYes", m_buttonPanel);
    btNo = makeButton(QStringLiteral("No"), "btNo", m_buttonPanel);
    btOk = makeButton(QStringLiteral("OK"), "btOk", m_buttonPanel);
    btCancel = makeButton(QStringLiteral("Cancel"), "btCancel", m_buttonPanel);
    btHelp = makeButton(QStringLiteral("Help"), "btHelp", m_buttonPanel);
    auto* buttonLayout = new QHBoxLayout(m_buttonPanel);
    buttonLayout->setContentsMargins(16, 10, 16, 10);
    buttonLayout->setSpacing(8);
    buttonLayout->addWidget(btCopy);
    // The stretch leaves Copy at the left and pushes the answer buttons to the right.
    buttonLayout->addStretch();
    // Cancel and Help keep the far right of the row.
    for (QPushButton* b : {btYes, btNo, btOk, btCancel, btHelp})
        buttonLayout->addWidget(b);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(m_messagePanel, 1);
    root->addWidget(m_buttonPanel);

    acCancel = new QAction(QStringLiteral("Cancel"), this);
    acCancel->setObjectName(QStringLiteral("acCancel"));
    acCancel->setShortcut(QKeySequence(Qt::Key_Escape));
    acHelp = new QAction(QStringLiteral("Help"), this);
    acHelp->setObjectName(QStringLiteral("acHelp"));
    acHelp->setShortcut(QKeySequence(Qt::Key_F1));
    acCopy = new QAction(QStringLiteral("Copy"), this);
    acCopy->setObjectName(QStringLiteral("acCopy"));
    acCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    for (QAction* a : {acCancel, acHelp, acCopy}) {
        // Window context: the shortcuts fire whichever child holds the focus.
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    // Escape goes through reject(), which may refuse to close the dialog.
    connect(acCancel, &QAction::triggered, this, &TfMessageDlg::reject);
    connect(acHelp, &QAction::triggered, this, &TfMessageDlg::acHelpExecute);
    connect(acCopy, &QAction::triggered, this, &TfMessageDlg::CopyMessage);

    connect(btYes, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(btNo, &QPushButton::clicked, this, [this] { done(mrNo); });
    connect(btOk, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // The Help button opens the target and then closes the dialog with mrHelp; F1 only opens the
    // target and leaves the dialog open.
    connect(btHelp, &QPushButton::clicked, this, [this] {
        acHelpExecute();
        done(mrHelp);
    });
    connect(btCopy, &QPushButton::clicked, this, &TfMessageDlg::CopyMessage);

    // Without a default button no button has the focus: the dialog keeps it itself.
    setFocusPolicy(Qt::StrongFocus);
    // Starting size; every Prepare replaces the height through FitHeight.
    setFixedSize(kWidth, kMinHeight);
}

TfMessageDlg::~TfMessageDlg() = default;

void TfMessageDlg::Prepare(const QString& AMessage, int AKind, int AButtons,
                           const QString& ACheckText, const QString& AHelpRef, int ADefault)
{
    // Updates stay off while the reused dialog is reconfigured, so it is never repainted half set
    // up.
    setUpdatesEnabled(false);
    for (QPushButton* b : {btYes, btNo, btOk, btCancel, btHelp})
        b->hide();
    // mbOK shows OK; mbOKCancel shows OK and Cancel; mbYesNo shows Yes and No; mbYesNoCancel shows
    // Yes, No and Cancel; any other value shows none of these four.
    btOk->setVisible(AButtons == mbOK || AButtons == mbOKCancel);
    btCancel->setVisible(AButtons == mbOKCancel || AButtons == mbYesNoCancel);
    btYes->setVisible(AButtons == mbYesNo || AButtons == mbYesNoCancel);
    btNo->setVisible(AButtons == mbYesNo || AButtons == mbYesNoCancel);
    // Help shows only when there is a target, and the target is kept in the tooltip for
    // acHelpExecute to read back.
    btHelp->setVisible(!AHelpRef.isEmpty());
    btHelp->setToolTip(AHelpRef);

    // The focus button is the shown button whose result equals ADefault, else null. The check uses
    // isHidden, not isVisible, because while the dialog itself is hidden every child reports not
    // visible. Example: mbYesNo with ADefault mrOk finds btOk hidden, so no button gets the focus
    // and Enter does nothing.
    m_focusButton = nullptr;
    const std::pair<QPushButton*, int> order[] = {
        {btNo, mrNo}, {btOk, mrOk}, {btYes, mrYes}, {btCancel, mrCancel}, {btHelp, mrHelp}};
    for (const auto& [button, result] : order) {
        if (!button->isHidden() && result == ADefault) {
            m_focusButton = button;
            break;
        }
    }

    lbMessage->setText(AMessage);
    cbCustom->setText(ACheckText);
    // Unticked on every use, so an earlier answer never carries over.
    cbCustom->setChecked(false);
    loCustomCheckbox->setVisible(!ACheckText.isEmpty());

    // Any kind other than these three, mtInformation included, takes the default branch.
    switch (AKind) {
    case mtWarning:
        FImageIndex = 2;
        setWindowTitle(QStringLiteral("Warning"));
        break;
    case mtError:
        FImageIndex = 3;
        setWindowTitle(QStringLiteral("Error"));
        break;
    case mtConfirmation:
        FImageIndex = 1;
        setWindowTitle(QStringLiteral("Confirmation"));
        break;
    default:
        FImageIndex = 0;
        setWindowTitle(QStringLiteral("Information"));
        break;
    }
    // Kept for reject(), which allows closing when the dialog has only the OK button.
    FButtons = AButtons;
    FitHeight();
    setUpdatesEnabled(true);
    // Repainted explicitly because its icon index may have changed while updates were off.
    PB->update();
}

int TfMessageDlg::Execute(const QString& AMessage, int AKind, int AButtons,
                          const QString& ACheckText, const QString& AHelpRef, int ADefault)
{
    Prepare(AMessage, AKind, AButtons, ACheckText, AHelpRef, ADefault);
    // Over the window the user is in (a tool window such as the script mapper, say), so that
    // closing the message returns to it rather than bringing the main window over it.
    QWidget* owner = QApplication::activeWindow();
    // When the dialog itself is the active window, null is passed instead of it.
    QoSystem::CenterOnWindow(this, owner != this ? owner : nullptr);
    // exec returns the code passed to done(): mrYes, mrNo, mrOk, mrCancel or mrHelp.
    return exec();
}

QString TfMessageDlg::Message() const
{
    return lbMessage->text();
}

void TfMessageDlg::FitHeight()
{
    // The text limit comes from the main window's screen, or from the primary screen when there is
    // no main window.
    const QScreen* screen = QoSystem::MainWindow() ? QoSystem::MainWindow()->screen()
                                                   : QGuiApplication::primaryScreen();
    // The message may take up to 60% of the available screen height: 624 for 1040 pixels, or 600
    // when there is no screen at all.
    const int maxText = screen ? screen->availableGeometry().height() * 6 / 10 : 600;
    const QMargins m = m_messagePanel->layout()->contentsMargins();
    // Width left for the label: 450 minus the margins 16 and 16, the icon 48 and the spacing 14
    // gives 356.
    const int textWidth =
        kWidth - m.left() - m.right() - kIconSize - m_messagePanel->layout()->spacing();
    const int textHeight = lbMessage->heightForWidth(textWidth);
    // A message taller than the limit scrolls inside the scroll area.
    m_messageScroll->setFixedHeight(std::min(textHeight, maxText));
    // Sub-layouts keep cached sizes until their top layout is activated again.
    m_messagePanel->layout()->invalidate();
    m_messagePanel->layout()->activate();
    layout()->invalidate();
    // However short the message, the dialog is never shorter than kMinHeight.
    const int height = std::max(kMinHeight, layout()->totalSizeHint().height());
    setFixedSize(kWidth, height);
}

void TfMessageDlg::CopyMessage()
{
    // The title in brackets, then CR LF, then the message with its mark-up, e.g. "[Error]" CR LF
    // followed by the message text.
    QApplication::clipboard()->setText(u'[' + windowTitle() + u']' + QStringLiteral("\r\n") +
                                       Message());
}

void TfMessageDlg::acHelpExecute()
{
    // Reads the Help target back from the tooltip where Prepare stored it.
    lbMessageLinkClick(btHelp->toolTip());
}

void TfMessageDlg::lbMessageLinkClick(const QString& AHRef)
{
    QoSystem::ShellOpen(AHRef);
}

void TfMessageDlg::reject()
{
    // Closes with mrCancel only when Cancel is shown or the button set is mbOK; for a Yes/No
    // question, Escape and the close box do nothing.
    if (!btCancel->isHidden() || FButtons == mbOK)
        done(mrCancel);
}

void TfMessageDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter presses the focused button; with no button focused it does nothing, so a question
    // without a default answer is never answered by accident.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Only a focused push button that is visible and enabled is clicked; the key is consumed
        // either way.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget());
            button && button->isVisible() && button->isEnabled())
            button->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfMessageDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Paints the icon over the whole widget; returning true keeps the widget's own paint handling
    // from running.
    if (watched == PB && event->type() == QEvent::Paint) {
        QPainter p(PB);
        TMessageDlgIcons::Paint(p, PB->rect(), FImageIndex);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfMessageDlg::ApplyTheme()
{
    // The message panel takes the theme's tree background as its Window colour and keeps the rest
    // of the application palette.
    const Theme::Colors c = Theme::colors(Theme::isDark());
    const QPalette app = QApplication::palette();
    QPalette message = app;
    message.setColor(QPalette::Window, c.treeBG);
    m_messagePanel->setPalette(message);
    if (Theme::isDark()) {
        // The check box frame is drawn a shade darker than the window colour: lift it off the
        // dark message panel.
        QPalette check = message;
        check.setColor(QPalette::Window, QColor::fromRgba(0xFF6B7480));
        check.setColor(QPalette::Base, c.gridHeader);
        cbCustom->setPalette(check);
    } else {
        cbCustom->setPalette(message);
    }
    // The button row uses the application palette unchanged.
    m_buttonPanel->setPalette(app);
}

void TfMessageDlg::showEvent(QShowEvent* event)
{
    // Applied on every show, so a theme switch made since the last message is picked up.
    ApplyTheme();
    QDialog::showEvent(event);
    // Show the focus frame from the start: it marks the button Enter presses.
    setAttribute(Qt::WA_KeyboardFocusChange);
    // Focuses the button Prepare chose, or the dialog itself, so that with no default Enter
    // reaches keyPressEvent and does nothing.
    if (m_focusButton)
        m_focusButton->setFocus(Qt::ActiveWindowFocusReason);
    else
        setFocus(Qt::ActiveWindowFocusReason);
}

TfMessageDlg::TResponder TfMessageDlg::SetResponder(TResponder r)
{
    // The current responder is moved out before the new one is stored, then handed back so
    // ScopedResponder can restore it.
    TResponder previous = std::move(responder());
    responder() = std::move(r);
    return previous;
}

const TfMessageDlg::TResponder& TfMessageDlg::Responder()
{
    return responder();
}

TfMessageDlg* MessageDlg()
{
    QPointer<TfMessageDlg>& dlg = instance();
    if (!dlg) {
        // Created without a parent; deleteInstance deletes it when the post routines run.
        dlg = new TfMessageDlg;
        // Destroyed while the application object still exists.
        qAddPostRoutine(deleteInstance);
    }
    return dlg;
}

int ShowMessageDlg(const QString& AMessage, int AKind, int AButtons, const QString& ACheckText,
                   const QString& AHelpRef, int ADefault)
{
    TfMessageDlg* dlg = MessageDlg();
    // A message that arrives while the kept dialog waits for an answer (from work finishing in
    // the background, say) gets a dialog of its own instead of overwriting the open one.
    std::unique_ptr<TfMessageDlg> nested;
    if (dlg->isVisible()) {
        // The nested dialog is deleted when the function returns, after its check box state has
        // been read.
        nested = std::make_unique<TfMessageDlg>();
        dlg = nested.get();
    }
    int result;
    // The responder is copied, so the call keeps working even if the responder replaces itself
    // while it runs.
    if (const TfMessageDlg::TResponder r = TfMessageDlg::Responder()) {
        // Prepare still runs, so Message() and DefaultButton() match the request the responder
        // sees.
        dlg->Prepare(AMessage, AKind, AButtons, ACheckText, AHelpRef, ADefault);
        const TMessageDlgReply reply =
            r(TMessageDlgRequest{AMessage, AKind, AButtons, ACheckText, AHelpRef, ADefault});
        // Without check text the box stays unticked, whatever the reply says.
        dlg->cbCustom->setChecked(!ACheckText.isEmpty() && reply.Checked);
        result = reply.Result;
    } else {
        result = dlg->Execute(AMessage, AKind, AButtons, ACheckText, AHelpRef, ADefault);
    }
    // Read on both paths; MessageDlgChecked reports it until the next call.
    lastChecked() = dlg->cbCustom->isChecked();
    return result;
}

bool MessageDlgChecked()
{
    return lastChecked();
}
