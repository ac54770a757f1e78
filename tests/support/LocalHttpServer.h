#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A tiny HTTP/1.0 server on 127.0.0.1 for tests, on its own thread (so a test may block on a
// download). Paths answer with a status and a body; an unknown path is a 404; a path marked
// silent accepts the connection and never answers. Counts the requests per path.
class LocalHttpServer {
public:
    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    void route(const QString& path, int status, const QByteArray& body);
    void silent(const QString& path);
    QString url(const QString& path) const;
    int requests(const QString& path) const;
    QByteArray lastUserAgent() const;

private:
    struct Answer {
        int status = 200;
        QByteArray body;
        bool silent = false;
    };
    void serve();
    void answer(int client);

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    QMap<QString, Answer> m_routes;
    QMap<QString, int> m_counts;
    QByteArray m_userAgent;
    std::vector<int> m_held; // silent connections, closed at the end
    std::thread m_thread;
};
