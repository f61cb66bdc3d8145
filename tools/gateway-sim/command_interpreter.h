#pragma once

#include <functional>

#include <QByteArray>
#include <QList>

#include "tools/gateway-sim/gateway_config.h"

namespace gwsim {

struct SessionOptions {
    QByteArray login = "admin";
    QByteArray password = "admin";
    QByteArray eol = "\r\n";
    int pageLines = 24;
    // A faulty gateway: every saved script is kept with the first service switched over,
    // so what is read back differs from what was sent.
    bool corruptSave = false;
    // Faults tied to a line of the configuration ("h323-id bad"); empty: none. While the
    // configuration has the line, the status reports the WAN link down and the gatekeeper
    // unregistered; a saved script that has it is kept with the first service switched over.
    QByteArray unhealthyWhen;
    QByteArray corruptSaveWhen;
    // A saved script that has this line is refused as one that does not parse: an error line
    // and a failed end tag, the configuration unchanged.
    QByteArray refuseSaveWhen;
    // A faulty gateway whose WAN status never ends: it repeats its lines page after page
    // (with pageLines 0 it ends after one round).
    bool endlessStatus = false;
};

// The command interpreter of one link: bytes in, bytes out. It knows nothing of transports;
// the server feeds it and carries its output.
class CommandInterpreter {
public:
    CommandInterpreter(GatewayConfig& config, const SessionOptions& options);

    // Handles received bytes; output goes to the output handler.
    void receive(const QByteArray& bytes);

    bool loggedIn() const { return m_loggedIn; }
    bool paused() const { return m_paused; }
    // An endless output does not wait for the operator: the link turns its page once the
    // last one has gone out, as a blank at the pager would.
    bool endlessWaiting() const { return m_paused && !m_repeated.isEmpty(); }
    void nextPage();

    std::function<void(const QByteArray&)> output;
    // A save was accepted; the configuration has changed.
    std::function<void()> saved;
    // "reboot-system" was given.
    std::function<void()> reboot;
    // Asked at each WAN status read: true makes this read show the gateway unhealthy.
    std::function<bool()> statusTroubled;

private:
    enum class Mode { Command, Script };

    void byte(char b);
    void commandLine(const QByteArray& line);
    void scriptLine(const QByteArray& line);
    void endOfScript();
    // Status output is paged; configuration responses never are. Endless output starts over
    // whenever it runs out (a paged session only).
    void print(const QList<QByteArray>& lines, bool paged, bool endless = false);
    void printResponse(const QList<QByteArray>& lines);
    void send(const QByteArray& line);
    void flushPaged();
    QList<QByteArray> commandList() const;
    bool unhealthy() const;
    QList<QByteArray> wanStatus() const;
    QList<QByteArray> gatekeeperStatus() const;

    GatewayConfig& m_config;
    SessionOptions m_options;
    QByteArray m_line;
    bool m_lastWasCr = false;
    bool m_loggedIn = false;
    bool m_writeRequested = false;
    bool m_statusTroubled = false;
    Mode m_mode = Mode::Command;
    QList<QByteArray> m_script;

    // The pager: lines still to print of the current command, and input typed ahead while
    // it waits for a blank.
    QList<QByteArray> m_pending;
    // The current output starts over whenever it runs out; one round is held at a time.
    QList<QByteArray> m_repeated;
    int m_pageCount = 0;
    bool m_paused = false;
    QByteArray m_typeAhead;
};

}  // namespace gwsim
