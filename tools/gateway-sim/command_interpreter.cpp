/*
 * Plays the command line of a gateway: receive() feeds bytes to byte(), which gathers lines and
 * hands them to commandLine() or, between the start and end tags, to scriptLine(). Commands read
 * m_config, which is shared with the owner by reference, and a script that parses replaces its
 * content. Replies leave through send(); status output goes through a pager that, while it waits,
 * holds back both the remaining lines and whatever is typed. Configuration commands need a login
 * first, and a script needs write-system first.
 */
#include "tools/gateway-sim/command_interpreter.h"

#include "tools/gateway-sim/script_parser.h"

namespace gwsim {

namespace {

const char kEsc = '\x1b';
const QByteArray kMore = "-- more --";
const QByteArray kStartTag = "!START-TAG!";
const QByteArray kEndTag = "!END-TAG!";

// Empty for a blank line, since splitting an empty text gives one empty word.
QByteArray firstWord(const QByteArray& line) {
    const QList<QByteArray> words = line.simplified().split(' ');
    return words.isEmpty() ? QByteArray() : words[0];
}

// The echo of a login shows the ID only.
QByteArray echoOf(const QByteArray& line) {
    const QList<QByteArray> words = line.simplified().split(' ');
    // "start-login kim abc" is echoed as "start-login kim ********"; with no third word there is
    // nothing to hide and the line is echoed as typed.
    if (words[0] == "start-login" && words.size() > 2) {
        return "start-login " + words[1] + " ********";
    }
    return line;
}

}  // namespace

CommandInterpreter::CommandInterpreter(GatewayConfig& config, const SessionOptions& options)
    : m_config(config), m_options(options) {}

// The pause is tested for each byte, because a command in the middle of a chunk can start the
// pager; the rest of the chunk is then type-ahead, of which only a blank turns the page.
void CommandInterpreter::receive(const QByteArray& bytes) {
    for (char b : bytes) {
        if (m_paused) {
            if (b == ' ') {
                if (output) {
                    output(" ");
                }
                nextPage();
            } else {
                m_typeAhead.append(b);
            }
            continue;
        }
        byte(b);
    }
}

void CommandInterpreter::nextPage() {
    if (!m_paused) {
        return;
    }
    // Cleared before flushPaged(), which may pause again and which passes the typed-ahead bytes
    // back to receive().
    m_paused = false;
    m_pageCount = 0;
    flushPaged();
}

void CommandInterpreter::byte(char b) {
    if (b == kEsc) {
        return;
    }
    // CR LF ends one line, not two. The flag outlives the call, so the two bytes may arrive in
    // separate chunks; a lone CR or a lone LF ends a line as well.
    if (b == '\n' && m_lastWasCr) {
        m_lastWasCr = false;
        return;
    }
    m_lastWasCr = b == '\r';
    if (b == '\r' || b == '\n') {
        const QByteArray line = m_line;
        m_line.clear();
        if (m_mode == Mode::Script) {
            scriptLine(line);
        } else {
            commandLine(line);
        }
        return;
    }
    // In a script, leading blanks and a "?" are part of the line.
    if (m_mode == Mode::Command) {
        // Blanks before a command word are not part of it.
        if (b == ' ' && m_line.isEmpty()) {
            return;
        }
        // A lone "?" is answered at once, as the help key of a command line is.
        if (b == '?' && m_line.isEmpty()) {
            send("?");
            print(commandList(), false);
            return;
        }
    }
    m_line.append(b);
}

// The order of the tests matters: a blank line gets just a line end, end and exit work without a
// login, start-login comes next, and everything below it is refused until the login succeeds.
void CommandInterpreter::commandLine(const QByteArray& raw) {
    const QByteArray line = raw.trimmed();
    const QByteArray word = firstWord(line);
    if (word.isEmpty()) {
        send("");
        return;
    }
    send(echoOf(line));
    if (word == "end" || word == "exit") {
        return;
    }
    if (word == "start-login") {
        const QList<QByteArray> words = line.simplified().split(' ');
        // Assigned either way, so a failed attempt also ends an earlier login. An ID or password
        // with a blank in it cannot match, as exactly three words are required.
        m_loggedIn =
            words.size() == 3 && words[1] == m_options.login && words[2] == m_options.password;
        send(m_loggedIn ? "Login ok" : "Login incorrect");
        return;
    }
    if (!m_loggedIn) {
        send("% Please log in first (start-login ID PASSWORD)");
        return;
    }
    const GatewayConfig& c = m_config;
    if (word == "get-model") {
        printResponse({"model " + c.model});
    } else if (word == "get-version") {
        printResponse({"version " + c.version});
    } else if (word == "get-wan") {
        printResponse(printWan(c));
    } else if (word == "get-lan") {
        printResponse(printLan(c));
    } else if (word == "get-dns-server") {
        printResponse(printDns(c));
    } else if (word == "get-auto-upgrade") {
        printResponse(printAutoUpgrade(c));
    } else if (word == "get-service") {
        printResponse(printServices(c));
    } else if (word == "get-service-port") {
        printResponse(printServicePorts(c));
    } else if (word == "get-voip") {
        printResponse(printVoip(c));
    } else if (word == "get-pstn") {
        printResponse(printPstn(c));
    } else if (word == "get-wan-status") {
        // Asked before wanStatus() builds its lines, which read the answer through unhealthy(). It
        // is kept until the next get-wan-status, so a gatekeeper status read in between agrees
        // with it.
        m_statusTroubled = statusTroubled && statusTroubled();
        print(wanStatus(), true, m_options.endlessStatus);
    } else if (word == "get-gatekeeper-status") {
        print(gatekeeperStatus(), true);
    } else if (word == "write-system") {
        m_writeRequested = true;
        send("Send the configuration between " + kStartTag + " and " + kEndTag + ".");
    } else if (word == kStartTag) {
        if (!m_writeRequested) {
            send("% Use write-system first");
            return;
        }
        // The request is used up here: each script needs a write-system of its own.
        m_writeRequested = false;
        send(kStartTag + " ready");
        m_mode = Mode::Script;
        m_script.clear();
    } else if (word == "reboot-system") {
        send("Restarting the system...");
        if (reboot) {
            reboot();
        }
    } else if (word == "end-zorv-setup") {
        m_loggedIn = false;
        send("Bye.");
    } else {
        send("% Unknown command: " + word);
    }
}

void CommandInterpreter::scriptLine(const QByteArray& line) {
    // Only the first word counts, so an end tag with blanks or words around it still closes the
    // script. Other lines are kept untrimmed and are not echoed.
    if (firstWord(line) == kEndTag) {
        endOfScript();
        return;
    }
    m_script.append(line);
}

// Sends the end tag as an echo first, then the verdict: a second bare end tag for success, or an
// error line and a failed end tag. m_config is replaced only on success.
void CommandInterpreter::endOfScript() {
    m_mode = Mode::Command;
    send(kEndTag);
    ParseResult result = parseScript(m_script, m_config);
    if (result.ok && !m_options.refuseSaveWhen.isEmpty() &&
        hasScriptLine(result.config, m_options.refuseSaveWhen)) {
        result.ok = false;
        result.error = "refused";
        result.errorLine = 1;
        for (int i = 0; i < m_script.size(); ++i) {
            if (m_script[i].simplified() == m_options.refuseSaveWhen) {
                result.errorLine = i + 1;
            }
        }
    }
    if (result.ok) {
        m_config = result.config;
        const bool corrupt =
            m_options.corruptSave || (!m_options.corruptSaveWhen.isEmpty() &&
                                      hasScriptLine(m_config, m_options.corruptSaveWhen));
        // The switch is made after the script was accepted, and the confirmation stays the normal
        // one, so the difference shows only when the services are read back.
        if (corrupt && !m_config.services.isEmpty()) {
            m_config.services[0].on = !m_config.services[0].on;
        }
        // A bare confirmation: anything more after the script would read as a complaint.
        send(kEndTag);
        if (saved) {
            saved();
        }
    } else {
        // value() gives an empty text for a line number outside the script, where operator[] must
        // not be used.
        send("% Error in line " + QByteArray::number(result.errorLine) + ": " + result.error +
             ": " + m_script.value(result.errorLine - 1).trimmed());
        send(kEndTag + " failed, configuration unchanged");
    }
    m_script.clear();
}

// The end tag closes each configuration response, so that the reader can tell where it stops.
void CommandInterpreter::printResponse(const QList<QByteArray>& lines) {
    print(QList<QByteArray>(lines) << kEndTag, false);
}

void CommandInterpreter::send(const QByteArray& line) {
    if (output) {
        output(line + m_options.eol);
    }
}

void CommandInterpreter::print(const QList<QByteArray>& lines, bool paged, bool endless) {
    if (!paged) {
        for (const QByteArray& line : lines) {
            send(line);
        }
        return;
    }
    m_pending = lines;
    // Without a pager an endless output would never give the session back.
    m_repeated = endless && m_options.pageLines > 0 ? lines : QList<QByteArray>();
    // Each paged output starts on a fresh page, whatever the previous one left in the count.
    m_pageCount = 0;
    flushPaged();
}

// Sends lines until none are left or the page is full. With 24 lines a page, the 29 lines of the
// WAN status stop after 24 and the last 5 follow the blank; an output of exactly 24 lines ends
// without a prompt. While m_repeated is filled, only a pause leaves the loop.
void CommandInterpreter::flushPaged() {
    while (!m_pending.isEmpty() || !m_repeated.isEmpty()) {
        if (m_pending.isEmpty()) {
            m_pending = m_repeated;
        }
        if (m_options.pageLines > 0 && m_pageCount == m_options.pageLines) {
            m_paused = true;
            if (output) {
                output(kMore);
            }
            return;
        }
        send(m_pending.takeFirst());
        ++m_pageCount;
    }
    // Whatever was typed while the pager waited is read now.
    const QByteArray typed = m_typeAhead;
    // Emptied before the bytes are read: a typed command may start the pager again, and receive()
    // then stores the rest here anew.
    m_typeAhead.clear();
    receive(typed);
}

// Kept by hand beside commandLine(); a command added there needs its line here to show up under
// "?".
QList<QByteArray> CommandInterpreter::commandList() const {
    // The most used commands first.
    return {"get-wan                show the WAN interface",
            "get-lan                show the local interface",
            "get-dns-server         show the name server",
            "get-voip               show the VoIP configuration",
            "get-model              show the model",
            "get-version            show the software version",
            "get-auto-upgrade       show the automatic upgrade",
            "get-service            show the services",
            "get-service-port       show the service ports",
            "get-pstn               show the PSTN configuration",
            "get-wan-status         show the WAN status",
            "get-gatekeeper-status  show the gatekeeper status",
            "start-login            log in: start-login ID PASSWORD",
            "write-system           take a new configuration",
            "reboot-system          restart the gateway",
            "end-zorv-setup         end the setup session",
            "end                    leave the current mode",
            "exit                   leave the command line"};
}

// Either source is enough: the answer kept from the last WAN status read, or the configured line
// being present now.
bool CommandInterpreter::unhealthy() const {
    return m_statusTroubled ||
           (!m_options.unhealthyWhen.isEmpty() && hasScriptLine(m_config, m_options.unhealthyWhen));
}

QList<QByteArray> CommandInterpreter::wanStatus() const {
    const GatewayConfig& c = m_config;
    const char* type = c.wan == GatewayConfig::Wan::Pppoe  ? "PPPoE"
                       : c.wan == GatewayConfig::Wan::Dhcp ? "DHCP"
                                                           : "Fixed IP";
    // Only a fixed connection shows the configured address; PPPoE and DHCP show a constant one.
    // Netmask and router are taken from the configuration for every type, with constants where
    // they are empty.
    const QByteArray address = c.wan == GatewayConfig::Wan::Fixed ? c.address : "10.20.30.40";
    return {
        "  System Information",
        "  ------------------",
        "  Model            : " + c.model,
        "  Version          : " + c.version,
        "  Uptime           : 3 days 04:12:55",
        "",
        "  System Information",
        "  WAN interface ether0.0",
        "  ------------------",
        unhealthy() ? "  Link             : down" : "  Link             : up, 100 Mbps full duplex",
        "  Connection type  : " + QByteArray(type),
        "  IP address       : " + address,
        "  Netmask          : " + (c.netmask.isEmpty() ? QByteArray("255.255.255.0") : c.netmask),
        "  Default router   : " + (c.router.isEmpty() ? QByteArray("10.20.30.1") : c.router),
        "  Name server      : " + c.nameServer,
        "  QoS              : " + QByteArray(c.qos ? "on" : "off"),
        "  RX packets       : 1843221  bytes 912044310",
        "  TX packets       : 1210987  bytes 201877123",
        "  RX errors        : 0  dropped 0",
        "  TX errors        : 0  dropped 0",
        "",
        "  System Information",
        "  LAN interface ether1.0",
        "  ------------------",
        "  Link             : up, 100 Mbps full duplex",
        "  IP address       : 10.1.1.1",
        "  DHCP leases      : 2 of 253",
        "  RX packets       : 902113  bytes 110293002",
        "  TX packets       : 1509982  bytes 870012331"};
}

QList<QByteArray> CommandInterpreter::gatekeeperStatus() const {
    const GatewayConfig& c = m_config;
    QList<QByteArray> out{"  System Information", "  Gatekeeper status", "  ------------------"};
    // Gatekeepers matter to H323 only; for SIP and MGCP the report ends after naming the protocol.
    if (c.protocol != GatewayConfig::Protocol::H323) {
        out << "  No gatekeeper: the gateway signals with " +
                   QByteArray(c.protocol == GatewayConfig::Protocol::Sip ? "SIP" : "MGCP");
        return out;
    }
    for (int i = 0; i < c.gatekeepers.size(); ++i) {
        // Only the first gatekeeper reflects the health: with two of them, a troubled gateway
        // shows "unregistered" and "standby".
        out << "  Gatekeeper " + QByteArray::number(i + 1) + "     : " + c.gatekeepers[i] +
                   (i == 0 ? (unhealthy() ? "  unregistered" : "  registered") : "  standby");
    }
    out << "  H323 ID          : " + c.h323Id
        << "  Registered ports : " + QByteArray::number(c.potsPeers.size());
    return out;
}

}  // namespace gwsim
