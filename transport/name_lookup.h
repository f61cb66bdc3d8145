#pragma once

#include <sys/socket.h>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

// One address a TCP client may connect to: an IPv4 or IPv6 socket address.
struct SocketAddress {
    sockaddr_storage address{};
    socklen_t size = 0;
};

// The IPv4 address of a text that passes the dotted-address rule (toolkit/dotted_address.h);
// false for any other text, a group with a leading zero included.
bool parseDottedIpv4(const QByteArray& text, SocketAddress* address, int port);

// Looks a host name up without holding the event loop: the system's resolver works on its
// own, and the lookup asks it for the answer while events are handled. `done` gets the
// stream addresses the name has, in the resolver's order; none when it has none or the
// lookup failed. Destroying the lookup abandons it; `done` is then never called.
class NameLookup : public QObject {
    Q_OBJECT
public:
    NameLookup(const QByteArray& host, int port,
               std::function<void(const QList<SocketAddress>&)> done);
    ~NameLookup() override;

    struct Request;

private:
    void poll();

    std::unique_ptr<Request> m_request;
    std::function<void(const QList<SocketAddress>&)> m_done;
    QTimer m_poll;
};
