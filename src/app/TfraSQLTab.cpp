/*
 * Draws one tab header: a caption label whose text width sets the header's width, a close box at
 * the right whose glyph shows the tab's state, a 1-pixel separator and an underline strip at the
 * bottom. PlaceParts lays the parts out from the size, and RestoreUnderline sets the underline
 * from FIsCurrent. Mouse input on the caption and the close box is caught in eventFilter and
 * turned into signals (activate, close, menu, drag start, drag move) for the window and TTabStrip.
 */
#include "TfraSQLTab.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QtMath>

#include "controls/Theme.h"

namespace {
// The bottom kUnderlineHeight pixels of the header are the underline strip; the caption and close
// box share the rest.
constexpr int kHeaderHeight = 32;
constexpr int kCloseSize = 28;
constexpr int kUnderlineHeight = 4;
} // namespace

TfraSQLTab::TfraSQLTab(QWidget* parent) : QWidget(parent)
{
    setFixedSize(77, kHeaderHeight);
    setAttribute(Qt::WA_Hover);

    rectBG = new QWidget(this);
    rectBG->setObjectName(QStringLiteral("rectBG"));
    rectBG->setAttribute(Qt::WA_TransparentForMouseEvents);

    lbCaption = new QLabel(this);
    lbCaption->setObjectName(QStringLiteral("lbCaption"));
    lbCaption->setWordWrap(false);
    lbCaption->setTextFormat(Qt::PlainText); // file names may look like mark-up
    lbCaption->setContentsMargins(4, 0, 0, 0);
    lbCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The caption's mouse events reach eventFilter first, which turns them into the header's
    // press, drag and menu input.
    lbCaption->installEventFilter(this);

    rectClose = new QWidget(this);
    rectClose->setObjectName(QStringLiteral("rectClose"));
    rectClose->setFixedSize(kCloseSize, kCloseSize);
    rectClose->setCursor(Qt::PointingHandCursor);
    rectClose->setAttribute(Qt::WA_Hover);
    rectClose->installEventFilter(this);

    loAniContainer = new QWidget(this);
    loAniContainer->setObjectName(QStringLiteral("loAniContainer"));
    loAniContainer->setAttribute(Qt::WA_TransparentForMouseEvents);
    rectAni = new QWidget(loAniContainer);
    rectAni->setObjectName(QStringLiteral("rectAni"));
    rectAni->setAutoFillBackground(true);
    aniUnderline = new QPropertyAnimation(this);
    aniUnderline->setTargetObject(rectAni);
    aniUnderline->setPropertyName("geometry");
    aniUnderline->setDuration(100);

    rectSep = new QWidget(this);
    rectSep->setObjectName(QStringLiteral("rectSep"));
    rectSep->setAutoFillBackground(true);
    rectSep->setAttribute(Qt::WA_TransparentForMouseEvents);

    PM = new QMenu(this);
    PM->setObjectName(QStringLiteral("PM"));

    FCrossBrush = QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    ApplyTheme();
    PlaceParts();
}

TfraSQLTab::~TfraSQLTab() = default;

void TfraSQLTab::SetCaption(const QString& caption)
{
    FCaption = caption;
    lbCaption->setText(caption);
    // Width is the close box, plus the caption's text advance rounded up, plus 10; e.g. text 50.3
    // wide gives 28 + 51 + 10 = 89 pixels.
    const int textWidth = int(std::ceil(QFontMetricsF(lbCaption->font()).horizontalAdvance(caption)));
    setFixedWidth(kCloseSize + textWidth + 10);
    PlaceParts();
}

void TfraSQLTab::SetCaptionHint(const QString& hint)
{
    lbCaption->setToolTip(hint);
}

QString TfraSQLTab::CaptionHint() const
{
    return lbCaption->toolTip();
}

void TfraSQLTab::SetCaptionFont(const QFont& font)
{
    lbCaption->setFont(font);
    SetCaption(FCaption);
}

void TfraSQLTab::ResetCurrent()
{
    if (!parentWidget())
        return;
    // Clears every direct child of the parent that is marked current, this one included, and
    // shrinks its underline, so one header at most is current.
    for (TfraSQLTab* other : parentWidget()->findChildren<TfraSQLTab*>(Qt::FindDirectChildrenOnly))
        if (other->FIsCurrent) {
            other->FIsCurrent = false;
            other->RestoreUnderline();
        }
}

void TfraSQLTab::SetIsCurrent(bool value)
{
    ResetCurrent();
    FIsCurrent = value;
    aniUnderline->stop();
    RestoreUnderline();
}

void TfraSQLTab::SetCanSave(bool value)
{
    if (FCanSave == value)
        return;
    FCanSave = value;
    rectClose->update();
}

void TfraSQLTab::SetIsReadOnly(bool value)
{
    if (FIsReadOnly == value)
        return;
    FIsReadOnly = value;
    rectClose->update();
}

void TfraSQLTab::ApplyTheme()
{
    const Theme::Colors c = Theme::colors(Theme::isDark());
    m_text = c.treeText;
    m_selection = c.selection;
    m_gridHeader = c.gridHeader;
    QPalette p = rectAni->palette();
    p.setColor(QPalette::Window, m_selection);
    rectAni->setPalette(p);
    QPalette sep = rectSep->palette();
    sep.setColor(QPalette::Window, QColor(Qt::darkGray).darker(110)); // dim grey
    rectSep->setPalette(sep);
    QPalette text = lbCaption->palette();
    text.setColor(QPalette::WindowText, m_text);
    lbCaption->setPalette(text);
    rectClose->update();
}

TfraSQLTab::CloseGlyph TfraSQLTab::CurrentCloseGlyph() const
{
    // The cross shows while the pointer is over the box or when the tab is neither read-only nor
    // FCanSave; otherwise read-only wins, so the padlock comes before the asterisk.
    if (FMouseEntered || (!FIsReadOnly && !FCanSave))
        return CloseGlyph::Cross;
    return FIsReadOnly ? CloseGlyph::Padlock : CloseGlyph::Asterisk;
}

void TfraSQLTab::PaintCloseGlyph(QPainter& p, qreal w, qreal h, CloseGlyph glyph,
                                 const QColor& stroke, const QColor& keyhole)
{
    // Every glyph is scaled from the box: a is a third of the width, c the centre; for the
    // 28-pixel box a is about 9.33 and c is 14.
    const qreal a = w / 3, c = w / 2, bottom = h;
    QPen pen(stroke, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case CloseGlyph::Cross:
        p.drawLine(QPointF(a, a), QPointF(w - a, w - a));
        p.drawLine(QPointF(w - a, a), QPointF(a, w - a));
        break;
    case CloseGlyph::Padlock: {
        // The ellipse outline is the shackle, the filled rectangle over its lower part the body,
        // and a short line in the keyhole colour the keyhole.
        p.drawEllipse(QRectF(QPointF(1.1 * a, a / 1.1), QPointF(w - 1.1 * a, bottom - a)));
        p.setPen(Qt::NoPen);
        p.setBrush(stroke);
        p.drawRect(QRectF(QPointF(a / 1.1, c), QPointF(w - a / 1.1, bottom - a / 1.5)));
        QPen key(keyhole, 2, Qt::SolidLine, Qt::FlatCap);
        p.setPen(key);
        p.drawLine(QPointF(c, c + a / 3), QPointF(c, c + a / 2));
        break;
    }
    case CloseGlyph::Asterisk: {
        const qreal half = w / 6; // each stroke is w / 3 long
        p.drawLine(QPointF(c, c - half), QPointF(c, c + half));
        for (qreal deg : {30.0, -30.0}) {
            const qreal dx = half * qCos(qDegreesToRadians(deg));
            const qreal dy = half * qSin(qDegreesToRadians(deg));
            p.drawLine(QPointF(c - dx, c - dy), QPointF(c + dx, c + dy));
        }
        break;
    }
    }
}

void TfraSQLTab::PaintClose()
{
    QPainter p(rectClose);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = rectClose->width(), h = rectClose->height();
    p.setPen(Qt::NoPen);
    p.setBrush(m_gridHeader);
    // The box is filled with the grid-header colour, the same colour as the keyhole, so the
    // keyhole looks cut out of the padlock body.
    p.drawRoundedRect(QRectF(0, 0, w, h).adjusted(2, 2, -2, -2), 3, 3);
    PaintCloseGlyph(p, w, h, CurrentCloseGlyph(), FMouseEntered ? m_selection : m_text,
                    m_gridHeader);
}

void TfraSQLTab::PlaceParts()
{
    const int w = width(), h = height();
    rectBG->setGeometry(0, 0, w, h);
    // The close box sits 2 pixels from the right edge, centred in the height above the underline
    // plus 1; at height 32 its y is (32 - 4 - 28) / 2 + 1 = 1.
    rectClose->move(w - kCloseSize - 2, (h - kUnderlineHeight - kCloseSize) / 2 + 1);
    lbCaption->setGeometry(0, 0, rectClose->x(), h - kUnderlineHeight);
    loAniContainer->setGeometry(0, h - kUnderlineHeight, w, kUnderlineHeight);
    // A 1-pixel line at the right edge, 4 pixels below the top and 5 above the bottom: 23 pixels
    // high at height 32.
    rectSep->setGeometry(w - 1, 4, 1, h - 4 - 5);
    RestoreUnderline();
}

void TfraSQLTab::RestoreUnderline()
{
    const int cw = loAniContainer->width();
    // Current: the underline fills the strip at full height; otherwise it is a zero-width,
    // 1-pixel-high rect, so hidden. Container width 89 gives (0, 0, 89, 4) or (44, 1, 0, 1).
    const int uw = FIsCurrent ? cw : 0;
    const int uh = FIsCurrent ? kUnderlineHeight : 1;
    rectAni->setGeometry((cw - uw) / 2, (kUnderlineHeight - uh) / 2, uw, uh);
}

void TfraSQLTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceParts();
}

void TfraSQLTab::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (FIsCurrent)
        return;
    const int cw = loAniContainer->width();
    // The hover underline grows from zero width at the centre to the width less 4; width 89 goes
    // from (44, 0, 0, 4) to (2, 0, 85, 4), and the max keeps a narrow strip from going negative.
    const int end = std::max(cw - 4, 0);
    aniUnderline->stop();
    aniUnderline->setStartValue(QRect(cw / 2, 0, 0, kUnderlineHeight));
    aniUnderline->setEndValue(QRect((cw - end) / 2, 0, end, kUnderlineHeight));
    aniUnderline->start();
}

void TfraSQLTab::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    aniUnderline->stop();
    RestoreUnderline();
}

void TfraSQLTab::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT activateRequested(this);
    QWidget::mousePressEvent(event);
}

void TfraSQLTab::mouseReleaseEvent(QMouseEvent* event)
{
    FDragObjectIndex = -1;
    if (event->button() == Qt::RightButton)
        Q_EMIT menuRequested(this, event->globalPosition().toPoint());
    QWidget::mouseReleaseEvent(event);
}

bool TfraSQLTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == rectClose) {
        switch (event->type()) {
        case QEvent::Paint:
            PaintClose();
            return true;
        case QEvent::Enter:
        case QEvent::HoverEnter:
            FMouseEntered = true;
            rectClose->update();
            break;
        case QEvent::Leave:
        case QEvent::HoverLeave:
            FMouseEntered = false;
            rectClose->update();
            break;
        case QEvent::MouseButtonPress:
            // Consuming the press keeps it from reaching the header's mousePressEvent and
            // activating the tab; closing waits for the release.
            return true;
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(event);
            // The release must still be inside the box, so dragging off it cancels the close.
            if (me->button() == Qt::LeftButton && rectClose->rect().contains(me->position().toPoint()))
                Q_EMIT closeRequested(this);
            else if (me->button() == Qt::RightButton)
                Q_EMIT menuRequested(this, me->globalPosition().toPoint());
            return true;
        }
        default:
            break;
        }
    } else if (watched == lbCaption) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::LeftButton) {
                Q_EMIT activateRequested(this);
                // A left press on the caption both activates the tab and starts a drag, which
                // makes the strip record the header's index.
                Q_EMIT dragStarted(this);
            }
            return true;
        }
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(event);
            const QPoint global = me->globalPosition().toPoint();
            // A move counts only with the left button held, after dragStarted set an index, and
            // once the pointer has left this header, so small moves inside it never reorder.
            if ((me->buttons() & Qt::LeftButton) && FDragObjectIndex >= 0 &&
                !rect().contains(mapFromGlobal(global)))
                Q_EMIT dragMoved(this, global);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(event);
            FDragObjectIndex = -1;
            if (me->button() == Qt::RightButton)
                Q_EMIT menuRequested(this, me->globalPosition().toPoint());
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
