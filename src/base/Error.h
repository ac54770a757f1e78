#pragma once

#include <QString>

namespace base {

// What went wrong in a fallible call of any library. It travels inside a Result (Result.h); an
// Error object always describes a failure, never success. The data-access layer's messages start
// with the driver's tag in brackets, e.g. "[SQLite] ..." or "[PG] ...".
struct Error {
    QString message;
    int nativeCode = 0; // the client library's or server's own code, 0 when none
    QString sqlState;   // five-character SQLSTATE where the library has one
    int layerCode = 0;  // one of the codes below, 0 for none

    // Codes of the data-access layer a caller may act on.
    enum : int {
        ObjectNotFound = 1501, // a metadata request named an object that does not exist
        Cancelled = 1700,      // the command was cancelled (cancel() or a time-out)
        NotConnected = 1701,
        DriverUnavailable = 1702,
    };

    static Error make(const QString& message, int nativeCode = 0, const QString& sqlState = {},
                      int layerCode = 0)
    {
        return Error{message, nativeCode, sqlState, layerCode};
    }
};

} // namespace base
