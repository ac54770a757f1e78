#include "TfrmSKVO.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include "Theme.h"
#include "controls/TfMessageDlg.h"
#include "datamodule/SettingsDir.h"
#include "datamodule/TDM.h"
#include "tree/TTreePane.h"

TfrmSKVO::TfrmSKVO(TDM& dm, QWidget* parent) : QMainWindow(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmSKVO"));
    FormCreate();
}

TfrmSKVO::~TfrmSKVO() = default;

Settings& TfrmSKVO::settings()
{
    return m_dm.settings();
}

QStringList TfrmSKVO::StatusBarToolTips()
{
    return {QStringLiteral("Press \"Ctrl + Space\" to show completion list, use \"Esc\" to hide it"),
            QStringLiteral("In case of SQL query error, try to run it with different options. Click "
                           "3-dots button near to Execute button")};
}

void TfrmSKVO::FormCreate()
{
    setWindowTitle(ApplicationTitle());
    resize(1000, 600);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    LoadObligatoryParameters();
    MessageDlg(); // the program's message dialog exists from now on
    setCentralWidget(new TTreePane(m_dm, this));
}

void TfrmSKVO::LoadObligatoryParameters()
{
    Settings::Defaults defaults;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        defaults.tcrsHeight = screen->size().height() / 4;
    defaults.sqlFontFamily = QApplication::font().family();
    settings().load(m_dm.FSettingsINI(), defaults, static_cast<int>(StatusBarToolTips().size()),
                    [](const QString& path) { return QFileInfo(path).isFile(); });
    FTreeWidth = static_cast<float>(settings().treeWidth);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        Theme::apply(*app, settings().darkTheme);
}

void TfrmSKVO::SaveObligatoryParameters()
{
    Settings& s = settings();
    const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
    s.boundsRect = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    s.isMaximized = isMaximized();
    s.treeWidth = static_cast<int>(FTreeWidth);
    s.save(m_dm.FSettingsINI(), std::nullopt);
    QString error;
    if (!m_dm.FlushSettings(&error))
        qWarning("Could not write %s: %s", qPrintable(m_dm.FSettingsINI().fileName()),
                 qPrintable(error));
}

void TfrmSKVO::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TfrmSKVO::FormShow()
{
    const Settings& s = settings();
    if (s.isMaximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        // An empty stored rectangle (none saved yet) keeps the default size instead of making
        // the window vanish.
        const BoundsRect& b = s.boundsRect;
        const QRect r(QPoint(b.left, b.top), QSize(b.right - b.left, b.bottom - b.top));
        if (r.width() > 0 && r.height() > 0)
            setGeometry(r);
    }
}

void TfrmSKVO::closeEvent(QCloseEvent* event)
{
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

bool TfrmSKVO::FormCloseQuery()
{
    SaveObligatoryParameters();
    m_dm.FSettingsINI().eraseSection(QStringLiteral("OpenedFiles"));
    const bool canClose = CloseAllTabs(true);
    m_dm.FlushSettings();
    return canClose;
}

bool TfrmSKVO::CloseAllTabs(bool)
{
    return true;
}
