#pragma once

#include <QDialog>

#include <functional>

class QPushButton;
class TQoMemo;

// A small modal editor for INI-style configuration files with INI highlighting (comments,
// section headers, "="). Saving asks CanSave first (the drivers may be in use); a saved file
// never starts with a section header. Closing with unsaved changes asks whether to save.
class TDM;

class TfrmTextFile : public QDialog {
    Q_OBJECT
public:
    // The editor takes the SQL font of the settings of `dm` (may be null).
    explicit TfrmTextFile(TDM* dm, QWidget* parent = nullptr);

    // Shows `fileName` as the caption and its lines in the editor (an empty editor when the file
    // does not exist); no change is pending afterwards.
    void LoadFile(const QString& fileName);
    // Writes the editor's lines to FFilename; false (nothing written) when CanSave refuses or
    // the file cannot be written.
    bool Save();

    bool FCanSave() const { return m_canSave; }
    void SetCanSave(bool value);

    QString FFilename;
    // Asked before every save; may show its own refusal. Null: saving is always allowed.
    std::function<bool()> CanSave;

    TQoMemo* memFile;
    QPushButton* btSave;
    QPushButton* Button2;

public Q_SLOTS:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ApplyColors();

    bool m_canSave = false;
};
