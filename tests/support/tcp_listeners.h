#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <vector>

// Loopback listeners that misbehave on purpose, on an address of 127.0.0.0/8 and a port of
// their own (0: any free one).
class RawListener {
public:
    RawListener(const QByteArray& address, int port, int backlog) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<quint16>(port));
        ::inet_pton(AF_INET, address.constData(), &at.sin_addr);
        socklen_t size = sizeof at;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&at), size) == 0 &&
            ::listen(m_fd, backlog) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&at), &size) == 0) {
            m_address = at;
        }
    }
    ~RawListener() {
        for (const int fd : m_fds) {
            ::close(fd);
        }
        ::close(m_fd);
    }
    RawListener(const RawListener&) = delete;
    RawListener& operator=(const RawListener&) = delete;

    // 0 when the listener could not be set up.
    int port() const { return ntohs(m_address.sin_port); }
    // The oldest waiting connection, for reading at last; -1 when there is none.
    int takeConnection() { return ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK); }

protected:
    int m_fd = -1;
    sockaddr_in m_address{};
    std::vector<int> m_fds;
};

// Never accepts: connections complete in its queue and nothing they send is read, unless a
// test takes one at last.
class UnreadListener : public RawListener {
public:
    explicit UnreadListener(const QByteArray& address = "127.0.0.1", int port = 0)
        : RawListener(address, port, 4) {}
};

// Its queue of new connections is full, so a further connect is held back by the system (its
// attempts dropped and retried) until release() makes room: a host that does not answer.
class FullListener : public RawListener {
public:
    explicit FullListener(const QByteArray& address = "127.0.0.1", int port = 0)
        : RawListener(address, port, 0) {
        if (this->port() == 0) {
            return;
        }
        for (int i = 0; i < 2; ++i) {
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<const sockaddr*>(&m_address), sizeof m_address);
            m_fds.push_back(filler);
        }
    }
    // Drops the fillers and takes every waiting connection off the queue.
    void release() {
        for (const int fd : m_fds) {
            ::close(fd);
        }
        m_fds.clear();
        for (int accepted; (accepted = ::accept(m_fd, nullptr, nullptr)) >= 0;) {
            m_fds.push_back(accepted);
        }
    }
};

// A loopback port that refuses connections for as long as the object lives: bound, never
// listening, so no other program can take it meanwhile.
class ClosedPort {
public:
    ClosedPort() : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
            m_port = ntohs(address.sin_port);
        }
    }
    ~ClosedPort() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    quint16 port() const { return m_port; }

private:
    int m_fd;
    quint16 m_port = 0;
};
