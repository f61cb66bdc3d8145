#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QList>
#include <QTcpSocket>
#include <QTimer>

#include "transport/link.h"

// The TCP link to a dotted IPv4 address or to a host name. A name is looked up first, and
// each of its addresses tried in turn, each with an equal share of the time that is left, so
// that an address that never answers does not take the whole time. Opening ends within the
// time limit with onOpened, or with onClosed: NameNotFound (also for a text that is neither
// an address nor a name), ResolverSilent (no name server answered within the time),
// Refused, TimedOut, NoDescriptors, or Failed. Received bytes wait in the link up to
// kQueueSize; beyond that the peer is held back by TCP. Writes go to the system at once when
// it takes them; the link closes itself (Lost) when the peer closes or the connection breaks.
class TcpLink : public Link {
    Q_OBJECT
public:
    static constexpr int kQueueSize = 64 * 1024;
    static constexpr int kDefaultTimeLimitMs = 5000;

    // How a host name is looked up: `done` gets the result, unless `context` was destroyed
    // first. What it returns withdraws the lookup: one that has not begun then never takes
    // one of the resolver's few threads from the lookups still wanted. QHostInfo::lookupHost
    // unless a test puts another in place.
    using NameLookup = std::function<std::function<void()>(
        const QString& host, QObject* context, std::function<void(const QHostInfo&)> done)>;

    TcpLink(const QByteArray& host, int port, QObject* parent = nullptr);
    ~TcpLink() override;

    int port() const { return m_port; }
    // The most opening may take, the name lookup included.
    void setTimeLimit(int milliseconds) { m_timeLimitMs = milliseconds; }
    void setNameLookup(NameLookup lookup) { m_lookup = std::move(lookup); }

    void open() override;
    // On a link that is not open the bytes are dropped.
    void send(const QByteArray& bytes) override;
    qint64 bytesQueued() const override;
    qint64 bytesWaiting() const override;

protected:
    qint64 peekWaiting(char* buffer, qint64 max) override;
    void dropWaiting(qint64 count) override;
    void shutDown() override;

private:
    void startLookup();
    // Gives up the lookup under way, if any: its answer is never handled.
    void abandonLookup();
    void lookedUp(const QHostInfo& info);
    // Tries the next address; ends the opening with the last attempt's failure when none is
    // left.
    void connectNext();
    void attemptFailed(CloseReason reason, const QByteArray& text);
    void socketConnected();
    void socketError(QAbstractSocket::SocketError error);
    void socketDisconnected();
    // Ends the opening with this failure, from the event loop.
    void failOpening(CloseReason reason, const QByteArray& text);

    QByteArray m_host;
    int m_port;
    int m_timeLimitMs = kDefaultTimeLimitMs;
    NameLookup m_lookup;
    QTcpSocket m_socket;
    // Receives the name lookup's answer; dropped to abandon it.
    std::unique_ptr<QObject> m_lookupContext;
    std::function<void()> m_withdrawLookup;
    QList<QHostAddress> m_addresses;
    QDeadlineTimer m_deadline;
    QTimer m_attemptClock;
    CloseReason m_lastFailure = CloseReason::TimedOut;
    QByteArray m_lastFailureText;
};
