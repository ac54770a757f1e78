#pragma once

#include <QStringList>

#include "TDropDownPanel.h"

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The recent-files panel ("pnRecentFiles"): a caption, the "Open File..." entry and the list of
// recent files with a search box that narrows it as the user types. Double-clicking an entry
// asks the window to open that file.
class TRecentFilesPanel : public TDropDownPanel {
    Q_OBJECT
public:
    TRecentFilesPanel(QAction* openFile, QWidget* parent = nullptr);

    // The whole list (the search box narrows what is shown).
    void SetFiles(const QStringList& files);
    QStringList Files() const { return m_files; }
    // The entries shown now.
    QStringList ShownFiles() const;

    // ResizeRecentFilesMenu: empties the search box and sizes the panel to its entries, at most
    // `maxHeight` high.
    void ResizeRecentFilesMenu(int maxHeight);

    QLabel* lbCaption;
    QPushButton* btOpenFile;
    QLineEdit* sbxRecentFilesFilter;
    QListWidget* lbxRecentFiles;

    static constexpr int kItemHeight = 25;

Q_SIGNALS:
    void fileChosen(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refill();

    QStringList m_files;
};
