/*
 * Builds the status bar as one row: a link-aware status label taking the spare width, and a notice
 * area hidden until a notice is shown. The status text can clear itself through the single timer
 * tmrStatus. Notices are texts indexed from zero; the shown one's index sits in the notice area's
 * "Tag" property, so the close button can mark it closed and report it through noticeClosed.
 * Closed indexes can be read and restored, and ShowStatusBarToolTip refuses a closed notice.
 */
#include "TMainStatusBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include "AppIcons.h"
#include "controls/Theme.h"
#include "controls/THtmlLabel.h"

TMainStatusBar::TMainStatusBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SB"));
    setFixedHeight(22);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(4, 0, 0, 0);
    h->setSpacing(0);

    lbStatus0 = new THtmlLabel(this);
    lbStatus0->setObjectName(QStringLiteral("lbStatus0"));
    lbStatus0->setLinkColor(0xFF14A9F5);
    lbStatus0->setWordWrap(false);
    lbStatus0->setOnLinkClick([this](THtmlLabel*, const QString& href) { Q_EMIT linkClicked(href); });
    // Stretch 1 gives the status text all the width the notice area does not take.
    h->addWidget(lbStatus0, 1);

    loStatusBarToolTip = new QWidget(this);
    loStatusBarToolTip->setObjectName(QStringLiteral("loStatusBarToolTip"));
    // At least 550 wide, and as wide as its text needs.
    loStatusBarToolTip->setMinimumWidth(550);
    auto* n = new QHBoxLayout(loStatusBarToolTip);
    n->setContentsMargins(0, 0, 2, 0);
    n->setSpacing(2);
    imgStatusBarToolTip = new QLabel(loStatusBarToolTip);
    imgStatusBarToolTip->setFixedSize(22, 22);
    n->addWidget(imgStatusBarToolTip);
    lbStatusBarToolTip = new QLabel(loStatusBarToolTip);
    lbStatusBarToolTip->setObjectName(QStringLiteral("lbStatusBarToolTip"));
    n->addWidget(lbStatusBarToolTip, 1);
    sbCloseStatusBarToolTip = new QToolButton(loStatusBarToolTip);
    sbCloseStatusBarToolTip->setObjectName(QStringLiteral("sbCloseStatusBarToolTip"));
    sbCloseStatusBarToolTip->setFixedSize(18, 18);
    sbCloseStatusBarToolTip->setAutoRaise(true);
    sbCloseStatusBarToolTip->setIconSize(QSize(14, 14));
    n->addWidget(sbCloseStatusBarToolTip);
    h->addWidget(loStatusBarToolTip);
    loStatusBarToolTip->hide();
    connect(sbCloseStatusBarToolTip, &QToolButton::clicked, this, &TMainStatusBar::CloseNotice);

    tmrStatus = new QTimer(this);
    tmrStatus->setObjectName(QStringLiteral("tmrStatus"));
    // The timer is not single-shot, so it stops itself here and fires once per SetStatusText.
    connect(tmrStatus, &QTimer::timeout, this, [this] {
        lbStatus0->setText(QString());
        tmrStatus->stop();
    });
    ApplyTheme();
}

void TMainStatusBar::ApplyTheme()
{
    imgStatusBarToolTip->setPixmap(AppIcons::themed(AppIcons::Info).pixmap(22, 22));
    AppIcons::setButtonImage(sbCloseStatusBarToolTip, AppIcons::Close);
    QPalette p = lbStatus0->palette();
    p.setColor(QPalette::WindowText, Theme::colors(Theme::isDark()).treeText);
    lbStatus0->setPalette(p);
}

void TMainStatusBar::SetStatusText(const QString& text, int seconds)
{
    lbStatus0->setText(text);
    if (seconds > 0) {
        // Stopping and starting restarts the count from now, e.g. seconds = 5 clears the text five
        // seconds after this call even if an earlier time-out was nearly over.
        tmrStatus->stop();
        tmrStatus->setInterval(seconds * 1000);
        tmrStatus->start();
    }
}

QString TMainStatusBar::StatusText() const
{
    return lbStatus0->text();
}

void TMainStatusBar::SetNotices(const QStringList& texts)
{
    m_notices.clear();
    // Each notice's Index is its position and every notice starts open, so closed marks made
    // before this call are dropped.
    for (int i = 0; i < texts.size(); ++i)
        m_notices.append({i, texts[i], false});
}

void TMainStatusBar::SetClosedNotices(const QSet<int>& closed)
{
    // Notices missing from `closed` become open again; indexes with no notice match nothing and
    // are ignored.
    for (TStatusBarToolTip& n : m_notices)
        n.WasClosed = closed.contains(n.Index);
}

QSet<int> TMainStatusBar::ClosedNotices() const
{
    QSet<int> closed;
    for (const TStatusBarToolTip& n : m_notices)
        if (n.WasClosed)
            closed.insert(n.Index);
    return closed;
}

void TMainStatusBar::ShowStatusBarToolTip(int index)
{
    if (index < 0 || index >= m_notices.size() || m_notices[index].WasClosed)
        return;
    lbStatusBarToolTip->setText(m_notices[index].Text);
    lbStatusBarToolTip->setToolTip(m_notices[index].Text);
    // Kept on the widget so CloseNotice knows which notice to mark.
    loStatusBarToolTip->setProperty("Tag", index);
    loStatusBarToolTip->show();
}

bool TMainStatusBar::NoticeShown() const
{
    return !loStatusBarToolTip->isHidden();
}

void TMainStatusBar::CloseNotice()
{
    loStatusBarToolTip->hide();
    // The Tag was set when the notice was shown; the range check covers a notice list replaced
    // since then.
    const int index = loStatusBarToolTip->property("Tag").toInt();
    if (index >= 0 && index < m_notices.size()) {
        m_notices[index].WasClosed = true;
        Q_EMIT noticeClosed(index);
    }
}
