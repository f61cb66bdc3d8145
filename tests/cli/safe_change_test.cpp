#include <signal.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <functional>

#include "cli/change_journal.h"
#include "tests/cli/change_test.h"
#include "tests/support/fault_proxy.h"

using gwsim::GatewayConfig;
using Fault = FaultProxy::Fault;

namespace {

const QString kHealthy = QStringLiteral("WAN[^L]*Link +: up");

// zorv-cli as a child that the test watches (its standard error as it comes) and signals
// while it runs.
class WatchedRun {
public:
    WatchedRun(const QStringList& arguments, const QString& workingDirectory) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZORV_PASSWORD"), QString::fromLocal8Bit(kLoginPassword));
        env.insert(QStringLiteral("XDG_STATE_HOME"), stateFolderIn(workingDirectory));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(workingDirectory);
        m_process.start(QStringLiteral(ZORV_CLI_PATH), arguments);
        m_process.waitForStarted();
    }

    // Waits, handling events, until the condition holds or the run ended; false then.
    bool waitFor(const std::function<bool()>& condition) {
        waitUntil(
            [&] {
                m_err += m_process.readAllStandardError();
                return condition() || m_process.state() == QProcess::NotRunning;
            },
            60000);
        return condition();
    }
    bool saidOnStderr(const QByteArray& words) {
        return waitFor([&] { return m_err.contains(words); });
    }
    void signal(int number) { ::kill(static_cast<pid_t>(m_process.processId()), number); }

    CliRun finish() {
        waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, 240000);
        CliRun run;
        run.out = m_process.readAllStandardOutput();
        run.err = m_err + m_process.readAllStandardError();
        run.code = m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
        return run;
    }

private:
    QProcess m_process;
    QByteArray m_err;
};

// The gateway behind a proxy that breaks the link where a case says.
class SafeChangeTest : public ChangeTest {
protected:
    void start(gwsim::ServerOptions options = {}) {
        ChangeTest::start(options);
        proxy = std::make_unique<FaultProxy>(gateway->tcpPort());
    }
    void stop() {
        proxy.reset();
        stopGateway();
    }

    // The gateway as zorv-cli reaches it: through the proxy.
    QString tcp() const { return QStringLiteral("tcp:127.0.0.1:%1").arg(proxy->port()); }
    QString serial() const {
        return QStringLiteral("serial:") + QString::fromLocal8Bit(gateway->options().ptyPath);
    }

    CliRun cli(const QStringList& arguments) { return runCli(arguments, dir.path()); }
    WatchedRun watch(const QStringList& arguments) { return WatchedRun(arguments, dir.path()); }

    QList<ChangeRecordState> records() const {
        QStringList unreadable;
        return readJournal(QDir(stateFolderIn(dir.path())).filePath("zorv-cli/journal"),
                           &unreadable);
    }
    bool recordHasBegun(ChangeStage stage) const {
        const QList<ChangeRecordState> all = records();
        return !all.isEmpty() && all.first().hasBegun(stage);
    }

    qsizetype saves() const { return transcript().count("write-system\r"); }

    std::unique_ptr<FaultProxy> proxy;
};

QStringList changeTo(const QString& target, const QByteArray& id, const QStringList& more) {
    return QStringList{"set",      target, "h323.id=" + QString::fromLatin1(id),
                       "--format", "json", "--timeout",
                       "60"}
           << more;
}

}  // namespace

// A run killed (SIGKILL: nothing of it runs) at each stage of a change leaves its record;
// recover then finishes the change where the gateway holds it verified and healthy, and
// rolls it back otherwise.
TEST_F(SafeChangeTest, RecoverFinishesOrRollsBackAChangeKilledAtEachStage) {
    struct Case {
        const char* name;
        std::function<void(gwsim::ServerOptions&)> gatewayFault;
        std::function<void(FaultProxy&)> linkFault;
        QStringList change;
        ChangeStage killedIn;
        QStringList recover;
        int code;
        bool holdsTheChange;
    };
    const auto none = [](auto&) {};
    const QStringList restartChecked = {"--restart", "--healthy", kHealthy};
    const Case cases[] = {
        {"the save's request held back",
         none,
         [](FaultProxy& p) { p.strike(Fault::HoldUtility, "write-system\r"); },
         {"--restart"},
         ChangeStage::Save,
         {},
         7,
         false},
        {"saved, its end held back, no restart asked for",
         none,
         [](FaultProxy& p) { p.strike(Fault::HoldGateway, "!END-TAG!\r"); },
         {},
         ChangeStage::Save,
         {},
         0,
         true},
        {"saved, its end held back",
         none,
         [](FaultProxy& p) { p.strike(Fault::HoldGateway, "!END-TAG!\r"); },
         {"--restart"},
         ChangeStage::Save,
         {},
         7,
         false},
        {"waiting for the restarted gateway",
         [](gwsim::ServerOptions& o) { o.rebootMs = 2000; },
         none,
         {"--restart"},
         ChangeStage::Await,
         {},
         7,
         false},
        {"checking health, healthy by the time of recover",
         [](gwsim::ServerOptions& o) { o.unhealthyReads = 2; },
         none,
         restartChecked,
         ChangeStage::Health,
         {},
         0,
         true},
        {"checking health, never healthy",
         [](gwsim::ServerOptions& o) { o.session.unhealthyWhen = "h323-id new-gw"; },
         none,
         restartChecked,
         ChangeStage::Health,
         {"--confirm", "1"},
         7,
         false},
        {"rolling back",
         [](gwsim::ServerOptions& o) { o.session.corruptSaveWhen = "h323-id new-gw"; },
         [](FaultProxy& p) { p.strike(Fault::HoldUtility, "write-system\r", 2); },
         {"--restart"},
         ChangeStage::RollbackSave,
         {},
         7,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gwsim::ServerOptions options;
        c.gatewayFault(options);
        start(options);
        c.linkFault(*proxy);
        WatchedRun run =
            watch(changeTo(tcp(), "new-gw", QStringList{"--confirm", "60"} << c.change));
        ASSERT_TRUE(run.waitFor([&] { return recordHasBegun(c.killedIn); }));
        if (c.killedIn == ChangeStage::Save && c.holdsTheChange) {
            // The gateway has taken the script; only its answer is held back.
            ASSERT_TRUE(run.waitFor([&] { return gateway->config().h323Id == "new-gw"; }));
        }
        run.signal(SIGKILL);
        EXPECT_EQ(run.finish().code, -1);
        ASSERT_EQ(records().size(), 1);
        EXPECT_FALSE(records().first().locked);
        proxy->release();

        const CliRun recovered = cli(QStringList{"recover", "--format", "json"} << c.recover);
        EXPECT_EQ(recovered.code, c.code) << recovered.err.constData();
        const QJsonObject r = recovered.json().value(0);
        EXPECT_EQ(r["target"].toString(), tcp());
        EXPECT_EQ(r["rolled_back"].toBool(), c.code == 7);
        EXPECT_TRUE(gateway->config() ==
                    (c.holdsTheChange ? withH323Id("new-gw") : GatewayConfig::sample()));
        EXPECT_TRUE(records().isEmpty());
        // Nothing is left to recover.
        EXPECT_EQ(cli({"recover"}).code, 0);
        stop();
    }
}

// After the save, a lost link is tried again (at least three times, within --confirm); a
// save whose end was not seen is read back and compared. Only a gateway that stays away for
// the whole of --confirm ends the run unverified, loudly, with its record kept.
TEST_F(SafeChangeTest, ALinkLostAfterTheSaveIsTriedAgainAndTheSaveReadBack) {
    const struct {
        const char* name;
        std::function<void(FaultProxy&)> fault;
        int code;
        QJsonValue saved;
        bool holdsTheChange;
        bool recordKept;
        const char* says;
    } cases[] = {
        {"cut after the whole script, two reconnects refused",
         [](FaultProxy& p) {
             p.strike(Fault::Cut, "!END-TAG!\r");
             p.turnAwayAfterStrike(2);
         },
         0, true, true, false, ""},
        {"cut before the script", [](FaultProxy& p) { p.strike(Fault::Cut, "write-system\r"); }, 6,
         false, false, false, "the gateway kept its configuration: nothing changed"},
        {"away for the whole of --confirm",
         [](FaultProxy& p) {
             p.strike(Fault::Cut, "!END-TAG!\r");
             p.turnAwayAfterStrike(1000000);
         },
         8, QJsonValue(), true, true, "!!! the gateway did not answer for 2 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        c.fault(*proxy);
        const CliRun run = cli(changeTo(tcp(), "new-gw", {"--confirm", "2"}));
        EXPECT_EQ(run.code, c.code) << run.err.constData();
        const QJsonObject r = run.json().value(0);
        EXPECT_TRUE(r["error"].toObject()["message"].toString().contains(QLatin1String(c.says)))
            << run.err.constData();
        EXPECT_EQ(r["saved"], c.saved);
        EXPECT_EQ(r["changed"].toBool(), c.holdsTheChange);
        // A change the gateway may hold and that no restart confirmed still needs one.
        EXPECT_EQ(r["restart_needed"].toBool(), c.holdsTheChange);
        EXPECT_EQ(r["journal"].isString(), c.recordKept);
        EXPECT_EQ(records().size(), c.recordKept ? 1 : 0);
        EXPECT_TRUE(gateway->config() ==
                    (c.holdsTheChange ? withH323Id("new-gw") : GatewayConfig::sample()));
        if (c.code == 0) {
            EXPECT_GE(proxy->connectionsTaken(), 4);
        }
        stop();
    }
}

// A gateway whose change is unfinished in the journal is not changed again until recover
// ran (or --ignore-journal says so); every other command only says that the record is there.
TEST_F(SafeChangeTest, AGatewayWithAnUnfinishedChangeIsLeftAloneUntilRecover) {
    start();
    proxy->strike(Fault::Cut, "!END-TAG!\r");
    proxy->turnAwayAfterStrike(1000000);
    ASSERT_EQ(cli(changeTo(tcp(), "new-gw", {"--confirm", "1"})).code, 8);
    proxy->release();
    const qsizetype savesBefore = saves();

    const CliRun refused = cli({"set", tcp(), "h323.id=other-gw", "--restart"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains("an unfinished change of this gateway is in the journal"))
        << refused.err.constData();
    EXPECT_TRUE(refused.err.contains("zorv-cli recover")) << refused.err.constData();
    EXPECT_EQ(saves(), savesBefore);

    // Nor is it restarted: a restart would bring the unverified change into effect.
    const CliRun restart = cli({"restart", tcp()});
    EXPECT_EQ(restart.code, 1) << restart.err.constData();
    EXPECT_FALSE(transcript().contains("reboot-system"));

    const CliRun get = cli({"get", tcp()});
    EXPECT_EQ(get.code, 0) << get.err.constData();
    EXPECT_TRUE(get.err.contains("the journal holds 1 unfinished change")) << get.err.constData();

    const CliRun forced = cli({"set", tcp(), "h323.id=other-gw", "--ignore-journal"});
    EXPECT_EQ(forced.code, 0) << forced.err.constData();
    EXPECT_TRUE(gateway->config() == withH323Id("other-gw"));
    EXPECT_TRUE(records().isEmpty());
}

// HUP, TERM and INT alike: before the save nothing is sent; after it the stage under way is
// finished, and the change ends verified, rolled back, or kept in the journal for recover.
TEST_F(SafeChangeTest, ASignalAfterTheSaveFinishesTheStageThenRollsBackOrLeavesTheRecord) {
    struct Case {
        const char* name;
        std::function<void(gwsim::ServerOptions&)> gatewayFault;
        std::function<void(FaultProxy&)> linkFault;
        QStringList change;
        ChangeStage signalledIn;  // a stage begun, or Save with nothing saved yet
        int signal;
        const char* announced;  // said at once on standard error
        int code;
        bool holdsTheChange;
        bool recordKept;
        bool secondSignal;
        int recovered;  // recover's exit code, when the record was kept
    };
    const auto none = [](auto&) {};
    const auto holdTheReadBack = [](FaultProxy& p) {
        p.strike(Fault::HoldGateway, "start-login", 2);
    };
    const auto slowRestart = [](gwsim::ServerOptions& o) { o.rebootMs = 2500; };
    const Case cases[] = {
        {"TERM in the read-back of a save",
         none,
         holdTheReadBack,
         {},
         ChangeStage::ReadBack,
         SIGTERM,
         "finishing the read-back after the save (at most 10 s), then done",
         0,
         true,
         false,
         false,
         0},
        {"HUP in the read-back before a restart",
         none,
         holdTheReadBack,
         {"--restart"},
         ChangeStage::ReadBack,
         SIGHUP,
         "then rolling back to the backup",
         7,
         false,
         false,
         false,
         0},
        {"TERM while the restarted gateway is awaited",
         slowRestart,
         none,
         {"--restart"},
         ChangeStage::Await,
         SIGTERM,
         "finishing the wait for the gateway after its restart",
         0,
         true,
         false,
         false,
         0},
        {"INT while awaited, a health check to come",
         slowRestart,
         none,
         {"--restart", "--healthy", kHealthy},
         ChangeStage::Await,
         SIGINT,
         "else the journal keeps the change for zorv-cli recover",
         8,
         true,
         true,
         false,
         0},
        {"TERM twice while awaited",
         slowRestart,
         none,
         {"--restart"},
         ChangeStage::Await,
         SIGTERM,
         "finishing the wait for the gateway",
         8,
         true,
         true,
         true,
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gwsim::ServerOptions options;
        c.gatewayFault(options);
        start(options);
        c.linkFault(*proxy);
        WatchedRun run = watch(changeTo(tcp(), "new-gw", c.change));
        ASSERT_TRUE(run.waitFor([&] { return recordHasBegun(c.signalledIn); }));
        run.signal(c.signal);
        ASSERT_TRUE(run.saidOnStderr(c.announced));
        if (c.secondSignal) {
            run.signal(c.signal);
        }
        proxy->release();
        const CliRun ended = run.finish();
        EXPECT_EQ(ended.code, c.code) << ended.err.constData();
        if (c.secondSignal) {
            EXPECT_TRUE(ended.err.contains("a second signal: ending at once")) << ended.err.data();
        } else {
            EXPECT_EQ(ended.json().value(0)["rolled_back"].toBool(), c.code == 7);
        }
        EXPECT_EQ(records().size(), c.recordKept ? 1 : 0);
        if (!c.secondSignal) {
            EXPECT_TRUE(gateway->config() ==
                        (c.holdsTheChange ? withH323Id("new-gw") : GatewayConfig::sample()));
        }
        if (c.recordKept) {
            waitUntil([&] { return !records().isEmpty() && !records().first().locked; });
            // Killed in the wait, the change was never verified: recover rolls it back.
            const CliRun recovered = cli({"recover"});
            EXPECT_EQ(recovered.code, c.recovered) << recovered.err.constData();
            EXPECT_TRUE(gateway->config() ==
                        (c.recovered == 0 ? withH323Id("new-gw") : GatewayConfig::sample()));
        }
        stop();
    }
}

TEST_F(SafeChangeTest, ASignalBeforeTheSaveStopsAtOnceWithNothingSent) {
    start();
    proxy->strike(Fault::HoldGateway, "start-login");
    WatchedRun run = watch(changeTo(tcp(), "new-gw", {"--restart"}));
    ASSERT_TRUE(run.waitFor([&] { return proxy->struck(); }));
    run.signal(SIGHUP);
    const CliRun ended = run.finish();
    EXPECT_EQ(ended.code, 128 + SIGHUP) << ended.err.constData();
    EXPECT_EQ(saves(), 0);
    EXPECT_TRUE(records().isEmpty());
}

// A fallback that reaches a gateway holding neither what was sent to the target nor its
// backup is another gateway: nothing is saved there, and the target's change stays in the
// journal.
TEST_F(SafeChangeTest, AFallbackThatReachesAnotherGatewayIsLeftUntouched) {
    gwsim::ServerOptions options;
    options.unreachableWhen = "h323-id cut-off";
    start(options);
    gwsim::ServerOptions otherOptions;
    otherOptions.port = 0;
    otherOptions.tcp = false;
    otherOptions.ptyPath = dir.filePath("other-serial").toLocal8Bit();
    otherOptions.transcript = dir.filePath("other-transcript");
    otherOptions.session.password = kLoginPassword;
    gwsim::GatewayServer other(withH323Id("other-gw"), otherOptions);
    QString error;
    ASSERT_TRUE(other.start(&error)) << error.toStdString();

    const CliRun run = cli(changeTo(tcp(), "cut-off",
                                    {"--restart", "--confirm", "2", "--fallback",
                                     "serial:" + QString::fromLocal8Bit(otherOptions.ptyPath)}));
    EXPECT_EQ(run.code, 8) << run.err.constData();
    const QString message = run.json().value(0)["error"].toObject()["message"].toString();
    EXPECT_TRUE(message.contains(QLatin1String("holds neither what was sent")))
        << message.toStdString();
    EXPECT_TRUE(other.config() == withH323Id("other-gw"));
    EXPECT_FALSE(readAll(dir.filePath("other-transcript")).contains("write-system"));
    EXPECT_EQ(records().size(), 1);
}

// --healthy is polled until every pattern matches, within --confirm, and with --soak it must
// go on matching; a pattern the matcher gives up on is no verdict and rolls the change back.
TEST_F(SafeChangeTest, HealthIsPolledAndSoakedAndAPatternThatCannotJudgeRollsBack) {
    const struct {
        const char* name;
        int unhealthyReads;
        QStringList extra;
        int code;
        qsizetype leastStatusReads;
        const char* reason;
    } cases[] = {
        {"wrong for the first read only", 1, {"--healthy", kHealthy}, 0, 2, ""},
        {"soaked", 0, {"--healthy", kHealthy, "--soak", "1"}, 0, 2, ""},
        {"the matcher gives up",
         0,
         {"--healthy", "^((?:\\w|\\s)+)+$"},
         7,
         1,
         "the health could not be judged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gwsim::ServerOptions options;
        options.unhealthyReads = c.unhealthyReads;
        start(options);
        const CliRun run = cli(changeTo(tcp(), "new-gw", QStringList{"--restart"} << c.extra));
        EXPECT_EQ(run.code, c.code) << run.err.constData();
        const QJsonObject r = run.json().value(0);
        EXPECT_TRUE(r["rollback_reason"].toString().contains(QLatin1String(c.reason)));
        const QByteArray sent = transcript();
        EXPECT_GE(sent.mid(sent.indexOf("reboot-system")).count("get-wan-status"),
                  c.leastStatusReads);
        stop();
    }
}

// A save the gateway answers with its failure tag is no save; neither is the rollback's.
TEST_F(SafeChangeTest, ARefusedSaveIsNotSavedAndARefusedRollbackSaveIsNamed) {
    gwsim::ServerOptions options;
    options.session.refuseSaveWhen = "h323-id zorv-gw";
    options.session.unhealthyWhen = "h323-id new-gw";
    start(options);
    const CliRun run =
        cli(changeTo(tcp(), "new-gw", {"--restart", "--healthy", kHealthy, "--confirm", "5"}));
    EXPECT_EQ(run.code, 8) << run.err.constData();
    const QString message = run.json().value(0)["error"].toObject()["message"].toString();
    EXPECT_TRUE(message.contains(QLatin1String("the gateway refused the save of the backup")))
        << message.toStdString();
    EXPECT_TRUE(gateway->config() == withH323Id("new-gw"));
}
