#pragma once

#include <QDir>
#include <QFile>

#include "tests/cli/cli_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/gateway_fixture.h"

// The sample gateway with another H323 ID: what a change to h323.id leaves.
inline gwsim::GatewayConfig withH323Id(const QByteArray& id) {
    gwsim::GatewayConfig c = gwsim::GatewayConfig::sample();
    c.h323Id = id;
    return c;
}

// A simulated gateway in this process for changes made to take effect: its restarts are
// short enough that a test never waits long for one (the flows poll, they never sleep a fixed
// time), and what it receives goes to a transcript.
class ChangeTest : public GatewayTest {
protected:
    static constexpr int kRestartMs = 300;

    void start(gwsim::ServerOptions options = {}) {
        options.session.password = kLoginPassword;
        options.transcript = dir.filePath("transcript");
        if (options.rebootMs == gwsim::ServerOptions().rebootMs) {
            options.rebootMs = kRestartMs;
        }
        startGateway(gwsim::GatewayConfig::sample(), options);
    }
    // The gateway gone, with its transcript and what zorv-cli kept of it (its journal
    // records, its backups), for the next case of a table: the next gateway may well listen
    // on the same port, and a record left for that address would be taken for its own.
    void stopGateway() {
        gateway.reset();
        QFile::remove(dir.filePath("transcript"));
        QDir(stateFolderIn(dir.path())).removeRecursively();
    }

    QByteArray transcript() const { return readAll(dir.filePath("transcript")); }
    qsizetype restarts() const { return transcript().count("reboot-system\r"); }
};
