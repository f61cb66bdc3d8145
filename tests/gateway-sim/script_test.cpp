/*
 * Checks the script parser and the printers against each other, without a session. parseScript
 * reads a list of lines on top of an earlier configuration and returns the new one, or the number
 * and text of the first error. The tests parse three sample scripts, print and parse them again,
 * spoil single lines to see them refused, and compare the printers for single requests with the
 * expected lines.
 */
#include <gtest/gtest.h>

#include "tests/gateway-sim/sim_scripts.h"
#include "tools/gateway-sim/script_parser.h"

using namespace gwsim;

TEST(SimScript, TheWorkedExampleParses) {
    // A web port other than the script's, so the one parsed cannot be the one kept.
    GatewayConfig before = GatewayConfig::sample();
    before.services[1].port = "8080";
    const ParseResult r = parseScript(simscripts::workedExample(), before);
    // Stops here on a failure and shows the line and the reason, since the fields below mean
    // nothing after a refused script.
    ASSERT_TRUE(r.ok) << r.errorLine << ": " << r.error.constData();
    const GatewayConfig& c = r.config;
    EXPECT_EQ(c.wan, GatewayConfig::Wan::Pppoe);
    EXPECT_EQ(c.pppoeId, QByteArray("user1"));
    EXPECT_EQ(c.pppoePassword, QByteArray("pw1"));
    EXPECT_EQ(c.lan, GatewayConfig::Lan::Dhcp);
    EXPECT_EQ(c.nameServer, QByteArray("10.0.0.53"));
    EXPECT_EQ(c.services[1].port, QByteArray("80"));
    EXPECT_TRUE(c.services[1].on);
    EXPECT_FALSE(c.services[0].on);
    EXPECT_EQ(c.protocol, GatewayConfig::Protocol::H323);
    EXPECT_EQ(c.h323Id, QByteArray("gw-7"));
    EXPECT_EQ(c.gkPassword, QByteArray("gkpw"));
    EXPECT_EQ(c.gatekeepers, QList<QByteArray>{"10.0.0.1"});
    EXPECT_EQ(c.areaNumber, QByteArray("02"));
    // The size must hold before the second peer is indexed below.
    ASSERT_EQ(c.potsPeers.size(), 2);
    EXPECT_EQ(c.potsPeers[1].pattern, QByteArray("2002"));
    EXPECT_EQ(c.potsPeers[1].port, QByteArray("0/1"));
    EXPECT_EQ(c.upgradeUrl, QByteArray("http://"));
    // What a script does not carry is kept.
    EXPECT_EQ(c.model, GatewayConfig::sample().model);
    EXPECT_EQ(c.pstnLogin, GatewayConfig::sample().pstnLogin);
}

TEST(SimScript, SipDhcpAndUpgradeParse) {
    const ParseResult r = parseScript(simscripts::sipScript(), GatewayConfig::sample());
    ASSERT_TRUE(r.ok) << r.errorLine << ": " << r.error.constData();
    const GatewayConfig& c = r.config;
    EXPECT_EQ(c.wan, GatewayConfig::Wan::Dhcp);
    EXPECT_TRUE(c.qos);
    EXPECT_EQ(c.lan, GatewayConfig::Lan::Fixed);
    EXPECT_TRUE(c.nameServer.isEmpty());
    EXPECT_EQ(c.protocol, GatewayConfig::Protocol::Sip);
    EXPECT_EQ(c.sipUser, QByteArray("alice"));
    EXPECT_EQ(c.sipPassword, QByteArray("apw"));
    // The servers keep the order in which they are listed.
    EXPECT_EQ(c.sipServers, (QList<QByteArray>{"10.2.0.1", "10.2.0.2"}));
    EXPECT_TRUE(c.upgradeId.isEmpty());
    EXPECT_EQ(c.upgradePassword, QByteArray("upw"));
    EXPECT_EQ(c.upgradeUrl, QByteArray("http://upgrade.example/fw"));
    EXPECT_TRUE(c.upgradeOn);
}

TEST(SimScript, MgcpFixedAddressParses) {
    const ParseResult r = parseScript(simscripts::mgcpScript(), GatewayConfig::sample());
    ASSERT_TRUE(r.ok) << r.errorLine << ": " << r.error.constData();
    const GatewayConfig& c = r.config;
    EXPECT_EQ(c.wan, GatewayConfig::Wan::Fixed);
    EXPECT_EQ(c.address, QByteArray("192.168.1.10"));
    EXPECT_EQ(c.router, QByteArray("192.168.1.254"));
    EXPECT_EQ(c.lan, GatewayConfig::Lan::None);
    EXPECT_EQ(c.protocol, GatewayConfig::Protocol::Mgcp);
    EXPECT_EQ(c.callAgents, QList<QByteArray>{"10.3.0.1"});
    EXPECT_TRUE(c.potsPeers[0].mgcpApp);
    EXPECT_TRUE(c.upgradeReboot);
}

TEST(SimScript, PrintedParsedAndPrintedAgainIsIdentical) {
    for (const QList<QByteArray>& script :
         {simscripts::workedExample(), simscripts::sipScript(), simscripts::mgcpScript()}) {
        const ParseResult first = parseScript(script, GatewayConfig::sample());
        ASSERT_TRUE(first.ok);
        const QList<QByteArray> printed = printScript(first.config);
        // The second parse starts from the first result, so settings a script does not carry
        // cannot make the two differ; a difference comes from what was printed or how it was read.
        const ParseResult second = parseScript(printed, first.config, true);
        ASSERT_TRUE(second.ok) << second.errorLine << ": " << second.error.constData();
        EXPECT_TRUE(second.config == first.config);
        // Print is compared with print and not with the script, whose runs of blanks need not
        // survive the first reading.
        EXPECT_EQ(printScript(second.config), printed);
    }
    const GatewayConfig sample = GatewayConfig::sample();
    const ParseResult again = parseScript(printScript(sample), sample, true);
    ASSERT_TRUE(again.ok);
    EXPECT_TRUE(again.config == sample);
}

TEST(SimScript, AStrictGatewayRejectsBadLines) {
    // One line of the worked example and the faulty line put in its place. The first text must
    // equal the whole line, blanks included, as it is looked up as a list entry.
    struct Case {
        const char* name;
        QByteArray replace;
        QByteArray with;
    };
    const Case cases[] = {
        {"unknown keyword", "service httpd", "servise httpd"},
        {"malformed address", "dnshost  nameserver   10.0.0.53", "dnshost  nameserver   10.0..53"},
        {"address with a leading zero", "dnshost  nameserver   10.0.0.53",
         "dnshost  nameserver   10.0.0.053"},
        {"address above 255", "dnshost  nameserver   10.0.0.53",
         "dnshost  nameserver   10.0.0.256"},
        {"missing value", "h323-id gw-7", "h323-id "},
        {"port not a number", "service-port httpd 80", "service-port httpd web"},
        {"unknown service", "service httpd", "service gopherd"},
        {"unknown voice port", "port 0/1", "port 7/7"},
        {"empty pattern", "destination-pattern 2001", "destination-pattern    "},
        {"emptied url", "!", "auto-upgrade  url  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<QByteArray> script = simscripts::workedExample();
        // Takes the first line that matches, which matters for a text such as "!" that may stand
        // in a script more than once.
        const int at = script.indexOf(c.replace);
        // A text no longer found in the worked example gives -1; the test ends here instead of
        // using that as an index.
        ASSERT_GE(at, 0);
        script[at] = c.with;
        const ParseResult r = parseScript(script, GatewayConfig::sample());
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.errorLine, at + 1);
        EXPECT_FALSE(r.error.isEmpty());
    }
}

TEST(SimScript, ResponsesUseTheLineShapesOfTheScript) {
    GatewayConfig c = GatewayConfig::sample();
    // Lines inside a block start with a blank, and "!" closes the block before the route, which
    // belongs to no interface.
    EXPECT_EQ(printWan(c),
              (QList<QByteArray>{"interface ether0.0", " ip address 192.168.10.20 255.255.255.0",
                                 "!", "route 0.0.0.0 0.0.0.0 192.168.10.1"}));
    EXPECT_EQ(printDns(c), QList<QByteArray>{"dnshost nameserver 168.126.63.1"});
    EXPECT_EQ(printServices(c)[1], QByteArray("service httpd"));
    EXPECT_EQ(printServicePorts(c)[0], QByteArray("service-port ftpd 21"));
    const QList<QByteArray> voip = printVoip(c);
    // Takes two lines from the heading on, so the port type has to follow its voice port directly.
    EXPECT_EQ(voip.mid(voip.indexOf("voice-port 0/0"), 2),
              (QList<QByteArray>{"voice-port 0/0", "! FXS"}));
    EXPECT_TRUE(voip.contains(" rule 0  [2-9]T     031%01%99"));
    // A port without a number keeps its voice-port line but has no pots peer.
    c.potsPeers.removeLast();
    const QList<QByteArray> fewer = printVoip(c);
    EXPECT_TRUE(fewer.contains("voice-port 0/1"));
    // Whole lines are compared, so " port 0/1" with its leading blank is the peer's line and is
    // not found inside "voice-port 0/1".
    EXPECT_FALSE(fewer.contains(" port 0/1"));
    c.pstnAllUp = true;
    EXPECT_EQ(printPstn(c),
              (QList<QByteArray>{"interface modem0", " modem keep-active",
                                 " modem async dialer ATDT0123456789",
                                 " ppp pap sent-username pstnuser password pstnpass", "!"}));
}
