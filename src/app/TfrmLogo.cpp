/*
 * Builds and paints the start-up splash: a fixed 470 x 270 frameless window, centred on the
 * primary screen, whose dark or light look comes from the DarkTheme option in Settings.ini. The
 * constructor reads that option, then creates and places the version and link labels. paintEvent
 * draws the border, the panel, the logo, the title and the progress strip from FProgress.
 * SetProgress is the only method here that changes the strip. StepAsideFor wraps a message
 * callback so the on-top splash gets out of the way while a message is open.
 */
#include "TfrmLogo.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QUrl>

#include "datamodule/ProgramInfo.h"
#include "datamodule/SettingsDir.h"
#include "text/IniFile.h"

namespace {
// Also fills the logo's wing and the progress strip; the link label's inline style repeats the
// same colour in its HTML.
constexpr QRgb kLinkColor = 0xFF14A9F5;
const char* kSiteUrl = ProgramInfo::kHomePage;
// Height in pixels of the progress strip at the bottom of the client rectangle.
constexpr int kStripHeight = 4;
// Width of the outer band around the client rectangle; both labels and paintEvent measure their
// positions from it.
constexpr int kMargin = 10;
} // namespace

TfrmLogo::TfrmLogo(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmLogo"));
    setFixedSize(470, 270);
    // The splash reads the theme from the same settings directory the program uses.
    try {
        // If getting the settings directory throws SettingsDirError, the splash falls back to the
        // dark look instead of stopping the start.
        const IniFile ini(ForceSettingsDir(ApplicationTitle()) + QStringLiteral("Settings.ini"));
        // A missing key also gives the dark look, because the default is true.
        m_dark = ini.readBool(QStringLiteral("Options"), QStringLiteral("DarkTheme"), true);
    } catch (const SettingsDirError&) {
        m_dark = true;
    }

    lbVersion = new QLabel(this);
    lbVersion->setObjectName(QStringLiteral("lbVersion"));
    lbVersion->setText(ProgramInfo::VersionText());
    QPalette pv = lbVersion->palette();
    // Same text colours as paintEvent uses, so the label matches the painted title.
    pv.setColor(QPalette::WindowText, QColor::fromRgba(m_dark ? 0xFFFFFFFF : 0xFF3F454B));
    lbVersion->setPalette(pv);
    lbVersion->setGeometry(kMargin + 20, 190, 300, 20);

    lbLink = new QLabel(this);
    lbLink->setObjectName(QStringLiteral("lbLink"));
    // The inline style sets the link's colour and removes its underline.
    lbLink->setText(QStringLiteral("<a href=\"%1\" style=\"color:#14A9F5; text-decoration:none\">skarvo.app</a>")
                        .arg(QString::fromLatin1(kSiteUrl)));
    lbLink->setTextFormat(Qt::RichText);
    lbLink->setCursor(Qt::PointingHandCursor);
    lbLink->setGeometry(kMargin + 20, 212, 300, 20);
    // openExternalLinks is left unset, so the label only emits linkActivated, and the desktop's
    // default handler opens the address.
    connect(lbLink, &QLabel::linkActivated, this,
            [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });

    // With no primary screen, the window stays where Qt places it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmLogo::SetProgress(int value)
{
    // Out-of-range values are clamped: SetProgress(150) draws a full strip, and SetProgress(-5)
    // draws an empty one.
    FProgress = std::clamp(value, 0, 100);
    // repaint, not update: the paint happens now, even while the caller keeps the event loop busy
    // with start-up work.
    repaint();
}

void TfrmLogo::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = QColor::fromRgba(m_dark ? 0xFF2B333E : 0xFFFFFFFF);
    const QColor text = QColor::fromRgba(m_dark ? 0xFFFFFFFF : 0xFF3F454B);
    // The window less a 10-pixel band on each side: a 450 x 250 rectangle at (10, 10).
    const QRect client = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    p.fillRect(rect(), m_dark ? QColor::fromRgba(0xFF20262F) : QColor::fromRgba(0xFFE8EAED));
    p.fillRect(client, fill);

    // The logo: a stylised cormorant's wing over the program's name.
    const QColor accent = QColor::fromRgba(kLinkColor);
    QPainterPath wing;
    // Points are relative to o, which is 30 right and 40 down from the client's corner. Two cubic
    // curves run from (0, 60) up to (100, 30) and back, closing a crescent.
    const QPointF o(client.left() + 30, client.top() + 40);
    wing.moveTo(o + QPointF(0, 60));
    wing.cubicTo(o + QPointF(30, 0), o + QPointF(70, 0), o + QPointF(100, 30));
    wing.cubicTo(o + QPointF(70, 20), o + QPointF(40, 30), o + QPointF(0, 60));
    p.fillPath(wing, accent);
    QFont title = font();
    title.setPointSize(34);
    title.setBold(true);
    p.setFont(title);
    p.setPen(text);
    p.drawText(QRect(client.left() + 140, client.top() + 40, 280, 70), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Skarvo"));
    QFont sub = font();
    sub.setPointSize(10);
    p.setFont(sub);
    p.drawText(QRect(client.left() + 142, client.top() + 105, 280, 20), Qt::AlignLeft,
               QStringLiteral("SQL client for many databases"));

    // Progress strip along the bottom of the client rectangle.
    const QRect strip(client.left(), client.bottom() - kStripHeight + 1, client.width(), kStripHeight);
    // The strip's background is cleared to the panel fill before the filled part is drawn.
    p.fillRect(strip, fill);
    // The width is proportional to FProgress: on the 450-pixel strip, 40 fills 180 pixels, and
    // integer division rounds down.
    const int w = strip.width() * FProgress / 100;
    p.fillRect(QRect(strip.left(), strip.top(), w, strip.height()), accent);
}

std::function<void(const QString&)> TfrmLogo::StepAsideFor(std::function<void(const QString&)> show)
{
    // The closure holds a QPointer rather than a raw pointer, so a splash deleted before a message
    // arrives is skipped instead of dereferenced.
    return [splash = QPointer<TfrmLogo>(this), show = std::move(show)](const QString& message) {
        // Only a splash that was visible is hidden and later brought back; a splash that was
        // already hidden stays hidden.
        const bool shown = splash && splash->isVisible();
        if (shown)
            splash->hide();
        show(message);
        // The splash is checked again, since it may have been deleted while show was running.
        if (shown && splash) {
            splash->show();
            // Lets the splash paint again before the start-up work continues.
            QCoreApplication::processEvents();
        }
    };
}
