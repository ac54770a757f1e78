#pragma once

#include <QFrame>

class QComboBox;
class QLabel;
class QToolButton;
class TPaintBox;

// The editor's find-and-replace panel (pnMemoCodeFind): a search box with history, find next and
// previous, the details toggle, and in the details part the replace box, the option toggles
// (case, whole word, regular expression, wrap around) and the replace buttons; a status strip
// with the resize grip at its left. The panel floats over the editor: it is dragged by its
// background and widened to the left by the grip. What the buttons do is the owner's.
class TFindPanel : public QFrame {
    Q_OBJECT
public:
    explicit TFindPanel(QWidget* parent = nullptr);

    bool DetailsShown() const;
    void SetDetailsShown(bool shown);
    // Height of the collapsed part above the status strip.
    static constexpr int kTopHeight = 44;
    static constexpr int kMinWidth = 200;
    void SetColors(const QColor& text, const QColor& gray);

    QComboBox* ceFind = nullptr;
    QComboBox* ceReplace = nullptr;
    QToolButton* sbFindNext = nullptr;
    QToolButton* sbFindPrev = nullptr;
    QToolButton* sbFRDetails = nullptr;
    QWidget* loFRDetails = nullptr;
    QToolButton* sbFRSCaseSens = nullptr;
    QToolButton* sbFRSWholeWord = nullptr;
    QToolButton* sbFRSRegEx = nullptr;
    QToolButton* sbFRSWrapAround = nullptr;
    QToolButton* sbFRSReplaceNext = nullptr;
    QToolButton* sbFRSReplaceAll = nullptr;
    QWidget* loFRStatus = nullptr;
    TPaintBox* splFRResize = nullptr;
    QLabel* laFRStatusBar = nullptr;

Q_SIGNALS:
    // Enter (next) or Shift+Enter (previous) in the search box.
    void FindRequested(bool previous);
    // Enter in the replace box.
    void ReplaceRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateHeight();

    QPointF FSearchPanelCoord; // press point of a drag of the panel (global)
    qreal FFRXCoord = 0;       // press point of a drag of the grip (global x)
    bool m_dragging = false;
    bool m_resizing = false;
    QColor m_gray;
};
