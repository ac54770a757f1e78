#include "TMainMenuPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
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
}

void TMainMenuPanel::AddCaption(const QString& text)
{
    auto* label = new QLabel(text, this);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedHeight(kEntryHeight - 4);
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
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: 6px; }"));
    button->setCursor(Qt::PointingHandCursor);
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
    button->setObjectName(QStringLiteral("mi") + action->objectName().mid(2));
    button->setProperty(kActionProperty, QVariant::fromValue<QObject*>(action));
    button->setToolTip(action->toolTip() == action->text() ? QString() : action->toolTip());
    QCheckBox* check = nullptr;
    if (action->isCheckable()) {
        check = new QCheckBox(row);
        check->setFocusPolicy(Qt::NoFocus);
        check->setAttribute(Qt::WA_TransparentForMouseEvents);
        check->setChecked(action->isChecked());
        static_cast<QHBoxLayout*>(row->layout())->insertWidget(0, check);
    }
    auto sync = [action, button, check] {
        button->setEnabled(action->isEnabled());
        button->setText(action->text());
        if (check)
            check->setChecked(action->isChecked());
    };
    sync();
    connect(action, &QAction::changed, button, sync);
    connect(action, &QAction::toggled, button, sync);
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
    connect(button, &QPushButton::clicked, this, &QWidget::hide);
    return button;
}

QPushButton* TMainMenuPanel::EntryOf(const QAction* action) const
{
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->property(kActionProperty).value<QObject*>() == action)
            return b;
    return nullptr;
}
