/*
 * Runs a TCP client connection from the event loop, without blocking. open() turns the address
 * into a list of candidates and connectNext() tries them in turn; the write notifier tells how
 * each attempt ended, and connected() then starts reading. Received bytes wait in m_inbox until
 * the handlers take them, and bytes the system does not accept at once wait in m_outbox. A
 * connection ends through closeFor(), disconnected() or failed(), which set the state before they
 * call OnDisconnect, so that a handler sees the socket already inactive.
 */
#include "transport/client_socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTimer>
#include <cerrno>
#include <cstring>

#include "toolkit/dispatch.h"
#include "transport/link_error.h"

namespace {

// Error codes of the socket layer as the handlers see them; never zero. Beside the first,
// the base plus the kind of error.
constexpr int kHostNotFound = 11001;
// A refused connection is thus 10000 and a timeout 10005; an unknown error is 9999, because its
// kind is -1.
constexpr int kSocketErrorBase = 10000;
// The numbers are those of Qt's QAbstractSocket::SocketError. They become part of the codes
// handlers see, so they must not be renumbered.
enum SocketErrorKind {
    UnknownSocketError = -1,
    ConnectionRefusedError = 0,
    RemoteHostClosedError = 1,
    HostNotFoundError = 2,
    SocketAccessError = 3,
    SocketResourceError = 4,
    SocketTimeoutError = 5,
    NetworkError = 7,
};

// What one call to the system reads at most.
constexpr int kReadChunk = 16 * 1024;

// The kind of socket error a system error number stands for, as the handlers' codes count it.
int socketErrorCode(int error) {
    switch (error) {
        case ECONNREFUSED:
            return kSocketErrorBase + int(ConnectionRefusedError);
        case EPIPE:
        case ECONNRESET:
            // Reached only when the reset comes before the connection stands; failedWith() treats
            // a later one as a hang-up.
            return kSocketErrorBase + int(RemoteHostClosedError);
        case EACCES:
        case EPERM:
            return kSocketErrorBase + int(SocketAccessError);
        case ETIMEDOUT:
            return kSocketErrorBase + int(SocketTimeoutError);
        case ENETUNREACH:
        case EHOSTUNREACH:
        case ENETDOWN:
            return kSocketErrorBase + int(NetworkError);
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
            return kSocketErrorBase + int(SocketResourceError);
        default:
            return kSocketErrorBase + int(UnknownSocketError);
    }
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
        // A trailing dot or two dots in a row make an empty label, so "host." is refused.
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
    const char first = labels.last().at(0);
    return (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z');
}

}  // namespace

ClientSocket::ClientSocket(QObject* parent) : ReceivingLink(parent) {
    // There is no descriptor to watch until connectNext() sets one.
    m_readNotifier.setEnabled(false);
    m_writeNotifier.setEnabled(false);
    connect(&m_readNotifier, &QSocketNotifier::activated, this, &ClientSocket::readable);
    connect(&m_writeNotifier, &QSocketNotifier::activated, this, &ClientSocket::writable);
}

// Releases everything without calling OnDisconnect.
ClientSocket::~ClientSocket() {
    dropConnection();
}

void ClientSocket::setAddress(const QByteArray& address) {
    // Setting the present value again is no change and is allowed even while connected.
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

// Does nothing while connected. During an attempt it gives that attempt up and starts over.
void ClientSocket::open() {
    if (m_active) {
        return;
    }
    dropConnection();
    m_connecting = true;
    m_lastFailure = Failure::None;
    m_lastError = 0;
    SocketAddress address;
    const bool dotted = parseDottedIpv4(m_address, &address, m_port);
    if ((!dotted && !isHostName(m_address)) || m_port < 1 || m_port > 65535) {
        // Reported later, as an asynchronous connect reports its failure.
        QTimer::singleShot(0, this, [this] {
            if (m_connecting && !m_active) {
                // A port out of range ends here too: a good address with port 0 is also reported
                // as 11001.
                failed(kHostNotFound, "Host not found: " + m_address);
            }
        });
        return;
    }
    if (dotted) {
        m_candidates = {address};
        connectNext();
        return;
    }
    m_lookup =
        std::make_unique<NameLookup>(m_address, m_port, [this](const QList<SocketAddress>& found) {
            m_lookup.reset();
            if (!m_connecting) {
                return;
            }
            if (found.isEmpty()) {
                // A well-formed name that does not resolve gives 10002, unlike the 11001 of a
                // malformed one; both set Failure::HostNotFound.
                failed(kSocketErrorBase + int(HostNotFoundError), "Host not found: " + m_address);
                return;
            }
            m_candidates = found;
            connectNext();
        });
}

// Each address is taken off the list before it is tried, so writable() can call this again to go
// on with the next. A failure is reported once, when the list is used up, with the error of the
// last attempt: of two addresses that both refuse, only the second refusal reaches OnError.
void ClientSocket::connectNext() {
    while (!m_candidates.isEmpty()) {
        const SocketAddress next = m_candidates.takeFirst();
        m_fd = ::socket(next.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_fd < 0) {
            m_lastError = errno;
            continue;
        }
        // A connect that succeeds at once takes the same path as a pending one, so connected()
        // runs from writable() and not from inside open().
        if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&next.address), next.size) == 0 ||
            errno == EINPROGRESS) {
            // The socket becomes writable once the connect is through or has failed.
            m_writeNotifier.setSocket(m_fd);
            m_writeNotifier.setEnabled(true);
            return;
        }
        // Saved first, because closing the descriptor may change errno.
        m_lastError = errno;
        closeDescriptor();
    }
    failedWith(m_lastError);
}

void ClientSocket::close() {
    closeFor(CloseReason::Requested);
}

void ClientSocket::closeDescriptor() {
    // The notifiers stop before the descriptor is closed, since the system may give the same
    // number to another file. With m_fd at -1 a second call does nothing more.
    m_readNotifier.setEnabled(false);
    m_writeNotifier.setEnabled(false);
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

// Also discards received bytes not yet taken, which disconnected() keeps. No handler is called.
void ClientSocket::dropConnection() {
    m_lookup.reset();
    closeDescriptor();
    m_candidates.clear();
    m_inbox.clear();
    m_outbox.clear();
}

void ClientSocket::closeFor(CloseReason reason) {
    m_connecting = false;
    stopOutputWatch();
    // Without a connection this quietly gives up an attempt, or clears what a hang-up left in the
    // inbox, and OnDisconnect is not called.
    if (!m_active) {
        dropConnection();
        return;
    }
    setCloseReason(reason);
    // Everything is released before the handler runs, so an open() called from OnDisconnect is not
    // undone afterwards.
    m_active = false;
    dropConnection();
    if (OnDisconnect) {
        dispatch(OnDisconnect);
    }
}

void ClientSocket::stall() {
    closeFor(CloseReason::Stalled);
}

// Text sent while not connected is dropped without an error.
void ClientSocket::sendText(const QByteArray& text) {
    if (!m_active) {
        return;
    }
    // Tested before any byte goes out, so a text that does not fit is not sent in part; the
    // connection is closed instead.
    if (!outputFits(text.size())) {
        stall();
        return;
    }
    // While nothing waits the system mostly takes the bytes at once; what it does not take
    // waits here, in order, until the socket is writable again.
    qsizetype sent = 0;
    // With bytes still waiting, sending directly would let this text overtake them.
    if (m_outbox.isEmpty()) {
        sent = handOver(text.constData(), text.size());
        if (sent < 0) {
            failedWith(errno);
            return;
        }
    }
    if (sent < text.size()) {
        // If the system takes 600 of 1000 bytes, the other 400 are queued.
        m_outbox.append(text.constData() + sent, text.size() - sent);
        m_writeNotifier.setEnabled(true);
    }
    outputQueued();
}

// Returns how many bytes the system took, 0 if it has no room now, or -1 with errno set for a real
// error. An interrupted call is repeated.
qsizetype ClientSocket::handOver(const char* data, qsizetype size) {
    for (;;) {
        // Without MSG_NOSIGNAL a write to a peer that is gone would raise SIGPIPE, which by
        // default ends the process.
        const ssize_t n =
            ::send(m_fd, data, static_cast<std::size_t>(size), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) {
            return n;
        }
        if (errno != EINTR) {
            return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
        }
    }
}

// False means the send failed and the failure has been handled; true can still leave bytes in the
// queue.
bool ClientSocket::sendQueued() {
    while (!m_outbox.isEmpty()) {
        const qsizetype n = handOver(m_outbox.constData(), m_outbox.size());
        if (n < 0) {
            failedWith(errno);
            return false;
        }
        if (n == 0) {
            // The system is full for now. The write notifier stays on and calls again when there
            // is room.
            return true;
        }
        m_outbox.remove(0, n);
        outputProgressed();
    }
    return true;
}

void ClientSocket::writable() {
    // The write notifier has two uses: during an attempt it reports the outcome, afterwards it
    // drains the outbox.
    if (m_connecting) {
        m_writeNotifier.setEnabled(false);
        int error = 0;
        socklen_t size = sizeof error;
        // SO_ERROR holds the result of the pending connect, 0 for success.
        if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
            error = errno;
        }
        if (error == 0) {
            connected();
            return;
        }
        m_lastError = error;
        closeDescriptor();
        connectNext();
        return;
    }
    if (sendQueued() && m_outbox.isEmpty()) {
        // An idle socket is nearly always writable, so a notifier left on would fire without end.
        m_writeNotifier.setEnabled(false);
    }
}

qint64 ClientSocket::bytesQueued() const {
    // Counts only this queue, not what the system has accepted but not yet sent.
    return m_active ? m_outbox.size() : 0;
}

void ClientSocket::readable() {
    char chunk[kReadChunk];
    bool hungUp = false;
    int broken = 0;
    // Limits each read so that the inbox never grows past kQueueSize.
    qsizetype room = kQueueSize - m_inbox.size();
    while (room > 0) {
        const ssize_t n = ::recv(
            m_fd, chunk, static_cast<std::size_t>(qMin<qsizetype>(room, kReadChunk)), MSG_DONTWAIT);
        if (n > 0) {
            m_inbox.append(chunk, n);
            room -= n;
            // A short read most likely emptied the system's buffer, which saves another call; if
            // bytes remain, the notifier fires again.
            if (n < kReadChunk) {
                break;
            }
        } else if (n == 0 || errno == ECONNRESET || errno == EPIPE) {
            // An orderly end and a reset by the peer are treated alike.
            hungUp = true;
            break;
        } else if (errno != EINTR) {
            // Nothing more to read for now is not a failure.
            broken = errno == EAGAIN || errno == EWOULDBLOCK ? 0 : errno;
            break;
        }
    }
    // A full queue reads nothing more until the handlers have taken some.
    if (room <= 0 || hungUp || broken != 0) {
        // After a hang-up the descriptor stays readable and would keep firing while the handlers
        // run.
        m_readNotifier.setEnabled(false);
    }
    // What arrived before the end is handed on first.
    if (!m_inbox.isEmpty()) {
        dataArrived();
    }
    if (hungUp) {
        disconnected();
    } else if (broken != 0 && m_active) {
        // m_active is tested again because a handler may have closed the socket in dataArrived().
        failedWith(broken);
    }
}

// Returns -1, not 0, when there is nothing to take.
int ClientSocket::receiveBuf(char* buffer, int size) {
    const int n = peekBuf(buffer, size);
    if (n < 0) {
        return -1;
    }
    // Noted before the removal, because a full inbox is what made readable() stop its notifier.
    // After a hang-up it stays off, as the descriptor is gone.
    const bool wasFull = m_inbox.size() >= kQueueSize;
    m_inbox.remove(0, n);
    // Counts bytes when the handlers take them, not when they arrive; peekBuf() alone does not
    // count.
    m_bytesReceived += static_cast<quint64>(n);
    if (wasFull && m_active) {
        m_readNotifier.setEnabled(true);
    }
    return n;
}

int ClientSocket::peekBuf(char* buffer, int size) {
    const int n = static_cast<int>(qMin<qsizetype>(size, m_inbox.size()));
    if (n <= 0) {
        return -1;
    }
    std::memcpy(buffer, m_inbox.constData(), static_cast<std::size_t>(n));
    return n;
}

void ClientSocket::connected() {
    // Turns off the system's gathering of small writes, so short texts go out without delay.
    const int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    m_candidates.clear();
    m_readNotifier.setSocket(m_fd);
    m_readNotifier.setEnabled(true);
    // Both flags change before OnConnect, so that the handler can already send or close.
    m_connecting = false;
    m_active = true;
    if (OnConnect) {
        dispatch(OnConnect);
    }
}

// Differs from closeFor() in keeping the inbox: receiveBuf() still works after OnDisconnect. A
// second call, or one after a close, does nothing.
void ClientSocket::disconnected() {
    if (!m_active) {
        return;
    }
    setCloseReason(CloseReason::HungUp);
    stopOutputWatch();
    m_active = false;
    // What was received stays for the handlers; the system's socket goes.
    closeDescriptor();
    m_outbox.clear();
    if (OnDisconnect) {
        dispatch(OnDisconnect);
    }
}

void ClientSocket::failedWith(int error) {
    // A peer gone while connected is a hang-up, as its close would be.
    if ((error == EPIPE || error == ECONNRESET) && m_active) {
        disconnected();
        return;
    }
    failed(socketErrorCode(error), qt_error_string(error).toLocal8Bit());
}

void ClientSocket::failed(int code, const QByteArray& text) {
    // Ends the attempt before the handler hears of it.
    m_connecting = false;
    m_lastFailure = code == kHostNotFound || code == kSocketErrorBase + int(HostNotFoundError)
                        ? Failure::HostNotFound
                    : code == kSocketErrorBase + int(ConnectionRefusedError) ? Failure::Refused
                                                                             : Failure::Other;
    dispatch([&] {
        int c = code;
        if (OnError) {
            OnError(c);
        }
        // With no OnError, or if c is still nonzero after it, the failure is thrown as an
        // exception inside dispatch.
        if (c != 0) {
            throw SocketError("Socket error " + QByteArray::number(c) + ": " + text, c);
        }
    });
    // A connection that failed on a read or a write is dropped.
    if (m_active) {
        // m_active is read after the handler, which may have closed the socket itself; then there
        // is no second OnDisconnect.
        closeFor(CloseReason::Failed);
    } else {
        dropConnection();
    }
}

void ClientSocket::deliverRead() {
    // Without a handler the bytes stay in the inbox.
    if (OnRead) {
        OnRead();
    }
}

int ClientSocket::waiting() const {
    return static_cast<int>(m_inbox.size());
}
