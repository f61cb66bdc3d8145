#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include "tests/support/wait.h"
#include "transport/name_lookup.h"

namespace {

QByteArray shown(const SocketAddress& address) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address.address);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    return QByteArray(text) + ':' + QByteArray::number(ntohs(v4->sin_port));
}

class NameLookupTest : public ::testing::Test {
protected:
    void TearDown() override { drainPostedEvents(); }
};

}  // namespace

TEST_F(NameLookupTest, FourDottedNumbersAreReadByTheDottedRule) {
    const struct {
        const char* text;
        const char* address;  // nullptr: not a dotted address
    } cases[] = {
        {"1.2.3.4", "1.2.3.4:7"},
        {"255.255.255.255", "255.255.255.255:7"},
        {"0.0.0.0", "0.0.0.0:7"},
        // A leading zero is refused, never read as octal (8.1.1.1).
        {"010.1.1.1", nullptr},
        {"192.168.001.001", nullptr},
        {"256.1.1.1", nullptr},
        {"08.1.1.1", nullptr},
        {"1.2.3", nullptr},
        {"1.2.3.4.", nullptr},
        {".1.2.3", nullptr},
        {"1..2.3", nullptr},
        {"1.2.3.0004", nullptr},
        {"1.2.3.0x1", nullptr},
        {" 1.2.3.4", nullptr},
        {"1.2.3.4 ", nullptr},
        {"a.b.c.d", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SocketAddress address;
        const bool dotted = parseDottedIpv4(c.text, &address, 7);
        EXPECT_EQ(dotted, c.address != nullptr);
        if (dotted && c.address) {
            EXPECT_EQ(address.address.ss_family, AF_INET);
            EXPECT_EQ(address.size, socklen_t(sizeof(sockaddr_in)));
            EXPECT_EQ(shown(address), QByteArray(c.address));
        }
    }
}

TEST_F(NameLookupTest, ANameIsLookedUpWhileEventsRun) {
    QList<SocketAddress> found;
    int calls = 0;
    NameLookup lookup("localhost", 23, [&](const QList<SocketAddress>& addresses) {
        found = addresses;
        ++calls;
    });
    ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
    pumpFor(30);
    EXPECT_EQ(calls, 1);
    QList<QByteArray> v4;
    for (const SocketAddress& address : found) {
        if (address.address.ss_family == AF_INET) {
            v4 << shown(address);
        }
    }
    EXPECT_TRUE(v4.contains("127.0.0.1:23")) << v4.join(' ').constData();
}

TEST_F(NameLookupTest, AnAbandonedLookupNeverAnswers) {
    int calls = 0;
    {
        NameLookup lookup("localhost", 23, [&](const QList<SocketAddress>&) { ++calls; });
    }
    pumpFor(50);
    EXPECT_EQ(calls, 0);
}
