/*
 * Checks the client socket against real loopback connections, with either a Qt server as its peer
 * or a listener that reads nothing. The fixture's handlers write each connect, disconnect and
 * error into one list, so a test can check which events came and in what order. Events arrive only
 * while the event loop runs, hence the waits before most checks and the short pauses that would
 * let a surplus event show up. The later tests cover the limits on queued output and input.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTcpServer>
#include <QTcpSocket>

#include "tests/support/fake_message_boxes.h"
#include "tests/support/wait.h"
#include "transport/client_socket.h"
#include "transport/link_error.h"

namespace {

// A loopback listener that never accepts: connections complete in its backlog and nothing
// they send is read, unless a test takes one at last.
class DeafListener {
public:
    // Binding to port 0 lets the system pick a free port, which getsockname then reads back. If
    // any step fails, the port stays 0, and connectTo takes that as failure.
    DeafListener() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            ::listen(m_fd, 4) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
            m_port = ntohs(address.sin_port);
        }
    }
    ~DeafListener() { ::close(m_fd); }
    int port() const { return m_port; }
    // The oldest waiting connection, for reading at last; -1 when there is none.
    int takeConnection() { return ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK); }

private:
    int m_fd = -1;
    int m_port = 0;
};

class ClientSocketTest : public ::testing::Test {
protected:
    void TearDown() override { drainPostedEvents(); }

    // The server has to listen before its port can be read, as it too is chosen by the system.
    ClientSocketTest() {
        server.listen(QHostAddress::LocalHost, 0);
        socket.setAddress("127.0.0.1");
        socket.setPort(server.serverPort());
        socket.OnConnect = [this] { events.append("connect"); };
        socket.OnDisconnect = [this] { events.append("disconnect"); };
        // A handler that sets the code to 0 has dealt with the error. The code is noted first, so
        // a test can still see it.
        socket.OnError = [this](int& code) {
            events.append("error");
            lastCode = code;
            if (zeroErrors) {
                code = 0;
            }
        };
    }

    // Opens the socket and returns the server's end of the connection, or null after the time
    // limit. Both ends are waited for, as they may learn of the connection in different turns of
    // the event loop. The server owns the returned socket.
    QTcpSocket* connectPeer() {
        socket.open();
        if (!waitUntil([&] { return socket.active() && server.hasPendingConnections(); })) {
            return nullptr;
        }
        return server.nextPendingConnection();
    }

    // Connects the socket to a listener that never accepts.
    bool connectTo(const DeafListener& deaf) {
        if (deaf.port() == 0) {
            return false;
        }
        // Has to come before open, because a connected socket refuses another port.
        socket.setPort(deaf.port());
        socket.open();
        return waitUntil([&] { return socket.active(); });
    }

    // The probe gives up its port when it goes out of scope, so nothing listens there and a
    // connect is refused.
    static quint16 closedPort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    FakeMessageBoxes boxes;
    QTcpServer server;
    ClientSocket socket;
    QList<QByteArray> events;
    int lastCode = 0;
    bool zeroErrors = true;
};

}  // namespace

TEST_F(ClientSocketTest, ConnectsWithoutBlockingAndAnnouncesIt) {
    socket.open();
    EXPECT_FALSE(socket.active());
    // This opens the socket again while the first attempt is still under way; one "connect" in the
    // list shows that the second call added nothing.
    ASSERT_NE(connectPeer(), nullptr);
    EXPECT_TRUE(socket.active());
    EXPECT_EQ(events, (QList<QByteArray>{"connect"}));
}

TEST_F(ClientSocketTest, ThePeerClosingRaisesOneDisconnect) {
    QTcpSocket* peer = connectPeer();
    ASSERT_NE(peer, nullptr);
    peer->close();
    ASSERT_TRUE(waitUntil([&] { return !socket.active(); }));
    pumpFor(20);
    EXPECT_EQ(events, (QList<QByteArray>{"connect", "disconnect"}));
    EXPECT_EQ(socket.closeReason(), CloseReason::HungUp);
}

TEST_F(ClientSocketTest, CloseRaisesDisconnectBeforeReturningAndOnlyWhenConnected) {
    ASSERT_NE(connectPeer(), nullptr);
    socket.close();
    // No events are handled between close and this check, so the disconnect must have been raised
    // inside close itself.
    EXPECT_EQ(events, (QList<QByteArray>{"connect", "disconnect"}));
    EXPECT_EQ(socket.closeReason(), CloseReason::Requested);
    socket.close();
    pumpFor(20);
    EXPECT_EQ(events.size(), 2);
}

TEST_F(ClientSocketTest, RefusedConnectRaisesTheErrorEventOnly) {
    socket.setPort(closedPort());
    socket.open();
    ASSERT_TRUE(waitUntil([&] { return !events.isEmpty(); }));
    // A connection that never stood has nothing to end, so no disconnect follows the error.
    EXPECT_EQ(events, (QList<QByteArray>{"error"}));
    EXPECT_NE(lastCode, 0);
    EXPECT_FALSE(socket.active());
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(ClientSocketTest, AnErrorLeftUnhandledIsShownToTheOperator) {
    // Leaves the code as it came, which is what brings up the message box.
    zeroErrors = false;
    socket.setPort(closedPort());
    socket.open();
    ASSERT_TRUE(waitUntil([&] { return !boxes.shown.isEmpty(); }));
    EXPECT_EQ(boxes.shown[0].caption, QByteArray("Error"));
    EXPECT_TRUE(boxes.shown[0].text.startsWith("Socket error ")) << boxes.shown[0].text.constData();
}

TEST_F(ClientSocketTest, AnAddressOrAHostNameConnectsAndNoOtherTextIsTried) {
    // Short and odd numeric forms are not taken for names, nor looked up.
    for (const char* address : {"127.0.0.1.", "127.1", "0x7f.0.0.1", "::1", " 127.0.0.1",
                                "local host", "-gateway", "gateway-", "a..b", ""}) {
        SCOPED_TRACE(address);
        events.clear();
        socket.setAddress(address);
        socket.open();
        // Even a text that is refused without being tried fails only after open has returned, so
        // callers meet one kind of failure.
        EXPECT_TRUE(socket.connecting());
        ASSERT_TRUE(waitUntil([&] { return !events.isEmpty(); }));
        EXPECT_EQ(events, (QList<QByteArray>{"error"}));
        EXPECT_FALSE(socket.active());
        EXPECT_FALSE(socket.connecting());
        EXPECT_FALSE(server.hasPendingConnections());
    }
    events.clear();
    socket.setAddress("localhost");
    ASSERT_NE(connectPeer(), nullptr);
    EXPECT_FALSE(socket.connecting());
    EXPECT_EQ(events, (QList<QByteArray>{"connect"}));
}

TEST_F(ClientSocketTest, APeerThatNeverReadsStallsTheLinkWithABoundedQueue) {
    DeafListener deaf;
    ASSERT_TRUE(connectTo(deaf));
    const QByteArray chunk(64 * 1024, 'x');
    qint64 mostQueued = 0;
    // The count only ends the loop if the link never stalls; normally the socket closes itself
    // long before.
    for (int i = 0; i < 10000 && socket.active(); ++i) {
        socket.sendText(chunk);
        // Measured right after each send, when the queue is at its fullest.
        mostQueued = qMax(mostQueued, socket.bytesQueued());
        if (i % 16 == 0) {
            pumpFor(1);
        }
    }
    EXPECT_FALSE(socket.active());
    EXPECT_GT(mostQueued, 0);
    EXPECT_LE(mostQueued, ClientSocket::kOutputLimit);
    EXPECT_EQ(socket.closeReason(), CloseReason::Stalled);
    // A stall ends like any lost connection, with one disconnect and no error; only the close
    // reason tells it apart.
    EXPECT_EQ(events, (QList<QByteArray>{"connect", "disconnect"}));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(ClientSocketTest, WhatThePeerCannotTakeYetArrivesLaterInOrder) {
    DeafListener deaf;
    ASSERT_TRUE(connectTo(deaf));
    // Numbered chunks, sent while nobody reads: the system takes the first ones at once and,
    // once it holds as much as it will, the link queues the rest behind them.
    QByteArray sent;
    // Sending goes on until three sends have left bytes queued, so the queue holds more than the
    // tail of one chunk.
    int afterTheFirstQueued = 3;
    for (int i = 0; i < 2000 && afterTheFirstQueued > 0; ++i) {
        // Each chunk is its own number repeated, 20000 bytes in all: chunk 7 is "00007" 4000
        // times. A lost or misplaced piece therefore changes the text.
        const QByteArray chunk = QByteArray::number(i).rightJustified(5, '0').repeated(4000);
        socket.sendText(chunk);
        sent += chunk;
        afterTheFirstQueued -= socket.bytesQueued() > 0 ? 1 : 0;
    }
    EXPECT_EQ(afterTheFirstQueued, 0);
    EXPECT_TRUE(socket.active());
    const int peer = deaf.takeConnection();
    ASSERT_GE(peer, 0);
    QByteArray got;
    // The receive does not block, so it returns as soon as nothing is there and the event loop
    // gets its turn. The socket needs those turns to send its queue; a blocking read here would
    // wait for bytes that could never leave.
    waitUntil([&] {
        char buffer[65536];
        ssize_t n = 0;
        while ((n = ::recv(peer, buffer, sizeof buffer, 0)) > 0) {
            got.append(buffer, static_cast<int>(n));
        }
        return got.size() >= sent.size();
    });
    ::close(peer);
    EXPECT_EQ(got.size(), sent.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes.
    EXPECT_TRUE(got == sent);
    EXPECT_EQ(socket.bytesQueued(), 0);
}

TEST_F(ClientSocketTest, AnActiveSocketRefusesANewAddressOrPort) {
    ASSERT_NE(connectPeer(), nullptr);
    EXPECT_THROW(socket.setAddress("127.0.0.2"), SocketError);
    EXPECT_THROW(socket.setPort(socket.port() + 1), SocketError);
    // Setting the values it already has is allowed while connected, and does not throw.
    socket.setAddress("127.0.0.1");
    socket.setPort(server.serverPort());
    EXPECT_EQ(socket.address(), QByteArray("127.0.0.1"));
}

TEST_F(ClientSocketTest, SendingWhileNotConnectedSendsNothing) {
    // Sent before any connection stands, this is dropped rather than kept for later: the peer must
    // see "kept" alone.
    socket.sendText("lost\r");
    QTcpSocket* peer = connectPeer();
    ASSERT_NE(peer, nullptr);
    socket.sendText("kept\r");
    ASSERT_TRUE(waitUntil([&] { return peer->bytesAvailable() >= 5; }));
    pumpFor(20);
    EXPECT_EQ(peer->readAll(), QByteArray("kept\r"));
}

TEST_F(ClientSocketTest, ReadsInPiecesAndAnnouncesWhatIsLeft) {
    QTcpSocket* peer = connectPeer();
    ASSERT_NE(peer, nullptr);
    char small[1];
    // With nothing to read the result is negative, not 0.
    EXPECT_LT(socket.receiveBuf(small, 1), 0);
    QByteArray got;
    // Hides the fixture's list of the same name; this one counts read events.
    int events = 0;
    socket.OnRead = [&] {
        ++events;
        char buffer[1000];
        const int n = socket.receiveBuf(buffer, sizeof buffer);
        if (n > 0) {
            got.append(buffer, n);
        }
    };
    const QByteArray sent(5000, 'x');
    peer->write(sent);
    ASSERT_TRUE(waitUntil([&] { return got.size() == sent.size(); }));
    // At most 1000 bytes are taken each time, so 5000 need five reads or more. The socket must
    // announce the rest again although the peer sends nothing new.
    EXPECT_GE(events, 5);
    EXPECT_EQ(socket.bytesReceived(), 5000u);
}

TEST_F(ClientSocketTest, WhatThePeerSentBeforeClosingIsReadBeforeTheDisconnect) {
    socket.OnRead = [&] {
        char buffer[100];
        const int n = socket.receiveBuf(buffer, sizeof buffer);
        if (n > 0) {
            events.append("read " + QByteArray(buffer, n));
        }
    };
    QTcpSocket* peer = connectPeer();
    ASSERT_NE(peer, nullptr);
    peer->write("last words");
    // Closed right after writing, so data and end of connection can arrive together; the read must
    // still be announced first.
    peer->close();
    ASSERT_TRUE(waitUntil([&] { return !socket.active(); }));
    pumpFor(20);
    EXPECT_EQ(events, (QList<QByteArray>{"connect", "read last words", "disconnect"}));
    EXPECT_EQ(socket.closeReason(), CloseReason::HungUp);
}

TEST_F(ClientSocketTest, AFloodWaitsInTheSystemBeyondTheQueueAndArrivesWholeInOrder) {
    QTcpSocket* peer = connectPeer();
    ASSERT_NE(peer, nullptr);
    // Handlers that take a little at a time, while the peer sends far more than the queue.
    QByteArray sent;
    for (int i = 0; sent.size() < 1024 * 1024; ++i) {
        // Seven digits for each number make every place in the stream distinct, so lost, doubled
        // or swapped bytes show.
        sent += QByteArray::number(i).rightJustified(7, '0');
    }
    QByteArray got;
    int mostWaiting = 0;
    socket.OnRead = [&] {
        // Taken before the read, while the queue is at its fullest.
        mostWaiting = qMax(mostWaiting, socket.waiting());
        char buffer[512];
        const int n = socket.receiveBuf(buffer, sizeof buffer);
        if (n > 0) {
            got.append(buffer, n);
        }
    };
    peer->write(sent);
    ASSERT_TRUE(waitUntil([&] { return got.size() >= sent.size(); }, 20000));
    EXPECT_LE(mostWaiting, ClientSocket::kQueueSize);
    // Shows that the queue really filled up, without which the upper bound above would prove
    // little.
    EXPECT_GE(mostWaiting, ClientSocket::kQueueSize / 2);
    EXPECT_TRUE(got == sent);
    EXPECT_EQ(socket.waiting(), 0);
}
