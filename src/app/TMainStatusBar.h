#pragma once

#include <QList>
#include <QSet>
#include <QWidget>

class QLabel;
class QTimer;
class QToolButton;
class THtmlLabel;

// One closable status-bar notice.
struct TStatusBarToolTip {
    int Index = 0;
    QString Text;
    bool WasClosed = false;
};

// The window's status bar ("SB"): the status text lbStatus0 (mark-up and links) with its own
// time-out, and on the right the notice area with an information icon, the notice text and a
// close button. A closed notice is never shown again.
class TMainStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit TMainStatusBar(QWidget* parent = nullptr);

    // Sets the text; with `seconds` > 0 the text is emptied when that time has passed (a
    // later call restarts or, without a time-out, leaves the running timer alone).
    void SetStatusText(const QString& text, int seconds = 0);
    QString StatusText() const;

    // The notices in order; closed ones are marked.
    const QList<TStatusBarToolTip>& Notices() const { return m_notices; }
    void SetNotices(const QStringList& texts);
    // Marks the notices whose indexes are in `closed` (out-of-range indexes are ignored).
    void SetClosedNotices(const QSet<int>& closed);
    QSet<int> ClosedNotices() const;
    // Shows notice `index` unless it was closed.
    void ShowStatusBarToolTip(int index);
    bool NoticeShown() const;

    void ApplyTheme();

    THtmlLabel* lbStatus0;
    QWidget* loStatusBarToolTip;
    QLabel* imgStatusBarToolTip;
    QLabel* lbStatusBarToolTip;
    QToolButton* sbCloseStatusBarToolTip;
    QTimer* tmrStatus;

Q_SIGNALS:
    // The user closed notice `index`.
    void noticeClosed(int index);
    // A link of the status text was clicked.
    void linkClicked(const QString& target);

private:
    void CloseNotice();

    QList<TStatusBarToolTip> m_notices;
};
