/*
 * Plays the gateway's side of a serial line through the master end of a pseudo-terminal. Writing
 * handles events while the terminal is full, since the reader shares this thread. The reading
 * methods handle no events; they wait in poll() and differ in when they stop: after a quiet spell,
 * at a byte count, or at once.
 */
#include "tests/support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <cerrno>
#include <stdexcept>

PtyPair::PtyPair() {
    // Non-blocking, so a full terminal gives EAGAIN, which write() relies on to let the reader
    // run.
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    m_slavePath = ptsname(m_master);
    // Holding the slave open keeps the master readable while the utility closes its side,
    // and raw mode keeps the bytes as they are until the utility sets its own mode.
    m_keepOpen = ::open(m_slavePath.constData(), O_RDWR | O_NOCTTY);
    termios t{};
    tcgetattr(m_keepOpen, &t);
    cfmakeraw(&t);
    tcsetattr(m_keepOpen, TCSANOW, &t);
}

PtyPair::~PtyPair() {
    if (m_keepOpen >= 0) {
        ::close(m_keepOpen);
    }
    if (m_master >= 0) {
        ::close(m_master);
    }
}

void PtyPair::write(const QByteArray& bytes) {
    // The utility reads on this thread, so a full terminal is drained by handling events.
    qsizetype done = 0;
    // One call may take only part of the bytes, so done marks where the next one starts.
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, bytes.size() - done);
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EAGAIN) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        } else {
            throw std::runtime_error("write to pseudo-terminal failed");
        }
    }
}

// The quiet period starts again after each chunk. With the defaults, a byte every 40 ms keeps it
// reading until the 5000 ms limit.
QByteArray PtyPair::readAll(int quietMs, int limitMs) {
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < limitMs) {
        pollfd p{m_master, POLLIN, 0};
        if (poll(&p, 1, quietMs) <= 0 || !(p.revents & POLLIN)) {
            break;
        }
        char buffer[4096];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        out.append(buffer, n);
    }
    return out;
}

QByteArray PtyPair::read(int count, int limitMs) {
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (out.size() < count && clock.elapsed() < limitMs) {
        pollfd p{m_master, POLLIN, 0};
        // Short polls let the limit be checked again; when it passes, the result is shorter than
        // count.
        if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) {
            continue;
        }
        char buffer[4096];
        // Never takes more than is still missing, so later bytes stay for the next read. For a
        // count of 5000, once 4096 are in, at most 904 are asked for.
        const ssize_t n =
            ::read(m_master, buffer, qMin<qsizetype>(sizeof buffer, count - out.size()));
        if (n <= 0) {
            break;
        }
        out.append(buffer, n);
    }
    return out;
}

QByteArray PtyPair::readNow() {
    QByteArray out;
    for (;;) {
        pollfd p{m_master, POLLIN, 0};
        // A zero timeout only asks what is there now.
        if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) {
            return out;
        }
        char buffer[4096];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0) {
            return out;
        }
        out.append(buffer, n);
    }
}
