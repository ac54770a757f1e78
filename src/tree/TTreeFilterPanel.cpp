/*
 * Builds a hidden framed panel of four check boxes and reports their states as filter options.
 * Each box is made by box() and joined to OptionsChanged, so any toggle re-emits that signal.
 * Options() reads the boxes afresh on every call, so a listener re-reads after the signal.
 * PositionUnder() only moves the panel while it is shown.
 */
#include "TTreeFilterPanel.h"

#include <QCheckBox>
#include <QGraphicsDropShadowEffect>
#include <QVBoxLayout>

namespace {
// Creates a check box owned by `parent` with object name `name`, caption, tooltip and initial
// state. Only "Skip Additional Info" starts checked.
QCheckBox* box(QWidget* parent, const char* name, const QString& caption, const QString& hint, bool on)
{
    auto* b = new QCheckBox(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setChecked(on);
    return b;
}
} // namespace

TTreeFilterPanel::TTreeFilterPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("pnFilterSettings"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(8, 6, 8, 6);
    cbFSCaseSens = box(this, "cbFSCaseSens", QStringLiteral("Case Sensitive"),
                       QStringLiteral("Search is case-sensitive"), false);
    cbFSWholeWords = box(this, "cbFSWholeWords", QStringLiteral("Whole Words"),
                         QStringLiteral("Match whole words only"), false);
    cbFSSkipAddInfo = box(this, "cbFSSkipAddInfo",
                          QStringLiteral("Skip Additional Info (field types, comments, etc.)"),
                          QStringLiteral("Turn on to search the text only in items names, skipping types, "
                                         "categories, comments, etc."),
                          true);
    cbFSRegEx = box(this, "cbFSRegEx", QStringLiteral("Regular Expression"),
                    QStringLiteral("Search text is a regular expression"), false);
    // The connection is made after box() has set each initial state, so building the panel emits
    // no OptionsChanged.
    for (QCheckBox* b : {cbFSCaseSens, cbFSWholeWords, cbFSSkipAddInfo, cbFSRegEx}) {
        v->addWidget(b);
        connect(b, &QCheckBox::toggled, this, &TTreeFilterPanel::OptionsChanged);
    }
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(2.1, 2.1); // distance 3 at 45 degrees
    shadow->setBlurRadius(8);
    shadow->setColor(QColor(0, 0, 0, 153));
    setGraphicsEffect(shadow);
    // Sizes the frame from its layout before hiding, so the panel has its full size the first time
    // it is shown.
    adjustSize();
    hide();
}

TreeFilterOptions TTreeFilterPanel::Options() const
{
    TreeFilterOptions o;
    o.caseSensitive = cbFSCaseSens->isChecked();
    o.wholeWords = cbFSWholeWords->isChecked();
    o.skipAddInfo = cbFSSkipAddInfo->isChecked();
    o.regEx = cbFSRegEx->isChecked();
    return o;
}

void TTreeFilterPanel::PositionUnder(QWidget* button)
{
    // The panel must be shown before it is placed. Example: a button at (10, 20) in parent
    // coordinates with height 24 puts the panel at (14, 48).
    if (!isVisible() || !parentWidget())
        return;
    const QPoint at = button->mapTo(parentWidget(), QPoint(0, 0));
    move(at.x() + 4, at.y() + button->height() + 4);
    raise();
}
