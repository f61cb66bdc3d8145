#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QList>
#include <QSocketNotifier>

#include "transport/name_lookup.h"

#include "transport/receiving_link.h"

// The TCP link: a non-blocking client that connects to a dotted IPv4 address or to a host
// name, looked up as part of the connect (each address it has is tried in turn); any other
// text fails through the error event. Events are raised through the dispatch boundary;
// received data goes through the receive gate when one is set. Sending never waits for the
// peer; the socket closes itself (raising OnDisconnect, see closeReason()) when the peer
// closes, the connection fails, or its output stalls.
//
// It works on the system's socket itself, with two notifiers: a fleet holds hundreds of
// links at once, and a general socket class would give each a set of buffers, objects and
// calls to the system that this conversation of short lines never needs.
class ClientSocket : public ReceivingLink {
    Q_OBJECT
public:
    // Received bytes held for the handlers at most; beyond them the peer is held back by TCP.
    static constexpr int kQueueSize = 64 * 1024;

    explicit ClientSocket(QObject* parent = nullptr);
    ~ClientSocket() override;

    QByteArray address() const { return m_address; }
    int port() const { return m_port; }
    // Refused with a SocketError while active, when the value differs.
    void setAddress(const QByteArray& address);
    void setPort(int port);

    void open();
    // A close the program asks for: closeReason() becomes Requested.
    void close();
    bool active() const { return m_active; }
    // From open() until the connect event or the error event of that attempt.
    bool connecting() const { return m_connecting; }
    // Why the last attempt since open() failed, as far as the system says.
    enum class Failure { None, HostNotFound, Refused, Other };
    Failure lastFailure() const { return m_lastFailure; }

    void sendText(const QByteArray& text);
    // Copies up to size received bytes; a negative result when nothing could be read.
    // Bytes beyond size raise a further read event.
    int receiveBuf(char* buffer, int size);
    // Copies up to size received bytes without taking them; a negative result when there are
    // none.
    int peekBuf(char* buffer, int size);

    int waiting() const override;
    qint64 bytesQueued() const override;
    // Bytes handed out by receiveBuf since the object was made.
    quint64 bytesReceived() const { return m_bytesReceived; }

    std::function<void()> OnConnect;
    std::function<void()> OnDisconnect;
    std::function<void()> OnRead;
    // The handler may set the code to zero; otherwise the error is raised to the operator.
    std::function<void(int& code)> OnError;

private:
    // Tries the next address of m_candidates; fails with the last error when none is left.
    void connectNext();
    void connected();
    void disconnected();
    void failed(int code, const QByteArray& text);
    void failedWith(int error);
    void readable();
    void writable();
    // Hands bytes to the system without waiting: how many it took, or -1 when the
    // connection broke (errno says why).
    qsizetype handOver(const char* data, qsizetype size);
    // Hands queued output to the system; false when the connection broke meanwhile.
    bool sendQueued();
    void deliverRead() override;
    void stall() override;
    void closeFor(CloseReason reason);
    // Closes the system's socket and stops watching it; no event.
    void closeDescriptor();
    // Closes the system's socket and forgets what it held; no event.
    void dropConnection();

    int m_fd = -1;
    QSocketNotifier m_readNotifier{QSocketNotifier::Read};
    QSocketNotifier m_writeNotifier{QSocketNotifier::Write};
    QByteArray m_inbox;
    QByteArray m_outbox;
    QList<SocketAddress> m_candidates;
    std::unique_ptr<NameLookup> m_lookup;
    int m_lastError = 0;
    QByteArray m_address;
    int m_port = 0;
    bool m_active = false;
    bool m_connecting = false;
    Failure m_lastFailure = Failure::None;
    quint64 m_bytesReceived = 0;
};
