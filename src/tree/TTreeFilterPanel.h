#pragma once

#include <QFrame>

#include "datamodule/TreeViewSql.h"

class QCheckBox;

// The tree filter's options: a drop-down panel of four check boxes shown under the filter's
// toggle button. Hidden at start; the window hides it when the focus moves elsewhere.
class TTreeFilterPanel : public QFrame {
    Q_OBJECT
public:
    explicit TTreeFilterPanel(QWidget* parent);

    TreeFilterOptions Options() const;
    // Places the panel under `button` (X = button X + 4, Y = button height + 4, in the panel
    // parent's coordinates) when it is visible.
    void PositionUnder(QWidget* button);

    QCheckBox* cbFSCaseSens;
    QCheckBox* cbFSWholeWords;
    QCheckBox* cbFSSkipAddInfo;
    QCheckBox* cbFSRegEx;

Q_SIGNALS:
    // A check box changed (the match marks follow the switches).
    void OptionsChanged();
};
