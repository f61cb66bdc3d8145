#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include "tests/cli/cli_support.h"

namespace {

// gateway-sim serving many gateways, as a process of its own.
class Fleet {
public:
    explicit Fleet(int gateways) {
        m_process.start(QStringLiteral(GATEWAY_SIM_PATH),
                        {"--listen", "127.0.0.1:0", "--gateways", QString::number(gateways),
                         "--password", QString::fromLatin1(kLoginPassword)});
        m_process.waitForStarted();
        QByteArray banner;
        waitUntil([&] {
            banner += m_process.readAllStandardOutput();
            return banner.count('\n') >= gateways || m_process.state() != QProcess::Running;
        });
        for (const QByteArray& line : banner.split('\n')) {
            if (!line.isEmpty()) {
                ports << line.mid(line.lastIndexOf(':') + 1).toUShort();
            }
        }
    }
    ~Fleet() {
        m_process.terminate();
        m_process.waitForFinished(10000);
    }
    QList<quint16> ports;

private:
    QProcess m_process;
};

// The command lines of the processes whose parent is the given one.
QList<QByteArray> childCommandLines(qint64 parent) {
    QList<QByteArray> lines;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.value(1).toLongLong() != parent) {
            continue;
        }
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly)) {
            lines << cmdline.readAll();
        }
    }
    return lines;
}

}  // namespace

TEST(Fleet, AnInventoryRunsInWorkersAndListsTheTargetThatFailed) {
    QTemporaryDir dir;
    Fleet fleet(40);
    ASSERT_EQ(fleet.ports.size(), 40);
    const ClosedPort closed;
    const quint16 deadPort = closed.port();
    ASSERT_NE(deadPort, 0);
    QByteArray inventory = "defaults:\n  login: admin\n  password_env: ZORV_PASSWORD\nhosts:\n";
    for (int i = 0; i < fleet.ports.size(); ++i) {
        inventory += "  gw" + QByteArray::number(i + 1) +
                     ": { target: \"tcp:127.0.0.1:" + QByteArray::number(fleet.ports[i]) + "\" }\n";
    }
    inventory += "  dead: { target: \"tcp:127.0.0.1:" + QByteArray::number(deadPort) + "\" }\n";
    QFile file(dir.filePath("fleet.yml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(inventory);
    file.close();

    QList<QByteArray> commandLines;
    const CliRun run = runCli({"get", "--inventory", "fleet.yml", "--out", "backups", "--workers",
                               "8", "--format", "json"},
                              dir.path(), kLoginPassword,
                              [&](qint64 pid) { commandLines << childCommandLines(pid); });
    EXPECT_EQ(run.code, 4) << run.err.constData();
    const QList<QJsonObject> results = run.json();
    ASSERT_EQ(results.size(), 41);
    QSet<QString> ok;
    for (const QJsonObject& r : results) {
        if (r["ok"].toBool()) {
            ok << r["target"].toString();
            EXPECT_TRUE(r["script"].toString().contains(QLatin1String("h323-id zorv-gw")));
        } else {
            EXPECT_EQ(r["target"].toString(), QStringLiteral("dead"));
            EXPECT_EQ(r["error"].toObject()["code"].toInt(), 6);
        }
    }
    EXPECT_EQ(ok.size(), 40);
    EXPECT_TRUE(run.err.contains("41 targets: 40 ok, 40 changed, 1 failed")) << run.err.constData();
    EXPECT_TRUE(run.err.contains("failed:\n  dead (6: ")) << run.err.constData();
    const QFileInfoList files = QDir(dir.filePath("backups")).entryInfoList(QDir::Files);
    EXPECT_EQ(files.size(), 40);
    for (const QFileInfo& f : files) {
        EXPECT_EQ(f.permissions() & 0x7777,
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser)
            << f.fileName().toStdString();
    }
    // The workers were seen, and none was given the password on its command line.
    // (A child seen between its fork and its exec still shows the parent's command line.)
    int workers = 0;
    for (const QByteArray& line : commandLines) {
        workers += line.contains(QByteArray("\0--worker\0", 10)) ? 1 : 0;
        EXPECT_FALSE(line.contains(kLoginPassword));
    }
    EXPECT_GT(workers, 0);
    EXPECT_FALSE(run.out.contains(kLoginPassword));
    EXPECT_FALSE(run.err.contains(kLoginPassword));

    const CliRun limited = runCli({"diff", "--inventory", "fleet.yml", "--limit", "gw1?,gw4",
                                   QDir(dir.filePath("backups")).filePath("gw3.cfg")},
                                  dir.path());
    EXPECT_EQ(limited.code, 0) << limited.err.constData();
    EXPECT_TRUE(limited.err.contains("11 targets: 11 ok, 0 changed, 0 failed"))
        << limited.err.constData();
}

TEST(Fleet, TwoHostsOnOneSerialDeviceTakeTurns) {
    QTemporaryDir dir;
    QProcess sim;
    sim.start(QStringLiteral(GATEWAY_SIM_PATH),
              {"--no-tcp", "--pty", dir.filePath("serial"), "--password",
               QString::fromLatin1(kLoginPassword)});
    ASSERT_TRUE(sim.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return sim.readAllStandardOutput().contains("serial line at"); }));
    QFile file(dir.filePath("fleet.yml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray target = "serial:" + dir.filePath("serial").toLocal8Bit();
    file.write("hosts:\n  a: { target: \"" + target + "\" }\n  b: { target: \"" + target +
               "\" }\n");
    file.close();
    const CliRun run = runCli(
        {"get", "--inventory", "fleet.yml", "--workers", "2", "--format", "json"}, dir.path());
    EXPECT_EQ(run.code, 0) << run.err.constData();
    ASSERT_EQ(run.json().size(), 2);
    for (const QJsonObject& r : run.json()) {
        EXPECT_TRUE(r["ok"].toBool()) << r["error"].toObject()["message"].toString().toStdString();
        EXPECT_TRUE(r["script"].toString().contains(QLatin1String("h323-id zorv-gw")));
    }
    sim.terminate();
    sim.waitForFinished(10000);
}
