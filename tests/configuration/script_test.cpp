/*
 * Fills the utility's windows with settings, has the writer turn them into script lines and
 * compares those with expected ones, then feeds scripts to the reader and checks the settings that
 * come back. The fixture builds a window set, joins it to a fake link and applies the worked
 * example, and a variant changes a few fields of that baseline. One table of variants drives two
 * parameterized tests: one compares a block of the written script, the other reads it back and
 * writes it again, or expects the save checks to refuse. Renewing the windows also renews the link
 * and leaves the settings unfilled. The remaining tests cover a whole save over the link, masked
 * passwords, unplaced lines and the limits on script files.
 */
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <optional>

#include "configuration/script_file.h"
#include "gateway/line_rules.h"
#include "gateway/request_code.h"
#include "gateway/save_checks.h"
#include "gateway/script_reader.h"
#include "gateway/script_writer.h"
#include "gateway/secret_mask.h"
#include "tests/support/file_bytes.h"
#include "tests/support/golden_files.h"
#include "tests/support/link_fixture.h"
#include "tests/support/test_names.h"
#include "tests/support/window_test.h"
#include "toolkit/text_codec.h"
#include "tools/gateway-sim/gateway_config.h"
#include "tools/gateway-sim/script_parser.h"

namespace {

using Lines = QList<QByteArray>;
using M = TF_zorv_config_main;

// Settings of the worked example: PPPoE WAN without QoS, local PC on DHCP, upgrade at its
// defaults, all ports filled, FTP, SNMP and TFTP off; H323 with ID, password, primary
// gatekeeper and area number; two phone rows. Its script is tests/data/worked-example.cfg.
void workedExample(M& m) {
    // Going to 2 first makes the step to 0 a real change of index, whatever the group held before.
    // The PPPoE fields are filled after the final choice.
    m.RG_Network_type.setItemIndex(2);
    m.RG_Network_type.setItemIndex(0);
    m.ED_PPPoE_ID.setText("user1");
    m.ED_PPPoE_Password.setText("pw1");
    m.ED_PPPoE_DNS.setText("10.0.0.53");
    // A bare scheme writes no url line: the variant with only an upgrade ID goes from its
    // authentication line straight to the separator. An emptied field does write one, with nothing
    // after the keyword.
    m.ED_server_URL.setText("http://");
    // The entries hold references, so the loop below sets the widgets of m itself. Ports are
    // filled even for services that are off, because the two are written separately: FTP is off,
    // yet the script has both "no service ftpd" and "service-port ftpd 21".
    const struct {
        CheckBox& flag;
        Edit& port;
        bool on;
        const char* number;
    } services[] = {{m.CK_service_ftp, m.ED_service_ftp, false, "21"},
                    {m.CK_service_http, m.ED_service_http, true, "80"},
                    {m.CK_service_SNMP, m.ED_service_SNMP, false, "161"},
                    {m.CK_service_telnet, m.ED_service_telnet, true, "23"},
                    {m.CK_service_TFTP, m.ED_service_TFTP, false, "69"},
                    {m.CK_service_zorv, m.ED_service_zorv, true, "5140"}};
    for (const auto& s : services) {
        s.flag.setChecked(s.on);
        s.port.setText(s.number);
    }
    // Index 0 is H323; the variants below choose SIP with 1 and MGCP with 2.
    m.RG_Protocol.setItemIndex(0);
    m.ED_H323_ID.setText("gw-7");
    m.ED_GK_password.setText("gkpw");
    m.ED_Gatekeeper_IP.setText("10.0.0.1");
    m.ED_NUM.setText("02");
    StringGrid& g = m.SG_VoIP_Phone_number;
    // Three rows make two phones, since phone data starts at row 1. Cells are addressed as column,
    // then row: column 0 holds the port and column 2 the number. A pots peer's tag is its row less
    // one, so row 2 with port 0/1 and number 2002 becomes "dial-peer voice 1 pots".
    g.setRowCount(3);
    g.setCell(0, 1, "0/0");
    g.setCell(2, 1, "2001");
    g.setCell(0, 2, "0/1");
    g.setCell(2, 2, "2002");
}

// A save through the real handshake at the byte seam; the writer's script as data.
class ScriptTest : public ::testing::Test {
protected:
    // The windows already exist at this point: the optional member builds its set while the
    // fixture is constructed.
    void SetUp() override {
        far = &attachFakeLink(session());
        workedExample(main());
    }

    // These accessors read the global form pointers at each call, so they reach the new forms
    // after renewWindows. A reference kept from before that call would still name the old ones.
    TF_zorv_config_main& main() { return *F_zorv_config_main; }
    GatewaySession& session() { return main().session(); }
    TF_Connection& conn() { return *F_Connection; }
    TF_Debug& debug() { return *F_Debug; }

    // A fresh window set, as a new run starts with.
    void renewWindows() {
        // The old set is destroyed before the new one is built, so two sets never compete for the
        // global form pointers. The worked example is not applied again; a test that needs it
        // calls workedExample itself.
        windows.reset();
        windows.emplace();
        far = &attachFakeLink(session());
    }

    // Everything the utility sends for one save, up to and with its end tag.
    QByteArray save() {
        // Drains what earlier steps sent, so that the comparison below starts at the first byte of
        // this save.
        far->readRest();
        main().BB_SaveClick();
        // Three commands, each ended by CR: an empty one, write-system and the start tag. Exactly
        // this many bytes are read, so one byte too many or too few shows up as a mismatch.
        const QByteArray framing = "\rwrite-system\r!START-TAG!\r";
        EXPECT_EQ(far->read(framing.size()), framing);
        // The far end's answer is the echo of the tag followed by the ready line. The script is
        // collected only after this answer has been given.
        far->write("!START-TAG!\r\n!START-TAG! ready\r\n");
        return far->readUntil("!END-TAG!\r");
    }

    // The writer on its own, whatever the save checks would say of the settings.
    Lines scriptLines() { return configurationScript(main()); }

    // Members are destroyed in reverse order, so the fake message boxes and row choices declared
    // here outlive the windows.
    FakeMessageBoxes boxes;
    FakeRowChoices review;
    std::optional<WindowSet> windows{std::in_place};
    FakeLink* far = nullptr;
};

// What the save checks say of settings a script line cannot carry: the kind of refusal and the
// field they name (none when they name a whole page).
struct Refusal {
    SaveRefusal::Kind kind;
    // A null pointer becomes an empty QByteArray in the comparison, which matches a refusal that
    // carries no field.
    const char* field;
};

// One departure from the worked example. The name does more than label it: it becomes part of the
// test's name, so it must be unique, and kNotCarriedWhole looks variants up by it, so a renamed
// variant has to be renamed there too.
struct Variant {
    const char* name;
    std::function<void(M&)> change;
    QByteArray from;  // first line of the block compared; empty: the whole step named below
    Lines expected;
    // Only the read-back test looks at this. The script itself is compared for refused variants as
    // well, because the writer runs without the save checks.
    std::optional<Refusal> refused = {};
};

// GoogleTest calls this to print a parameter; the name says more in a failure message than a dump
// of the struct's bytes.
void PrintTo(const Variant& v, std::ostream* os) {
    *os << v.name;
}

class ScriptVariantTest : public ScriptTest, public ::testing::WithParamInterface<Variant> {};

// The block compared starts at the first script line equal to "from", so a variant must choose a
// line whose first occurrence is the one meant, and its expected lines must begin with that same
// line.
const Variant kVariants[] = {
    {"fixed address with everything",
     [](M& m) {
         m.RG_Network_type.setItemIndex(2);
         m.ED_Static_IP_address.setText("192.168.1.10");
         m.ED_Static_Netmask.setText("255.255.255.0");
         m.ED_Static_router.setText("192.168.1.1");
         m.ED_Static_DNS.setText("192.168.1.2");
         // This box is what puts the qos-control line into the interface block.
         m.CK_Cable_modem.setChecked(true);
     },
     "interface ether0.0",
     {"interface ether0.0", "ip address 192.168.1.10 255.255.255.0", "qos-control", "!"}},
    {"fixed address without netmask",
     [](M& m) {
         // Without a netmask the whole address line is left out rather than written half filled,
         // while qos-control still appears. The refusal concerns the page as a whole, so no field
         // is named.
         m.RG_Network_type.setItemIndex(2);
         m.ED_Static_IP_address.setText("192.168.1.10");
         m.CK_Cable_modem.setChecked(true);
     },
     "interface ether0.0",
     {"interface ether0.0", "qos-control", "!"},
     Refusal{SaveRefusal::Kind::StaticIpIncomplete, nullptr}},
    {"fixed address name server and route",
     [](M& m) {
         m.RG_Network_type.setItemIndex(2);
         m.ED_Static_DNS.setText("8.8.8.8");
         m.ED_Static_router.setText("1");
     },
     "dnshost  nameserver   8.8.8.8",
     {"dnshost  nameserver   8.8.8.8", "!"},
     Refusal{SaveRefusal::Kind::StaticIpIncomplete, nullptr}},
    {"fixed address route line",
     [](M& m) {
         m.RG_Network_type.setItemIndex(2);
         // A lone "1" goes out as "1...": the dots of the absent parts are still written. The
         // route line comes after the service lines and has a separator of its own.
         m.ED_Static_router.setText("1");
     },
     "no service ftpd",
     {"no service ftpd", "service httpd", "no service snmpd", "service telnetd", "no service tftpd",
      "service zorv-setup", "!", "route 0.0.0.0 0.0.0.0 1...", "!", "auto-script autorun.inf"},
     Refusal{SaveRefusal::Kind::StaticIpIncomplete, nullptr}},
    {"dhcp has no name server and no route",
     [](M& m) {
         // Both texts are filled, but they belong to the fixed-address choice. The two separators
         // in a row mark the place where a dnshost line would otherwise stand between them.
         m.RG_Network_type.setItemIndex(1);
         m.ED_Static_router.setText("1.1.1.1");
         m.ED_Static_DNS.setText("1.1.1.1");
     },
     "interface ether0.0",
     {"interface ether0.0", "ip address dhcp", "!", "interface ether1.0", "no ip address",
      "ip dhcp-group 0", "!", "!", "service-port ftpd 21"}},
    {"pc on pppoe while the wan uses dhcp",
     [](M& m) {
         m.RG_Network_type.setItemIndex(1);
         m.RG_Network_type.setItemIndex(0);
         // The PC side repeats the credentials of the PPPoE fields: user1 and pw1 appear under
         // ether1.0 although no field was filled for that interface.
         m.RB_PPPoE.setChecked(true);
     },
     "interface ether1.0",
     {"interface ether1.0", "no ip address", "encapsulation pppoe", "ppp authentication pap callin",
      "ppp echo interval 20", "ppp pap sent-username user1 password pw1", "ppp ipcp default-route",
      "ppp ipcp ms-dns", "ppp role server", "!"}},
    {"pc on a fixed address",
     [](M& m) {
         // Choosing 2 with the address fields left empty is what brings the refusal; the PC mode
         // chosen next only shapes the ether1.0 block.
         m.RG_Network_type.setItemIndex(2);
         m.RB_IP.setChecked(true);
     },
     "interface ether1.0",
     {"interface ether1.0", "no ip address", "!"},
     Refusal{SaveRefusal::Kind::StaticIpIncomplete, nullptr}},
    {"no pc mode",
     [](M& m) { m.RB_DHCP.setChecked(false); },
     "interface ether1.0",
     {"interface ether1.0", "!"}},
    {"upgrade id only",
     [](M& m) { m.ED_auto_upgrade_ID.setText("uid"); },
     "dhcp-list 1 option dhcp-lease-time 600",
     {"dhcp-list 1 option dhcp-lease-time 600", "!",
      "auto-upgrade  authentication login uid password ", "!"}},
    {"upgrade password only",
     [](M& m) { m.ED_auto_upgrade_password.setText("upw"); },
     "dhcp-list 1 option dhcp-lease-time 600",
     {"dhcp-list 1 option dhcp-lease-time 600", "!",
      "auto-upgrade  authentication login  password upw", "!"},
     Refusal{SaveRefusal::Kind::MissingValue, "ED_auto_upgrade_ID"}},
    {"upgrade everything",
     [](M& m) {
         // Each of the four lines has its own trigger: an ID or a password for authentication, one
         // box for the reboot, a URL other than the bare scheme, and the other box for the action.
         // The two variants above show that an ID or a password alone already writes the
         // authentication line.
         m.ED_auto_upgrade_ID.setText("uid");
         m.ED_auto_upgrade_password.setText("upw");
         m.CK_upgrade_complete_restart.setChecked(true);
         m.ED_server_URL.setText("http://fw.example/a");
         m.CK_auto_upgrade.setChecked(true);
     },
     "auto-upgrade  authentication login uid password upw",
     {"auto-upgrade  authentication login uid password upw", "auto-upgrade  auto-reboot",
      "auto-upgrade  url  http://fw.example/a", "auto-upgrade  action auto", "!"}},
    {"upgrade url emptied",
     [](M& m) { m.ED_server_URL.setText(""); },
     "auto-upgrade  url  ",
     {"auto-upgrade  url  ", "!"}},
    {"upgrade url with a trailing blank",
     [](M& m) { m.ED_server_URL.setText("http:// "); },
     "auto-upgrade  url  http:// ",
     {"auto-upgrade  url  http:// ", "!"},
     Refusal{SaveRefusal::Kind::BadValue, "ED_server_URL"}},
    {"empty port fields",
     [](M& m) {
         // An empty port drops its service-port line whole, but the separator closing that group
         // stays, hence two in a row. No refusal is expected, so empty ports pass the save checks.
         for (Edit* e : {&m.ED_service_ftp, &m.ED_service_SNMP, &m.ED_service_http,
                         &m.ED_service_telnet, &m.ED_service_TFTP, &m.ED_service_zorv}) {
             e->setText("");
         }
     },
     "dnshost  nameserver   10.0.0.53",
     {"dnshost  nameserver   10.0.0.53", "!", "!", "no service ftpd"}},
    {"sip with everything",
     [](M& m) {
         // The two servers give lines of the same form, so their order is what tells the first
         // from the second when the script is read back.
         m.RG_Protocol.setItemIndex(1);
         m.ED_SIP_Username.setText("alice");
         m.ED_SIP_password.setText("apw");
         m.ED_SIP_Server_1.setText("10.2.0.1");
         m.ED_SIP_Server_2.setText("10.2.0.2");
     },
     "! Voip peer configuration.",
     {"! Voip peer configuration.",
      "!",
      "dial-peer voice 1000 voip",
      "destination-pattern T",
      "session target sip-server",
      "session protocol sip",
      "dtmf-relay rtp-2833",
      "!",
      "!",
      "!",
      "! Gateway configuration.",
      "!",
      "gateway",
      "!",
      "! SIP UA configuration",
      "!",
      "sip-ua",
      "sip-username alice",
      "sip-password apw",
      "sip-server 10.2.0.1",
      "sip-server 10.2.0.2",
      "register e164",
      "!"}},
    {"sip without password and second server",
     [](M& m) {
         // An empty SIP password drops its line, unlike an empty upgrade password, which leaves
         // its keyword at the end of the authentication line.
         m.RG_Protocol.setItemIndex(1);
         m.ED_SIP_Username.setText("alice");
         m.ED_SIP_Server_1.setText("10.2.0.1");
     },
     "sip-ua",
     {"sip-ua", "sip-username alice", "sip-server 10.2.0.1", "register e164", "!"}},
    {"mgcp with one call agent",
     [](M& m) {
         // The grid still holds 2001 and 2002, but MGCP peers are written without a
         // destination-pattern. The numbers are therefore lost on reading back, and both MGCP
         // variants are listed in kNotCarriedWhole.
         m.RG_Protocol.setItemIndex(2);
         m.ED_MGCP_CallAgent_1.setText("10.3.0.1");
     },
     "! Pots peer configuration.",
     {"! Pots peer configuration.",
      "!",
      "dial-peer voice 0 pots",
      "application mgcpapp",
      "port 0/0",
      "!",
      "dial-peer voice 1 pots",
      "application mgcpapp",
      "port 0/1",
      "!",
      "!",
      "! Voip peer configuration.",
      "!",
      "!",
      "!",
      "! Gateway configuration.",
      "!",
      "gateway",
      "!",
      "! MGCP configuration",
      "!",
      "mgcp",
      "call-agent 10.3.0.1 2427 128",
      "register",
      "!"}},
    {"mgcp with two call agents",
     [](M& m) {
         m.RG_Protocol.setItemIndex(2);
         m.ED_MGCP_CallAgent_1.setText("10.3.0.1");
         m.ED_MGCP_CallAgent_2.setText("10.3.0.2");
     },
     "mgcp",
     {"mgcp", "call-agent 10.3.0.1 2427 128", "call-agent 10.3.0.2 2427 128", "register", "!"}},
    {"h323 without gatekeepers",
     [](M& m) { m.ED_Gatekeeper_IP.setText(""); },
     "gateway",
     {"gateway", "security clear-token-option old-style", "h323-id gw-7",
      "security password gkpw hash", "!"}},
    {"h323 with only the secondary",
     [](M& m) {
         // With the primary empty, the only gkip line comes from the secondary field. Reading it
         // back fills the primary instead, so the next script differs once and then settles.
         m.ED_Gatekeeper_IP.setText("");
         m.ED_Gatekeeper_IP2.setText("10.0.0.2");
         m.ED_H323_ID.setText("");
         m.ED_GK_password.setText("");
     },
     "gateway",
     {"gateway", "security clear-token-option old-style", "gkip 10.0.0.2 1719 129", "register",
      "!"}},
    {"h323 without area number",
     [](M& m) { m.ED_NUM.setText(""); },
     "dial-peer voice 1000 voip",
     {"dial-peer voice 1000 voip", "destination-pattern T", "session target ras", "!"}},
    {"h323 without area number ends with two separators",
     [](M& m) { m.ED_NUM.setText(""); },
     "register",
     {"register", "!", "!"}},
    {"no numbers",
     [](M& m) {
         // The rows and their ports stay; a row without a number simply yields neither a
         // voice-port block nor a pots peer, and only the headings and separators remain.
         m.SG_VoIP_Phone_number.setCell(2, 1, "");
         m.SG_VoIP_Phone_number.setCell(2, 2, "");
     },
     "! Voice port configuration.",
     {"! Voice port configuration.", "!", "! Pots peer configuration.", "!", "!",
      "! Voip peer configuration."}},
    {"row 1 empty and row 2 filled",
     [](M& m) { m.SG_VoIP_Phone_number.setCell(2, 1, ""); },
     "! Voice port configuration.",
     {"! Voice port configuration.", "voice-port 0/1", "caller-id enable",
      "caller-id type bellcore", "!"}},
    {"row 1 empty gives the only pots peer tag 1",
     [](M& m) { m.SG_VoIP_Phone_number.setCell(2, 1, ""); },
     "! Pots peer configuration.",
     {"! Pots peer configuration.", "!", "dial-peer voice 1 pots", "destination-pattern 2002",
      "port 0/1", "!", "!", "! Voip peer configuration."}},
    {"a phone number of blanks",
     [](M& m) { m.SG_VoIP_Phone_number.setCell(2, 2, "  "); },
     "dial-peer voice 1 pots",
     {"dial-peer voice 1 pots", "destination-pattern   ", "port 0/1", "!"},
     Refusal{SaveRefusal::Kind::BadValue, "SG_VoIP_Phone_number"}},
    {"line breaks in fields never go out",
     [](M& m) {
         // The writer strips CR and LF, so this ID comes out as the single line "h323-id
         // gwreboot-system" instead of starting a second command. Two fields hold line breaks
         // here, but findSaveRefusal returns one refusal, and it names the password.
         m.ED_H323_ID.setText("gw\rreboot-system\n");
         m.ED_PPPoE_Password.setText("p\r\nw");
     },
     "h323-id gwreboot-system",
     {"h323-id gwreboot-system"},
     Refusal{SaveRefusal::Kind::BadValue, "ED_PPPoE_Password"}},
};

}  // namespace

TEST_F(ScriptTest, TheWorkedExampleGoesOutByteForByte) {
    const Lines golden = workedExampleScript();
    // Lines end in CR on the wire, and the end tag follows the last one directly. The same script
    // is checked in three forms: as the writer's lines, as the bytes of a file, and as sent in a
    // save.
    QByteArray expected;
    for (const QByteArray& line : golden) {
        expected += line + "\r";
    }
    expected += "!END-TAG!\r";
    EXPECT_EQ(scriptLines(), golden);
    EXPECT_EQ(joinScriptLines(scriptLines()), goldenFileBytes("worked-example.cfg"));
    EXPECT_EQ(save(), expected);
    EXPECT_EQ(session().Request_Code, RequestCode::Save);
    // The trace shows the four commands but no script line.
    const Lines trace = debug().Display.lines();
    // Taking the last four entries ignores earlier traffic. A traced script line would stand
    // between the two tags and push the first command out of this window, so the comparison also
    // proves that none was traced.
    EXPECT_EQ(trace.mid(trace.size() - 4),
              (Lines{"Send_Message : \r", "Send_Message : write-system\r",
                     "Send_Message : !START-TAG!\r", "Send_Message : !END-TAG!\r"}));
}

TEST_P(ScriptVariantTest, TheScriptFollowsTheSettings) {
    GetParam().change(main());
    const Lines script = scriptLines();
    const int at = script.indexOf(GetParam().from);
    // A missing line gives -1, from which no block could be compared, so the test stops here and
    // names the line it sought.
    ASSERT_GE(at, 0) << "no line " << GetParam().from.constData();
    EXPECT_EQ(script.mid(at, GetParam().expected.size()), GetParam().expected);
    // The whole script is searched for line feeds, not just the block compared above.
    for (const QByteArray& line : script) {
        EXPECT_FALSE(line.contains('\n')) << line.constData();
    }
}

// The variants' names contain blanks, which GoogleTest does not accept in a test name; testName
// turns them into a usable form.
INSTANTIATE_TEST_SUITE_P(Settings, ScriptVariantTest, ::testing::ValuesIn(kVariants),
                         [](const auto& info) { return testName(info.param.name); });

TEST_F(ScriptTest, TheLeaseTimeFollowsTheNetworkType) {
    main().RG_Network_type.setItemIndex(2);
    main().ED_Static_IP_address.setText("1.2.3.4");
    main().ED_Static_Netmask.setText("255.0.0.0");
    // The line is picked by position, as the third of the script, so a line added before it would
    // fail this test even with the lease time unchanged.
    EXPECT_EQ(scriptLines()[2], QByteArray("dhcp-list 0 option dhcp-lease-time 7200"));
}

// What a script cannot say, a read of it cannot bring back: a gatekeeper read first is the
// primary, MGCP peers carry no phone numbers, and grid rows without a number are not written
// (so the pots peers' tags close up). These variants come back stable after one pass.
const char* const kNotCarriedWhole[] = {
    "h323 with only the secondary",
    "mgcp with one call agent",
    "mgcp with two call agents",
    "row 1 empty and row 2 filled",
    "row 1 empty gives the only pots peer tag 1",
};

// What the writer writes, the script reader reads back: a fresh window set that reads a
// variant's script writes it again byte for byte. A variant whose values a script line
// cannot carry is refused by the save checks instead, which name the field, and never goes
// out.
TEST_P(ScriptVariantTest, AScriptReadBackIsWrittenTheSameOrTheSaveIsRefused) {
    GetParam().change(main());
    const std::optional<SaveRefusal> refusal = findSaveRefusal(main());
    if (const std::optional<Refusal>& refused = GetParam().refused) {
        ASSERT_TRUE(refusal) << "the save checks let it go out";
        EXPECT_EQ(refusal->kind, refused->kind);
        EXPECT_EQ(refusal->field ? refusal->field->name() : QByteArray(),
                  QByteArray(refused->field));
        return;
    }
    // A variant with no refusal in the table must pass the save checks. A new one with a value
    // they reject has to say so in its last member.
    ASSERT_FALSE(refusal) << "refused: " << refusal->setting.constData();
    // The comparison goes through QByteArray because two plain char pointers would be compared by
    // address instead of by text.
    const bool whole =
        std::none_of(std::begin(kNotCarriedWhole), std::end(kNotCarriedWhole),
                     [](const char* name) { return GetParam().name == QByteArray(name); });
    for (const char* eol : {"\n", "\r\n"}) {
        SCOPED_TRACE(eol[0] == '\r' ? "CR LF" : "LF");
        // The variant is applied only once, at the top. On the CR LF turn main() is the window set
        // that read the LF script, so that turn starts from settings which have already been
        // through the reader.
        Lines script = scriptLines();
        for (int pass = 1; pass <= (whole ? 1 : 2); ++pass) {
            // Each pass reads into new windows, so no value left from before can stand in for a
            // line the reader ignored.
            renewWindows();
            const QList<UnplacedLine> unplaced =
                readConfigurationScript(main(), script.join(eol) + eol);
            for (const UnplacedLine& line : unplaced) {
                ADD_FAILURE() << "line " << line.number << " not placed: " << line.text.constData();
            }
            const Lines again = scriptLines();
            // The first pass of a variant not carried whole only sets the new reference. With row
            // 1 empty, the first script has peer tag 1, reading puts that phone into row 1, and
            // the rewrite has tag 0; the second pass must then give tag 0 again.
            if (pass == 1 && !whole) {
                script = again;
                continue;
            }
            EXPECT_EQ(again.join('\n').toStdString(), script.join('\n').toStdString());
        }
        // Each renewal replaces far, so this looks at the link of the last pass.
        EXPECT_TRUE(far->readRest().isEmpty()) << "reading a script sends nothing";
    }
}

TEST_F(ScriptTest, LinesNoSectionTakesAreReportedWithTheirNumbers) {
    const QByteArray script =
        "interface ether0.0\nip address dhcp\nfrobnicate now\n!\n"
        "service-port httpd 8080\r\n\nmystery line\n! VoIP configuration.\nvoice-port 0/0\n"
        "dial-peer voice 0 pots\ndestination-pattern 555\nport 0/0\nunknown-voip x\n";
    const QList<UnplacedLine> unplaced = readConfigurationScript(main(), script);
    QList<int> numbers;
    QList<QByteArray> texts;
    for (const UnplacedLine& line : unplaced) {
        numbers << line.number;
        texts << line.text;
    }
    EXPECT_EQ(numbers, (QList<int>{3, 7, 13}));
    EXPECT_EQ(texts, (QList<QByteArray>{"frobnicate now", "mystery line", "unknown-voip x"}));
    // What could be placed was.
    EXPECT_EQ(main().RG_Network_type.itemIndex(), 1);
    EXPECT_EQ(main().ED_service_http.text(), QByteArray("8080"));
    // Peer 0 with port 0/0 lands in row 1, in the number column.
    EXPECT_EQ(main().SG_VoIP_Phone_number.cell(2, 1), QByteArray("555"));
}

// The option rules fire as during a read: the protocol chosen by the script shows its page's
// groups, the network type its fields.
TEST_F(ScriptTest, AScriptReadRunsTheOptionRules) {
    main().RG_Protocol.setItemIndex(1);
    main().ED_SIP_Username.setText("alice");
    main().ED_SIP_Server_1.setText("10.2.0.1");
    const Lines sip = scriptLines();
    // The new windows matter here: the group visibility checked below has to come from reading the
    // script, not from the index set by hand above.
    renewWindows();
    ASSERT_TRUE(readConfigurationScript(main(), sip.join('\n')).isEmpty());
    EXPECT_EQ(main().RG_Protocol.itemIndex(), 1);
    EXPECT_TRUE(main().GB_SIP.visible());
    EXPECT_FALSE(main().GB_Gatekeeper.visible());
    EXPECT_EQ(main().ED_PPPoE_ID.text(), QByteArray("user1"));
    EXPECT_TRUE(main().GB_PPPoE.visible());
}

// A printed script shows every password as <secret>, a diff a changed one as <secret, changed>.
// Read back, neither mask ever becomes a password: the settings keep the ones they have, or,
// with none to keep, its line is refused.
TEST_F(ScriptTest, AMaskedPasswordKeepsTheOneTheSettingsHave) {
    // The field is a pointer to member rather than a reference, so the same table entry works on
    // whichever window set is current after a renewal.
    struct Secret {
        Edit M::*field;
        const char* value;
        const char* setting;
    };
    // Each case lists the passwords that its protocol's script carries, with the name under which
    // the reader reports them.
    const struct {
        const char* name;
        int protocol;
        QList<Secret> secrets;
    } cases[] = {
        {"h323",
         0,
         {{&M::ED_PPPoE_Password, "pw1", "PPPoE password"},
          {&M::ED_GK_password, "gkpw", "gatekeeper password"},
          {&M::ED_auto_upgrade_password, "uppw", "auto-upgrade password"}}},
        {"sip",
         1,
         {{&M::ED_PPPoE_Password, "pw1", "PPPoE password"},
          {&M::ED_SIP_password, "sippw", "SIP password"},
          {&M::ED_auto_upgrade_password, "uppw", "auto-upgrade password"}}},
    };
    for (const auto& c : cases) {
        for (const QByteArray& mask : {kSecretMask, kChangedSecretMask}) {
            SCOPED_TRACE(c.name + (" " + mask).toStdString());
            // The previous round ended with its passwords emptied, so each one starts again from
            // filled windows.
            renewWindows();
            workedExample(main());
            main().RG_Protocol.setItemIndex(c.protocol);
            main().ED_SIP_Username.setText("alice");
            main().ED_SIP_Server_1.setText("10.2.0.1");
            main().ED_auto_upgrade_ID.setText("upid");
            for (const Secret& s : c.secrets) {
                (main().*s.field).setText(s.value);
            }
            const Lines script = scriptLines();
            Lines masked = maskSecretLines(script);
            // Guards against an empty proof: had nothing been masked, reading the script back
            // would pass without testing any mask.
            ASSERT_NE(masked, script);
            for (QByteArray& line : masked) {
                // For the first mask this changes nothing; for the second it turns "<secret>" into
                // "<secret, changed>".
                line.replace(kSecretMask, mask);
            }

            QList<KeptSecret> kept;
            // The script is read into the same windows, whose passwords are still filled; these
            // are the ones to be kept.
            EXPECT_TRUE(readConfigurationScript(main(), masked.join('\n'), &kept).isEmpty());
            EXPECT_EQ(scriptLines(), script);
            QList<QByteArray> keptNames;
            for (const KeptSecret& k : kept) {
                keptNames << k.setting;
                // Line numbers count from 1, hence the step back. An index out of range gives an
                // empty line, which fails the check instead of crashing.
                EXPECT_TRUE(masked.value(k.number - 1).contains(mask)) << k.number;
            }
            QList<QByteArray> wanted;
            for (const Secret& s : c.secrets) {
                wanted << s.setting;
            }
            // Kept passwords are gathered in the order of the reader's report, the wanted ones in
            // table order. Sorting both compares names and counts without relying on either order.
            std::sort(keptNames.begin(), keptNames.end());
            std::sort(wanted.begin(), wanted.end());
            EXPECT_EQ(keptNames, wanted);

            // Nothing to keep: each mask is refused with its line, never taken as a password.
            for (const Secret& s : c.secrets) {
                (main().*s.field).setText("");
            }
            // No list for kept secrets is passed this time, and every mask must come back as an
            // unplaced line, one for each emptied password.
            const QList<UnplacedLine> refused = readConfigurationScript(main(), masked.join('\n'));
            ASSERT_EQ(refused.size(), c.secrets.size());
            for (const UnplacedLine& line : refused) {
                EXPECT_TRUE(line.maskWithoutValue);
                EXPECT_EQ(line.text, masked.value(line.number - 1));
            }
            for (const Secret& s : c.secrets) {
                EXPECT_EQ((main().*s.field).text(), QByteArray());
            }
        }
    }
}

// Only a mask standing for the whole value is one; anything else is a value like any other.
TEST_F(ScriptTest, AMaskInsideAValueIsTheValue) {
    main().RG_Protocol.setItemIndex(1);
    main().ED_SIP_Username.setText("alice");
    main().ED_SIP_Server_1.setText("10.2.0.1");
    main().ED_SIP_password.setText("kept");
    Lines script = scriptLines();
    const qsizetype at = script.indexOf("sip-password kept");
    ASSERT_GE(at, 0);
    // The mask is only part of this value. The empty list of kept secrets below shows that the old
    // password was not held on to, and the field takes the text literally.
    script[at] = "sip-password x<secret>";
    QList<KeptSecret> kept;
    EXPECT_TRUE(readConfigurationScript(main(), script.join('\n'), &kept).isEmpty());
    EXPECT_TRUE(kept.isEmpty());
    EXPECT_EQ(main().ED_SIP_password.text(), QByteArray("x<secret>"));
}

// The largest configuration the gateway holds (1,024 voice ports, each with its dial peer and a
// long number) is read whole; a file past the limits, or holding what no typing gives, is
// refused at once with one line, before a line of it reaches the settings.
TEST_F(ScriptTest, ScriptFilesAreReadUpToTheLargestConfigurationAndNoFurther) {
    QTemporaryDir dir;
    StringGrid& grid = main().SG_VoIP_Phone_number;
    // One row more than there are ports, because row 0 holds no phone; port 0 goes into row 1 and
    // the last port into the last row.
    grid.setRowCount(kMaxVoicePorts + 1);
    for (int port = 0; port < kMaxVoicePorts; ++port) {
        grid.setCell(0, port + 1, "0/" + QByteArray::number(port));
        // The suffix is appended as text, so port 5 gives a number ending in 50123. All numbers
        // are distinct, and a swapped or dropped row would show.
        grid.setCell(2, port + 1, QByteArray::number(10000000000000000LL + port) + "0123");
    }
    const Lines largest = scriptLines();
    const QString largestPath = dir.filePath("largest.cfg");
    // The file also carries the header, yet reading it below must report no unplaced line.
    ASSERT_TRUE(writeFile(largestPath, scriptFileHeader(main(), QDateTime::currentDateTimeUtc()) +
                                           joinScriptLines(largest)));
    // In new windows the row count checked at the end can only come from the file.
    renewWindows();
    ScriptFile file;
    QString error;
    ASSERT_TRUE(readScriptFile(largestPath, &file, &error)) << error.toStdString();
    EXPECT_TRUE(readConfigurationScript(main(), file.script).isEmpty());
    EXPECT_EQ(scriptLines(), largest);
    EXPECT_EQ(main().SG_VoIP_Phone_number.rowCount(), kMaxVoicePorts + 1);

    const QByteArray korean = cp949("\xea\xb0\x80\xeb\x82\x98");  // two Hangul syllables
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;  // empty: the file is read
    } files[] = {
        {"Korean text", "h323-id " + korean + "\n", ""},
        {"too many bytes", QByteArray(kScriptFileLimit + 1, '#'), "no configuration is that large"},
        {"too many lines", QByteArray(kScriptLineLimit + 1, '\n'), "no configuration is that long"},
        {"a control character", "!\nh323-id a\x1b[2Jb\n", "f.cfg:2: not text"},
        {"a NUL byte", QByteArray("!\n!\nh323-id a\0b\n", 16), "f.cfg:3: not text"},
        {"bytes that are no CP949", "h323-id \xff\xff\n", "f.cfg:1: not text"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const QString path = dir.filePath("f.cfg");
        ASSERT_TRUE(writeFile(path, f.bytes));
        ScriptFile read;
        QString why;
        const bool ok = readScriptFile(path, &read, &why);
        if (*f.reason == 0) {
            EXPECT_TRUE(ok) << why.toStdString();
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_TRUE(why.contains(QLatin1String(f.reason))) << why.toStdString();
        EXPECT_FALSE(why.contains(QLatin1Char('\n')));
        // A refusal must leave the result empty, so that a caller has no partial script to apply.
        EXPECT_TRUE(read.script.isEmpty());
    }
}

// The reader takes the worked example's file, as Import reads it, into fresh windows: every
// line is placed, the settings are the example's, and they write the file's lines again.
TEST_F(ScriptTest, TheWorkedExampleFileReadsBackAsItsSettings) {
    // SetUp has already applied the worked example. Without new windows the checks below would
    // pass even if the reader placed nothing.
    renewWindows();
    ScriptFile file;
    QString error;
    ASSERT_TRUE(readScriptFile(goldenFilePath("worked-example.cfg"), &file, &error))
        << error.toStdString();
    EXPECT_TRUE(readConfigurationScript(main(), file.script).isEmpty());
    EXPECT_EQ(main().RG_Network_type.itemIndex(), 0);
    EXPECT_EQ(main().ED_PPPoE_ID.text(), QByteArray("user1"));
    EXPECT_TRUE(main().RB_DHCP.checked());
    EXPECT_FALSE(main().CK_service_ftp.checked());
    EXPECT_EQ(main().ED_service_http.text(), QByteArray("80"));
    EXPECT_EQ(main().RG_Protocol.itemIndex(), 0);
    EXPECT_EQ(main().ED_H323_ID.text(), QByteArray("gw-7"));
    EXPECT_EQ(main().ED_NUM.text(), QByteArray("02"));
    EXPECT_EQ(main().SG_VoIP_Phone_number.cell(2, 2), QByteArray("2002"));
    EXPECT_EQ(scriptLines(), workedExampleScript());
    EXPECT_TRUE(far->readRest().isEmpty()) << "reading a script sends nothing";
}
