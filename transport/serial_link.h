#pragma once

#include <QByteArray>
#include <QList>
#include <QSerialPort>

#include "transport/link.h"

// The serial link: 9600 baud, 8 data bits, no parity, 1 stop bit, no flow control. Opening
// is over before open() returns: onOpened, or onClosed with DeviceMissing, NoPermission,
// NoDescriptors or Failed (errorText() has the system's words). A write hands the device what
// it takes at once and never waits for the rest, which goes out as the line drains. The link
// closes itself (Lost) when the far end hangs up or the device fails.
class SerialLink : public Link {
    Q_OBJECT
public:
    // The device's receive queue.
    static constexpr int kQueueSize = 5118;

    // A name without a slash is a system port name; an absolute path is used as it is.
    explicit SerialLink(const QByteArray& portName, QObject* parent = nullptr);
    ~SerialLink() override;

    // The platform's first serial port: "COM1" on Windows, "ttyS0" elsewhere.
    static QByteArray defaultPortName();
    // The serial ports the system reports, sorted by name.
    static QList<QByteArray> availablePorts();

    QByteArray portName() const { return m_portName; }

    void open() override;
    // On a link the program closed (or never opened) this throws the serial layer's write
    // error; on a link that closed itself the bytes are dropped, as the link is gone and the
    // operator told so.
    void send(const QByteArray& bytes) override;
    qint64 bytesQueued() const override;
    qint64 bytesWaiting() const override;

protected:
    qint64 peekWaiting(char* buffer, qint64 max) override;
    void dropWaiting(qint64 count) override;
    void shutDown() override;

private:
    void pushOutput();
    void portError(QSerialPort::SerialPortError error);
    bool hungUp() const;

    QSerialPort m_port;
    QByteArray m_portName;
    // What the device had received when the far end hung up.
    QByteArray m_leftover;
    bool m_closeQueued = false;
};
