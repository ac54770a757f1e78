#pragma once

#include <QComboBox>

class QAction;
class QMenu;

// The database selector of a SQL tab (ceDatabase): a drop-down list of database paths showing 30
// rows, ignoring keyboard input and the wheel, not a tab stop, with the context menu entry "Copy
// Database Path" (the path as the CONNECT script command expects it). A pick from the list is
// reported by `picked` (also a pick of the item already selected).
class TDatabaseSelector : public QComboBox {
    Q_OBJECT
public:
    explicit TDatabaseSelector(QWidget* parent = nullptr);

    QMenu* PopupMenu() const { return m_menu; }
    QAction* CopyPathAction() const { return m_copyPath; }
    // Puts the selected item's text on the clipboard.
    void CopyDatabasePath();

Q_SIGNALS:
    void picked(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QMenu* m_menu;
    QAction* m_copyPath;
};
