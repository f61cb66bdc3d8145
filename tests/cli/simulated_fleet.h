/*
 * Runs a gateway simulator as a child process and writes inventories that point at it. The
 * constructor blocks until the child has printed one line per gateway, then takes the ports from
 * those lines, and writeInventory() later pairs each port with a name by its index. The child
 * lives as long as the object.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>

#include "tests/cli/cli_support.h"

// gateway-sim serving several gateways, as a process of its own, and an inventory naming
// them gw1, gw2, ...
class SimulatedFleet {
public:
    explicit SimulatedFleet(int gateways) {
        m_process.start(QStringLiteral(GATEWAY_SIM_PATH),
                        {"--listen", "127.0.0.1:0", "--gateways", QString::number(gateways),
                         "--password", QString::fromLatin1(kLoginPassword)});
        m_process.waitForStarted();
        QByteArray banner;
        waitUntil([&] {
            banner += m_process.readAllStandardOutput();
            // The state check ends the wait early if the child has exited, in which case ports may
            // hold fewer entries than were asked for.
            return banner.count('\n') >= gateways || m_process.state() != QProcess::Running;
        });
        for (const QByteArray& line : banner.split('\n')) {
            if (!line.isEmpty()) {
                ports << line.mid(line.lastIndexOf(':') + 1).toUShort();
            }
        }
    }
    ~SimulatedFleet() {
        m_process.terminate();
        m_process.waitForFinished(10000);
    }
    SimulatedFleet(const SimulatedFleet&) = delete;
    SimulatedFleet& operator=(const SimulatedFleet&) = delete;

    static QString name(int index) { return QStringLiteral("gw%1").arg(index + 1); }

    // Writes the inventory; a host whose index is in down points at deadPort instead.
    bool writeInventory(const QString& path, const QList<int>& down = {},
                        quint16 deadPort = 0) const {
        QByteArray text = "defaults:\n  login: admin\n  password_env: ZORV_PASSWORD\nhosts:\n";
        for (int i = 0; i < ports.size(); ++i) {
            const quint16 port = down.contains(i) ? deadPort : ports[i];
            text += "  " + name(i).toLatin1() +
                    ": { target: \"tcp:127.0.0.1:" + QByteArray::number(port) + "\" }\n";
        }
        QFile file(path);
        // A short write counts as failure too.
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(text) == text.size();
    }

    QList<quint16> ports;

private:
    QProcess m_process;
};
