/*
 * Builds the completion popup: a frame with the list grid above a status strip holding the item
 * count, the two match checkboxes and the size grip. No part of it takes focus, so keys keep going
 * to the editor while it shows. SetEditorFont sets the grid's row height from the editor font, and
 * each resize widens the single name column to fill the grid.
 */
#include "TCompletionPopup.h"

#include <QCheckBox>
#include <QFont>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "TCompletionSizeGrip.h"
#include "controls/TQoColumn.h"
#include "controls/TQoGrid.h"
#include "controls/TQoRowsModel.h"

TCompletionPopup::TCompletionPopup(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("loCompletion"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
    // This is the size until something else resizes the frame; the 120 by 60 floor applies only to
    // drags of the grip.
    resize(360, 177);

    grCompletion = new TQoGrid(this);
    grCompletion->setObjectName(QStringLiteral("grCompletion"));
    grCompletion->SetOptions(TQoGrid::goAlternatingRowBackground | TQoGrid::goRowSelect);
    grCompletion->setFocusPolicy(Qt::NoFocus); // the editor keeps the keys
    // The model starts empty and the frame starts hidden, so nothing shows until the owner fills
    // and shows it.
    rows = new TQoRowsModel({}, this);
    grCompletion->SetModel(rows);
    colName = new TQoColumn(grCompletion);
    colName->setObjectName(QStringLiteral("colName"));
    colName->SetReadOnly(true);

    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("loCompletionStatus"));
    lbCompletionItems = new QLabel(QStringLiteral("Items: 0"), strip);
    lbCompletionItems->setObjectName(QStringLiteral("lbCompletionItems"));
    lbMatch = new QLabel(QStringLiteral("Match:"), strip);
    lbMatch->setToolTip(QStringLiteral("Completion list match options"));
    cbComplFromStart = new QCheckBox(QStringLiteral("From Start"), strip);
    cbComplFromStart->setObjectName(QStringLiteral("cbComplFromStart"));
    cbComplFromStart->setChecked(true);
    cbComplSkipAddInfo = new QCheckBox(QStringLiteral("Skip Additional Info"), strip);
    cbComplSkipAddInfo->setObjectName(QStringLiteral("cbComplSkipAddInfo"));
    for (QWidget* w : {static_cast<QWidget*>(cbComplFromStart), static_cast<QWidget*>(cbComplSkipAddInfo)})
        w->setFocusPolicy(Qt::NoFocus);
    // The grip resizes the whole popup (this), not the strip it sits in.
    grip = new TCompletionSizeGrip(this, strip);
    grip->setFixedSize(16, 16);

    auto* sl = new QHBoxLayout(strip);
    sl->setContentsMargins(4, 0, 0, 0);
    sl->setSpacing(4);
    // The strip's texts a point smaller, so the options fit the default width.
    QFont small = strip->font();
    // For example, 9 pt becomes 8 pt and 7 pt stays as it is. A font set in pixels reports a point
    // size of -1, so it is left unchanged.
    if (small.pointSizeF() > 7)
        small.setPointSizeF(small.pointSizeF() - 1);
    strip->setFont(small);
    sl->addWidget(lbCompletionItems);
    sl->addStretch(1);
    sl->addWidget(lbMatch);
    sl->addWidget(cbComplFromStart);
    sl->addWidget(cbComplSkipAddInfo);
    // AlignBottom keeps the grip in the strip's lower right corner.
    sl->addWidget(grip, 0, Qt::AlignBottom);

    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(1, 1, 1, 1);
    l->setSpacing(0);
    l->addWidget(grCompletion, 1);
    l->addWidget(strip);
    hide();
}

void TCompletionPopup::SetEditorFont(const QFont& font)
{
    grCompletion->setFont(font);
    const QFontMetricsF fm(font);
    // For example, an "A" that is 15 px high gives rows of qRound(18.0) = 18 px.
    grCompletion->SetRowHeight(qRound(1.2 * fm.boundingRect(QStringLiteral("A")).height()));
}

void TCompletionPopup::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // The column is the grid's width less 24 px, but never under 20 px: a 300-px grid gives 276
    // px, and any grid under 44 px gives 20 px.
    colName->SetWidth(std::max(20, grCompletion->width() - 24));
}
