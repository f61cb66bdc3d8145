#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>

#include "tests/support/fake_message_boxes.h"
#include "tests/support/link_events.h"
#include "tests/support/pty_pair.h"
#include "tests/support/wait.h"
#include "transport/link_error.h"
#include "transport/serial_link.h"

namespace {

class SerialLinkTest : public ::testing::Test {
protected:
    void TearDown() override { drainPostedEvents(); }

    FakeMessageBoxes boxes;
    PtyPair pty;
    SerialLink link{pty.slavePath()};
    LinkEvents events{link};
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
    void write(const QByteArray& bytes) { ::write(m_master, bytes.constData(), bytes.size()); }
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

TEST_F(SerialLinkTest, OpensBeforeOpenReturnsOncePerCloseAndRaisesEachEventOnce) {
    link.open();
    EXPECT_TRUE(link.isOpen());
    EXPECT_EQ(events.opened, 1);
    link.open();
    link.close();
    link.close();
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(events.opened, 1);
    EXPECT_EQ(events.closed, QList<CloseReason>{CloseReason::Requested});
}

TEST_F(SerialLinkTest, WritesEveryByteAsGiven) {
    link.open();
    const QByteArray bytes("get-lan\r\x1b ?\0end", 15);
    link.send(bytes);
    EXPECT_EQ(pty.read(bytes.size()), bytes);
}

TEST_F(SerialLinkTest, AWriteOnALinkNeverOpenedOrClosedOnRequestThrowsTheSerialError) {
    for (const bool openedFirst : {false, true}) {
        SCOPED_TRACE(openedFirst);
        if (openedFirst) {
            link.open();
            link.send("end\r");
            EXPECT_EQ(pty.read(4), QByteArray("end\r"));
            link.close();
        }
        try {
            link.send("x\r");
            FAIL() << "no error";
        } catch (const SerialError& e) {
            EXPECT_TRUE(QByteArray(e.what()).startsWith("Unable to write to com port"));
        }
    }
}

TEST_F(SerialLinkTest, ADeviceThatCannotBeOpenedSaysWhyWithTheSystemsWords) {
    SerialLink missing("/dev/no-such-serial-port");
    LinkEvents missed(missing);
    missing.open();
    EXPECT_FALSE(missing.isOpen());
    EXPECT_FALSE(missing.isOpening());
    EXPECT_EQ(missed.opened, 0);
    EXPECT_EQ(missed.closed, QList<CloseReason>{CloseReason::DeviceMissing});
    EXPECT_FALSE(missing.errorText().isEmpty());
    // Nothing to write to, and nothing to say about it again.
    EXPECT_NO_THROW(missing.send("x"));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(SerialLinkTest, ReceivedBytesAreHandedOnAsTheyArrive) {
    link.open();
    pty.write("abc\r\n");
    ASSERT_TRUE(waitUntil([&] { return events.received.size() == 5; }));
    EXPECT_EQ(events.received, QByteArray("abc\r\n"));
    EXPECT_EQ(link.bytesWaiting(), 0);
    EXPECT_EQ(link.bytesReceived(), 5u);
}

TEST_F(SerialLinkTest, AFarEndThatHangsUpClosesTheLinkOnceWithoutSpinning) {
    HangUpLine line;
    ASSERT_FALSE(line.slavePath().isEmpty());
    SerialLink hanging(line.slavePath());
    LinkEvents seen(hanging);
    hanging.open();
    NotificationCounter notifications;
    line.hangUp();
    ASSERT_TRUE(waitUntil([&] { return !hanging.isOpen(); }));
    pumpFor(50);
    EXPECT_EQ(seen.closed, QList<CloseReason>{CloseReason::Lost});
    EXPECT_LT(notifications.count, 100);
    // The link is gone and the operator is told so by the close event; what is still sent
    // is dropped rather than raising a write error on top.
    EXPECT_NO_THROW(hanging.send("status\r"));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// Bytes the link took in while a handler ran (a modal box, say) are still handed on when the
// line hangs up meanwhile, and before the close event.
TEST_F(SerialLinkTest, WhatArrivedBeforeAHangUpIsReadBeforeTheCloseEvent) {
    HangUpLine line;
    ASSERT_FALSE(line.slavePath().isEmpty());
    SerialLink hanging(line.slavePath());
    LinkEvents seen(hanging);
    bool first = true;
    seen.duringReceive = [&] {
        if (!first) {
            return;
        }
        first = false;
        line.write("second\r\n");
        EXPECT_TRUE(waitUntil([&] { return hanging.bytesWaiting() > 0; }));
        line.hangUp();
        EXPECT_TRUE(waitUntil([&] { return !hanging.isOpen(); }));
        EXPECT_TRUE(seen.closed.isEmpty());
    };
    hanging.open();
    line.write("first\r\n");
    ASSERT_TRUE(waitUntil([&] { return !seen.closed.isEmpty(); }));
    EXPECT_EQ(seen.received, QByteArray("first\r\nsecond\r\n"));
    EXPECT_EQ(seen.receivedBeforeClose, seen.received.size());
    EXPECT_EQ(seen.closed, QList<CloseReason>{CloseReason::Lost});
}

TEST_F(SerialLinkTest, OutputBeyondTheLimitStallsAndClosesTheLink) {
    // The far end never reads: what the terminal cannot take waits in the link.
    link.open();
    const QByteArray chunk(64 * 1024, 'x');
    qint64 mostQueued = 0;
    for (int i = 0; i < 1000 && link.isOpen(); ++i) {
        link.send(chunk);
        mostQueued = qMax(mostQueued, link.bytesQueued());
    }
    EXPECT_FALSE(link.isOpen());
    EXPECT_GT(mostQueued, 0);
    EXPECT_LE(mostQueued, Link::kOutputLimit);
    EXPECT_EQ(events.closed, QList<CloseReason>{CloseReason::Stalled});
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(SerialLinkTest, OutputThatDoesNotDrainNeverHoldsTheEventLoopAndStallsInTime) {
    link.open();
    const QByteArray chunk(4096, 'x');
    for (int i = 0; i < 1000 && link.bytesQueued() == 0; ++i) {
        link.send(chunk);
    }
    ASSERT_GT(link.bytesQueued(), 0);
    // Each turn of the loop sends a short command while nothing drains.
    int turns = 0;
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, &turn, [&] {
        if (++turns <= 1000 && link.isOpen()) {
            link.send("get-wan\r");
        }
    });
    turn.start(0);
    ASSERT_TRUE(waitUntil([&] { return !link.isOpen(); }, 20000));
    turn.stop();
    EXPECT_GT(turns, 1000);
    EXPECT_EQ(events.closed, QList<CloseReason>{CloseReason::Stalled});
    EXPECT_EQ(link.bytesQueued(), 0);
}

TEST(SerialLinkNames, DefaultIsThePlatformsFirstPortAndTheListIsSorted) {
#ifdef Q_OS_WIN
    EXPECT_EQ(SerialLink::defaultPortName(), QByteArray("COM1"));
#else
    EXPECT_EQ(SerialLink::defaultPortName(), QByteArray("ttyS0"));
#endif
    const QList<QByteArray> names = SerialLink::availablePorts();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}
