#pragma once

#include <QByteArray>

class TF_Connection;

// The one way bytes leave for the gateway. The connection object routes every command and
// script line through it; tests put a recording fake in its place.
class LinkPort {
public:
    virtual ~LinkPort() = default;
    virtual void send(const QByteArray& bytes) = 0;
};

// The real links: the serial port or the TCP socket, whichever `Link_Type` names; before the
// first connect nothing goes out.
class RoutedLinkPort : public LinkPort {
public:
    explicit RoutedLinkPort(TF_Connection& connection) : m_connection(connection) {}
    void send(const QByteArray& bytes) override;

private:
    TF_Connection& m_connection;
};
