/*
 * A dialog that shows a configuration text file in an editor with INI-style colouring, lets the
 * user edit it and writes it back. LoadFile fills the editor while its loading flag is set, so
 * only the user's edits enable Save through SetCanSave. Closing always passes through done:
 * accepting saves and keeps the dialog open if the save fails, and rejecting with unsaved edits
 * asks whether to save first.
 */
#include "TfrmTextFile.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "controls/Theme.h"
#include "controls/ModalResult.h"
#include "controls/SQLFontFamily.h"
#include "controls/TQoMemo.h"
#include "controls/TfMessageDlg.h"
#include "datamodule/ConfigFileText.h"
#include "datamodule/ErrorText.h"
#include "datamodule/TDM.h"

TfrmTextFile::TfrmTextFile(TDM* dm, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTextFile"));
    resize(640, 480);
    memFile = new TQoMemo(this);
    memFile->setObjectName(QStringLiteral("memFile"));
    memFile->SetAllowBlockSelection(true);
    memFile->setTabChangesFocus(true);
    memFile->setLineWrapMode(QPlainTextEdit::NoWrap);
    TQoHighlightOptions& hl = memFile->HighlightOptions();
    hl.SetWordDelims(QStringLiteral(" '/*(),=;:\t"));
    hl.SetSingleLineCommentRegEx(QStringLiteral("^\\s*[;#]"));
    // The editor calls this whenever its style is applied, so the light or dark colours are chosen
    // again at each theme change.
    memFile->OnApplyStyle = [this](TQoMemo&) { ApplyColors(); };
    ApplyColors();
    memFile->SetUseSyntaxHighlight(true);
    // Without a data module the editor keeps its default font.
    if (dm)
        memFile->setFont(QFont(SQLFontFamily(dm->settings().sqlFontFamily), dm->settings().sqlFontSize));
    connect(memFile, &QPlainTextEdit::textChanged, this, [this] {
        // Text set by LoadFile arrives while the loading flag is on, so it does not count as an
        // edit.
        if (!memFile->IsLoading())
            SetCanSave(true);
    });

    btSave = new QPushButton(QStringLiteral("Save"), this);
    btSave->setObjectName(QStringLiteral("btSave"));
    connect(btSave, &QPushButton::clicked, this, &QDialog::accept);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btSave);
    buttons->addWidget(Button2);
    auto* v = new QVBoxLayout(this);
    v->addWidget(memFile, 1);
    v->addLayout(buttons);
    // Save stays disabled until the first edit.
    SetCanSave(false);
}

void TfrmTextFile::ApplyColors()
{
    const bool dark = Theme::isDark();
    const QColor keyword = QColor::fromRgba(dark ? 0xFF1E90FF : 0xFF4169E1);
    TQoHighlightOptions& hl = memFile->HighlightOptions();
    hl.SetColorKeyWord(keyword);
    hl.SetColorComment(QColor::fromRgba(dark ? 0xFF228B22 : 0xFF008000));
    hl.SetColorDigits(QColor::fromRgba(0xFF008080));
    memFile->SetCurrLineColor(QColor::fromRgba(dark ? 0xFF808080 : 0xFFD3D3D3));
    memFile->SetTextColor(QColor::fromRgba(dark ? 0xFFF8F8FF : 0xFF000000));
    // The editor colours line comments by a fixed marker, so the comment pattern of INI files
    // (";" or "#" as a line's first non-blank) is a pattern rule, first so that a comment's "=" or
    // brackets stay comment.
    TSpecialHL comment;
    comment.RegEx = QStringLiteral("^\\s*[;#][^\\r\\n]*");
    comment.TextColor = QColor::fromRgba(dark ? 0xFF228B22 : 0xFF008000);
    TSpecialHL section;
    section.RegEx = QStringLiteral("\\[.*?\\]");
    section.TextColor = QColor::fromRgba(0xFFE33758);
    section.TextStyle = TSpecialHL::fsBold;
    TSpecialHL equals;
    equals.RegEx = QStringLiteral("=");
    equals.TextColor = keyword;
    memFile->SetSpecialHL({comment, section, equals});
}

void TfrmTextFile::LoadFile(const QString& fileName)
{
    FFilename = fileName;
    setWindowTitle(fileName);
    memFile->SetLoading(true);
    // Lines are joined with '\n' here, and Save splits on '\n' again, so the file goes back as the
    // same list of lines.
    memFile->setPlainText(ConfigFileText::Load(fileName).join(QLatin1Char('\n')));
    memFile->SetLoading(false);
    SetCanSave(false);
}

void TfrmTextFile::SetCanSave(bool value)
{
    m_canSave = value;
    btSave->setEnabled(value);
}

void TfrmTextFile::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show, such as the system restoring the window, returns here, so it keeps the
    // dialog's position, title and Save state.
    if (event->spontaneous())
        return;
    if (parentWidget())
        move(parentWidget()->window()->geometry().center() - rect().center());
    setWindowTitle(FFilename);
    // Each show made by the program starts with Save disabled.
    SetCanSave(false);
    memFile->setFocus();
}

bool TfrmTextFile::Save()
{
    // CanSave is an optional check: when it is set and returns false, nothing is written and the
    // dialog stays open.
    if (CanSave && !CanSave())
        return false;
    if (auto saved = ConfigFileText::Save(FFilename, memFile->toPlainText().split(QLatin1Char('\n')));
        !saved.ok()) {
        // Save stays enabled after a failed write, so the user can try again.
        ShowMessageDlg(NormalizeErrorText(saved.message()), mtError, mbOK);
        return false;
    }
    SetCanSave(false);
    return true;
}

void TfrmTextFile::done(int result)
{
    // The dialog closes only after a successful save, so a failed write never loses the edited
    // text.
    if (result == QDialog::Accepted) {
        if (!Save())
            return;
        QDialog::done(QDialog::Accepted);
        return;
    }
    // A reject with unsaved edits asks first. Yes saves and closes as accepted, No closes with the
    // original result, and any other answer keeps the dialog open.
    if (m_canSave) {
        const int answer = ShowMessageDlg(QStringLiteral("Do you want to save changes to \"%1\"?").arg(FFilename),
                                          mtConfirmation, mbYesNoCancel, QString(), QString(), mrYes);
        if (answer == mrYes) {
            if (!Save())
                return;
            QDialog::done(QDialog::Accepted);
            return;
        }
        if (answer != mrNo)
            return;
    }
    QDialog::done(result);
}
