#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <functional>

#include "tests/support/wait.h"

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

// Runs zorv-cli with the password in ZORV_PASSWORD while this process keeps handling events
// (an in-process gateway answers meanwhile); whileRunning sees the process id now and then.
inline CliRun runCli(const QStringList& arguments, const QString& workingDirectory,
                     const QByteArray& password = kLoginPassword,
                     const std::function<void(qint64)>& whileRunning = {}) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ZORV_PASSWORD"));
    if (!password.isEmpty()) {
        env.insert(QStringLiteral("ZORV_PASSWORD"), QString::fromLocal8Bit(password));
    }
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workingDirectory);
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
