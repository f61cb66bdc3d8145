#pragma once

#include <QByteArray>

class GatewaySession;

// The one way bytes leave for the gateway. The connection object routes every command and
// script line through it; tests put a recording fake in its place.
class LinkPort {
public:
    virtual ~LinkPort() = default;
    virtual void send(const QByteArray& bytes) = 0;
};

// The real links: the serial port or the TCP socket, whichever the session opened last;
// before the first connect nothing goes out.
class RoutedLinkPort : public LinkPort {
public:
    explicit RoutedLinkPort(GatewaySession& session) : m_session(session) {}
    void send(const QByteArray& bytes) override;

private:
    GatewaySession& m_session;
};
