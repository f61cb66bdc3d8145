/*
 * Turns the state of the settings pages into the ordered command lines the gateway takes, and
 * sends them. ScriptBuilder appends to a single list: network() writes the interfaces, addresses
 * and services, then voip() the voice ports, the dial peers and the block of the chosen protocol.
 * The constant texts stand in tables at the top because they serve twice, for the builder and for
 * the set behind isFixedScriptLine(). GatewaySession::sendScript() builds the whole list before
 * the first line goes out, and closes it with the end tag as a Save request.
 */
#include <functional>

#include <QSet>

#include "gateway/script_writer.h"

#include "gateway/gateway_session.h"
#include "gateway/line_tokens.h"
#include "gateway/protocol_table.h"
#include "gateway/request_code.h"
#include "settings/services.h"
#include "settings/settings_pages.h"
#include "toolkit/text_words.h"

namespace {

using Lines = QList<QByteArray>;

// Fixed parts of the script.
const char* const kDhcpListsHead[] = {"dhcp-list 0 type server",
                                      "dhcp-list 0 address server interface ether0.0"};
// Split from the head because the lease time of list 0 depends on the network type and stands
// between the two; the first "!" here ends list 0.
const char* const kDhcpListsTail[] = {
    "!", "dhcp-list 1 type server", "dhcp-list 1 address server 10.1.1.2 10.1.1.254 255.255.255.0",
    "dhcp-list 1 option dhcp-lease-time 600", "!"};
const char* const kAddressSharing[] = {"ip-share  enable", "ip-share  interface net-side ether0.0",
                                       "ip-share  interface local-side ether1.0", "!"};
// Head and tail enclose the "ppp pap sent-username" line, which carries field values and so cannot
// be in a table.
const char* const kPppoeHead[] = {"no ip address", "encapsulation pppoe",
                                  "ppp authentication pap callin", "ppp echo interval 20"};
const char* const kPppoeTail[] = {"ppp ipcp default-route", "ppp ipcp ms-dns"};
const char* const kAutoScript[] = {"auto-script autorun.inf", "!", "!", "!"};
const char* const kVoipService[] = {"! VoIP configuration.",
                                    "!",
                                    "! Voice service voip configuration.",
                                    "!",
                                    "voice service voip",
                                    "busyout monitor gatekeeper",
                                    "busyout monitor voip-interface",
                                    "display send e164",
                                    "!",
                                    "!"};
const char* const kVoicePortBlock[] = {"caller-id enable", "caller-id type bellcore", "!"};
const char* const kPotsHeader[] = {"!", "! Pots peer configuration.", "!"};
const char* const kVoipPeerHeader[] = {"!", "! Voip peer configuration.", "!"};
// Has no closing "!", unlike the SIP peer: voip() may still add kTranslateOutgoing to this peer
// before it writes the separator.
const char* const kH323Peer[] = {"dial-peer voice 1000 voip", "destination-pattern T",
                                 "session target ras"};
const char* const kSipPeer[] = {"dial-peer voice 1000 voip", "destination-pattern T",
                                "session target sip-server", "session protocol sip",
                                "dtmf-relay rtp-2833",       "!"};
const char* const kGatewayHeader[] = {"!", "!", "! Gateway configuration.", "!", "gateway"};
// Rule 0 holds the text of ED_NUM, so h323() writes it between this line and rules 1 and 2.
const char* const kTranslationRules[] = {"translation-rule 0"};
const char* const kTranslationTail[] = {"rule 1  1588       %01%99", "rule 2  1577       %01%99"};
const char* const kSipHeader[] = {"!", "! SIP UA configuration", "!", "sip-ua"};
const char* const kMgcpHeader[] = {"!", "! MGCP configuration", "!", "mgcp"};
const char* const kWanInterface = "interface ether0.0";
const char* const kLanInterface = "interface ether1.0";
const char* const kDhcpAddress = "ip address dhcp";
const char* const kNoAddress = "no ip address";
const char* const kDhcpGroup = "ip dhcp-group 0";
const char* const kRoleServer = "ppp role server";
const char* const kQosControl = "qos-control";
const char* const kTranslateOutgoing = "translate-outgoing called-number 0";
const char* const kClearToken = "security clear-token-option old-style";
const char* const kRegister = "register";
const char* const kRegisterE164 = "register e164";
const char* const kVoicePortsHeader = "! Voice port configuration.";
const char* const kLeaseFixed = "dhcp-list 0 option dhcp-lease-time 7200";
const char* const kLeaseOther = "dhcp-list 0 option dhcp-lease-time 600";
const char* const kBang = "!";
const char* const kMgcpApp = "application mgcpapp";

// Appends in call order and never clears the list, so one builder makes one script. It keeps a
// reference to the pages, which must outlive it.
class ScriptBuilder {
public:
    explicit ScriptBuilder(const SettingsPages& m) : m(m) {}

    Lines lines;

    // One line of the script. A line break inside a value would start another command at
    // the gateway, so none ever goes out inside a line.
    void put(const QByteArray& line) {
        if (!line.contains('\r') && !line.contains('\n')) {
            lines.append(line);
            return;
        }
        // The break is dropped, not turned into a second line: a value "ab\r\ncd" goes out as
        // "abcd".
        QByteArray clean = line;
        clean.replace('\r', "").replace('\n', "");
        lines.append(clean);
    }

    void put(const char* line) { put(QByteArray(line)); }

    template <size_t N>
    void put(const char* const (&lines)[N]) {
        // The parameter hides the member of the same name; the lines reach the member through
        // put(QByteArray).
        for (const char* line : lines) {
            put(QByteArray(line));
        }
    }

    // Unset means equal to Edit::kEmptyAddress; the plain text fields are tested with isEmpty()
    // instead.
    static bool filled(const Edit& address) { return address.text() != Edit::kEmptyAddress; }
    // Blanks inside an address would split it into several words of the command.
    static QByteArray plain(const Edit& address) { return removeBlanks(address.text()); }

    // Serves both interfaces from the same two fields: with PPPoE chosen for the WAN and for the
    // PC side, the login is written twice.
    void pppoeLogin() {
        put(kPppoeHead);
        put("ppp pap sent-username " + m.ED_PPPoE_ID.text() + " password " +
            m.ED_PPPoE_Password.text());
        put(kPppoeTail);
    }

    void network() {
        // 0 is PPPoE, 1 DHCP and 2 a fixed address. The same value also decides the lease time,
        // the name server and the route.
        const int type = m.RG_Network_type.itemIndex();
        put(kDhcpListsHead);
        put(type == 2 ? kLeaseFixed : kLeaseOther);
        put(kDhcpListsTail);
        autoUpgrade();
        put(kAddressSharing);

        put(kWanInterface);
        if (type == 0) {
            pppoeLogin();
        } else if (type == 1) {
            put(kDhcpAddress);
        } else if (type == 2 && filled(m.ED_Static_IP_address) && filled(m.ED_Static_Netmask)) {
            // Needs both fields: with the address or the netmask unset, the WAN block carries no
            // address line.
            put("ip address " + plain(m.ED_Static_IP_address) + " " + plain(m.ED_Static_Netmask));
        }
        if (m.CK_Cable_modem.checked()) {
            put(kQosControl);
        }
        put(kBang);

        put(kLanInterface);
        if (m.RB_DHCP.checked()) {
            put(kNoAddress);
            put(kDhcpGroup);
        } else if (m.RB_PPPoE.checked()) {
            pppoeLogin();
            put(kRoleServer);
        } else if (m.RB_IP.checked()) {
            put(kNoAddress);
        }
        put(kBang);

        // PPPoE and the fixed address each have their own name server field. For type 1 the
        // pointer is null and no dnshost line is written, so the null test must come before
        // filled().
        const Edit* dns = type == 0 ? &m.ED_PPPoE_DNS : type == 2 ? &m.ED_Static_DNS : nullptr;
        if (dns && filled(*dns)) {
            put("dnshost  nameserver   " + plain(*dns));
        }
        put(kBang);

        services();

        // The type is tested too, because the router field can still hold an address while another
        // network type is selected.
        if (type == 2 && filled(m.ED_Static_router)) {
            put("route 0.0.0.0 0.0.0.0 " + plain(m.ED_Static_router));
        }
        put(kBang);
        put(kAutoScript);
    }

    void autoUpgrade() {
        const QByteArray id = m.ED_auto_upgrade_ID.text();
        const QByteArray password = m.ED_auto_upgrade_password.text();
        // Left out only when both are empty; one filled field is enough to send the line.
        if (!id.isEmpty() || !password.isEmpty()) {
            put("auto-upgrade  authentication login " + id + " password " + password);
        }
        if (m.CK_upgrade_complete_restart.checked()) {
            put("auto-upgrade  auto-reboot");
        }
        // The bare scheme counts as no URL entered.
        if (m.ED_server_URL.text() != "http://") {
            put("auto-upgrade  url  " + m.ED_server_URL.text());
        }
        if (m.CK_auto_upgrade.checked()) {
            put("auto-upgrade  action auto");
        }
        put(kBang);
    }

    void services() {
        for (const ServiceControls& d : kServices) {
            const QByteArray port = (m.*(d.port)).text();
            if (!port.isEmpty()) {
                put("service-port " + QByteArray(d.word) + " " + port);
            }
        }
        put(kBang);
        // A second pass, so that the port lines come first as a block. Unlike an empty port, a
        // service that is off is still written, as "no service ...", so the script gives the state
        // of each one.
        for (const ServiceControls& d : kServices) {
            // The outer parentheses matter: + binds tighter than ?:, so without them the word
            // would follow only "no service ".
            put(((m.*(d.flag)).checked() ? "service " : "no service ") + QByteArray(d.word));
        }
        put(kBang);
    }

    // The grid rows that carry a phone number, with their row numbers.
    void forEachNumberedRow(const std::function<void(int row)>& visit) {
        const StringGrid& grid = m.SG_VoIP_Phone_number;
        for (int row = 1; row < grid.rowCount(); ++row) {
            if (!grid.cell(2, row).isEmpty()) {
                visit(row);
            }
        }
    }

    void voip() {
        const int protocol = m.RG_Protocol.itemIndex();
        const StringGrid& grid = m.SG_VoIP_Phone_number;
        put(kVoipService);

        put(kVoicePortsHeader);
        forEachNumberedRow([&](int row) {
            put("voice-port " + grid.cell(0, row));
            put(kVoicePortBlock);
        });

        put(kPotsHeader);
        forEachNumberedRow([&](int row) {
            // Peer numbers follow the grid row, not a running count: with phone numbers in rows 1
            // and 3 the peers are 0 and 2.
            put("dial-peer voice " + QByteArray::number(row - 1) + " pots");
            // Under MGCP the phone number itself is not sent; it only decides whether the row is
            // written at all.
            put(protocol == 2 ? QByteArray(kMgcpApp) : "destination-pattern " + grid.cell(2, row));
            put("port " + grid.cell(0, row));
            put(kBang);
        });

        put(kVoipPeerHeader);
        if (protocol == 0) {
            put(kH323Peer);
            // Refers to translation-rule 0, which h323() writes on the same test of ED_NUM. Change
            // both together, or the peer names a rule that the script does not define.
            if (!m.ED_NUM.text().isEmpty()) {
                put(kTranslateOutgoing);
            }
            put(kBang);
        } else if (protocol == 1) {
            put(kSipPeer);
        }

        put(kGatewayHeader);
        if (protocol == 0) {
            h323();
        } else if (protocol == 1) {
            sip();
        } else {
            mgcp();
        }
    }

    void h323() {
        put(kClearToken);
        if (!m.ED_H323_ID.text().isEmpty()) {
            put("h323-id " + m.ED_H323_ID.text());
        }
        if (!m.ED_GK_password.text().isEmpty()) {
            // findSecretValue() leaves this closing "hash" out of the part it masks.
            put("security password " + m.ED_GK_password.text() + " hash");
        }
        if (filled(m.ED_Gatekeeper_IP)) {
            put("gkip " + plain(m.ED_Gatekeeper_IP) + " 1719 128");
        }
        if (filled(m.ED_Gatekeeper_IP2)) {
            put("gkip " + plain(m.ED_Gatekeeper_IP2) + " 1719 129");
        }
        // Registering needs a gatekeeper, so at least one of the two gkip lines must have been
        // written.
        if (filled(m.ED_Gatekeeper_IP) || filled(m.ED_Gatekeeper_IP2)) {
            put(kRegister);
        }
        put(kBang);
        if (!m.ED_NUM.text().isEmpty()) {
            put(kTranslationRules);
            // With 02 in ED_NUM this gives "rule 0  [2-9]T     02%01%99".
            put("rule 0  [2-9]T     " + m.ED_NUM.text() + "%01%99");
            put(kTranslationTail);
        }
        put(kBang);
    }

    void sip() {
        put(kSipHeader);
        put("sip-username " + m.ED_SIP_Username.text());
        if (!m.ED_SIP_password.text().isEmpty()) {
            put("sip-password " + m.ED_SIP_password.text());
        }
        // Written even when the field is unset, as is the user name; the second server goes out
        // only when filled.
        put("sip-server " + plain(m.ED_SIP_Server_1));
        if (filled(m.ED_SIP_Server_2)) {
            put("sip-server " + plain(m.ED_SIP_Server_2));
        }
        put(kRegisterE164);
        put(kBang);
    }

    void mgcp() {
        put(kMgcpHeader);
        put("call-agent " + plain(m.ED_MGCP_CallAgent_1) + " 2427 128");
        if (filled(m.ED_MGCP_CallAgent_2)) {
            put("call-agent " + plain(m.ED_MGCP_CallAgent_2) + " 2427 128");
        }
        put(kRegister);
        put(kBang);
    }

private:
    const SettingsPages& m;
};

template <size_t N>
void addAll(QSet<QByteArray>& set, const char* const (&lines)[N]) {
    for (const char* line : lines) {
        // Stored in the form isFixedScriptLine() looks up, so the double blank in "ip-share
        // enable" does not affect a match.
        set.insert(joinedWords(line));
    }
}

// A new constant must be added here as well as to the builder, or isFixedScriptLine() will not
// know its line. Texts given to put() as literals, such as "auto-upgrade  action auto", are not in
// the set.
QSet<QByteArray> fixedLines() {
    QSet<QByteArray> set;
    addAll(set, kDhcpListsHead);
    addAll(set, kPppoeHead);
    addAll(set, kDhcpListsTail);
    addAll(set, kAddressSharing);
    addAll(set, kPppoeTail);
    addAll(set, kAutoScript);
    addAll(set, kVoipService);
    addAll(set, kVoicePortBlock);
    addAll(set, kPotsHeader);
    addAll(set, kVoipPeerHeader);
    addAll(set, kH323Peer);
    addAll(set, kSipPeer);
    addAll(set, kGatewayHeader);
    addAll(set, kTranslationRules);
    addAll(set, kTranslationTail);
    addAll(set, kSipHeader);
    addAll(set, kMgcpHeader);
    for (const char* line :
         {kWanInterface, kLanInterface, kDhcpAddress, kNoAddress, kDhcpGroup, kRoleServer,
          kQosControl, kTranslateOutgoing, kClearToken, kRegister, kRegisterE164, kVoicePortsHeader,
          kLeaseFixed, kLeaseOther, kBang, kMgcpApp}) {
        set.insert(joinedWords(line));
    }
    return set;
}

}  // namespace

bool isFixedScriptLine(const QByteArray& line) {
    static const QSet<QByteArray> kFixed = fixedLines();
    return kFixed.contains(joinedWords(line));
}

QList<QByteArray> configurationScript(const SettingsPages& m) {
    ScriptBuilder script(m);
    script.network();
    script.voip();
    return script.lines;
}

void GatewaySession::sendScript() {
    m_scriptLines = configurationScript(m_pages);
    for (const QByteArray& line : m_scriptLines) {
        sendScriptLine(line);
    }
    // Set before the end tag goes out, so that the answer to it finds Save as the current request.
    Request_Code = RequestCode::Save;
    sendCommand(kEndTag.toByteArray() + "\r");
}
