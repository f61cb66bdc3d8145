#include "transport/tcp_link.h"

#include <QNetworkProxy>

#include "toolkit/dotted_address.h"

namespace {

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A host name as an operator types it: labels of letters, digits and hyphens between dots,
// the last one beginning with a letter, so that no short or odd form of a numeric address
// ("127.1", "0x7f.0.0.1") is taken for a name.
bool isHostName(const QByteArray& text) {
    if (text.isEmpty() || text.size() > 253) {
        return false;
    }
    const QList<QByteArray> labels = text.split('.');
    for (const QByteArray& label : labels) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith('-') || label.endsWith('-')) {
            return false;
        }
        for (const char c : label) {
            if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '-') {
                return false;
            }
        }
    }
    return isLetter(labels.last().at(0));
}

// Why one connect attempt failed.
CloseReason attemptFailure(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return CloseReason::Refused;
        case QAbstractSocket::SocketTimeoutError:
            return CloseReason::TimedOut;
        case QAbstractSocket::SocketResourceError:
            return CloseReason::NoDescriptors;
        default:
            return CloseReason::Failed;
    }
}

std::function<void()> lookUpWithQt(const QString& host, QObject* context,
                                   std::function<void(const QHostInfo&)> done) {
    const int id = QHostInfo::lookupHost(host, context, std::move(done));
    return [id] { QHostInfo::abortHostLookup(id); };
}

}  // namespace

TcpLink::TcpLink(const QByteArray& host, int port, QObject* parent)
    : Link(LinkKind::Tcp, parent), m_host(host), m_port(port), m_lookup(lookUpWithQt) {
    // A gateway is reached directly, never through a proxy the environment names.
    m_socket.setProxy(QNetworkProxy::NoProxy);
    m_socket.setReadBufferSize(kQueueSize);
    m_attemptClock.setSingleShot(true);
    connect(&m_attemptClock, &QTimer::timeout, this, [this] {
        if (m_lookupContext) {
            abandonLookup();
            failOpening(CloseReason::ResolverSilent, "No name server answered for " + m_host);
        } else {
            attemptFailed(CloseReason::TimedOut, "No answer from " + m_host);
        }
    });
    connect(&m_socket, &QTcpSocket::connected, this, &TcpLink::socketConnected);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &TcpLink::socketError);
    connect(&m_socket, &QTcpSocket::disconnected, this, &TcpLink::socketDisconnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &TcpLink::bytesArrived);
    connect(&m_socket, &QTcpSocket::bytesWritten, this, &TcpLink::outputProgressed);
}

TcpLink::~TcpLink() {
    m_socket.disconnect(this);
    abandonLookup();
}

void TcpLink::open() {
    if (state() != State::Closed) {
        return;
    }
    setOpening();
    m_socket.abort();
    m_deadline = QDeadlineTimer(m_timeLimitMs);
    m_lastFailure = CloseReason::TimedOut;
    m_lastFailureText = "No answer from " + m_host;
    if (m_port < 1 || m_port > 65535) {
        failOpening(CloseReason::Failed, "No TCP port " + QByteArray::number(m_port));
        return;
    }
    if (const DottedAddress address = readDottedAddress(m_host); address.valid()) {
        m_addresses = {QHostAddress(address.value)};
        connectNext();
        return;
    }
    if (!isHostName(m_host)) {
        failOpening(CloseReason::NameNotFound, "Host not found: " + m_host);
        return;
    }
    startLookup();
}

void TcpLink::startLookup() {
    m_lookupContext = std::make_unique<QObject>();
    m_attemptClock.start(static_cast<int>(m_deadline.remainingTime()));
    m_withdrawLookup = m_lookup(QString::fromLatin1(m_host), m_lookupContext.get(),
                                [this](const QHostInfo& info) { lookedUp(info); });
}

void TcpLink::abandonLookup() {
    if (m_lookupContext) {
        m_lookupContext.reset();
        if (m_withdrawLookup) {
            m_withdrawLookup();
        }
    }
    m_withdrawLookup = nullptr;
}

void TcpLink::lookedUp(const QHostInfo& info) {
    // Dropped after the answer has been handled, not inside the call that delivers it.
    if (m_lookupContext) {
        m_lookupContext.release()->deleteLater();
    }
    m_withdrawLookup = nullptr;
    m_attemptClock.stop();
    if (!isOpening()) {
        return;
    }
    if (info.error() == QHostInfo::HostNotFound ||
        (info.error() == QHostInfo::NoError && info.addresses().isEmpty())) {
        failOpening(CloseReason::NameNotFound, "Host not found: " + m_host);
        return;
    }
    if (info.error() != QHostInfo::NoError) {
        failOpening(CloseReason::ResolverSilent, info.errorString().toLocal8Bit());
        return;
    }
    m_addresses = info.addresses();
    connectNext();
}

void TcpLink::connectNext() {
    if (!isOpening()) {
        return;
    }
    const qint64 left = m_deadline.remainingTime();
    if (m_addresses.isEmpty() || left <= 0) {
        m_addresses.clear();
        ended(m_lastFailure, m_lastFailureText);
        return;
    }
    m_attemptClock.start(static_cast<int>(left / m_addresses.size()));
    m_socket.connectToHost(m_addresses.takeFirst(), static_cast<quint16>(m_port));
}

void TcpLink::attemptFailed(CloseReason reason, const QByteArray& text) {
    m_attemptClock.stop();
    m_lastFailure = reason;
    m_lastFailureText = text;
    m_socket.abort();
    // The next attempt starts from the event loop, not inside the socket's own report.
    QTimer::singleShot(0, this, [this] { connectNext(); });
}

void TcpLink::failOpening(CloseReason reason, const QByteArray& text) {
    // Reported later, as an attempt to connect reports its failure.
    QTimer::singleShot(0, this, [this, reason, text] {
        if (isOpening()) {
            ended(reason, text);
        }
    });
}

void TcpLink::socketConnected() {
    if (!isOpening()) {
        return;
    }
    m_attemptClock.stop();
    m_addresses.clear();
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    opened();
}

void TcpLink::socketError(QAbstractSocket::SocketError error) {
    if (isOpening() && m_socket.state() != QAbstractSocket::ConnectedState) {
        attemptFailed(attemptFailure(error), m_socket.errorString().toLocal8Bit());
        return;
    }
    // A connection that broke otherwise than by the peer's close ends the same way.
    if (isOpen() && error != QAbstractSocket::RemoteHostClosedError) {
        const QByteArray text = m_socket.errorString().toLocal8Bit();
        QTimer::singleShot(0, this, [this, text] {
            if (isOpen() && m_socket.state() != QAbstractSocket::ConnectedState) {
                ended(CloseReason::Lost, text);
            }
        });
    }
}

void TcpLink::socketDisconnected() {
    if (isOpen()) {
        // What the peer sent before it went stays in the socket until it is handed on.
        ended(CloseReason::Lost, m_socket.errorString().toLocal8Bit());
    }
}

void TcpLink::shutDown() {
    abandonLookup();
    m_attemptClock.stop();
    m_addresses.clear();
    if (m_socket.state() == QAbstractSocket::ConnectedState) {
        // What the system takes now still goes out (a last command before a close).
        m_socket.flush();
    }
    m_socket.abort();
}

void TcpLink::send(const QByteArray& bytes) {
    if (!isOpen()) {
        return;
    }
    if (!outputFits(bytes.size())) {
        stall();
        return;
    }
    m_socket.write(bytes);
    // Handed to the system now rather than on the next turn of the event loop.
    m_socket.flush();
    outputQueued();
}

qint64 TcpLink::bytesQueued() const {
    return isOpen() ? m_socket.bytesToWrite() : 0;
}

qint64 TcpLink::bytesWaiting() const {
    return m_socket.bytesAvailable();
}

qint64 TcpLink::peekWaiting(char* buffer, qint64 max) {
    return qMax<qint64>(0, m_socket.peek(buffer, max));
}

void TcpLink::dropWaiting(qint64 count) {
    m_socket.skip(count);
}
