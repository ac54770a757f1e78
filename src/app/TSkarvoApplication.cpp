/*
 * Wraps every event delivery in a catch-all: notify() hands any escaping exception to one
 * process-wide handler kept in a function-local static, which SetExceptionHandler swaps and
 * ExceptionHandler reads.
 */
#include "TSkarvoApplication.h"

#include <cstdio>

namespace {
TSkarvoApplication::TExceptionHandler& handler()
{
    static TSkarvoApplication::TExceptionHandler h;
    return h;
}
} // namespace

TSkarvoApplication::TSkarvoApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TSkarvoApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // An empty std::function tests false, so until a handler is installed the exception is
        // only reported on stderr and the event counts as not handled.
        if (handler())
            handler()(std::current_exception());
        else
            std::fputs("Unhandled exception in an event handler\n", stderr);
    }
    return false;
}

TSkarvoApplication::TExceptionHandler TSkarvoApplication::SetExceptionHandler(TExceptionHandler h)
{
    TExceptionHandler previous = std::move(handler());
    handler() = std::move(h);
    return previous;
}

const TSkarvoApplication::TExceptionHandler& TSkarvoApplication::ExceptionHandler()
{
    return handler();
}
