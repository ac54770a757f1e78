#pragma once

#include <QString>

#include <functional>

// Error texts shown to the user all pass through these functions.

// Removes every "[FireDAC]" and "[Phys]" tag (ignoring case); nothing else changes.
QString NormalizeErrorText(const QString& text);
// "\r\n[Error Code: <code>]", appended by callers to an error text.
QString AddErrorCode(int code);
// The error-log hook: receives full error reports. It writes nothing in this release.
void AddToErrorLogDebug(const QString& text);
// Lets a caller watch the reports handed to the hook (null: nobody watches). Not thread-safe:
// set it while no error can be reported.
void SetErrorLogObserver(std::function<void(const QString&)> observer);
// The error log's path (settings directory + "skvo_error.log"), remembered at start.
void SetErrorLogPath(const QString& path);
QString ErrorLogPath();

// Error codes appended by AddErrorCode.
enum : int {
    ErrCodeCrossDbmsTable = 1001,  // a table of a cross-connection query could not be copied
    ErrCodeCrossDbmsConnect = 1002 // a connection opened for a cross-connection query failed
};
