#include "platform/client_socket.h"

#include <sys/socket.h>

#include <QHostAddress>
#include <QRegularExpression>
#include <QTimer>

#include "platform/dispatch.h"
#include "platform/link_error.h"

namespace {

// Error codes of the socket layer as the handlers see them; never zero.
constexpr int kHostNotFound = 11001;
constexpr int kSocketErrorBase = 10000;

bool isDottedIpv4(const QByteArray& text) {
    static const QRegularExpression shape(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{1,3}){3}$"));
    const QString s = QString::fromLatin1(text);
    QHostAddress address;
    return shape.match(s).hasMatch() && address.setAddress(s) &&
           address.protocol() == QAbstractSocket::IPv4Protocol;
}

// A host name as an operator types it: labels of letters, digits and hyphens between dots,
// the last one beginning with a letter, so that no short or odd form of a numeric address
// ("127.1", "0x7f.0.0.1") is taken for a name.
bool isHostName(const QByteArray& text) {
    // The limits are those of DNS names and labels. An empty label is refused too, which rules out
    // "gate..local" and a trailing dot.
    if (text.isEmpty() || text.size() > 253) {
        return false;
    }
    const QList<QByteArray> labels = text.split('.');
    for (const QByteArray& label : labels) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith('-') || label.endsWith('-')) {
            return false;
        }
        for (const char c : label) {
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            if (!letter && !(c >= '0' && c <= '9') && c != '-') {
                return false;
            }
        }
    }
    // No label is empty by now, so at(0) is in range. "127.1" ends in the label "1" and is
    // refused; "gw-1.local" passes.
    const char first = labels.last().at(0);
    return (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z');
}

}  // namespace

ClientSocket::ClientSocket(QObject* parent) : ReceivingLink(parent) {
    // A bounded queue: a peer that sends faster than the handlers read is held back by TCP
    // instead of filling memory.
    m_socket.setReadBufferSize(kQueueSize);
    connect(&m_socket, &QTcpSocket::connected, this, &ClientSocket::connected);
    connect(&m_socket, &QTcpSocket::disconnected, this, &ClientSocket::disconnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &ClientSocket::dataArrived);
    connect(&m_socket, &QTcpSocket::bytesWritten, this, &ClientSocket::outputProgressed);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        // The peer closing is an ordinary end of the connection, not a failure.
        if (e != QAbstractSocket::RemoteHostClosedError) {
            failed(kSocketErrorBase + static_cast<int>(e), m_socket.errorString().toLocal8Bit());
        }
    });
}

ClientSocket::~ClientSocket() {
    m_socket.disconnect(this);
    m_socket.abort();
}

void ClientSocket::setAddress(const QByteArray& address) {
    if (address == m_address) {
        return;
    }
    if (m_active) {
        throw SocketError("Cannot change the address of an active socket", kSocketErrorBase);
    }
    m_address = address;
}

void ClientSocket::setPort(int port) {
    if (port == m_port) {
        return;
    }
    if (m_active) {
        throw SocketError("Cannot change the port of an active socket", kSocketErrorBase);
    }
    m_port = port;
}

void ClientSocket::open() {
    if (m_active) {
        return;
    }
    m_socket.abort();
    m_connecting = true;
    m_lastFailure = Failure::None;
    const bool address = isDottedIpv4(m_address);
    if ((!address && !isHostName(m_address)) || m_port < 1 || m_port > 65535) {
        // Reported later, as an asynchronous connect reports its failure.
        QTimer::singleShot(0, this, [this] {
            if (m_connecting && !m_active) {
                failed(kHostNotFound, "Host not found: " + m_address);
            }
        });
        return;
    }
    const auto port = static_cast<quint16>(m_port);
    if (address) {
        m_socket.connectToHost(QHostAddress(QString::fromLatin1(m_address)), port);
    } else {
        m_socket.connectToHost(QString::fromLatin1(m_address), port);
    }
}

void ClientSocket::close() {
    closeFor(CloseReason::Requested);
}

void ClientSocket::closeFor(CloseReason reason) {
    m_connecting = false;
    stopOutputWatch();
    if (!m_active) {
        m_socket.abort();
        return;
    }
    setCloseReason(reason);
    m_active = false;
    m_socket.abort();
    if (OnDisconnect) {
        dispatch(OnDisconnect);
    }
}

void ClientSocket::stall() {
    closeFor(CloseReason::Stalled);
}

void ClientSocket::sendText(const QByteArray& text) {
    if (!m_active) {
        return;
    }
    if (!outputFits(text.size())) {
        stall();
        return;
    }
    // While nothing waits in the socket's own queue the system mostly takes the bytes at once:
    // they go to it straight, without a copy into that queue (a buffer of its own for each
    // link) and a write event to empty it. What it does not take is queued as before.
    qint64 sent = 0;
    if (m_socket.bytesToWrite() == 0) {
        const ssize_t n =
            ::send(static_cast<int>(m_socket.socketDescriptor()), text.constData(),
                   static_cast<std::size_t>(text.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        sent = n > 0 ? n : 0;
    }
    if (sent < text.size()) {
        m_socket.write(text.constData() + sent, text.size() - sent);
        m_socket.flush();
    }
    outputQueued();
}

qint64 ClientSocket::bytesQueued() const {
    return m_active ? m_socket.bytesToWrite() : 0;
}

int ClientSocket::receiveBuf(char* buffer, int size) {
    const qint64 n = m_socket.read(buffer, size);
    if (n > 0) {
        m_bytesReceived += static_cast<quint64>(n);
    }
    return n > 0 ? static_cast<int>(n) : -1;
}

int ClientSocket::peekBuf(char* buffer, int size) {
    const qint64 n = m_socket.peek(buffer, size);
    return n > 0 ? static_cast<int>(n) : -1;
}

void ClientSocket::connected() {
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_connecting = false;
    m_active = true;
    if (OnConnect) {
        dispatch(OnConnect);
    }
}

void ClientSocket::disconnected() {
    if (!m_active) {
        return;
    }
    setCloseReason(CloseReason::HungUp);
    stopOutputWatch();
    m_active = false;
    if (OnDisconnect) {
        dispatch(OnDisconnect);
    }
}

void ClientSocket::failed(int code, const QByteArray& text) {
    m_connecting = false;
    m_lastFailure =
        code == kHostNotFound || code == kSocketErrorBase + int(QAbstractSocket::HostNotFoundError)
            ? Failure::HostNotFound
        : code == kSocketErrorBase + int(QAbstractSocket::ConnectionRefusedError) ? Failure::Refused
                                                                                  : Failure::Other;
    dispatch([&] {
        int c = code;
        if (OnError) {
            OnError(c);
        }
        if (c != 0) {
            throw SocketError("Socket error " + QByteArray::number(c) + ": " + text, c);
        }
    });
    // A connection that failed on a read or a write is dropped.
    if (m_active) {
        closeFor(CloseReason::Failed);
    }
}

void ClientSocket::deliverRead() {
    if (OnRead) {
        OnRead();
    }
}

int ClientSocket::waiting() const {
    return static_cast<int>(m_socket.bytesAvailable());
}
