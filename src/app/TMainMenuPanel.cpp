/*
 * Builds the main-menu drop-down as a column of rows, each a flat button that mirrors one QAction
 * (with an optional shortcut label and check box) or acts as a plain entry. NewEntry makes every
 * row and appends its button to m_entries, whose order is the order keyboard navigation walks. The
 * keyboard highlight is simply the focus: showEvent remembers the widget that had the focus and
 * moves it to the first enabled entry, and HandleKey moves it, runs it or gives the focus back.
 * Keys reach HandleKey from the panel itself and, through the event filter installed on each
 * button, from the buttons.
 */
#include "TMainMenuPanel.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/Theme.h"

namespace {
// Dynamic property in which AddAction stores an entry's action, so EntryOf can find that button
// again.
const char* const kActionProperty = "skarvoAction";
constexpr int kEntryHeight = 26;
} // namespace

TMainMenuPanel::TMainMenuPanel(QWidget* parent) : TDropDownPanel(parent)
{
    setObjectName(QStringLiteral("pnMM"));
    resize(250, 406);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(6, 6, 6, 6);
    m_layout->setSpacing(0);
    ApplyTheme();
}

void TMainMenuPanel::ApplyTheme()
{
    TDropDownPanel::ApplyTheme();
    // The entry under the pointer and the one with the keyboard highlight stand out.
    QColor mark = Theme::colors(Theme::isDark()).selection;
    // The selection colour at 45% opacity; HexArgb keeps the alpha in the #AARRGGBB name the style
    // sheet receives.
    mark.setAlphaF(0.45f);
    setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: 6px; border: none; }"
                                 "QPushButton:hover:enabled, QPushButton:focus { background-color: %1; }")
                      .arg(mark.name(QColor::HexArgb)));
}

QList<QPushButton*> TMainMenuPanel::Entries() const
{
    QList<QPushButton*> enabled;
    // Disabled and hidden entries are left out, so the highlight never lands on one that cannot
    // run; isVisibleTo(this) judges visibility relative to the panel, so it also works while the
    // panel is hidden.
    for (QPushButton* b : m_entries)
        if (b->isEnabled() && b->isVisibleTo(this))
            enabled << b;
    return enabled;
}

QPushButton* TMainMenuPanel::CurrentEntry() const
{
    for (QPushButton* b : m_entries)
        if (b->hasFocus())
            return b;
    return nullptr;
}

void TMainMenuPanel::MoveHighlight(int step)
{
    const QList<QPushButton*> entries = Entries();
    if (entries.isEmpty())
        return;
    const int at = int(entries.indexOf(CurrentEntry()));
    const int n = int(entries.size());
    // Without a current entry, Down starts at the first and Up at the last; otherwise the index
    // wraps both ways, e.g. n = 5, at = 0, step = -1 gives (-1 % 5 + 5) % 5 = 4, the last entry.
    const int next = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
    entries[next]->setFocus(Qt::OtherFocusReason);
}

void TMainMenuPanel::showEvent(QShowEvent* event)
{
    TDropDownPanel::showEvent(event);
    QWidget* focused = QApplication::focusWidget();
    // Only a widget outside the panel is remembered, so Escape never hands the focus to one of the
    // panel's own entries; the QPointer becomes null if that widget is destroyed meanwhile.
    m_focusBefore = focused && !isAncestorOf(focused) ? focused : nullptr;
    MoveHighlight(1);
}

bool TMainMenuPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The pointer carries the keyboard highlight along: one entry stands out, not two.
    if (event->type() == QEvent::Enter && m_entries.contains(watched)) {
        auto* entry = static_cast<QPushButton*>(watched);
        if (entry->isEnabled())
            entry->setFocus(Qt::MouseFocusReason);
    }
    if (event->type() == QEvent::KeyPress && m_entries.contains(watched)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (HandleKey(key->key()))
            return true;
    }
    return TDropDownPanel::eventFilter(watched, event);
}

void TMainMenuPanel::keyPressEvent(QKeyEvent* event)
{
    if (HandleKey(event->key()))
        event->accept();
    else
        TDropDownPanel::keyPressEvent(event);
}

bool TMainMenuPanel::HandleKey(int key)
{
    switch (key) {
    case Qt::Key_Down:
        MoveHighlight(1);
        break;
    case Qt::Key_Up:
        MoveHighlight(-1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (QPushButton* b = CurrentEntry())
            b->click();
        break;
    case Qt::Key_Escape:
        hide();
        // Null when the focus came from inside the panel or the widget is gone; then the focus
        // stays wherever hiding left it.
        if (m_focusBefore)
            m_focusBefore->setFocus(Qt::OtherFocusReason);
        break;
    default:
        return false;
    }
    return true;
}

void TMainMenuPanel::AddCaption(const QString& text)
{
    auto* label = new QLabel(text, this);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedHeight(kEntryHeight - 4);
    // Drawn greyed and not in m_entries, so navigation and hovering skip captions.
    label->setEnabled(false);
    m_layout->addWidget(label);
}

QPushButton* TMainMenuPanel::NewEntry(const QString& caption, const QString& shortcutLabel,
                                      QWidget** rowOut)
{
    auto* row = new QWidget(this);
    row->setFixedHeight(kEntryHeight);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    auto* button = new QPushButton(caption, row);
    button->setFlat(true);
    // Focus only from the keyboard highlight (and clicks): Tab does not wander into the panel.
    button->setFocusPolicy(Qt::ClickFocus);
    button->setCursor(Qt::PointingHandCursor);
    // The panel takes the keys: a button would move the focus out of the panel with an arrow.
    button->installEventFilter(this);
    m_entries << button;
    h->addWidget(button, 1);
    if (!shortcutLabel.isEmpty()) {
        auto* sc = new QLabel(shortcutLabel, row);
        sc->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        sc->setContentsMargins(0, 0, 6, 0);
        sc->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(sc);
    }
    m_layout->addWidget(row);
    *rowOut = row;
    return button;
}

QPushButton* TMainMenuPanel::AddAction(QAction* action, const QString& shortcutLabel)
{
    QWidget* row = nullptr;
    QPushButton* button = NewEntry(action->text(), shortcutLabel, &row);
    // The name is "mi" plus the action's name without its first two characters, e.g. acExit gives
    // miExit.
    button->setObjectName(QStringLiteral("mi") + action->objectName().mid(2));
    button->setProperty(kActionProperty, QVariant::fromValue<QObject*>(action));
    button->setToolTip(action->toolTip() == action->text() ? QString() : action->toolTip());
    QCheckBox* check = nullptr;
    if (action->isCheckable()) {
        check = new QCheckBox(row);
        check->setFocusPolicy(Qt::NoFocus);
        // The box only shows state: clicking the button triggers the action, whose toggled signal
        // then updates the box through sync.
        check->setAttribute(Qt::WA_TransparentForMouseEvents);
        check->setChecked(action->isChecked());
        static_cast<QHBoxLayout*>(row->layout())->insertWidget(0, check);
    }
    // Copies enabled state, caption and check state from the action; it runs now and on every
    // change, with the button as context so the connections end with it.
    auto sync = [action, button, check] {
        button->setEnabled(action->isEnabled());
        button->setText(action->text());
        if (check)
            check->setChecked(action->isChecked());
    };
    sync();
    connect(action, &QAction::changed, button, sync);
    connect(action, &QAction::toggled, button, sync);
    // The panel hides before the action runs; an action disabled since the entry was last synced
    // is not triggered.
    connect(button, &QPushButton::clicked, this, [this, action] {
        hide();
        if (action->isEnabled())
            action->trigger();
    });
    return button;
}

QPushButton* TMainMenuPanel::AddButton(const QString& name, const QString& caption)
{
    QWidget* row = nullptr;
    QPushButton* button = NewEntry(caption, QString(), &row);
    button->setObjectName(name);
    // Plain entries only hide the panel; the caller connects its own handler to the returned
    // button.
    connect(button, &QPushButton::clicked, this, &QWidget::hide);
    return button;
}

QPushButton* TMainMenuPanel::EntryOf(const QAction* action) const
{
    // Linear search over every child button; only AddAction sets the property.
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->property(kActionProperty).value<QObject*>() == action)
            return b;
    return nullptr;
}
