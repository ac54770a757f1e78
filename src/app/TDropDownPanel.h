#pragma once

#include <QFrame>

class QAbstractButton;

// A panel that drops down under a strip button, over the window's contents, with a soft shadow
// (the main menu, the recent files, the tree filter options). Hidden at creation.
class TDropDownPanel : public QFrame {
    Q_OBJECT
public:
    explicit TDropDownPanel(QWidget* parent = nullptr);

    // HideMenuPanel: if the panel is visible, release the button's pressed state and hide it.
    void HideMenuPanel(QAbstractButton* button);
    // PositionMenuPanel: a visible panel is placed at (button X + 4, button height + 4).
    void PositionMenuPanel(const QWidget* button);
    // Shows a hidden panel (raised above its siblings) or hides a shown one.
    void Toggle();

    void ApplyTheme();

    // While shown, a mouse press anywhere outside the panel and outside `button` (the panel's own
    // toggle, which handles its clicks itself) hides it.
    void SetHideOnOutsideClick(QAbstractButton* button);

Q_SIGNALS:
    // The panel was hidden (an outside click, Escape, a chosen entry or its toggle).
    void panelHidden();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractButton* m_toggle = nullptr;
    bool m_hideOnOutsideClick = false;
};
