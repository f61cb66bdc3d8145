/*
 * Feeds gateway answers through a fake link and checks what the reader makes of them: window
 * fields, the phone number grid, counters, display lines and the commands sent back. Request_Code
 * selects the rules for a line, so read() sets it before the bytes go in. The table in ruleCases()
 * covers single answers, each with a fixture of its own; the separate tests cover sequences, where
 * what an earlier read left behind changes the result.
 */
#include <functional>

#include "app/U_login.h"
#include "tests/support/link_fixture.h"
#include "tests/support/test_names.h"
#include "toolkit/text_words.h"

namespace {

QByteArray plain(const Edit& e) {
    return removeBlanks(e.text());
}

// Lines from a gateway, through the real receive path, under a given response code; what
// the reader sends is recorded at the byte seam.
class ReaderTest : public WindowTest {
protected:
    // The link was attached while the fixture was constructed, so its opening line is cleared here
    // before the test starts.
    void SetUp() override { debug().Display.clear(); }

    void feed(const QByteArray& bytes) { far.write(bytes); }

    // The code is set once and the lines go in as one block. With the default CR LF the reader is
    // called twice for a line, with a bare CR once, which matters wherever calls are counted.
    void read(qint32 code, const QList<QByteArray>& lines, const QByteArray& eol = "\r\n") {
        session().Request_Code = code;
        QByteArray bytes;
        for (const QByteArray& line : lines) {
            bytes += line + eol;
        }
        feed(bytes);
    }

    // What the utility sent: exactly count bytes, then nothing more.
    QByteArray sent(int count) {
        QByteArray got = far.read(count);
        got += far.readRest();
        return got;
    }
    QByteArray sent() { return far.readRest(); }

    FakeLink& far{attachFakeLink(session())};
};

struct RuleCase {
    const char* name;
    qint32 code;
    QList<QByteArray> lines;
    // Gets the session as well as the window, since some results show only in its counters.
    std::function<void(TF_zorv_config_main&, GatewaySession&)> check;
};

// GoogleTest finds this by argument lookup, in the namespace of RuleCase, and prints the name of a
// failed case instead of its raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

}  // namespace

// The six blanks of a call go out in one write; the console shows each of them.
TEST_F(ReaderTest, TheVersionResponseSendsSixBlanksForEveryCall) {
    QList<QByteArray> writes;
    session().byteTap = [&](bool out, const QByteArray& bytes) {
        if (out) {
            writes.append(bytes);
        }
    };
    read(RequestCode::ServicePort, {"get-version"}, "\r");
    EXPECT_EQ(sent(6), QByteArray(6, ' '));
    EXPECT_EQ(writes, QList<QByteArray>{QByteArray(6, ' ')});
    EXPECT_EQ(debug().Display.lines().count("Send_Message :  "), 6);
    // Two lines with CR LF make four calls of six blanks, so 24 more bytes in four writes: five
    // writes and 30 display lines together with the single call above.
    read(RequestCode::None, {"get-version", "version 2.36.1 build 7"});
    EXPECT_EQ(sent(24), QByteArray(24, ' '));
    EXPECT_EQ(writes.size(), 5);
    EXPECT_EQ(debug().Display.lines().count("Send_Message :  "), 30);
    EXPECT_EQ(main().L_version.caption(), QByteArray("2.36.1"));
    // The tap refers to the local list, so it is taken off before the list goes away.
    session().byteTap = nullptr;
}

TEST_F(ReaderTest, TheLoginAnswer) {
    F_Login->show();
    // Wrong case in either word, or another second word, is no answer to the login: the dialog
    // stays and nothing is sent.
    read(RequestCode::Login, {"login ok", "Login OK", "Login maybe"});
    EXPECT_TRUE(F_Login->visible());
    EXPECT_TRUE(sent().isEmpty());
    read(RequestCode::Login, {"Login incorrect"});
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].caption, QByteArray("Error"));
    EXPECT_TRUE(F_Login->visible());
    // The code stays on Login after a refusal, so the answer to a second attempt is still read as
    // one.
    EXPECT_EQ(session().Request_Code, RequestCode::Login);
    read(RequestCode::Login, {"Login ok"});
    EXPECT_FALSE(F_Login->visible());
    EXPECT_EQ(sent(10), QByteArray("get-model\r"));
    EXPECT_EQ(debug().Display.lines().mid(0, 1), QList<QByteArray>{"Login Incorrect!!"});
    EXPECT_TRUE(debug().Display.lines().contains("Login OK!!"));
}

TEST_F(ReaderTest, TheModelGate) {
    const struct {
        QByteArray model;
        bool accepted;
    } models[] = {
        {"ZV-200", true}, {"qx820", true}, {"A-QX820", true}, {"QX820", false}, {"QX8201", false}};
    // Restart waits for a login as well: a model answer without one opens nothing.
    read(RequestCode::Model, {"model ZV-200"});
    EXPECT_FALSE(main().BB_Restart.enabled());
    read(RequestCode::Login, {"Login ok"});
    EXPECT_EQ(sent(10), QByteArray("get-model\r"));
    for (const auto& c : models) {
        SCOPED_TRACE(c.model.constData());
        main().P_main.show();
        // Put back by hand for each model, so that a result of the previous one cannot pass for
        // this one's.
        main().BB_Save.setEnabled(false);
        main().BB_Restart.setEnabled(false);
        main().L_model.setCaption("before");
        boxes.shown.clear();
        debug().Display.clear();
        read(RequestCode::Model, {"model " + c.model});
        // The cover lifts and Save opens only once the whole read has come in.
        EXPECT_TRUE(main().P_main.visible());
        EXPECT_FALSE(main().BB_Save.enabled());
        EXPECT_EQ(main().BB_Restart.enabled(), c.accepted);
        EXPECT_EQ(main().L_model.caption(), c.accepted ? c.model : QByteArray("before"));
        EXPECT_EQ(boxes.shown.size(), c.accepted ? 0 : 1);
        // The first five characters are compared with QX820, case included. "A-QX820" gives
        // "A-QX8" and "qx820" differs in case, so both are accepted; "QX8201" gives "QX820" and is
        // refused like the plain name.
        const QByteArray prefix = c.model.left(5);
        EXPECT_EQ(
            debug().Display.lines(),
            (QList<QByteArray>{prefix + " : QX820", "re : " + QByteArray(c.accepted ? "-1" : "0"),
                               prefix + " : QX820"}));
    }
    read(RequestCode::Model, {"!END-TAG!"});
    // sent() would also return anything the model lines had sent, so a lone get-wan shows that the
    // next command waits for the end tag.
    EXPECT_EQ(sent(8), QByteArray("get-wan\r"));
}

namespace {

// Each entry gives a name, the response code, the lines and a check. RuleTest runs them as
// separate tests, so no entry sees the fields filled by another.
QList<RuleCase> ruleCases() {
    using M = TF_zorv_config_main;
    using C = GatewaySession;
    return {
        {"wan fixed then pppoe",
         RequestCode::Wan,
         {"no ip address", "encapsulation pppoe", "ppp pap sent-username id1 password pw1"},
         [](M& m, C&) {
             // The index is 0 for PPPoE, 1 for DHCP and 2 for a fixed address; the later
             // encapsulation line outdoes "no ip address".
             EXPECT_EQ(m.RG_Network_type.itemIndex(), 0);
             EXPECT_EQ(m.ED_PPPoE_ID.text(), QByteArray("id1"));
             EXPECT_EQ(m.ED_PPPoE_Password.text(), QByteArray("pw1"));
         }},
        {"wan dhcp keeps addresses",
         RequestCode::Wan,
         {"ip address 1.2.3.4 255.0.0.0", "ip address dhcp"},
         [](M& m, C&) {
             EXPECT_EQ(m.RG_Network_type.itemIndex(), 1);
             // The DHCP line changes the type but leaves the address from the line before in its
             // field.
             EXPECT_EQ(m.ED_Static_IP_address.text(), QByteArray("1  .2  .3  .4  "));
             EXPECT_TRUE(m.GB_DHCP.visible());
         }},
        {"wan fixed address copied as is",
         RequestCode::Wan,
         {"ip address abc def", "route 0.0.0.0 0.0.0.0 9.9.9.9"},
         [](M& m, C&) {
             EXPECT_EQ(m.RG_Network_type.itemIndex(), 2);
             // The word is not checked as an address: without dots it lands in the first part and
             // the other three stay empty.
             EXPECT_EQ(plain(m.ED_Static_IP_address), QByteArray("abc..."));
             EXPECT_EQ(plain(m.ED_Static_Netmask), QByteArray("def..."));
             EXPECT_EQ(plain(m.ED_Static_router), QByteArray("9.9.9.9"));
         }},
        {"wan other encapsulation and ppp change nothing",
         RequestCode::Wan,
         {"encapsulation hdlc", "ppp chap x y z"},
         [](M& m, C&) { EXPECT_EQ(m.RG_Network_type.itemIndex(), 0); }},
        {"wan qos", 1, {"qos-control"}, [](M& m, C&) { EXPECT_TRUE(m.CK_Cable_modem.checked()); }},
        {"lan last line wins",
         RequestCode::Lan,
         {"no ip address", "ip dhcp-group 0", "encapsulation pppoe"},
         [](M& m, C&) {
             // The three buttons exclude each other, so only the choice made by the last line is
             // left.
             EXPECT_TRUE(m.RB_PPPoE.checked());
             EXPECT_FALSE(m.RB_DHCP.checked());
             EXPECT_FALSE(m.RB_IP.checked());
         }},
        {"lan fixed", 2, {"no ip address"}, [](M& m, C&) { EXPECT_TRUE(m.RB_IP.checked()); }},
        {"dns under pppoe",
         RequestCode::Dns,
         {"dnshost nameserver 1.1.1.1", "dnshost nameserver 2.2.2.2"},
         [](M& m, C&) { EXPECT_EQ(plain(m.ED_PPPoE_DNS), QByteArray("2.2.2.2")); }},
        {"upgrade",
         RequestCode::AutoUpgrade,
         {"auto-upgrade authentication login uid password upw", "auto-upgrade auto-reboot",
          "auto-upgrade url ftp://x", "x action"},
         [](M& m, C&) {
             EXPECT_EQ(m.ED_auto_upgrade_ID.text(), QByteArray("uid"));
             EXPECT_EQ(m.ED_auto_upgrade_password.text(), QByteArray("upw"));
             EXPECT_TRUE(m.CK_upgrade_complete_restart.checked());
             EXPECT_EQ(m.ED_server_URL.text(), QByteArray("ftp://x"));
             EXPECT_TRUE(m.CK_auto_upgrade.checked());
             EXPECT_TRUE(m.L_auto_password.enabled());
         }},
        {"services",
         RequestCode::Service,
         {"service httpd", "service ftpd", "no service ftpd", "no httpd", "service gopherd",
          "no service snmpd"},
         [](M& m, C&) {
             // An unknown service changes nothing, and "no httpd" without the word service does
             // not switch off what the first line switched on.
             EXPECT_TRUE(m.CK_service_http.checked());
             EXPECT_FALSE(m.CK_service_ftp.checked());
             EXPECT_FALSE(m.CK_service_SNMP.checked());
         }},
        {"service ports on token 1",
         RequestCode::ServicePort,
         {"service-port tftpd 6969", "anything zorv-setup 5140", "x gopherd 70"},
         [](M& m, C&) {
             // The rule looks at the second word and takes the port from the third, so the first
             // may be anything.
             EXPECT_EQ(m.ED_service_TFTP.text(), QByteArray("6969"));
             EXPECT_EQ(m.ED_service_zorv.text(), QByteArray("5140"));
         }},
        {"pstn all-up outlives a login",
         RequestCode::Pstn,
         {"modem keep-active", "modem async dialer ATDT0123",
          "ppp pap sent-username pl password pp"},
         [](M& m, C& c) {
             EXPECT_TRUE(c.counters.All_Up_Found);
             EXPECT_TRUE(m.RB_All_up.checked());
             // The first four characters of the dial token, "ATDT", are dropped and "0123"
             // remains.
             EXPECT_EQ(m.ED_PSTN_dialing.text(), QByteArray("0123"));
             EXPECT_EQ(m.ED_PSTN_login.text(), QByteArray("pl"));
             EXPECT_EQ(m.ED_PSTN_password.text(), QByteArray("pp"));
         }},
        {"pstn short dial token",
         RequestCode::Pstn,
         {"modem x dialer ATD"},
         [](M& m, C&) {
             // "ATD" is shorter than the prefix that is cut off, so the number comes out empty.
             EXPECT_TRUE(m.ED_PSTN_dialing.text().isEmpty());
             EXPECT_TRUE(m.RB_Dial_up.checked());
         }},
        {"voice ports types and numbers",
         RequestCode::Voip,
         {"voice-port 0/0", "! FXS", "voice-port 0/1", "! FXO", "voice-port 0/2",
          "! Voice port configuration.", "dial-peer voice 0 pots", "destination-pattern 100",
          "port 0/0", "dial-peer voice 1 pots", "destination-pattern 101", "port 0/2",
          "dial-peer voice 1000 voip", "destination-pattern T", "port 0/1"},
         [](M& m, C& c) {
             const StringGrid& g = m.SG_VoIP_Phone_number;
             // One heading row and one row for each voice-port line; cell() takes the column
             // first, then the row.
             ASSERT_EQ(g.rowCount(), 4);
             EXPECT_EQ(g.cell(0, 1), QByteArray("0/0"));
             EXPECT_EQ(g.cell(1, 1), QByteArray("FXS"));
             EXPECT_EQ(g.cell(1, 2), QByteArray("FXO"));
             // The comment line after port 0/2 names no type, so the cell stays empty.
             EXPECT_EQ(g.cell(1, 3), QByteArray());
             EXPECT_EQ(g.cell(2, 1), QByteArray("100"));
             EXPECT_EQ(g.cell(2, 2), QByteArray());  // the voip pattern is dropped
             // A pattern waits in Pending_Pattern until a port line hands it to the matching row:
             // 101 is read first, and "port 0/2" then puts it into row 3.
             EXPECT_EQ(g.cell(2, 3), QByteArray("101"));
             EXPECT_TRUE(c.counters.Pending_Pattern.isEmpty());
         }},
        {"a voip pattern first drops every later pots pattern",
         RequestCode::Voip,
         {"voice-port 0/0", "dial-peer voice 1000 voip", "destination-pattern T",
          "dial-peer voice 0 pots", "destination-pattern 100", "port 0/0"},
         [](M& m, C&) { EXPECT_EQ(m.SG_VoIP_Phone_number.cell(2, 1), QByteArray()); }},
        {"a port line without match empties the pending pattern",
         RequestCode::Voip,
         {"voice-port 0/0", "dial-peer voice 0 pots", "destination-pattern 100", "port 9/9",
          "port 0/0"},
         [](M& m, C&) { EXPECT_EQ(m.SG_VoIP_Phone_number.cell(2, 1), QByteArray()); }},
        {"a port line fills every row of that port and never the heading",
         RequestCode::Voip,
         {"voice-port 0/0", "voice-port 0/1", "voice-port 0/0", "dial-peer voice 0 pots",
          "destination-pattern 100", "port 0/0", "dial-peer voice 1 pots",
          "destination-pattern 200", "port Port"},
         [](M& m, C&) {
             const StringGrid& g = m.SG_VoIP_Phone_number;
             // Rows 1 and 3 both belong to port 0/0, so one port line fills both, while row 2 for
             // port 0/1 stays empty.
             EXPECT_EQ(g.cell(2, 1), QByteArray("100"));
             EXPECT_EQ(g.cell(2, 2), QByteArray());
             EXPECT_EQ(g.cell(2, 3), QByteArray("100"));
             EXPECT_EQ(g.cell(2, 0), QByteArray("Phone number")) << "the heading stays";
         }},
        {"a type before any port writes the heading",
         RequestCode::Voip,
         {"! FXS"},
         [](M& m, C&) { EXPECT_EQ(m.SG_VoIP_Phone_number.cell(1, 0), QByteArray("FXS")); }},
        {"gatekeepers, password overwrite and area number",
         RequestCode::Voip,
         {"gateway", "security password pw hash", "security clear-token-option old-style",
          "h323-id gw", "gkip 1.1.1.1 1719 128", "gkip 2.2.2.2 1719 129", "gkip 3.3.3.3 1719 129",
          "rule 1 1588 %01%99", "rule 0 [2-9]T 031%01%99"},
         [](M& m, C&) {
             // Both security lines write their third word into this field, so "pw" is replaced by
             // "old-style" from the later line.
             EXPECT_EQ(m.ED_GK_password.text(), QByteArray("old-style"));
             EXPECT_EQ(m.ED_H323_ID.text(), QByteArray("gw"));
             EXPECT_EQ(plain(m.ED_Gatekeeper_IP), QByteArray("1.1.1.1"));
             EXPECT_EQ(plain(m.ED_Gatekeeper_IP2), QByteArray("3.3.3.3"));
             // Only rule 0 counts, and its last word is cut at the first percent sign: "031%01%99"
             // gives "031".
             EXPECT_EQ(m.ED_NUM.text(), QByteArray("031"));
             EXPECT_EQ(m.RG_Protocol.itemIndex(), 0);
         }},
        {"rule 0 without a percent sign",
         RequestCode::Voip,
         {"rule 0 x 0312"},
         [](M& m, C&) { EXPECT_EQ(m.ED_NUM.text(), QByteArray("0312")); }},
        {"sip",
         RequestCode::Voip,
         {"sip-username u", "sip-password p", "sip-server 5.5.5.5", "sip-server 6.6.6.6"},
         [](M& m, C&) {
             EXPECT_EQ(m.RG_Protocol.itemIndex(), 1);
             EXPECT_EQ(m.ED_SIP_Username.text(), QByteArray("u"));
             EXPECT_EQ(m.ED_SIP_password.text(), QByteArray("p"));
             EXPECT_EQ(plain(m.ED_SIP_Server_1), QByteArray("5.5.5.5"));
             EXPECT_EQ(plain(m.ED_SIP_Server_2), QByteArray("6.6.6.6"));
             EXPECT_TRUE(m.GB_SIP.visible());
         }},
        {"mgcp",
         RequestCode::Voip,
         {"call-agent 7.7.7.7 2427 128", "call-agent 8.8.8.8 2427 128"},
         [](M& m, C&) {
             EXPECT_EQ(m.RG_Protocol.itemIndex(), 2);
             EXPECT_EQ(plain(m.ED_MGCP_CallAgent_1), QByteArray("7.7.7.7"));
             EXPECT_EQ(plain(m.ED_MGCP_CallAgent_2), QByteArray("8.8.8.8"));
             // The phone number grid is switched off under this protocol.
             EXPECT_FALSE(m.SG_VoIP_Phone_number.enabled());
         }},
    };
}

class RuleTest : public ReaderTest, public ::testing::WithParamInterface<RuleCase> {};

}  // namespace

TEST_P(RuleTest, LineRulesWriteTheSettings) {
    read(GetParam().code, GetParam().lines);
    GetParam().check(main(), session());
}

// GoogleTest allows only letters, digits and underscores in these names, so the case names with
// their blanks go through testName().
INSTANTIATE_TEST_SUITE_P(Responses, RuleTest, ::testing::ValuesIn(ruleCases()),
                         [](const auto& info) { return testName(info.param.name); });

TEST_F(ReaderTest, TheEmptySecondCallOfACrLfLineRepeatsTokenOneRules) {
    // Under codes 4 and 6 the call for the LF sees the line's later tokens again.
    int calls = 0;
    session().readerTap = [&](const LineTokens&) { ++calls; };
    read(RequestCode::AutoUpgrade, {"auto-upgrade url ftp://a"});
    // One call for the CR and one for the LF of the same line.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(main().ED_server_URL.text(), QByteArray("ftp://a"));
    read(RequestCode::ServicePort, {"service-port httpd 8080"});
    EXPECT_EQ(main().ED_service_http.text(), QByteArray("8080"));
    // Under code 17 the second call selects the service type once more.
    read(RequestCode::Pstn, {"modem keep-active"});
    // Moves the choice away by hand, so that only the reader can bring it back. The line that
    // follows says nothing about the service type; the remembered All_Up_Found does it.
    main().RB_Dial_up.setChecked(true);
    read(RequestCode::Pstn, {"nothing"}, "\r");
    EXPECT_TRUE(main().RB_All_up.checked());
}

TEST_F(ReaderTest, AllUpFoundOutlivesALogin) {
    read(RequestCode::Pstn, {"modem keep-active"});
    F_Login->ED_ID.setText("a");
    F_Login->ED_Password.setText("b");
    // Goes through the login dialog itself, the step after which the counter must still be set.
    F_Login->BB_OK.click();
    main().RB_Dial_up.setChecked(true);
    read(RequestCode::Pstn, {"other"});
    EXPECT_TRUE(main().RB_All_up.checked());
}

TEST_F(ReaderTest, ASecondVoipReadAppendsAndFillsTheSecondaryFields) {
    const QList<QByteArray> voip{"voice-port 0/0",
                                 "dial-peer voice 0 pots",
                                 "destination-pattern 100",
                                 "port 0/0",
                                 "dial-peer voice 1000 voip",
                                 "destination-pattern T",
                                 "gkip 1.1.1.1 1719 128"};
    read(RequestCode::Voip, voip);
    read(RequestCode::Voip, voip);
    const StringGrid& g = main().SG_VoIP_Phone_number;
    // The heading and one row from each read: the grid is not emptied in between.
    ASSERT_EQ(g.rowCount(), 3);
    // The first read put 100 here, but its voip pattern makes the reader drop later pots patterns.
    // In the second read "port 0/0" therefore finds nothing pending and writes an empty number
    // into both rows of that port.
    EXPECT_EQ(g.cell(2, 1), QByteArray());
    EXPECT_EQ(g.cell(2, 2), QByteArray());
    // The first read has already filled the first gatekeeper, so the same line counts as a second
    // one.
    EXPECT_EQ(plain(main().ED_Gatekeeper_IP2), QByteArray("1.1.1.1"));
}
