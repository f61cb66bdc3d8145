/*
 * Runs the window against a simulated gateway and checks what one login leaves on screen. Each
 * parameterized case builds a GatewayConfig, starts the simulator with it, connects over serial or
 * TCP, and compares the window field by field with the configuration the simulator holds. The
 * tests after that cover failures: a wrong password, a refused model, a serial port that never
 * answers and a TCP port that refuses. The fixture supplies the shared state they rely on, such as
 * the gateway, the message boxes shown and the readComplete flag, and the gateway is started
 * before a link is opened.
 */
#include "tests/support/gateway_fixture.h"
#include "tests/support/tcp_listeners.h"

using gwsim::GatewayConfig;
#include "toolkit/text_words.h"

namespace {

QByteArray plain(const Edit& e) {
    return removeBlanks(e.text());
}

// An address field with nothing entered still has text, Edit::kEmptyAddress, while the
// configuration holds an empty array for a missing address. Mapping one to the other lets both be
// compared directly.
QByteArray plainOrEmpty(const Edit& e) {
    return e.text() == Edit::kEmptyAddress ? QByteArray() : plain(e);
}

// Every value the gateway holds, as the window shows it.
void expectWindowShows(TF_zorv_config_main& m, const GatewayConfig& c) {
    using W = GatewayConfig::Wan;
    EXPECT_EQ(m.RG_Network_type.itemIndex(), c.wan == W::Pppoe ? 0 : c.wan == W::Dhcp ? 1 : 2);
    EXPECT_EQ(m.CK_Cable_modem.checked(), c.qos);
    // The fields of a WAN kind are compared only when that kind is in use. With DHCP neither block
    // runs, so a name server is not checked there.
    if (c.wan == W::Pppoe) {
        EXPECT_EQ(m.ED_PPPoE_ID.text(), c.pppoeId);
        EXPECT_EQ(m.ED_PPPoE_Password.text(), c.pppoePassword);
        EXPECT_EQ(plainOrEmpty(m.ED_PPPoE_DNS), c.nameServer);
    }
    if (c.wan == W::Fixed) {
        EXPECT_EQ(plainOrEmpty(m.ED_Static_IP_address), c.address);
        EXPECT_EQ(plainOrEmpty(m.ED_Static_Netmask), c.netmask);
        EXPECT_EQ(plainOrEmpty(m.ED_Static_router), c.router);
        EXPECT_EQ(plainOrEmpty(m.ED_Static_DNS), c.nameServer);
    }
    using L = GatewayConfig::Lan;
    // The window has no choice of its own for Lan::None, so it is expected to show as DHCP.
    EXPECT_EQ(m.RB_DHCP.checked(), c.lan == L::Dhcp || c.lan == L::None);
    EXPECT_EQ(m.RB_PPPoE.checked(), c.lan == L::Pppoe);
    EXPECT_EQ(m.RB_IP.checked(), c.lan == L::Fixed);

    EXPECT_EQ(m.ED_auto_upgrade_ID.text(), c.upgradeId);
    EXPECT_EQ(m.ED_auto_upgrade_password.text(), c.upgradePassword);
    EXPECT_EQ(m.ED_server_URL.text(), c.upgradeUrl);
    EXPECT_EQ(m.CK_auto_upgrade.checked(), c.upgradeOn);
    // The URL can be edited only while automatic upgrade is on, so its enabled state follows the
    // same flag as the check box.
    EXPECT_EQ(m.ED_server_URL.enabled(), c.upgradeOn);
    EXPECT_EQ(m.CK_upgrade_complete_restart.checked(), c.upgradeReboot);

    // Rows are matched with c.services by index, so their order must stay that of the
    // configuration: index 0 is FTP, index 2 SNMP. The members are references, so the window's own
    // controls are read.
    const struct {
        CheckBox& flag;
        Edit& port;
    } services[] = {
        {m.CK_service_ftp, m.ED_service_ftp},   {m.CK_service_http, m.ED_service_http},
        {m.CK_service_SNMP, m.ED_service_SNMP}, {m.CK_service_telnet, m.ED_service_telnet},
        {m.CK_service_TFTP, m.ED_service_TFTP}, {m.CK_service_zorv, m.ED_service_zorv}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(services[i].flag.checked(), c.services[i].on) << c.services[i].daemon.constData();
        EXPECT_EQ(services[i].port.text(), c.services[i].port) << c.services[i].daemon.constData();
    }
    EXPECT_EQ(m.L_version.caption(), c.version);
    EXPECT_EQ(m.L_model.caption(), c.model);

    using P = GatewayConfig::Protocol;
    EXPECT_EQ(m.RG_Protocol.itemIndex(), c.protocol == P::H323 ? 0 : c.protocol == P::Sip ? 1 : 2);
    EXPECT_EQ(m.GB_Gatekeeper.visible(), c.protocol == P::H323);
    if (c.protocol == P::H323) {
        EXPECT_EQ(m.ED_H323_ID.text(), c.h323Id);
        EXPECT_EQ(m.ED_GK_password.text(), c.gkPassword);
        // value() gives an empty array when the list is shorter than the index, so a configuration
        // with one gatekeeper expects the second field to be blank.
        EXPECT_EQ(plainOrEmpty(m.ED_Gatekeeper_IP), c.gatekeepers.value(0));
        EXPECT_EQ(plainOrEmpty(m.ED_Gatekeeper_IP2), c.gatekeepers.value(1));
        EXPECT_EQ(m.ED_NUM.text(), c.areaNumber);
    } else if (c.protocol == P::Sip) {
        EXPECT_EQ(m.ED_SIP_Username.text(), c.sipUser);
        EXPECT_EQ(m.ED_SIP_password.text(), c.sipPassword);
        EXPECT_EQ(plainOrEmpty(m.ED_SIP_Server_1), c.sipServers.value(0));
        EXPECT_EQ(plainOrEmpty(m.ED_SIP_Server_2), c.sipServers.value(1));
    } else {
        EXPECT_EQ(plainOrEmpty(m.ED_MGCP_CallAgent_1), c.callAgents.value(0));
        EXPECT_EQ(plainOrEmpty(m.ED_MGCP_CallAgent_2), c.callAgents.value(1));
    }

    const StringGrid& grid = m.SG_VoIP_Phone_number;
    // Row 0 is not a port, so port i sits in row i + 1. A wrong row count ends this function at
    // once, before the loop reads cells that may not exist, and the checks below it are then
    // skipped.
    ASSERT_EQ(grid.rowCount(), c.ports.size() + 1);
    for (int i = 0; i < c.ports.size(); ++i) {
        EXPECT_EQ(grid.cell(0, i + 1), c.ports[i].name);
        EXPECT_EQ(grid.cell(1, i + 1), c.ports[i].type);
        // A port without a peer keeps an empty number, and if several peers name the port the last
        // one counts. In sipPppoe, 0/0 expects 3001, 0/1 has no peer and expects a blank cell, and
        // 1/0 expects 3003.
        QByteArray number;
        for (const gwsim::PotsPeer& peer : c.potsPeers) {
            if (peer.port == c.ports[i].name) {
                number = peer.pattern;
            }
        }
        EXPECT_EQ(grid.cell(2, i + 1), number) << c.ports[i].name.constData();
    }

    EXPECT_FALSE(m.P_main.visible());
    EXPECT_TRUE(m.BB_Save.enabled());
    EXPECT_TRUE(m.BB_Restart.enabled());
    EXPECT_TRUE(m.BB_Disconnect.visible());
}

// The fixed address, netmask and router are cleared because PPPoE replaces them, and the LAN side
// uses the same login as the WAN. Three ports with only two peers leave one phone number blank.
GatewayConfig sipPppoe() {
    GatewayConfig c = GatewayConfig::sample();
    c.wan = GatewayConfig::Wan::Pppoe;
    c.pppoeId = "subscriber7";
    c.pppoePassword = "ppp-secret";
    c.address.clear();
    c.netmask.clear();
    c.router.clear();
    c.qos = true;
    c.lan = GatewayConfig::Lan::Pppoe;
    c.lanPppoeId = "subscriber7";
    c.lanPppoePassword = "ppp-secret";
    c.nameServer = "10.9.8.7";
    c.upgradeId = "upid";
    c.upgradePassword = "uppw";
    c.upgradeUrl = "http://fw.example/zv";
    c.upgradeOn = true;
    c.upgradeReboot = true;
    c.protocol = GatewayConfig::Protocol::Sip;
    c.sipUser = "alice";
    c.sipPassword = "wonder";
    c.sipServers = {"10.2.0.1", "10.2.0.2"};
    c.ports = {{"0/0", "FXS", true}, {"0/1", "FXO", false}, {"1/0", "E&M", true}};
    c.potsPeers = {{0, "3001", false, "0/0"}, {2, "3003", false, "1/0"}};
    c.version = "3.1.0";
    return c;
}

// Covers values that are absent: the peers have no pattern, so their number cells must be blank,
// and the SNMP service has no port.
GatewayConfig mgcpDhcp() {
    GatewayConfig c = GatewayConfig::sample();
    c.wan = GatewayConfig::Wan::Dhcp;
    c.lan = GatewayConfig::Lan::Fixed;
    c.nameServer.clear();
    c.protocol = GatewayConfig::Protocol::Mgcp;
    c.callAgents = {"10.3.0.1", "10.3.0.2"};
    c.potsPeers = {{0, {}, true, "0/0"}, {1, {}, true, "0/1"}};
    c.services[0].on = true;
    c.services[2].port.clear();
    return c;
}

struct ReadCase {
    const char* name;
    bool serial;
    GatewayConfig config;
    int chunk;
    QByteArray eol;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReadCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadTest : public GatewayTest, public ::testing::WithParamInterface<ReadCase> {};

}  // namespace

// Chunk size and line ending are set before the simulator starts, and the same window contents are
// expected whatever they are.
TEST_P(ReadTest, OneLoginReadsTheWholeGatewayIntoTheWindow) {
    const ReadCase& c = GetParam();
    gwsim::ServerOptions options;
    options.chunk = c.chunk;
    options.session.eol = c.eol;
    startGateway(c.config, options);
    connectAndRead(c.serial);
    expectWindowShows(main(), gateway->config());
    EXPECT_FALSE(F_Login->visible());
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.value(0).text.constData();
    EXPECT_TRUE(debug().Display.lines().contains("Login OK!!"));
}

// The cases cross both links with the three protocols, then repeat some with small chunks and with
// CR or LF alone. The names become part of the test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Links, ReadTest,
    ::testing::Values(ReadCase{"TcpSample", false, GatewayConfig::sample(), 0, "\r\n"},
                      ReadCase{"SerialSample", true, GatewayConfig::sample(), 0, "\r\n"},
                      ReadCase{"TcpSipPppoe", false, sipPppoe(), 0, "\r\n"},
                      ReadCase{"SerialMgcpDhcp", true, mgcpDhcp(), 0, "\r\n"},
                      ReadCase{"TcpChunk1", false, sipPppoe(), 1, "\r\n"},
                      ReadCase{"SerialChunk1", true, GatewayConfig::sample(), 1, "\r\n"},
                      ReadCase{"TcpEolCr", false, mgcpDhcp(), 0, "\r"},
                      ReadCase{"TcpEolLf", false, sipPppoe(), 0, "\n"},
                      ReadCase{"SerialEolCr", true, sipPppoe(), 3, "\r"},
                      ReadCase{"SerialEolLf", true, GatewayConfig::sample(), 0, "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GatewayTest, AWrongPasswordShowsTheBadLoginBoxAndTheDialogAgain) {
    startGateway(GatewayConfig::sample());
    openLink(false);
    ASSERT_TRUE(F_Login->visible());
    logIn("admin", "wrong");
    ASSERT_TRUE(waitUntil([&] { return !boxes.shown.isEmpty(); }));
    EXPECT_EQ(boxes.shown[0].text, QByteArray("bad login"));
    EXPECT_EQ(boxes.shown[0].caption, QByteArray("Error"));
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Error);
    EXPECT_TRUE(F_Login->visible());
    EXPECT_EQ(session().Request_Code, RequestCode::Login);
    EXPECT_TRUE(debug().Display.lines().contains("Login Incorrect!!"));
    // The next try is read the same way.
    readComplete = false;
    // The flag was cleared just above, so the wait below can end only on a read finished by this
    // second login.
    logIn();
    ASSERT_TRUE(waitUntil([&] { return readComplete; }));
    EXPECT_FALSE(main().P_main.visible());
}

TEST_F(GatewayTest, ARefusedModelKeepsTheCoverWhileTheReadGoesOn) {
    GatewayConfig config = GatewayConfig::sample();
    config.model = "QX820-2";
    startGateway(config);
    openLink(true);
    ASSERT_TRUE(F_Login->visible());
    logIn();
    // Waiting for the box would be too early: the read carries on after the refusal, and the
    // version checked below comes from it.
    ASSERT_TRUE(waitUntil([&] { return readComplete; }));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, QByteArray("Access denied. Use Zorv Setup S/W for QX820."));
    EXPECT_EQ(boxes.shown[0].caption, QByteArray("Error"));
    EXPECT_TRUE(main().P_main.visible());
    EXPECT_FALSE(main().BB_Save.enabled());
    EXPECT_TRUE(main().L_model.caption().isEmpty());
    EXPECT_EQ(main().L_version.caption(), config.version);
    const QList<QByteArray> trace = debug().Display.lines();
    EXPECT_TRUE(trace.contains("QX820 : QX820"));
    EXPECT_TRUE(trace.contains("re : 0"));
}

// The port opens but nothing answers at its other end. The box is checked right after the click
// with no wait, so the attempt must have ended by the time click() returns.
TEST_F(GatewayTest, ASilentSerialPortReportsNoEquipmentAndIsClosedAgain) {
    startGateway(GatewayConfig::sample());
    PtyPair silent;
    main().BB_Connect.click();
    session().setSerialPort(silent.slavePath());
    conn().BB_Connect.click();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, "no equipment\nno gateway on " + silent.slavePath());
    EXPECT_EQ(boxes.shown[0].caption, QByteArray("Error"));
    EXPECT_TRUE(conn().visible());
    // No gateway: the port is closed and the main window offers Connect, not Disconnect.
    EXPECT_FALSE(session().linkOpen());
    EXPECT_EQ(session().linkKind(), LinkKind::Serial);
    EXPECT_TRUE(main().BB_Connect.visible());
    EXPECT_FALSE(main().BB_Disconnect.visible());
    EXPECT_FALSE(F_Login->visible());
}

TEST_F(GatewayTest, AClosedTcpPortReportsNoHost) {
    startGateway(GatewayConfig::sample());
    const ClosedPort closed;
    const quint16 port = closed.port();
    main().BB_Connect.click();
    conn().RB_TCP.click();
    conn().ED_host.setText("127.0.0.1");
    conn().ED_TCP.setText(QByteArray::number(port));
    conn().BB_Connect.click();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, "no host\nrefused 127.0.0.1:" + QByteArray::number(port));
    EXPECT_EQ(boxes.shown[0].caption, QByteArray("Error"));
    EXPECT_EQ(session().linkKind(), LinkKind::Tcp);
    EXPECT_TRUE(conn().visible());
}
