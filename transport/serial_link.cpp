#include "transport/serial_link.h"

#include <algorithm>
#include <cerrno>

#include <QSerialPortInfo>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <poll.h>
#endif

#include "transport/link_error.h"

namespace {

QString systemLocation(const QByteArray& name) {
    return name.startsWith('/') ? QString::fromLocal8Bit(name)
                                : QSerialPortInfo(QString::fromLocal8Bit(name)).systemLocation();
}

// Why a port did not open, from the system's error number and the port's own error.
CloseReason openFailure(int error, QSerialPort::SerialPortError portError) {
    if (portError == QSerialPort::DeviceNotFoundError || error == ENOENT || error == ENODEV ||
        error == ENXIO) {
        return CloseReason::DeviceMissing;
    }
    if (portError == QSerialPort::PermissionError || error == EACCES || error == EPERM) {
        return CloseReason::NoPermission;
    }
    if (error == EMFILE || error == ENFILE) {
        return CloseReason::NoDescriptors;
    }
    return CloseReason::Failed;
}

}  // namespace

SerialLink::SerialLink(const QByteArray& portName, QObject* parent)
    : Link(LinkKind::Serial, parent), m_portName(portName) {
    m_port.setReadBufferSize(kQueueSize);
    connect(&m_port, &QSerialPort::readyRead, this, &SerialLink::bytesArrived);
    connect(&m_port, &QSerialPort::bytesWritten, this, &SerialLink::outputProgressed);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialLink::portError);
}

SerialLink::~SerialLink() {
    m_port.disconnect(this);
}

QByteArray SerialLink::defaultPortName() {
#ifdef Q_OS_WIN
    return "COM1";
#else
    return "ttyS0";
#endif
}

QList<QByteArray> SerialLink::availablePorts() {
    QList<QByteArray> names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        names.append(info.portName().toLocal8Bit());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void SerialLink::open() {
    if (state() != State::Closed) {
        return;
    }
    setOpening();
    m_leftover.clear();
    m_port.setPortName(systemLocation(m_portName));
    errno = 0;
    if (!m_port.open(QIODevice::ReadWrite)) {
        const CloseReason reason = openFailure(errno, m_port.error());
        const QByteArray text = m_port.errorString().toLocal8Bit();
        m_port.clearError();
        ended(reason, text);
        return;
    }
    m_port.setBaudRate(QSerialPort::Baud9600);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    // The modem lines cannot be driven on every device (a pseudo-terminal refuses them);
    // the link works without them, so a refusal is not an error.
    m_port.setDataTerminalReady(false);
    m_port.setRequestToSend(false);
    m_port.clearError();
    opened();
}

void SerialLink::shutDown() {
    m_leftover.clear();
    if (m_port.isOpen()) {
        // What the device takes now still goes out (a last command before a close).
        pushOutput();
        m_port.close();
        m_port.clearError();
    }
}

void SerialLink::send(const QByteArray& bytes) {
    if (!isOpen()) {
        if (closeReason() != CloseReason::Requested) {
            return;
        }
        throw SerialError("Unable to write to com port " + m_portName + ": the port is not open",
                          EBADF);
    }
    if (!outputFits(bytes.size())) {
        stall();
        return;
    }
    if (m_port.write(bytes) != bytes.size()) {
        const QByteArray message =
            "Unable to write to com port " + m_portName + ": " + m_port.errorString().toLocal8Bit();
        m_port.clearError();
        throw SerialError(message, static_cast<int>(m_port.error()));
    }
    pushOutput();
    outputQueued();
}

qint64 SerialLink::bytesQueued() const {
    return isOpen() ? m_port.bytesToWrite() : 0;
}

// Hands the device as much as it takes now without waiting; the rest is written as the
// device becomes ready, while events are handled.
void SerialLink::pushOutput() {
#ifdef Q_OS_UNIX
    while (m_port.bytesToWrite() > 0) {
        pollfd ready{m_port.handle(), POLLOUT, 0};
        if (::poll(&ready, 1, 0) != 1 || !(ready.revents & POLLOUT) || (ready.revents & POLLHUP)) {
            return;
        }
        const qint64 before = m_port.bytesToWrite();
        m_port.flush();
        if (!m_port.isOpen() || m_port.bytesToWrite() >= before) {
            return;
        }
    }
#endif
}

bool SerialLink::hungUp() const {
#ifdef Q_OS_UNIX
    pollfd state{m_port.handle(), 0, 0};
    return ::poll(&state, 1, 0) == 1 && (state.revents & POLLHUP);
#else
    return false;
#endif
}

// A hung-up line keeps reporting itself readable while a read returns nothing; the link is
// closed instead of being read again and again. A resource error (the device is gone) ends
// the link the same way. The close runs from the event loop, not inside the port's own
// notification; what the device had received is handed on first.
void SerialLink::portError(QSerialPort::SerialPortError error) {
    if (!isOpen() || m_closeQueued) {
        return;
    }
    const bool gone = error == QSerialPort::ResourceError;
    const bool ioError = error == QSerialPort::ReadError || error == QSerialPort::WriteError;
    if (!gone && !(ioError && hungUp())) {
        return;
    }
    const QByteArray text = m_port.errorString().toLocal8Bit();
    m_closeQueued = true;
    QTimer::singleShot(0, this, [this, text] {
        m_closeQueued = false;
        if (!isOpen()) {
            return;
        }
        const QByteArray leftover = m_port.readAll();
        m_port.close();
        m_port.clearError();
        m_leftover = leftover;
        ended(CloseReason::Lost, text);
    });
}

qint64 SerialLink::bytesWaiting() const {
    return m_port.isOpen() ? m_port.bytesAvailable() : m_leftover.size();
}

qint64 SerialLink::peekWaiting(char* buffer, qint64 max) {
    if (m_port.isOpen()) {
        return std::max<qint64>(0, m_port.peek(buffer, max));
    }
    const qint64 n = std::min<qint64>(max, m_leftover.size());
    std::copy_n(m_leftover.constData(), n, buffer);
    return n;
}

void SerialLink::dropWaiting(qint64 count) {
    if (m_port.isOpen()) {
        m_port.skip(count);
    } else {
        m_leftover.remove(0, count);
    }
}
