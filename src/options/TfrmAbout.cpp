/*
 * Builds a fixed 500 by 300 frameless dialog: the icon with a drop shadow on the left, and the
 * product name, version and home-page link stacked beside it. The Close button sits at the bottom
 * right. Because the window has no frame, paintEvent fills the background with BackgroundColor,
 * which checks the theme on every paint, so a theme change shows on the next repaint.
 */
#include "TfrmAbout.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/QoSystem.h"
#include "controls/THtmlLabel.h"
#include "controls/Theme.h"
#include "datamodule/ProgramInfo.h"
#include "datamodule/SettingsDir.h"

TfrmAbout::TfrmAbout(const QString& iconFile, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(500, 300);

    imgIcon = new QLabel(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    // The label keeps its fixed size even when no pixmap is set, so the layout does not shift.
    imgIcon->setFixedSize(128, 116);
    imgIcon->setAlignment(Qt::AlignCenter);
    const QIcon icon(iconFile);
    // An unreadable or missing file gives a null icon, and the label is then left empty.
    if (!icon.isNull())
        imgIcon->setPixmap(icon.pixmap(QSize(116, 116)));
    auto* shadow = new QGraphicsDropShadowEffect(imgIcon);
    shadow->setBlurRadius(12);
    shadow->setOffset(3, 3);
    shadow->setColor(QColor(0, 0, 0, 150));
    imgIcon->setGraphicsEffect(shadow);

    lbProduct = new QLabel(ApplicationTitle(), this);
    lbProduct->setObjectName(QStringLiteral("lbProduct"));
    QFont f = lbProduct->font();
    f.setPointSize(30);
    f.setStretch(QFont::Condensed);
    lbProduct->setFont(f);
    lbProduct->setWordWrap(false);

    lbVersion = new QLabel(VersionText(), this);
    lbVersion->setObjectName(QStringLiteral("lbVersion"));

    lbHomePage = new THtmlLabel(this);
    lbHomePage->setObjectName(QStringLiteral("lbHomePage"));
    lbHomePage->setLinkColor(0xFF14A9F5);
    lbHomePage->setText(QStringLiteral("Home Page: <a href=\"%1\">%1</a>").arg(QLatin1String(ProgramInfo::kHomePage)));
    // A click on the link hands its href to QoSystem::ShellOpen.
    lbHomePage->setOnLinkClick([](THtmlLabel*, const QString& href) { QoSystem::ShellOpen(href); });

    btClose = new QPushButton(QStringLiteral("Close"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setDefault(true);
    // Close rejects; the dialog has no accept path.
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);

    auto* text = new QVBoxLayout;
    // The stretches above and below centre the text block vertically beside the icon.
    text->addStretch(1);
    text->addWidget(lbProduct);
    text->addWidget(lbVersion);
    text->addSpacing(8);
    text->addWidget(lbHomePage);
    text->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addWidget(imgIcon, 0, Qt::AlignVCenter);
    body->addSpacing(20);
    body->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btClose);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 20, 20, 16);
    v->addLayout(body, 1);
    v->addLayout(buttons);

    // Centring runs after the layout is built and the fixed size is set.
    QoSystem::CenterOnMainWindow(this);
}

QString TfrmAbout::VersionText()
{
    return ProgramInfo::VersionText();
}

QColor TfrmAbout::BackgroundColor() const
{
    // The dark theme gets an opaque dark colour; the light theme gets white.
    return Theme::isDark() ? QColor::fromRgba(0xFF2B333E) : QColor(Qt::white);
}

void TfrmAbout::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), BackgroundColor());
}
