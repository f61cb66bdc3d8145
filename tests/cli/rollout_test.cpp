/*
 * Runs one set command over an inventory of five in-process gateways, the first of which fails its
 * health check, and checks where the waves stop. The fixture starts the gateways and writes
 * fleet.yml with their ports; the test then compares three views of each run: the JSON results,
 * each gateway's own configuration and transcript, and the journal. All cases share one temporary
 * folder, so each one ends by clearing what the next would otherwise find.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "cli/change_journal.h"
#include "tests/cli/change_test.h"
#include "tools/gateway-sim/gateway_server.h"

using gwsim::GatewayConfig;

namespace {

// Gateways in this process, each with its own transcript; those named failing come back from
// a restart onto the new H323 ID unhealthy.
class RolloutTest : public ::testing::Test {
protected:
    // Appends to gateways, which must be empty on entry: the index i ties gateways[i], transcript
    // i and the inventory name gw(i+1) together, so failing {0} means gw1.
    void startFleet(int count, const QList<int>& failing) {
        QByteArray inventory = "defaults:\n  password_env: ZORV_PASSWORD\nhosts:\n";
        for (int i = 0; i < count; ++i) {
            gwsim::ServerOptions o;
            // Port 0 lets the system pick a free port, so five gateways can run side by side; the
            // real number is known only after start().
            o.port = 0;
            o.rebootMs = 200;
            o.session.password = kLoginPassword;
            o.transcript = transcriptOf(i);
            if (failing.contains(i)) {
                o.session.unhealthyWhen = "h323-id new-gw";
            }
            gateways.push_back(std::make_unique<gwsim::GatewayServer>(GatewayConfig::sample(), o));
            QString error;
            ASSERT_TRUE(gateways.back()->start(&error)) << error.toStdString();
            inventory += "  gw" + QByteArray::number(i + 1) + ": { target: \"tcp:127.0.0.1:" +
                         QByteArray::number(gateways.back()->tcpPort()) + "\" }\n";
        }
        QFile file(dir.filePath("fleet.yml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(inventory);
    }

    QString transcriptOf(int i) const {
        return dir.filePath(QStringLiteral("transcript%1").arg(i));
    }

    // An absent target gives an empty object, whose wave reads as 0. Expected waves count from 1,
    // so a missing result fails the test there.
    QJsonObject resultOf(const CliRun& run, const QString& name) const {
        for (const QJsonObject& r : run.json()) {
            if (r["target"].toString() == name) {
                return r;
            }
        }
        return {};
    }

    // Declared before gateways and so destroyed after them: the folder outlives the servers that
    // write transcripts into it.
    QTemporaryDir dir;
    std::vector<std::unique_ptr<gwsim::GatewayServer>> gateways;
};

}  // namespace

// The failing gateway first in the inventory: the first wave halts the rollout, no further
// gateway is touched, and with --halt-revert the first wave's change that held is undone too.
TEST_F(RolloutTest, AWaveWithTooManyFailuresHaltsTheRolloutAndMayRevertItself) {
    // Wave sizes are running totals. Of five gateways, "2,100%" gives gw1 and gw2, then the other
    // three; "1,40%,100%" gives gw1, then gw2 (40% is two in all), then the rest. One failure in
    // five is 20%, just what the last case allows.
    const struct {
        const char* name;
        QStringList options;
        QList<bool> started;  // per gateway
        QList<bool> changed;  // per gateway, holding the change at the end
        QList<bool> halted;   // per gateway's result
        // 7 is a change rolled back, whether by its own failed health check or by --halt-revert,
        // as for gw2 in the second case; 1 is a gateway not started.
        QList<int> codes;     // per gateway's result, 0 ok
        QList<int> waves;
    } cases[] = {
        {"halted after the first wave",
         {"--waves", "2,100%"},
         {true, true, false, false, false},
         {false, true, false, false, false},
         {true, true, true, true, true},
         {7, 0, 1, 1, 1},
         {1, 1, 2, 2, 2}},
        {"halted and reverted",
         {"--waves", "2,100%", "--halt-revert"},
         {true, true, false, false, false},
         {false, false, false, false, false},
         {true, true, true, true, true},
         {7, 7, 1, 1, 1},
         {1, 1, 2, 2, 2}},
        {"a failure that --max-fail allows",
         {"--waves", "1,40%,100%", "--max-fail", "20%", "--halt-revert"},
         {true, true, true, true, true},
         {false, true, true, true, true},
         {false, false, false, false, false},
         {7, 0, 0, 0, 0},
         {1, 2, 3, 3, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startFleet(5, {0});
        const CliRun run =
            runCli(QStringList{"set", "-i", "fleet.yml", "h323.id=new-gw", "--restart", "--healthy",
                               "WAN[^L]*Link +: up", "--confirm", "3", "--format", "json"}
                       << c.options,
                   dir.path());
        // The same code in all three cases: a failure within --max-fail lets the rollout go on but
        // still shows in the exit code.
        EXPECT_EQ(run.code, 4) << run.err.constData();
        ASSERT_EQ(run.json().size(), 5) << run.out.constData();
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i + 1);
            const QJsonObject r = resultOf(run, QStringLiteral("gw%1").arg(i + 1));
            EXPECT_EQ(r["wave"].toInt(), c.waves[i]);
            EXPECT_EQ(r["halted"].toBool(), c.halted[i]);
            EXPECT_EQ(r["ok"].toBool() ? 0 : r["error"].toObject()["code"].toInt(), c.codes[i]);
            // The key appears only in the results of gateways left alone, so its absence means
            // started.
            EXPECT_EQ(!r.contains("started"), c.started[i]);
            // Never started, never spoken to.
            EXPECT_EQ(QFile::exists(transcriptOf(i)), c.started[i]);
            EXPECT_TRUE(gateways[i]->config() ==
                        (c.changed[i] ? withH323Id("new-gw") : GatewayConfig::sample()));
        }
        // Within a case halted is the same for all five, so the first entry speaks for the whole
        // run.
        if (c.halted[0]) {
            EXPECT_TRUE(run.err.contains("halted after wave 1")) << run.err.constData();
            EXPECT_TRUE(run.err.contains("not started: gw3, gw4, gw5")) << run.err.constData();
        }
        QStringList unreadable;
        EXPECT_TRUE(
            readJournal(QDir(stateFolderIn(dir.path())).filePath("zorv-cli/journal"), &unreadable)
                .isEmpty());
        // The servers go before their transcripts are removed. A transcript left behind would
        // satisfy the exists() check of the next case even if that gateway was never contacted.
        gateways.clear();
        for (int i = 0; i < 5; ++i) {
            QFile::remove(transcriptOf(i));
        }
        QDir(stateFolderIn(dir.path())).removeRecursively();
    }
}
