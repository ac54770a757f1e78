#pragma once

#include <QPen>
#include <QPointer>
#include <QWidget>

class QLabel;
class QMenu;
class QPropertyAnimation;

// The header of one SQL tab in the tab strip: the caption, a close button that shows a cross, a
// padlock (read-only file) or an asterisk (unsaved changes), an underline that marks the current
// tab and grows under the pointer on the others, a separator and the header's popup menu.
//
// The header finds its page through FTabItem and its SQL frame through the page's tag. Clicks,
// drags and the close button are reported through signals; the tab strip and the window act on
// them.
class TfraSQLTab : public QWidget {
    Q_OBJECT
public:
    explicit TfraSQLTab(QWidget* parent = nullptr);
    ~TfraSQLTab() override;

    QString Caption() const { return FCaption; }
    // Shows the caption and sizes the header to it: close button + caption width + 10.
    void SetCaption(const QString& caption);
    // The caption's hint (a user file's full path).
    void SetCaptionHint(const QString& hint);
    QString CaptionHint() const;

    bool IsCurrent() const { return FIsCurrent; }
    // Clears the current mark of every header of the strip, then stores `value`.
    void SetIsCurrent(bool value);
    // Clears FIsCurrent of every header beside this one in the strip.
    void ResetCurrent();

    bool CanSave() const { return FCanSave; }
    void SetCanSave(bool value);
    bool IsReadOnly() const { return FIsReadOnly; }
    void SetIsReadOnly(bool value);

    QWidget* TabItem() const { return FTabItem; }
    void SetTabItem(QWidget* item) { FTabItem = item; }
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    // The caption's font (the tree's font).
    void SetCaptionFont(const QFont& font);
    // Colours from the current theme; repaints.
    void ApplyTheme();

    // What the close button shows now.
    enum class CloseGlyph { Cross, Padlock, Asterisk };
    CloseGlyph CurrentCloseGlyph() const;
    // Paints the close button's drawing into a w x h box (origin at 0, 0).
    static void PaintCloseGlyph(QPainter& painter, qreal w, qreal h, CloseGlyph glyph,
                                const QColor& stroke, const QColor& keyhole);

    // ---- parts
    QWidget* rectBG;
    QLabel* lbCaption;
    QWidget* rectClose;
    QWidget* loAniContainer;
    QWidget* rectAni;
    QPropertyAnimation* aniUnderline;
    QWidget* rectSep;
    QMenu* PM;

    // ---- state
    bool FIsCurrent = false;
    bool FMouseEntered = false; // pointer over the close button
    QPen FCrossBrush;
    int FDragObjectIndex = -1;
    QString FCaption;
    QPointer<QWidget> FTabItem;
    bool FCanSave = false;
    bool FIsReadOnly = false;

Q_SIGNALS:
    // A click on the header or a press on its caption: make this tab current.
    void activateRequested(TfraSQLTab* tab);
    // A left-button press on the caption started a drag.
    void dragStarted(TfraSQLTab* tab);
    // The pointer moved while a drag of this header is in progress (global position).
    void dragMoved(TfraSQLTab* tab, const QPoint& globalPos);
    void closeRequested(TfraSQLTab* tab);
    // The right button was released over the header (global position).
    void menuRequested(TfraSQLTab* tab, const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Underline geometry for the current state (no animation).
    void RestoreUnderline();
    void PlaceParts();
    void PaintClose();

    int m_tag = 0;
    QColor m_text, m_selection, m_gridHeader;
};
