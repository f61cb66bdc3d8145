#include <QTemporaryDir>

#include "tests/support/link_fixture.h"
#include "tools/gateway-sim/gateway_server.h"

namespace {

// The link layer against the gateway simulator, in process.
class SimulatorLinkTest : public WindowTest {
protected:
    void SetUp() override {
        // Port 0 lets the system choose a free port, so the TCP test has to ask the server for
        // tcpPort().
        options.port = 0;
        options.ptyPath = dir.filePath("serial").toLocal8Bit();
        server = std::make_unique<gwsim::GatewayServer>(gwsim::GatewayConfig::sample(), options);
        QString error;
        ASSERT_TRUE(server->start(&error)) << error.toStdString();
        session().readerTap = [this](const LineTokens& v) { firstTokens.append(v[0]); };
    }

    // Declared before the server so that the directory holding the serial path outlives it.
    QTemporaryDir dir;
    gwsim::ServerOptions options;
    std::unique_ptr<gwsim::GatewayServer> server;
    QList<QByteArray> firstTokens;
};

}  // namespace

TEST_F(SimulatorLinkTest, TheProbeFindsTheGatewayOnItsSerialLine) {
    session().useLink(std::make_unique<SerialLink>(options.ptyPath));
    session().link()->open();
    EXPECT_TRUE(session().Comport_Connected());
    EXPECT_TRUE(firstTokens.contains("get-wan"));
}

TEST_F(SimulatorLinkTest, ALoginOverTcpIsAnsweredLineByLine) {
    session().useLink(std::make_unique<TcpLink>("127.0.0.1", server->tcpPort()));
    session().link()->open();
    session().Delay(100);
    ASSERT_TRUE(waitUntil([&] { return session().linkOpen(); }));
    session().sendCommand("start-login admin admin\r");
    ASSERT_TRUE(waitUntil([&] { return firstTokens.contains("Login"); }));
    // Each CR LF line gives the reader the line and then an empty first token.
    EXPECT_EQ(firstTokens, (QList<QByteArray>{"start-login", "", "Login", ""}));
    EXPECT_EQ(session().Request_Code, RequestCode::Login);
}
