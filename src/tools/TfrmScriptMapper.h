#pragma once

#include <QWidget>

#include <functional>

#include "db/MemTable.h"

class QPushButton;
class QSplitter;
class QLabel;
class THtmlLabel;
class TQoMemo;
class TfraGridFrame;

// The script mapper window: rows pasted from the clipboard (TAB between cells, first line = column
// names) shown in a result frame, a template whose {$NAME} placeholders stand for a row's
// values, and Generate, which repeats the template once per row into a new SQL tab. Shown
// without blocking the main window; one instance, reused.
class GridFrameServices;
class TDM;

class TfrmScriptMapper : public QWidget {
    Q_OBJECT
public:
    // The template editor takes its keyword lists and SQL font from `dm` (may be null).
    // `services` (the main window's) reach the mapper's result frame.
    explicit TfrmScriptMapper(TDM* dm, QWidget* parent = nullptr, GridFrameServices* services = nullptr);

    // Reads the clipboard and shows its rows (nothing for a blank clipboard).
    void btPasteClick();
    // Fills the template for every row and hands the text to OpenScript; an unknown placeholder
    // or a Generate before any paste shows a message instead and opens nothing.
    void btGenerateClick();
    // Shows `text` as the pasted data (what btPasteClick does with the clipboard's text).
    void PasteText(const QString& text);

    // Opens a new tab for the default database with the generated text.
    std::function<void(const QString& text)> OpenScript;
    // Shows a message (the message dialog unless replaced).
    std::function<void(const QString& text)> ShowMessage;

    THtmlLabel* lbHelp;
    QPushButton* btPaste;
    QWidget* loGrid;
    TfraGridFrame* GridFrame;
    QSplitter* Splitter1;
    QLabel* lbTemplate;
    TQoMemo* memTemplate;
    QPushButton* btGenerate;
    QPushButton* Button2;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Message(const QString& text);
    QStringList m_fields; // empty until something was pasted
};
