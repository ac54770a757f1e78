#pragma once

// A TCP port on loopback that accepts connections (the kernel completes the handshake) but never
// says a word: what a hung server looks like to a client.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A loopback port where nothing listens (taken from the system, then released).
int closedPort();
