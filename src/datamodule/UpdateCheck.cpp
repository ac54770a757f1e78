/*
 * Fetches a web page with a blocking HTTP GET and turns the result into the text the update check
 * shows. Download runs a local event loop until the reply finishes, and then folds a cancel from
 * the progress callback, a non-2xx status, a transfer timeout or a network error into one error
 * message that starts with the URL. Check calls Download without a progress callback and hands the
 * UTF-8 decoded body to the page parser. ResultText and CheckFailedText only format an Outcome or
 * an error for the caller.
 */
#include "UpdateCheck.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "text/UpdatePage.h"

namespace UpdateCheck {

db::Result<QByteArray> Download(const QString& url, const QByteArray& userAgent, int timeoutMs,
                                const Progress& progress)
{
    // Built once so that every failure branch below carries the same "Error on connect to: <url>"
    // head followed by CR LF.
    const QString prefix = QStringLiteral("Error on connect to: ") + url + QStringLiteral("\r\n");
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    // Redirects are followed, but never from HTTPS down to HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    // No byte for this long, in any phase, ends the transfer.
    request.setTransferTimeout(timeoutMs);
    // The reply is deleted by hand before returning, while the local manager still exists.
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    bool aborted = false;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (progress)
        QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
            // The flag makes sure the callback is not asked again after it has refused once, and
            // that abort() is called only once.
            if (!aborted && !progress(received, total)) {
                aborted = true;
                reply->abort();
            }
        });
    // Skips the loop when the reply has already finished, because a finished signal sent before
    // the connect would never quit it.
    if (!reply->isFinished())
        loop.exec();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    QString failure;
    // A user abort is checked first because it also shows up as OperationCanceledError. A valid
    // status means the server answered. An OperationCanceledError without our abort then comes
    // from the transfer timeout.
    if (aborted) {
        failure = QStringLiteral("Operation cancelled");
    } else if (status.isValid()) {
        const int code = status.toInt();
        // For example, status 404 gives "404 Not Found", using the server's reason phrase.
        if (code < 200 || code > 299)
            failure = QStringLiteral("%1 %2").arg(code).arg(
                reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    } else if (reply->error() == QNetworkReply::OperationCanceledError) {
        failure = QStringLiteral("The server did not answer within %1 ms").arg(timeoutMs);
    } else {
        failure = reply->errorString();
    }
    // A 2xx status can still come with a transport error, for example a body cut off midway; that
    // case fails too.
    if (failure.isEmpty() && reply->error() != QNetworkReply::NoError)
        failure = reply->errorString();
    // The body is read before the reply is deleted.
    const QByteArray body = reply->readAll();
    delete reply;
    if (!failure.isEmpty())
        return db::Error{prefix + failure};
    return body;
}

Outcome Check(const QString& pageUrl, int currentVersion, int timeoutMs)
{
    const db::Result<QByteArray> page = Download(pageUrl, QByteArrayLiteral("Skarvo Update Check"), timeoutMs);
    if (!page.ok())
        return {false, page.error().message};
    // downloaded is true even when the parser finds nothing newer, so text may then be empty.
    return {true, text::UpdateTextFromPage(QString::fromUtf8(page.value()), currentVersion)};
}

QString ResultText(const Outcome& outcome, bool returnErrorResult)
{
    // A failed download gives its error text only when the caller asks for it; a successful one
    // always returns its text.
    if (outcome.downloaded || returnErrorResult)
        return outcome.text;
    return QString();
}

QString CheckFailedText(const QString& error)
{
    return QStringLiteral("Could not check for updates.\r\n\r\n") + error;
}

} // namespace UpdateCheck
