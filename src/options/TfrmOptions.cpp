/*
 * Builds the three-page options dialog and ties every control directly to the shared Settings
 * object, so a change takes effect while the dialog is still open. The constructor creates the
 * pages, fills the controls through ShowSettings, and restyles the theme buttons whenever the
 * theme notifier reports a style change. exec takes an OptionValues snapshot before the dialog
 * runs. When the dialog is not accepted, RevertTo writes that snapshot back, refreshes the
 * controls and announces the theme or font again. m_stored holds the values last taken as stored,
 * after a read or a save, and ValuesForFile hands them out while a visit is open.
 */
#include "TfrmOptions.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "TOptionsMenu.h"
#include "TfrmFontDialog.h"
#include "controls/SQLFontFamily.h"
#include "controls/TThemeNotifier.h"
#include "controls/TfMessageDlg.h"
#include "controls/Theme.h"
#include "datamodule/FileAssociation.h"
#include "datamodule/Settings.h"

namespace {
QLabel* caption(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    return l;
}
} // namespace

TfrmOptions::TfrmOptions(Settings& settings, QWidget* parent) : QDialog(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    resize(640, 480);

    // The menu's entries are in the same order as the pages added to tcOptions below, and the
    // menu's index is used directly as the stack index. A new page must therefore go into both
    // lists at the same position, and into the Page enum.
    lbMenu = new TOptionsMenu({QStringLiteral("General"), QStringLiteral("Connection"),
                               QStringLiteral("Appearance")}, this);
    lbMenu->setFixedWidth(160);
    tcOptions = new QStackedWidget(this);
    tcOptions->setObjectName(QStringLiteral("tcOptions"));
    tcOptions->addWidget(CreateGeneralPage());
    tcOptions->addWidget(CreateConnectionPage());
    tcOptions->addWidget(CreateAppearancePage());
    connect(lbMenu, &TOptionsMenu::currentChanged, tcOptions, &QStackedWidget::setCurrentIndex);

    btSave = new QPushButton(QStringLiteral("Save"), this);
    btSave->setObjectName(QStringLiteral("btSave"));
    // Save is the default button, so Enter in a check box or spin box accepts the dialog. The
    // other buttons turn auto-default off, so focusing one of them does not take Enter over.
    btSave->setDefault(true);
    btSave->setAutoDefault(true);
    connect(btSave, &QPushButton::clicked, this, &QDialog::accept);
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setAutoDefault(false);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(lbMenu);
    body->addWidget(tcOptions, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 8, 10, 10);
    buttons->addStretch(1);
    buttons->addWidget(btSave);
    buttons->addWidget(btCancel);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addLayout(body, 1);
    v->addLayout(buttons);

    // rect() already has the 640x480 size from resize, so the dialog's centre lands on the centre
    // of the primary screen's free area. Without a screen the position is left as it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Must run after all three pages exist, because ShowValues writes to a control on each of
    // them.
    ShowSettings();
    // A theme switch from anywhere, including this dialog's own buttons or a revert, restyles the
    // theme buttons and repaints the menu.
    connect(&TThemeNotifier::instance(), &TThemeNotifier::styleChanged, this, [this] {
        ShowTheme();
        lbMenu->update();
    });
}

TfrmOptions::~TfrmOptions() = default;

QWidget* TfrmOptions::CreateGeneralPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tiGeneral"));
    btAssociate = new QPushButton(QStringLiteral("Associate to *.SQL"), page);
    btAssociate->setObjectName(QStringLiteral("btAssociate"));
    btAssociate->setAutoDefault(false);
    connect(btAssociate, &QPushButton::clicked, this, &TfrmOptions::btAssociateClick);
    cbShowSystemObjects = new QCheckBox(QStringLiteral("Show System Objects"), page);
    cbShowSystemObjects->setObjectName(QStringLiteral("cbShowSystemObjects"));
    // There is no staging: each toggle or value change writes into the live settings at once, and
    // only exec's revert undoes it.
    connect(cbShowSystemObjects, &QCheckBox::toggled, this,
            [this](bool on) { m_settings.showSystemObjects = on; });

    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(20, 16, 20, 16);
    v->setSpacing(10);
    auto* row = new QHBoxLayout;
    row->addWidget(btAssociate);
    row->addStretch(1);
    v->addLayout(row);
    v->addSpacing(10);
    v->addWidget(caption(QStringLiteral("Database Tree Options:"), page));
    v->addWidget(cbShowSystemObjects);
    v->addStretch(1);
    return page;
}

QWidget* TfrmOptions::CreateConnectionPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tiConnection"));
    cbRestoreConnsOnStart = new QCheckBox(QStringLiteral("Restore Connections on App. Start"), page);
    cbRestoreConnsOnStart->setObjectName(QStringLiteral("cbRestoreConnsOnStart"));
    // Although hidden, the box is still filled by ShowValues and restored by a revert, so its
    // value passes through the dialog unchanged.
    cbRestoreConnsOnStart->setVisible(false); // the value comes from the settings file only
    connect(cbRestoreConnsOnStart, &QCheckBox::toggled, this,
            [this](bool on) { m_settings.restoreConnsOnStart = on; });

    sbConnTO = new QSpinBox(page);
    sbConnTO->setObjectName(QStringLiteral("sbConnTO"));
    // QSpinBox clamps a stored value outside this range when it is shown. Because ShowValues
    // blocks signals, the clamped figure reaches the settings only after the user edits the box.
    sbConnTO->setRange(Settings::kConnTOMin, Settings::kConnTOMax);
    connect(sbConnTO, &QSpinBox::valueChanged, this, [this](int v) { m_settings.connTO = v; });
    sbQueryExecTO = new QSpinBox(page);
    sbQueryExecTO->setObjectName(QStringLiteral("sbQueryExecTO"));
    // The limits and the stored queryExecTO are converted to int because QSpinBox works in int.
    sbQueryExecTO->setRange(int(Settings::kQueryExecTOMin), int(Settings::kQueryExecTOMax));
    connect(sbQueryExecTO, &QSpinBox::valueChanged, this, [this](int v) { m_settings.queryExecTO = v; });
    sbHistorySize = new QSpinBox(page);
    sbHistorySize->setObjectName(QStringLiteral("sbHistorySize"));
    sbHistorySize->setRange(Settings::kHistorySizeMin, Settings::kHistorySizeMax);
    // Large counts are shown with the locale's thousands separator, for example 10000 as "10,000".
    sbHistorySize->setGroupSeparatorShown(true);
    sbHistorySize->setToolTip(QStringLiteral("How many runs the history keeps; the oldest go first"));
    connect(sbHistorySize, &QSpinBox::valueChanged, this, [this](int v) { m_settings.historySize = v; });

    auto* g = new QGridLayout(page);
    g->setContentsMargins(20, 16, 20, 16);
    g->setHorizontalSpacing(12);
    g->setVerticalSpacing(10);
    g->addWidget(caption(QStringLiteral("Connection Timeout, sec."), page), 0, 0);
    g->addWidget(sbConnTO, 0, 1);
    g->addWidget(caption(QStringLiteral("Query Execution Timeout, sec."), page), 1, 0);
    g->addWidget(sbQueryExecTO, 1, 1);
    g->addWidget(caption(QStringLiteral("History Size, runs"), page), 2, 0);
    g->addWidget(sbHistorySize, 2, 1);
    // The empty third column and fourth row take the spare space, so the captions and spin boxes
    // keep their natural size in the top-left corner.
    g->setColumnStretch(2, 1);
    g->setRowStretch(3, 1);
    return page;
}

QWidget* TfrmOptions::CreateAppearancePage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tiAppearance"));
    btDark = new QPushButton(QStringLiteral("Dark"), page);
    btDark->setObjectName(QStringLiteral("btDark"));
    btLight = new QPushButton(QStringLiteral("Light"), page);
    btLight->setObjectName(QStringLiteral("btLight"));
    // Both theme buttons are checkable and share one style sheet. Which one is checked is set only
    // by ThemeButtonClick and ShowTheme, since a click would otherwise toggle a pressed button
    // off.
    for (QPushButton* b : {btDark, btLight}) {
        b->setCheckable(true);
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }
    connect(btDark, &QPushButton::clicked, this, [this] { ThemeButtonClick(true); });
    connect(btLight, &QPushButton::clicked, this, [this] { ThemeButtonClick(false); });

    // A flat button serves as a clickable caption. ShowSQLFont writes its text and draws it in the
    // chosen font.
    lbSQLFont = new QPushButton(page);
    lbSQLFont->setObjectName(QStringLiteral("lbSQLFont"));
    lbSQLFont->setFlat(true);
    lbSQLFont->setAutoDefault(false);
    lbSQLFont->setCursor(Qt::PointingHandCursor);
    lbSQLFont->setToolTip(QStringLiteral("Click to choose the SQL editor font"));
    connect(lbSQLFont, &QPushButton::clicked, this, &TfrmOptions::lbSQLFontClick);

    auto* g = new QGridLayout(page);
    g->setContentsMargins(20, 16, 20, 16);
    g->setHorizontalSpacing(12);
    g->setVerticalSpacing(14);
    g->addWidget(caption(QStringLiteral("Theme"), page), 0, 0);
    auto* themes = new QHBoxLayout;
    themes->setSpacing(0);
    themes->addWidget(btDark);
    themes->addWidget(btLight);
    themes->addStretch(1);
    g->addLayout(themes, 0, 1);
    g->addWidget(caption(QStringLiteral("SQL Font"), page), 1, 0);
    g->addWidget(lbSQLFont, 1, 1, Qt::AlignLeft);
    g->setColumnStretch(1, 1);
    g->setRowStretch(2, 1);
    return page;
}

void TfrmOptions::ShowSettings()
{
    // Order matters: the controls show the values first, and then those same values become the
    // stored snapshot.
    ShowValues();
    MarkStored();
}

void TfrmOptions::ShowValues()
{
    // Blocking signals keeps the toggled and valueChanged lambdas from writing the displayed
    // values back into m_settings while the controls are filled. The theme buttons need no blocker
    // because they react to clicked, which setChecked does not emit.
    const QSignalBlocker b1(cbShowSystemObjects), b2(cbRestoreConnsOnStart), b3(sbConnTO), b4(sbQueryExecTO), b5(sbHistorySize);
    cbShowSystemObjects->setChecked(m_settings.showSystemObjects);
    cbRestoreConnsOnStart->setChecked(m_settings.restoreConnsOnStart);
    sbConnTO->setValue(m_settings.connTO);
    sbQueryExecTO->setValue(int(m_settings.queryExecTO));
    sbHistorySize->setValue(m_settings.historySize);
    ShowTheme();
    ShowSQLFont();
}

void TfrmOptions::MarkStored()
{
    m_stored = OptionValues::of(m_settings);
}

OptionValues TfrmOptions::ValuesForFile() const
{
    // isVisible marks an open visit. The modal run keeps it true until accept or reject hides the
    // dialog.
    return isVisible() ? m_stored : OptionValues::of(m_settings);
}

int TfrmOptions::exec()
{
    // The snapshot is taken as the visit starts. Any result other than Accepted counts as a
    // cancel, whether Cancel, Esc or the close box, and triggers the revert.
    const OptionValues before = OptionValues::of(m_settings);
    const int result = QDialog::exec();
    if (result != QDialog::Accepted)
        RevertTo(before);
    return result;
}

void TfrmOptions::RevertTo(const OptionValues& before)
{
    // An unchanged visit returns here, so no refresh and no theme or style notification goes out.
    const OptionValues left = OptionValues::of(m_settings);
    if (left == before)
        return;
    before.applyTo(m_settings);
    ShowValues();
    // The font dialog exists only if it was opened. Its selection is reset so the next visit shows
    // the reverted font rather than the cancelled choice.
    if (m_fontDialog)
        m_fontDialog->Preselect(before.sqlFontFamily, before.sqlFontSize);
    // A theme change takes precedence because Theme::select already announces everything.
    // notifyStyleChanged is needed only when just the font changed, for example when family or
    // size went from A 12 to B 14 under the same theme. When only non-visual values differ,
    // nothing is announced.
    if (left.darkTheme != before.darkTheme)
        Theme::select(before.darkTheme); // tells every window, the fonts are read again too
    else if (left.sqlFontFamily != before.sqlFontFamily || left.sqlFontSize != before.sqlFontSize)
        Theme::notifyStyleChanged();
}

int TfrmOptions::CurrentPage() const
{
    return tcOptions->currentIndex();
}

void TfrmOptions::SelectPage(int page)
{
    lbMenu->SetCurrentIndex(page);
}

QString TfrmOptions::FontCaption(const QString& family, int size)
{
    // For example, family "Mono" and size 12 give "Mono 12".
    return family + QLatin1Char(' ') + QString::number(size);
}

void TfrmOptions::ShowTheme()
{
    btDark->setChecked(m_settings.darkTheme);
    btLight->setChecked(!m_settings.darkTheme);
    // The colours follow the theme actually in force rather than m_settings.darkTheme. Before
    // Theme::select has run they can lag behind, and the styleChanged connection calls this method
    // again afterwards.
    const Theme::Colors c = Theme::colors(Theme::isDark());
    const QString sheet = QStringLiteral(
        "QPushButton { border: 1px solid %1; padding: 4px 12px; background: %2; color: %3; }"
        "QPushButton:checked { background: %4; border-color: %4; color: white; }")
        .arg(c.gray.name(), c.gridHeader.name(), c.treeText.name(), c.selection.name());
    btDark->setStyleSheet(sheet);
    btLight->setStyleSheet(sheet);
}

void TfrmOptions::ShowSQLFont()
{
    QFont f = lbSQLFont->font();
    // The label is drawn in the family that SQLFontFamily returns for the stored name, while the
    // caption shows the stored name itself.
    f.setFamily(SQLFontFamily(m_settings.sqlFontFamily));
    // A size below 1 is drawn at 1 because QFont needs a positive point size. The caption still
    // shows the stored figure, for example "Mono 0".
    f.setPointSize(std::max(1, m_settings.sqlFontSize));
    lbSQLFont->setFont(f);
    lbSQLFont->setText(FontCaption(m_settings.sqlFontFamily, m_settings.sqlFontSize));
}

void TfrmOptions::btAssociateClick()
{
    SqlFileAssociation association;
    association.executable = QCoreApplication::applicationFilePath();
    association.iconFile = IconFile;
    // Every failing result gives the same message, and the error text of the result is not shown.
    if (const db::Result<> r = association.Associate(); !r.ok())
        ShowMessageDlg(QStringLiteral("Could not create file associations. Administrator privileges required"),
                       mtError, mbOK);
}

void TfrmOptions::ThemeButtonClick(bool dark)
{
    // The clicked button ends pressed in every case; the other is released.
    m_settings.darkTheme = dark;
    btDark->setChecked(dark);
    btLight->setChecked(!dark);
    Theme::select(dark);
}

void TfrmOptions::lbSQLFontClick()
{
    if (!m_fontDialog) {
        // Created once: later visits keep the last selection.
        m_fontDialog = new TfrmFontDialog(this);
        // An unset CurrentEditorFont is treated like "no tab". The family is then left to
        // Preselect and the size falls back to the dialog's default.
        const std::optional<QFont> editor = CurrentEditorFont ? CurrentEditorFont() : std::nullopt;
        m_fontDialog->Preselect(editor ? std::optional<QString>(editor->family()) : std::nullopt,
                                editor ? editor->pointSize() : TfrmFontDialog::kDefaultSize);
    }
    // Cancelling the font dialog leaves the settings and the caption untouched.
    if (m_fontDialog->exec() != QDialog::Accepted)
        return;
    const QString family = m_fontDialog->SelectedFamily();
    const int size = m_fontDialog->SelectedSize();
    // An empty family or no selected size, which SelectedSize reports as 0, is ignored rather than
    // stored.
    if (family.isEmpty() || size <= 0)
        return;
    m_settings.sqlFontFamily = family;
    m_settings.sqlFontSize = size;
    ShowSQLFont();
    // The announcement reaches this dialog's own styleChanged handler as well as every other
    // window that reads the SQL font.
    Theme::notifyStyleChanged();
}
