/*
 * Builds complete configuration scripts as lists of lines for tests to send or parse. The SIP and
 * MGCP scripts are put together in order: head() gives the network and service part, voipHead()
 * the voice ports and phone peers, and the caller adds the lines of its protocol. The worked
 * example does not take this path but comes from the golden file support. Lists are returned by
 * value, so a test may change a line without touching another test's script.
 */
#pragma once

#include <QByteArray>
#include <QList>

#include "tests/support/golden_files.h"

// Scripts as the utility writes them: the worked example (PPPoE WAN, local DHCP, H323 with
// one gatekeeper and an area number, from its golden file) and variants of it.
namespace simscripts {

// Sets the caller's lines into a fixed frame of blocks that end in "!". The order is DHCP lists,
// upgrade, address sharing, interfaces with DNS, services, route. The flag fixed only picks the
// lease time of list 0, 7200 instead of 600. An empty list adds no line but its closing "!" stays,
// so an empty route leaves two "!" in a row after the services.
inline QList<QByteArray> head(const QList<QByteArray>& wanAndLan, const QList<QByteArray>& dns,
                              const QList<QByteArray>& upgrade, bool fixed,
                              const QList<QByteArray>& route) {
    QList<QByteArray> s{"dhcp-list 0 type server",
                        "dhcp-list 0 address server interface ether0.0",
                        fixed ? "dhcp-list 0 option dhcp-lease-time 7200"
                              : "dhcp-list 0 option dhcp-lease-time 600",
                        "!",
                        "dhcp-list 1 type server",
                        "dhcp-list 1 address server 10.1.1.2 10.1.1.254 255.255.255.0",
                        "dhcp-list 1 option dhcp-lease-time 600",
                        "!"};
    s << upgrade << "!";
    s << "ip-share  enable"
      << "ip-share  interface net-side ether0.0"
      << "ip-share  interface local-side ether1.0"
      << "!";
    // Interfaces and DNS share one closing "!", so the caller's interface lines must carry the "!"
    // between and after the interfaces themselves.
    s << wanAndLan << dns << "!";
    s << "service-port ftpd 21"
      << "service-port httpd 8080"
      << "service-port snmpd 161"
      << "service-port telnetd 23"
      << "service-port tftpd 69"
      << "service-port zorv-setup 5140"
      << "!";
    // Switches the same six services on or off, in the order in which their ports were given
    // above; a port is listed even for a service that is off.
    s << "no service ftpd"
      << "service httpd"
      << "no service snmpd"
      << "service telnetd"
      << "no service tftpd"
      << "service zorv-setup"
      << "!";
    s << route << "!"
      << "auto-script autorun.inf"
      << "!"
      << "!"
      << "!";
    return s;
}

// Peer 0 belongs to port 0/0 and peer 1 to port 0/1. With mgcp both peers name the application;
// without it they get the numbers 2001 and 2002. The result ends at the heading for the voip
// peers, so the caller's next lines fall under it.
inline QList<QByteArray> voipHead(bool mgcp) {
    QList<QByteArray> s{"! VoIP configuration.",
                        "!",
                        "! Voice service voip configuration.",
                        "!",
                        "voice service voip",
                        "busyout monitor gatekeeper",
                        "busyout monitor voip-interface",
                        "display send e164",
                        "!",
                        "!",
                        "! Voice port configuration.",
                        "voice-port 0/0",
                        "caller-id enable",
                        "caller-id type bellcore",
                        "!",
                        "voice-port 0/1",
                        "caller-id enable",
                        "caller-id type bellcore",
                        "!",
                        "!",
                        "! Pots peer configuration.",
                        "!",
                        "dial-peer voice 0 pots"};
    // The parentheses are needed because << binds more tightly than the conditional operator.
    s << (mgcp ? QByteArray("application mgcpapp") : QByteArray("destination-pattern 2001"))
      << "port 0/0"
      << "!"
      << "dial-peer voice 1 pots"
      << (mgcp ? QByteArray("application mgcpapp") : QByteArray("destination-pattern 2002"))
      << "port 0/1"
      << "!"
      << "!"
      << "! Voip peer configuration."
      << "!";
    return s;
}

inline QList<QByteArray> workedExample() {
    return workedExampleScript();
}

// The WAN address comes by DHCP, and the DNS and route lists are empty, so those places hold only
// their "!".
inline QList<QByteArray> sipScript() {
    QList<QByteArray> s =
        head({"interface ether0.0", "ip address dhcp", "qos-control", "!", "interface ether1.0",
              "no ip address", "!"},
             {},
             {"auto-upgrade  authentication login  password upw",
              "auto-upgrade  url  http://upgrade.example/fw", "auto-upgrade  action auto"},
             false, {});
    s << voipHead(false);
    // Continues under the voip peer heading that voipHead() ended with; the gateway and SIP parts
    // follow the peer.
    s << "dial-peer voice 1000 voip"
      << "destination-pattern T"
      << "session target sip-server"
      << "session protocol sip"
      << "dtmf-relay rtp-2833"
      << "!"
      << "!"
      << "!"
      << "! Gateway configuration."
      << "!"
      << "gateway"
      << "!"
      << "! SIP UA configuration"
      << "!"
      << "sip-ua"
      << "sip-username alice"
      << "sip-password apw"
      << "sip-server 10.2.0.1"
      << "sip-server 10.2.0.2"
      << "register e164"
      << "!";
    return s;
}

// The counterpart with a static WAN address, which also fills the DNS and route places and takes
// the 7200 lease time.
inline QList<QByteArray> mgcpScript() {
    QList<QByteArray> s = head({"interface ether0.0", "ip address 192.168.1.10 255.255.255.0", "!",
                                "interface ether1.0", "!"},
                               {"dnshost  nameserver   192.168.1.1"}, {"auto-upgrade  auto-reboot"},
                               true, {"route 0.0.0.0 0.0.0.0 192.168.1.254"});
    s << voipHead(true);
    // No voip peer is added here, so the heading is followed directly by "!" lines.
    s << "!"
      << "!"
      << "! Gateway configuration."
      << "!"
      << "gateway"
      << "!"
      << "! MGCP configuration"
      << "!"
      << "mgcp"
      << "call-agent 10.3.0.1 2427 128"
      << "register"
      << "!";
    return s;
}

}  // namespace simscripts
