#pragma once

#include <functional>

#include <QByteArray>
#include <QList>
#include <QSerialPort>

#include "transport/receiving_link.h"

// The serial link: 9600 baud, 8 data bits, no parity, 1 stop bit, no flow control.
// Errors of opening and writing are thrown as SerialError. Events are raised through the
// dispatch boundary; received data goes through the receive gate when one is set.
// A write hands the device what it takes at once and never waits for the rest, which goes
// out as the line drains. The port closes itself (raising OnAfterClose, see closeReason())
// when the far end hangs up or the device fails, and when its output stalls.
class SerialPort : public ReceivingLink {
    Q_OBJECT
public:
    static constexpr int kQueueSize = 5118;

    explicit SerialPort(QObject* parent = nullptr);
    ~SerialPort() override;

    // The platform's first serial port: "COM1" on Windows, "ttyS0" elsewhere.
    static QByteArray defaultPortName();
    // The serial ports the system reports, sorted by name.
    static QList<QByteArray> availablePorts();

    QByteArray port() const { return m_portName; }
    // A name without a slash is a system port name; an absolute path is used as it is.
    // Changing the name of an open port closes and reopens it.
    void setPort(const QByteArray& name);

    void open();
    // Why the last open() failed, as far as the system says; the system's own words are in
    // the SerialError it threw.
    enum class OpenFailure { None, Missing, Denied, Other };
    OpenFailure lastOpenFailure() const { return m_openFailure; }
    QByteArray lastOpenError() const { return m_openError; }
    // A close the program asks for: closeReason() becomes Requested.
    void close();
    bool connected() const { return m_port.isOpen(); }

    // On a port the program closed (or never opened) this throws the write error; on a port
    // that closed itself the text is dropped, as the link is gone and the operator told so.
    void writeStr(const QByteArray& text);
    int read(char* buffer, int count);
    // Copies up to count waiting bytes without taking them.
    int peek(char* buffer, int count);
    int waiting() const override;
    qint64 bytesQueued() const override;
    // Bytes handed out by read since the object was made.
    quint64 bytesReceived() const { return m_bytesReceived; }

    std::function<void()> OnAfterOpen;
    std::function<void()> OnAfterClose;
    std::function<void(int)> OnRxChar;

private:
    void deliverRead() override;
    void stall() override;
    void raise(const std::function<void()>& handler);
    void closeFor(CloseReason reason);
    void pushOutput();
    void portError(QSerialPort::SerialPortError error);
    bool hungUp() const;

    QSerialPort m_port;
    QByteArray m_portName;
    quint64 m_bytesReceived = 0;
    bool m_closeQueued = false;
    OpenFailure m_openFailure = OpenFailure::None;
    QByteArray m_openError;
};
