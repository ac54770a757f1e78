#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

#include "db/Result.h"

// The update check without its window and settings side: the page download and the update text.
// Everything here blocks the calling thread (it runs its own event loop) and may run on a task.
namespace UpdateCheck {

constexpr int kTimeoutMs = 10000;

// Called while a body arrives: bytes received and in total (total -1 while unknown). Returning
// false aborts the download.
using Progress = std::function<bool(qint64 received, qint64 total)>;

// An HTTP GET with redirects followed. Status 2xx gives the body; another status the error
// "Error on connect to: <url>\r\n<code> <reason>"; a failure of the connection or a server that
// stays silent for `timeoutMs` (while connecting, sending or waiting for data) the error
// "Error on connect to: <url>\r\n<message>".
db::Result<QByteArray> Download(const QString& url, const QByteArray& userAgent, int timeoutMs = kTimeoutMs,
                                const Progress& progress = {});

struct Outcome {
    bool downloaded = false; // the page was read (the day of the check is then recorded)
    QString text;            // the update text, or the download's error text
};

// Downloads the version-history page and extracts the versions newer than `currentVersion`.
Outcome Check(const QString& pageUrl, int currentVersion, int timeoutMs = kTimeoutMs);

// What NewVersionAvailable returns for an outcome: the update text (empty when nothing is newer);
// after a failed download the error text when `returnErrorResult`, otherwise empty.
QString ResultText(const Outcome& outcome, bool returnErrorResult);

// What the on-demand check tells when the page could not be read: that the check failed, an
// empty line, then the download's error.
QString CheckFailedText(const QString& error);

} // namespace UpdateCheck
