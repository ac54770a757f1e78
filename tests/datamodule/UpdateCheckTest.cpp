// The page download and the check against a local HTTP server, never the internet.
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "LocalHttpServer.h"
#include "TestEnv.h"
#include "datamodule/ProgramInfo.h"
#include "datamodule/UpdateCheck.h"

namespace {
const QByteArray kPage = "<html><body><h1>Skarvo</h1>\n"
                         "<h2>v1.2 Build 9 (2027-03-01)</h2><ul><li>Faster grids</li></ul>\n"
                         "<h2>v1.1 Build 7 (2027-01-10)</h2><ul><li>Dark theme</li></ul>\n"
                         "<h2>v1.0 Build 5 (2026-12-01)</h2><ul><li>First</li></ul>\n";
}

TEST(UpdateCheck, CurrentVersionOfThisBuild)
{
    // 105 is the current version that every Check below is passed.
    EXPECT_EQ(ProgramInfo::VersionString(), "1.0");
    EXPECT_EQ(ProgramInfo::CurrentVersionNumber(), 105);
}

TEST(UpdateCheck, PagesAndFailures)
{
    LocalHttpServer server;
    // Each route answers with a fixed status and body. "/never" accepts and stays silent. The
    // missing.html case expects an unrouted path to get 404.
    server.route("/history.html", 200, kPage);
    server.route("/current.html", 200, "<h2>v1.0 Build 5 (2026-12-01)</h2><ul><li>First</li></ul>");
    server.route("/other.html", 200, "<h2>Coming soon</h2><ul><li>Plans</li></ul>" + kPage);
    server.route("/broken", 500, "oops");
    server.silent("/never");
    // Text for history: each newer heading on its own line, each item as an indented bullet, CRLF
    // line ends and a blank line after each section. The current page gives empty text, as does a
    // page whose first heading carries no version, even though newer versions follow it.
    struct Case {
        const char* path;
        bool downloaded;
        QString text;
    } cases[] = {
        {"/history.html", true,
         "v1.2 Build 9 (2027-03-01)\r\n  • Faster grids\r\n\r\nv1.1 Build 7 (2027-01-10)\r\n  • Dark theme\r\n\r\n"},
        {"/current.html", true, ""},
        {"/other.html", true, ""},
        {"/missing.html", false, "Error on connect to: " + server.url("/missing.html") + "\r\n404 Not Found"},
        {"/broken", false, "Error on connect to: " + server.url("/broken") + "\r\n500 Error"},
    };
    for (const Case& c : cases) {
        // Arguments are the page URL, the current version and the time-out in milliseconds.
        const UpdateCheck::Outcome o = UpdateCheck::Check(server.url(c.path), 105, 5000);
        EXPECT_EQ(o.downloaded, c.downloaded) << c.path;
        EXPECT_EQ(o.text, c.text) << c.path;
        // What the check returns at start (silent) and on demand.
        EXPECT_EQ(UpdateCheck::ResultText(o, false), c.downloaded ? c.text : QString()) << c.path;
        EXPECT_EQ(UpdateCheck::ResultText(o, true), c.text) << c.path;
    }
    // The server records the User-Agent header of the last request it received.
    EXPECT_EQ(server.lastUserAgent(), "Skarvo Update Check");

    // A server that accepts and never answers: the wait ends with the time-out.
    QElapsedTimer t;
    // The 400 ms time-out must end the wait well within 5 s, and the error must still name the
    // URL.
    t.start();
    const UpdateCheck::Outcome silent = UpdateCheck::Check(server.url("/never"), 105, 400);
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_FALSE(silent.downloaded);
    EXPECT_TRUE(silent.text.startsWith("Error on connect to: " + server.url("/never") + "\r\n")) << silent.text.toStdString();
    // Nobody listening.
    const UpdateCheck::Outcome refused = UpdateCheck::Check("http://127.0.0.1:1/history.html", 105, 2000);
    EXPECT_FALSE(refused.downloaded);
    EXPECT_TRUE(refused.text.startsWith("Error on connect to: http://127.0.0.1:1/history.html\r\n")) << refused.text.toStdString();
}

TEST(UpdateCheck, DownloadReportsProgressAndCanBeAborted)
{
    LocalHttpServer server;
    const QByteArray big(300000, 'x');
    server.route("/file.bin", 200, big);
    qint64 last = 0;
    // The callback gets the bytes received so far, and returning true lets the transfer go on. Its
    // last report must equal the full 300,000 bytes.
    const db::Result<QByteArray> whole = UpdateCheck::Download(server.url("/file.bin"), "UA", 5000,
                                                               [&](qint64 received, qint64) {
                                                                   last = received;
                                                                   return true;
                                                               });
    ASSERT_OK(whole);
    EXPECT_EQ(whole.value(), big);
    EXPECT_EQ(last, big.size());
    const db::Result<QByteArray> aborted =
        UpdateCheck::Download(server.url("/file.bin"), "UA", 5000, [](qint64, qint64) { return false; });
    ASSERT_FALSE(aborted.ok());
    EXPECT_TRUE(aborted.error().message.endsWith("Operation cancelled")) << aborted.error().message.toStdString();
}
