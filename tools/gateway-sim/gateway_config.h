#pragma once

#include <QByteArray>
#include <QList>

namespace gwsim {

// Everything the simulated gateway keeps, in its own terms.
struct Service {
    QByteArray daemon;  // ftpd, httpd, snmpd, telnetd, tftpd, zorv-setup
    bool on = false;
    QByteArray port;  // empty: no service-port line
};

struct VoicePort {
    QByteArray name;  // slot/port, such as 0/0
    QByteArray type;  // FXS, FXO, E1, E&M
    bool callerId = false;
};

struct PotsPeer {
    int tag = 0;
    QByteArray pattern;  // empty with the MGCP application
    bool mgcpApp = false;
    QByteArray port;
};

struct GatewayConfig {
    enum class Wan { Pppoe, Dhcp, Fixed };
    enum class Lan { None, Dhcp, Pppoe, Fixed };
    enum class Protocol { H323, Sip, Mgcp };

    QByteArray model = "ZV-200";
    QByteArray version = "2.36.12";

    Wan wan = Wan::Fixed;
    bool qos = false;
    QByteArray pppoeId, pppoePassword;
    QByteArray address, netmask, router;
    Lan lan = Lan::Dhcp;
    QByteArray lanPppoeId, lanPppoePassword;
    QByteArray nameServer;

    QByteArray pstnLogin, pstnPassword, pstnDial;
    bool pstnAllUp = false;

    QByteArray upgradeId, upgradePassword, upgradeUrl;
    bool upgradeReboot = false;
    bool upgradeOn = false;

    QList<Service> services;

    QList<VoicePort> ports;
    QList<PotsPeer> potsPeers;
    Protocol protocol = Protocol::H323;
    QByteArray h323Id, gkPassword;
    QList<QByteArray> gatekeepers;  // up to two; the first is the primary
    QByteArray areaNumber;
    QByteArray sipUser, sipPassword;
    QList<QByteArray> sipServers;
    QList<QByteArray> callAgents;

    bool operator==(const GatewayConfig& o) const;

    // The built-in sample: two FXS ports with numbers, H323 with one gatekeeper and an area
    // number, a fixed address, a few services on.
    static GatewayConfig sample();
    static QList<Service> defaultServices();
};

// The whole configuration as a script in the gateway's own syntax.
QList<QByteArray> printScript(const GatewayConfig& config);

// Whether the script of the configuration has the line (blanks between words as in a
// script do not count), such as "h323-id bad" or "service-port httpd 8080".
bool hasScriptLine(const GatewayConfig& config, const QByteArray& line);

// The lines the gateway prints for a read request (without echo and end tag).
QList<QByteArray> printWan(const GatewayConfig& config);
QList<QByteArray> printLan(const GatewayConfig& config);
QList<QByteArray> printDns(const GatewayConfig& config);
QList<QByteArray> printAutoUpgrade(const GatewayConfig& config);
QList<QByteArray> printServices(const GatewayConfig& config);
QList<QByteArray> printServicePorts(const GatewayConfig& config);
QList<QByteArray> printVoip(const GatewayConfig& config);
QList<QByteArray> printPstn(const GatewayConfig& config);

}  // namespace gwsim
