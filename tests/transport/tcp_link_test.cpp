#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include "tests/support/descriptors_taken.h"
#include "tests/support/fake_message_boxes.h"
#include "tests/support/link_events.h"
#include "tests/support/tcp_listeners.h"
#include "tests/support/wait.h"
#include "transport/tcp_link.h"

namespace {

quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// What a scripted name lookup answers.
struct Lookup {
    enum Answer { Addresses, NotFound, ResolverError, Never } answer = Never;
    QList<QHostAddress> addresses;
};

class TcpLinkTest : public ::testing::Test {
protected:
    TcpLinkTest() { server.listen(QHostAddress::LocalHost, 0); }
    void TearDown() override { drainPostedEvents(); }

    // A link to host:port whose name lookups are answered as given; lookups counts them,
    // withdrawn those the link gave up.
    std::unique_ptr<TcpLink> makeLink(const QByteArray& host, int port, const Lookup& lookup) {
        auto link = std::make_unique<TcpLink>(host, port);
        link->setNameLookup([this, lookup](const QString& name, QObject* context,
                                           std::function<void(const QHostInfo&)> done) {
            ++lookups;
            const std::function<void()> withdraw = [this] { ++withdrawn; };
            if (lookup.answer == Lookup::Never) {
                return withdraw;
            }
            QHostInfo info;
            info.setHostName(name);
            if (lookup.answer == Lookup::NotFound) {
                info.setError(QHostInfo::HostNotFound);
            } else if (lookup.answer == Lookup::ResolverError) {
                info.setError(QHostInfo::UnknownError);
                info.setErrorString("Temporary failure in name resolution");
            } else {
                info.setAddresses(lookup.addresses);
            }
            QTimer::singleShot(0, context, [done, info] { done(info); });
            return withdraw;
        });
        return link;
    }

    // Opens the link and waits until it is open or has given up.
    void openAndWait(TcpLink& link, LinkEvents& events) {
        link.open();
        EXPECT_TRUE(link.isOpening());
        ASSERT_TRUE(waitUntil([&] { return !link.isOpening(); }));
        pumpFor(20);
        EXPECT_EQ(events.opened + events.closed.size(), 1);
    }

    QTcpSocket* acceptPeer() {
        if (!waitUntil([&] { return server.hasPendingConnections(); })) {
            return nullptr;
        }
        return server.nextPendingConnection();
    }

    FakeMessageBoxes boxes;
    QTcpServer server;
    int lookups = 0;
    int withdrawn = 0;
};

}  // namespace

TEST_F(TcpLinkTest, OpensWithoutBlockingAndAnnouncesIt) {
    TcpLink link("127.0.0.1", server.serverPort());
    LinkEvents events(link);
    openAndWait(link, events);
    EXPECT_TRUE(link.isOpen());
    EXPECT_EQ(events.opened, 1);
    EXPECT_NE(acceptPeer(), nullptr);
}

// Each way an opening fails has its own reason; none opens, none shows a box.
TEST_F(TcpLinkTest, EachFailureToOpenSaysWhy) {
    FullListener silent;
    ASSERT_NE(silent.port(), 0);
    const quint16 refusing = closedPort();
    const QList<QHostAddress> none;
    const struct {
        const char* name;
        QByteArray host;
        int port;
        Lookup lookup;
        CloseReason reason;
        int lookups;
    } cases[] = {
        {"refused", "127.0.0.1", refusing, {}, CloseReason::Refused, 0},
        {"silent_host", "127.0.0.1", silent.port(), {}, CloseReason::TimedOut, 0},
        {"name_not_found",
         "gateway.example",
         refusing,
         {Lookup::NotFound, {}},
         CloseReason::NameNotFound,
         1},
        {"name_without_address",
         "gateway.example",
         refusing,
         {Lookup::Addresses, none},
         CloseReason::NameNotFound,
         1},
        {"resolver_silent",
         "gateway.example",
         refusing,
         {Lookup::Never, {}},
         CloseReason::ResolverSilent,
         1},
        {"resolver_failed",
         "gateway.example",
         refusing,
         {Lookup::ResolverError, {}},
         CloseReason::ResolverSilent,
         1},
        {"a_name_refused",
         "gateway.example",
         refusing,
         {Lookup::Addresses, {QHostAddress("127.0.0.1")}},
         CloseReason::Refused,
         1},
        // Short, octal and other odd forms of a number are neither an address nor a name.
        {"short_number", "127.1", server.serverPort(), {}, CloseReason::NameNotFound, 0},
        {"hexadecimal", "0x7f.0.0.1", server.serverPort(), {}, CloseReason::NameNotFound, 0},
        {"leading_zero", "127.0.0.01", server.serverPort(), {}, CloseReason::NameNotFound, 0},
        {"group_too_large", "127.0.0.256", server.serverPort(), {}, CloseReason::NameNotFound, 0},
        {"trailing_dot", "127.0.0.1.", server.serverPort(), {}, CloseReason::NameNotFound, 0},
        {"blank", " 127.0.0.1", server.serverPort(), {}, CloseReason::NameNotFound, 0},
        {"ipv6_text", "::1", server.serverPort(), {}, CloseReason::NameNotFound, 0},
        {"label_with_blank", "local host", server.serverPort(), {}, CloseReason::NameNotFound, 0},
        {"label_with_hyphen_first",
         "-gateway",
         server.serverPort(),
         {},
         CloseReason::NameNotFound,
         0},
        {"empty", "", server.serverPort(), {}, CloseReason::NameNotFound, 0},
        {"port_zero", "127.0.0.1", 0, {}, CloseReason::Failed, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lookups = 0;
        std::unique_ptr<TcpLink> link = makeLink(c.host, c.port, c.lookup);
        link->setTimeLimit(300);
        LinkEvents events(*link);
        openAndWait(*link, events);
        EXPECT_FALSE(link->isOpen());
        EXPECT_EQ(events.opened, 0);
        EXPECT_EQ(events.closed, QList<CloseReason>{c.reason});
        EXPECT_EQ(lookups, c.lookups);
    }
    EXPECT_FALSE(server.hasPendingConnections());
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// An address of a name that does not answer, or refuses, takes its share of the time and no
// more: the next one is tried within the limit.
TEST_F(TcpLinkTest, EachAddressOfANameIsTriedInTurn) {
    FullListener silent("127.0.0.2", server.serverPort());
    ASSERT_NE(silent.port(), 0);
    const QHostAddress live("127.0.0.1");
    for (const char* first : {"127.0.0.2", "127.0.0.3"}) {
        SCOPED_TRACE(first);
        std::unique_ptr<TcpLink> link =
            makeLink("gateway.example", server.serverPort(),
                     {Lookup::Addresses, {QHostAddress(QString::fromLatin1(first)), live}});
        link->setTimeLimit(2000);
        LinkEvents events(*link);
        openAndWait(*link, events);
        EXPECT_TRUE(link->isOpen());
        EXPECT_NE(acceptPeer(), nullptr);
    }
}

// A lookup the link no longer waits for is withdrawn, so that it does not hold one of the
// resolver's threads from the lookups of other links; an answered one is not.
TEST_F(TcpLinkTest, ALookupGivenUpIsWithdrawn) {
    const struct {
        const char* name;
        Lookup::Answer answer;
        std::function<void(std::unique_ptr<TcpLink>&)> meanwhile;
        int withdrawn;
    } cases[] = {
        {"answered", Lookup::Addresses, [](std::unique_ptr<TcpLink>&) {}, 0},
        {"not_found", Lookup::NotFound, [](std::unique_ptr<TcpLink>&) {}, 0},
        {"past_the_time_limit", Lookup::Never, [](std::unique_ptr<TcpLink>&) {}, 1},
        {"closed_while_waiting", Lookup::Never, [](std::unique_ptr<TcpLink>& l) { l->close(); }, 1},
        {"dropped_while_waiting", Lookup::Never, [](std::unique_ptr<TcpLink>& l) { l.reset(); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        withdrawn = 0;
        std::unique_ptr<TcpLink> link = makeLink("gateway.example", server.serverPort(),
                                                 {c.answer, {QHostAddress("127.0.0.1")}});
        link->setTimeLimit(300);
        link->open();
        c.meanwhile(link);
        ASSERT_TRUE(waitUntil([&] { return !link || !link->isOpening(); }));
        pumpFor(20);
        EXPECT_EQ(withdrawn, c.withdrawn);
        link.reset();
        EXPECT_EQ(withdrawn, c.withdrawn);
    }
}

TEST_F(TcpLinkTest, AHostNameIsLookedUpByTheSystem) {
    TcpLink link("localhost", server.serverPort());
    LinkEvents events(link);
    openAndWait(link, events);
    EXPECT_TRUE(link.isOpen());
}

TEST_F(TcpLinkTest, RunningOutOfFileDescriptorsIsSaidSo) {
    // A failed attempt first, with descriptors to spare: the sanitizers need one of their own
    // the first time they check an object of a type.
    TcpLink refused("127.0.0.1", closedPort());
    LinkEvents refusal(refused);
    openAndWait(refused, refusal);
    TcpLink link("127.0.0.1", server.serverPort());
    LinkEvents events(link);
    {
        DescriptorsTaken none;
        ASSERT_TRUE(none.taken());
        link.open();
        ASSERT_TRUE(waitUntil([&] { return !link.isOpening(); }));
    }
    EXPECT_EQ(events.closed, QList<CloseReason>{CloseReason::NoDescriptors});
    EXPECT_EQ(events.opened, 0);
}

TEST_F(TcpLinkTest, ThePeerClosingRaisesOneLostEvent) {
    TcpLink link("127.0.0.1", server.serverPort());
    LinkEvents events(link);
    openAndWait(link, events);
    QTcpSocket* peer = acceptPeer();
    ASSERT_NE(peer, nullptr);
    peer->close();
    ASSERT_TRUE(waitUntil([&] { return !events.closed.isEmpty(); }));
    pumpFor(20);
    EXPECT_EQ(events.closed, QList<CloseReason>{CloseReason::Lost});
    EXPECT_FALSE(link.isOpen());
}

TEST_F(TcpLinkTest, CloseRaisesItsEventBeforeReturningAndOnlyWhenOpen) {
    TcpLink link("127.0.0.1", server.serverPort());
    LinkEvents events(link);
    openAndWait(link, events);
    link.close();
    EXPECT_EQ(events.closed, QList<CloseReason>{CloseReason::Requested});
    link.close();
    pumpFor(20);
    EXPECT_EQ(events.closed.size(), 1);
}

// Lines sent and then the close: every byte is handed on, in order, before the close event,
// also when they take many pieces.
TEST_F(TcpLinkTest, WhatThePeerSentBeforeClosingIsReadBeforeTheCloseEvent) {
    for (const int lines : {1, 10 * Link::kLineEndsPerPiece}) {
        SCOPED_TRACE(lines);
        TcpLink link("127.0.0.1", server.serverPort());
        LinkEvents events(link);
        openAndWait(link, events);
        QTcpSocket* peer = acceptPeer();
        ASSERT_NE(peer, nullptr);
        QByteArray sent;
        for (int i = 0; i < lines; ++i) {
            sent += "line " + QByteArray::number(i) + "\r\n";
        }
        peer->write(sent);
        peer->flush();
        peer->close();
        ASSERT_TRUE(waitUntil([&] { return !events.closed.isEmpty(); }));
        EXPECT_EQ(events.received, sent);
        EXPECT_EQ(events.receivedBeforeClose, sent.size());
        EXPECT_EQ(events.closed, QList<CloseReason>{CloseReason::Lost});
        EXPECT_EQ(link.bytesReceived(), quint64(sent.size()));
    }
}

// A peer that floods faster than the handlers read: at most the queue waits in the link, the
// rest in the system, and everything arrives whole and in order.
TEST_F(TcpLinkTest, AFloodWaitsInTheSystemBeyondTheQueueAndArrivesWholeInOrder) {
    TcpLink link("127.0.0.1", server.serverPort());
    LinkEvents events(link);
    qint64 mostWaiting = 0;
    events.duringReceive = [&] { mostWaiting = qMax(mostWaiting, link.bytesWaiting()); };
    openAndWait(link, events);
    QTcpSocket* peer = acceptPeer();
    ASSERT_NE(peer, nullptr);
    // Short lines: the link hands on a few at a time, so the flood piles up.
    QByteArray sent;
    for (int i = 0; sent.size() < 1024 * 1024; ++i) {
        sent += QByteArray::number(i).rightJustified(7, '0') + "\n";
    }
    peer->write(sent);
    ASSERT_TRUE(waitUntil([&] { return events.received.size() >= sent.size(); }, 60000));
    EXPECT_LE(mostWaiting, TcpLink::kQueueSize);
    EXPECT_GE(mostWaiting, TcpLink::kQueueSize / 2);
    EXPECT_TRUE(events.received == sent);
    EXPECT_EQ(link.bytesWaiting(), 0);
}

TEST_F(TcpLinkTest, APeerThatNeverReadsStallsTheLinkWithABoundedQueue) {
    UnreadListener deaf;
    ASSERT_NE(deaf.port(), 0);
    TcpLink link("127.0.0.1", deaf.port());
    LinkEvents events(link);
    openAndWait(link, events);
    ASSERT_TRUE(link.isOpen());
    const QByteArray chunk(64 * 1024, 'x');
    qint64 mostQueued = 0;
    for (int i = 0; i < 10000 && link.isOpen(); ++i) {
        link.send(chunk);
        mostQueued = qMax(mostQueued, link.bytesQueued());
        if (i % 16 == 0) {
            pumpFor(1);
        }
    }
    EXPECT_FALSE(link.isOpen());
    EXPECT_GT(mostQueued, 0);
    EXPECT_LE(mostQueued, Link::kOutputLimit);
    EXPECT_EQ(events.closed, QList<CloseReason>{CloseReason::Stalled});
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(TcpLinkTest, WhatThePeerCannotTakeYetArrivesLaterInOrder) {
    UnreadListener deaf;
    ASSERT_NE(deaf.port(), 0);
    TcpLink link("127.0.0.1", deaf.port());
    LinkEvents events(link);
    openAndWait(link, events);
    // Numbered chunks, sent while nobody reads: the system takes the first ones at once and,
    // once it holds as much as it will, the link queues the rest behind them.
    QByteArray sent;
    int afterTheFirstQueued = 3;
    for (int i = 0; i < 2000 && afterTheFirstQueued > 0; ++i) {
        const QByteArray chunk = QByteArray::number(i).rightJustified(5, '0').repeated(4000);
        link.send(chunk);
        sent += chunk;
        afterTheFirstQueued -= link.bytesQueued() > 0 ? 1 : 0;
    }
    EXPECT_EQ(afterTheFirstQueued, 0);
    EXPECT_TRUE(link.isOpen());
    const int peer = deaf.takeConnection();
    ASSERT_GE(peer, 0);
    QByteArray got;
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
    EXPECT_TRUE(got == sent);
    EXPECT_EQ(link.bytesQueued(), 0);
}

TEST_F(TcpLinkTest, SendingWhileNotOpenSendsNothing) {
    TcpLink link("127.0.0.1", server.serverPort());
    LinkEvents events(link);
    link.send("lost\r");
    openAndWait(link, events);
    QTcpSocket* peer = acceptPeer();
    ASSERT_NE(peer, nullptr);
    link.send("kept\r");
    ASSERT_TRUE(waitUntil([&] { return peer->bytesAvailable() >= 5; }));
    pumpFor(20);
    EXPECT_EQ(peer->readAll(), QByteArray("kept\r"));
}
