#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>

#include "tests/support/fake_message_boxes.h"
#include "tests/support/pty_pair.h"
#include "tests/support/wait.h"
#include "transport/link_error.h"
#include "transport/serial_port.h"

namespace {

class SerialPortTest : public ::testing::Test {
protected:
    void TearDown() override { drainPostedEvents(); }

    SerialPortTest() {
        port.setPort(pty.slavePath());
        port.OnAfterOpen = [this] { events.append("open"); };
        port.OnAfterClose = [this] { events.append("close"); };
    }
    FakeMessageBoxes boxes;
    PtyPair pty;
    SerialPort port;
    QList<QByteArray> events;
};

// A pseudo-terminal whose far end the test can hang up, as an unplugged adapter does.
class HangUpLine {
public:
    HangUpLine() {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0) {
            m_slavePath = ptsname(m_master);
        }
    }
    ~HangUpLine() { hangUp(); }
    QByteArray slavePath() const { return m_slavePath; }
    void hangUp() {
        if (m_master >= 0) {
            ::close(m_master);
            m_master = -1;
        }
    }

private:
    int m_master = -1;
    QByteArray m_slavePath;
};

// Counts the socket and device notifications the event loop delivers.
class NotificationCounter : public QObject {
public:
    NotificationCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~NotificationCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::SockAct) {
            ++count;
        }
        return false;
    }
    int count = 0;
};

}  // namespace

TEST_F(SerialPortTest, OpensOncePerCloseAndRaisesEachEventOnce) {
    port.open();
    EXPECT_TRUE(port.connected());
    port.open();
    port.close();
    port.close();
    EXPECT_FALSE(port.connected());
    EXPECT_EQ(events, (QList<QByteArray>{"open", "close"}));
}

TEST_F(SerialPortTest, WritesEveryByteAsGiven) {
    port.open();
    const QByteArray bytes("get-lan\r\x1b ?\0end", 15);
    port.writeStr(bytes);
    EXPECT_EQ(pty.read(bytes.size()), bytes);
}

TEST_F(SerialPortTest, WriteOnAClosedPortThrowsTheSerialError) {
    try {
        port.writeStr("x\r");
        FAIL() << "no error";
    } catch (const SerialError& e) {
        EXPECT_TRUE(QByteArray(e.what()).startsWith("Unable to write to com port"));
    }
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(SerialPortTest, APortThatCannotBeOpenedThrowsWithTheSystemText) {
    port.setPort("/dev/no-such-serial-port");
    try {
        port.open();
        FAIL() << "no error";
    } catch (const SerialError& e) {
        const QByteArray text(e.what());
        EXPECT_TRUE(text.startsWith("Unable to open com port /dev/no-such-serial-port: "))
            << e.what();
        EXPECT_NE(e.code(), 0);
    }
    EXPECT_FALSE(port.connected());
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(SerialPortTest, RenamingAnOpenPortClosesAndReopensIt) {
    PtyPair other;
    port.open();
    port.setPort(other.slavePath());
    EXPECT_EQ(events, (QList<QByteArray>{"open", "close", "open"}));
    EXPECT_TRUE(port.connected());
    port.writeStr("hello");
    EXPECT_EQ(other.read(5), QByteArray("hello"));
}

TEST_F(SerialPortTest, RenamingAClosedPortOnlyChangesTheName) {
    port.setPort("ttyUSB7");
    EXPECT_EQ(port.port(), QByteArray("ttyUSB7"));
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(SerialPortTest, ReceivedBytesAreAnnouncedWithTheirCountAndReadAtOnce) {
    QByteArray got;
    port.OnRxChar = [&](int count) {
        EXPECT_GT(count, 0);
        char buffer[64];
        const int n = port.read(buffer, count);
        EXPECT_EQ(n, qMin(count, 64));
        got.append(buffer, n);
    };
    port.open();
    pty.write("abc\r\n");
    ASSERT_TRUE(waitUntil([&] { return got.size() == 5; }));
    EXPECT_EQ(got, QByteArray("abc\r\n"));
    char buffer[8];
    EXPECT_EQ(port.read(buffer, 8), 0);
    EXPECT_EQ(port.bytesReceived(), 5u);
}

TEST_F(SerialPortTest, AFarEndThatHangsUpClosesThePortOnceWithoutSpinning) {
    HangUpLine line;
    ASSERT_FALSE(line.slavePath().isEmpty());
    port.setPort(line.slavePath());
    port.open();
    NotificationCounter notifications;
    line.hangUp();
    ASSERT_TRUE(waitUntil([&] { return !port.connected(); }));
    pumpFor(50);
    EXPECT_EQ(events, (QList<QByteArray>{"open", "close"}));
    EXPECT_EQ(port.closeReason(), CloseReason::HungUp);
    EXPECT_LT(notifications.count, 100);
    // The link is gone and the operator is told so by the close event; what is still sent
    // is dropped rather than raising a write error on top.
    EXPECT_NO_THROW(port.writeStr("status\r"));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(SerialPortTest, OutputBeyondTheLimitStallsAndClosesThePort) {
    // The far end never reads: what the terminal cannot take waits in the port.
    port.open();
    const QByteArray chunk(64 * 1024, 'x');
    qint64 mostQueued = 0;
    for (int i = 0; i < 1000 && port.connected(); ++i) {
        port.writeStr(chunk);
        mostQueued = qMax(mostQueued, port.bytesQueued());
    }
    EXPECT_FALSE(port.connected());
    EXPECT_GT(mostQueued, 0);
    EXPECT_LE(mostQueued, SerialPort::kOutputLimit);
    EXPECT_EQ(port.closeReason(), CloseReason::Stalled);
    EXPECT_EQ(events, (QList<QByteArray>{"open", "close"}));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(SerialPortTest, OutputThatDoesNotDrainNeverHoldsTheEventLoopAndStallsInTime) {
    port.open();
    const QByteArray chunk(4096, 'x');
    for (int i = 0; i < 1000 && port.bytesQueued() == 0; ++i) {
        port.writeStr(chunk);
    }
    ASSERT_GT(port.bytesQueued(), 0);
    // Each turn of the loop sends a short command while nothing drains.
    int turns = 0;
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, &turn, [&] {
        if (++turns <= 1000 && port.connected()) {
            port.writeStr("get-wan\r");
        }
    });
    turn.start(0);
    ASSERT_TRUE(waitUntil([&] { return !port.connected(); }, 20000));
    turn.stop();
    EXPECT_GT(turns, 1000);
    EXPECT_EQ(port.closeReason(), CloseReason::Stalled);
    EXPECT_EQ(events, (QList<QByteArray>{"open", "close"}));
    EXPECT_EQ(port.bytesQueued(), 0);
}

TEST_F(SerialPortTest, AProgramCloseIsRequestedAndAWriteAfterItIsAnError) {
    port.open();
    port.writeStr("end\r");
    EXPECT_EQ(pty.read(4), QByteArray("end\r"));
    port.close();
    EXPECT_EQ(port.closeReason(), CloseReason::Requested);
    EXPECT_THROW(port.writeStr("x"), SerialError);
}

TEST(SerialPortNames, DefaultIsThePlatformsFirstPortAndTheListIsSorted) {
#ifdef Q_OS_WIN
    EXPECT_EQ(SerialPort::defaultPortName(), QByteArray("COM1"));
#else
    EXPECT_EQ(SerialPort::defaultPortName(), QByteArray("ttyS0"));
#endif
    SerialPort port;
    EXPECT_EQ(port.port(), SerialPort::defaultPortName());
    const QList<QByteArray> names = SerialPort::availablePorts();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}
