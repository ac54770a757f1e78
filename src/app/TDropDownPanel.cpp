/*
 * A frame that floats over its parent's contents below a button, with a drop shadow and the
 * theme's header colour. It starts hidden. It is shown and hidden through Toggle, HideMenuPanel or
 * a plain hide. While it is shown, and only if SetHideOnOutsideClick was called, an
 * application-wide event filter hides it on any mouse press outside the panel and its toggle
 * button. Every hide removes that filter and emits panelHidden.
 */
#include "TDropDownPanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QGraphicsDropShadowEffect>
#include <QtMath>

#include "controls/Theme.h"

TDropDownPanel::TDropDownPanel(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    // Distance 3 at 45 degrees, softness 0.3, opacity 0.6, black.
    auto* shadow = new QGraphicsDropShadowEffect(this);
    // 3 · cos 45° ≈ 2.12 on each axis, which is a distance of 3 along the diagonal. The blur
    // radius comes to 9 and the alpha to 153.
    const qreal d = 3 * qCos(qDegreesToRadians(45.0));
    shadow->setOffset(d, d);
    shadow->setBlurRadius(0.3 * 30);
    shadow->setColor(QColor(0, 0, 0, int(0.6 * 255)));
    setGraphicsEffect(shadow);
    ApplyTheme();
    hide();
}

void TDropDownPanel::ApplyTheme()
{
    QPalette p = palette();
    p.setColor(QPalette::Window, Theme::colors(Theme::isDark()).gridHeader);
    setPalette(p);
}

void TDropDownPanel::HideMenuPanel(QAbstractButton* button)
{
    if (!isVisible())
        return;
    // Unchecks a checkable toggle and releases its pressed look, so the button does not stay shown
    // as active once the panel is gone.
    if (button && button->isCheckable())
        button->setChecked(false);
    if (button)
        button->setDown(false);
    hide();
}

void TDropDownPanel::PositionMenuPanel(const QWidget* button)
{
    if (!isVisible() || !button || !parentWidget())
        return;
    const QPoint origin = button->mapTo(parentWidget(), QPoint(0, 0));
    // Places the panel relative to the parent. For example, a button at (100, 10) that is 24 high
    // puts the panel at (104, 38).
    move(origin.x() + 4, origin.y() + button->height() + 4);
}

void TDropDownPanel::Toggle()
{
    setVisible(!isVisible());
    // Raised only when shown, so it is drawn over its siblings in the parent.
    if (isVisible())
        raise();
}

void TDropDownPanel::SetHideOnOutsideClick(QAbstractButton* button)
{
    m_toggle = button;
    m_hideOnOutsideClick = true;
}

void TDropDownPanel::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // The filter is on the whole application, so it sees presses on every widget. It is installed
    // only while shown.
    if (m_hideOnOutsideClick)
        qApp->installEventFilter(this);
}

void TDropDownPanel::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    // Every hide removes the filter and reports itself through panelHidden, including hides
    // through Toggle and HideMenuPanel.
    qApp->removeEventFilter(this);
    Q_EMIT panelHidden();
}

bool TDropDownPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto* target = static_cast<QWidget*>(watched);
        const bool inside = target == this || isAncestorOf(target);
        // Presses on the toggle are left to the toggle's own click handler. Hiding here as well
        // would let that click show the panel again at once.
        const bool onToggle = m_toggle && (target == m_toggle || m_toggle->isAncestorOf(target));
        if (!inside && !onToggle && isVisible())
            hide();
    }
    // The press is never consumed, so it still reaches the widget that was clicked.
    return QFrame::eventFilter(watched, event);
}
