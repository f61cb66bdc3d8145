/*
 * Runs SerialPort against a pseudo-terminal: the fixture points the port at the slave path, and
 * the tests play the device on the other side through pty. The open and close handlers append to
 * one list, so a test can check the number of notifications and their order together.
 */
#include <gtest/gtest.h>

#include "platform/link_error.h"
#include "platform/serial_port.h"
#include "tests/support/fake_message_boxes.h"
#include "tests/support/pty_pair.h"
#include "tests/support/wait.h"

namespace {

class SerialPortTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so events still posted are handled while
    // the port and the list exist.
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
    // The length is given because the text holds a zero byte, where a plain C string would end: 11
    // bytes before it, the zero itself and 3 after make 15.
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
    // The refused write must not have opened the port on its own.
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(SerialPortTest, APortThatCannotBeOpenedThrowsWithTheSystemText) {
    port.setPort("/dev/no-such-serial-port");
    try {
        port.open();
        FAIL() << "no error";
    } catch (const SerialError& e) {
        const QByteArray text(e.what());
        // Only the part up to the colon is compared, as the system's own wording follows it.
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
    // The events alone do not tell which terminal was reopened; the bytes arriving at the other
    // one do.
    port.writeStr("hello");
    EXPECT_EQ(other.read(5), QByteArray("hello"));
}

TEST_F(SerialPortTest, RenamingAClosedPortOnlyChangesTheName) {
    // The name is kept as given, with no directory added, and no such device has to exist since
    // nothing is opened.
    port.setPort("ttyUSB7");
    EXPECT_EQ(port.port(), QByteArray("ttyUSB7"));
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(SerialPortTest, ReceivedBytesAreAnnouncedWithTheirCountAndReadAtOnce) {
    QByteArray got;
    // The five bytes may be announced in one piece or several, so the handler collects them and
    // the wait looks at the total.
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
    // With everything taken, a read returns 0 at once instead of waiting for more.
    EXPECT_EQ(port.read(buffer, 8), 0);
    EXPECT_EQ(port.bytesReceived(), 5u);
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
    // The order is by bytes, so ttyS10 would come before ttyS2.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}
