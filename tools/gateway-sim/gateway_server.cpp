/*
 * Carries command sessions over TCP connections and a pseudo-terminal, all working on one shared
 * configuration. Each link hands incoming bytes to its own interpreter, collects the answer
 * through a callback and sends it from a timer, where the delay, the random pieces and the drop
 * fault apply. The server owns the links and keeps the counters, the random state and the
 * transcript they share, so it must outlive them. A TCP restart runs in a fixed order: the answer
 * drains, the connections are reset, the listener closes, the port is held, and a timer opens it
 * again.
 */
#include "tools/gateway-sim/gateway_server.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cerrno>

#include "tools/gateway-sim/script_parser.h"

namespace gwsim {

namespace {

// Bytes of an endless output left unsent before the next page waits.
constexpr qint64 kEndlessBacklog = 64 * 1024;

}  // namespace

// One link to the utility: a TCP connection or the pseudo-terminal. It feeds the session
// and paces its output (pieces, delays, the drop fault).
class SimLink : public QObject {
public:
    SimLink(GatewayServer* server, QTcpSocket* socket) : m_server(server), m_socket(socket) {
        init();
        connect(socket, &QTcpSocket::readyRead, this, [this] { received(m_socket->readAll()); });
    }

    // The descriptor stays the server's: the link reads and writes it but never closes it.
    SimLink(GatewayServer* server, int ptyMaster) : m_server(server), m_pty(ptyMaster) {
        init();
        m_notifier = std::make_unique<QSocketNotifier>(ptyMaster, QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
            char buffer[4096];
            // One read per activation, because the descriptor is in blocking mode and a loop until
            // empty would stall the event loop. Input beyond 4096 bytes makes the notifier fire
            // again.
            const ssize_t n = ::read(m_pty, buffer, sizeof buffer);
            if (n > 0) {
                received(QByteArray(buffer, static_cast<int>(n)));
            }
        });
    }

    bool isTcp() const { return m_socket != nullptr; }
    // A restart asked for and not yet begun (its answer still going out).
    bool restartPending() const { return m_rebooting; }
    QTcpSocket* socket() const { return m_socket; }

    // The pseudo-terminal goes silent for a while; a connection is closed.
    void silence(int ms) {
        // Unsent output goes together with the old session, and the new interpreter needs its
        // callbacks set again by hook(). With 0 ms only this reset remains, since silent() is
        // false at once.
        m_out.clear();
        m_silentUntil.start();
        m_silentMs = ms;
        m_session =
            std::make_unique<CommandInterpreter>(m_server->m_config, m_server->m_options.session);
        hook();
    }

private:
    void init() {
        m_session =
            std::make_unique<CommandInterpreter>(m_server->m_config, m_server->m_options.session);
        hook();
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &SimLink::drain);
    }

    void hook() {
        m_session->output = [this](const QByteArray& bytes) { queue(bytes); };
        m_session->saved = [this] { m_server->saved(); };
        m_session->statusTroubled = [this] { return m_server->takeUnhealthyRead(); };
        m_session->reboot = [this] {
            // Only a flag is set here. On the pseudo-terminal silence() replaces the session,
            // which must not happen while its receive() is still running; on TCP the answer has to
            // drain before the connection is reset.
            if (isTcp()) {
                m_rebooting = true;
            } else {
                m_rebootPty = true;
            }
        };
    }

    bool silent() const {
        return m_silentMs > 0 && m_silentUntil.isValid() && m_silentUntil.elapsed() < m_silentMs;
    }

    void received(const QByteArray& bytes) {
        // Input that arrives during the silence is read and thrown away, not kept for later, and
        // it does not reach the transcript.
        if (silent() || m_server->m_options.silent) {
            return;
        }
        QElapsedTimer busy;
        busy.start();
        // The guard adds the elapsed time on whichever path leaves the function.
        const auto account = qScopeGuard([&] { m_server->m_busyNs += busy.nsecsElapsed(); });
        m_server->record(bytes);
        m_session->receive(bytes);
        if (m_rebootPty) {
            m_rebootPty = false;
            // silence() discards what is still queued, so output is sent here first, without
            // waiting for the timer.
            drain();
            silence(m_server->m_options.rebootMs);
            m_server->rebootPty();
        }
    }

    void queue(const QByteArray& bytes) {
        // Taken before the append. Only output that finds the link idle starts the delay; later
        // bytes join what is waiting. With a delay of 50 ms, three calls made for one command
        // leave together 50 ms after the first.
        const bool idle = m_out.isEmpty() && !m_timer.isActive();
        m_out.append(bytes);
        if (idle) {
            m_timer.start(m_server->m_options.delayMs);
        }
    }

    // Sends the queue in one write when chunk is 0, otherwise one piece per call. What follows the
    // loop runs only once the queue is empty, so a restart or a further page waits for the output
    // before it.
    void drain() {
        QElapsedTimer busy;
        busy.start();
        const auto account = qScopeGuard([&] { m_server->m_busyNs += busy.nsecsElapsed(); });
        const int chunk = m_server->m_options.chunk;
        while (!m_out.isEmpty()) {
            qint64 size = m_out.size();
            if (chunk > 0) {
                // A linear congruential step that relies on unsigned 32-bit wrap-around; the state
                // is the server's, so its links draw from one sequence. The piece is 1 to chunk
                // bytes, never 0. Seed 1 gives 1103527590, whose upper 16 bits are 16838; with a
                // chunk of 10 that makes 1 + 8 = 9 bytes.
                m_server->m_random = m_server->m_random * 1103515245u + 12345u;
                size = qMin<qint64>(size, 1 + (m_server->m_random >> 16) % chunk);
            }
            qint64 allowed = size;
            const bool drop = m_server->takeDrop(m_sent, size, &allowed);
            write(m_out.left(allowed));
            m_sent += allowed;
            m_server->m_bytesSent += static_cast<quint64>(allowed);
            m_out.remove(0, allowed);
            if (drop) {
                cut();
                return;
            }
            // A zero timer returns to the event loop between pieces, so each is written on its own
            // and other links get their turn.
            if (chunk > 0 && !m_out.isEmpty()) {
                m_timer.start(0);
                return;
            }
        }
        if (m_rebooting) {
            // Cleared before the reset, because the disconnected handler asks restartPending() and
            // would begin the restart a second time.
            m_rebooting = false;
            // The reset takes this link out of the server's list while drain() is still running.
            // Its deletion is deferred to the event loop, so the guard above can still use
            // m_server.
            m_server->rebootTcp(this);
            return;
        }
        if (m_session->endlessWaiting()) {
            // The next page only once the socket has sent most of the last: a slow reader
            // never makes the simulator hold more than a little.
            if (m_socket && m_socket->bytesToWrite() > kEndlessBacklog) {
                // Looks again in 1 ms; with the queue empty, that pass comes straight back to this
                // test.
                m_timer.start(1);
            } else {
                m_session->nextPage();
            }
        }
    }

    void write(const QByteArray& bytes) {
        if (m_socket) {
            // A connection reset by a restart takes nothing more.
            if (!m_socket->isOpen()) {
                return;
            }
            m_socket->write(bytes);
            m_socket->flush();
            return;
        }
        // A write may take fewer bytes than offered, so the loop goes on from the first unwritten
        // one; an error gives up the rest.
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_pty, bytes.constData() + done, bytes.size() - done);
            if (n <= 0) {
                return;
            }
            done += n;
        }
    }

    void cut() {
        m_out.clear();
        if (m_socket) {
            // Closing this way still sends what was already written to the socket, so the client
            // gets the bytes up to the drop point.
            m_socket->disconnectFromHost();
        } else {
            // A terminal line has no connection to close, so the fault shows as lost output and a
            // fresh session.
            silence(0);
        }
    }

    GatewayServer* m_server;
    QTcpSocket* m_socket = nullptr;
    int m_pty = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<CommandInterpreter> m_session;
    QByteArray m_out;
    QTimer m_timer;
    // Counts over the whole life of the link; a new session on the pseudo-terminal does not reset
    // it.
    qint64 m_sent = 0;
    // TCP and the pseudo-terminal have separate flags because they are acted on in different
    // places: this one in drain(), the other in received() once the session has returned.
    bool m_rebooting = false;
    bool m_rebootPty = false;
    QElapsedTimer m_silentUntil;
    int m_silentMs = 0;
};

GatewayServer::GatewayServer(const GatewayConfig& config, const ServerOptions& options)
    : m_config(config),
      m_options(options),
      m_random(options.seed),
      m_unhealthyReadsLeft(options.unhealthyReads) {}

GatewayServer::~GatewayServer() {
    // An empty record writes out a last transcript line that never got its line end.
    record({});
    // The server owns the sockets and closes them after the links are gone: what they signal
    // while closing must not reach a link.
    if (m_server) {
        for (QTcpSocket* socket : m_server->findChildren<QTcpSocket*>()) {
            socket->disconnect(this);
        }
    }
    // The pseudo-terminal's link has a notifier on the master descriptor, so the links go before
    // it is closed.
    m_links.clear();
    releasePort();
    if (m_ptyKeep >= 0) {
        ::close(m_ptyKeep);
    }
    if (m_ptyMaster >= 0) {
        ::close(m_ptyMaster);
    }
    if (!m_options.ptyPath.isEmpty()) {
        ::unlink(m_options.ptyPath.constData());
    }
}

// Stops at the first transport that fails; what was opened by then is released by the destructor.
// Only listen() sets portTaken, so the caller has to initialise it.
bool GatewayServer::start(QString* error, bool* portTaken) {
    if (m_options.tcp && !listen(error, portTaken)) {
        return false;
    }
    if (!m_options.ptyPath.isEmpty()) {
        m_ptyMaster = posix_openpt(O_RDWR | O_NOCTTY);
        // The slave side cannot be opened until grantpt() and unlockpt() have succeeded.
        if (m_ptyMaster < 0 || grantpt(m_ptyMaster) != 0 || unlockpt(m_ptyMaster) != 0) {
            *error = QStringLiteral("cannot create a pseudo-terminal");
            return false;
        }
        m_ptyDevice = ptsname(m_ptyMaster);
        // Holding the slave open keeps the master readable while no utility has it open;
        // raw mode passes every byte as it is.
        m_ptyKeep = ::open(m_ptyDevice.constData(), O_RDWR | O_NOCTTY);
        termios t{};
        tcgetattr(m_ptyKeep, &t);
        // With the terminal's default echo, the gateway's own output would come back to it as
        // input.
        cfmakeraw(&t);
        tcsetattr(m_ptyKeep, TCSANOW, &t);
        ::unlink(m_options.ptyPath.constData());
        // symlink() fails on an existing path, hence the unlink just before, which clears a link
        // left by an earlier run.
        if (::symlink(m_ptyDevice.constData(), m_options.ptyPath.constData()) != 0) {
            *error = QStringLiteral("cannot create %1: %2")
                         .arg(QString::fromLocal8Bit(m_options.ptyPath),
                              QString::fromLocal8Bit(strerror(errno)));
            return false;
        }
        m_links.push_back(std::make_unique<SimLink>(this, m_ptyMaster));
    }
    return true;
}

bool GatewayServer::listen(QString* error, bool* portTaken) {
    m_server = std::make_unique<QTcpServer>();
    connect(m_server.get(), &QTcpServer::newConnection, this, &GatewayServer::acceptTcp);
    releasePort();
    if (!m_server->listen(QHostAddress(QString::fromLatin1(m_options.host)), m_options.port)) {
        const bool taken = m_server->serverError() == QAbstractSocket::AddressInUseError;
        if (portTaken) {
            *portTaken = taken;
        }
        *error = taken ? QStringLiteral("port %1 on %2 is taken: another program listens on it")
                             .arg(m_options.port)
                             .arg(QString::fromLatin1(m_options.host))
                       : QStringLiteral("cannot listen on %1:%2: %3")
                             .arg(QString::fromLatin1(m_options.host))
                             .arg(m_options.port)
                             .arg(m_server->errorString());
        return false;
    }
    // Port 0 is replaced by the number the system chose, so that a restart listens on the same
    // port again.
    m_options.port = m_server->serverPort();
    return true;
}

quint16 GatewayServer::tcpPort() const {
    return m_options.port;
}

void GatewayServer::acceptTcp() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        auto link = std::make_unique<SimLink>(this, socket);
        SimLink* raw = link.get();
        connect(socket, &QTcpSocket::disconnected, this, [this, raw] {
            // A client that hangs up right after "reboot-system" does not stop the restart.
            if (raw->restartPending()) {
                beginTcpRestart();
            }
            // Searched for only now, because beginTcpRestart() may have erased other links and
            // moved the elements.
            for (auto it = m_links.begin(); it != m_links.end(); ++it) {
                if (it->get() == raw) {
                    // This handler can run inside a call on the same link and socket, from drain()
                    // through abort(), so both are deleted later and the link is released from its
                    // pointer instead of destroyed by erase().
                    raw->socket()->deleteLater();
                    it->release()->deleteLater();
                    m_links.erase(it);
                    return;
                }
            }
        });
        m_links.push_back(std::move(link));
    }
}

void GatewayServer::rebootTcp(SimLink* link) {
    dropAtOnce(link->socket());
    beginTcpRestart();
}

void GatewayServer::dropAtOnce(QTcpSocket* socket) {
    // A reset leaves nothing of the connection behind on this port (no TIME-WAIT), so that
    // the port can be held while the gateway is down.
    const linger reset{1, 0};
    ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset,
                 sizeof reset);
    socket->abort();
}

void GatewayServer::beginTcpRestart() {
    // A restarting gateway drops every connection, not only the one that asked.
    QList<QTcpSocket*> open;
    // The sockets are collected first: resetting one runs the disconnected handler, which erases
    // from m_links and would invalidate this loop.
    for (const auto& link : m_links) {
        if (link->isTcp()) {
            open << link->socket();
        }
    }
    for (QTcpSocket* socket : open) {
        dropAtOnce(socket);
    }
    // The listener must let go of the port before holdPort() can bind it without sharing.
    m_server->close();
    holdPort();
    QTimer::singleShot(m_options.rebootMs, this, &GatewayServer::restartEnded);
}

void GatewayServer::holdPort() {
    if (m_portHold) {
        return;
    }
    // Held once, however often the restart is asked for. Bound and not listening: a
    // connection is refused, as by a gateway that is down, and, bound without address reuse,
    // no other program (another test's listener on any free port) takes the port meanwhile.
    auto hold = std::make_unique<QTcpSocket>();
    // If the bind fails, the restart goes on without a hold.
    if (hold->bind(QHostAddress(QString::fromLatin1(m_options.host)), m_options.port,
                   QAbstractSocket::DontShareAddress)) {
        m_portHold = std::move(hold);
    }
}

void GatewayServer::releasePort() {
    m_portHold.reset();
}

void GatewayServer::rebootPty() {
    // TCP connections are left alone by a serial restart; its end renews the unhealthy reads and
    // may open a shut listener.
    QTimer::singleShot(m_options.rebootMs, this, &GatewayServer::restartEnded);
}

void GatewayServer::restartEnded() {
    m_unhealthyReadsLeft = m_options.unhealthyReads;
    // Nothing to reopen when TCP is off, or when the listener never closed, as after a serial
    // restart.
    if (!m_server || m_server->isListening()) {
        return;
    }
    if (!m_options.unreachableWhen.isEmpty() &&
        hasScriptLine(m_config, m_options.unreachableWhen)) {
        // The hold is kept, so connections stay refused until a serial restart ends without the
        // line in the configuration.
        return;
    }
    // The server's own hold would otherwise make listen() fail with the address in use.
    releasePort();
    if (!m_server->listen(QHostAddress(QString::fromLatin1(m_options.host)), m_options.port)) {
        qWarning("gateway-sim: cannot listen again after the restart: %s",
                 qPrintable(m_server->errorString()));
    }
}

void GatewayServer::saved() {
    if (m_options.statePath.isEmpty()) {
        return;
    }
    QFile file(m_options.statePath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        for (const QByteArray& line : printScript(m_config)) {
            file.write(line + "\n");
        }
    }
}

// The count is shared by the links of this server: with 2 unhealthy reads, three calls from any
// links give true, true, false.
bool GatewayServer::takeUnhealthyRead() {
    if (m_unhealthyReadsLeft <= 0) {
        return false;
    }
    --m_unhealthyReadsLeft;
    return true;
}

bool GatewayServer::takeDrop(qint64 sentSoFar, qint64 size, qint64* allowed) {
    // With dropAfter 700 and 600 bytes sent, a piece of 50 passes, while a piece of 200 is cut to
    // 100 and strikes. Reaching 700 exactly also strikes, and dropAfter 0 cuts before the first
    // byte.
    if ((m_dropped && !m_options.dropEachLink) || m_options.dropAfter < 0 ||
        sentSoFar + size < m_options.dropAfter) {
        return false;
    }
    *allowed = qMax<qint64>(0, m_options.dropAfter - sentSoFar);
    m_dropped = true;
    return true;
}

void GatewayServer::record(const QByteArray& bytes) {
    if (m_options.transcript.isEmpty()) {
        return;
    }
    // Lines are written whole so that a login password can be masked.
    QByteArray ready;
    for (char b : bytes) {
        m_transcriptLine.append(b);
        // A lone question mark counts as a line because it is answered without a line end. In a CR
        // LF pair the CR ends the line and the LF is written as a line of its own.
        if (b == '\r' || b == '\n' || (b == '?' && m_transcriptLine.size() == 1)) {
            QByteArray line = m_transcriptLine;
            const QList<QByteArray> words =
                QByteArray(line).replace('\x1b', "").simplified().split(' ');
            if (words.size() > 2 && words[0] == "start-login") {
                // The search for the ID starts after the 11 characters of the command word, so an
                // ID such as "login" is not found inside it. In "start-login admin secret" the ID
                // begins at 12 and ends at 17, so the first 17 characters are kept and the mask
                // follows.
                const qsizetype idEnd =
                    line.indexOf(words[1], line.indexOf("start-login") + 11) + words[1].size();
                line = line.left(idEnd) + " ********" + b;
            }
            ready += line;
            m_transcriptLine.clear();
        }
    }
    if (bytes.isEmpty()) {
        ready = m_transcriptLine;
        m_transcriptLine.clear();
    }
    if (ready.isEmpty()) {
        return;
    }
    QFile file(m_options.transcript);
    if (file.open(QIODevice::Append)) {
        file.write(ready);
    }
}

bool GatewayServer::loadConfig(const QString& path, GatewayConfig* config, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    QList<QByteArray> lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        lines << QByteArray(line).replace('\r', "");
    }
    // The given configuration is the parser's starting point and is replaced only after a
    // successful parse, so a failed load leaves it as it was.
    const ParseResult result = parseScript(lines, *config, true);
    if (!result.ok) {
        *error = QStringLiteral("%1 line %2: %3")
                     .arg(path)
                     .arg(result.errorLine)
                     .arg(QString::fromLatin1(result.error));
        return false;
    }
    *config = result.config;
    return true;
}

}  // namespace gwsim
