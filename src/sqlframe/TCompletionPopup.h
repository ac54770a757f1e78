#pragma once

#include <QFrame>

class QCheckBox;
class QLabel;
class TCompletionSizeGrip;
class TQoColumn;
class TQoRowsModel;
class TQoGrid;

// The completion list's popup (loCompletion): the list grCompletion with its one read-only column
// colName, and a status strip with the item count, the match options and the size grip. It shows
// what its owner gives it; TCompletionController decides what that is.
class TCompletionPopup : public QFrame {
    Q_OBJECT
public:
    explicit TCompletionPopup(QWidget* parent);

    TQoGrid* grCompletion = nullptr;
    TQoColumn* colName = nullptr;
    TQoRowsModel* rows = nullptr; // the list's rows; the controller says what they hold
    QLabel* lbCompletionItems = nullptr;
    QLabel* lbMatch = nullptr;
    QCheckBox* cbComplFromStart = nullptr;
    QCheckBox* cbComplSkipAddInfo = nullptr;
    TCompletionSizeGrip* grip = nullptr;

    // Row height from the editor font: 1.2 times the height of the letter "A".
    void SetEditorFont(const QFont& font);

protected:
    void resizeEvent(QResizeEvent* event) override;
};
