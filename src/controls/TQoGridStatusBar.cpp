#include "TQoGridStatusBar.h"

#include <QLabel>
#include <QLocale>

#include "TStyleTweaks.h"
#include "datamodule/GridTexts.h"

namespace {

QLabel* statusLabel(QWidget* parent, const char* name, int width)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(false);
    // At least `width`, and wider when the text needs it: a row count is never cut off.
    if (width > 0)
        label->setMinimumWidth(width);
    return label;
}

} // namespace

TQoGridStatusBar::TQoGridStatusBar(QWidget* owner) : QStatusBar(owner)
{
    setSizeGripEnabled(false);
    setContentsMargins(4, 0, 4, 0);
    // No frames around the labels; a style, not a style sheet, so the labels keep following the
    // theme's palette.
    TStyleTweaks::Install(this)->SetNoStatusItemFrames(true);
    lbRows = statusLabel(this, "lbRows", 150);
    lbFields = statusLabel(this, "lbFields", 120);
    lbFieldType = statusLabel(this, "lbFieldType", 150);
    lbSimpleText = statusLabel(this, "lbSimpleText", 0);
    // Permanent widgets are laid out left to right at the right edge: lbRows ends rightmost.
    // The message takes the room left of the permanent labels, so a new text needs no re-layout.
    addWidget(lbSimpleText, 1);
    addPermanentWidget(lbFieldType);
    addPermanentWidget(lbFields);
    addPermanentWidget(lbRows);
}

void TQoGridStatusBar::SetRow(int row)
{
    m_row = row;
    ShowRows();
}

void TQoGridStatusBar::SetRowCount(int count)
{
    m_rowCount = count;
    ShowRows();
}

void TQoGridStatusBar::SetField(int field)
{
    m_field = field;
    ShowFields();
}

void TQoGridStatusBar::SetFieldCount(int count)
{
    m_fieldCount = count;
    ShowFields();
}

void TQoGridStatusBar::SetSimpleText(const QString& text)
{
    m_simpleText = text;
    lbSimpleText->setText(text);
}

void TQoGridStatusBar::ShowRows()
{
    lbRows->setText(StatusRowsText(m_row, m_rowCount, QLocale()));
}

void TQoGridStatusBar::ShowFields()
{
    lbFields->setText(StatusFieldsText(m_field, m_fieldCount));
    lbFieldType->setText(FieldType);
}
