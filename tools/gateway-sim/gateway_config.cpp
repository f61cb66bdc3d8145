/*
 * Turns a gateway configuration into lines of script text, compares two configurations field by
 * field, and supplies a sample to start from. Each section printer builds its own list of lines
 * from the part of the configuration it needs, with values joined in as they stand. printScript()
 * puts several of these lists between fixed lines in a set order, and hasScriptLine() searches the
 * result. The printers share no state, so the same configuration gives the same lines each time.
 */
#include "tools/gateway-sim/gateway_config.h"

namespace gwsim {

namespace {

using Lines = QList<QByteArray>;

// Compares by position, so the same services in another order count as different. The size check
// must come first, because the loop indexes both lists with the bound of the first. Service has no
// operator== of its own, which is why the lists are not compared directly.
bool sameServices(const QList<Service>& a, const QList<Service>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].daemon != b[i].daemon || a[i].on != b[i].on || a[i].port != b[i].port) {
            return false;
        }
    }
    return true;
}

bool samePorts(const QList<VoicePort>& a, const QList<VoicePort>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].callerId != b[i].callerId) {
            return false;
        }
    }
    return true;
}

// As with the services, order matters: swapping two peers makes the lists unequal even though
// their tags are the same.
bool samePeers(const QList<PotsPeer>& a, const QList<PotsPeer>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].tag != b[i].tag || a[i].pattern != b[i].pattern || a[i].mgcpApp != b[i].mgcpApp ||
            a[i].port != b[i].port) {
            return false;
        }
    }
    return true;
}

// Shared by the WAN and LAN printers, which have already put the interface line into the list. The
// leading blank marks a line as part of that interface. The plus signs bind before the stream
// operators, so the user name line is one entry: id "u" and password "p" give " ppp pap
// sent-username u password p".
void pppoeBlock(Lines& out, const QByteArray& id, const QByteArray& password) {
    out << " no ip address"
        << " encapsulation pppoe"
        << " ppp authentication pap callin"
        << " ppp echo interval 20"
        << " ppp pap sent-username " + id + " password " + password << " ppp ipcp default-route"
        << " ppp ipcp ms-dns";
}

}  // namespace

// Lists the members by hand: a new member must be added here, or configurations that differ only
// in it compare equal. Values that the chosen mode does not print count too, such as sipUser under
// H323, so two unequal configurations can still print the same script.
bool GatewayConfig::operator==(const GatewayConfig& o) const {
    return model == o.model && version == o.version && wan == o.wan && qos == o.qos &&
           pppoeId == o.pppoeId && pppoePassword == o.pppoePassword && address == o.address &&
           netmask == o.netmask && router == o.router && lan == o.lan &&
           lanPppoeId == o.lanPppoeId && lanPppoePassword == o.lanPppoePassword &&
           nameServer == o.nameServer && pstnLogin == o.pstnLogin &&
           pstnPassword == o.pstnPassword && pstnDial == o.pstnDial && pstnAllUp == o.pstnAllUp &&
           upgradeId == o.upgradeId && upgradePassword == o.upgradePassword &&
           upgradeUrl == o.upgradeUrl && upgradeReboot == o.upgradeReboot &&
           upgradeOn == o.upgradeOn && sameServices(services, o.services) &&
           samePorts(ports, o.ports) && samePeers(potsPeers, o.potsPeers) &&
           protocol == o.protocol && h323Id == o.h323Id && gkPassword == o.gkPassword &&
           gatekeepers == o.gatekeepers && areaNumber == o.areaNumber && sipUser == o.sipUser &&
           sipPassword == o.sipPassword && sipServers == o.sipServers && callAgents == o.callAgents;
}

// The order here is also the order of the printed service and service-port lines, and
// sameServices() depends on it.
QList<Service> GatewayConfig::defaultServices() {
    return {{"ftpd", false, "21"},   {"httpd", true, "80"},  {"snmpd", false, "161"},
            {"telnetd", true, "23"}, {"tftpd", false, "69"}, {"zorv-setup", true, "5140"}};
}

GatewayConfig GatewayConfig::sample() {
    GatewayConfig c;
    c.wan = Wan::Fixed;
    c.address = "192.168.10.20";
    c.netmask = "255.255.255.0";
    c.router = "192.168.10.1";
    c.nameServer = "168.126.63.1";
    c.lan = Lan::Dhcp;
    c.pstnLogin = "pstnuser";
    c.pstnPassword = "pstnpass";
    c.pstnDial = "0123456789";
    // This exact value makes printAutoUpgrade() leave out the url line. With the other upgrade
    // fields at their defaults, the sample prints no auto-upgrade lines at all.
    c.upgradeUrl = "http://";
    c.services = defaultServices();
    c.ports = {{"0/0", "FXS", true}, {"0/1", "FXS", true}};
    // The last field repeats the name of a voice port from the list above; nothing here checks
    // that the two agree, so change them together.
    c.potsPeers = {{0, "1001", false, "0/0"}, {1, "1002", false, "0/1"}};
    c.protocol = Protocol::H323;
    c.h323Id = "zorv-gw";
    c.gkPassword = "gkpass";
    c.gatekeepers = {"192.168.10.5"};
    c.areaNumber = "031";
    return c;
}

// The result has at least the interface line and "!". If there is a route line it must stay the
// last one, because printScript() looks for it there and moves it.
QList<QByteArray> printWan(const GatewayConfig& c) {
    Lines out{"interface ether0.0"};
    switch (c.wan) {
        case GatewayConfig::Wan::Pppoe:
            pppoeBlock(out, c.pppoeId, c.pppoePassword);
            break;
        case GatewayConfig::Wan::Dhcp:
            out << " ip address dhcp";
            break;
        // An empty address alone decides for " no ip address"; the netmask is then ignored.
        case GatewayConfig::Wan::Fixed:
            out << (c.address.isEmpty() ? QByteArray(" no ip address")
                                        : " ip address " + c.address + " " + c.netmask);
            break;
    }
    if (c.qos) {
        out << " qos-control";
    }
    out << "!";
    if (c.wan == GatewayConfig::Wan::Fixed && !c.router.isEmpty()) {
        out << "route 0.0.0.0 0.0.0.0 " + c.router;
    }
    return out;
}

// With Lan::None the interface is still printed, with nothing between its name and "!". Lan::Fixed
// differs from it by the " no ip address" line.
QList<QByteArray> printLan(const GatewayConfig& c) {
    Lines out{"interface ether1.0"};
    switch (c.lan) {
        case GatewayConfig::Lan::None:
            break;
        case GatewayConfig::Lan::Dhcp:
            out << " no ip address"
                << " ip dhcp-group 0";
            break;
        case GatewayConfig::Lan::Pppoe:
            pppoeBlock(out, c.lanPppoeId, c.lanPppoePassword);
            // The one line that sets the LAN block apart from the WAN one, so it stays out of
            // pppoeBlock().
            out << " ppp role server";
            break;
        case GatewayConfig::Lan::Fixed:
            out << " no ip address";
            break;
    }
    out << "!";
    return out;
}

QList<QByteArray> printDns(const GatewayConfig& c) {
    return c.nameServer.isEmpty() ? Lines{} : Lines{"dnshost nameserver " + c.nameServer};
}

QList<QByteArray> printAutoUpgrade(const GatewayConfig& c) {
    Lines out;
    // One of the two is enough to print the line, and the other is then left blank in it.
    if (!c.upgradeId.isEmpty() || !c.upgradePassword.isEmpty()) {
        out << "auto-upgrade  authentication login " + c.upgradeId + " password " +
                   c.upgradePassword;
    }
    if (c.upgradeReboot) {
        out << "auto-upgrade  auto-reboot";
    }
    if (c.upgradeUrl != "http://") {
        out << "auto-upgrade  url  " + c.upgradeUrl;
    }
    if (c.upgradeOn) {
        out << "auto-upgrade  action auto";
    }
    return out;
}

QList<QByteArray> printServices(const GatewayConfig& c) {
    Lines out;
    for (const Service& s : c.services) {
        // A service that is off gets a line too, such as "no service ftpd", so the script states
        // both settings explicitly.
        out << (s.on ? "service " : "no service ") + s.daemon;
    }
    return out;
}

// The port is printed whether or not the service is on: with the default list, ftpd is off and
// still gives "service-port ftpd 21".
QList<QByteArray> printServicePorts(const GatewayConfig& c) {
    Lines out;
    for (const Service& s : c.services) {
        if (!s.port.isEmpty()) {
            out << "service-port " + s.daemon + " " + s.port;
        }
    }
    return out;
}

// printScript() does not call this, so hasScriptLine() does not find the modem lines.
QList<QByteArray> printPstn(const GatewayConfig& c) {
    Lines out{"interface modem0"};
    if (c.pstnAllUp) {
        out << " modem keep-active";
    }
    out << " modem async dialer ATDT" + c.pstnDial;
    out << " ppp pap sent-username " + c.pstnLogin + " password " + c.pstnPassword;
    out << "!";
    return out;
}

QList<QByteArray> printVoip(const GatewayConfig& c) {
    using P = GatewayConfig::Protocol;
    Lines out{"! VoIP configuration.",
              "!",
              "voice service voip",
              " busyout monitor gatekeeper",
              " busyout monitor voip-interface",
              " display send e164",
              "!"};
    for (const VoicePort& port : c.ports) {
        // The port type appears only behind a "!", the same mark that stands alone as a separator
        // elsewhere.
        out << "voice-port " + port.name << "! " + port.type;
        if (port.callerId) {
            out << " caller-id enable"
                << " caller-id type bellcore";
        }
        out << "!";
    }
    for (const PotsPeer& peer : c.potsPeers) {
        out << "dial-peer voice " + QByteArray::number(peer.tag) + " pots";
        // A peer handled by the MGCP application has no number of its own here, so its pattern is
        // not printed even if it is set.
        out << (peer.mgcpApp ? QByteArray(" application mgcpapp")
                             : " destination-pattern " + peer.pattern);
        out << " port " + peer.port << "!";
    }
    if (c.protocol == P::H323) {
        out << "dial-peer voice 1000 voip"
            << " destination-pattern T"
            << " session target ras";
        // Refers to the translation-rule 0 printed further down under the same condition. Keep
        // both conditions alike, or the peer names a rule that the script does not define.
        if (!c.areaNumber.isEmpty()) {
            out << " translate-outgoing called-number 0";
        }
        out << "!";
    } else if (c.protocol == P::Sip) {
        out << "dial-peer voice 1000 voip"
            << " destination-pattern T"
            << " session target sip-server"
            << " session protocol sip"
            << " dtmf-relay rtp-2833"
            << "!";
    }
    out << "gateway";
    if (c.protocol == P::H323) {
        out << " security clear-token-option old-style";
        if (!c.h323Id.isEmpty()) {
            out << " h323-id " + c.h323Id;
        }
        if (!c.gkPassword.isEmpty()) {
            out << " security password " + c.gkPassword + " hash";
        }
        for (int i = 0; i < c.gatekeepers.size(); ++i) {
            out << " gkip " + c.gatekeepers[i] + (i == 0 ? " 1719 128" : " 1719 129");
        }
        // Without a gatekeeper there is nothing to register with, so the line is left out.
        if (!c.gatekeepers.isEmpty()) {
            out << " register";
        }
        out << "!";
        if (!c.areaNumber.isEmpty()) {
            // The area number goes in front of the result of rule 0 only; with "031" that line
            // ends in "031%01%99".
            out << "translation-rule 0"
                << " rule 0  [2-9]T     " + c.areaNumber + "%01%99"
                << " rule 1  1588       %01%99"
                << " rule 2  1577       %01%99"
                << "!";
        }
    } else if (c.protocol == P::Sip) {
        out << "!"
            << "sip-ua"
            << " sip-username " + c.sipUser;
        // An empty password drops its line, while the user name line above is printed even when
        // empty.
        if (!c.sipPassword.isEmpty()) {
            out << " sip-password " + c.sipPassword;
        }
        for (const QByteArray& server : c.sipServers) {
            out << " sip-server " + server;
        }
        out << " register e164"
            << "!";
    } else {
        out << "!"
            << "mgcp";
        for (const QByteArray& agent : c.callAgents) {
            out << " call-agent " + agent + " 2427 128";
        }
        out << " register"
            << "!";
    }
    return out;
}

QList<QByteArray> printScript(const GatewayConfig& c) {
    Lines out{"dhcp-list 0 type server",
              "dhcp-list 0 address server interface ether0.0",
              c.wan == GatewayConfig::Wan::Fixed ? "dhcp-list 0 option dhcp-lease-time 7200"
                                                 : "dhcp-list 0 option dhcp-lease-time 600",
              "!",
              "dhcp-list 1 type server",
              "dhcp-list 1 address server 10.1.1.2 10.1.1.254 255.255.255.0",
              "dhcp-list 1 option dhcp-lease-time 600",
              "!"};
    out << printAutoUpgrade(c) << "!";
    out << "ip-share  enable"
        << "ip-share  interface net-side ether0.0"
        << "ip-share  interface local-side ether1.0"
        << "!";
    // The route belongs after the services in the script, but printWan() returns it with the
    // interface. It is taken off the end here and added back below. last() needs a list that is
    // not empty, which printWan() guarantees.
    Lines wan = printWan(c);
    const bool route = wan.last().startsWith("route ");
    const QByteArray routeLine = route ? wan.takeLast() : QByteArray();
    out << wan << printLan(c) << printDns(c) << "!" << printServicePorts(c) << "!"
        << printServices(c) << "!";
    if (route) {
        out << routeLine;
    }
    out << "!"
        << "auto-script autorun.inf"
        << "!"
        << "!"
        << "!";
    out << printVoip(c);
    return out;
}

// Compares whole lines after trimming them and reducing runs of blanks to one, so "auto-upgrade
// action auto" matches the line printed with two blanks. Part of a line does not match: "service
// httpd" is not found in "no service httpd". The script is printed anew for each call, so the
// answer fits the configuration as it is now.
bool hasScriptLine(const GatewayConfig& config, const QByteArray& line) {
    const QByteArray wanted = line.simplified();
    for (const QByteArray& own : printScript(config)) {
        if (own.simplified() == wanted) {
            return true;
        }
    }
    return false;
}

}  // namespace gwsim
