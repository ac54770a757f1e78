#pragma once

#include <QMainWindow>

#include "datamodule/Settings.h"

class TDM;

// The program's main window.
class TfrmSKVO : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmSKVO(TDM& dm, QWidget* parent = nullptr);
    ~TfrmSKVO() override;

    // Reads section "Options" and the sections "RecentFiles" and "HiddenToolTips" into the
    // settings object and applies what the window shows.
    void LoadObligatoryParameters();
    // Writes them back and flushes Settings.ini.
    void SaveObligatoryParameters();

    // Status-bar notices (their closed state is kept in "HiddenToolTips").
    static QStringList StatusBarToolTips();

    Settings& settings();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    // Closes every tab; false when a tab refused (unsaved text the user kept).
    bool CloseAllTabs(bool closingApp);

    TDM& m_dm;
    bool m_shownOnce = false;
    float FTreeWidth = 300;
};
