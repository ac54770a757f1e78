/*
 * Builds the script mapper window: a help label, a grid frame that shows pasted clipboard rows as
 * an in-memory table, and a template editor that highlights {$NAME} placeholders. PasteText parses
 * the text into column names and rows, loads them into a MemTable and hands it to the grid frame.
 * It records the column names in m_fields only when the grid accepted the table. btGenerateClick
 * reads the grid's dataset and the template, runs GenerateScript under a cancellable progress
 * dialog and passes the result to OpenScript. Messages go to the ShowMessage hook when one is set,
 * otherwise to the message dialog.
 */
#include "TfrmScriptMapper.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>

#include "controls/Theme.h"
#include "controls/QoSystem.h"
#include "controls/SQLMemoHighlights.h"
#include "controls/THtmlLabel.h"
#include "controls/TQoMemo.h"
#include "controls/TfMessageDlg.h"
#include "datamodule/ScriptMapperText.h"
#include "grid/TfraGridFrame.h"

namespace {

const char* const kMapperHelpUrl = "https://skarvo.app/help/script-mapper";

} // namespace

TfrmScriptMapper::TfrmScriptMapper(TDM* dm, QWidget* parent, GridFrameServices* services)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmScriptMapper"));
    setWindowTitle(QStringLiteral("Script Mapper"));
    resize(1050, 600);

    lbHelp = new THtmlLabel(this);
    lbHelp->setObjectName(QStringLiteral("lbHelp"));
    lbHelp->setText(QStringLiteral(
                        "1. Copy your data with column names from spreadsheet, then click \"Paste Data from "
                        "Clipboard\" button. \r\n2. Provide your script template in the \"Script Template\" text "
                        "editor. Use <b>{$COLUMN_NAME}</b> placeholders to mark places for data substitution.\r\n3. "
                        "Click \"Generate\" button to see the result script. More info is available "
                        "<a href=\"%1\">here</a>.")
                        .arg(QLatin1String(kMapperHelpUrl)));
    lbHelp->setWordWrap(true);
    // Links in the help text are opened through the system shell, not followed inside the label.
    lbHelp->setOnLinkClick([](THtmlLabel*, const QString& href) { QoSystem::ShellOpen(href); });

    btPaste = new QPushButton(QStringLiteral("Paste Data from Clipboard"), this);
    btPaste->setObjectName(QStringLiteral("btPaste"));
    connect(btPaste, &QPushButton::clicked, this, &TfrmScriptMapper::btPasteClick);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    loGrid = new QWidget(Splitter1);
    loGrid->setObjectName(QStringLiteral("loGrid"));
    auto* gridLayout = new QVBoxLayout(loGrid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    // The grid frame fills loGrid with zero margins, so loGrid acts as the splitter's top pane.
    GridFrame = new TfraGridFrame(loGrid, dm, services);
    GridFrame->setObjectName(QStringLiteral("GridFrame"));
    gridLayout->addWidget(GridFrame);

    auto* templateArea = new QWidget(Splitter1);
    auto* templateLayout = new QVBoxLayout(templateArea);
    templateLayout->setContentsMargins(0, 4, 0, 0);
    lbTemplate = new QLabel(QStringLiteral("Script Template:"), templateArea);
    memTemplate = new TQoMemo(templateArea);
    memTemplate->setObjectName(QStringLiteral("memTemplate"));
    InitSQLMemoHighlights(*memTemplate, dm);
    memTemplate->SetUseSyntaxHighlight(true);
    memTemplate->SetAllowBlockSelection(false);
    // Tab moves the focus instead of inserting a tab character into the template.
    memTemplate->setTabChangesFocus(true);
    // The SQL editor's look with one pattern rule: placeholders in the function colour, framed by
    // a dashed stroke of that colour.
    memTemplate->OnApplyStyle = [dm](TQoMemo& m) {
        ApplySQLMemoStyle(m, Theme::isDark(), SQLFontOf(dm, m.font()));
        const QColor fn = m.HighlightOptions().ColorFunction();
        QPen frame(fn);
        frame.setStyle(Qt::DashLine);
        // The pattern matches a placeholder such as {$CUSTOMER_ID}, whose text gets the function
        // colour and the dashed frame.
        m.SetSpecialHL({TSpecialHL{QStringLiteral("{\\$(\\w+)}"), fn, 0, frame}});
    };
    // The style hook runs once here. OnApplyStyle stays set, so later ApplyStyle calls rebuild the
    // same look.
    memTemplate->ApplyStyle();
    templateLayout->addWidget(lbTemplate);
    templateLayout->addWidget(memTemplate);
    Splitter1->addWidget(loGrid);
    Splitter1->addWidget(templateArea);
    Splitter1->setStretchFactor(0, 3);
    // The grid takes three parts of the height and the template two.
    Splitter1->setStretchFactor(1, 2);

    btGenerate = new QPushButton(QStringLiteral("Generate"), this);
    btGenerate->setObjectName(QStringLiteral("btGenerate"));
    connect(btGenerate, &QPushButton::clicked, this, &TfrmScriptMapper::btGenerateClick);
    Button2 = new QPushButton(QStringLiteral("Close"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button2, &QPushButton::clicked, this, &QWidget::close);

    auto* top = new QHBoxLayout;
    top->addWidget(lbHelp, 1);
    top->addWidget(btPaste, 0, Qt::AlignBottom);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btGenerate);
    bottom->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Splitter1, 1);
    layout->addLayout(bottom);

    // After resize, rect().center() is the window's own centre, so this places the window in the
    // middle of the primary screen's free area. Without a screen, the default position stays.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmScriptMapper::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the window, including when it reaches here from a child that left the key
    // unhandled. Other keys go on to QWidget.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmScriptMapper::Message(const QString& text)
{
    if (ShowMessage)
        ShowMessage(text);
    else
        ShowMessageDlg(text, mtInformation, mbOK);
}

void TfrmScriptMapper::btPasteClick()
{
    PasteText(QApplication::clipboard()->text());
}

void TfrmScriptMapper::PasteText(const QString& text)
{
    // Blank or whitespace-only text changes nothing, so the grid and m_fields keep the previous
    // paste.
    if (text.trimmed().isEmpty())
        return;
    const PastedTable pasted = ParsePastedTable(text);
    db::FieldDefs fields;
    for (const QString& name : pasted.fields) {
        db::FieldDef f;
        f.name = name;
        // Every column is an unlimited wide memo, so any cell text fits without a type or length
        // check.
        f.type = db::FieldType::WideMemo;
        f.size = db::FieldDef::kUnlimited;
        fields << f;
    }
    auto table = std::make_shared<db::MemTable>(fields);
    for (const QStringList& row : pasted.rows) {
        // Cells go in row by row between beginRow and endRow, in column order. finishAppend closes
        // the append phase before the table is shown.
        table->beginRow();
        for (const QString& cell : row)
            table->addText(QStringView(cell));
        table->endRow();
    }
    table->finishAppend();
    // The previous dataset is closed first. If showing the new one fails, the grid is left empty
    // and m_fields is cleared to match.
    GridFrame->CloseGridFrame();
    if (const db::Result<> shown = GridFrame->ShowDataset(table); !shown.ok()) {
        Message(shown.message());
        m_fields.clear();
        return;
    }
    // Column names are recorded only once the grid shows the table, so Generate never runs against
    // names with no data behind them.
    m_fields = pasted.fields;
}

void TfrmScriptMapper::btGenerateClick()
{
    const QString templ = memTemplate->toPlainText();
    // A blank template generates nothing and shows no message.
    if (templ.trimmed().isEmpty())
        return;
    const db::MemTablePtr table = GridFrame->Dataset();
    // Without a successful paste, or with no dataset in the grid, the user gets the no-data text
    // instead of an empty script.
    if (m_fields.isEmpty() || !table) {
        Message(ScriptMapperNoDataText());
        return;
    }
    // The grid may be sorted: rows go out in the order the grid shows them.
    const int rows = table->recordCount();
    // The range is the record count, and the callback below reports the rows done against it.
    QProgressDialog progress(QStringLiteral("Generating the script..."), QStringLiteral("Cancel"), 0, rows, this);
    progress.setWindowModality(Qt::WindowModal);
    // Runs shorter than 500 ms finish before the dialog appears. Window modality blocks input to
    // this window and its parents while events are processed.
    progress.setMinimumDuration(500);
    const db::Result<QString> script = GenerateScript(templ, m_fields, *table, [&](int done) {
        progress.setValue(done);
        // Processing events keeps the dialog painted and lets its Cancel button register. The
        // returned flag is false once Cancel has been pressed.
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    });
    // The dialog is reset before any message, so it does not stay over the message box.
    progress.reset();
    if (!script.ok()) {
        Message(script.message());
        return;
    }
    if (progress.wasCanceled())
        return;
    // The script is handed on only when an OpenScript hook is set; otherwise it is dropped.
    if (OpenScript)
        OpenScript(script.value());
}
