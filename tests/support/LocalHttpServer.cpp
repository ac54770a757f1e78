/*
 * Serves canned HTTP replies on a loopback port from a background thread. The constructor binds
 * port 0, reads back the port the system chose and starts serve(), which polls the listening
 * socket every 50 ms and handles one connection at a time in answer(). Tests register replies with
 * route() or silent() and read back request counts and the last User-Agent; these maps are shared
 * with the server thread under m_mutex. The destructor sets m_stop, joins the thread, then closes
 * the held silent connections and the listening socket.
 */
#include "LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QList>

LocalHttpServer::LocalHttpServer()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname below reads back which one, so test
    // processes running side by side do not collide.
    addr.sin_port = 0;
    ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(m_listen, 16);
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    // The thread starts only after m_port is set, so url() gives the right address as soon as the
    // constructor returns.
    m_thread = std::thread([this] { serve(); });
}

LocalHttpServer::~LocalHttpServer()
{
    // serve() checks m_stop once per 50 ms poll, so join waits about that long, plus any request
    // being answered.
    m_stop = true;
    m_thread.join();
    // Silent clients stay open until here, so the client under test sees a connection that never
    // answers.
    for (int fd : m_held)
        ::close(fd);
    ::close(m_listen);
}

void LocalHttpServer::route(const QString& path, int status, const QByteArray& body)
{
    std::lock_guard lock(m_mutex);
    // A later call for the same path replaces the earlier answer, including a silent mark.
    m_routes[path] = {status, body, false};
}

void LocalHttpServer::silent(const QString& path)
{
    std::lock_guard lock(m_mutex);
    m_routes[path] = {0, {}, true};
}

QString LocalHttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

int LocalHttpServer::requests(const QString& path) const
{
    std::lock_guard lock(m_mutex);
    return m_counts.value(path);
}

QByteArray LocalHttpServer::lastUserAgent() const
{
    std::lock_guard lock(m_mutex);
    return m_userAgent;
}

void LocalHttpServer::serve()
{
    while (!m_stop) {
        // The short timeout lets the loop notice m_stop even when no connection arrives.
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int client = ::accept(m_listen, nullptr, nullptr);
        if (client >= 0)
            answer(client);
    }
}

void LocalHttpServer::answer(int client)
{
    QByteArray request;
    char buf[4096];
    // Reads only up to the end of the headers; a request body is never read. A client that stays
    // quiet for 2 s or closes ends the loop with whatever has arrived.
    while (!request.contains("\r\n\r\n")) {
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0)
            break;
        const ssize_t n = ::recv(client, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        request.append(buf, n);
    }
    const QList<QByteArray> lines = request.split('\n');
    // The request line "GET /a/b HTTP/1.0" splits into three words, and the second, "/a/b", is the
    // path; a malformed request gives an empty path.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    const QString path = QString::fromUtf8(first.value(1));
    Answer a{404, QByteArrayLiteral("<html><body>Not Found</body></html>"), false};
    {
        std::lock_guard lock(m_mutex);
        // Counted before the route lookup, so unknown and silent paths are counted too.
        ++m_counts[path];
        for (const QByteArray& line : lines)
            if (line.toLower().startsWith("user-agent:"))
                m_userAgent = line.mid(11).trimmed();
        if (m_routes.contains(path))
            a = m_routes.value(path);
    }
    if (a.silent) {
        // Left open and not answered; the serving loop moves on to the next connection.
        m_held.push_back(client);
        return;
    }
    // Only 200 and 404 get their own reason phrase; any other status is sent as "Error".
    const QByteArray reason = a.status == 200 ? "OK" : a.status == 404 ? "Not Found" : "Error";
    QByteArray response = "HTTP/1.0 " + QByteArray::number(a.status) + ' ' + reason +
                          "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                          QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n\r\n" + a.body;
    qsizetype sent = 0;
    // send may write only part of the response, so the loop resumes from the offset; MSG_NOSIGNAL
    // keeps a closed peer from raising SIGPIPE in the test process.
    while (sent < response.size()) {
        const ssize_t n = ::send(client, response.constData() + sent, size_t(response.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += n;
    }
    ::shutdown(client, SHUT_WR);
    ::close(client);
}
