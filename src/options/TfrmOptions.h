#pragma once

#include <QDialog>

#include <functional>
#include <optional>

#include "datamodule/OptionValues.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class Settings;
class TOptionsMenu;
class TfrmFontDialog;

// The options dialog. Its controls edit the live settings the rest of the program reads (the
// time-outs of a run, the tree loaders' "ShowSystemObjects", the theme, the SQL font) the moment
// they change, so a theme or a font shows at once; "Save" (accept) lets the main window write and
// re-read the settings, "Cancel" (reject) writes nothing and puts every value back as it was
// before the visit (the theme and the font included), so a cancelled choice is neither kept in
// the dialog nor written by a later save. A theme or font change is announced through Theme
// (TThemeNotifier), not by touching windows.
class TfrmOptions : public QDialog {
    Q_OBJECT
public:
    enum Page { pgGeneral = 0, pgConnection = 1, pgAppearance = 2 };

    explicit TfrmOptions(Settings& settings, QWidget* parent = nullptr);
    ~TfrmOptions() override;

    // Shows the settings' values in the controls and takes them as the stored values (after
    // the settings were read from the file).
    void ShowSettings();
    // What a save of the settings writes for the dialog's values: the stored ones while a visit
    // is open (its changes are not chosen yet), the live ones otherwise.
    OptionValues ValuesForFile() const;
    // "Save": the current values become the stored ones.
    void MarkStored();

    int exec() override;

    // The current SQL frame editor's font, none without a tab (the font dialog's preselection).
    std::function<std::optional<QFont>()> CurrentEditorFont;
    // The program icon installed with the file association.
    QString IconFile;

    int CurrentPage() const;
    void SelectPage(int page);
    // Caption of `lbSQLFont` for a family and a size: the family, a blank and the size.
    static QString FontCaption(const QString& family, int size);

    // ---- controls
    TOptionsMenu* lbMenu;
    QStackedWidget* tcOptions;
    QPushButton* btAssociate;
    QCheckBox* cbShowSystemObjects;
    QCheckBox* cbRestoreConnsOnStart;
    QSpinBox* sbConnTO;
    QSpinBox* sbQueryExecTO;
    QSpinBox* sbHistorySize;
    QPushButton* btDark;
    QPushButton* btLight;
    QPushButton* lbSQLFont;
    QPushButton* btSave;
    QPushButton* btCancel;
    TfrmFontDialog* FontDialog() const { return m_fontDialog; }

    void btAssociateClick();
    void ThemeButtonClick(bool dark);
    void lbSQLFontClick();

private:
    QWidget* CreateGeneralPage();
    QWidget* CreateConnectionPage();
    QWidget* CreateAppearancePage();
    void ShowSQLFont();
    // The controls show the live settings.
    void ShowValues();
    // After "Cancel": the live settings go back to `before`; the theme and the fonts follow.
    void RevertTo(const OptionValues& before);
    // The theme buttons show the selected theme; the pressed one in the selection colour.
    void ShowTheme();

    Settings& m_settings;
    OptionValues m_stored;
    TfrmFontDialog* m_fontDialog = nullptr; // created on first use
};
