#include "platform/serial_port.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QSerialPortInfo>

#include "platform/dispatch.h"
#include "platform/link_error.h"

namespace {

QString systemLocation(const QByteArray& name) {
    return name.startsWith('/') ? QString::fromLocal8Bit(name)
                                : QSerialPortInfo(QString::fromLocal8Bit(name)).systemLocation();
}

}  // namespace

SerialPort::SerialPort(QObject* parent) : ReceivingLink(parent), m_portName(defaultPortName()) {
    m_port.setReadBufferSize(kQueueSize);
    connect(&m_port, &QSerialPort::readyRead, this, &SerialPort::dataArrived);
}

SerialPort::~SerialPort() {
    // The member port is destroyed after this body and may still signal while it closes; those
    // signals must not reach an object being torn down.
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
    close();
    m_portName = name;
    // If open() throws here, the new name is already stored and the port stays closed.
    if (wasOpen) {
        open();
    }
}

void SerialPort::open() {
    if (connected()) {
        return;
    }
    m_port.setPortName(systemLocation(m_portName));
    errno = 0;
    if (!m_port.open(QIODevice::ReadWrite)) {
        const int code = errno ? errno : static_cast<int>(m_port.error());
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
    if (!connected()) {
        return;
    }
    m_port.close();
    m_port.clearError();
    raise(OnAfterClose);
}

void SerialPort::writeStr(const QByteArray& text) {
    if (!connected()) {
        throw SerialError("Unable to write to com port " + m_portName + ": the port is not open",
                          EBADF);
    }
    if (m_port.write(text) != text.size()) {
        const QByteArray message =
            "Unable to write to com port " + m_portName + ": " + m_port.errorString().toLocal8Bit();
        m_port.clearError();
        throw SerialError(message, static_cast<int>(m_port.error()));
    }
    // Return only when the bytes have left, as a blocking write would.
    while (m_port.bytesToWrite() > 0 && m_port.waitForBytesWritten(5000)) {
    }
}

int SerialPort::read(char* buffer, int count) {
    if (!connected() || count <= 0) {
        return 0;
    }
    // A failed read returns -1, which is turned into 0 so that it neither reaches the caller nor
    // corrupts the running total.
    const int n = static_cast<int>(std::max<qint64>(0, m_port.read(buffer, count)));
    m_bytesReceived += static_cast<quint64>(n);
    return n;
}

int SerialPort::waiting() const {
    return connected() ? static_cast<int>(m_port.bytesAvailable()) : 0;
}

void SerialPort::deliverRead() {
    const int count = waiting();
    // A handler held by the gate may run after the bytes were read or the port was closed; the
    // count is then 0 and OnRxChar is not called.
    if (count > 0 && OnRxChar) {
        OnRxChar(count);
    }
}

void SerialPort::raise(const std::function<void()>& handler) {
    if (handler) {
        dispatch(handler);
    }
}
