/*
 * Binds TCP sockets on loopback to ports the kernel picks. SilentServer keeps its socket
 * listening, so connections complete but never get a reply, while closedPort releases its socket
 * at once and returns a port with no listener.
 */
#include "SilentServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int bindLoopback(int* port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets bind choose a free port, and getsockname then reads back which one it chose.
    a.sin_port = 0;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        return -1;
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}
} // namespace

SilentServer::SilentServer()
{
    m_fd = bindLoopback(&m_port);
    if (m_fd >= 0)
        listen(m_fd, 16);
}

SilentServer::~SilentServer()
{
    if (m_fd >= 0)
        close(m_fd);
}

int closedPort()
{
    int port = 0;
    const int fd = bindLoopback(&port);
    if (fd >= 0)
        close(fd);
    return port;
}
