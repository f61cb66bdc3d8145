/*
 * Drives a serial device from the event loop. Input passes from readyRead through dataArrived()
 * and deliverRead() to OnRxChar; writeStr() queues output, pushes what the device takes at once
 * and leaves the rest to the stall clock's watch. A close by the program, a stall or a device
 * error ends in closeFor(), whose recorded reason later decides whether writeStr() drops text or
 * throws.
 */
#include "transport/serial_port.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QSerialPortInfo>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <poll.h>
#endif

#include "toolkit/dispatch.h"
#include "transport/link_error.h"

namespace {

QString systemLocation(const QByteArray& name) {
    return name.startsWith('/') ? QString::fromLocal8Bit(name)
                                : QSerialPortInfo(QString::fromLocal8Bit(name)).systemLocation();
}

}  // namespace

SerialPort::SerialPort(QObject* parent) : ReceivingLink(parent), m_portName(defaultPortName()) {
    m_port.setReadBufferSize(kQueueSize);
    connect(&m_port, &QSerialPort::readyRead, this, &SerialPort::dataArrived);
    connect(&m_port, &QSerialPort::bytesWritten, this, &SerialPort::outputProgressed);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialPort::portError);
}

SerialPort::~SerialPort() {
    // m_port is destroyed after this body has run; a signal it sent while closing would reach an
    // object already partly gone.
    m_port.disconnect(this);
}

QByteArray SerialPort::defaultPortName() {
#ifdef Q_OS_WIN
    return "COM1";
#else
    return "ttyS0";
#endif
}

QList<QByteArray> SerialPort::availablePorts() {
    QList<QByteArray> names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        names.append(info.portName().toLocal8Bit());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void SerialPort::setPort(const QByteArray& name) {
    if (name == m_portName) {
        return;
    }
    const bool wasOpen = connected();
    // Raises OnAfterClose on an open port and does nothing on a closed one. The new name is kept
    // even if the open() below throws.
    close();
    m_portName = name;
    if (wasOpen) {
        open();
    }
}

void SerialPort::open() {
    if (connected()) {
        return;
    }
    m_port.setPortName(systemLocation(m_portName));
    // Cleared so that a value left by an earlier call is not read as the cause. If opening leaves
    // ENOENT (2 on Linux), code is 2 and the failure Missing; if errno stays 0, the port's own
    // error number is used.
    errno = 0;
    m_openFailure = OpenFailure::None;
    if (!m_port.open(QIODevice::ReadWrite)) {
        const int code = errno ? errno : static_cast<int>(m_port.error());
        const bool missing = m_port.error() == QSerialPort::DeviceNotFoundError ||
                             errno == ENOENT || errno == ENODEV || errno == ENXIO;
        const bool denied = errno == EACCES || errno == EPERM;
        m_openFailure = missing  ? OpenFailure::Missing
                        : denied ? OpenFailure::Denied
                                 : OpenFailure::Other;
        m_openError = m_port.errorString().toLocal8Bit();
        const QByteArray text = "Unable to open com port " + m_portName + ": " +
                                m_port.errorString().toLocal8Bit() + " (error " +
                                QByteArray::number(code) + ")";
        m_port.clearError();
        throw SerialError(text, code);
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
    raise(OnAfterOpen);
}

void SerialPort::close() {
    // What the device takes now still goes out (a last command before a close).
    if (connected()) {
        pushOutput();
    }
    closeFor(CloseReason::Requested);
}

void SerialPort::closeFor(CloseReason reason) {
    if (!connected()) {
        return;
    }
    // Set before the event so that OnAfterClose can read it. A close() after the port closed
    // itself returns above, so Stalled stays Stalled and writeStr() goes on dropping text.
    setCloseReason(reason);
    stopOutputWatch();
    m_port.close();
    m_port.clearError();
    raise(OnAfterClose);
}

void SerialPort::stall() {
    closeFor(CloseReason::Stalled);
}

void SerialPort::writeStr(const QByteArray& text) {
    if (!connected()) {
        if (closeReason() != CloseReason::Requested) {
            return;
        }
        throw SerialError("Unable to write to com port " + m_portName + ": the port is not open",
                          EBADF);
    }
    // The whole text must fit: with 1,048,570 bytes queued, 6 more reach the limit of 1,048,576
    // and are taken, while 7 close the port and none is written.
    if (!outputFits(text.size())) {
        stall();
        return;
    }
    if (m_port.write(text) != text.size()) {
        const QByteArray message =
            "Unable to write to com port " + m_portName + ": " + m_port.errorString().toLocal8Bit();
        m_port.clearError();
        throw SerialError(message, static_cast<int>(m_port.error()));
    }
    pushOutput();
    outputQueued();
}

qint64 SerialPort::bytesQueued() const {
    return connected() ? m_port.bytesToWrite() : 0;
}

// Hands the device as much as it takes now without waiting; the rest is written as the
// device becomes ready, while events are handled.
void SerialPort::pushOutput() {
#ifdef Q_OS_UNIX
    while (m_port.bytesToWrite() > 0) {
        pollfd ready{m_port.handle(), POLLOUT, 0};
        if (::poll(&ready, 1, 0) != 1 || !(ready.revents & POLLOUT) || (ready.revents & POLLHUP)) {
            return;
        }
        const qint64 before = m_port.bytesToWrite();
        m_port.flush();
        // Each pass must shrink the queue or the loop would spin: 300 bytes down to 200 goes on,
        // still 300 stops.
        if (!connected() || m_port.bytesToWrite() >= before) {
            return;
        }
    }
#endif
}

bool SerialPort::hungUp() const {
#ifdef Q_OS_UNIX
    // poll reports POLLHUP even when no events are asked for, and the zero timeout makes it return
    // at once.
    pollfd state{m_port.handle(), 0, 0};
    return ::poll(&state, 1, 0) == 1 && (state.revents & POLLHUP);
#else
    return false;
#endif
}

// A hung-up line keeps reporting itself readable while a read returns nothing; the port is
// closed instead of being read again and again. A resource error (the device is gone) ends
// the link the same way. The close runs from the event loop, not inside the port's own
// notification.
void SerialPort::portError(QSerialPort::SerialPortError error) {
    if (!connected() || m_closeQueued) {
        return;
    }
    const bool gone = error == QSerialPort::ResourceError;
    const bool ioError = error == QSerialPort::ReadError || error == QSerialPort::WriteError;
    if (!gone && !(ioError && hungUp())) {
        return;
    }
    // Settled now, while the port is still open, since closeFor() runs on a later turn.
    // m_closeQueued folds a burst of errors into one close.
    const CloseReason reason = hungUp() ? CloseReason::HungUp : CloseReason::Failed;
    m_closeQueued = true;
    QTimer::singleShot(0, this, [this, reason] {
        m_closeQueued = false;
        closeFor(reason);
    });
}

int SerialPort::read(char* buffer, int count) {
    if (!connected() || count <= 0) {
        return 0;
    }
    // A failed read gives -1, which becomes 0 here so that the unsigned total does not jump.
    const int n = static_cast<int>(std::max<qint64>(0, m_port.read(buffer, count)));
    m_bytesReceived += static_cast<quint64>(n);
    return n;
}

int SerialPort::peek(char* buffer, int count) {
    if (!connected() || count <= 0) {
        return 0;
    }
    return static_cast<int>(std::max<qint64>(0, m_port.peek(buffer, count)));
}

int SerialPort::waiting() const {
    return connected() ? static_cast<int>(m_port.bytesAvailable()) : 0;
}

void SerialPort::deliverRead() {
    const int count = waiting();
    // A delivery may run after the bytes were taken or the port closed; the count is then 0 and no
    // event is raised.
    if (count > 0 && OnRxChar) {
        OnRxChar(count);
    }
}

void SerialPort::raise(const std::function<void()>& handler) {
    // Calling an empty std::function throws, so an event without a handler is skipped.
    if (handler) {
        dispatch(handler);
    }
}
