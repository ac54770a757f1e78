#pragma once

#include <QApplication>

#include <exception>
#include <functional>

// The windowed program's application object. An exception that leaves an event handler is not
// allowed to unwind through the event loop: it is caught here and handed to the exception
// handler the main window installs (which keeps the users' texts, saves the settings and
// reports it). Without a handler it is reported on stderr.
class TSkarvoApplication : public QApplication {
    Q_OBJECT
public:
    using TExceptionHandler = std::function<void(std::exception_ptr)>;

    TSkarvoApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Installs the handler for exceptions caught by notify(); returns the previous one.
    static TExceptionHandler SetExceptionHandler(TExceptionHandler handler);
    static const TExceptionHandler& ExceptionHandler();
};
