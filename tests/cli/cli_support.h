#pragma once

#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <functional>

#include "tests/support/tcp_listeners.h"
#include "tests/support/wait.h"
#include "tools/gateway-sim/gateway_config.h"

// The login password of the simulated gateways, unlike every other word in the tests, so that
// finding it anywhere is a leak.
inline const QByteArray kLoginPassword = "Gate-Pass-7";

struct CliRun {
    int code = -1;
    QByteArray out;
    QByteArray err;

    QList<QJsonObject> json() const {
        QList<QJsonObject> objects;
        for (const QByteArray& line : out.split('\n')) {
            if (!line.isEmpty()) {
                objects << QJsonDocument::fromJson(line).object();
            }
        }
        return objects;
    }
};

// The state folder of the zorv-cli runs of a test (its backups and its journal): in the
// test's own working folder, so that no run sees another test's records, unless the test
// chose one there itself (XDG_STATE_HOME inside it: one machine's state).
inline QString stateFolderIn(const QString& workingDirectory) {
    const QString chosen = qEnvironmentVariable("XDG_STATE_HOME");
    return chosen.startsWith(workingDirectory + QLatin1Char('/'))
               ? chosen
               : workingDirectory + QStringLiteral("/state");
}

// Runs zorv-cli with the password in ZORV_PASSWORD while this process keeps handling events
// (an in-process gateway answers meanwhile); whileRunning sees the process id now and then;
// childSetup runs in the child before zorv-cli starts. Its standard input is the file
// inputFile, when given.
inline CliRun runCli(const QStringList& arguments, const QString& workingDirectory,
                     const QByteArray& password = kLoginPassword,
                     const std::function<void(qint64)>& whileRunning = {},
                     const std::function<void()>& childSetup = {}, const QString& inputFile = {}) {
    QProcess process;
    if (childSetup) {
        process.setChildProcessModifier(childSetup);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ZORV_PASSWORD"));
    if (!password.isEmpty()) {
        env.insert(QStringLiteral("ZORV_PASSWORD"), QString::fromLocal8Bit(password));
    }
    env.insert(QStringLiteral("XDG_STATE_HOME"), stateFolderIn(workingDirectory));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workingDirectory);
    if (!inputFile.isEmpty()) {
        process.setStandardInputFile(inputFile);
    }
    process.start(QStringLiteral(ZORV_CLI_PATH), arguments);
    CliRun run;
    if (!process.waitForStarted()) {
        return run;
    }
    waitUntil(
        [&] {
            if (whileRunning && process.state() == QProcess::Running) {
                whileRunning(process.processId());
            }
            return process.state() == QProcess::NotRunning;
        },
        240000);
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

// A SIP gateway on PPPoE with an upgrade login: three passwords a printed script masks.
inline gwsim::GatewayConfig withPasswords() {
    using gwsim::GatewayConfig;
    GatewayConfig c = GatewayConfig::sample();
    c.wan = GatewayConfig::Wan::Pppoe;
    c.pppoeId = "subscriber7";
    c.pppoePassword = "ppp-secret-1";
    c.address.clear();
    c.netmask.clear();
    c.router.clear();
    c.lan = GatewayConfig::Lan::Pppoe;
    c.lanPppoeId = "subscriber7";
    c.lanPppoePassword = "ppp-secret-1";
    c.nameServer = "10.9.8.7";
    c.upgradeId = "upid";
    c.upgradePassword = "upgrade-secret-2";
    c.upgradeUrl = "http://fw.example/zv";
    c.upgradeOn = true;
    c.protocol = GatewayConfig::Protocol::Sip;
    c.sipUser = "alice";
    c.sipPassword = "sip-secret-3";
    c.sipServers = {"10.2.0.1", "10.2.0.2"};
    return c;
}
