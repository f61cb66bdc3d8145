#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "cli/descriptor_limit.h"
#include "cli/worker_pool.h"
#include "tests/cli/cli_support.h"
#include "tests/cli/simulated_fleet.h"

namespace {

QByteArray commandLineOf(qint64 pid) {
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return cmdline.open(QIODevice::ReadOnly) ? cmdline.readAll() : QByteArray();
}

// The programs the given process started, by their command lines. A helper that shares its
// memory, such as the leak checker's at exit in a sanitizer build, shows the same command
// line; one that is exiting shows none and is left out too (a worker that talked to gateways
// would have been seen while it lived).
QList<QByteArray> childProcesses(qint64 parent) {
    const QByteArray parentCommand = commandLineOf(parent);
    QList<QByteArray> children;
    if (parentCommand.isEmpty()) {
        return children;
    }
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
        const QByteArray command = commandLineOf(pid.toLongLong());
        if (!command.isEmpty() && command != parentCommand) {
            children << command;
        }
    }
    return children;
}

QByteArray fleetInventory(const QList<quint16>& ports) {
    QByteArray inventory = "hosts:\n";
    for (int i = 0; i < ports.size(); ++i) {
        inventory += "  gw" + QByteArray::number(i + 1) +
                     ": { target: \"tcp:127.0.0.1:" + QByteArray::number(ports[i]) + "\" }\n";
    }
    return inventory;
}

// How many sockets the process has open now.
int openSockets(qint64 pid) {
    int sockets = 0;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        sockets += fd.symLinkTarget().contains(QLatin1String("socket:")) ? 1 : 0;
    }
    return sockets;
}

}  // namespace

TEST(Fleet, AnInventoryRunsInOneProcessAndListsTheTargetThatFailed) {
    QTemporaryDir dir;
    SimulatedFleet fleet(40);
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

    QList<QByteArray> children;
    const CliRun run =
        runCli({"get", "--inventory", "fleet.yml", "--out", "backups", "--workers", "8", "--format",
                "json"},
               dir.path(), kLoginPassword, [&](qint64 pid) { children << childProcesses(pid); });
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
    // Every gateway was talked to from the one process.
    EXPECT_TRUE(children.isEmpty()) << children.value(0).replace('\0', ' ').constData();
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
    // One device by two names: the simulator's link and the device it points to.
    const QByteArray target = "serial:" + dir.filePath("serial").toLocal8Bit();
    const QByteArray device =
        "serial:" + QFileInfo(dir.filePath("serial")).canonicalFilePath().toLocal8Bit();
    ASSERT_NE(target, device);
    file.write("hosts:\n  a: { target: \"" + target + "\" }\n  b: { target: \"" + device +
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

// TERM to a fleet's `set`: no gateway is started after it, those under way finish or stop
// cleanly, every target is reported, and the run says which gateways took the change.
TEST(Fleet, TermStopsNewTargetsAndReportsWhatChanged) {
    QTemporaryDir dir;
    SimulatedFleet fleet(12);
    ASSERT_EQ(fleet.ports.size(), 12);
    QFile file(dir.filePath("fleet.yml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(fleetInventory(fleet.ports));
    file.close();

    bool signalled = false;
    const CliRun run =
        runCli({"set", "-i", "fleet.yml", "h323.id=term-gw", "--workers", "2", "--format", "json"},
               dir.path(), kLoginPassword, [&](qint64 pid) {
                   // Once a gateway is being talked to.
                   if (!signalled && openSockets(pid) > 0) {
                       signalled = ::kill(static_cast<pid_t>(pid), SIGTERM) == 0;
                   }
               });
    ASSERT_TRUE(signalled);
    EXPECT_TRUE(run.err.contains("zorv-cli: interrupted (SIGTERM)")) << run.err.constData();
    // Every target is reported once; those not started changed nothing.
    const QList<QJsonObject> results = run.json();
    ASSERT_EQ(results.size(), 12);
    QStringList saved;
    int notStarted = 0;
    for (const QJsonObject& r : results) {
        if (r["saved"].toBool()) {
            saved << r["target"].toString();
        }
        notStarted +=
            r["error"].toObject()["message"].toString() == QLatin1String("not started: interrupted")
                ? 1
                : 0;
    }
    EXPECT_GT(notStarted, 0);
    // A run in which no gateway took a save ends as the signal says; one in which some did
    // ends with the code of what happened: some targets (those never started) failed.
    EXPECT_EQ(run.code, saved.isEmpty() ? 128 + SIGTERM : 4) << run.err.constData();
    const CliRun after = runCli({"get", "-i", "fleet.yml", "--format", "json"}, dir.path());
    ASSERT_EQ(after.json().size(), 12);
    for (const QJsonObject& r : after.json()) {
        const bool changed =
            r["settings"].toObject()["h323.id"].toString() == QLatin1String("term-gw");
        EXPECT_EQ(changed, saved.contains(r["target"].toString()))
            << r["target"].toString().toStdString();
    }
    const QByteArray savedLine = run.err.mid(run.err.indexOf("saved to: ") + 10).split('\n')[0];
    QStringList listed = savedLine == "none"
                             ? QStringList()
                             : QString::fromUtf8(savedLine).split(QStringLiteral(", "));
    listed.sort();
    saved.sort();
    EXPECT_EQ(listed, saved) << run.err.constData();
}

// The settings of a file reach every target of a fleet, and no other process is started.
TEST(Fleet, TheSettingsFileReachesEveryTargetInOneProcess) {
    QTemporaryDir dir;
    SimulatedFleet fleet(3);
    ASSERT_EQ(fleet.ports.size(), 3);
    QFile file(dir.filePath("fleet.yml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(fleetInventory(fleet.ports));
    file.close();
    QFile settings(dir.filePath("settings"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("h323.password=Worker-Secret-9\n");
    settings.close();
    QList<QByteArray> children;
    const CliRun run =
        runCli({"set", "-i", "fleet.yml", "--settings-file", "settings", "--format", "json"},
               dir.path(), kLoginPassword, [&](qint64 pid) { children << childProcesses(pid); });
    EXPECT_EQ(run.code, 0) << run.err.constData();
    EXPECT_TRUE(children.isEmpty()) << children.value(0).replace('\0', ' ').constData();
    ASSERT_EQ(run.json().size(), 3);
    for (const QJsonObject& r : run.json()) {
        EXPECT_TRUE(r["ok"].toBool());
        EXPECT_TRUE(r["changed"].toBool());
    }
}

// --workers is bounded by the memory there is: half of what is available, a target's share
// each, at least one; an unknown amount leaves it as asked.
TEST(Fleet, WorkersAreBoundedByTheMemoryThereIs) {
    const struct {
        int asked;
        qint64 availableKb;
        int fits;
    } cases[] = {
        {1024, 0, 1024},                 // unknown
        {1024, 64 * 1024 * 1024, 1024},  // plenty
        {1024, 200 * kTargetKb, 100},    // half of 200 targets' worth
        {8, 200 * kTargetKb, 8},         // asked for fewer than fit
        {16, kTargetKb, 1},              // hardly any: still one
        {16, 3 * kTargetKb, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(workersThatFit(c.asked, c.availableKb), c.fits)
            << c.asked << " workers, " << c.availableKb << " KiB";
    }
    EXPECT_GT(availableMemoryKb(), 0);
}

// --workers is bounded by the open files there are: three for each of the two targets a
// worker may stand for, after those the program keeps for itself, at least one; an unknown
// limit leaves it as asked.
TEST(Fleet, WorkersAreBoundedByTheOpenFilesThereAre) {
    const struct {
        int asked;
        qint64 limit;
        int inUse;
        int fits;
    } cases[] = {
        {1000, 0, 10, 1000},                                       // unknown
        {1000, 1024, 10, (1024 - 10 - kReservedDescriptors) / 6},  // the usual soft limit
        {1000, 1048576, 10, 1000},                                 // plenty
        {8, 1024, 1000, 1},                                        // hardly any: still one
        {8, 20, 10, 1},                                            // fewer than the reserve
    };
    for (const auto& c : cases) {
        EXPECT_EQ(workersForDescriptors(c.asked, c.limit, c.inUse), c.fits)
            << c.asked << " workers, " << c.limit << " files, " << c.inUse << " open";
    }
    EXPECT_GT(descriptorLimit(), 0);
    EXPECT_GT(openDescriptors(), 2);
}

// A slow gateway first in the inventory: the others finish before it, and still every result
// follows the inventory's order, in text as in JSON.
TEST(Fleet, ResultsFollowTheInventorysOrderNotTheFinish) {
    QTemporaryDir dir;
    QProcess slow;
    slow.start(QStringLiteral(GATEWAY_SIM_PATH),
               {"--listen", "127.0.0.1:0", "--delay-ms", "60", "--password",
                QString::fromLatin1(kLoginPassword)});
    ASSERT_TRUE(slow.waitForStarted());
    QByteArray banner;
    ASSERT_TRUE(waitUntil([&] {
        banner += slow.readAllStandardOutput();
        return banner.contains('\n');
    }));
    const quint16 slowPort = banner.trimmed().mid(banner.trimmed().lastIndexOf(':') + 1).toUShort();
    SimulatedFleet fleet(3);
    ASSERT_EQ(fleet.ports.size(), 3);
    QByteArray inventory =
        "hosts:\n  slow: { target: \"tcp:127.0.0.1:" + QByteArray::number(slowPort) + "\" }\n";
    inventory += fleetInventory(fleet.ports).mid(QByteArray("hosts:\n").size());
    QFile file(dir.filePath("fleet.yml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(inventory);
    file.close();
    const QStringList order = {"slow", "gw1", "gw2", "gw3"};
    const CliRun json = runCli({"get", "-i", "fleet.yml", "--format", "json"}, dir.path());
    EXPECT_EQ(json.code, 0) << json.err.constData();
    QStringList reported;
    for (const QJsonObject& r : json.json()) {
        reported << r["target"].toString();
    }
    EXPECT_EQ(reported, order);
    const CliRun text = runCli({"get", "-i", "fleet.yml"}, dir.path());
    EXPECT_EQ(text.code, 0) << text.err.constData();
    QStringList headed;
    for (const QByteArray& line : text.out.split('\n')) {
        if (line.startsWith("== ")) {
            headed << QString::fromUtf8(line.mid(3));
        }
    }
    EXPECT_EQ(headed, order);
    slow.terminate();
    slow.waitForFinished(10000);
}

// A silent gateway holds its target for the whole silence limit, but not a worker: once it
// has been quiet a while, the next target starts beside it, so the dead gateways of a fleet
// do not hold up the live ones.
TEST(Fleet, ASilentTargetMakesRoomForTheNext) {
    QTemporaryDir dir;
    QTcpServer silent;
    QTcpServer next;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(next.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket*> silentLinks;
    QObject::connect(&silent, &QTcpServer::newConnection, &silent, [&] {
        while (QTcpSocket* socket = silent.nextPendingConnection()) {
            silentLinks << socket;
        }
    });
    int nextLinks = 0;
    bool silentStillOpen = false;
    QObject::connect(&next, &QTcpServer::newConnection, &next, [&] {
        while (QTcpSocket* socket = next.nextPendingConnection()) {
            ++nextLinks;
            silentStillOpen = silentLinks.size() == 1 &&
                              silentLinks[0]->state() == QAbstractSocket::ConnectedState;
            socket->close();
        }
    });
    const CliRun run = runCli({"get", QStringLiteral("tcp:127.0.0.1:%1").arg(silent.serverPort()),
                               QStringLiteral("tcp:127.0.0.1:%1").arg(next.serverPort()),
                               "--workers", "1", "--timeout", "8"},
                              dir.path());
    // Both failed, for the one reason of a gateway that cannot be used.
    EXPECT_EQ(run.code, 6) << run.err.constData();
    EXPECT_TRUE(run.err.contains("sent nothing for 8 s")) << run.err.constData();
    EXPECT_EQ(nextLinks, 1);
    EXPECT_TRUE(silentStillOpen);
}

// What a run says of its targets: each failure's cause in the summary's one line, its details
// on lines that name the target, host names escaped for the terminal, a dry run's changes as
// changes it would make, and one reason for every failure as the run's exit code.
TEST(Fleet, TheSummaryKeepsEachFailuresCause) {
    QTemporaryDir dir;
    SimulatedFleet fleet(2);
    ASSERT_EQ(fleet.ports.size(), 2);
    const ClosedPort closed;
    ASSERT_NE(closed.port(), 0);
    const QByteArray local = "tcp:127.0.0.1:";
    QFile file(dir.filePath("fleet.yml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hosts:\n  gw1: { target: \"" + local + QByteArray::number(fleet.ports[0]) +
               "\" }\n  \"gw\\e]0;owned\\a2\": { target: \"" + local +
               QByteArray::number(fleet.ports[1]) + "\" }\n  dead: { target: \"" + local +
               QByteArray::number(closed.port()) + "\" }\n");
    file.close();

    const CliRun dry =
        runCli({"set", "-i", "fleet.yml", "service.ftp=on", "--dry-run"}, dir.path());
    EXPECT_EQ(dry.code, 4) << dry.err.constData();
    EXPECT_TRUE(dry.err.contains("3 targets: 2 ok, 2 would change, 1 failed"))
        << dry.err.constData();
    const QByteArray refused =
        "127.0.0.1 refused the connection on TCP port " + QByteArray::number(closed.port());
    EXPECT_TRUE(dry.err.contains("failed:\n  dead (6: " + refused)) << dry.err.constData();
    EXPECT_TRUE(dry.err.contains("zorv-cli: dead: " + refused)) << dry.err.constData();
    // The name's escape sequence never reaches the terminal as it is.
    for (const QByteArray& output : {dry.out, dry.err}) {
        EXPECT_FALSE(output.contains('\x1b')) << output.constData();
        EXPECT_FALSE(output.contains('\a')) << output.constData();
    }
    EXPECT_TRUE(dry.out.contains("== gw\\x1b]0;owned\\x072\n")) << dry.out.constData();

    // A message of several lines: each names its target.
    QFile bad(dir.filePath("bad.cfg"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("frobnicate 1\nfrobnicate 2\n");
    bad.close();
    const CliRun apply =
        runCli({"apply", "-i", "fleet.yml", "--limit", "gw1", "bad.cfg"}, dir.path());
    EXPECT_EQ(apply.code, 1) << apply.err.constData();
    for (const char* line : {"zorv-cli: gw1: bad.cfg:1: no setting takes: frobnicate 1\n",
                             "zorv-cli: gw1: bad.cfg:2: no setting takes: frobnicate 2\n",
                             "zorv-cli: gw1: nothing was sent\n"}) {
        EXPECT_TRUE(apply.err.contains(line)) << apply.err.constData();
    }

    // Every login refused: the run ends with the refusal's own code.
    const CliRun wrong =
        runCli({"get", "-i", "fleet.yml", "--limit", "gw*"}, dir.path(), "not-the-password");
    EXPECT_EQ(wrong.code, 5) << wrong.err.constData();
    EXPECT_TRUE(wrong.err.contains("2 targets: 0 ok, 0 changed, 2 failed"))
        << wrong.err.constData();
}
