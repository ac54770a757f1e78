/*
 * Desktop helpers for opening targets through a replaceable process-wide handler, and for placing
 * top-level windows over an owner or the visible main window. Placement is clamped to the
 * available area of that window's screen.
 */
#include "QoSystem.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMainWindow>
#include <QScreen>
#include <QUrl>
#include <QWindow>

namespace QoSystem {

namespace {

TShellOpenHandler& shellOpenHandler()
{
    // A function-local static, so it exists on first use; while it is empty, ShellOpen falls back
    // to QDesktopServices.
    static TShellOpenHandler handler;
    return handler;
}

} // namespace

void ShellOpen(const QString& target)
{
    if (target.isEmpty())
        return;
    if (const TShellOpenHandler& handler = shellOpenHandler()) {
        handler(target);
        return;
    }
    QDesktopServices::openUrl(
        QUrl::fromUserInput(target, QDir::currentPath(), QUrl::AssumeLocalFile));
}

TShellOpenHandler SetShellOpenHandler(TShellOpenHandler handler)
{
    // The old handler is returned so that a caller such as a test can restore it afterwards.
    TShellOpenHandler previous = std::move(shellOpenHandler());
    shellOpenHandler() = std::move(handler);
    return previous;
}

QWidget* MainWindow()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows)
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            return w;
    return nullptr;
}

void CenterOnMainWindow(QWidget* window)
{
    CenterOnWindow(window, nullptr);
}

void CenterOnWindow(QWidget* window, QWidget* owner)
{
    // A hidden owner is passed over for the visible main window. With neither, the primary screen
    // and its available area are used.
    QWidget* main = owner && owner->isVisible() ? owner->window() : MainWindow();
    QScreen* screen = main ? main->screen() : QGuiApplication::primaryScreen();
    QRect area = main ? main->frameGeometry() : QRect();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    // Without a main window the frame is an empty rect, so the window centres on the screen's
    // available area.
    if (!area.isValid())
        area = available;
    QRect r(QPoint(0, 0), window->size());
    r.moveCenter(area.center());
    // Right and bottom are clamped first, then left and top, so a window larger than the area
    // keeps its top-left corner visible. Example: a 1200-wide window on an area spanning 0–999 is
    // centred with left -100 and right 1099. It is moved to right 999 and left -200, and finally
    // to left 0.
    if (available.isValid()) {
        r.moveRight(std::min(r.right(), available.right()));
        r.moveBottom(std::min(r.bottom(), available.bottom()));
        r.moveLeft(std::max(r.left(), available.left()));
        r.moveTop(std::max(r.top(), available.top()));
    }
    window->move(r.topLeft());
    if (main && main->windowHandle()) {
        window->winId(); // creates the native window so that it can get a transient parent
        if (QWindow* handle = window->windowHandle())
            handle->setTransientParent(main->windowHandle());
    }
}

} // namespace QoSystem
