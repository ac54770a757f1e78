#pragma once

#include <QString>

#include <functional>

class QWidget;

// Small desktop helpers shared by the windows of the program.
namespace QoSystem {

using TShellOpenHandler = std::function<void(const QString& target)>;

// Opens a web address or a file with the desktop's default application. Text without a scheme is
// taken as an address when it looks like one ("www.example.org") and as a file path otherwise.
void ShellOpen(const QString& target);
// Replaces what ShellOpen does for the rest of the process (tests record the targets instead of
// launching a browser); an empty handler restores the default. Returns the previous handler.
TShellOpenHandler SetShellOpenHandler(TShellOpenHandler handler);

// The program's visible main window, or null.
QWidget* MainWindow();
// Places a top-level window centred on the main window (or on the screen without one), keeps it
// on that screen and makes the main window its transient parent.
void CenterOnMainWindow(QWidget* window);
// The same over `owner` (the main window when `owner` is null): closing `window` returns to
// `owner`, which stays in front of the windows behind it.
void CenterOnWindow(QWidget* window, QWidget* owner);

} // namespace QoSystem
