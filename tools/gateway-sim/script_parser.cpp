/*
 * Builds a GatewayConfig from the lines of a script and stops at the first line it cannot accept.
 * parseScript hands the lines in order to one Parser, which offers each to the open section and,
 * if that does not know it, to the top level, which closes the section and may open another. A bad
 * line is reported by throwing BadLine, which parseScript turns into a line number and a text.
 * Order matters, since the open section, the current voice port and the last pots peer carry over
 * between lines. The protocol and the completeness of pots peers are settled after the last line.
 */
#include "tools/gateway-sim/script_parser.h"

#include <stdexcept>

#include "toolkit/dotted_address.h"

namespace gwsim {

namespace {

using Tokens = QList<QByteArray>;

// A type of its own, so that parseScript catches faults of the script and lets other exceptions
// pass.
struct BadLine : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void bad(const char* why) {
    throw BadLine(why);
}

// Runs of blanks and tabs count as one separator. An empty line still splits into one empty token,
// which the test drops, so a blank line gives an empty list.
Tokens tokenize(const QByteArray& line) {
    Tokens out;
    for (const QByteArray& t : line.simplified().split(' ')) {
        if (!t.isEmpty()) {
            out << t;
        }
    }
    return out;
}

// Digits alone pass: toLongLong would also take a sign, so signs are refused here. "007" is a
// number; one too large for 64 bits is not.
bool isNumber(const QByteArray& t) {
    bool ok = false;
    t.toLongLong(&ok);
    return ok && !t.startsWith('+') && !t.startsWith('-');
}

// Returns the token as written, not a normalized form. Tokens after i are not looked at, so a
// caller that limits the line's length must check it itself.
QByteArray address(const Tokens& t, int i) {
    if (i >= t.size()) {
        bad("missing address");
    }
    if (!readDottedAddress(t[i]).valid()) {
        bad("malformed address");
    }
    return t[i];
}

QByteArray value(const Tokens& t, int i) {
    if (i >= t.size()) {
        bad("missing value");
    }
    return t[i];
}

void expect(const Tokens& t, const Tokens& words) {
    if (t != words) {
        bad("unknown command");
    }
}

// Words after the prefix are left for the caller to count and check.
bool startsWith(const Tokens& t, const Tokens& words) {
    return t.size() >= words.size() && t.mid(0, words.size()) == words;
}

// Never returns null, as an unknown name throws. The pointer leads into c.services and holds until
// that list is changed.
Service* findService(GatewayConfig& c, const QByteArray& daemon) {
    for (Service& s : c.services) {
        if (s.daemon == daemon) {
            return &s;
        }
    }
    bad("unknown service");
}

class Parser {
public:
    // Starts from what an empty script means, since a script that does not mention a feature
    // leaves it off.
    Parser(const GatewayConfig& base, bool hardwareFromScript) : hardware(hardwareFromScript) {
        c.model = base.model;
        c.version = base.version;
        c.pstnLogin = base.pstnLogin;
        c.pstnPassword = base.pstnPassword;
        c.pstnDial = base.pstnDial;
        c.pstnAllUp = base.pstnAllUp;
        // Stays as it is unless an "auto-upgrade url" line replaces it.
        c.upgradeUrl = "http://";
        c.services = GatewayConfig::defaultServices();
        for (Service& s : c.services) {
            // A "service" line turns a service on and a "service-port" line gives its port;
            // neither implies the other.
            s.on = false;
            s.port.clear();
        }
        // From hardware the list grows with the voice-port lines; otherwise the ports of base are
        // the ones a script may name.
        c.ports = hardware ? QList<VoicePort>() : base.ports;
        for (VoicePort& p : c.ports) {
            // Cleared because a script can turn caller id on but has no line here that turns it
            // off.
            p.callerId = false;
        }
        c.lan = GatewayConfig::Lan::None;
        c.wan = GatewayConfig::Wan::Fixed;
    }

    // A line starting with "!" is dealt with before the section sees it, so a comment never ends a
    // section. Section methods return false for a line that is not theirs and throw for one that
    // is theirs but wrong; only the first goes on to topLevel.
    void line(const QByteArray& raw) {
        const Tokens t = tokenize(raw);
        if (t.isEmpty()) {
            return;
        }
        if (t[0].startsWith('!')) {
            portTypeComment(t);
            return;
        }
        if (inSection(t)) {
            return;
        }
        topLevel(t);
    }

    // Call after the last line, as the sections may come in any order. With both "sip-ua" and
    // "mgcp" in the script SIP wins; with neither it is H.323, even if there is no "gateway"
    // section.
    GatewayConfig finish() {
        if (sipUa) {
            c.protocol = GatewayConfig::Protocol::Sip;
        } else if (mgcp) {
            c.protocol = GatewayConfig::Protocol::Mgcp;
        } else {
            c.protocol = GatewayConfig::Protocol::H323;
        }
        return c;
    }

private:
    enum class Section {
        Top,
        Wan,
        Lan,
        VoiceService,
        VoicePort,
        PotsPeer,
        VoipPeer,
        Gateway,
        Translation,
        SipUa,
        Mgcp
    };

    // True means the line is used up, even where it is merely accepted and nothing is stored.
    bool inSection(const Tokens& t) {
        switch (section) {
            case Section::Top:
                return false;
            case Section::Wan:
            case Section::Lan:
                return interfaceLine(t);
            case Section::VoiceService:
                return t == Tokens{"busyout", "monitor", "gatekeeper"} ||
                       t == Tokens{"busyout", "monitor", "voip-interface"} ||
                       t == Tokens{"display", "send", "e164"};
            case Section::VoicePort:
                if (t == Tokens{"caller-id", "enable"} ||
                    t == Tokens{"caller-id", "type", "bellcore"}) {
                    // currentPort is a valid index here, because topLevel opens this section only
                    // after finding the port.
                    c.ports[currentPort].callerId = true;
                    return true;
                }
                return false;
            case Section::PotsPeer:
                return potsLine(t);
            case Section::VoipPeer:
                return voipPeerLine(t);
            case Section::Gateway:
                return gatewayLine(t);
            case Section::Translation:
                return ruleLine(t);
            case Section::SipUa:
                return sipLine(t);
            case Section::Mgcp:
                return mgcpLine(t);
        }
        return false;
    }

    // Serves both interfaces. Later lines override earlier ones: "no ip address" followed by
    // "encapsulation pppoe" ends as PPPoE, on the WAN with empty address and netmask. A form that
    // belongs to the other interface returns false and is then refused at the top level.
    bool interfaceLine(const Tokens& t) {
        const bool wan = section == Section::Wan;
        if (t == Tokens{"no", "ip", "address"}) {
            if (wan) {
                c.wan = GatewayConfig::Wan::Fixed;
                c.address.clear();
                c.netmask.clear();
            } else {
                c.lan = GatewayConfig::Lan::Fixed;
            }
        } else if (wan && t == Tokens{"ip", "address", "dhcp"}) {
            // This exact form must come before the general one below, which would read "dhcp" as
            // an address.
            c.wan = GatewayConfig::Wan::Dhcp;
        } else if (wan && startsWith(t, {"ip", "address"})) {
            c.wan = GatewayConfig::Wan::Fixed;
            c.address = address(t, 2);
            c.netmask = address(t, 3);
            if (t.size() > 4) {
                bad("too many values");
            }
        } else if (!wan && t == Tokens{"ip", "dhcp-group", "0"}) {
            c.lan = GatewayConfig::Lan::Dhcp;
        } else if (t == Tokens{"encapsulation", "pppoe"}) {
            if (wan) {
                c.wan = GatewayConfig::Wan::Pppoe;
            } else {
                c.lan = GatewayConfig::Lan::Pppoe;
            }
        } else if (startsWith(t, {"ppp", "pap", "sent-username"})) {
            // The whole form is "ppp pap sent-username ID password PW", six words, with the values
            // at 3 and 5.
            if (t.size() != 6 || t[4] != "password") {
                bad("missing value");
            }
            (wan ? c.pppoeId : c.lanPppoeId) = t[3];
            (wan ? c.pppoePassword : c.lanPppoePassword) = t[5];
        } else if (t == Tokens{"ppp", "authentication", "pap", "callin"} ||
                   t == Tokens{"ppp", "ipcp", "default-route"} ||
                   t == Tokens{"ppp", "ipcp", "ms-dns"} ||
                   (startsWith(t, {"ppp", "echo", "interval"}) && t.size() == 4 &&
                    isNumber(t[3])) ||
                   (!wan && t == Tokens{"ppp", "role", "server"})) {
            // Fixed parts of a PPPoE block.
        } else if (wan && t == Tokens{"qos-control"}) {
            c.qos = true;
        } else {
            return false;
        }
        return true;
    }

    bool potsLine(const Tokens& t) {
        // last() has an element, because dialPeer appends the peer before it opens this section.
        PotsPeer& peer = c.potsPeers.last();
        if (t[0] == "destination-pattern") {
            if (t.size() != 2) {
                bad("missing value");
            }
            peer.pattern = t[1];
        } else if (t == Tokens{"application", "mgcpapp"}) {
            peer.mgcpApp = true;
        } else if (t[0] == "port") {
            const QByteArray name = value(t, 1);
            // The port must be known already, so in a hardware script its voice-port line has to
            // stand before the dial peer that names it.
            if (portIndex(name) < 0) {
                bad("no such voice port");
            }
            peer.port = name;
        } else {
            return false;
        }
        return true;
    }

    // These lines must match word for word and change nothing in the configuration.
    bool voipPeerLine(const Tokens& t) {
        return t == Tokens{"destination-pattern", "T"} || t == Tokens{"session", "target", "ras"} ||
               t == Tokens{"session", "target", "sip-server"} ||
               t == Tokens{"session", "protocol", "sip"} || t == Tokens{"dtmf-relay", "rtp-2833"} ||
               t == Tokens{"translate-outgoing", "called-number", "0"};
    }

    bool gatewayLine(const Tokens& t) {
        if (t == Tokens{"security", "clear-token-option", "old-style"} || t == Tokens{"register"}) {
            return true;
        }
        if (t[0] == "h323-id") {
            if (t.size() != 2) {
                bad("missing value");
            }
            c.h323Id = t[1];
        } else if (startsWith(t, {"security", "password"})) {
            // The form is "security password PW hash"; PW is stored as written.
            if (t.size() != 4 || t[3] != "hash") {
                bad("missing value");
            }
            c.gkPassword = t[2];
        } else if (t[0] == "gkip") {
            const QByteArray gk = address(t, 1);
            // The form is "gkip ADDRESS 1719 N". N must be a number but is not kept.
            if (t.size() != 4 || t[2] != "1719" || !isNumber(t[3])) {
                bad("missing value");
            }
            // The list keeps the script's order and holds two at most; a third is an error, not a
            // replacement.
            if (c.gatekeepers.size() >= 2) {
                bad("too many gatekeepers");
            }
            c.gatekeepers << gk;
        } else {
            return false;
        }
        return true;
    }

    bool ruleLine(const Tokens& t) {
        if (t[0] != "rule") {
            return false;
        }
        // The second word after "rule" is not checked. Every rule must have the right form, but
        // only the one numbered exactly "0" is stored.
        if (t.size() != 4 || !isNumber(t[1]) || !t[3].endsWith("%01%99")) {
            bad("malformed rule");
        }
        if (t[1] == "0") {
            // Cuts off the six characters of the ending just checked: "12%01%99" gives "12", and
            // the bare ending gives an empty number.
            c.areaNumber = t[3].chopped(6);
        }
        return true;
    }

    bool sipLine(const Tokens& t) {
        if (t == Tokens{"register", "e164"}) {
            return true;
        }
        if (t[0] == "sip-username") {
            if (t.size() != 2) {
                bad("missing value");
            }
            c.sipUser = t[1];
        } else if (t[0] == "sip-password") {
            if (t.size() != 2) {
                bad("missing value");
            }
            c.sipPassword = t[1];
        } else if (t[0] == "sip-server") {
            if (c.sipServers.size() >= 2) {
                bad("too many SIP servers");
            }
            c.sipServers << address(t, 1);
        } else {
            return false;
        }
        return true;
    }

    bool mgcpLine(const Tokens& t) {
        if (t == Tokens{"register"}) {
            return true;
        }
        if (t[0] != "call-agent") {
            return false;
        }
        const QByteArray agent = address(t, 1);
        // The same shape as a gatekeeper line: the port is fixed and the last number is checked
        // but not kept.
        if (t.size() != 4 || t[2] != "2427" || !isNumber(t[3])) {
            bad("missing value");
        }
        if (c.callAgents.size() >= 2) {
            bad("too many call agents");
        }
        c.callAgents << agent;
        return true;
    }

    void topLevel(const Tokens& t) {
        // Any line that reaches this point ends the open section. After a "route" line, for
        // example, "qos-control" is unknown until an "interface ether0.0" line opens the WAN
        // section again.
        section = Section::Top;
        const QByteArray& w = t[0];
        if (w == "dhcp-list") {
            // Only the beginning is checked, a list number of 0 or 1 and at least one more word;
            // nothing is stored.
            if (t.size() < 3 || (t[1] != "0" && t[1] != "1")) {
                bad("malformed dhcp-list");
            }
        } else if (w == "ip-share") {
            // Three fixed forms are accepted, and none of them leaves a mark in the configuration.
            if (t != Tokens{"ip-share", "enable"} &&
                t != Tokens{"ip-share", "interface", "net-side", "ether0.0"} &&
                t != Tokens{"ip-share", "interface", "local-side", "ether1.0"}) {
                bad("unknown command");
            }
        } else if (w == "interface") {
            if (t == Tokens{"interface", "ether0.0"}) {
                section = Section::Wan;
            } else if (t == Tokens{"interface", "ether1.0"}) {
                section = Section::Lan;
            } else {
                bad("no such interface");
            }
        } else if (w == "dnshost") {
            if (t.size() != 3 || t[1] != "nameserver") {
                bad("missing value");
            }
            c.nameServer = address(t, 2);
        } else if (w == "service-port") {
            // 70000 fails the upper bound. A number too large for an int reads as 0 and fails the
            // lower one.
            if (t.size() != 3 || !isNumber(t[2]) || t[2].toInt() < 1 || t[2].toInt() > 65535) {
                bad("malformed port");
            }
            // The port is kept as text, so "080" stays "080".
            findService(c, t[1])->port = t[2];
        } else if (w == "service") {
            if (t.size() != 2) {
                bad("missing value");
            }
            findService(c, t[1])->on = true;
        } else if (w == "no") {
            if (t.size() != 3 || t[1] != "service") {
                bad("unknown command");
            }
            findService(c, t[2])->on = false;
        } else if (w == "route") {
            // Only a default route is accepted, and its last word becomes the router.
            if (t.size() != 4 || t[1] != "0.0.0.0" || t[2] != "0.0.0.0") {
                bad("malformed route");
            }
            c.router = address(t, 3);
        } else if (w == "auto-script") {
            expect(t, {"auto-script", "autorun.inf"});
        } else if (w == "auto-upgrade") {
            autoUpgrade(t);
        } else if (t == Tokens{"voice", "service", "voip"}) {
            section = Section::VoiceService;
        } else if (w == "voice-port") {
            // The first mention of a name creates the port, as FXS until a type comment says
            // otherwise; a repeated name finds the existing entry. value() throws on a missing
            // name, so t[1] exists below.
            if (hardware && portIndex(value(t, 1)) < 0) {
                c.ports << VoicePort{t[1], "FXS", false};
            }
            // Looked up again because the port may just have been appended. From here -1 is
            // possible only when the ports come from base.
            currentPort = portIndex(value(t, 1));
            if (currentPort < 0) {
                bad("no such voice port");
            }
            section = Section::VoicePort;
        } else if (w == "dial-peer") {
            dialPeer(t);
        } else if (t == Tokens{"gateway"}) {
            section = Section::Gateway;
        } else if (t == Tokens{"translation-rule", "0"}) {
            section = Section::Translation;
        } else if (t == Tokens{"sip-ua"}) {
            section = Section::SipUa;
            // The bare section line is enough to choose the protocol, whatever follows in it.
            sipUa = true;
        } else if (t == Tokens{"mgcp"}) {
            section = Section::Mgcp;
            mgcp = true;
        } else {
            bad("unknown command");
        }
    }

    // Each form sets its own field, so the action, the reboot and the address may come in any
    // order.
    void autoUpgrade(const Tokens& t) {
        if (t == Tokens{"auto-upgrade", "auto-reboot"}) {
            c.upgradeReboot = true;
        } else if (t == Tokens{"auto-upgrade", "action", "auto"}) {
            c.upgradeOn = true;
        } else if (startsWith(t, {"auto-upgrade", "url"})) {
            if (t.size() != 3) {
                bad("missing value");
            }
            c.upgradeUrl = t[2];
        } else if (startsWith(t, {"auto-upgrade", "authentication", "login"})) {
            // login ID password PW; either value may be missing, not both.
            if (t.size() == 6 && t[4] == "password") {
                c.upgradeId = t[3];
                c.upgradePassword = t[5];
            } else if (t.size() == 5 && t[3] == "password") {
                // Tested before the form with only an ID. "login password password" therefore
                // gives the password "password" and leaves the ID alone.
                c.upgradePassword = t[4];
            } else if (t.size() == 5 && t[4] == "password") {
                c.upgradeId = t[3];
            } else {
                bad("missing value");
            }
        } else {
            bad("unknown command");
        }
    }

    // The form is "dial-peer voice N pots" or "dial-peer voice 1000 voip"; no other number is
    // accepted for voip.
    void dialPeer(const Tokens& t) {
        if (t.size() != 4 || t[1] != "voice" || !isNumber(t[2])) {
            bad("malformed dial-peer");
        }
        if (t[3] == "pots") {
            // Each pots line adds a new peer, even under a number already used, and the lines
            // after it fill in that last one.
            c.potsPeers << PotsPeer{t[2].toInt(), {}, false, {}};
            section = Section::PotsPeer;
        } else if (t[3] == "voip" && t[2] == "1000") {
            section = Section::VoipPeer;
        } else {
            bad("malformed dial-peer");
        }
    }

    // Any other comment is ignored without an error, and so is a type comment outside a voice-port
    // section or when the ports come from base.
    void portTypeComment(const Tokens& t) {
        static const Tokens types{"FXS", "FXO", "E1", "E&M"};
        // Comparing with a two-word list demands exactly "! TYPE" with the blank: "!FXO" and "!
        // FXO spare" are plain comments. value(1) is empty for a lone "!", which then does not
        // match.
        if (hardware && section == Section::VoicePort && t == Tokens{"!", t.value(1)} &&
            types.contains(t.value(1))) {
            c.ports[currentPort].type = t[1];
        }
    }

    // Names are compared exactly, case included; -1 means no such port.
    int portIndex(const QByteArray& name) const {
        for (int i = 0; i < c.ports.size(); ++i) {
            if (c.ports[i].name == name) {
                return i;
            }
        }
        return -1;
    }

    bool hardware;
    GatewayConfig c;
    Section section = Section::Top;
    // An index into c.ports, not a pointer, because the list can grow while the script is read.
    int currentPort = -1;
    bool sipUa = false;
    bool mgcp = false;
};

}  // namespace

// On failure config stays at its defaults, and nothing of the half-read script is returned. An
// empty list of lines succeeds and gives the starting configuration.
ParseResult parseScript(const QList<QByteArray>& lines, const GatewayConfig& base,
                        bool hardwareFromScript) {
    Parser parser(base, hardwareFromScript);
    ParseResult result;
    for (int i = 0; i < lines.size(); ++i) {
        try {
            parser.line(lines[i]);
        } catch (const BadLine& e) {
            result.errorLine = i + 1;
            result.error = e.what();
            return result;
        }
    }
    // A pots peer must name its port, and its number unless it runs the MGCP application.
    GatewayConfig config = parser.finish();
    for (const PotsPeer& peer : config.potsPeers) {
        // Checked here because the lines of a peer may come in any order. No single line is at
        // fault, so the last one is reported: "dial-peer voice 3 pots" without a port gives
        // "incomplete dial-peer 3".
        if (peer.port.isEmpty() || (!peer.mgcpApp && peer.pattern.isEmpty())) {
            result.errorLine = lines.size();
            result.error = "incomplete dial-peer " + QByteArray::number(peer.tag);
            return result;
        }
    }
    result.ok = true;
    result.config = config;
    return result;
}

}  // namespace gwsim
