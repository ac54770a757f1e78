#pragma once

#include <QDialog>

#include <optional>

class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

// The SQL font chooser: every installed family drawn in its own font (with a search box on top),
// the offered sizes, and a preview of the selection in the theme's text colour.
class TfrmFontDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDefaultSize = 14;

    explicit TfrmFontDialog(QWidget* parent = nullptr);

    // Selects the family for the current editor's family (none without a tab) and the size entry
    // equal to `size` (no size when none equals it); see text::PreselectedFontFamily.
    void Preselect(const std::optional<QString>& editorFamily, int size);

    QString SelectedFamily() const;
    // The selected size, 0 when none is selected.
    int SelectedSize() const;
    // The families listed (all of them, whatever the search box hides).
    QStringList Families() const;

    QLineEdit* edSearch;
    QListWidget* lbxFontFamily;
    QListWidget* lbxSize;
    QWidget* pbPreview;
    QPushButton* btOK;
    QPushButton* btCancel;

private:
    void FilterFamilies(const QString& text);
};
