#pragma once

#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

#include "tests/support/pty_pair.h"
#include "tests/support/wait.h"
#include "tests/support/window_test.h"
#include "transport/fake_link.h"
#include "transport/serial_link.h"
#include "transport/tcp_link.h"

// A fake link made the session's link and opened; the session owns it.
inline FakeLink& attachFakeLink(GatewaySession& session, LinkKind kind = LinkKind::Tcp) {
    auto link = std::make_unique<FakeLink>(kind);
    FakeLink& fake = *link;
    session.useLink(std::move(link));
    fake.open();
    return fake;
}

// The session's link, which a TCP connect made.
inline const TcpLink& tcpLinkOf(const GatewaySession& session) {
    return dynamic_cast<const TcpLink&>(*session.link());
}

// The far end of one link, played by the test: a pseudo-terminal or a loopback TCP peer.
class FarEnd {
public:
    virtual ~FarEnd() = default;
    virtual const char* name() const = 0;
    // Opens a link of the session to this far end and makes it the session's link.
    virtual bool attach(GatewaySession& session) = 0;
    virtual void write(const QByteArray& bytes) = 0;
    // Bytes the utility has sent, exactly count of them (events are handled meanwhile).
    virtual QByteArray read(int count) = 0;
    // Whatever else arrives while events are handled for a short while.
    virtual QByteArray readRest() = 0;
};

class SerialFarEnd : public FarEnd {
public:
    const char* name() const override { return "serial"; }
    bool attach(GatewaySession& session) override {
        session.useLink(std::make_unique<SerialLink>(pty.slavePath()));
        session.link()->open();
        return session.linkOpen();
    }
    void write(const QByteArray& bytes) override { pty.write(bytes); }
    QByteArray read(int count) override { return pty.read(count); }
    QByteArray readRest() override {
        pumpFor(30);
        return pty.readAll();
    }
    PtyPair pty;
};

class TcpFarEnd : public FarEnd {
public:
    TcpFarEnd() { server.listen(QHostAddress::LocalHost, 0); }
    const char* name() const override { return "tcp"; }
    bool attach(GatewaySession& session) override {
        session.useLink(std::make_unique<TcpLink>("127.0.0.1", server.serverPort()));
        session.link()->open();
        if (!waitUntil([&] { return session.linkOpen() && server.hasPendingConnections(); })) {
            return false;
        }
        peer = server.nextPendingConnection();
        return true;
    }
    void write(const QByteArray& bytes) override {
        peer->write(bytes);
        peer->flush();
    }
    QByteArray read(int count) override {
        waitUntil([&] { return peer->bytesAvailable() >= count; });
        return peer->read(count);
    }
    QByteArray readRest() override {
        pumpFor(30);
        return peer->readAll();
    }
    // From now on the peer takes nothing more from the connection: what the utility sends
    // fills the system's buffers and then waits in the utility's link.
    void stopReading() { peer->setReadBufferSize(1); }
    // What the utility sends up to and with the given ending (all of it, if the ending never
    // comes).
    QByteArray readUntil(const QByteArray& ending) {
        QByteArray got;
        waitUntil([&] {
            got += peer->readAll();
            return got.endsWith(ending);
        });
        return got;
    }
    QTcpServer server;
    QTcpSocket* peer = nullptr;
};

inline std::unique_ptr<FarEnd> makeFarEnd(bool serial) {
    if (serial) {
        return std::make_unique<SerialFarEnd>();
    }
    return std::make_unique<TcpFarEnd>();
}
