/*
 * Builds the floating find-and-replace frame and handles its own moving and resizing. The
 * constructor stacks three strips: a fixed-height top row with the search box and step buttons,
 * the details part with the replace box, replace buttons and option toggles, and a status strip
 * with a painted grip. The panel starts collapsed and hidden. The details toggle and
 * SetDetailsShown keep each other in step, and each change recomputes the panel's fixed height
 * from the strips. Dragging the frame's background moves it, dragging the grip moves its left
 * edge, and Enter in either box becomes a FindRequested or ReplaceRequested signal.
 */
#include "TFindPanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "grid/GridFrameIcons.h"
#include "grid/TPaintBox.h"

namespace {

// Every button gets the same 26-pixel square footprint and 18-pixel icon, whether it shows an icon
// or a short text.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& hint, bool checkable)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    b->setFixedSize(26, 26);
    b->setIconSize(QSize(18, 18));
    return b;
}

// With NoInsert the box never adds typed text to its own list, so whatever fills the history is
// put there from outside. The placeholder and clear button belong to the line edit.
QComboBox* historyBox(QWidget* parent, const char* name, const QString& prompt)
{
    auto* ce = new QComboBox(parent);
    ce->setObjectName(QString::fromLatin1(name));
    ce->setEditable(true);
    ce->setInsertPolicy(QComboBox::NoInsert);
    ce->lineEdit()->setPlaceholderText(prompt);
    ce->lineEdit()->setClearButtonEnabled(true);
    ce->setMinimumWidth(60);
    return ce;
}

} // namespace

TFindPanel::TFindPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("pnMemoCodeFind"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    // Only the starting width counts here: UpdateHeight, called at the end of the constructor,
    // fixes the height.
    resize(321, 100);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(4, 0, 4, 0);
    col->setSpacing(0);

    auto* top = new QWidget(this);
    // A fixed height lets UpdateHeight add kTopHeight without asking the layout.
    top->setFixedHeight(kTopHeight);
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(2, 8, 2, 8);
    topRow->setSpacing(2);
    ceFind = historyBox(top, "ceFind", QStringLiteral("Text to find..."));
    sbFindPrev = toolButton(top, "sbFindPrev", QStringLiteral("Go to previous found"), false);
    // Holding the button down repeats the step, so it walks through the matches.
    sbFindPrev->setAutoRepeat(true);
    sbFindNext = toolButton(top, "sbFindNext", QStringLiteral("Go to next found"), false);
    sbFindNext->setAutoRepeat(true);
    sbFRDetails = toolButton(top, "sbFRDetails", QStringLiteral("Show/hide search options and Replace controls"), true);
    sbFRDetails->setText(QStringLiteral("⋯"));
    topRow->addWidget(ceFind, 1);
    topRow->addWidget(sbFindPrev);
    topRow->addWidget(sbFindNext);
    topRow->addWidget(sbFRDetails);
    col->addWidget(top);

    loFRDetails = new QWidget(this);
    loFRDetails->setObjectName(QStringLiteral("loFRDetails"));
    // UpdateHeight adds up these fixed heights: collapsed it gives 20 + 44 = 64, expanded 20 + 44
    // + 64 = 128.
    loFRDetails->setFixedHeight(64);
    auto* grid = new QGridLayout(loFRDetails);
    grid->setContentsMargins(2, 0, 2, 6);
    grid->setSpacing(2);
    ceReplace = historyBox(loFRDetails, "ceReplace", QStringLiteral("Replace with..."));
    sbFRSReplaceNext = toolButton(loFRDetails, "sbFRSReplaceNext", QStringLiteral("Replace next occurrence"), false);
    sbFRSReplaceNext->setText(QStringLiteral("1"));
    sbFRSReplaceAll = toolButton(loFRDetails, "sbFRSReplaceAll", QStringLiteral("Replace all occurrences"), false);
    sbFRSReplaceAll->setText(QStringLiteral("All"));
    auto* replaceRow = new QHBoxLayout;
    replaceRow->setSpacing(2);
    replaceRow->addWidget(ceReplace, 1);
    replaceRow->addWidget(sbFRSReplaceNext);
    replaceRow->addWidget(sbFRSReplaceAll);
    grid->addLayout(replaceRow, 0, 0);
    sbFRSCaseSens = toolButton(loFRDetails, "sbFRSCaseSens", QStringLiteral("Case sensitive"), true);
    sbFRSWholeWord = toolButton(loFRDetails, "sbFRSWholeWord", QStringLiteral("Whole word"), true);
    sbFRSRegEx = toolButton(loFRDetails, "sbFRSRegEx", QStringLiteral("Regular expression"), true);
    sbFRSWrapAround = toolButton(loFRDetails, "sbFRSWrapAround", QStringLiteral("Wrap around"), true);
    // Wrap around is the only option that starts checked.
    sbFRSWrapAround->setChecked(true);
    auto* optionRow = new QHBoxLayout;
    optionRow->setSpacing(2);
    for (QToolButton* b : {sbFRSCaseSens, sbFRSWholeWord, sbFRSRegEx, sbFRSWrapAround})
        optionRow->addWidget(b);
    optionRow->addStretch(1);
    grid->addLayout(optionRow, 1, 0);
    col->addWidget(loFRDetails);

    loFRStatus = new QWidget(this);
    loFRStatus->setObjectName(QStringLiteral("loFRStatus"));
    loFRStatus->setFixedHeight(20);
    auto* statusRow = new QHBoxLayout(loFRStatus);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(4);
    splFRResize = new TPaintBox(loFRStatus);
    splFRResize->setObjectName(QStringLiteral("splFRResize"));
    splFRResize->setFixedWidth(20);
    splFRResize->setCursor(Qt::SizeHorCursor);
    // The grip's mouse events go to eventFilter below rather than to the grip itself.
    splFRResize->installEventFilter(this);
    splFRResize->OnPaint = [this](QPainter& p) {
        // Three short diagonal strokes.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(m_gray, 1));
        // The grip's strip is 20 high with no margins, so b is 16. The strokes then run from
        // (3,16) to (7,16), from (3,12) to (11,16) and from (3,8) to (15,16). m_gray is read at
        // paint time, so SetColors takes effect on the next repaint.
        const qreal b = splFRResize->height() - 4;
        for (int i = 0; i < 3; ++i) {
            const qreal o = 4 + i * 4;
            p.drawLine(QPointF(3, b - o + 4), QPointF(3 + o, b));
        }
    };
    laFRStatusBar = new QLabel(loFRStatus);
    laFRStatusBar->setObjectName(QStringLiteral("laFRStatusBar"));
    statusRow->addWidget(splFRResize);
    statusRow->addWidget(laFRStatusBar, 1);
    col->addWidget(loFRStatus);

    // A focused editable combo box keeps the focus itself and hands keys to its line edit
    // directly, so the keys are watched on the box (and on the line edit, for keys sent there).
    for (QComboBox* box : {ceFind, ceReplace}) {
        // Presses of Enter are caught on both objects, since a key may arrive at either.
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
    }
    connect(sbFRDetails, &QToolButton::toggled, this, [this](bool on) { SetDetailsShown(on); });
    // Called directly because toggled never fires for a button that starts unchecked and stays so.
    // This call hides the details and sets the first height.
    SetDetailsShown(false);
    hide();
}

bool TFindPanel::DetailsShown() const
{
    // isHidden reflects only this part's own flag, so the answer stays right while the whole panel
    // is hidden; isVisible would then say false.
    return !loFRDetails->isHidden();
}

void TFindPanel::SetDetailsShown(bool shown)
{
    loFRDetails->setVisible(shown);
    if (sbFRDetails->isChecked() != shown) {
        // When the call comes from code, the blocker keeps toggled from calling back into this
        // method. When it comes from the button, the check already matches and nothing is set.
        const QSignalBlocker block(sbFRDetails);
        sbFRDetails->setChecked(shown);
    }
    UpdateHeight();
}

void TFindPanel::UpdateHeight()
{
    setFixedHeight(loFRStatus->height() + kTopHeight + (DetailsShown() ? loFRDetails->height() : 0));
}

void TFindPanel::SetColors(const QColor& text, const QColor& gray)
{
    // The gray is kept for the grip's strokes; each icon is rebuilt in the text color, and the
    // grip is repainted at once.
    m_gray = gray;
    sbFindNext->setIcon(GridFrameIcons::Icon(GridFrameIcons::FindNext, text));
    sbFindPrev->setIcon(GridFrameIcons::Icon(GridFrameIcons::FindPrev, text));
    sbFRSCaseSens->setIcon(GridFrameIcons::Icon(GridFrameIcons::CaseSensitive, text));
    sbFRSWholeWord->setIcon(GridFrameIcons::Icon(GridFrameIcons::WholeWord, text));
    sbFRSRegEx->setIcon(GridFrameIcons::Icon(GridFrameIcons::RegEx, text));
    sbFRSWrapAround->setIcon(GridFrameIcons::Icon(GridFrameIcons::WrapAround, text));
    splFRResize->update();
}

void TFindPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Only presses that reach the frame itself start a drag; presses that child widgets take
        // never get here.
        m_dragging = true;
        FSearchPanelCoord = event->globalPosition();
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void TFindPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging) {
        // The panel moves by the step since the last event, and the point is reset so each event
        // adds only its own step.
        const QPointF d = event->globalPosition() - FSearchPanelCoord;
        FSearchPanelCoord = event->globalPosition();
        move(pos() + d.toPoint());
        return;
    }
    QFrame::mouseMoveEvent(event);
}

void TFindPanel::mouseReleaseEvent(QMouseEvent* event)
{
    // Any button release ends a drag.
    m_dragging = false;
    QFrame::mouseReleaseEvent(event);
}

bool TFindPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == splFRResize) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (mouse->button() == Qt::LeftButton) {
                m_resizing = true;
                FFRXCoord = mouse->globalPosition().x();
                return true;
            }
            break;
        case QEvent::MouseMove:
            if (m_resizing) {
                const int dx = int(mouse->globalPosition().x() - FFRXCoord);
                // Left widens the panel to the left; right narrows it while it is wide enough.
                if (dx < 0 || (dx > 0 && width() - dx > kMinWidth)) {
                    setGeometry(x() + dx, y(), width() - dx, height());
                    FFRXCoord += dx;
                }
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            // Releasing the mouse on the grip ends the resize, and the release is consumed.
            m_resizing = false;
            return true;
        default:
            break;
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == ceFind || watched == ceFind->lineEdit()) {
                // Holding Shift asks for the previous match instead of the next.
                Q_EMIT FindRequested(key->modifiers() & Qt::ShiftModifier);
                return true;
            }
            if (watched == ceReplace || watched == ceReplace->lineEdit()) {
                Q_EMIT ReplaceRequested();
                return true;
            }
        }
    }
    // Every other event, including other keys, goes on to the base class.
    return QFrame::eventFilter(watched, event);
}
